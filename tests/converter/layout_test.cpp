// The shared pieces of the converter workbook: the step guard and the rows
// every reader writes.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "converter/layout.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "spreadsheet/formula.hpp"
#include "spreadsheet/xlsx_reader.hpp"

using lv::xl::ValueType;

namespace {

// Runs the layout's guard and row writers on a workbook in memory and reads cells, styles, outline
// levels and formulas back out of it. A test sets the counters in L.rows to the place a reader
// would have reached, calls the writers, then checks the sheets and where the counters ended.
// Failures arrive as messages in the recording dialogs, which the layout shares with the test. L
// has to stay declared after dlg, opt and wb, because members are initialised in declaration order
// and L is built from those three.
struct Fresh {
    lv::RecordingDialogs dlg;
    lv::ConverterOptions opt;
    lv::xl::Workbook wb;
    lv::ConverterLayout L{wb, dlg, opt};
    Fresh() {
        L.namePositionsteil();
        L.addTeilsummen();
        L.Hinweistext = &L.addSideSheet(lv::kHinweistext);
    }
    // Looks the sheet up by name in the workbook, so a check does not depend on the sheet pointers
    // the layout keeps.
    lv::xl::CellData cell(int r, int c, const char* sheet = "Positionsteil") {
        return wb.sheet(std::string_view(sheet)).cell(r, c);
    }
};

}  // namespace

TEST(Guard, ReportsContextClassNameAndMessageAndTheRunGoesOn) {
    struct Case {
        std::function<void()> step;
        const char* message;
    } cases[] = {
        {[] { throw lv::EConvertError("'x' ist kein gültiger ganzzahliger Wert"); },
         "Prozedur sa21\n\nEConvertError : 'x' ist kein gültiger ganzzahliger Wert"},
        {[] { throw lv::FileError("weg"); }, "Prozedur sa21\n\nEDateiFehler : weg"},
        {[] { throw std::out_of_range("zu groß"); }, "Prozedur sa21\n\nERangeError : zu groß"},
        {[] { throw std::bad_alloc(); }, "Prozedur sa21\n\nEOutOfMemory : std::bad_alloc"},
    };
    for (const auto& c : cases) {
        Fresh f;
        bool after = false;
        EXPECT_FALSE(f.L.guard("Prozedur sa21\n\n", c.step));
        f.L.guard("", [&] { after = true; });
        EXPECT_TRUE(after);
        ASSERT_EQ(f.dlg.messages().size(), 1u);
        EXPECT_EQ(f.dlg.messages()[0], c.message);
        EXPECT_EQ(f.dlg.calls.back().messageKind, lv::MessageKind::Error);
    }
    Fresh ok;
    EXPECT_TRUE(ok.L.guard("Prozedur sa2\n\n", [] {}));
    EXPECT_TRUE(ok.dlg.messages().empty());
}

// Heading and sub-description each use up PosRow, so 8 becomes 10. The marker rows get their row
// as an argument and leave PosRow alone. Notes run on their own counter, which stands at 3 after
// rows 1 and 2.
TEST(RowWriters, HeadingSubDescriptionMarkerAndNoteRows) {
    Fresh f;
    f.L.rows.PosRow = 8;
    f.L.headingRow("LV-Bereich 01., Rohbau");
    f.L.subDescriptionRow("Unterposition: 1, Menge: 5,000 St");
    f.L.kindMarkerRow(12, lv::kindMarker("NEN"));
    f.L.kindMarkerRow(13, lv::kindMarker("XYZ"));  // a kind without marker writes nothing
    f.L.noteRow("LV-Gruppe 01 Rohbau", true);
    f.L.noteRow("Hinweis", false);

    EXPECT_EQ(f.L.rows.PosRow, 10);
    EXPECT_EQ(f.L.rows.NoteRow, 3);
    auto& ws = f.wb.sheet(std::string_view("Positionsteil"));
    EXPECT_EQ(f.cell(8, 2).value.text, "LV-Bereich 01., Rohbau");
    EXPECT_EQ(ws.cell(8, 2).style->fontColor, lv::kBlue);
    EXPECT_EQ(f.cell(9, 2).value.text, "Unterposition: 1, Menge: 5,000 St");
    EXPECT_EQ(ws.cell(9, 2).style->fontColor, lv::kPurple);
    EXPECT_EQ(f.cell(12, 2).value.text, "*** Bedarfsposition ohne G-Preis, Typ NEN");
    EXPECT_EQ(ws.cell(12, 2).style->fontColor, lv::kRed);
    EXPECT_EQ(f.cell(13, 2).value.type, ValueType::Empty);
    auto& hw = f.wb.sheet(std::string_view("Hinweistext"));
    EXPECT_TRUE(hw.cell(1, 1).style->bold);
    // A cell may have no style at all, so the pointer is tested before bold is read.
    EXPECT_FALSE(hw.cell(2, 1).style && hw.cell(2, 1).style->bold);
    EXPECT_EQ(f.cell(2, 1, "Hinweistext").value.text, "Hinweis");
}

