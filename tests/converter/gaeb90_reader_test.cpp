// The GAEB 90 record handlers, the record loop and the finishing, on small
// in-memory tenders.
#include <gtest/gtest.h>

#include <sstream>

#include "gaeb90_fixture.hpp"
#include "spreadsheet/formula.hpp"
#include "spreadsheet/xlsx_reader.hpp"

using namespace lvtest;
using lv::xl::ValueType;
using Kind = lv::RecordingDialogs::Kind;

TEST(MaskFormatting, PositionNumbers) {
    struct Case {
        const char* p;
        int c1, c2, c3, c4, cP, cI;
        const char* out;
    } cases[] = {
        {"012345   ", 2, 0, 0, 0, 4, 1, "01.2345"},    // index blank
        {"0123451  ", 2, 0, 0, 0, 4, 1, "01.2345.1"},  // index set
        {"01020010 ", 2, 2, 0, 0, 4, 1, "01.02.0010"},
        {"010203001", 2, 2, 2, 0, 3, 0, "01.02.03.001"},
        {"1234PPPPI", 1, 1, 1, 1, 4, 1, "1.2.3.4.PPPP.I"},
        {"0010     ", 0, 0, 0, 0, 4, 0, "0010"},
        {"123456789", 9, 0, 0, 0, 0, 0, "123456789."},
        {"01", 2, 2, 0, 0, 4, 1, "01.."},  // short number: empty parts
    };
    for (const auto& c : cases)
        EXPECT_EQ(lv::gaeb90::formatPositionNumber(c.p, c.c1, c.c2, c.c3, c.c4, c.cP, c.cI), c.out) << c.p;
}

