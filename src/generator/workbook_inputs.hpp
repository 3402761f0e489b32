#pragma once
// The priced workbooks the bid step reads, one row each: an Excel workbook,
// an OpenDocument spreadsheet, or the sheet saved as CSV text. Whatever
// differs by kind outside the table readers themselves (which names it
// takes, what the open dialog offers, how the sheet is streamed into the
// position table and how a file the stream cannot take is read in full) is
// read from this table; a new kind is a new reader and a new row.
#include <span>
#include <string>
#include <string_view>

#include "generator/position_table.hpp"
#include "generator/price_formulas.hpp"
#include "platform/regional.hpp"
#include "spreadsheet/tender_facts.hpp"
#include "spreadsheet/workbook.hpp"

namespace lv {

enum class WorkbookFormat { Xlsx, Ods, Csv };

struct WorkbookInput {
    WorkbookFormat format;
    std::string_view name;  // as the open dialog names the kind: "Excel-Dateien"
    // The file name endings it takes, without the point. The first row
    // takes every name no row lists.
    std::span<const std::string_view> extensions;
    std::string_view dialogPattern;  // "*.xl*"; empty: the open dialog does not offer it
    // One sheet as text: no other sheets, no document properties, and its
    // numbers as the program that saved it wrote them (the decimal
    // separator is found from the content).
    bool text;
    // Streams sheet `sheet` into the table, with what the workbook
    // remembers of its tender and the cells of its price formulas where the
    // kind keeps them (either may be null). Throws when the stream cannot
    // take the file.
    void (*stream)(PositionTable& table, const std::string& path, const RegionalSettings& rs, const std::string& sheet,
                   TenderFacts* facts, gen::PriceCells* priceCells);
    // The whole workbook, for a file the stream could not take: it names
    // what is wrong with the file. Null for text.
    xl::Workbook (*readFull)(const std::string& path);
};

std::span<const WorkbookInput> workbookInputs();
// The row for a file, by its name's ending (any letter case).
const WorkbookInput& workbookInputFor(std::string_view path);
// The open dialog's filter: all kinds it offers together, then each.
std::string workbookDialogFilter();

}  // namespace lv