// Writing empty text over "alt" has to clear the cell, not keep the old value or store an empty
// string. Rows start at 1, and row 0 throws, which the guard turns into a message; with an empty
// context it starts at the class name.
TEST(RowWriters, TextCellsEmptyOnEmptyTextAndRefuseRowZero) {
    Fresh f;
    auto& ws = *f.L.Positionsteil;
    f.L.text(ws, 3, 2, "alt");
    f.L.text(ws, 3, 2, "");
    EXPECT_EQ(f.cell(3, 2).value.type, ValueType::Empty);
    EXPECT_FALSE(f.L.guard("", [&] { f.L.text(ws, 0, 2, "x"); }));
    EXPECT_EQ(f.dlg.messages().back(), "EXlsxFehler : Die Zeile 0 gibt es im Tabellenblatt nicht.");
}

// A cell holds 32,767 UTF-16 units: a character beyond U+FFFF counts two.
// Every text a reader writes is cut by that measure, with the reader's warning.
TEST(RowWriters, TextsLongerThanACellHoldsAreCutByUtf16Units) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // two units
    auto times = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    struct Case {
        std::string text;
        std::string kept;
    } cases[] = {
        {std::string(40000, 'x'), std::string(32767, 'x')},
        {times(emoji, 16384), times(emoji, 16383)},              // 32,768 units; the last emoji does not fit
        {"x" + times(emoji, 16383), "x" + times(emoji, 16383)},  // exactly 32,767 units
        {"xx" + times(emoji, 16383), "xx" + times(emoji, 16382)},
        {times("\xC3\xA4", 32767), times("\xC3\xA4", 32767)},  // 65,534 bytes, 32,767 units: whole
    };
    const char* const prefixes[] = {"--- GAEB 90 ---\n", "--- GAEB 2000 ---\n", "--- GAEB XML ---\n"};
    for (const char* prefix : prefixes) {
        for (const Case& c : cases) {
            Fresh f;
            f.L.variant.messagePrefix = prefix;
            f.L.text(*f.L.Hinweistext, 4, 1, c.text);
            EXPECT_EQ(f.cell(4, 1, "Hinweistext").value.text, c.kept);
            if (c.kept == c.text) {
                EXPECT_TRUE(f.dlg.messages().empty());
                continue;
            }
            ASSERT_EQ(f.dlg.messages().size(), 1u);
            EXPECT_EQ(f.dlg.messages()[0],
                      std::string(prefix) +
                          "Der Text für die Zelle A4 der Tabelle \"Hinweistext\" ist länger als "
                          "die 32.767 Zeichen, die eine Zelle fasst;\ner wird dort abgeschnitten.");
            EXPECT_EQ(f.dlg.calls.back().messageKind, lv::MessageKind::Warning);
        }
    }
}