TEST(MaskFormatting, GroupNumbers) {
    struct Case {
        const char* g;
        int c1, c2, c3, c4;
        const char* out;
    } cases[] = {
        {"01", 2, 1, 0, 0, "01"},           {"012", 2, 1, 0, 0, "01.2"},     {"0123", 2, 1, 0, 0, ""},
        {"010203", 2, 2, 2, 0, "01.02.03"}, {"1234", 1, 1, 1, 1, "1.2.3.4"}, {"01", 0, 0, 0, 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lv::gaeb90::formatGroupNumber(c.g, c.c1, c.c2, c.c3, c.c4), c.out) << c.g;
}

TEST(TextCleaning, QuotesTabsAndWidth) {
    EXPECT_EQ(lv::gaeb90::cleanText("ein \"Wort\"", 70, 70), "ein ''Wort''");
    EXPECT_EQ(lv::gaeb90::cleanText("a\tb", 70, 70), "a b");
    // A quote turns into two apostrophes, so a text can outgrow its field, and the width is
    // applied after the replacement. Here the quote is character 55; the second apostrophe would
    // be number 56 and is cut off.
    EXPECT_EQ(lv::gaeb90::cleanText(std::string(54, 'x') + "\"", 55, 55), std::string(54, 'x') + "'");
    // rule lines: positions 71 and 72 are not examined
    EXPECT_EQ(lv::gaeb90::cleanText(std::string(70, 'x') + "\"\t", 72, 70), std::string(70, 'x') + "\"\t");
}

TEST(HeaderRecords, HeaderBlockAndColumnHeaders) {
    for (bool calc : {true, false}) {
        lv::ConverterOptions o;
        o.calculationColumns = calc;
        Conv r(o);
        r.go(file(head()));
        ASSERT_EQ(r.end, lv::ReaderEnd::Finished);
        EXPECT_EQ(r.text(1, 1), "Projektname:");
        EXPECT_EQ(r.text(1, 2), "Neubau Grundschule" + std::string(42, ' '));  // untrimmed, 60 columns
        EXPECT_EQ(r.text(2, 1), "LV-Bezeichnung:");
        EXPECT_EQ(r.text(2, 2), "Rohbau Schule" + std::string(27, ' '));
        EXPECT_EQ(r.text(3, 1), "LV-Datum:");
        EXPECT_EQ(r.text(3, 2), "01022025");
        EXPECT_EQ(r.text(4, 1), "Auftraggeber:");
        EXPECT_EQ(r.text(5, 1), "OZ-Maske:");
        EXPECT_EQ(r.text(5, 2), "11PPPP  I");
        const char* heads[] = {"Ordnungszahl", "Positionstext", "Menge",      "ME",
                               "E-Preis",      "G-Preis",       "Basispreis", "Faktor"};
        for (int c = 1; c <= 8; ++c) {
            const bool present = c <= 6 || calc;
            EXPECT_EQ(r.text(7, c), present ? heads[c - 1] : "") << c;
            const lv::xl::Style& st = *r.ws().cell(7, c).style;
            EXPECT_EQ(st.fillIndex, present ? 36 : (c >= 7 ? 0 : 0)) << c;
            if (present) {
                EXPECT_TRUE(st.bold);
                EXPECT_EQ(st.align, lv::xl::HAlign::Center);
                EXPECT_EQ(st.left.lineStyle, lv::xl::LineStyle::Continuous);
                EXPECT_EQ(st.bottom.lineStyle, lv::xl::LineStyle::Continuous);
            }
        }
        EXPECT_EQ(r.ws().columnWidth(5), 10);
        EXPECT_EQ(r.ws().columnWidth(6), 12);
        EXPECT_EQ(r.ws().effectiveStyle(20, 3).numberFormat, "#######0.000");
        EXPECT_EQ(r.ws().effectiveStyle(20, 5).numberFormat, "#,###,##0.00");
        EXPECT_EQ(r.ws().effectiveStyle(20, 7).fillIndex, calc ? 15 : 0);
    }
}

TEST(HeaderRecords, TheWorkbookRemembersTheTender) {
    Conv r;
    r.go(file(head()));
    ASSERT_EQ(r.end, lv::ReaderEnd::Finished);
    const lv::TenderFacts& f = r.wb.tenderFacts();
    EXPECT_EQ(f.format, "GAEB90");
    EXPECT_EQ(f.phase, "83");
    // The facts are trimmed, whereas cell B1 keeps the 42 blanks of the field.
    EXPECT_EQ(f.projectName, "Neubau Grundschule");
    EXPECT_EQ(f.billLabel, "Rohbau Schule");
    EXPECT_EQ(f.client, std::string(lv::trimBlanks(r.text(4, 2))));
    EXPECT_FALSE(f.client.empty());
    // The breakdown stays with the mask row; GAEB 90 has no identifiers.
    EXPECT_TRUE(f.breakdown.empty());
    EXPECT_TRUE(f.ids.empty());
}

TEST(Positions, KindsMarkersAndTotals) {
    struct Case {
        const char* kind;
        const char* marker;
        bool total;
        bool notCounted;  // the total is shown, marked, and in no sum
    } cases[] = {
        {"NNN", "*** Normalposition, Typ NNN", true, false},
        {"NEN", "*** Bedarfsposition ohne G-Preis, Typ NEN", false, false},
        {"NMN", "*** Bedarfsposition mit G-Preis, Typ NMN", true, false},
        {"ANN", "*** Alternativposition, Typ ANN", true, true},
        {"GNN", "*** Grundposition, Typ GNN", true, false},
        {"NNL", "*** Leitende Position, Typ NNL", true, false},
        {"XYZ", "", true, false},
        {"   ", "", false, false},
    };
    for (const auto& c : cases) {
        Conv r;
        r.go(file(head() + std::vector<std::string>{rec21("012345", c.kind, "00000012500", "m2")}));
        EXPECT_EQ(r.text(8, 1), "01.2345") << c.kind;
        EXPECT_EQ(r.text(8, 2), c.marker) << c.kind;
        if (*c.marker) {
            EXPECT_EQ(r.ws().cell(8, 2).style->fontColor, 255) << c.kind;
        }
        EXPECT_EQ(r.number(8, 3), 12.5) << c.kind;
        EXPECT_EQ(r.text(8, 4), "m2") << c.kind;  // without the field's filling blanks
        EXPECT_EQ(r.formula(8, 5), "=ROUND($G$8*$H$8,2)") << c.kind;
        EXPECT_EQ(r.formula(8, 6), c.total ? "=ROUND($C$8*$E$8,2)" : "") << c.kind;
        EXPECT_EQ(r.ws().cell(8, 6).style->numberFormat, c.notCounted ? "(#,###,##0.00)" : "#,###,##0.00") << c.kind;
        EXPECT_EQ(r.ws().cell(8, 6).style->fontColor, c.notCounted ? lv::kNotCountedGrey : -1) << c.kind;
        EXPECT_EQ(r.number(8, 7), 0);
        EXPECT_EQ(r.number(8, 8), 1);
        EXPECT_EQ(r.ws().cell(8, 7).style->fillIndex, 34);
        EXPECT_EQ(r.ws().cell(8, 8).style->right.lineStyle, lv::xl::LineStyle::Continuous);
    }
}

TEST(Positions, OptionsRoundingAndCalculationColumns) {
    struct Case {
        bool calc, round;
        const char* e;
        const char* f;
        int priceCol;
    } cases[] = {
        {true, true, "=ROUND($G$8*$H$8,2)", "=ROUND($C$8*$E$8,2)", 7},
        {true, false, "=$G$8*$H$8", "=$C$8*$E$8", 7},
        {false, true, "", "=ROUND($C$8*$E$8,2)", 5},
        {false, false, "", "=$C$8*$E$8", 5},
    };
    for (const auto& c : cases) {
        lv::ConverterOptions o;
        o.calculationColumns = c.calc;
        o.roundPrices = c.round;
        Conv r(o);
        r.go(file(head() + std::vector<std::string>{rec21("012345", "NNN", "00000002000", "St"),
                                                    Rec("23").at(12, "000000012").at(21, "345").str()}));
        EXPECT_EQ(r.formula(8, 5), c.e);
        EXPECT_EQ(r.formula(8, 6), c.f);
        EXPECT_DOUBLE_EQ(r.number(8, c.priceCol), 12.345);
        if (!c.calc) {
            EXPECT_EQ(r.ws().cell(8, 5).style->fillIndex, 34);
            EXPECT_EQ(r.type(8, 7), ValueType::Empty);
            EXPECT_EQ(r.type(7, 7), ValueType::Empty);
        }
    }
}

TEST(Positions, NegativeAndBlankUnitPrices) {
    Conv r;
    r.go(file(head() + std::vector<std::string>{rec21("012345", "NNN", "00000001000", "St"),
                                                Rec("23").at(12, "-      12").at(21, "500"),
                                                rec21("012346", "NNN", "00000001000", "St"), Rec("23")}));
    // The sign stands at the left edge of the field and the digits at the right; the blanks
    // between them are dropped, so "-      12" and "500" give -12.5.
    EXPECT_DOUBLE_EQ(r.number(8, 7), -12.5);
    EXPECT_EQ(r.number(9, 7), 0);  // blank field: the base price stays 0
    EXPECT_TRUE(r.dlg.messages().empty());
}

TEST(Phases, WhatEachPhaseWrites) {
    // A position with short text, one long-text line and prices.
    const std::vector<std::string> body = {
        rec21("012345", "NNN", "00000020000", "m"), rec25("Kurztext"), rec26("Langtext"),
        Rec("23").at(3, "012345").at(12, "000000012").at(21, "500").at(25, "0000000250").at(35, "00")};
    struct Case {
        const char* phase;
        std::vector<std::pair<std::string, std::string>> cells;  // A1 -> text or formula or number as text
    } cases[] = {
        {"81",
         {{"A8", "01.2345"},
          {"B8", "*** Normalposition, Typ NNN"},
          {"C8", "20"},
          {"G8", "12.5"},
          {"B9", "Kurztext"},
          {"B10", "Langtext"}}},
        {"83",
         {{"A8", "01.2345"},
          {"B8", "*** Normalposition, Typ NNN"},
          {"C8", "20"},
          {"G8", "12.5"},
          {"B9", "Kurztext"},
          {"B10", "Langtext"}}},
        {"82", {{"A8", "01.2345"}, {"B8", "Kurztext"}, {"C8", ""}, {"B9", "Langtext"}, {"G8", ""}}},
        // 84: record 21 writes the number only and keeps the row; the long
        // text goes one row up (over the short text); record 23 writes the
        // number again with C, E and F in the row it has reached.
        {"84",
         {{"A8", "01.2345"},
          {"B8", "Langtext"},
          {"B9", ""},
          {"A10", "01.2345"},
          {"C10", "=ROUND($F$10/$E$10,3)"},
          {"E10", "12.5"},
          {"F10", "250"},
          {"C8", ""}}},
    };
    for (const auto& c : cases) {
        Conv r;
        r.go(file(head(c.phase) + body));
        ASSERT_EQ(r.end, lv::ReaderEnd::Finished) << c.phase;
        for (const auto& [addr, want] : c.cells) {
            auto a = lv::xl::parseA1(addr);
            auto cd = r.ws().cell(a.row, a.col);
            std::string got = !cd.formula.empty()                  ? cd.formula
                              : cd.value.type == ValueType::Text   ? cd.value.text
                              : cd.value.type == ValueType::Number ? (std::ostringstream() << cd.value.number).str()
                                                                   : "";
            if (cd.value.type == ValueType::Text) got = std::string(lv::trimTrailingBlanks(got));
            EXPECT_EQ(got, want) << "phase " << c.phase << " " << addr;
        }
        EXPECT_TRUE(r.dlg.messages().empty()) << c.phase;
    }
}

TEST(Phases, Phase84BidQuantityComesFromThePrices) {
    Conv r;
    r.go(file(head("84") +
              std::vector<std::string>{
                  Rec("23").at(3, "012345").at(12, "000000012").at(21, "500").at(25, "0000000250").at(35, "00"),
                  rec26("Text eins"), rec26("Text zwei"),
                  Rec("23")
                      .at(3, "012346")
                      .at(12, "-00000002")
                      .at(21, "000")
                      .at(24, "-")
                      .at(25, "0000000010")
                      .at(35, "00")}));
    EXPECT_EQ(r.formula(8, 3), "=ROUND($F$8/$E$8,3)");
    EXPECT_EQ(r.number(8, 5), 12.5);
    EXPECT_EQ(r.number(8, 6), 250);
    EXPECT_EQ(lv::trimTrailingBlanks(r.text(8, 2)), "Text eins");
    EXPECT_EQ(lv::trimTrailingBlanks(r.text(9, 2)), "Text zwei");
    EXPECT_EQ(r.text(11, 1), "01.2346");  // texts advanced the row twice
    EXPECT_EQ(r.formula(11, 3), "=ROUND($F$11/$E$11,3)");
    EXPECT_EQ(r.number(11, 5), -2);
    EXPECT_EQ(r.number(11, 6), -10);
    EXPECT_EQ(r.type(8, 7), ValueType::Empty);
}

TEST(Defects, LoggedLinesAndTheLoopGoesOn) {
    Conv r;
    // Three kinds of defect and an empty line: the type "XY", a second record 00 after the tender
    // was opened, and a type 50 that the reader does not take. The empty line uses up a row of the
    // defects sheet too, which is why the second 00 stands in row 3.
    r.go(file(head() + std::vector<std::string>{"XY defekte Zeile", "", rec00("83"), Rec("50").at(3, "f\x81nfzig"),
                                                Rec("99"), rec21("012345", "NNN", "00000001000", "St")}));
    ASSERT_EQ(r.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(r.text(1, 1, "Fehlerhafte Zeilen"), "XY defekte Zeile");
    EXPECT_EQ(r.type(2, 1, "Fehlerhafte Zeilen"), ValueType::Empty);  // the empty line
    EXPECT_EQ(r.text(3, 1, "Fehlerhafte Zeilen"), rec00("83"));
    EXPECT_EQ(lv::trimTrailingBlanks(r.text(4, 1, "Fehlerhafte Zeilen")), "50fünfzig");  // code page 850 decoded
    EXPECT_EQ(r.reader->DefectRow, 5);
    EXPECT_EQ(r.text(8, 1), "01.2345");  // records after 99 are still read
    EXPECT_EQ(r.dlg.count(Kind::Beep), 1);
    ASSERT_FALSE(r.dlg.messages().empty());
    EXPECT_EQ(r.dlg.messages().back(),
              "Es wurden fehlerhafte Sätze in der Quelldatei gefunden.\rSie sind in der Tabelle \"Fehlerhafte Zeilen\" "
              "aufgelistet.\rDas Programm wird jetzt beendet.");
    EXPECT_EQ(r.tabs(), (std::vector<std::string>{"Fehlerhafte Zeilen", "Positionsteil"}));
    EXPECT_EQ(r.ws().pageSetup().zoom, 75);  // the layout still follows
}

TEST(Defects, WithoutLoggingTheFirstDefectStopsTheRun) {
    lv::ConverterOptions o;
    o.logFaultyLines = false;
    Conv r(o);
    r.go(file(head() + std::vector<std::string>{rec21("012345", "NNN", "00000001000", "St"), "XY",
                                                rec21("012346", "NNN", "00000001000", "St")}));
    EXPECT_EQ(r.end, lv::ReaderEnd::Stopped);
    EXPECT_EQ(r.dlg.messages(),
              (std::vector<std::string>{
                  "OrdForCase-Fehler.\nSatzart <XY> nicht im gültigen Bereich.\rDas Programm wird abgebrochen."}));
    EXPECT_EQ(r.text(8, 1), "01.2345");
    EXPECT_EQ(r.type(9, 1), ValueType::Empty);  // nothing after the defect
    EXPECT_EQ(r.tabs(), (std::vector<std::string>{"Positionsteil"}));
    EXPECT_GT(r.ws().columnWidth(2), 0);  // FormatNachFehler fitted the sheet
}

TEST(BadFields, LettersInNumericFieldsGiveMessagesAndTheRunGoesOn) {
    Conv r;
    r.go(
        file(head() + std::vector<std::string>{rec21("012345", "NNN", "0000a012500", "m2"),  // quantity with a letter
                                               rec21("012346", "NNN", "00000001000", "St"),
                                               Rec("23").at(12, "00000x012").at(21, "500"),  // unit price with a letter
                                               Rec("21", 11).at(3, "0123"),                  // truncated record
                                               Rec("24").at(3, "01").at(6, "0000ab01000").at(17, "m")}));
    const auto m = r.dlg.messages();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0], "Prozedur sa21\n\nEConvertError : '0000a012' ist kein gültiger ganzzahliger Wert");
    EXPECT_EQ(m[1], "Prozedur sa23\n\nEConvertError : '00000x012500' ist kein gültiger Gleitkommawert");
    EXPECT_EQ(m[2], "Ungültiges Umwandlungsformat bei der Unterbeschreibung.");
    // the failing position did not advance the row: the next one took it
    EXPECT_EQ(r.text(8, 1), "01.2346");
    EXPECT_EQ(r.number(8, 7), 0);
    // the truncated record has a blank quantity: an ordinary position without one
    EXPECT_EQ(lv::trimTrailingBlanks(r.text(9, 1)), "01.23");
    EXPECT_EQ(lv::trimTrailingBlanks(r.text(11, 2)), "Unterposition 01, Menge: 0000ab01000 m:");
}

