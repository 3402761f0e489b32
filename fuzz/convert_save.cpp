// A conversion as lvtab runs it, saving included: detection, the reader it
// picks (GAEB 90, GAEB 2000 or GAEB DA XML), the workbook saved into a
// temporary folder. Every part of the saved package must be well-formed XML
// to expat (no document type), and every custom property must read back as
// it was written (after the text filter): hostile text reaches the writers.
#include <expat.h>
#include <stdlib.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "converter/detection.hpp"
#include "converter_run.hpp"
#include "platform/file_text.hpp"
#include "spreadsheet/tender_properties.hpp"
#include "spreadsheet/xlsx_package.hpp"
#include "spreadsheet/xlsx_writer.hpp"

namespace {

// A finding: what failed, then the stop libFuzzer saves the input for.
[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "convert_save: %s\n", what.c_str());
    std::abort();
}

// One folder per process for the saved workbook, removed at the end.
const std::string& workbookPath() {
    static const std::string path = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "lv-fuzz-save-XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        static const std::string kept = folder;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(kept, ec);
        });
        return folder + "/mappe.xlsx";
    }();
    return path;
}

bool wellFormed(const std::string& xml) {
    XML_Parser p = XML_ParserCreate("UTF-8");
    bool doctype = false;
    XML_SetUserData(p, &doctype);
    XML_SetStartDoctypeDeclHandler(
        p, [](void* u, const char*, const char*, const char*, int) { *static_cast<bool*>(u) = true; });
    const bool ok = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(p);
    return ok && !doctype;
}

// Every entry of the package, by name.
std::map<std::string, std::string> entries(const std::string& path) {
    std::map<std::string, std::string> out;
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z) finding("die gespeicherte Mappe ist kein ZIP-Paket");
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) std::abort();
        std::string bytes;
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
        if (n < 0) std::abort();
        zip_fclose(f);
        out[zip_get_name(z, static_cast<zip_uint64_t>(i), 0)] = std::move(bytes);
    }
    zip_discard(z);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lv::fuzz::QuietDialogs dlg(size & 1);
    lv::Detection d = lv::detectBytes(std::string(lv::fuzz::bytesOf(data, size)), dlg);
    if (!d.opened || d.PhaseRefused) return 0;
    auto reader = lv::makeReader(d.InputKind, lv::ReaderInput{"fuzz.x83", std::move(d.bytes), {}}, dlg);
    if (!reader) return 0;
    lv::xl::Workbook wb;
    const lv::ReaderEnd end = reader->read(wb, dlg, lv::fuzz::optionsFor(size));
    if (end == lv::ReaderEnd::NothingWritten || end == lv::ReaderEnd::Refused) return 0;
    // What the reader wrote is saved, whatever it holds.
    const std::string& path = workbookPath();
    lv::xl::saveXlsx(wb, path);

    for (const auto& [name, bytes] : entries(path))
        if (!wellFormed(bytes)) finding("Teil " + name + " ist kein wohlgeformtes XML");

    std::map<std::string, std::string> written;
    for (const auto& [name, value] : lv::xl::tenderProperties(wb.tenderFacts())) {
        if (!lv::isFileText(value) || !written.emplace(name, value).second) finding("Eigenschaft " + name);
    }
    lv::xl::Package pkg(path, lv::xl::kMaxUncompressedBytes);
    if (lv::xl::readCustomProperties(pkg) != written) finding("Eigenschaften gelesen anders als geschrieben");
    // The lists come back whole: every ID and breakdown label as the filter left it.
    const lv::TenderFacts& facts = wb.tenderFacts();
    const lv::TenderFacts back = lv::xl::tenderFactsFrom(written);
    std::map<std::string, std::string> ids;
    for (const auto& [number, id] : facts.ids) ids.emplace(lv::fileText(number), lv::fileText(id));
    if (facts.known() && back.ids != ids) finding("IDs gelesen anders als geschrieben");
    if (facts.known() && back.breakdown.size() != facts.breakdown.size()) finding("Stufen der Gliederung verloren");
    for (std::size_t i = 0; i < back.breakdown.size() && i < facts.breakdown.size(); ++i)
        if (back.breakdown[i].label != lv::fileText(facts.breakdown[i].label))
            finding("Bezeichnung der Gliederungsstufe " + std::to_string(i + 1));
    return 0;
}
