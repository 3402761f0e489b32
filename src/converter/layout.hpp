#pragma once
// The converter workbook: sheets, header block, column headers, position
// rows, formulas, colours, the rows every reader writes (headings, kind
// markers, sub-descriptions, notes, text blocks, subtotals) and the finishing
// pieces. All readers write through these; each states its own deviations in
// a LayoutVariant.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/options.hpp"
#include "spreadsheet/workbook.hpp"
#include "ui/dialogs.hpp"

namespace lv {

// Sheet names.
inline constexpr std::string_view kPositionsteil = "Positionsteil";
inline constexpr std::string_view kTeilsummen = "Teilsummen";
inline constexpr std::string_view kHinweistext = "Hinweistext";
inline constexpr std::string_view kFehlerhafteZeilen = "Fehlerhafte Zeilen";
inline constexpr std::string_view kRegelungen = "Regelungen";
inline constexpr std::string_view kBieterangaben = "Bieterangaben";

// The first column of the unit-price components in "Positionsteil" (I),
// whether or not the calculation columns G and H are there; at most six.
inline constexpr int kFirstComponentColumn = 9;
inline constexpr int kMaxComponents = 6;

// Colours as written to Font.Color (blue-green-red integers) and palette indexes.
inline constexpr std::int64_t kBlue = 16711680;
inline constexpr std::int64_t kRed = 255;
inline constexpr std::int64_t kPurple = 8388736;
inline constexpr int kGrey = 15, kLightYellow = 36, kLightTurquoise = 34;
// The font of a total that no sum counts (grey 50 %).
inline constexpr std::int64_t kNotCountedGrey = 8421504;

// The first data row of "Positionsteil" and its header row.
inline constexpr int kHeaderRow = 7;
inline constexpr int kFirstDataRow = 8;

// The row counters of a reader, with the same meaning in every reader.
struct RowCursor {
    int PosRow = 1;        // next free row of "Positionsteil"
    int NoteRow = 1;       // next free row of "Hinweistext"
    int SumRow = 2;        // next free row of "Teilsummen"
    int AreaStartRow = 0;  // first row after the heading of the group whose subtotal is pending; 0 none
    int LastPosRow = 0;    // row of the last position of that group; 0 none
    int TextGroupStart = 0, TextGroupEnd = 0;  // a position's long-text block, grouped as an outline
};

// How a position's total enters the workbook. One rule for every format: an
// alternative is priced instead of another position, never in addition. It
// keeps its unit price and shows its own total, but that total is marked as
// not counted and no subtotal (and so no "Gesamt") adds it.
enum class PositionTotal : std::uint8_t {
    None,        // no total at all (a need position without total, no kind)
    Counted,     // the total counts in its group's subtotal
    NotCounted,  // an alternative: shown, marked, left out of every sum
};
constexpr PositionTotal positionTotal(bool hasTotal, bool alternative) {
    if (!hasTotal) return PositionTotal::None;
    return alternative ? PositionTotal::NotCounted : PositionTotal::Counted;
}

// What differs between the readers.
struct LayoutVariant {
    std::string columnBHeader = "Positionstext";  // GAEB 2000: "Positiontext"
    int pageZoom = 75;                            // GAEB 2000 and XML: 65
    double widthA = 20, widthB = 100, widthC = 12, widthD = 8;
    std::string messagePrefix = "--- GAEB 90 ---\n";  // "--- GAEB 2000 ---\n", "--- GAEB XML ---\n"
};

// The red marker of a position kind ("" when the kind has none).
std::string_view kindMarker(std::string_view kind);

// "=ROUND($G$8*$H$8,2)" and its relatives, built without heap allocation.
class FormulaText {
public:
    // prefix + n + suffix
    std::string_view make(std::string_view prefix, int n, std::string_view suffix);
    // prefix + a + middle + b + suffix
    std::string_view make(std::string_view prefix, int a, std::string_view middle, int b, std::string_view suffix);

private:
    char buf_[160];
};

class ConverterLayout {
public:
    ConverterLayout(xl::Workbook& wb, Dialogs& dlg, const ConverterOptions& opt, LayoutVariant variant = {});

    xl::Workbook& wb;
    Dialogs& dlg;
    const ConverterOptions& opt;
    LayoutVariant variant;
    std::string PriceFormat;     // file notation
    std::string QuantityFormat;  // file notation