TEST(SubDescriptions, WithAndWithoutQuantity) {
    Conv r;
    r.go(file(head() + std::vector<std::string>{rec21("012345", "NNN", "00000001000", "St"),
                                                Rec("24").at(3, "01").at(6, "00000012500").at(17, "m2"),
                                                Rec("24").at(3, "02")}));
    EXPECT_EQ(r.type(9, 2), ValueType::Empty);
    EXPECT_EQ(r.text(10, 2), "Unterposition 01, Menge: 12,500 m2:");
    EXPECT_EQ(r.ws().cell(10, 2).style->fontColor, 8388736);
    EXPECT_EQ(r.text(12, 2), "Unterbeschreibung 02:");
    EXPECT_EQ(r.ws().cell(12, 2).style->fontColor, 8388736);
    EXPECT_EQ(r.reader->rows.PosRow, 13);
}

TEST(Texts, ShortLongBlankAndOnlyShortText) {
    for (bool only : {false, true}) {
        lv::ConverterOptions o;
        o.onlyShortTexts = only;
        o.exportNotes = true;
        Conv r(o);
        r.go(file(head() + std::vector<std::string>{rec11("01"), rec12("Erdarbeiten"), rec26("Hinweis zur Gruppe"),
                                                    rec21("012345", "NNN", "00000001000", "St"),
                                                    rec25("Aushub \"Klasse 3\" \xA5"), rec26(std::string(55, ' ')),
                                                    rec26("Boden l\x94sen"), Rec("20"), rec26("Notiz")}));
        EXPECT_EQ(lv::trimTrailingBlanks(r.text(8, 2)), "LV-Gruppe 01 - Erdarbeiten");
        EXPECT_EQ(r.ws().cell(8, 2).style->fontColor, 16711680);
        EXPECT_EQ(lv::trimTrailingBlanks(r.text(10, 2)), "Aushub ''Klasse 3'' Ñ");
        if (!only) {
            EXPECT_EQ(lv::trimTrailingBlanks(r.text(11, 2)), "Boden lösen");  // the blank line wrote nothing
            // the notes section after 20 is no text of the position: it stays out
            // of "Positionsteil" and so out of the bid
            EXPECT_EQ(r.type(12, 2), ValueType::Empty);
        } else {
            EXPECT_EQ(r.type(11, 2), ValueType::Empty);
        }
        // notes: group heading bold, the group's text, the notes section after 20
        EXPECT_EQ(lv::trimTrailingBlanks(r.text(1, 1, "Hinweistext")), "LV-Gruppe 01 Erdarbeiten");
        EXPECT_TRUE(r.ws("Hinweistext").cell(1, 1).style->bold);
        EXPECT_EQ(lv::trimTrailingBlanks(r.text(2, 1, "Hinweistext")), "Hinweis zur Gruppe");
        EXPECT_EQ(lv::trimTrailingBlanks(r.text(3, 1, "Hinweistext")), "Notiz");
    }
}

