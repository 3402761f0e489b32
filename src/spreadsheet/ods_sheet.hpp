#pragma once
// The reading core of OpenDocument spreadsheets (.ods, as LibreOffice saves
// them): the package's checks and the sheets of content.xml streamed cell by
// cell into the same sinks the .xlsx sheet reader feeds, so that whatever
// reads a sheet sees the same events for either format.
//
// Cells give what the .xlsx reader gives: numbers (also currency and
// percentage) their value, truth values their value, text cells their text
// (paragraphs joined by a line feed, spaces, tabs and line breaks as the
// document encodes them), error results their displayed text, dates and
// times their displayed text. Formulas are not kept, only their results.
// Repeated rows and cells are expanded only where they hold something, so
// LibreOffice's million empty rows at the end of a sheet cost nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "spreadsheet/xlsx_package.hpp"
#include "spreadsheet/xlsx_sheet.hpp"

namespace lv::xl {

// Filled cells a file may give once its repeats are expanded; no sheet a
// spreadsheet application saves comes near it.
inline constexpr std::uint64_t kMaxOdsCells = std::uint64_t{1} << 24;

// Opens the file as an OpenDocument spreadsheet: refuses what is no zip, a
// package of another kind, one without content.xml and one whose content is
// encrypted (saved with a password). Throws XlsxError naming the file.
void checkOdsPackage(Package& pkg);

// The sink for the sheet of that name, or null to pass the sheet by.
using OdsSheetChooser = std::function<SheetSink*(const std::string& sheetName)>;

// Streams content.xml; every sheet the chooser takes gets its filled cells,
// row by row in ascending order, each row announced by SheetSink::row.
// Cells with content beyond the sheet's last row or column, more than
// kMaxOdsCells filled cells, or more cell text than the package may inflate
// to make the file damaged.
void readOdsSheets(Package& pkg, const OdsSheetChooser& choose, std::uint64_t maxCells = kMaxOdsCells);

}  // namespace lv::xl
