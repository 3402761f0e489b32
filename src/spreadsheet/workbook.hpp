#pragma once
// The in-memory workbook that stands in for the spreadsheet application.
// It offers the operations the converter and the bid generator use, with the
// semantics those rely on (sheet order of Sheets.Add, column formats that
// apply to the column's cells, outline levels that add up, …). Saving and
// reading .xlsx live in xlsx_writer.hpp and xlsx_reader.hpp.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"
#include "spreadsheet/tender_facts.hpp"

namespace lv::xl {

// A failure of the workbook layer (bad address, unknown sheet, damaged file…).
class XlsxError : public Error {
public:
    explicit XlsxError(const std::string& message) : Error("EXlsxFehler", message) {}
};

// The page orientation, as Excel numbers it.
constexpr int xlPortrait = 1, xlLandscape = 2;

// Excel's standard 56-colour palette: colour index 1..56 -> 0xRRGGBB.
std::uint32_t paletteRgb(int colorIndex);
// Windows colour integers are blue-green-red: 255 is red, 16711680 blue.
constexpr std::uint32_t bgrToRgb(std::uint32_t bgr) {
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}
constexpr std::uint32_t rgbToBgr(std::uint32_t rgb) { return bgrToRgb(rgb); }

inline double InchesToPoints(double inches) { return inches * 72.0; }

enum class HAlign : std::uint8_t { General, Left, Center, Right };

// A border line's kind and weight (the values Excel's object model gives them).
enum class LineStyle : std::int16_t {
    None = 0,
    Continuous = 1,
    Dash = -4115,
    Dot = -4118,
    Double = -4119,
    DashDot = 4,
    DashDotDot = 5,
    SlantDashDot = 13,
};
enum class BorderWeight : std::int16_t { None = 0, Hairline = 1, Thin = 2, Medium = -4138, Thick = 4 };

struct Border {
    LineStyle lineStyle = LineStyle::None;
    BorderWeight weight = BorderWeight::None;
    std::uint8_t colorIndex = 0;  // palette index, 0 automatic
    bool operator==(const Border&) const = default;
};

// The formatting of a cell, column or row. Interned per workbook.
struct Style {
    std::string numberFormat;  // file notation ("#,##0.00", "@"); "" = General
    bool bold = false;
    std::int64_t fontColor = -1;  // Windows BGR integer; -1 automatic
    std::uint8_t fillIndex = 0;   // palette index; 0 none
    HAlign align = HAlign::General;
    Border left, right, top, bottom;
    bool wrapText = false;  // lines break within the column's width
    bool operator==(const Style&) const = default;
};

enum class ValueType : std::uint8_t { Empty, Number, Text, Bool, Error };

struct Value {
    ValueType type = ValueType::Empty;
    double number = 0;  // Number; Bool as 0/1
    std::string text;   // Text; Error as "#DIV/0!", "#VALUE!" …
    bool operator==(const Value&) const = default;
};

// A cell as callers see it. For a formula cell `value` is its result
// (Empty when none is known).
struct CellData {
    Value value;
    std::string formula;           // "=ROUND($G$8*$H$8,2)"; empty when no formula
    const Style* style = nullptr;  // never null for an existing cell
    bool exists = false;
};

struct CellAddress {
    int row = 0, col = 0;  // 1-based
};
// "A1" <-> (row, col); "$" markers allowed. Throws XlsxError on bad input.
CellAddress parseA1(std::string_view a1);
std::string columnName(int col);  // 1 -> "A", 27 -> "AA"
// The parts of a reference, written once for every reader of references
// (inline: the sheet reader takes one per cell). Text of any length is
// safe: reading stops at the fourth letter or once a number is too big.
inline int columnNumber(std::string_view letters);  // "A" -> 1; 0 when not 1 to 3 letters
inline int rowNumber(std::string_view digits);      // "12" -> 12; 0 unless a sheet row
// A plain cell reference "B12" (no "$"): false unless it names a cell of
// the sheet.
inline bool parseCellReference(const char* ref, int& row, int& col);
std::string a1(int row, int col);

inline constexpr int xlPaperA4 = 9;

struct PageSetup {
    int zoom = 100;
    int orientation = xlPortrait;
    int paperSize = 0;           // 0 the printer's default; 9 A4 (xlPaperA4)
    std::string printTitleRows;  // "$7:$7"
    std::string printArea;       // "$A:$F"
    bool centerHorizontally = false;
    // margins in points
    double leftMargin = 54, rightMargin = 54, topMargin = 72, bottomMargin = 72;
    double headerMargin = 21.6, footerMargin = 21.6;
    // Scaled down to this many pages across and down (0: as many as it takes);
    // both 0: printed at `zoom`.
    int fitToWidth = 0, fitToHeight = 0;
    bool operator==(const PageSetup&) const = default;
};

struct WindowView {
    int zoom = 100;
    int splitRow = 0, splitColumn = 0;
    bool freezePanes = false;
    bool operator==(const WindowView&) const = default;
};

class Workbook;
class Worksheet;

// A rectangle of cells, whole columns or whole rows, addressed A1-style.
// Formatting a range formats every cell in it; formatting whole columns
// formats the columns themselves, so that cells written there later take it
// (as in a spreadsheet application), and the cells already there.
class Range {
public:
    Range& numberFormat(const std::string& fileFormat);
    Range& bold(bool on = true);
    Range& fontColor(std::int64_t bgr);
    Range& fillColorIndex(int index);
    Range& horizontalAlignment(HAlign align);
    Range& wrapText(bool on = true);
    // A box of one line round the range; colorIndex: palette index, 0 automatic.
    Range& borderAround(LineStyle lineStyle, BorderWeight weight, int colorIndex);
    Range& columnWidth(double width);  // in characters, like ColumnWidth
    Range& autoFit();                  // columns of the range, from displayed texts
    Range& group();                    // rows of the range: one outline level more
    Range& select();                   // its first cell becomes the selected cell

