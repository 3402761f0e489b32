// An .xlsx workbook through both sinks of the reading core, as lvbid opens
// one: the position table streamed from "Positionsteil", the in-memory
// workbook (and the table built from its sheet), and the tender the
// workbook remembers. The input is a package or a list of its parts
// (package_input.hpp).
#include "fuzz_support.hpp"
#include "generator/position_table.hpp"
#include "generator/xlsx_table.hpp"
#include "package_input.hpp"
#include "spreadsheet/tender_properties.hpp"
#include "spreadsheet/xlsx_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static lv::fuzz::MemoryFile file;
    const std::string_view in = lv::fuzz::bytesOf(data, size);
    const std::string& path = lv::fuzz::packageFile(file, in);
    const lv::RegionalSettings rs = lv::RegionalSettings::german();

    // The streamed table: any failure sends lvbid to the full reader.
    lv::PositionTable table;
    try {
        lv::loadFromXlsx(table, path, rs, "Positionsteil");
        (void)lv::FindFirstPosition(table, "1");
        for (long r = 1; r <= table.lastWorksheetRow() && r < 64; ++r)
            for (int c = 0; c < table.colCount() && c < 16; ++c) (void)table.worksheetCell(c, r);
    } catch (const std::exception&) {
    }

    // The full reader names every fault as XlsxError; anything else escapes.
    lv::xl::ReadOptions opt;
    opt.valuesOnly = !(size & 1);
    try {
        lv::xl::Workbook wb = lv::xl::readXlsx(path, opt);
        if (const lv::xl::Worksheet* ws = wb.findSheet("Positionsteil")) {
            lv::PositionTable fromSheet;
            lv::loadFromWorksheet(fromSheet, *ws, rs);
        }
    } catch (const lv::xl::XlsxError&) {
    }
    try {
        (void)lv::xl::readTenderFacts(path);
    } catch (const lv::xl::XlsxError&) {
    }
    return 0;
}
