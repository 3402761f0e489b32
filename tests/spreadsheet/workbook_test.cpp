#include <gtest/gtest.h>

#include <string>

#include "spreadsheet/formula.hpp"
#include "spreadsheet/workbook.hpp"

using namespace lv::xl;

namespace {

// Lists the tabs from first to last, so one comparison checks both names and order.
std::vector<std::string> tabNames(const Workbook& wb) {
    std::vector<std::string> r;
    for (int i = 1; i <= wb.sheetCount(); ++i) r.push_back(wb.sheet(i).name());
    return r;
}

}  // namespace

TEST(Workbook, NewWorkbookHasOneActiveSheet) {
    Workbook wb;
    EXPECT_EQ(tabNames(wb), std::vector<std::string>{"Tabelle1"});
    EXPECT_EQ(wb.activeIndex(), 1);
    // The sheet exists but has no used cells, so its range counts zero rows.
    EXPECT_EQ(wb.activeSheet().usedRange().rowCount(), 0);
}

TEST(Workbook, AddedSheetsGoBeforeTheActiveOneAndBecomeSheetOne) {
    // The converter's order: each new sheet is added and named through Sheets(1).
    Workbook wb;
    wb.sheet(1).setName("Positionsteil");
    for (const char* name : {"Teilsummen", "Hinweistext", "Fehlerhafte Zeilen", "Regelungen"}) {
        Worksheet& ws = wb.addSheet();
        EXPECT_EQ(&ws, &wb.sheet(1));
        EXPECT_EQ(&ws, &wb.activeSheet());
        wb.sheet(1).setName(name);
    }
    EXPECT_EQ(tabNames(wb), (std::vector<std::string>{"Regelungen", "Fehlerhafte Zeilen", "Hinweistext", "Teilsummen",
                                                      "Positionsteil"}));
    // with a sheet in the middle active, the new one goes just before it
    wb.selectSheet("teilsummen");
    wb.addSheet();
    EXPECT_EQ(wb.activeIndex(), 4);
    EXPECT_EQ(wb.sheet(4).name(), "Tabelle6");  // numbering goes on as in a spreadsheet session
    EXPECT_EQ(wb.sheet(5).name(), "Teilsummen");
}

TEST(Workbook, NamesAreUniqueAndFoundWithoutRegardToCase) {
    Workbook wb;
    wb.sheet(1).setName("Positionsteil");
    wb.addSheet().setName("Übersicht");
    EXPECT_EQ(wb.findSheet("POSITIONSTEIL"), &wb.sheet(2));
    EXPECT_EQ(wb.findSheet("übersicht"), &wb.sheet(1));
    EXPECT_EQ(wb.findSheet("Teilsummen"), nullptr);
    EXPECT_THROW(wb.sheet("Teilsummen"), XlsxError);
    EXPECT_THROW(wb.sheet(1).setName("positionsteil"), XlsxError);
    for (const char* bad :
         {"", "a/b", "x[1]", "a:b", "a*", "a?", "a\\b", "'quoted'", "12345678901234567890123456789012"})
        EXPECT_THROW(wb.sheet(1).setName(bad), XlsxError) << bad;
    wb.sheet(1).setName("ÜBERSICHT");  // renaming to itself in other case is fine
    EXPECT_EQ(wb.sheet(1).name(), "ÜBERSICHT");
}

TEST(Workbook, DeleteSheetKeepsAnActiveSheetAndNeverTheLast) {
    Workbook wb;
    wb.sheet(1).setName("Positionsteil");
    wb.addSheet().setName("Teilsummen");
    wb.addSheet().setName("Hinweistext");  // tabs: Hinweistext, Teilsummen, Positionsteil
    wb.selectSheet("Teilsummen");
    // Removing the active middle tab makes the one that followed it active.
    wb.deleteSheet("Teilsummen");
    EXPECT_EQ(tabNames(wb), (std::vector<std::string>{"Hinweistext", "Positionsteil"}));
    EXPECT_EQ(wb.activeSheet().name(), "Positionsteil");
    // Here the active tab is the last one, so nothing follows it and the sheet before it takes
    // over.
    wb.deleteSheet("Positionsteil");
    EXPECT_EQ(wb.activeSheet().name(), "Hinweistext");
    // A workbook must keep at least one sheet, so the remaining one can't be deleted.
    EXPECT_THROW(wb.deleteSheet("Hinweistext"), XlsxError);
    EXPECT_THROW(wb.deleteSheet("Gibtsnicht"), XlsxError);
}