TEST(Subtotals, InnermostGroupsGetLinesAndTheTotal) {
    lv::ConverterOptions o;
    o.subtotalSheet = true;
    Conv r(o);
    // mask 1122PPPPI: two group levels
    r.go(file(head("83", "1122PPPPI") +
              std::vector<std::string>{rec11("01"), rec12("Rohbau"), rec11("0101"), rec12("Erdarbeiten"),
                                       rec21("01010010", "NNN", "00000001000", "St"),
                                       rec21("01010020", "NNN", "00000001000", "St"), rec31("0101"), rec11("0102"),
                                       rec12("Beton"), rec21("01020010", "NNN", "00000001000", "St"), rec31("0102"),
                                       rec31("01")}));
    EXPECT_EQ(r.text(2, 1, "Teilsummen"), "LV-Gruppe 01.01 - Erdarbeiten" + std::string(29, ' '));
    EXPECT_EQ(r.formula(2, 2, "Teilsummen"), "=SUM(Positionsteil!$F$10:$F$11)");
    EXPECT_EQ(lv::trimTrailingBlanks(r.text(3, 1, "Teilsummen")), "LV-Gruppe 01.02 - Beton");
    EXPECT_EQ(r.formula(3, 2, "Teilsummen"), "=SUM(Positionsteil!$F$13:$F$13)");
    EXPECT_EQ(r.type(4, 1, "Teilsummen"), ValueType::Empty);  // the enclosing group's end writes nothing
    EXPECT_EQ(r.text(5, 1, "Teilsummen"), "Gesamt");
    EXPECT_EQ(r.formula(5, 2, "Teilsummen"), "=ROUND(SUM($B$2:$B$3),2)");
    for (int row = 2; row <= 5; ++row) EXPECT_EQ(r.ws("Teilsummen").cell(row, 1).style->fontColor, 16711680) << row;
    EXPECT_EQ(r.ws("Teilsummen").columnWidth(2), 15);
    EXPECT_EQ(r.ws("Teilsummen").cell(1, 2).style->align, lv::xl::HAlign::Center);
    EXPECT_EQ(r.ws("Teilsummen").cell(3, 2).style->align, lv::xl::HAlign::Right);
    EXPECT_EQ(r.ws("Teilsummen").selectedCell().row, 2);
    EXPECT_EQ(r.text(10, 1), "01.01.0010");
}