// After the second heading PosRow is 12. Row 11 is a heading despite its lower case, so the block
// ends at 10 and rows 9 to 10 are grouped. A comparison that minded case would take row 11 for
// text and fold the heading away with it.
TEST(RowWriters, TextBlockEndsBeforeHeadingsWhateverTheirCase) {
    Fresh f;
    f.L.rows.PosRow = 8;
    f.L.headingRow("LV-Bereich 01., Rohbau");  // 8
    f.L.text(*f.L.Positionsteil, 9, 2, "Langtext");
    f.L.text(*f.L.Positionsteil, 10, 2, "Langtext");
    f.L.rows.PosRow = 11;
    f.L.headingRow("lv-bereich 02., Ausbau");  // 11, PosRow 12
    f.L.rows.TextGroupStart = 9;
    f.L.findTextBlockEnd("LV-Bereich");
    EXPECT_EQ(f.L.rows.TextGroupEnd, 10);
    f.L.groupTextBlock();
    auto& ws = *f.L.Positionsteil;
    EXPECT_EQ(ws.outlineLevel(8), 0);
    EXPECT_EQ(ws.outlineLevel(9), 1);
    EXPECT_EQ(ws.outlineLevel(10), 1);
    EXPECT_EQ(ws.outlineLevel(11), 0);

    // nothing but headings above: no row is left to group
    Fresh g;
    g.L.rows.PosRow = 1;
    g.L.headingRow("LV-Gruppe 01 - A");
    g.L.rows.TextGroupStart = 1;
    g.L.findTextBlockEnd("LV-Gruppe");
    EXPECT_EQ(g.L.rows.TextGroupEnd, 0);
    // Start 1 and end 0 make a reversed range, which the sheet rejects by throwing; callers
    // therefore need the guard around groupTextBlock.
    EXPECT_FALSE(g.L.guard("Textgruppierung sa21\n\n", [&] { g.L.groupTextBlock(); }));
    EXPECT_EQ(g.dlg.messages().back(), "Textgruppierung sa21\n\nEXlsxFehler : Der Bereich 1:0 ist ungültig.");
}

// A formula needs a heading row above 0 and a last position at or below it: 9 and 14 give F9:F14,
// and 9 and 9 still give a sum of one row, while 12 and 9 give none. The label is written in
// either case.
TEST(RowWriters, SubtotalFormulaOnlyForAGroupWithPositions) {
    struct Case {
        int areaStart, lastPos;
        const char* formula;  // nullptr: none written
    } cases[] = {
        {9, 14, "=SUM(Positionsteil!$F$9:$F$14)"},
        {9, 9, "=SUM(Positionsteil!$F$9:$F$9)"},
        {9, 0, nullptr},   // no position since the heading
        {12, 9, nullptr},  // the last position belongs to an earlier group
        {0, 9, nullptr},   // no heading
    };
    for (const auto& c : cases) {
        Fresh f;
        f.L.rows.SumRow = 3;
        f.L.rows.AreaStartRow = c.areaStart;
        f.L.rows.LastPosRow = c.lastPos;
        f.L.subtotalLabel("LV-Gruppe 01 - Rohbau");
        EXPECT_EQ(f.L.subtotalFormula(), c.formula != nullptr) << c.areaStart << ":" << c.lastPos;
        EXPECT_EQ(f.cell(3, 1, "Teilsummen").value.text, "LV-Gruppe 01 - Rohbau");
        EXPECT_EQ(f.cell(3, 2, "Teilsummen").formula, c.formula ? c.formula : "");
        EXPECT_EQ(f.L.rows.SumRow, 3);  // the reader decides when the row is done
    }
}