TEST(Workbook, MovedWorkbookKeepsItsSheetsConnected) {
    Workbook a;
    a.sheet(1).setText(1, 1, "x");
    Workbook b = std::move(a);
    // Sheets refer back to their workbook, so a move has to redirect that reference to the new
    // object.
    EXPECT_EQ(&b.sheet(1).workbook(), &b);
    // Formatting after the move shows that the sheet still works with its new owner, not just that
    // the reference compares equal.
    b.sheet(1).range("A1").bold();
    EXPECT_TRUE(b.sheet(1).cell(1, 1).style->bold);
    EXPECT_EQ(b.sheet(1).cell(1, 1).value.text, "x");
}

// The sheets of a workbook share its memory blocks: cells, rows, formulas and
// texts written to two sheets in turn, past the ends of their blocks and
// with a text too big for a shared block, must all stay what was written.
TEST(Cells, SheetsSharingTheWorkbooksMemoryKeepEveryCell) {
    Workbook wb;
    wb.addSheet();
    Worksheet& a = wb.sheet(1);
    Worksheet& b = wb.sheet(2);
    const std::string big(1500000, 'x');
    constexpr int kRows = 9000;  // over two blocks of rows and of formulas
    // Lengths run from 1 to 300 letters plus the row number: row 299 of sheet a gives 300 letters
    // and 299, row 300 one letter and 300. The letter and number reveal a text that lands in the
    // wrong cell.
    auto text = [](int r, char sheet) { return std::string(1 + r % 300, sheet) + std::to_string(r); };
    for (int r = 1; r <= kRows; ++r) {
        for (Worksheet* ws : {&a, &b}) {
            const char tag = ws == &a ? 'a' : 'b';
            ws->setNumber(r, 2, r * (tag == 'a' ? 1 : 3));
            ws->setText(r, 1, text(r, tag));  // left of an existing cell: the row moves
            ws->setFormula(r, 3, "=B" + std::to_string(r) + "*2");
        }
        // Written at row 4500, halfway through, so that many ordinary texts follow the big one and
        // would show damage to the shared memory.
        if (r == kRows / 2) a.setText(r, 4, big);
    }
    // The formulas were set without results, so the values in column C exist only after this call.
    evaluateFormulas(wb);
    for (int r = 1; r <= kRows; ++r) {
        for (Worksheet* ws : {&a, &b}) {
            const char tag = ws == &a ? 'a' : 'b';
            // ASSERT stops at the first wrong cell, where EXPECT could report thousands.
            ASSERT_EQ(ws->cell(r, 1).value.text, text(r, tag)) << tag << r;
            ASSERT_EQ(ws->cell(r, 2).value.number, r * (tag == 'a' ? 1 : 3)) << tag << r;
            ASSERT_EQ(ws->cell(r, 3).formula, "=B" + std::to_string(r) + "*2") << tag << r;
            // On sheet b, row 10 holds 30 in column B, so its formula must give 60.
            ASSERT_EQ(ws->cell(r, 3).value.number, 2.0 * r * (tag == 'a' ? 1 : 3)) << tag << r;
        }
    }
    EXPECT_EQ(a.cell(kRows / 2, 4).value.text, big);
    EXPECT_EQ(a.lastRow(), kRows);
    EXPECT_EQ(b.lastRow(), kRows);
}