TEST(Subtotals, AnAlternativeShowsItsTotalButNoSumCountsIt) {
    lv::ConverterOptions o;
    o.subtotalSheet = true;
    Conv r(o);
    auto price = [](const std::string& oz, const std::string& euros) {
        return Rec("23").at(3, oz).at(12, euros).at(21, "000").str();
    };
    r.go(file(head("83", "1122PPPPI") +
              std::vector<std::string>{rec11("01"), rec12("Rohbau"), rec11("0101"), rec12("Erdarbeiten"),
                                       rec21("01010010", "NNN", "00000002000", "m3"), price("01010010", "000000010"),
                                       rec21("01010020", "GNN", "00000001000", "St"), price("01010020", "000000005"),
                                       rec21("01010030", "ANN", "00000003000", "St"), price("01010030", "000000100"),
                                       rec31("0101"), rec11("0102"), rec12("Beton"),
                                       rec21("01020010", "NNN", "00000001000", "St"), price("01020010", "000000007"),
                                       rec31("0102"), rec31("01")}));
    ASSERT_EQ(r.text(12, 2), "*** Alternativposition, Typ ANN");
    // the alternative keeps its own total formula; the subtotal takes it out again
    EXPECT_EQ(r.formula(12, 6), "=ROUND($C$12*$E$12,2)");
    EXPECT_EQ(
        r.formula(2, 2, "Teilsummen"),
        "=SUM(Positionsteil!$F$10:$F$12)-SUMIF(Positionsteil!$B$10:$B$12,\"*** Alternativposition, Typ ANN\",Positionsteil!$F$10:$F$12)");
    EXPECT_EQ(r.formula(3, 2, "Teilsummen"), "=SUM(Positionsteil!$F$14:$F$14)");
    EXPECT_EQ(r.formula(5, 2, "Teilsummen"), "=ROUND(SUM($B$2:$B$3),2)");

    lv::xl::evaluateFormulas(r.wb);
    EXPECT_EQ(r.number(12, 6), 300);                      // shown with its unit price
    EXPECT_EQ(r.number(2, 2, "Teilsummen"), 2 * 10 + 5);  // base and normal position only
    EXPECT_EQ(r.number(3, 2, "Teilsummen"), 7);
    EXPECT_EQ(r.number(5, 2, "Teilsummen"), 32);  // "Gesamt" without the alternative

    // what the bidder sees, on screen and on paper: the alternative's total in
    // brackets and grey; the other totals as before
    const lv::RegionalSettings de = lv::RegionalSettings::german();
    EXPECT_EQ(lv::xl::displayText(r.ws().cell(12, 6), de), "(300,00)");
    EXPECT_EQ(r.ws().cell(12, 6).style->fontColor, lv::kNotCountedGrey);
    EXPECT_EQ(lv::xl::displayText(r.ws().cell(10, 6), de), "20,00");
    EXPECT_EQ(r.ws().cell(10, 6).style->fontColor, -1);
    EXPECT_EQ(lv::xl::displayText(r.ws().cell(11, 6), de), "5,00");
    // nothing else of the row changes
    EXPECT_EQ(r.ws().cell(12, 7).value.number, 100);
    EXPECT_EQ(r.ws().cell(12, 5).style->numberFormat, "#,###,##0.00");
    EXPECT_EQ(r.ws().cell(12, 2).style->fontColor, lv::kRed);
}

TEST(Subtotals, NoSubtotalRemovesTheSheetAndPhase84HasNoFormula) {
    lv::ConverterOptions o;
    o.subtotalSheet = true;
    Conv none(o);
    none.go(file(head() + std::vector<std::string>{rec21("012345", "NNN", "00000001000", "St")}));
    EXPECT_EQ(none.tabs(), (std::vector<std::string>{"Positionsteil"}));

    Conv bid(o);
    bid.go(file(head("84", "11PPPP  I") +
                std::vector<std::string>{
                    rec11("01"), rec12("Rohbau"),
                    Rec("23").at(3, "012345").at(12, "000000010").at(21, "000").at(25, "0000000010").at(35, "00"),
                    rec31("01")}));
    EXPECT_EQ(lv::trimTrailingBlanks(bid.text(2, 1, "Teilsummen")), "LV-Gruppe 01 - Rohbau");
    EXPECT_EQ(bid.formula(2, 2, "Teilsummen"), "");
}

TEST(Grouping, LongTextBlocksBecomeOutlines) {
    Conv r;
    r.go(file(head() + std::vector<std::string>{rec11("01"), rec12("Rohbau"),
                                                rec21("012345", "NNN", "00000001000", "St"), rec25("kurz"),
                                                rec26("lang 1"), rec26("lang 2"), rec11("02"), rec12("Ausbau"),
                                                rec21("022345", "NNN", "00000001000", "St"), rec25("kurz"),
                                                rec21("022346", "NNN", "00000001000", "St"), rec26("lang 3")}));
    // rows: 8 group, 9 pos, 10 short, 11-12 long, 13 group, 14 pos, 15 short, 16 pos, 17 long
    const auto& ws = r.ws();
    EXPECT_EQ(ws.outlineLevel(10), 0);
    EXPECT_EQ(ws.outlineLevel(11), 2);  // grouped at 14 (11:12) and again at 16 (11:15)
    EXPECT_EQ(ws.outlineLevel(12), 2);
    EXPECT_EQ(ws.outlineLevel(13), 1);
    EXPECT_EQ(ws.outlineLevel(15), 1);
    EXPECT_EQ(ws.outlineLevel(17), 0);  // the last block is never grouped
}

