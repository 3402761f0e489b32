// The bid's position table from a CSV file: text decoding, LoadFromCSV's
// splitting and DelHeadlines, with either list separator.
#include "fuzz_support.hpp"
#include "generator/position_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lv::PositionTable table;
    const std::string text = lv::csvFileText(std::string(lv::fuzz::bytesOf(data, size)));
    try {
        lv::loadFromCsv(table, text, size & 1 ? ',' : ';');
    } catch (const lv::Error&) {
        return 0;  // refused with a message
    }
    std::size_t seen = 0;
    for (long r = 1; r <= table.lastWorksheetRow(); ++r)
        for (int c = 0; c < table.colCount() && c < 16; ++c) seen += table.worksheetCell(c, r).size();
    (void)lv::FindFirstPosition(table, "1");
    return static_cast<int>(seen & 0);
}
