#include "generator/position_table.hpp"

#include <gtest/gtest.h>

#include <string>

#include "spreadsheet/workbook.hpp"

namespace lv {
namespace {

// Reads across the full column count, so cells that were never filled appear as empty strings in
// the result.
std::vector<std::string> row(const PositionTable& t, int r) {
    std::vector<std::string> out;
    for (int c = 0; c < t.colCount(); ++c) out.emplace_back(t.cell(c, r));
    return out;
}

TEST(CsvLine, SplitRules) {
    using V = std::vector<std::string>;
    // A separator at the end opens no further cell: five semicolons give five cells, not six.
    // Quotes are removed where a separator follows the closing one, but stay on the last field. A
    // doubled quote is not an escape: the field ends at the first closing quote and the rest up to
    // the separator is dropped.
    const std::pair<const char*, V> cases[] = {
        {"01.02.0010;Mauerwerk;12,5;m2;10,00;125,00", {"01.02.0010", "Mauerwerk", "12,5", "m2", "10,00", "125,00"}},
        {";Text;;;;", {"", "Text", "", "", ""}},
        {"\"a;b\";c", {"a;b", "c"}},
        {"x;\"quoted last\"", {"x", "\"quoted last\""}},
        {"\"a\"\"b\";x", {"a", "x"}},
        {"\"1.234,00 \xE2\x82\xAC\";5", {"1.234,00 \xE2\x82\xAC", "5"}},
        {"", {}},
    };
    for (const auto& [line, cells] : cases) EXPECT_EQ(splitCsvLine(line, ';'), cells) << line;
    EXPECT_EQ(csvFieldCount("a;\"b;c\";d", ';'), 3);
}

// Line ends may be CRLF or LF, a blank line keeps its row, and the last line needs no line end,
// which makes four rows. The widest line sets the column count, and reading beyond it gives an
// empty cell.
TEST(LoadFromCsv, RowsColumnsAndShortLines) {
    PositionTable t;
    loadFromCsv(t, "a;b;c;d;e;f;g;h;i;j\r\nx;y\n\nlast", ';');
    EXPECT_EQ(t.rowCount(), 4);
    EXPECT_EQ(t.colCount(), 10);
    EXPECT_EQ(t.cell(9, 0), "j");
    EXPECT_EQ(t.cell(1, 1), "y");
    EXPECT_EQ(t.cell(2, 1), "");
    EXPECT_EQ(t.cell(0, 3), "last");
    EXPECT_EQ(t.cell(0, 99), "");
    EXPECT_EQ(t.rowOffset(), 0);

    loadFromCsv(t, "x;y", ';');
    EXPECT_EQ(t.colCount(), 10);  // clearing keeps the column count
    PositionTable fresh;
    loadFromCsv(fresh, "x;y", ';');
    EXPECT_EQ(fresh.colCount(), 8);  // never fewer than the designed eight
    loadFromCsv(t, "", ';');
    EXPECT_EQ(t.rowCount(), 1);
}

// The heading is recognised in upper or lower case and also in the second column. Five lines go,
// so table row 0 is worksheet row 0 + 5 + 1 = 6.
TEST(DelHeadlines, HeadingLineAndAboveRemovedAndRowsCountedOn) {
    PositionTable t;
    loadFromCsv(t, "t1\nt2\nt3\nt4\n;pOSITION-nR.;x\n01.0010;Text;1;m;2;2\n", ';');
    EXPECT_EQ(t.rowOffset(), 5);
    EXPECT_EQ(t.cell(0, 0), "01.0010");
    EXPECT_EQ(t.worksheetRow(0), 6);
    EXPECT_EQ(t.rowCount(), 1);

    // The last line is never examined.
    loadFromCsv(t, "a\nb\nPosition-Nr.", ';');
    EXPECT_EQ(t.rowOffset(), 0);
    EXPECT_EQ(t.rowCount(), 3);
    // A single line: nothing to remove (and no failure).
    loadFromCsv(t, "Position-Nr.", ';');
    EXPECT_EQ(t.rowOffset(), 0);
}

// The result is a table row counted from 0, not a worksheet row. Ordnungszahl does not count as a
// heading to remove, so it stays as row 0 and the first position is found at 1.
TEST(FindFirstPosition, FirstOccurrenceOrNone) {
    PositionTable t;
    loadFromCsv(t, "Ordnungszahl\n01.0010;a\n01.0020;b\n01.0010;c", ';');
    EXPECT_EQ(FindFirstPosition(t, "01.0010"), 1);
    EXPECT_EQ(FindFirstPosition(t, "01.0020"), 2);
    EXPECT_EQ(FindFirstPosition(t, "01.0030"), -1);
    EXPECT_EQ(FindFirstPosition(t, ""), -1);
}

TEST(LoadFromWorksheet, NumbersAtFullValueTextsAsShown) {
    xl::Workbook wb;
    xl::Worksheet& ws = wb.sheet(1);
    ws.setText(7, 1, "Ordnungszahl");
    ws.setText(8, 1, "01.02.0010");
    ws.setText(8, 2, "*** Normalposition, Typ NNN");
    ws.setNumber(8, 3, 12.5);
    ws.setText(8, 4, "m2");
    ws.setNumber(8, 5, 12.345);
    ws.cells(8, 5).numberFormat("#,##0.00");
    ws.setFormula(8, 6, "=ROUND($C$8*$E$8,2)", xl::Value{xl::ValueType::Number, 154.31, {}});
    ws.setText(9, 2, "Zeile eins\nZeile zwei");
    ws.setNumber(10, 5, 1234567.891);
    ws.cells(10, 5).numberFormat("#,##0.00");

    PositionTable t;
    loadFromWorksheet(t, ws, RegionalSettings::german());
    EXPECT_EQ(t.rowCount(), 10);
    EXPECT_EQ(t.rowOffset(), 0);
    EXPECT_EQ(t.worksheetRow(7), 8);
    EXPECT_EQ(row(t, 7), (std::vector<std::string>{"01.02.0010", "*** Normalposition, Typ NNN", "12,5", "m2", "12,345",
                                                   "154,31", "", ""}));
    EXPECT_EQ(t.cell(1, 8), "Zeile eins\nZeile zwei");  // the writers make it one line
    EXPECT_EQ(t.cell(4, 9), "1234567,891");
    EXPECT_EQ(t.cell(0, 0), "");

    PositionTable en;
    loadFromWorksheet(en, ws, RegionalSettings::english());
    EXPECT_EQ(en.cell(4, 7), "12.345");
}

// The empty row 2 counts as well: three rows go, and table row 1 is worksheet row 1 + 3 + 1 = 5.
TEST(LoadFromWorksheet, HeadingRowShiftsTheWorksheetRows) {
    xl::Workbook wb;
    xl::Worksheet& ws = wb.sheet(1);
    ws.setText(1, 1, "Angebot");
    ws.setText(3, 1, "Position-Nr.");
    ws.setText(4, 1, "1.10");
    ws.setText(5, 1, "1.20");
    PositionTable t;
    loadFromWorksheet(t, ws, RegionalSettings::german());
    EXPECT_EQ(t.rowOffset(), 3);
    EXPECT_EQ(t.cell(0, 0), "1.10");
    EXPECT_EQ(t.worksheetRow(1), 5);
}

// A cell set after reading replaces the one read, in any column (also
// beyond the 64 the table marks one by one) and only there.
TEST(PositionTable, CellsSetAfterReadingReplaceOnlyTheirOwn) {
    PositionTable t;
    t.clear();
    for (int r = 0; r < 3; ++r) {
        t.beginRow();
        for (int c : {0, 2, 4, 70}) t.addCell(c, "r" + std::to_string(r) + "c" + std::to_string(c));
    }
    struct Case {
        int col;
        long worksheetRow;
        const char* text;
    };
    const Case cases[] = {{2, 2, "neu C"}, {70, 3, "neu BS"}, {1, 4, "neu B"}, {63, 2, "neu BL"}, {64, 4, "neu BM"}};
    for (const Case& k : cases) t.setWorksheetCell(k.col, k.worksheetRow, k.text);
    for (long w = 1; w <= t.lastWorksheetRow(); ++w)
        for (int c : {0, 1, 2, 3, 4, 63, 64, 70}) {
            std::string want;
            if (w >= 2 && (c == 0 || c == 2 || c == 4 || c == 70))
                want = "r" + std::to_string(w - 2) + "c" + std::to_string(c);
            for (const Case& k : cases)
                if (k.col == c && k.worksheetRow == w) want = k.text;
            EXPECT_EQ(t.worksheetCell(c, w), want) << "row " << w << " col " << c;
        }
    t.clear();
    t.beginRow();
    t.addCell(2, "wieder");
    EXPECT_EQ(t.worksheetCell(2, 2), "wieder");
}

TEST(CsvFileText, Utf8OrAnsi) {
    EXPECT_EQ(csvFileText("\xEF\xBB\xBF"
                          "a;\xC3\xA4"),
              "a;\xC3\xA4");
    EXPECT_EQ(csvFileText("a;\xE4"), "a;\xC3\xA4");
}

// Each limit of a CSV file: just inside it the file is read, one beyond it
// the file is refused with its message.
TEST(CsvLimits, EachLimitRefusesOnlyBeyondIt) {
    struct Case {
        std::string inside, beyond, message;
        std::uint64_t maxCells = kMaxCsvCells;
    };
    const std::string longLine(kMaxCsvLineBytes, 'x');
    const Case cases[] = {
        {"a\n" + longLine + "\n", "a\n" + longLine + "x\n",
         "Die Zeile 2 der CSV-Datei ist länger als 1 MB; die Datei wird nicht gelesen."},
        {std::string(xl::Worksheet::kMaxRows, '\n'), std::string(xl::Worksheet::kMaxRows, '\n') + "x",
         "Die CSV-Datei hat mehr als 1048576 Zeilen; die Datei wird nicht gelesen."},
        {"a\r\n" + std::string(xl::Worksheet::kMaxCols - 1, ';'), "a\r\n" + std::string(xl::Worksheet::kMaxCols, ';'),
         "Die Zeile 2 der CSV-Datei hat mehr als 16384 Felder; die Datei wird nicht gelesen."},
        {"a;;b\n;c", "a;;b\n;c;d", "Die CSV-Datei hat mehr als 3 Zellen; die Datei wird nicht gelesen.", 3},
    };
    for (const Case& c : cases) {
        PositionTable t;
        EXPECT_NO_THROW(loadFromCsv(t, c.inside, ';', c.maxCells)) << c.message;
        try {
            loadFromCsv(t, c.beyond, ';', c.maxCells);
            ADD_FAILURE() << "not refused: " << c.message;
        } catch (const CsvError& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.className(), "ECsvFehler");
        }
    }
}

}  // namespace
}  // namespace lv