TEST(ContractRules, QuestionSheetAndQuotes) {
    for (bool yes : {true, false}) {
        Conv r;
        r.dlg.answers = {yes};
        r.go(file(std::vector<std::string>{Rec("T0").at(3, "Vorbemerkung"), Rec("T1").at(3, "Es gilt die \"VOB/B\"."),
                                           Rec("T9")} +
                  head()));
        ASSERT_EQ(r.end, lv::ReaderEnd::Finished);
        EXPECT_EQ(r.dlg.questions(),
                  (std::vector<std::string>{
                      "Sätze mit s.g. vertraglichen Regelungen gefunden.\rSollen sie mit exportiert werden?"}));
        if (yes) {
            EXPECT_EQ(r.tabs(), (std::vector<std::string>{"Regelungen", "Positionsteil"}));  // no defects
            EXPECT_EQ(lv::trimTrailingBlanks(r.text(1, 1, "Regelungen")), "Es gilt die ''VOB/B''.");
            EXPECT_EQ(r.text(2, 1, "Regelungen"), "");
        } else {
            EXPECT_EQ(r.wb.findSheet("Regelungen"), nullptr);
        }
    }
}

TEST(Sheets, AllOptionsGiveTheTabOrder) {
    lv::ConverterOptions o;
    o.exportNotes = o.logFaultyLines = o.subtotalSheet = true;
    Conv r(o);
    r.dlg.answers = {true};
    r.go(file(std::vector<std::string>{Rec("T0"), Rec("T1").at(3, "Regel")} + head("83", "1122PPPPI") +
              std::vector<std::string>{rec11("01"), rec12("A"), rec21("01000010", "NNN", "00000001000", "St"),
                                       rec26("Notiz"), rec31("01"), "ZZ"}));
    EXPECT_EQ(r.tabs(), (std::vector<std::string>{"Regelungen", "Fehlerhafte Zeilen", "Hinweistext", "Teilsummen",
                                                  "Positionsteil"}));
    EXPECT_EQ(&r.wb.activeSheet(), &r.ws());
    const auto& ps = r.ws().pageSetup();
    EXPECT_EQ(ps.zoom, 75);
    EXPECT_EQ(ps.orientation, 2);
    EXPECT_EQ(ps.paperSize, 9);  // A4, like the other sheets print
    EXPECT_EQ(ps.printTitleRows, "$7:$7");
    EXPECT_EQ(ps.printArea, "$A:$F");
    EXPECT_TRUE(ps.centerHorizontally);
    EXPECT_NEAR(ps.leftMargin, 28.3464566929, 1e-6);
    EXPECT_EQ(ps.headerMargin, 0);
    EXPECT_EQ(r.ws().window().zoom, 80);
    EXPECT_EQ(r.ws().window().splitRow, 7);
    EXPECT_TRUE(r.ws().window().freezePanes);
    EXPECT_EQ(r.ws().columnWidth(1), 20);
    EXPECT_EQ(r.ws().columnWidth(2), 100);
    EXPECT_EQ(r.ws().columnWidth(3), 12);
    EXPECT_EQ(r.ws().columnWidth(4), 8);
}

TEST(Sheets, EmptySideSheetsAreRemoved) {
    lv::ConverterOptions o;
    o.exportNotes = o.logFaultyLines = o.subtotalSheet = true;
    o.calculationColumns = false;
    Conv r(o);
    r.go(file(head()));
    // "Hinweistext" stays even when empty; empty defect and subtotal sheets go
    EXPECT_EQ(r.tabs(), (std::vector<std::string>{"Hinweistext", "Positionsteil"}));
    EXPECT_EQ(r.ws().window().zoom, 85);
    EXPECT_TRUE(r.dlg.messages().empty());
}

TEST(OpeningRecord, MissingOrRefusedInTheReader) {
    Conv none;
    none.go(file({rec21("012345", "NNN", "00000001000", "St")}));
    EXPECT_EQ(none.end, lv::ReaderEnd::NothingWritten);
    EXPECT_EQ(none.dlg.messages(),
              (std::vector<std::string>{"Kann den Eröffnungssatz \"00\" nicht finden.\nProgrammabbruch."}));

    Conv refused;
    refused.go(file({rec00("85")}));
    EXPECT_EQ(refused.end, lv::ReaderEnd::NothingWritten);
    EXPECT_EQ(
        refused.dlg.messages(),
        (std::vector<std::string>{"Die Austauschphase wird nicht unterstützt.\rSatzart: 00, Austauschphase: 85"}));
}

TEST(OpeningRecord, WithoutRecord03PositionsStillStartAtRow8) {
    struct Case {
        std::vector<std::string> lines;
        int priceRow;
    } cases[] = {
        {{rec00("83"), rec21("012345", "NNN", "00000001000", "St")}, 8},
        {{rec00("83"), Rec("01").at(3, "Rohbau Schule"), Rec("02").at(3, "Neubau"), rec11("01"), rec12("Erdarbeiten"),
          rec21("012345", "NNN", "00000001000", "St")},
         9},
        {{rec00("84"), Rec("23").at(3, "012345").at(12, "000000012").at(21, "500").at(25, "0000000250").at(35, "00")},
         8},
    };
    for (const auto& c : cases) {
        Conv r;
        r.go(file(c.lines));
        ASSERT_EQ(r.end, lv::ReaderEnd::Finished);
        EXPECT_EQ(r.text(7, 1), "Ordnungszahl");
        EXPECT_EQ(r.text(7, 6), "G-Preis");
        EXPECT_EQ(r.text(c.priceRow, 1), "01.2345");
        EXPECT_EQ(r.ws().columnWidth(6), 12);  // column formats laid
        const std::string n = std::to_string(c.priceRow);
        EXPECT_EQ(
            r.formula(c.priceRow, c.lines[0] == rec00("84") ? 3 : 6),
            c.lines[0] == rec00("84") ? "=ROUND($F$" + n + "/$E$" + n + ",3)" : "=ROUND($C$" + n + "*$E$" + n + ",2)");
        for (int row = 1; row <= 6; ++row) EXPECT_NE(r.text(row, 1), "01.2345") << row;
    }
}

