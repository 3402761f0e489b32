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
#include "generator/xlsx_table.hpp"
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
    // kind keeps them (either may be null), and only the cells `keep` takes
    // where the kind can leave cells out (a null filter keeps all). Throws
    // when the stream cannot take the file.
    void (*stream)(PositionTable& table, const std::string& path, const RegionalSettings& rs, const std::string& sheet,
                   TenderFacts* facts, gen::PriceCells* priceCells, const CellFilter& keep);
    // The whole workbook, for a file the stream could not take: it names
    // what is wrong with the file. Null for text.
    xl::Workbook (*readFull)(const std::string& path);
};

std::span<const WorkbookInput> workbookInputs();
// The row for a file, by its name's ending (any letter case).
const WorkbookInput& workbookInputFor(std::string_view path);
// The same, but null when no row lists the name's ending.
const WorkbookInput* workbookInputNamed(std::string_view path);
// Every ending of every row: ".xlsx, .xlsm, .ods, .csv" (`before` ".").
std::string workbookEndings(std::string_view before, std::string_view separator);
// The open dialog's filter: all kinds it offers together, then each.
std::string workbookDialogFilter();

}  // namespace lv
