#pragma once
#include <string>

#include "platform/regional.hpp"
#include "spreadsheet/workbook.hpp"
#include "spreadsheet/xlsx_package.hpp"

namespace lv::xl {

struct ReadOptions {
    std::uint64_t maxUncompressedBytes = kMaxUncompressedBytes;  // guards against zip bombs
    std::uint64_t maxCells = kMaxCells;                          // of all sheets together
    std::uint64_t maxSharedStrings = kMaxSharedStrings;
    bool valuesOnly = true;  // skip styles beyond number formats
};

// Reads an .xlsx file written by us, LibreOffice Calc or Excel into a
// workbook: sheets in order, values, formulas with their cached results,
// number formats. Throws XlsxError with a German message naming the file
// on a damaged, encrypted or non-xlsx file.
Workbook readXlsx(const std::string& path, const ReadOptions& opt = {});

// The text a spreadsheet application shows for the cell under the regional
// settings: General, "0", "0.00", "#,##0.00", "0.000", "@" and the like.
std::string displayText(const CellData& cell, const RegionalSettings& rs);

}  // namespace lv::xl