TEST(RowWriters, SubtotalLeavesOutTheTotalsThatNoSumCounts) {
    using lv::PositionTotal;
    struct Case {
        int areaStart, lastPos;
        std::vector<std::pair<int, PositionTotal>> totals;  // in the order the rows are written
        const char* formula;
    } cases[] = {
        {9,
         14,
         {{9, PositionTotal::Counted},
          {10, PositionTotal::NotCounted},
          {12, PositionTotal::NotCounted},
          {14, PositionTotal::Counted}},
         "=SUM(Positionsteil!$F$9:$F$14)-Positionsteil!$F$10-Positionsteil!$F$12"},
        // only the alternatives inside the group's rows
        {11,
         13,
         {{10, PositionTotal::NotCounted},
          {11, PositionTotal::NotCounted},
          {13, PositionTotal::NotCounted},
          {14, PositionTotal::NotCounted}},
         "=SUM(Positionsteil!$F$11:$F$13)-Positionsteil!$F$11-Positionsteil!$F$13"},
        // a group of one alternative sums to nothing
        {9, 9, {{9, PositionTotal::NotCounted}}, "=SUM(Positionsteil!$F$9:$F$9)-Positionsteil!$F$9"},
        // a row written again by a counted position (or one without total) forgets the alternative
        {9,
         12,
         {{10, PositionTotal::NotCounted},
          {10, PositionTotal::Counted},
          {12, PositionTotal::NotCounted},
          {12, PositionTotal::None}},
         "=SUM(Positionsteil!$F$9:$F$12)"},
        {9, 12, {{9, PositionTotal::None}, {11, PositionTotal::Counted}}, "=SUM(Positionsteil!$F$9:$F$12)"},
    };
    for (const auto& c : cases) {
        Fresh f;
        lv::xl::Worksheet& ws = *f.L.Positionsteil;
        for (const auto& [row, total] : c.totals) {
            ws.setNumber(row, 3, 1);
            f.L.positionPrices(ws, row, total);
        }
        f.L.rows.SumRow = 2;
        f.L.rows.AreaStartRow = c.areaStart;
        f.L.rows.LastPosRow = c.lastPos;
        EXPECT_TRUE(f.L.subtotalFormula());
        EXPECT_EQ(f.cell(2, 2, "Teilsummen").formula, c.formula) << c.areaStart << ":" << c.lastPos;
    }
}

// Alternatives are found by their kind markers: the subtotal's length does not
// grow with their number (Excel holds formulas of 8,192 characters), and its
// result is the group's counted totals.
TEST(RowWriters, SubtotalOfManyAlternativesStaysShortAndRight) {
    using lv::PositionTotal;
    const std::string ann = "*** Alternativposition, Typ ANN";
    const std::string xmlAlt = "*** Normalposition (Alternative)";
    for (const int alternatives : {1, 450, 2000}) {
        Fresh f;
        lv::xl::Worksheet& ws = *f.L.Positionsteil;
        int r = 9;
        double counted = 0;
        for (int i = 0; i < alternatives; ++i) {
            ws.setNumber(r, 3, 1);
            f.L.positionPrices(ws, r, PositionTotal::Counted);
            f.L.kindMarkerRow(r, lv::kindMarker("NNN"));
            ws.setNumber(r, 7, i + 1);
            counted += i + 1;
            ++r;
            ws.setNumber(r, 3, 1);
            f.L.positionPrices(ws, r, PositionTotal::NotCounted);
            f.L.kindMarkerRow(r, i % 2 ? ann : xmlAlt);
            ws.setNumber(r, 7, 1000);
            ++r;
            f.L.text(ws, r++, 2, "Langtext " + ann);  // a text row naming the marker adds nothing
        }
        f.L.rows.SumRow = 2;
        f.L.rows.AreaStartRow = 9;
        f.L.rows.LastPosRow = r - 1;
        ASSERT_TRUE(f.L.subtotalFormula());
        const std::string last = std::to_string(r - 1);
        const std::string sumif = [&](const std::string& m) {
            return "-SUMIF(Positionsteil!$B$9:$B$" + last + ",\"" + m + "\",Positionsteil!$F$9:$F$" + last + ")";
        }(xmlAlt);
        std::string expected = "=SUM(Positionsteil!$F$9:$F$" + last + ")" + sumif;
        if (alternatives > 1)
            expected += "-SUMIF(Positionsteil!$B$9:$B$" + last + ",\"" + ann + "\",Positionsteil!$F$9:$F$" + last + ")";
        EXPECT_EQ(f.cell(2, 2, "Teilsummen").formula, expected);
        lv::xl::evaluateFormulas(f.wb);
        EXPECT_EQ(f.cell(2, 2, "Teilsummen").value.number, counted) << alternatives;
    }
}