TEST(Addresses, ParseAndFormat) {
    struct Case {
        const char* a1;
        int row, col;
    } cases[] = {{"A1", 1, 1}, {"$F$8", 8, 6}, {"h7", 7, 8}, {"AA10", 10, 27}, {"XFD1048576", 1048576, 16384}};
    // Letters count in base 26 without a zero: AA is 26 + 1 = 27, and XFD is 24*676 + 6*26 + 4 =
    // 16384, the last column. Dollar signs and letter case make no difference.
    for (auto& c : cases) {
        auto a = parseA1(c.a1);
        EXPECT_EQ(a.row, c.row) << c.a1;
        EXPECT_EQ(a.col, c.col) << c.a1;
    }
    // XFE1 and A1048577 lie one past the last column and the last row. The others lack a part,
    // start at row 0 or carry extra characters.
    for (const char* bad : {"", "A", "1", "A0", "XFE1", "A1048577", "1A", "A1B", "$", "A$", "AAAA1"})
        EXPECT_THROW(parseA1(bad), XlsxError) << bad;
    EXPECT_EQ(columnName(1), "A");
    EXPECT_EQ(columnName(26), "Z");
    EXPECT_EQ(columnName(27), "AA");
    EXPECT_EQ(columnName(16384), "XFD");
    EXPECT_EQ(columnNumber("xfd"), 16384);
    // Text that isn't purely a column name gives 0 here, not an exception as parseA1 does.
    EXPECT_EQ(columnNumber("A1"), 0);
    // Takes the row first and then the column, although the text puts the column first.
    EXPECT_EQ(a1(8, 6), "F8");
}

TEST(Addresses, RangeKinds) {
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    Range r = ws.range("A7:H7");
    EXPECT_EQ(r.firstRow(), 7);
    EXPECT_EQ(r.lastCol(), 8);
    EXPECT_FALSE(r.wholeColumns());
    Range c = ws.range("$A:$F");
    EXPECT_TRUE(c.wholeColumns());
    EXPECT_EQ(c.lastCol(), 6);
    Range c2 = ws.columns("E:H");
    EXPECT_TRUE(c2.wholeColumns());
    EXPECT_EQ(c2.firstCol(), 5);
    EXPECT_EQ(ws.columns("A").lastCol(), 1);
    Range rw = ws.range("$7:$7");
    EXPECT_TRUE(rw.wholeRows());
    EXPECT_EQ(rw.firstRow(), 7);
    EXPECT_EQ(ws.range("B2:A1").firstRow(), 1);  // corners in any order
    for (const char* bad : {"A1:B", "A:1", "", "A", "Z9:", "A1:B2:C3"}) EXPECT_THROW(ws.range(bad), XlsxError) << bad;
    EXPECT_THROW(ws.columns("1:2"), XlsxError);
    EXPECT_THROW(ws.cells(0, 1), XlsxError);
    EXPECT_THROW(ws.setNumber(1, 16385, 1), XlsxError);
}

TEST(Cells, ValuesFormulasAndClear) {
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    ws.setNumber(8, 3, 12.5);
    ws.setText(8, 2, "*** Normalposition, Typ NNN");
    ws.setBool(9, 1, true);
    ws.setError(9, 2, "#DIV/0!");
    ws.setFormula(8, 6, "=ROUND($C$8*$E$8,2)");
    // A formula may bring its result along. The one in F8 brings none and therefore reads as Empty
    // until it is evaluated.
    ws.setFormula(8, 7, "=1+1", Value{ValueType::Number, 2, {}});
    EXPECT_EQ(ws.cell(8, 3).value, (Value{ValueType::Number, 12.5, {}}));
    EXPECT_EQ(ws.cell(8, 2).value.text, "*** Normalposition, Typ NNN");
    // Truth values are kept in the number field as 1 or 0, whereas an error keeps its code in the
    // text field.
    EXPECT_EQ(ws.cell(9, 1).value, (Value{ValueType::Bool, 1, {}}));
    EXPECT_EQ(ws.cell(9, 2).value, (Value{ValueType::Error, 0, "#DIV/0!"}));
    CellData f = ws.cell(8, 6);
    EXPECT_EQ(f.formula, "=ROUND($C$8*$E$8,2)");
    EXPECT_EQ(f.value.type, ValueType::Empty);
    EXPECT_EQ(ws.cell(8, 7).value.number, 2);
    EXPECT_FALSE(ws.cell(8, 4).exists);
    // Even a cell that was never written has a style, so readers can use the pointer without a
    // null check.
    EXPECT_NE(ws.cell(8, 4).style, nullptr);

    // overwriting a formula with a value drops the formula, and back
    ws.setNumber(8, 6, 3);
    EXPECT_EQ(ws.cell(8, 6).formula, "");
    ws.setFormula(8, 6, "=C8");
    EXPECT_EQ(ws.cell(8, 6).formula, "=C8");

    ws.range("C8").bold();
    ws.clear(8, 3);
    CellData c = ws.cell(8, 3);
    EXPECT_EQ(c.value.type, ValueType::Empty);
    EXPECT_TRUE(c.style->bold);  // clearing keeps the format

    std::vector<int> cols;
    ws.forEachCell(8, [&](int col, const CellData& cd) {
        EXPECT_TRUE(cd.exists);
        cols.push_back(col);
    });
    // Columns come in ascending order, though C was written before B. The cleared C8 is still
    // visited because it keeps its format, while the untouched D8 is skipped.
    EXPECT_EQ(cols, (std::vector<int>{2, 3, 6, 7}));
    EXPECT_EQ(ws.lastRow(), 9);
}

