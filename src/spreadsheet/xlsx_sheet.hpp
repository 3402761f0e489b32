#pragma once
// One worksheet part streamed cell by cell into a sink. The reader checks
// every reference (a row or column outside the sheet, a negative or
// malformed number is a damaged file), resolves shared strings and turns
// the file's escapes back into text; the sink decides what to keep.
#include <string>
#include <string_view>

#include "spreadsheet/xlsx_package.hpp"

namespace lv::xl {

enum class CellKind : char {
    Number,       // t="n" or none
    SharedText,   // t="s": text is the shared string
    FormulaText,  // t="str": a formula's text result
    InlineText,   // t="inlineStr"
    Bool,         // t="b"
    Error,        // t="e"
    Date,         // t="d": ISO 8601 text
    Other,        // any other type
};

struct CellEvent {
    int row = 0, col = 0;  // 1-based
    CellKind kind = CellKind::Number;
    long style = -1;  // index into the styles' cell formats; -1 none
    bool hasValue = false;
    // The value: the shared string, the unescaped text of a text cell, the
    // file's own notation for numbers, truth values, errors and dates.
    std::string_view value;
    std::size_t sharedIndex = 0;   // SharedText only
    bool hasFormula = false;       // an <f> element was there
    std::string_view formula;      // its text as stored (no "=")
    std::string_view formulaType;  // "", "shared", "array", "dataTable"
    long sharedFormula = -1;       // si of a shared formula
};

class SheetSink {
public:
    virtual ~SheetSink() = default;
    // A <row> element (attributes for outline levels and the like).
    virtual void row(int row, const char** atts) = 0;
    virtual void cell(const CellEvent& c) = 0;
    // Elements outside the cell data (columns, views, page setup); only
    // when the sink asks for them.
    virtual bool wantsSheetElements() const { return false; }
    virtual void sheetElement(const char* name, const char** atts) { (void)name, (void)atts; }
};

// Streams the worksheet part into the sink. `sheetName` names the sheet in
// messages.
void readSheet(Package& pkg, const std::string& part, const std::string& sheetName, const SharedStrings& sst,
               SheetSink& sink);

}  // namespace lv::xl
