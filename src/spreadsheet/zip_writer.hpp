#pragma once
// A ZIP package written as a stream: each part is deflated straight into
// the output file, and its header gets its checksum and sizes when the part
// ends. No part is held whole in memory and nothing goes through a second
// file. Without ZIP64 records (strict readers refuse them), so the package
// and each part stay below 4 GB.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lv {
class AtomicFile;
}

namespace lv::xl {

class ZipWriter {
public:
    // Writes into `out` from its current end (an empty file). Throws
    // FileError when a write fails, XlsxError when the package would be
    // too big.
    explicit ZipWriter(AtomicFile& out);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void beginPart(std::string name);
    void write(std::string_view data);
    void endPart();
    // The central directory; afterwards nothing more is written.
    void finish();

    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t compressed = 0, size = 0, offset = 0;
    };
    // The parts written so far, as their headers say.
    const std::vector<Entry>& entries() const { return entries_; }

private:
    struct Deflater;
    AtomicFile& out_;
    std::unique_ptr<Deflater> z_;
    std::vector<Entry> entries_;
    std::string buffer_;         // compressed bytes not yet written
    std::uint64_t written_ = 0;  // bytes handed to the file
    bool open_ = false;

    std::uint64_t position() const { return written_ + buffer_.size(); }
    void flush();
    void deflate(std::string_view data, bool finish);
};

}  // namespace lv::xl