TEST(Cells, TextIsReadInPlaceOnlyWhereTheValueIsText) {
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    ws.setText(1, 1, "Unterbeschreibung: ein Text, der länger ist als ein kurzer");
    ws.setText(1, 2, "");
    ws.setNumber(1, 3, 4);
    ws.setError(1, 4, "#NV");
    ws.setBool(1, 5, false);
    // The three formulas cover no result, a text result and a number result. What counts is the
    // type of the result, not that a formula is present.
    ws.setFormula(1, 6, "=A1");
    ws.setFormula(1, 7, "=A1", Value{ValueType::Text, 0, "LV-Bereich 01."});
    ws.setFormula(1, 8, "=1", Value{ValueType::Number, 1, {}});
    ws.setText(1, 9, "weg");
    ws.clear(1, 9);
    ws.range("J1").bold();  // a cell with a format only
    // Runs to column 11, which was never written, so a missing cell is compared along with cleared
    // and format-only ones.
    for (int col = 1; col <= 11; ++col) {
        SCOPED_TRACE(col);
        const CellData cd = ws.cell(1, col);
        const std::optional<std::string_view> t = ws.textAt(1, col);
        // textAt must agree with cell() in each case: an empty text in B1 still counts as text,
        // but a cleared cell doesn't.
        EXPECT_EQ(t.has_value(), cd.value.type == ValueType::Text);
        if (t) {
            EXPECT_EQ(*t, cd.value.text);
        }
    }
    // The text is the formula's stored result, not the formula itself.
    EXPECT_EQ(ws.textAt(1, 7), "LV-Bereich 01.");
    EXPECT_THROW(ws.textAt(0, 1), XlsxError);
}

TEST(Formats, CellRangeFormatsAndStyleInterning) {
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    ws.setText(7, 1, "Ordnungszahl");
    ws.range("A7:H7").fillColorIndex(36).bold().horizontalAlignment(HAlign::Center);
    ws.range("A7:H7").borderAround(LineStyle::Continuous, BorderWeight::Hairline, 1);
    const Border line{LineStyle::Continuous, BorderWeight::Hairline, 1};
    const Style* a = ws.cell(7, 1).style;
    const Style* d = ws.cell(7, 4).style;
    const Style* h = ws.cell(7, 8).style;
    EXPECT_EQ(a->fillIndex, 36);
    EXPECT_TRUE(a->bold);
    EXPECT_EQ(a->align, HAlign::Center);
    EXPECT_EQ(a->left, line);
    EXPECT_EQ(a->right, Border{});
    EXPECT_EQ(d->left, Border{});
    EXPECT_EQ(d->top, line);
    EXPECT_EQ(d->bottom, line);
    EXPECT_EQ(h->right, line);
    EXPECT_EQ(ws.cell(7, 1).value.text, "Ordnungszahl");  // formatting keeps values
    // B7..G7 share one interned style
    EXPECT_EQ(ws.cell(7, 2).style, ws.cell(7, 7).style);
    int before = wb.styleCount();
    ws.range("A20:H20").fillColorIndex(36).bold().horizontalAlignment(HAlign::Center);
    ws.range("A20:H20").borderAround(LineStyle::Continuous, BorderWeight::Hairline, 1);
    EXPECT_EQ(wb.styleCount(), before);
    EXPECT_EQ(ws.cell(20, 1).style, a);

    // a frame round one cell: all four sides, the cell's other formats kept,
    // and the same style as a cell framed on its own sides one by one
    ws.range("C12").fillColorIndex(34).borderAround(LineStyle::Continuous, BorderWeight::Thin, 5);
    const Border thin{LineStyle::Continuous, BorderWeight::Thin, 5};
    const Style* framed = ws.cell(12, 3).style;
    EXPECT_EQ(framed->fillIndex, 34);
    EXPECT_EQ(framed->left, thin);
    EXPECT_EQ(framed->right, thin);
    EXPECT_EQ(framed->top, thin);
    EXPECT_EQ(framed->bottom, thin);
    ws.range("C13:D13").fillColorIndex(34).borderAround(LineStyle::Continuous, BorderWeight::Thin, 5);
    ws.range("C13:C14").borderAround(LineStyle::Continuous, BorderWeight::Thin, 5);
    EXPECT_EQ(ws.cell(13, 3).style, framed);

    ws.range("B9").fontColor(255);
    EXPECT_EQ(ws.cell(9, 2).style->fontColor, 255);
    EXPECT_THROW(ws.range("B9").fillColorIndex(57), XlsxError);
    EXPECT_THROW(ws.range("B9").borderAround(LineStyle::Continuous, BorderWeight::Thin, 57), XlsxError);
}