TEST(BadFields, BlanksInsideAPriceFieldFailAndWriteNoValue) {
    struct Case {
        const char* field;  // columns 12-23 of record 23
        bool ok;
        double value;
    } cases[] = {
        {"000000012500", true, 12.5},  {"       12500", true, 12.5},  // blanks before the value
        {"-      12500", true, -12.5}, {"000000012   ", true, 12},    // blanks after the value
        {"        1  5", false, 0},                                   // would read 1.5
        {"          50", false, 0},                                   // would read 0.5
        {"12500       ", false, 0},                                   // digits moved out of place
        {"      1 2500", false, 0},
    };
    for (const auto& c : cases) {
        Conv r;
        r.go(file(head() +
                  std::vector<std::string>{rec21("012345", "NNN", "00000001000", "St"), Rec("23").at(12, c.field)}));
        ASSERT_EQ(r.end, lv::ReaderEnd::Finished) << c.field;
        EXPECT_DOUBLE_EQ(r.number(8, 7), c.value) << c.field;  // a failed field leaves the base price 0
        if (c.ok) {
            EXPECT_TRUE(r.dlg.messages().empty()) << c.field;
        } else {
            EXPECT_EQ(r.dlg.messages(),
                      (std::vector<std::string>{"Prozedur sa23\n\nEConvertError : '" + std::string(c.field) +
                                                "' ist kein gültiger Gleitkommawert"}))
                << c.field;
        }
    }
    // a total with a blank inside: reported, no value in F
    Conv r;
    r.go(file(head("84") + std::vector<std::string>{
                               Rec("23").at(3, "012345").at(12, "000000012").at(21, "500").at(25, "         0 5")}));
    EXPECT_EQ(
        r.dlg.messages(),
        (std::vector<std::string>{"Prozedur sa23\n\nEConvertError : '         0 5' ist kein gültiger Gleitkommawert"}));
    EXPECT_EQ(r.type(8, 6), ValueType::Empty);
}

TEST(Defects, RecordTypeIsTwoDigits) {
    for (const char* type : {" 1", "+2", "1 ", "-3", " 3"}) {
        Conv r;
        r.go(file(head() + std::vector<std::string>{Rec(type).at(3, "Fremder Name"),
                                                    rec21("012345", "NNN", "00000001000", "St")}));
        ASSERT_EQ(r.end, lv::ReaderEnd::Finished) << type;
        EXPECT_EQ(r.text(1, 2), "Neubau Grundschule" + std::string(42, ' ')) << type;  // header block kept
        EXPECT_EQ(r.text(2, 2), "Rohbau Schule" + std::string(27, ' ')) << type;
        EXPECT_EQ(lv::trimTrailingBlanks(r.text(4, 2)), "Gemeinde Musterstadt") << type;
        EXPECT_EQ(lv::trimTrailingBlanks(r.text(1, 1, "Fehlerhafte Zeilen")), std::string(type) + "Fremder Name")
            << type;
        EXPECT_EQ(r.text(8, 1), "01.2345") << type;
    }
}

TEST(Phases, Phase84EveryPositionKeepsItsRow) {
    const std::string good2 =
        Rec("23").at(3, "012346").at(12, "000000002").at(21, "000").at(25, "0000000010").at(35, "00");
    struct Case {
        const char* what;
        std::string second;  // record 23 of the middle position
        bool priceInE, totalInF;
        std::size_t messages;
    } cases[] = {
        {"good", good2, true, true, 0},
        {"blank price", Rec("23").at(3, "012346").at(25, "0000000010").at(35, "00"), false, false, 0},
        {"bad price", Rec("23").at(3, "012346").at(12, "00000x002").at(21, "000").at(25, "0000000010").at(35, "00"),
         false, true, 1},
        {"bad total", Rec("23").at(3, "012346").at(12, "000000002").at(21, "000").at(25, "00000000x0").at(35, "00"),
         true, false, 1},
    };
    for (const auto& c : cases) {
        Conv r;
        r.go(file(head("84") +
                  std::vector<std::string>{
                      Rec("23").at(3, "012345").at(12, "000000012").at(21, "500").at(25, "0000000250").at(35, "00"),
                      c.second,
                      Rec("23").at(3, "012347").at(12, "000000003").at(21, "000").at(25, "0000000030").at(35, "00")}));
        EXPECT_EQ(r.text(8, 1), "01.2345") << c.what;
        EXPECT_EQ(r.text(9, 1), "01.2346") << c.what;
        EXPECT_EQ(r.type(9, 5), c.priceInE ? ValueType::Number : ValueType::Empty) << c.what;
        EXPECT_EQ(r.type(9, 6), c.totalInF ? ValueType::Number : ValueType::Empty) << c.what;
        EXPECT_EQ(r.text(10, 1), "01.2347") << c.what;
        EXPECT_EQ(r.number(10, 5), 3) << c.what;
        EXPECT_EQ(r.number(10, 6), 30) << c.what;
        EXPECT_EQ(r.dlg.messages().size(), c.messages) << c.what;
    }
}

TEST(Positions, BlankQuantityIsAnEmptyQuantity) {
    // records whose trailing blanks were stripped: the quantity field is missing or blank
    for (const std::string& first :
         {Rec("21", 14).at(3, "012345").at(12, "NNN").str(), rec21("012345", "NNN", "           ", "")}) {
        Conv r;
        r.go(file(head() + std::vector<std::string>{first, rec21("012346", "NNN", "00000002000", "St")}));
        EXPECT_TRUE(r.dlg.messages().empty());
        EXPECT_EQ(r.text(8, 1), "01.2345");
        EXPECT_EQ(r.type(8, 3), ValueType::Empty);
        EXPECT_EQ(r.formula(8, 6), "=ROUND($C$8*$E$8,2)");
        EXPECT_EQ(r.text(8, 2), "*** Normalposition, Typ NNN");
        EXPECT_EQ(r.type(8, 7), ValueType::Number);  // input cells laid
        EXPECT_EQ(r.text(9, 1), "01.2346");
        EXPECT_EQ(r.number(9, 3), 2);
    }
}