    int firstRow() const { return r1_; }
    int lastRow() const { return r2_; }
    int firstCol() const { return c1_; }
    int lastCol() const { return c2_; }
    bool wholeColumns() const { return wholeCols_; }
    bool wholeRows() const { return wholeRows_; }

private:
    friend class Worksheet;
    Range(Worksheet& ws, int r1, int c1, int r2, int c2, bool wholeCols, bool wholeRows);
    Worksheet* ws_;
    int r1_, c1_, r2_, c2_;
    bool wholeCols_, wholeRows_;
};

class Worksheet {
public:
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxCols = 16384;
    // A cell holds at most this many UTF-16 code units of text.
    static constexpr std::size_t kMaxTextUnits = 32767;

    const std::string& name() const;
    void setName(const std::string& name);  // Excel's rules: 1..31 chars, no []:*?/\ ; unique

    // Values. Row and column are 1-based.
    void setNumber(int row, int col, double v);
    void setText(int row, int col, std::string_view utf8);
    void setBool(int row, int col, bool v);
    void setError(int row, int col, std::string_view errorText);
    // A formula in English notation starting with "="; its result is computed
    // when the workbook is evaluated (formula.hpp) or saved.
    void setFormula(int row, int col, std::string_view formula);
    // Formula with a known result (as read from a file).
    void setFormula(int row, int col, std::string_view formula, const Value& result);
    // Removes value and formula; the cell keeps its format (ClearContents).
    void clear(int row, int col);

    CellData cell(int row, int col) const;
    // The text a cell shows when its value (or a formula's known result) is
    // text, read in place; nothing otherwise. Valid until the cell changes.
    std::optional<std::string_view> textAt(int row, int col) const;
    // The style a new cell at (row, col) would get (row, then column style).
    const Style& effectiveStyle(int row, int col) const;

    Range range(std::string_view a1);    // "A1", "A1:B1", "A:B", "7:7"
    Range columns(std::string_view a1);  // "E:H", "A:A", "A"
    Range rows(int first, int last);
    Range cells(int row, int col);  // one cell

    // The bounding box of the cells that hold a value, formula or format.
    struct Box {
        int firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
        bool empty() const { return lastRow == 0; }
        int rowCount() const { return empty() ? 0 : lastRow - firstRow + 1; }
    };
    Box usedRange() const;
    Range usedRangeRange();

    // Column widths (characters); 0 = default width.
    double columnWidth(int col) const;
    const Style* columnStyle(int col) const;  // nullptr when the column has none
    int outlineLevel(int row) const;          // 0..7