TEST(Formats, WholeColumnFormatsApplyToExistingAndLaterCells) {
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    ws.setNumber(5, 7, 1);
    ws.range("7:7").bold();  // a formatted row
    ws.columns("G:H").fillColorIndex(15);
    ws.range("C:C").horizontalAlignment(HAlign::Right);
    ws.range("C:C").numberFormat("#######0.000");
    EXPECT_EQ(ws.cell(5, 7).style->fillIndex, 15);  // existing cell
    ws.setNumber(100, 8, 2);
    EXPECT_EQ(ws.cell(100, 8).style->fillIndex, 15);  // later cell
    EXPECT_EQ(ws.cell(100, 9).style->fillIndex, 0);
    ASSERT_NE(ws.columnStyle(7), nullptr);
    EXPECT_EQ(ws.columnStyle(7)->fillIndex, 15);
    EXPECT_EQ(ws.columnStyle(6), nullptr);
    ws.setNumber(8, 3, 4);
    EXPECT_EQ(ws.cell(8, 3).style->numberFormat, "#######0.000");
    EXPECT_EQ(ws.cell(8, 3).style->align, HAlign::Right);
    // where the formatted row crosses the column both formats hold
    EXPECT_TRUE(ws.cell(7, 7).style->bold);
    EXPECT_EQ(ws.cell(7, 7).style->fillIndex, 15);
    EXPECT_TRUE(ws.effectiveStyle(7, 2).bold);
    EXPECT_EQ(ws.effectiveStyle(8, 2).numberFormat, "");
    // a later row format keeps the column's format in that row
    ws.range("9:9").bold();
    EXPECT_EQ(ws.cell(9, 3).style->numberFormat, "#######0.000");
    EXPECT_TRUE(ws.cell(9, 3).style->bold);
    // "General" is the empty code
    ws.range("C:C").numberFormat("General");
    EXPECT_EQ(ws.cell(8, 3).style->numberFormat, "");
}

TEST(Layout, ColumnWidthsAndAutoFit) {
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    ws.columns("E:E").columnWidth(10);
    // A width belongs to the column, so setting it through the single cell F1 below works the same
    // way.
    ws.range("F1").columnWidth(12);
    EXPECT_EQ(ws.columnWidth(5), 10);
    EXPECT_EQ(ws.columnWidth(6), 12);
    // Zero means that no width was set and the standard one applies.
    EXPECT_EQ(ws.columnWidth(7), 0);
    EXPECT_THROW(ws.range("A1").columnWidth(256), XlsxError);

    ws.setText(2, 1, "LV-Gruppe 01 - Erdarbeiten");  // 26 characters
    ws.setText(3, 1, "kurz");
    ws.setText(4, 1, "Ä");
    ws.setNumber(2, 2, 1234567.5);
    // Fitting has to measure the text as displayed, because the format adds separators and
    // decimals that the plain number lacks.
    ws.range("B:B").numberFormat("#,###,##0.00");  // shows 1.234.567,50: 12 characters
    ws.setNumber(3, 2, 1);
    ws.setText(5, 3, "ÄÖÜäöüßÄÖÜ");  // 10 characters, 20 bytes
    // Columns A to C are fitted from rows 2 to 5. The bounds below leave room for a margin of less
    // than two characters beyond the longest text.
    ws.usedRangeRange().autoFit();
    EXPECT_GT(ws.columnWidth(1), 26);
    EXPECT_LT(ws.columnWidth(1), 28);
    EXPECT_GT(ws.columnWidth(2), 12);
    EXPECT_LT(ws.columnWidth(2), 14);
    EXPECT_GT(ws.columnWidth(3), 10);
    // Counting bytes instead of characters would give a width above 20 here.
    EXPECT_LT(ws.columnWidth(3), 12);
    // AutoFit of a cell range only looks at its rows
    ws.range("A3:A4").autoFit();
    // Rows 3 and 4 hold at most the four characters of kurz, so the column shrinks although the
    // longer text in row 2 no longer fits.
    EXPECT_LT(ws.columnWidth(1), 6);
    // a column without content goes back to the standard width
    ws.columns("D:D").columnWidth(30);
    ws.columns("D:D").autoFit();
    EXPECT_EQ(ws.columnWidth(4), 0);
}