// A marker that cannot tell an alternative from a counted total (no marker, or
// one a counted row's text ends with) leaves that alternative subtracted on its own.
TEST(RowWriters, SubtotalSubtractsAlternativesWithoutAUsableMarkerOneByOne) {
    using lv::PositionTotal;
    struct Row {
        int row;
        PositionTotal total;
        std::string marker;
    };
    struct Case {
        std::vector<Row> rows;
        const char* formula;
    } cases[] = {
        {{{9, PositionTotal::Counted, "*** Normalposition, Typ NNN"},
          {10, PositionTotal::NotCounted, ""},
          {11, PositionTotal::NotCounted, "*** Alternativposition, Typ ANN"}},
         "=SUM(Positionsteil!$F$9:$F$11)-SUMIF(Positionsteil!$B$9:$B$11,\"*** Alternativposition, Typ "
         "ANN\",Positionsteil!$F$9:$F$11)-Positionsteil!$F$10"},
        // a counted total whose text the criterion would take too
        {{{9, PositionTotal::Counted, "Neu: Typ ANN"},
          {10, PositionTotal::NotCounted, "*** Typ ANN"},
          {11, PositionTotal::NotCounted, "*** Normalposition (Alternative)"}},
         "=SUM(Positionsteil!$F$9:$F$11)-SUMIF(Positionsteil!$B$9:$B$11,\"*** Normalposition "
         "(Alternative)\",Positionsteil!$F$9:$F$11)-Positionsteil!$F$10"},
        // markers no spreadsheet reads alike as a criterion
        {{{9, PositionTotal::NotCounted, "*** Typ ?"},
          {10, PositionTotal::NotCounted, "12"},
          {11, PositionTotal::NotCounted, "<> \"A\""}},
         "=SUM(Positionsteil!$F$9:$F$11)-Positionsteil!$F$9-Positionsteil!$F$10-Positionsteil!$F$11"},
    };
    for (const auto& c : cases) {
        Fresh f;
        lv::xl::Worksheet& ws = *f.L.Positionsteil;
        double counted = 0;
        for (const Row& row : c.rows) {
            ws.setNumber(row.row, 3, 1);
            f.L.positionPrices(ws, row.row, row.total);
            f.L.kindMarkerRow(row.row, row.marker);
            ws.setNumber(row.row, 7, row.row);
            if (row.total == PositionTotal::Counted) counted += row.row;
        }
        f.L.rows.SumRow = 2;
        f.L.rows.AreaStartRow = 9;
        f.L.rows.LastPosRow = 11;
        ASSERT_TRUE(f.L.subtotalFormula());
        EXPECT_EQ(f.cell(2, 2, "Teilsummen").formula, c.formula);
        lv::xl::evaluateFormulas(f.wb);
        EXPECT_EQ(f.cell(2, 2, "Teilsummen").value.number, counted) << c.formula;
    }
}

// The brackets come from the cell's number format; the value stays a plain number that formulas
// can use. A minus sign stands outside them, so -12 shows as -(12,00). Layout and displayText get
// the same regional settings, so separators are written and read in one notation.
TEST(RowWriters, ANotCountedTotalIsBracketedAndGreyInEveryNotation) {
    struct Case {
        lv::RegionalSettings rs;
        double total;
        const char* shown;
    } cases[] = {
        {lv::RegionalSettings::german(), 1234.5, "(1.234,50)"},
        {lv::RegionalSettings::german(), -12, "-(12,00)"},
        {lv::RegionalSettings::english(), 1234.5, "(1,234.50)"},
    };
    for (const auto& c : cases) {
        lv::RecordingDialogs dlg;
        lv::ConverterOptions opt;
        opt.regional = c.rs;
        lv::xl::Workbook wb;
        lv::ConverterLayout L{wb, dlg, opt};
        lv::xl::Worksheet& ws = L.namePositionsteil();
        L.columnFormats(ws);
        ws.setNumber(9, 6, c.total);
        L.countTotal(9, lv::PositionTotal::NotCounted);
        ws.setNumber(10, 6, c.total);
        L.countTotal(10, lv::PositionTotal::Counted);
        EXPECT_EQ(lv::xl::displayText(ws.cell(9, 6), c.rs), c.shown);
        EXPECT_EQ(ws.cell(9, 6).style->fontColor, lv::kNotCountedGrey);
        // the counted total next to it stays as the column formats it
        EXPECT_EQ(ws.cell(10, 6).style->numberFormat, L.PriceFormat);
        EXPECT_EQ(ws.cell(10, 6).style->fontColor, -1);
    }
}