    PageSetup& pageSetup();
    const PageSetup& pageSetup() const;
    WindowView& window();
    const WindowView& window() const;

    CellAddress selectedCell() const;  // A1 until something is selected
    // The highest row written to beyond the rows the sheet keeps
    // (Workbook::countRowsBeyond); 0 when every row written was kept.
    int rowsNeeded() const;
    Workbook& workbook();
    const Workbook& workbook() const;

    // Iteration over the rows that hold cells, in order.
    int lastRow() const;  // 0 when empty
    // Calls f(col, CellData) for each existing cell of the row in column order.
    template <class F> void forEachCell(int row, F&& f) const;

    struct Impl;
    Worksheet(Workbook& wb, std::string name);
    ~Worksheet();
    // The storage, for the formula evaluator and the writer.
    Impl& impl() { return *d_; }
    const Impl& impl() const { return *d_; }

private:
    friend class Range;
    friend class Workbook;
    std::unique_ptr<Impl> d_;
    void forEachCellImpl(int row, void* ctx, void (*cb)(void*, int, const CellData&)) const;
};

template <class F> void Worksheet::forEachCell(int row, F&& f) const {
    forEachCellImpl(row, &f, [](void* c, int col, const CellData& cd) { (*static_cast<F*>(c))(col, cd); });
}

class Workbook {
public:
    // A new workbook has exactly one sheet, "Tabelle1", which is active.
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    int sheetCount() const;
    Worksheet& sheet(int index1);  // 1-based, in tab order
    const Worksheet& sheet(int index1) const;
    Worksheet* findSheet(std::string_view name);  // case-insensitive; nullptr if none
    const Worksheet* findSheet(std::string_view name) const;
    Worksheet& sheet(std::string_view name);  // throws XlsxError if none
    // Sheets.Add: a new sheet before the active one; it becomes active and,
    // when the first sheet was active, Sheets(1). Named "TabelleN".
    Worksheet& addSheet();
    // Appends a sheet at the end (file reading).
    Worksheet& appendSheet(const std::string& name);
    void deleteSheet(std::string_view name);  // the last sheet cannot go
    void selectSheet(std::string_view name);  // makes it the active sheet
    Worksheet& activeSheet();
    const Worksheet& activeSheet() const;
    int activeIndex() const;  // 1-based

    // What the workbook remembers of its tender (saved as custom document
    // properties, not on any sheet).
    const TenderFacts& tenderFacts() const;
    void setTenderFacts(TenderFacts facts);

    // From now on, on every sheet, rows above `keptRows` (at most
    // Worksheet::kMaxRows) are not kept: writing to them stores nothing,
    // reading them gives empty cells, and the highest of them is remembered
    // (Worksheet::rowsNeeded). So a conversion learns how many rows it would
    // need without holding them.
    void countRowsBeyond(int keptRows);

    // Style interning: equal styles share one id.
    int styleId(const Style& s);
    const Style& style(int id) const;
    int styleCount() const;

    struct Impl;
    Impl& impl() { return *d_; }
    const Impl& impl() const { return *d_; }

private:
    friend class Worksheet;
    friend class Range;
    std::unique_ptr<Impl> d_;
};

inline int columnNumber(std::string_view letters) {
    if (letters.empty() || letters.size() > 3) return 0;
    int n = 0;
    for (char c : letters) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return 0;
        n = n * 26 + ((c & ~0x20) - 'A' + 1);
    }
    return n;
}

inline int rowNumber(std::string_view digits) {
    if (digits.empty()) return 0;
    int r = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        r = r * 10 + (c - '0');
        if (r > Worksheet::kMaxRows) return 0;
    }
    return r;
}

inline bool parseCellReference(const char* ref, int& row, int& col) {
    const char* p = ref;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p) return false;
    int c = columnNumber(std::string_view(ref, static_cast<std::size_t>(digits - ref)));
    int r = rowNumber(std::string_view(digits, static_cast<std::size_t>(p - digits)));
    if (c < 1 || c > Worksheet::kMaxCols || r < 1) return false;
    row = r, col = c;
    return true;
}

}  // namespace lv::xl