    xl::Worksheet* Positionsteil = nullptr;
    xl::Worksheet* Teilsummen = nullptr;
    xl::Worksheet* Hinweistext = nullptr;
    xl::Worksheet* FehlerhafteZeilen = nullptr;
    xl::Worksheet* Regelungen = nullptr;
    bool RulesExported = false;
    RowCursor rows;

    // Runs one step; a failure is reported as context + class name + " : " +
    // message and the run goes on. Returns whether the step succeeded. The
    // context is a literal: a step that succeeds costs no string.
    template <class Step> bool guard(const char* context, Step&& step) {
        try {
            step();
            return true;
        } catch (const std::exception& e) {
            dlg.error(failureText(context, e));
            return false;
        }
    }

    // Sheets(name).Select; cheap when the sheet is already active.
    void select(xl::Worksheet& ws);
    // Label4: the status line.
    void status(const std::string& text);

    // Sheets(1).Name := "Positionsteil", on A4 paper.
    xl::Worksheet& namePositionsteil();
    // Sheets.Add, Sheets(1).Name := name, A4 paper, select it, column A text.
    xl::Worksheet& addSideSheet(std::string_view name);
    // "Teilsummen" as the GAEB 90 reader prepares it: column B price format,
    // A1:B1 bold with "Bezeichnung" and "Wert", A1 selected.
    xl::Worksheet& addTeilsummen();
    // "Teilsummen" as the GAEB 2000 and XML readers prepare it: A1:B1 bold,
    // C:E centred, "Bezeichnung" and "Wert", A1 selected.
    xl::Worksheet& addTeilsummenCentred();

    // Row 7 texts ("Ordnungszahl" … "G-Preis", with calculation columns also
    // "Basispreis", "Faktor" and G:H grey).
    void columnHeaderTexts(xl::Worksheet& ws);
    // C right-aligned with QuantityFormat; E:H right-aligned, width 10, PriceFormat; F width 12.
    void columnFormats(xl::Worksheet& ws);
    // Header cells: light yellow, thin box, bold, centred.
    void columnHeaderDecoration(xl::Worksheet& ws, const std::function<void()>& afterEachCell = {});

    // The labels of the unit-price components the tender asks for; empty:
    // none, and the sheet is as without them.
    std::vector<std::string> components;
    // Row 7 of the component columns (the labels, decorated as the other
    // headers) and their number format.
    void componentColumns(xl::Worksheet& ws);
    // The component inputs of the position in row n (0 where `values` has
    // none), turquoise with a box; with `sumFormula` the unit price
    // (Basispreis G with calculation columns, else E) becomes their sum,
    // rounded as the other price formulas are.
    void componentPrices(xl::Worksheet& ws, int n, const std::vector<std::optional<double>>& values, bool sumFormula);
    // The column the sum of the components goes to (7 or 5).
    int componentTarget() const { return opt.calculationColumns ? 7 : 5; }

    // The price cells of a position in row n: formulas (or 0) in E, G, H and
    // the total formula in F unless the position has none; input cells
    // turquoise with a box. Registers the total (countTotal).
    void positionPrices(xl::Worksheet& ws, int n, PositionTotal total);
    // The price formulas of every position row n, whichever reader writes
    // it, rounded to cents unless the run keeps full prices: the unit price
    // E from Basispreis × Faktor, the total F from quantity × unit price.
    void unitPriceFormula(xl::Worksheet& ws, int n);
    void totalFormula(xl::Worksheet& ws, int n);
    // An input cell of the bidder: turquoise with a box.
    static void markInput(xl::Worksheet& ws, int n, int col);
    // The total in F of row n as the sums treat it: a total that is not
    // counted is shown in brackets and grey (on screen and on paper) and left
    // out of the subtotal of its group; a position rewritten in the same row
    // forgets an earlier registration. Every reader calls it for every
    // position row it writes a total to.
    void countTotal(int n, PositionTotal total);
    // The number format of a total that no sum counts: PriceFormat in brackets.
    std::string notCountedFormat() const { return "(" + PriceFormat + ")"; }
    // C/E/F of a bid position (phase 84): the quantity from total and unit price.
    void bidQuantityFormula(xl::Worksheet& ws, int n);

    // A text cell; an empty text empties the cell. Rows below 1 fail. A
    // text longer than a cell holds is cut, with a warning.
    // Inline: every text a reader writes passes here.
    void text(xl::Worksheet& ws, int row, int col, std::string_view utf8) {
        if (row < 1) badRow(row);
        if (utf8.empty())
            ws.clear(row, col);
        else if (utf8.size() > xl::Worksheet::kMaxTextUnits) [[unlikely]]
            longText(ws, row, col, utf8);
        else
            ws.setText(row, col, utf8);
    }