// Files without group-end records: every group with positions gets its
// subtotal where the next group starts or the file ends; a group whose end
// record does come is summed once.
TEST(Subtotals, GroupsWithoutEndRecordsGetTheirSubtotalsToo) {
    const std::vector<std::string> g0101 = {rec11("0101"), rec12("Erdarbeiten"),
                                            rec21("01010010", "NNN", "00000001000", "St"),
                                            rec21("01010020", "NNN", "00000001000", "St")};
    const std::vector<std::string> g0102 = {rec11("0102"), rec12("Beton"),
                                            rec21("01020010", "NNN", "00000001000", "St")};
    const std::vector<std::string> g02 = {rec11("02"), rec12("Ausbau"), rec21("02000010", "NNN", "00000001000", "St")};
    struct Case {
        const char* name;
        std::vector<std::string> body;
    } cases[] = {
        {"no 31 at all", std::vector<std::string>{rec11("01"), rec12("Rohbau")} + g0101 + g0102 + g02},
        {"only some 31", std::vector<std::string>{rec11("01"), rec12("Rohbau")} + g0101 +
                             std::vector<std::string>{rec31("0101")} + g0102 + g02 +
                             std::vector<std::string>{rec31("02")}},
    };
    for (const Case& c : cases) {
        lv::ConverterOptions o;
        o.subtotalSheet = true;
        Conv r(o);
        r.go(file(head("83", "1122PPPPI") + c.body));
        ASSERT_EQ(r.end, lv::ReaderEnd::Finished) << c.name;
        EXPECT_TRUE(r.dlg.messages().empty()) << c.name;
        ASSERT_TRUE(r.wb.findSheet("Teilsummen")) << c.name;
        EXPECT_EQ(lv::trimTrailingBlanks(r.text(2, 1, "Teilsummen")), "LV-Gruppe 01.01 - Erdarbeiten") << c.name;
        EXPECT_EQ(r.formula(2, 2, "Teilsummen"), "=SUM(Positionsteil!$F$10:$F$11)") << c.name;
        EXPECT_EQ(lv::trimTrailingBlanks(r.text(3, 1, "Teilsummen")), "LV-Gruppe 01.02 - Beton") << c.name;
        EXPECT_EQ(r.formula(3, 2, "Teilsummen"), "=SUM(Positionsteil!$F$13:$F$13)") << c.name;
        // the group that the file's end closes: "02" under the mask's first level
        EXPECT_EQ(lv::trimTrailingBlanks(r.text(4, 1, "Teilsummen")), "LV-Gruppe 02 - Ausbau") << c.name;
        EXPECT_EQ(r.formula(4, 2, "Teilsummen"), "=SUM(Positionsteil!$F$15:$F$15)") << c.name;
        EXPECT_EQ(r.text(6, 1, "Teilsummen"), "Gesamt") << c.name;
        EXPECT_EQ(r.formula(6, 2, "Teilsummen"), "=ROUND(SUM($B$2:$B$4),2)") << c.name;
    }
}

// A file cut off on its way says so, with the line it ends after.
TEST(RecordLoop, AFileWithoutClosingRecordEndsEarly) {
    Conv r;
    r.go(cutOffFile(head() + std::vector<std::string>{rec21("012345", "NNN", "00000001000", "St"), rec25("Kurz"),
                                                      rec26("Aushub lagern")}));
    EXPECT_EQ(r.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(r.text(8, 1), "01.2345");  // what was there is read
    EXPECT_EQ(r.dlg.messages(),
              (std::vector<std::string>{"Die Datei endet vorzeitig: Nach Zeile 7 (Satzart 26) fehlt der Schlusssatz "
                                        "99.\nDie Datei ist vermutlich unvollständig; was nach dieser Zeile stand, "
                                        "fehlt in der Arbeitsmappe."}));
    // a closing record anywhere, records after it included, is a whole file
    Conv whole;
    whole.go(cutOffFile(head() + std::vector<std::string>{Rec("99"), rec21("012345", "NNN", "00000001000", "St")}));
    EXPECT_TRUE(whole.dlg.messages().empty());
}

// Texts that belong to no position stay out of the position's rows; empty
// long-text lines are dropped whatever their length; units without their
// filling blanks.
TEST(Texts, NotesAfterAPositionEmptyLinesAndUnits) {
    for (bool notes : {false, true}) {
        lv::ConverterOptions o;
        o.exportNotes = notes;
        Conv r(o);
        r.go(file(head() + std::vector<std::string>{rec11("01"), rec12("Erdarbeiten"),
                                                    rec21("012345", "NNN", "00000001000", "m2"),
                                                    rec25("Oberboden abtragen"), rec26("Dicke 30 cm"),
                                                    Rec("26", 20).str(), Rec("26", 2).str(), rec26("seitlich lagern"),
                                                    Rec("20"), rec26("Abfuhr nach Vereinbarung"),
                                                    rec21("012346", "NNN", "00000002000", "St"), rec25("Schacht")}));
        std::vector<std::string> rows;
        for (int row = 9; row <= r.ws().lastRow(); ++row)
            rows.push_back(r.text(row, 1) + "|" + std::string(lv::trimTrailingBlanks(r.text(row, 2))) + "|" +
                           r.text(row, 4));
        EXPECT_EQ(rows, (std::vector<std::string>{"01.2345|*** Normalposition, Typ NNN|m2", "|Oberboden abtragen|",
                                                  "|Dicke 30 cm|", "|seitlich lagern|",
                                                  "01.2346|*** Normalposition, Typ NNN|St", "|Schacht|"}))
            << notes;
        if (notes) {
            EXPECT_EQ(lv::trimTrailingBlanks(r.text(2, 1, "Hinweistext")), "Abfuhr nach Vereinbarung");
        }
    }
}
