#include "spreadsheet/zip_writer.hpp"

#include <zlib.h>

#include <cstring>

#include "platform/files.hpp"
#include "spreadsheet/workbook.hpp"

namespace lv::xl {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50, kCentralHeader = 0x02014b50, kEndOfDirectory = 0x06054b50;
constexpr std::uint16_t kVersion = 20, kDeflate = 8;
// 1 January 1980, 00:00: the same for every part and every run, so a
// workbook's bytes depend on its content only.
constexpr std::uint16_t kDosTime = 0, kDosDate = (1 << 5) | 1;
constexpr std::uint64_t kLimit = 0xFFFFFFFFull;
constexpr std::size_t kFlushAt = std::size_t{1} << 20;

void put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

[[noreturn]] void tooBig() { throw XlsxError("Die Mappe wird größer als 4 GB, mehr fasst eine .xlsx-Datei nicht."); }

}  // namespace

struct ZipWriter::Deflater {
    z_stream s{};
    bool active = false;
    std::uint32_t crc = 0;
    std::uint64_t size = 0, compressedStart = 0;
    ~Deflater() {
        if (active) deflateEnd(&s);
    }
};

ZipWriter::ZipWriter(AtomicFile& out) : out_(out), z_(std::make_unique<Deflater>()) {
    buffer_.reserve(kFlushAt + 65536);
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::flush() {
    if (buffer_.empty()) return;
    out_.write(buffer_);
    written_ += buffer_.size();
    buffer_.clear();
}

void ZipWriter::beginPart(std::string name) {
    if (open_) endPart();
    Entry e;
    e.name = std::move(name);
    e.offset = position();
    put32(buffer_, kLocalHeader);
    put16(buffer_, kVersion);
    put16(buffer_, 0);  // flags
    put16(buffer_, kDeflate);
    put16(buffer_, kDosTime);
    put16(buffer_, kDosDate);
    put32(buffer_, 0);  // checksum and sizes: written when the part ends
    put32(buffer_, 0);
    put32(buffer_, 0);
    put16(buffer_, static_cast<std::uint16_t>(e.name.size()));
    put16(buffer_, 0);
    buffer_ += e.name;
    entries_.push_back(std::move(e));
    // Raw deflate (no zlib header): what a ZIP entry of method 8 holds.
    if (deflateInit2(&z_->s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    z_->active = true;
    z_->crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    z_->size = 0;
    z_->compressedStart = position();
    open_ = true;
}

void ZipWriter::deflate(std::string_view data, bool finish) {
    z_stream& s = z_->s;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    for (;;) {
        const std::size_t room = 65536;
        const std::size_t at = buffer_.size();
        buffer_.resize(at + room);
        s.next_out = reinterpret_cast<Bytef*>(buffer_.data() + at);
        s.avail_out = static_cast<uInt>(room);
        const int rc = ::deflate(&s, finish ? Z_FINISH : Z_NO_FLUSH);
        buffer_.resize(at + room - s.avail_out);
        if (rc == Z_STREAM_ERROR) throw std::bad_alloc();
        if (buffer_.size() >= kFlushAt) flush();
        if (finish ? rc == Z_STREAM_END : (s.avail_in == 0 && s.avail_out != 0)) break;
    }
}

void ZipWriter::write(std::string_view data) {
    // zlib takes at most 4 GB per call; the callers hand over far less
    while (!data.empty()) {
        const std::string_view piece = data.substr(0, std::size_t{1} << 30);
        z_->crc = static_cast<std::uint32_t>(
            crc32(z_->crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size())));
        z_->size += piece.size();
        deflate(piece, false);
        data.remove_prefix(piece.size());
    }
}

void ZipWriter::endPart() {
    if (!open_) return;
    deflate({}, true);
    deflateEnd(&z_->s);
    z_->active = false;
    open_ = false;
    Entry& e = entries_.back();
    e.crc = z_->crc;
    e.size = z_->size;
    e.compressed = position() - z_->compressedStart;
    if (e.size > kLimit || e.compressed > kLimit || position() > kLimit) tooBig();
    std::string sizes;
    put32(sizes, e.crc);
    put32(sizes, static_cast<std::uint32_t>(e.compressed));
    put32(sizes, static_cast<std::uint32_t>(e.size));
    const std::uint64_t at = e.offset + 14;
    if (at >= written_) {
        std::memcpy(buffer_.data() + (at - written_), sizes.data(), sizes.size());
    } else {
        flush();
        out_.writeAt(at, sizes);
    }
}

void ZipWriter::finish() {
    endPart();
    const std::uint64_t start = position();
    for (const Entry& e : entries_) {
        put32(buffer_, kCentralHeader);
        put16(buffer_, kVersion);  // made by: MS-DOS attributes
        put16(buffer_, kVersion);
        put16(buffer_, 0);
        put16(buffer_, kDeflate);
        put16(buffer_, kDosTime);
        put16(buffer_, kDosDate);
        put32(buffer_, e.crc);
        put32(buffer_, static_cast<std::uint32_t>(e.compressed));
        put32(buffer_, static_cast<std::uint32_t>(e.size));
        put16(buffer_, static_cast<std::uint16_t>(e.name.size()));
        put16(buffer_, 0);  // extra field
        put16(buffer_, 0);  // comment
        put16(buffer_, 0);  // disk
        put16(buffer_, 0);  // internal attributes
        put32(buffer_, 0);  // external attributes
        put32(buffer_, static_cast<std::uint32_t>(e.offset));
        buffer_ += e.name;
    }
    const std::uint64_t size = position() - start;
    if (position() > kLimit || entries_.size() > 0xFFFF) tooBig();
    put32(buffer_, kEndOfDirectory);
    put16(buffer_, 0);
    put16(buffer_, 0);
    put16(buffer_, static_cast<std::uint16_t>(entries_.size()));
    put16(buffer_, static_cast<std::uint16_t>(entries_.size()));
    put32(buffer_, static_cast<std::uint32_t>(size));
    put32(buffer_, static_cast<std::uint32_t>(start));
    put16(buffer_, 0);
    flush();
}

}  // namespace lv::xl