TEST(Layout, UsedRangeCoversValuesFormulasAndFormats) {
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    EXPECT_TRUE(ws.usedRange().empty());
    ws.setText(3, 2, "x");
    ws.setFormula(10, 4, "=1");
    // A format without a value widens the used range too: F2 supplies both the first row, 2, and
    // the last column, 6.
    ws.range("F2").bold();
    auto b = ws.usedRange();
    EXPECT_EQ(b.firstRow, 2);
    EXPECT_EQ(b.firstCol, 2);
    EXPECT_EQ(b.lastRow, 10);
    EXPECT_EQ(b.lastCol, 6);
    // Both ends count: rows 2 to 10 are 9 rows.
    EXPECT_EQ(b.rowCount(), 9);
    Range r = ws.usedRangeRange();
    EXPECT_EQ(r.firstRow(), 2);
    EXPECT_EQ(r.lastCol(), 6);
}

TEST(Layout, RowGroupsAddUpToSeven) {
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    ws.range("10:12").group();
    // Row 11 lies in both groups, and each call adds one level to the rows it covers, so it
    // reaches 2 while row 10 stays at 1.
    ws.range("11:11").group();
    EXPECT_EQ(ws.outlineLevel(9), 0);
    EXPECT_EQ(ws.outlineLevel(10), 1);
    EXPECT_EQ(ws.outlineLevel(11), 2);
    EXPECT_EQ(ws.outlineLevel(13), 0);
    // Ten calls would give level 10, but the level stops at 7 and the extra calls don't throw.
    for (int i = 0; i < 10; ++i) ws.rows(20, 20).group();
    EXPECT_EQ(ws.outlineLevel(20), 7);
}

TEST(Layout, SelectionPageSetupAndWindow) {
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    // A new sheet starts with its first row selected, before any call to select.
    EXPECT_EQ(ws.selectedCell().row, 1);
    ws.range("A2").select();
    EXPECT_EQ(ws.selectedCell().row, 2);
    EXPECT_EQ(ws.selectedCell().col, 1);
    ws.pageSetup().leftMargin = InchesToPoints(0.393700787401575);
    // One inch is 72 points, so 0.3937 inches, or one centimetre, gives about 28.35.
    EXPECT_NEAR(ws.pageSetup().leftMargin, 28.3465, 1e-3);
    ws.window().splitRow = 7;
    ws.window().freezePanes = true;
    EXPECT_EQ(ws.window().splitRow, 7);
}

TEST(Palette, StandardColoursAndByteOrder) {
    EXPECT_EQ(paletteRgb(1), 0x000000u);
    EXPECT_EQ(paletteRgb(15), 0xC0C0C0u);
    EXPECT_EQ(paletteRgb(34), 0xCCFFFFu);
    EXPECT_EQ(paletteRgb(36), 0xFFFF99u);
    EXPECT_EQ(paletteRgb(3), 0xFF0000u);
    EXPECT_EQ(paletteRgb(56), 0x333333u);
    EXPECT_THROW(paletteRgb(0), XlsxError);
    EXPECT_THROW(paletteRgb(57), XlsxError);
    EXPECT_EQ(bgrToRgb(255), 0xFF0000u);       // red
    EXPECT_EQ(bgrToRgb(16711680), 0x0000FFu);  // blue
    EXPECT_EQ(bgrToRgb(8388736), 0x800080u);   // purple
    EXPECT_EQ(rgbToBgr(0x123456), 0x563412u);
}
