#pragma once
// The sheet "Positionsteil" of an .xlsx or .ods file straight into the
// position table: one streaming pass over the sheet (and the shared strings
// of an .xlsx), without building the whole workbook. Cell texts are those
// of cellText().
#include <cstdint>
#include <functional>
#include <string>

#include "generator/position_table.hpp"
#include "generator/price_formulas.hpp"
#include "platform/regional.hpp"
#include "spreadsheet/tender_facts.hpp"
#include "spreadsheet/xlsx_package.hpp"
#include "spreadsheet/xlsx_sheet.hpp"

namespace lv {

// Throws (any std::exception) when the file cannot be read this way; the
// caller then reads it through the full workbook reader, which names the
// fault (not an xlsx, encrypted, damaged, no such sheet).
// With `priceCells`, also the cells the price formulas read and are.
// With `facts`, also what the workbook remembers of its tender, from the
// same opening of the file; a workbook that cannot tell gives none.
// With `keep`, the table holds only the cells it says yes to (it sees every
// cell, in the order of the sheet); rows, the heading and the price cells
// are as without it.
using CellFilter = std::function<bool(const xl::CellEvent&)>;
void loadFromXlsx(PositionTable& table, const std::string& path, const RegionalSettings& rs,
                  const std::string& sheetName, std::uint64_t maxUncompressedBytes = xl::kMaxUncompressedBytes,
                  TenderFacts* facts = nullptr, gen::PriceCells* priceCells = nullptr,
                  const CellFilter& keep = nullptr);

// The same for an OpenDocument spreadsheet (.ods). Its faults (no such
// sheet aside) are thrown as XlsxError naming the file, as the full reader
// (xl::readOds) names them.
void loadFromOds(PositionTable& table, const std::string& path, const RegionalSettings& rs,
                 const std::string& sheetName, std::uint64_t maxUncompressedBytes = xl::kMaxUncompressedBytes,
                 TenderFacts* facts = nullptr);

}  // namespace lv
