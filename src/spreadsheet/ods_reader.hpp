#pragma once
#include <string>

#include "spreadsheet/workbook.hpp"
#include "spreadsheet/xlsx_reader.hpp"

namespace lv::xl {

// Reads an OpenDocument spreadsheet (.ods, as LibreOffice saves it) into a
// workbook: its sheets in order with the values of their cells (formulas
// only as their results, no formats; see ods_sheet.hpp for what a cell
// gives) and the custom properties' tender facts. A sheet whose name a
// workbook cannot hold (longer than 31 characters and the like) is passed
// by. Throws XlsxError with a German message naming the file on a damaged,
// encrypted or non-ods file. `opt.valuesOnly` has no effect.
Workbook readOds(const std::string& path, const ReadOptions& opt = {});

}  // namespace lv::xl
