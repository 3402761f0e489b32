#pragma once
// Inputs for the package readers (.xlsx, .ods): an input starting with "PK"
// is taken as the file itself. Any other input is a list of parts ("==> NAME"
// on a line of its own, then the part's bytes up to the next such line),
// packed into a stored zip here: the checksums then always fit, and the
// mutations reach the XML.
#include <zip.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "generator/position_table.hpp"
#include "generator/xlsx_table.hpp"
#include "spreadsheet/tender_properties.hpp"
#include "spreadsheet/xlsx_reader.hpp"

namespace lv::fuzz {

struct Part {
    std::string name;
    std::string_view bytes;
};

inline std::vector<Part> partsOf(std::string_view in) {
    static constexpr std::string_view kMark = "==> ";
    std::vector<Part> parts;
    std::size_t at = in.substr(0, kMark.size()) == kMark ? 0 : in.find("\n==> ");
    while (at != std::string_view::npos) {
        if (in[at] == '\n') ++at;
        const std::size_t nameStart = at + kMark.size();
        const std::size_t eol = in.find('\n', nameStart);
        if (eol == std::string_view::npos) break;
        const std::size_t next = in.find("\n==> ", eol);
        const std::size_t end = next == std::string_view::npos ? in.size() : next;
        parts.push_back({std::string(in.substr(nameStart, eol - nameStart)), in.substr(eol + 1, end - eol - 1)});
        at = next;
    }
    return parts;
}

// The parts as a zip archive without compression; empty when libzip
// refuses a name.
inline std::string zipOf(const std::vector<Part>& parts) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!src) std::abort();
    zip_source_keep(src);
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    if (!z) std::abort();
    for (const Part& p : parts) {
        zip_source_t* s = zip_source_buffer(z, p.bytes.data(), p.bytes.size(), 0);
        if (!s) std::abort();
        zip_int64_t idx = zip_file_add(z, p.name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(s);
            continue;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
    }
    std::string out;
    if (zip_close(z) != 0) {
        zip_discard(z);
        zip_source_free(src);
        return out;
    }
    zip_stat_t st;
    if (zip_source_stat(src, &st) == 0 && zip_source_open(src) == 0) {
        out.resize(static_cast<std::size_t>(st.size));
        zip_int64_t n = zip_source_read(src, out.data(), out.size());
        out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        zip_source_close(src);
    }
    zip_source_free(src);
    zip_error_fini(&err);
    return out;
}

// The path of the package the input stands for, written to the file.
inline const std::string& packageFile(MemoryFile& file, std::string_view in) {
    return in.substr(0, 2) == "PK" ? file.write(in) : file.write(zipOf(partsOf(in)));
}

// One input through both sinks, as lvbid opens a workbook: the position
// table streamed from "Positionsteil" (any failure sends lvbid to the full
// reader), the full reader into the in-memory workbook (every fault named
// as XlsxError; anything else escapes) and the table built from its sheet,
// and the tender the workbook remembers.
template <class LoadTable, class ReadWorkbook>
int readPackageBothWays(const std::uint8_t* data, std::size_t size, LoadTable loadTable, ReadWorkbook readWorkbook) {
    static MemoryFile file;
    const std::string_view in = bytesOf(data, size);
    const std::string& path = packageFile(file, in);
    const RegionalSettings rs = RegionalSettings::german();

    PositionTable table;
    try {
        const std::string sheet = "Positionsteil";
        loadTable(table, path, rs, sheet);
        (void)FindFirstPosition(table, "1");
        for (long r = 1; r <= table.lastWorksheetRow() && r < 64; ++r)
            for (int c = 0; c < table.colCount() && c < 16; ++c) (void)table.worksheetCell(c, r);
    } catch (const std::exception&) {}

    xl::ReadOptions opt;
    opt.valuesOnly = !(size & 1);
    try {
        xl::Workbook wb = readWorkbook(path, opt);
        if (const xl::Worksheet* ws = wb.findSheet("Positionsteil")) {
            PositionTable fromSheet;
            loadFromWorksheet(fromSheet, *ws, rs);
        }
    } catch (const xl::XlsxError&) {}
    try {
        (void)xl::readTenderFacts(path);
    } catch (const xl::XlsxError&) {}
    return 0;
}

}  // namespace lv::fuzz