    // A line of the header block of "Positionsteil": the label in column A,
    // the value in column B.
    void headerLine(int row, std::string_view label, std::string_view value);

    // Rows of "Positionsteil" at PosRow, each advancing it:
    // a group heading in column B, blue;
    void headingRow(std::string_view heading);
    // a sub-description line in column B, purple.
    void subDescriptionRow(std::string_view line);
    // The kind marker of the position in `row` into column B, red; nothing
    // when the marker is empty.
    void kindMarkerRow(int row, std::string_view marker);
    // A line of "Hinweistext" in column A at NoteRow, which it advances.
    void noteRow(std::string_view line, bool bold);
    // The end of the text block before PosRow: TextGroupEnd goes up past the
    // heading rows (column B holding `headingWord`, without regard to case).
    void findTextBlockEnd(std::string_view headingWord);
    // Groups rows TextGroupStart to TextGroupEnd (either order) as an outline.
    void groupTextBlock();
    // The label of the pending subtotal into column A of "Teilsummen" at SumRow.
    void subtotalLabel(std::string_view label);
    // "=SUM(Positionsteil!$F$" AreaStartRow ":$F$" LastPosRow ")" into column
    // B at SumRow, when the pending group has a position, less the totals in
    // those rows that are not counted: "-SUMIF(Positionsteil!$B$a:$B$b,
    // marker,Positionsteil!$F$a:$F$b)" once per kind marker they carry, or
    // "-Positionsteil!$F$" r for a total whose marker cannot tell it from a
    // counted one; returns whether it was written.
    bool subtotalFormula();

    // Finishing pieces.
    // "Gesamt" in row SumRow+1 of "Teilsummen", blue texts, fitted A, B
    // right-aligned with PriceFormat.
    void finishTeilsummen();
    // The discount rows below the bill of "Positionsteil" (labels in A,
    // values in F): "Summe vor Nachlass:" (the "Gesamt" of "Teilsummen", or
    // the sum a bid states), "Nachlass in %:" and "Nachlass als Betrag:"
    // (input cells) and "Summe nach Nachlass:". Written when the options
    // ask for them or a bid read back has a discount.
    struct DiscountValues {
        bool read = false;  // a bid read back states a discount
        double percent = 0, amount = 0;
        bool beforeKnown = false;  // the bid states the sum before it
        double before = 0;
    };
    DiscountValues discount;
    void discountRows();
    // "Hinweistext" fitted, or deleted when no note row was written.
    void finishHinweistext();
    // Deletes a sheet without asking (DisplayAlerts off).
    void deleteSheet(xl::Worksheet*& ws);
    // UsedRange.Columns.AutoFit, the columns kept within the page's width
    // (printWithinPage) and A1 selected.
    void fitSheet(xl::Worksheet& ws);
    // Nothing is cut off on paper: when the used columns are wider than the
    // page prints, the widest of them is narrowed to what is left (to no less
    // than half its width) and its lines wrap; and the sheet is printed one
    // page wide, however long.
    void printWithinPage(xl::Worksheet& ws);
    // PageSetup of "Positionsteil".
    void pageSetup();
    // Window zoom, column widths, panes frozen below row 7.
    void windowLayout();
    // The last step of every reader's finishing: "Positionsteil" selected,
    // its page setup (guarded on its own) and window layout. `announce` shows
    // "Seitenlayout-Formatierung.." first.
    void finishPositionsteil(const char* context, const char* layoutContext, bool announce);

    // The shorter finishing after a stopped run.
    void FormatNachFehler();

private:
    [[noreturn]] static void badRow(int row);

public:
    // The width of the page's printable area in points, and the width of a
    // column of `chars` characters as a spreadsheet lays it out with its
    // standard font (a digit 7 pixels wide, 5 pixels of cell margin, 96 pixels
    // an inch), at the page's scale.
    static double printableWidth(const xl::PageSetup& ps);
    static double printedColumnWidth(const xl::PageSetup& ps, double chars);

private:
    // The text cut to what a cell holds (UTF-16 units, as a spreadsheet counts).
    void longText(xl::Worksheet& ws, int row, int col, std::string_view utf8);

    FormulaText f_;
    int gesamtRow_ = 0;  // the row of "Gesamt" in "Teilsummen"; 0 none
    xl::Worksheet* active_ = nullptr;
    std::vector<int> notCounted_;  // rows of "Positionsteil" whose total no sum counts, ascending
    std::string sumFormula_;
};

}  // namespace lv
