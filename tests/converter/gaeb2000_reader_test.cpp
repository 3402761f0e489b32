// The GAEB 2000 reader on small in-memory tenders: phase screening, header
// sections, areas at every depth with subtotals, positions of every kind
// and phase, short and long texts, sub-descriptions, notes, and damaged
// input.
#include <gtest/gtest.h>

#include <algorithm>

#include "converter/reader.hpp"
#include "gaeb2000_fixture.hpp"
#include "platform/files.hpp"
#include "spreadsheet/formula.hpp"

using namespace lvtest2k;
using lv::ReaderEnd;
using lv::xl::ValueType;

namespace {

lv::ConverterOptions withNotesAndSums() {
    lv::ConverterOptions o;
    o.exportNotes = o.subtotalSheet = true;
    return o;
}

// Looks for a part of a message, since the full texts go on with details, such as the value that
// failed to convert, which most callers don't want to pin down.
bool anyMessageContains(const Conv& r, const std::string& part) {
    for (const auto& m : r.dlg.messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(Gaeb2000Phase, OnlyPhases81To84AreRead) {
    struct Case {
        std::string dpLine;
        bool accepted;
        const char* phase;
    } cases[] = {
        {"[DP]84[end]", true, "84"},    {"  [DP] 83 [end]", true, "83"}, {"[DP]81[end]", true, "81"},
        {"[dp]83[end]", false, ""},     {"[DP]82[end]", false, "82"},    {"", false, ""},
        {"[DP]8 3[end]", false, "8 3"}, {"[DP]86[end]", false, "86"},    {"[DP]8[end]3", true, "83"},
    };
    for (const auto& c : cases) {
        Lines l = {"#begin[GAEB]", "#begin[Vergabe]", c.dpLine, "#end[Vergabe]", "#end[GAEB]"};
        Conv r;
        r.go(join(l));
        EXPECT_EQ(r.reader->ExchangePhase, c.phase) << c.dpLine;
        if (c.accepted) {
            EXPECT_EQ(r.end, ReaderEnd::Finished) << c.dpLine;
            EXPECT_TRUE(r.dlg.messages().empty()) << c.dpLine;
        } else {
            EXPECT_EQ(r.end, ReaderEnd::Refused) << c.dpLine;
            // a phase that is there but not read is named; only a missing one cannot be told
            const std::string phase = c.phase;
            EXPECT_EQ(r.dlg.messages(),
                      (Lines{phase.empty() ? "--- GAEB 2000 ---\rKann die Austauschphase von test.p83 nicht "
                                             "ermitteln!\rProgrammabbruch."
                                           : "--- GAEB 2000 ---\rDie Austauschphase " + phase +
                                                 " der Datei test.p83 wird nicht unterstützt.\rGelesen werden nur "
                                                 "Ausschreibungen und Angebote (Austauschphasen 81, 83 und 84)."
                                                 "\rProgrammabbruch."}))
                << c.dpLine;
        }
    }
}

TEST(Gaeb2000Phase, StlbBauLinesAreGoneBeforeTheLinesAreCounted) {
    const Lines bill = area("01", "Rohbau",
                            {"#begin[Position]", "  [OZ]01010010[end]", "  [STLBBau][Menge]99[end]", "  [stlbbau]x",
                             "  [Menge]12.5[end]", "  [ME]m[end]", "#end[Position]"});
    const std::string file = tender(bill);
    Conv r;
    r.go(file);
    EXPECT_EQ(r.number(9, 3), 12.5);
    const long lines = static_cast<long>(std::count(file.begin(), file.end(), '\n'));
    EXPECT_EQ(r.reader->FileLineCount, lines - 2);
}

TEST(Gaeb2000Header, HeaderBlockAndColumnHeaders) {
    for (bool calc : {true, false}) {
        lv::ConverterOptions o;
        o.calculationColumns = calc;
        Conv r(o);
        r.go(tender({}));
        EXPECT_EQ(r.text(1, 1), "Projektname:");
        EXPECT_EQ(r.text(1, 2), "Neubau Grundschule");
        EXPECT_EQ(r.text(2, 1), "LV-Bezeichnung:");
        EXPECT_EQ(r.text(2, 2), "Rohbauarbeiten");
        EXPECT_EQ(r.text(3, 1), "LV-Datum:");
        EXPECT_EQ(r.text(3, 2), "15.02.2025");
        EXPECT_EQ(r.text(4, 1), "Auftraggeber:");
        EXPECT_EQ(r.text(4, 2), "Gemeinde Musterstadt");
        EXPECT_EQ(r.text(5, 1), "OZ-Maske:");
        EXPECT_EQ(r.text(5, 2), "224");
        const char* heads[] = {"Ordnungszahl", "Positiontext", "Menge",      "ME",
                               "E-Preis",      "G-Preis",      "Basispreis", "Faktor"};
        for (int c = 1; c <= 8; ++c) {
            const bool present = c <= 6 || calc;
            EXPECT_EQ(r.text(7, c), present ? heads[c - 1] : "") << c;
            if (present) {
                const lv::xl::Style& st = *r.ws().cell(7, c).style;
                EXPECT_EQ(st.fillIndex, 36);
                EXPECT_TRUE(st.bold);
                EXPECT_EQ(st.left.lineStyle, lv::xl::LineStyle::Continuous);
                EXPECT_EQ(st.align, lv::xl::HAlign::Center);
            }
        }
        EXPECT_EQ(r.ws().effectiveStyle(20, 7).fillIndex, calc ? 15 : 0);
        EXPECT_EQ(r.ws().effectiveStyle(20, 3).numberFormat, "#######0.000");
        EXPECT_EQ(r.ws().effectiveStyle(20, 5).numberFormat, "#,###,##0.00");
        // finishing of this reader: zoom 65, column B 150 wide
        EXPECT_EQ(r.ws().pageSetup().zoom, 65);
        EXPECT_EQ(r.ws().columnWidth(2), 150);
        EXPECT_EQ(r.ws().columnWidth(1), 20);
        EXPECT_EQ(r.ws().window().zoom, calc ? 80 : 85);
        EXPECT_TRUE(r.ws().window().freezePanes);
        EXPECT_EQ(r.tabs(), (Lines{"Positionsteil"}));
    }
}

// Sections may be missing or come before the phase line. A header row is written with its label
// only if it has a value, so an empty project name leaves A1 blank as well. Blanks inside the
// markers are kept in the cell, as in "  Über  ". For the long client name the key "[Name1]" takes
// 7 of the 150 characters, which leaves 143.
TEST(Gaeb2000Header, SectionsAndKeysAsTheyCome) {
    struct Case {
        Lines lines;
        const char* a1;
        const char* b1;
        std::string b4;
    } cases[] = {
        // no project section, an empty project name
        {{"#begin[GAEB]", "[DP]83[end]", "#end[GAEB]"}, "", "", ""},
        {{"#begin[PrjInfo]", "[Bez][end]", "#end[PrjInfo]", "[DP]83[end]"}, "", "", ""},
        // the first [Name1] of the client section counts, also inside an address
        {{"[DP]83[end]", "#begin[AG]", "#begin[Adresse]", "[Name1]Erster[end]", "#end[Adresse]", "[Name1]Zweiter[end]",
          "#end[AG]"},
         "",
         "",
         "Erster"},
        {{"[DP]83[end]", "#begin[AG]", "[Name1]" + std::string(200, 'n') + "[end]", "#end[AG]"},
         "",
         "",
         std::string(143, 'n')},  // cut to 150 with its key
        {{"#begin[PrjInfo]", "  [Bez]  Über  [end]", "#end[PrjInfo]", "[DP]83[end]"}, "Projektname:", "  Über  ", ""},
    };
    for (const auto& c : cases) {
        Conv r;
        r.go(join(c.lines));
        EXPECT_EQ(r.text(1, 1), c.a1);
        EXPECT_EQ(r.text(1, 2), c.b1);
        EXPECT_EQ(r.text(4, 2), c.b4);
        EXPECT_EQ(r.text(7, 1), "Ordnungszahl");  // the column headers come without a client too
    }
}

// The mask has one digit for the length of each level, so 2, 2 and 4 give "224". An index level
// adds no digit: 2, index 1 and 4 give "24". A blank after the number does no harm, but a length
// that is no number drops the mask as a whole, even when the levels before it were read, as in the
// last case with its good first level.
TEST(Gaeb2000Header, NumberingMask) {
    struct Case {
        Lines levels;
        const char* mask;
        bool failure;
    } cases[] = {
        {{"LVStufe:2", "LVStufe:2", "Position:4"}, "224", false},
        {{"LVStufe:1", "Position:3"}, "13", false},
        {{"LVStufe:2", "Index:1", "Position:4"}, "24", false},
        {{"LVStufe:2 ", "Position:4"}, "24", false},
        {{"LVStufe:x", "Position:4"}, "", true},
        {{"LVStufe:2", "Position:vier"}, "", true},
    };
    for (const auto& c : cases) {
        Conv r;
        r.go(join(head("83", c.levels) + tail()));
        EXPECT_EQ(r.text(5, 2), c.mask);
        // On a failure the label goes too, so row 5 stays blank and does not show a heading with
        // no value.
        EXPECT_EQ(r.text(5, 1), c.failure ? "" : "OZ-Maske:");
        EXPECT_EQ(anyMessageContains(r, "GAEB2000-Modul \"LVInfo\"\n\nEConvertError : "), c.failure);
    }
    // a level block without its end marker ends the mask with what was read
    Lines l = head("83", {"LVStufe:2"});
    // Takes the "#end[LVInfo]" off again so that a second level can be put inside the section.
    // That level has no "#end[LVGlied]", so its 4 must not reach the mask: the result is "2" and
    // not "24".
    l.pop_back();
    l = l + Lines{"#begin[LVGlied]", "[Typ]Position[end]", "[Laenge]4[end]", "#end[LVInfo]"};
    Conv r;
    r.go(join(l + tail()));
    EXPECT_EQ(r.text(5, 2), "2");
}

TEST(Gaeb2000Header, TheWorkbookRemembersTheTender) {
    using Level = lv::BreakdownLevel;
    using T = Level::Type;
    auto facts = [](const char* phase) {
        lv::TenderFacts f;
        f.format = "GAEB2000";
        f.phase = phase;
        return f;
    };
    // Every header key the bid needs, with level labels.
    const Lines full = {"#begin[GAEB]",
                        "#begin[GAEBInfo]",
                        "[Version]1.2[end]",
                        "#end[GAEBInfo]",
                        "#begin[PrjInfo]",
                        "  [Name] Kita 7 [end]",
                        "  [Bez]Neubau Kita Sonnenschein[end]",
                        "  [Wae]EUR[end]",
                        "  [WaeBez]Euro[end]",
                        "#end[PrjInfo]",
                        "#begin[Vergabe]",
                        "[DP]83[end]",
                        "#begin[VergabeInfo]",
                        "[Datum]01.03.2025[end]",
                        "#end[VergabeInfo]",
                        "#begin[AG]",
                        "#begin[Adresse]",
                        "[Name1]Gemeinde Musterstadt - Bauamt [end]",
                        "#end[Adresse]",
                        "#end[AG]",
                        "#begin[LV]",
                        "#begin[LVInfo]",
                        "  [Name]LV 01[end]",
                        "  [Bez]Rohbauarbeiten[end]",
                        "#begin[LVGlied]",
                        "[Typ]LVStufe[end]",
                        "[Bez]Gewerk[end]",
                        "[Laenge]2[end]",
                        "#end[LVGlied]",
                        "#begin[LVGlied]",
                        "[Typ]LVStufe[end]",
                        "[Bez]Titel[end]",
                        "[Laenge]3[end]",
                        "#end[LVGlied]",
                        "#begin[LVGlied]",
                        "[Typ]Position[end]",
                        "[Bez]Position[end]",
                        "[Laenge]4[end]",
                        "#end[LVGlied]",
                        "#end[LVInfo]"};
    lv::TenderFacts fullFacts = facts("83");
    fullFacts.projectName = "Kita 7";
    fullFacts.projectLabel = "Neubau Kita Sonnenschein";
    fullFacts.currency = "EUR";
    fullFacts.currencyLabel = "Euro";
    fullFacts.client = "Gemeinde Musterstadt - Bauamt";
    fullFacts.billName = "LV 01";
    fullFacts.billLabel = "Rohbauarbeiten";
    fullFacts.breakdown = {Level{T::BoQLevel, 2, true, "Gewerk"}, Level{T::BoQLevel, 3, true, "Titel"},
                           Level{T::Item, 4, true, "Position"}};

    // The award's currency replaces the project's.
    Lines awardCurrency = full;
    awardCurrency.insert(std::find(awardCurrency.begin(), awardCurrency.end(), "#end[VergabeInfo]"),
                         {"[Wae]CHF[end]", "[WaeBez]Schweizer Franken[end]"});
    lv::TenderFacts awardFacts = fullFacts;
    awardFacts.currency = "CHF";
    awardFacts.currencyLabel = "Schweizer Franken";

    lv::TenderFacts plain = facts("83");  // the fixture's head: no names, no currency, no level labels
    plain.projectLabel = "Neubau Grundschule";
    plain.client = "Gemeinde Musterstadt";
    plain.billLabel = "Rohbauarbeiten";
    plain.breakdown = {Level{T::BoQLevel, 2, true, {}}, Level{T::BoQLevel, 2, true, {}}, Level{T::Item, 4, true, {}}};
    lv::TenderFacts bid = plain;
    bid.phase = "84";
    // An index level is no part of its own in the numbers the sheet shows:
    // the index widens the item part.
    lv::TenderFacts withIndex = plain;
    withIndex.breakdown = {Level{T::BoQLevel, 2, true, {}}, Level{T::Item, 5, true, {}}};
    // A length that is no whole number: no breakdown (the bid derives it).
    lv::TenderFacts badLength = plain;
    badLength.breakdown.clear();
    // Letters in a part of a position number make that level alphanumeric.
    lv::TenderFacts letters = plain;
    letters.breakdown[1].numeric = false;

    struct Case {
        const char* name;
        std::string file;
        lv::TenderFacts expected;
    } cases[] = {
        {"full", join(full + area("01", "Rohbau", position("010010010")) + tail()), fullFacts},
        {"award currency", join(awardCurrency + tail()), awardFacts},
        {"fixture head", tender(area("01", "Rohbau", position("01010010"))), plain},
        {"bid", tender(area("01", "Rohbau", position("01010010", "K", {"[EP]1,00[end]"})), "84"), bid},
        {"index level",
         join(head("83", {"LVStufe:2", "Position:4", "Index:1"}) + area("01", "Rohbau", position("0100101")) + tail()),
         withIndex},
        {"bad length", join(head("83", {"LVStufe:2", "LVStufe:2", "Position:vier"}) + tail()), badLength},
        {"letters", tender(area("01", "Rohbau", area("0101", "A", position("01010010") + position("01A10020")))),
         letters},
        {"phase only", join(Lines{"#begin[GAEB]", "[DP]83[end]", "#end[GAEB]"}), facts("83")},
        {"refused phase", join(Lines{"#begin[GAEB]", "[DP]82[end]", "#end[GAEB]"}), lv::TenderFacts{}},
    };
    for (const auto& c : cases) {
        Conv r;
        r.go(c.file);
        const lv::TenderFacts& f = r.wb.tenderFacts();
        EXPECT_EQ(f.format, c.expected.format) << c.name;
        EXPECT_EQ(f.phase, c.expected.phase) << c.name;
        EXPECT_EQ(f.projectName, c.expected.projectName) << c.name;
        EXPECT_EQ(f.projectLabel, c.expected.projectLabel) << c.name;
        EXPECT_EQ(f.currency, c.expected.currency) << c.name;
        EXPECT_EQ(f.currencyLabel, c.expected.currencyLabel) << c.name;
        EXPECT_EQ(f.client, c.expected.client) << c.name;
        EXPECT_EQ(f.billName, c.expected.billName) << c.name;
        EXPECT_EQ(f.billLabel, c.expected.billLabel) << c.name;
        EXPECT_EQ(f.breakdown, c.expected.breakdown) << c.name;
        EXPECT_TRUE(f == c.expected) << c.name;  // and nothing that GAEB 2000 does not carry
    }
}

TEST(Gaeb2000Areas, MainAreaHeadingPositionsAndSubtotal) {
    Lines body;
    for (int i = 1; i <= 3; ++i)
        body = body + position("010000" + std::to_string(i) + "0", "Position " + std::to_string(i));
    Conv r(withNotesAndSums());
    r.go(tender(area("01", "  Rohbau ", body)));
    EXPECT_EQ(r.text(8, 2), "LV-Bereich 01., Rohbau");
    EXPECT_EQ(r.font(8, 2), lv::kBlue);
    EXPECT_EQ(r.text(9, 1), "01.00.0010");  // mask 224: a separator after every level
    EXPECT_EQ(r.text(10, 2), "Position 1");
    EXPECT_EQ(r.text(13, 1), "01.00.0030");
    EXPECT_EQ(r.text(2, 1, "Teilsummen"), "LV-Bereich 01. Rohbau");
    EXPECT_EQ(r.formula(2, 2, "Teilsummen"), "=SUM(Positionsteil!$F$9:$F$13)");
    EXPECT_EQ(r.text(4, 1, "Teilsummen"), "Gesamt");
    EXPECT_EQ(r.formula(4, 2, "Teilsummen"), "=ROUND(SUM($B$2:$B$2),2)");
    EXPECT_EQ(r.tabs(), (Lines{"Teilsummen", "Positionsteil"}));  // no notes: "Hinweistext" is gone
}

TEST(Gaeb2000Areas, SubAreasGetHeadingLabelAndTheirOwnSubtotal) {
    const Lines bill = area("01", "Rohbau",
                            area("0101", "Erdarbeiten", position("01010010") + position("01010020")) +
                                area("0102", "Mauerarbeiten", position("01020010"))) +
                       area("02", "Ausbau", position("02000010"));
    Conv r(withNotesAndSums());
    r.go(tender(bill));
    EXPECT_EQ(r.rowsAB(),
              (Lines{"|LV-Bereich 01., Rohbau", "|LV-Bereich 01.01., Erdarbeiten",
                     "01.01.0010|*** Normalposition, Typ NNN", "|Kurztext", "01.01.0020|*** Normalposition, Typ NNN",
                     "|Kurztext", "|LV-Bereich 01.02., Mauerarbeiten", "01.02.0010|*** Normalposition, Typ NNN",
                     "|Kurztext", "|LV-Bereich 02., Ausbau", "02.00.0010|*** Normalposition, Typ NNN", "|Kurztext"}));
    EXPECT_EQ(r.column(1, 2, "Teilsummen"),
              (Lines{"01.01. Erdarbeiten", "01.02. Mauerarbeiten", "LV-Bereich 02. Ausbau", "", "Gesamt"}));
    EXPECT_EQ(r.formula(2, 2, "Teilsummen"), "=SUM(Positionsteil!$F$10:$F$12)");
    EXPECT_EQ(r.formula(3, 2, "Teilsummen"), "=SUM(Positionsteil!$F$15:$F$15)");
    EXPECT_EQ(r.formula(4, 2, "Teilsummen"), "=SUM(Positionsteil!$F$18:$F$18)");
    EXPECT_EQ(r.formula(6, 2, "Teilsummen"), "=ROUND(SUM($B$2:$B$4),2)");
    for (int row = 2; row <= 6; ++row)
        if (row != 5) {
            EXPECT_EQ(r.font(row, 1, "Teilsummen"), lv::kBlue) << row;
        }
}

TEST(Gaeb2000Areas, EveryPositionLandsBelowItsOwnHeadingAtAnyDepth) {
    // three levels, and an area that holds positions and a nested area
    const Lines bill = area("1", "Gebäude",
                            position("1000010", "direkt im Gebäude") +
                                area("11", "Rohbau",
                                     area("111", "Erdarbeiten", position("1110010", "Aushub")) +
                                         area("112", "Beton", position("1120010", "Fundament"))) +
                                position("1000020", "auch direkt im Gebäude"));
    lv::ConverterOptions o = withNotesAndSums();
    Conv r(o);
    std::string file = join(head("83", {"LVStufe:1", "LVStufe:1", "LVStufe:1", "Position:4"}) + bill + tail());
    r.go(file);
    EXPECT_EQ(r.rowsAB(),
              (Lines{"|LV-Bereich 1., Gebäude", "1.0.0.0010|*** Normalposition, Typ NNN", "|direkt im Gebäude",
                     "1.0.0.0020|*** Normalposition, Typ NNN", "|auch direkt im Gebäude", "|LV-Bereich 1.1., Rohbau",
                     "|LV-Bereich 1.1.1., Erdarbeiten", "1.1.1.0010|*** Normalposition, Typ NNN", "|Aushub",
                     "|LV-Bereich 1.1.2., Beton", "1.1.2.0010|*** Normalposition, Typ NNN", "|Fundament"}));
    EXPECT_EQ(r.column(1, 2, "Teilsummen"),
              (Lines{"LV-Bereich 1. Gebäude", "1.1.1. Erdarbeiten", "1.1.2. Beton", "", "Gesamt"}));
    EXPECT_EQ(r.formula(2, 2, "Teilsummen"), "=SUM(Positionsteil!$F$9:$F$11)");
    EXPECT_EQ(r.formula(3, 2, "Teilsummen"), "=SUM(Positionsteil!$F$15:$F$15)");
    EXPECT_TRUE(r.dlg.messages().empty());
}

// Positions outside an area start in row 8 with no heading. As subtotals are made per area, there
// is nothing to write to "Teilsummen", and the sheet goes although the option is on.
TEST(Gaeb2000Areas, PositionsOutsideAnyAreaAndMultiLineLabels) {
    Conv r(withNotesAndSums());
    r.go(tender(position("00000010") + position("00000020")));
    EXPECT_EQ(r.column(1), (Lines{"00.00.0010", "", "00.00.0020", ""}));
    EXPECT_EQ(r.tabs(), (Lines{"Positionsteil"}));  // no subtotal: "Teilsummen" is gone

    // a main area's label over two lines up to its "[end]"
    Conv r2;
    // The lines of a label are joined with nothing between them, so "Roh" and "bau " give
    // "Rohbau". A short text over several lines gets a blank at the same place.
    r2.go(tender({"#begin[LVBereich]", "[OZ]01[end]", "[Bez]Roh", "bau [end]", "#end[LVBereich]"}));
    EXPECT_EQ(r2.text(8, 2), "LV-Bereich 01., Rohbau");
}

TEST(Gaeb2000Positions, KindsMarkersAndTotals) {
    struct Case {
        Lines keys;
        const char* marker;
        bool total;
        bool notCounted;  // shown, marked, and in no sum
    } cases[] = {
        {{}, "*** Normalposition, Typ NNN", true, false},
        {{"[Bedarf][end]"}, "*** Normalposition, Typ NNN", true, false},
        {{"[Bedarf]E[end]"}, "*** Bedarfsposition ohne G-Preis, Typ NEN", false, false},
        {{"[Bedarf]M[end]"}, "*** Bedarfsposition mit G-Preis, Typ NMN", true, false},
        // an alternative shows its total as in every format
        {{"[Bedarf]A[end]"}, "*** Alternativposition, Typ ANN", true, true},
        {{"[Bedarf]G[end]"}, "*** Grundposition, Typ GNN", true, false},  // the base position counts
        {{"[Bedarf]e[end]"}, "e", false, false},
        {{"[Bedarf]Ja[end]"}, "Ja", false, false},
    };
    for (const auto& c : cases) {
        Conv r;
        r.go(tender(area("01", "Rohbau", position("01010010", "Kurz", c.keys + Lines{"[EP]12,50[end]"}))));
        const Lines& k = c.keys;
        EXPECT_EQ(r.text(9, 2), c.marker) << (k.empty() ? "" : k[0]);
        EXPECT_EQ(r.font(9, 2), lv::kRed);
        EXPECT_EQ(r.number(9, 3), 10);
        EXPECT_EQ(r.text(9, 4), "m2");
        EXPECT_EQ(r.formula(9, 5), "=ROUND($G$9*$H$9,2)");
        EXPECT_EQ(r.formula(9, 6), c.total ? "=ROUND($C$9*$E$9,2)" : "");
        EXPECT_EQ(r.ws().cell(9, 6).style->numberFormat, c.notCounted ? "(#,###,##0.00)" : "#,###,##0.00");
        EXPECT_EQ(r.ws().cell(9, 6).style->fontColor, c.notCounted ? lv::kNotCountedGrey : -1);
        EXPECT_EQ(r.number(9, 7), 12.5);  // the unit price from the file
        EXPECT_EQ(r.number(9, 8), 1);
        EXPECT_EQ(r.ws().cell(9, 7).style->fillIndex, 34);
        EXPECT_EQ(r.ws().cell(9, 8).style->fillIndex, 34);
    }
}

TEST(Gaeb2000Positions, CalculationColumnsAndRoundingVariants) {
    struct Case {
        bool calc, round;
        const char* e;
        const char* f;
    } cases[] = {
        {true, true, "=ROUND($G$9*$H$9,2)", "=ROUND($C$9*$E$9,2)"},
        {true, false, "=$G$9*$H$9", "=$C$9*$E$9"},
        {false, true, "", "=ROUND($C$9*$E$9,2)"},
        {false, false, "", "=$C$9*$E$9"},
    };
    for (const auto& c : cases) {
        lv::ConverterOptions o;
        o.calculationColumns = c.calc;
        o.roundPrices = c.round;
        Conv r(o);
        r.go(tender(area("01", "Rohbau", position("01010010", "Kurz", {"[EP]7,25[end]"}))));
        EXPECT_EQ(r.formula(9, 5), c.e);
        EXPECT_EQ(r.formula(9, 6), c.f);
        if (!c.calc) {
            EXPECT_EQ(r.number(9, 5), 0);  // the input cell starts at 0
            EXPECT_EQ(r.ws().cell(9, 5).style->fillIndex, 34);
            EXPECT_EQ(r.type(9, 7), ValueType::Empty);
        }
    }
}

TEST(Gaeb2000Positions, BidPhaseTakesThePricesFromTheFile) {
    const Lines bill =
        area("01", "Rohbau",
             position("01010010", "Kurz", {"[EP]12,50[end]", "[GB]125,00[end]"}) +
                 position("01010020", "Alternative", {"[Bedarf]A[end]", "[EP]3,00[end]", "[GB]30,00[end]"}) +
                 position("01010030", "ohne Preise"));
    Conv r(withNotesAndSums());
    r.go(tender(bill, "84"));
    EXPECT_EQ(r.formula(9, 3), "=ROUND($F$9/$E$9,3)");
    EXPECT_EQ(r.text(9, 2), "");  // no kind marker in a bid
    EXPECT_EQ(r.number(9, 5), 12.5);
    EXPECT_EQ(r.number(9, 6), 125);
    EXPECT_EQ(r.type(9, 7), ValueType::Empty);
    // an alternative shows its total, marked, but it is never counted in the sums
    EXPECT_EQ(r.number(11, 5), 3);
    EXPECT_EQ(r.number(11, 6), 30);
    EXPECT_EQ(r.ws().cell(11, 6).style->numberFormat, "(#,###,##0.00)");
    EXPECT_EQ(r.ws().cell(11, 6).style->fontColor, lv::kNotCountedGrey);
    EXPECT_EQ(r.ws().cell(9, 6).style->fontColor, -1);
    EXPECT_EQ(r.number(13, 5), 0);
    EXPECT_EQ(r.number(13, 6), 0);
    // a bid row carries no kind marker: its alternative is subtracted on its own
    EXPECT_EQ(r.formula(2, 2, "Teilsummen"), "=SUM(Positionsteil!$F$9:$F$13)-Positionsteil!$F$11");
    lv::xl::evaluateFormulas(r.wb);
    EXPECT_EQ(r.number(2, 2, "Teilsummen"), 125);
}

TEST(Gaeb2000Positions, QuantitiesInTheRegionalNotation) {
    struct Case {
        const char* menge;
        char decimal;
        double value;
        bool ok;
    } cases[] = {
        {"12.5", ',', 12.5, true},  {"12,5", ',', 12.5, true}, {"12.5", '.', 12.5, true},
        {"1.234,5", ',', 0, false}, {"", ',', 0, false},       {"viel", ',', 0, false},
    };
    for (const auto& c : cases) {
        lv::ConverterOptions o;
        o.regional.decimal = c.decimal;
        o.regional.thousands = c.decimal == ',' ? '.' : ',';
        Conv r(o);
        r.go(tender(area("01", "Rohbau", position("01010010", "Kurz", {}, {}, c.menge) + position("01010020"))));
        if (c.ok) {
            EXPECT_EQ(r.number(9, 3), c.value) << c.menge;
            EXPECT_EQ(r.text(11, 1), "01.01.0020") << c.menge;
        } else {
            // the row fails with a message; the next position follows
            EXPECT_TRUE(anyMessageContains(r,
                                           "GAEB2000-Modul \"Positionen\", Abschnitt: Position einfügen\n\n"
                                           "EConvertError : '"))
                << c.menge;
            EXPECT_EQ(r.text(9, 1), "01.01.0010") << c.menge;
            EXPECT_EQ(r.text(9, 2), "Kurz") << c.menge;  // the short text takes the failed row
            EXPECT_EQ(r.text(10, 1), "01.01.0020") << c.menge;
        }
    }
}

// Short texts are cut into pieces of 140 characters with no regard to words: 300 gives 140, 140
// and 20. Exactly 280 gives two rows and no empty third one. RTF is turned into plain text, but
// character entities such as "&#91;" stay as they are; long texts decode them.
TEST(Gaeb2000Texts, ShortTexts) {
    struct Case {
        Lines kurz;  // the lines from "[Kurztext]" on
        Lines rows;
    } cases[] = {
        {{"[Kurztext]  Mauerwerk  [end]"}, {"Mauerwerk"}},
        {{"[Kurztext]" + std::string(300, 'k') + "[end]"},
         {std::string(140, 'k'), std::string(140, 'k'), std::string(20, 'k')}},
        {{"[Kurztext]" + std::string(280, 'k') + "[end]"}, {std::string(140, 'k'), std::string(140, 'k')}},
        // over several lines: one blank between the lines, no words glued together
        {{"[Kurztext]Mauerwerk", "  aus Kalksandstein", "  24 cm[end]"}, {"Mauerwerk aus Kalksandstein 24 cm"}},
        {{"[Kurztext]{\\rtf1 Beton", "C25/30\\par}[end]"}, {"Beton C25/30"}},
        {{"[Kurztext]Beton&#91;1&#93;[end]"}, {"Beton&#91;1&#93;"}},
    };
    for (const auto& c : cases) {
        Lines pos = {"#begin[Position]", "[OZ]01010010[end]", "[Menge]1[end]", "[ME]St[end]", "#begin[Beschreibung]"};
        pos = pos + c.kurz + Lines{"#end[Beschreibung]", "#end[Position]"};
        Conv r;
        r.go(tender(area("01", "Rohbau", pos + position("01010020"))));
        Lines got;
        // The text rows end where column A has a number again, which is the next position, or
        // where B is empty. The second position is there to give the loop this border and to show
        // that the row counter went on correctly.
        for (int row = 10; !r.text(row, 2).empty() && r.text(row, 1).empty(); ++row) got.push_back(r.text(row, 2));
        EXPECT_EQ(got, c.rows) << c.kurz[0];
        EXPECT_EQ(r.ws().outlineLevel(10), 0);  // short texts are not grouped
    }
}

TEST(Gaeb2000Texts, LongTexts) {
    const std::string words = std::string(100, 'a') + " " + std::string(30, 'b') + " " + std::string(100, 'c');
    struct Case {
        const char* name;
        Lines description;
        Lines rows;
    } cases[] = {
        {"plain",
         {"[Langtext]Erste Zeile", "zweite Zeile", "dritte Zeile[end]"},
         {"Erste Zeile", "zweite Zeile", "dritte Zeile"}},
        {"rtf",
         {"[Langtext]{\\rtf1\\ansi Mauerwerk aus\\par", "Kalksandstein\\par", "{\\b fett}\\par}[end]"},
         {"Mauerwerk aus", "Kalksandstein", "fett"}},
        {"rtf words", {"[Langtext]{\\rtf1 Ende\\par", "Anfang}[end]"}, {"Ende", "Anfang"}},
        {"picture", {"[Langtext]{\\rtf1 vor{\\pict\\pngblip 89504e47{\\*\\x}}nach\\par}[end]"}, {"vornach"}},
        {"open picture", {"[Langtext]{\\rtf1 vor\\par{\\pict 0102 ohne Ende[end]"}, {"vor"}},
        {"entities", {"[Langtext]&#91;Nr&#93; kostet 100 &#128;[end]"}, {"[Nr] kostet 100 Euro"}},
        {"fields", {"[Langtext]TB61Feld61 TB60 TB81\tx\\tab y[end]"}, {"TB60 TB81x y"}},
        {"wrap",
         {"[Langtext]" + words + "[end]"},
         {std::string(100, 'a') + " " + std::string(30, 'b') + " ", std::string(100, 'c')}},
        {"no blank in 140",
         {"[Langtext]" + std::string(150, 'y') + " z[end]"},
         {std::string(140, 'y'), std::string(10, 'y') + " z"}},
        {"umlauts", {"[Langtext]{\\rtf1 Stra\\'dfe \\u8364?\\par}[end]"}, {"Straße €"}},
        {"none", {"[LangtextTB]TB61[end]"}, {}},
    };
    for (const auto& c : cases) {
        Conv r;
        r.go(tender(area("01", "Rohbau", position("01010010", "Kurz", {}, c.description) + position("01010020"))));
        Lines got;
        int row = 11;
        for (; r.text(row, 1).empty() && row <= r.ws().lastRow(); ++row) got.push_back(r.text(row, 2));
        EXPECT_EQ(got, c.rows) << c.name;
        EXPECT_EQ(r.text(row, 1), "01.01.0020") << c.name;
        // the long-text rows form one outline group, the short text stays outside
        EXPECT_EQ(r.ws().outlineLevel(10), 0) << c.name;
        for (int g = 11; g < row; ++g) EXPECT_EQ(r.ws().outlineLevel(g), 1) << c.name << " " << g;
        EXPECT_EQ(r.ws().outlineLevel(row), 0) << c.name;
        EXPECT_TRUE(r.dlg.messages().empty())
            << c.name << ": " << (r.dlg.messages().empty() ? "" : r.dlg.messages()[0]);
    }
}

TEST(Gaeb2000Texts, OnlyShortTextsWritesNoLongTextNorSubDescription) {
    lv::ConverterOptions o;
    o.onlyShortTexts = true;
    Conv r(o);
    r.go(tender(area("01", "Rohbau",
                     position("01010010", "Kurz", {}, {"[Langtext]lang[end]"}) +
                         Lines{"#begin[Position]", "[OZ]01010020[end]", "[Menge]1[end]", "#begin[UnterBeschr]",
                               "[UbNr]1[end]", "#end[UnterBeschr]", "#end[Position]"})));
    EXPECT_EQ(r.rowsAB(), (Lines{"|LV-Bereich 01., Rohbau", "01.01.0010|*** Normalposition, Typ NNN", "|Kurz",
                                 "01.01.0020|*** Normalposition, Typ NNN"}));
    for (int row = 8; row <= 12; ++row) EXPECT_EQ(r.ws().outlineLevel(row), 0);
}

TEST(Gaeb2000Texts, SubDescriptions) {
    const Lines sub1 = {"#begin[UnterBeschr]",       "[UbNr]1[end]",
                        "[Menge]5,000[end]",         "[ME]St[end]",
                        "#begin[Beschreibung]",      "[Kurztext]Tür Typ A[end]",
                        "[Langtext]Stahlzarge[end]", "#end[Beschreibung]",
                        "#end[UnterBeschr]"};
    const Lines sub2 = {"#begin[UnterBeschr]", "[UbNr]2[end]",         "[Menge]3,000[end]",
                        "[ME]St[end]",         "#begin[Beschreibung]", "[Kurztext]Tür Typ B[end]",
                        "#end[Beschreibung]",  "#end[UnterBeschr]"};
    for (bool longText : {true, false}) {
        Lines pos = {"#begin[Position]", "[OZ]01010010[end]",    "[Menge]8[end]",
                     "[ME]St[end]",      "#begin[Beschreibung]", "[Kurztext]Türen[end]"};
        if (longText) pos.push_back("[Langtext]Innentüren[end]");
        pos = pos + Lines{"#end[Beschreibung]"} + sub1 + sub2 + Lines{"#end[Position]"};
        Conv r;
        r.go(tender(area("01", "Rohbau", pos)));
        Lines expected = {"|LV-Bereich 01., Rohbau", "01.01.0010|*** Normalposition, Typ NNN", "|Türen"};
        if (longText) expected.push_back("|Innentüren");
        expected = expected + Lines{"|Unterposition: 1, Menge: 5,000 St", "|Tür Typ A", "|Stahlzarge",
                                    "|Unterposition: 2, Menge: 3,000 St", "|Tür Typ B"};
        EXPECT_EQ(r.rowsAB(), expected) << longText;
        const int subRow = longText ? 12 : 11;
        EXPECT_EQ(r.font(subRow, 2), lv::kPurple);
        // the sub-descriptions fall inside the position's text group
        for (int row = 11; row <= r.ws().lastRow(); ++row) EXPECT_EQ(r.ws().outlineLevel(row), 1) << row;
        EXPECT_TRUE(r.dlg.messages().empty());
    }
}

TEST(Gaeb2000Notes, InAllThreePlaces) {
    const Lines before = {"#begin[ZusText]",
                          "[Text]Vorbemerkung[end]",
                          "[TextRTF]{\\rtf1 Baustelle\\par Zufahrt}[end]",
                          "#end[ZusText]",
                          "#begin[Hinweis]",
                          "[Kurztext]nicht zeigen[end]",
                          "[Langtext]Allgemeiner Hinweis[end]",
                          "#end[Hinweis]"};
    const Lines inArea = {"#begin[Hinweis]",        "[Langtext]{\\rtf1 Erster\\par}[end]",
                          "#end[Hinweis]",          "#begin[Hinweis]",
                          "[Langtext]Zweiter[end]", "#end[Hinweis]"};
    Lines h = head();
    h.insert(std::find(h.begin(), h.end(), "#begin[LV]"), before.begin(), before.begin() + 4);
    h = h + Lines(before.begin() + 4, before.end());
    const std::string file =
        join(h +
             area("01", "Rohbau",
                  inArea + area("0101", "Erdarbeiten",
                                Lines{"#begin[Hinweis]", "[Langtext]Im Unterbereich[end]", "#end[Hinweis]"} +
                                    position("01010010"))) +
             tail());
    lv::ConverterOptions o;
    o.exportNotes = true;
    Conv r(o);
    r.go(file);
    EXPECT_EQ(
        r.column(1, 1, "Hinweistext"),
        // an empty row after each block before the bill, and one more when the
        // next notes block found lies inside an area
        (Lines{"Vorbemerkung", "Baustelle", "Zufahrt", "", "Allgemeiner Hinweis", "", "", "LV-Bereich 01., Rohbau",
               "Erster", "LV-Bereich 01., Rohbau", "Zweiter", "LV-Bereich 01., Rohbau", "Im Unterbereich"}));
    EXPECT_EQ(r.tabs(), (Lines{"Hinweistext", "Positionsteil"}));
    // notes never reach "Positionsteil"
    EXPECT_EQ(r.rowsAB(), (Lines{"|LV-Bereich 01., Rohbau", "|LV-Bereich 01.01., Erdarbeiten",
                                 "01.01.0010|*** Normalposition, Typ NNN", "|Kurztext"}));

    Conv off;
    off.go(file);
    EXPECT_EQ(off.tabs(), (Lines{"Positionsteil"}));
}

TEST(Gaeb2000Notes, LongNoteLinesAreWrappedAt150) {
    lv::ConverterOptions o;
    o.exportNotes = true;
    Conv r(o);
    const std::string line = std::string(160, 'h') + " " + std::string(20, 'i');
    r.go(join(head() + Lines{"#begin[Hinweis]", "[Langtext]" + line + "[end]", "#end[Hinweis]"} +
              area("01", "Rohbau", position("01000010")) + tail()));
    EXPECT_EQ(r.column(1, 1, "Hinweistext"),
              (Lines{std::string(150, 'h'), std::string(10, 'h') + " " + std::string(20, 'i')}));
}

TEST(Gaeb2000BadInput, MissingEndMarkersStopTheWalkWithAMessage) {
    struct Case {
        const char* name;
        Lines bill;
        std::string marker;
        Lines rows;
    } cases[] = {
        {"area",
         area("01", "Rohbau", position("01010010")) + Lines{"#begin[LVBereich]", "[OZ]02[end]", "[Bez]Ausbau[end]"} +
             position("02010010"),
         "#end[LVBereich]",
         {"|LV-Bereich 01., Rohbau", "01.01.0010|*** Normalposition, Typ NNN", "|Kurztext"}},
        // the nested begin takes the outer end: the outer area has none
        {"nested area",
         area("01", "Rohbau", position("01000010") + Lines{"#begin[LVBereich]", "[OZ]0101[end]", "[Bez]Erde[end]"}),
         "#end[LVBereich]",
         {}},
        {"sub-description",
         area("01", "Rohbau",
              Lines{"#begin[Position]", "[OZ]01010010[end]", "[Menge]1[end]", "#begin[UnterBeschr]", "[UbNr]1[end]",
                    "#end[Position]"} +
                  position("01010020")),
         "#end[UnterBeschr]",
         {"|LV-Bereich 01., Rohbau", "01.01.0010|*** Normalposition, Typ NNN", "01.01.0020|*** Normalposition, Typ NNN",
          "|Kurztext"}},
    };
    for (const auto& c : cases) {
        Conv r;
        r.go(tender(c.bill));
        EXPECT_EQ(r.end, ReaderEnd::Stopped) << c.name;
        EXPECT_TRUE(anyMessageContains(r, "fehlt die Endmarke \"" + c.marker + "\"")) << c.name;
        EXPECT_EQ(r.rowsAB(), c.rows) << c.name;
    }
    for (const char* marker : {"ZusText", "Hinweis"}) {
        lv::ConverterOptions o;
        o.exportNotes = true;
        Conv r(o);
        r.go(join(head() + Lines{std::string("#begin[") + marker + "]", "[Langtext]x[end]"} +
                  area("01", "Rohbau", position("01000010")) + tail()));
        EXPECT_EQ(r.end, ReaderEnd::Stopped) << marker;
        EXPECT_TRUE(anyMessageContains(r, std::string("fehlt die Endmarke \"#end[") + marker + "]\"")) << marker;
        EXPECT_EQ(r.text(9, 1), "01.00.0010") << marker;
    }
}

TEST(Gaeb2000BadInput, HostileTextsGiveMessagesNotCrashes) {
    const std::string deep = "[Langtext]{\\rtf1 " + std::string(200000, '{') + "x[end]";
    const std::string bin = "[Langtext]{\\rtf1 a\\bin999999999 b}[end]";
    const std::string binary = std::string("[Langtext]\x01\x02\xff\xfe\0\x1a", 16) + "Text[end]";
    const std::string huge = "[Langtext]" + std::string(10 * 1024 * 1024, 'w') + "[end]";
    const std::string unbalanced = "[Langtext]{\\rtf1 {{{ offen[end]";
    for (const std::string& d : {deep, bin, binary, huge, unbalanced}) {
        Conv r;
        r.go(tender(area("01", "Rohbau", position("01010010", "Kurz", {}, {d}) + position("01010020"))));
        EXPECT_EQ(r.text(9, 1), "01.01.0010");
        int row = 11;
        while (row <= r.ws().lastRow() && r.text(row, 1).empty()) ++row;
        EXPECT_EQ(r.text(row, 1), "01.01.0020");  // the next position is read
    }
    Conv r;
    r.go(tender(area("01", "Rohbau", position("01010010", "Kurz", {}, {deep}))));
    ASSERT_EQ(r.dlg.messages().size(), 1u);
    EXPECT_EQ(
        r.dlg.messages()[0].rfind("GAEB2000-Modul \"Positionen\", Abschnitt: Langtext einfügen\n\nERtfFehler : ", 0),
        0u);
}

TEST(Gaeb2000BadInput, PositionWithoutDescriptionAndCodePages) {
    // a position without "#begin[Beschreibung]" does not end the positions
    Conv r;
    r.go(tender(area("01", "Rohbau",
                     Lines{"#begin[Position]", "[OZ]01010010[end]", "[Menge]1[end]", "#end[Position]"} +
                         position("01010020", "Zweite"))));
    EXPECT_EQ(r.column(1), (Lines{"", "01.01.0010", "01.01.0020", ""}));

    // code page 1252 and UTF-8 files read alike
    const std::string utf8 = tender(area("01", "Maß", position("01010010", "Türen für Büro")));
    std::string cp1252 = utf8;
    for (auto [u, c] : {std::pair<std::string, std::string>{"ß", "\xDF"}, {"ü", "\xFC"}}) {
        for (std::size_t at = cp1252.find(u); at != std::string::npos; at = cp1252.find(u))
            cp1252.replace(at, u.size(), c);
    }
    for (const std::string& f : {utf8, "\xEF\xBB\xBF" + utf8, cp1252}) {
        Conv c;
        c.go(f);
        EXPECT_EQ(c.text(8, 2), "LV-Bereich 01., Maß");
        EXPECT_EQ(c.text(10, 2), "Türen für Büro");
    }
}

TEST(Gaeb2000BadInput, TextsLongerThanACellHoldsAreCutWithAWarning) {
    const std::string huge(10 * 1024 * 1024, 'x');
    Lines l = {"#begin[PrjInfo]", "[Bez]" + huge + "[end]", "#end[PrjInfo]", "[DP]83[end]"};
    // The fixture's head has a project section too, but the first one counts, so B1 shows the long
    // name and not "Neubau Grundschule". The same long text is also the area label, so a second
    // cell overflows, in the bill itself.
    l = l + head("83", {"LVStufe:2", "Position:4"}) + area("01", huge, position("010010")) + tail();
    Conv r;
    r.go(join(l));
    EXPECT_EQ(r.text(1, 2), std::string(32767, 'x'));
    // The limit is for the whole cell: the heading's "LV-Bereich 01., " is part of the 32,767
    // characters, so fewer of the label's own fit in.
    EXPECT_EQ(r.text(8, 2).size(), 32767u);
    EXPECT_EQ(r.text(9, 1), "01.0010");
    // One warning for B1 and one for the heading in B8. Cutting does not stop the reader: the
    // position follows in row 9 as usual.
    ASSERT_EQ(r.dlg.messages().size(), 2u);
    EXPECT_EQ(r.dlg.messages()[0],
              "--- GAEB 2000 ---\nDer Text für die Zelle B1 der Tabelle \"Positionsteil\" ist länger als die 32.767 "
              "Zeichen, die eine Zelle fasst;\ner wird dort abgeschnitten.");
}

// Runs the reader the way the rest of the program does, made by makeReader from the input kind and
// used through the common interface. A refused file must come back as a result of read and not
// already fail when the reader is made.
TEST(Gaeb2000Reader, BehindTheReaderInterface) {
    struct Case {
        std::string phase;
        lv::ReaderEnd end;
    } cases[] = {{"83", lv::ReaderEnd::Finished}, {"82", lv::ReaderEnd::Refused}};
    for (const auto& c : cases) {
        const std::string bytes = tender(area("01", "Rohbau", position("01010010")), c.phase);
        lv::RecordingDialogs dlg;
        auto reader = lv::makeReader(lv::InputKind::Gaeb2000, lv::ReaderInput{"lv.p83", bytes, {}}, dlg);
        ASSERT_TRUE(reader);
        const long lines = static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n'));
        // The maximum has to be known before read is called, so that a progress display can be set
        // up first, and it is known for a refused phase too. It is the full number of lines, as
        // this tender has none that are dropped.
        EXPECT_EQ(reader->progressMaximum(), std::optional<long>(lines));
        lv::xl::Workbook wb;
        lv::ConverterOptions opt;
        EXPECT_EQ(reader->read(wb, dlg, opt), c.end) << c.phase;
        if (c.end == lv::ReaderEnd::Finished) {
            EXPECT_EQ(wb.sheet(std::string_view("Positionsteil")).cell(9, 1).value.text, "01.01.0010");
            long last = 0;
            for (const auto& call : dlg.calls)
                if (call.kind == lv::RecordingDialogs::Kind::Progress) last = call.position;
            // The last progress reported must equal the maximum, so that the display ends full.
            // This is asked of the finished run alone, since a refusal ends before the bill is
            // walked.
            EXPECT_EQ(last, lines);
        }
    }
}

// RTF over several lines of the file: a line break is no text but ends the
// control word before it, and a blank at the start of a line is text. The
// lines stand in the file indented, as writers of GAEB 2000 files indent them.
TEST(Gaeb2000Texts, RtfOverSeveralLinesOfTheFile) {
    struct Case {
        const char* name;
        Lines description;
        Lines rows;
    } cases[] = {
        {"control word at a line end",
         {"[Langtext]{\\rtf1\\ansi", "Boden der Klassen 3 bis 5,\\line", "Aushub seitlich lagern.\\par}[end]"},
         {"Boden der Klassen 3 bis 5,", "Aushub seitlich lagern."}},
        {"paragraph at a line end",
         {"[Langtext]{\\rtf1\\ansi Wanddicke 17,5 cm,\\par", "Mörtelgruppe IIa.}[end]"},
         {"Wanddicke 17,5 cm,", "Mörtelgruppe IIa."}},
        {"other control word at a line end",
         {"[Langtext]{\\rtf1\\ansi Wanddicke 17,5 cm,\\par\\pard", "Mörtelgruppe {\\b IIa.\\b0", "}\\par}[end]"},
         {"Wanddicke 17,5 cm,", "Mörtelgruppe IIa."}},
        {"blank at the start of a line",
         {"[Langtext]{\\rtf1\\ansi\\deff0", "erste Zeile", " zweite Zeile\\par}[end]"},
         {"erste Zeile zweite Zeile"}},
        {"blanks and a tab at the start", {"[Langtext]{\\rtf1 eins", "  \tzwei}[end]"}, {"eins  zwei"}},
        {"word broken over two lines", {"[Langtext]{\\rtf1 Kalksand", "stein\\par}[end]"}, {"Kalksandstein"}},
        {"backslash before the line break", {"[Langtext]{\\rtf1 eins\\", "zwei}[end]"}, {"eins", "zwei"}},
        {"escaped character at the start", {"[Langtext]{\\rtf1\\ansi Ma\\'df", "\\'e4nge\\par}[end]"}, {"Maßänge"}},
        {"unicode with its fallback on the next line", {"[Langtext]{\\rtf1 Ma\\u223", "?e\\par}[end]"}, {"Maße"}},
        // the line break ends the control word: "\\pa" is none RTF knows
        {"control word split by the line break", {"[Langtext]{\\rtf1 eins\\pa", "r zwei}[end]"}, {"einsr zwei"}},
        // plain text: one row per line, as before
        {"plain text", {"[Langtext]erste Zeile", " zweite Zeile[end]"}, {"erste Zeile", "zweite Zeile"}},
    };
    for (const auto& c : cases) {
        Conv r;
        r.go(tender(area("01", "Rohbau", position("01010010", "Kurz", {}, c.description) + position("01010020"))));
        Lines got;
        int row = 11;
        for (; r.text(row, 1).empty() && row <= r.ws().lastRow(); ++row) got.push_back(r.text(row, 2));
        EXPECT_EQ(got, c.rows) << c.name;
        EXPECT_EQ(r.text(row, 1), "01.01.0020") << c.name;
        EXPECT_TRUE(r.dlg.messages().empty()) << c.name;
    }
}

// The same in a sub-description's long text and in the notes of an area.
TEST(Gaeb2000Texts, RtfLineBreaksInSubDescriptionsAndNotes) {
    const Lines sub = {"#begin[UnterBeschr]",  "[UbNr]1[end]",       "[Menge]5,000[end]",       "[ME]St[end]",
                       "#begin[Beschreibung]", "[Kurztext]Tür[end]", "[Langtext]{\\rtf1\\ansi", "Stahlzarge,\\line",
                       " verzinkt\\par}[end]", "#end[Beschreibung]", "#end[UnterBeschr]"};
    Lines pos = {"#begin[Position]",     "[OZ]01010010[end]",    "[Menge]8[end]",     "[ME]St[end]",
                 "#begin[Beschreibung]", "[Kurztext]Türen[end]", "#end[Beschreibung]"};
    pos = pos + sub + Lines{"#end[Position]"};
    const Lines note = {"#begin[Hinweis]", "[Langtext]{\\rtf1\\ansi", "Zufahrt nur", " werktags\\par}[end]",
                        "#end[Hinweis]"};
    lv::ConverterOptions o;
    o.exportNotes = true;
    Conv r(o);
    r.go(tender(area("01", "Rohbau", note + pos)));
    EXPECT_EQ(r.rowsAB(), (Lines{"|LV-Bereich 01., Rohbau", "01.01.0010|*** Normalposition, Typ NNN", "|Türen",
                                 "|Unterposition: 1, Menge: 5,000 St", "|Tür", "|Stahlzarge,", "|verzinkt"}));
    EXPECT_EQ(r.column(1, 1, "Hinweistext"), (Lines{"", "LV-Bereich 01., Rohbau", "Zufahrt nur werktags"}));
}

// A file cut off on its way says so, with the line it ends after; what is
// there is read.
TEST(Gaeb2000Frame, AFileWithoutItsEndMarkerEndsEarly) {
    const Lines bill = area("01", "Rohbau", position("01010010"));
    Conv cut;
    cut.go(join(head() + bill));
    EXPECT_EQ(cut.end, ReaderEnd::Finished);
    EXPECT_EQ(cut.text(9, 1), "01.01.0010");
    const std::size_t lines = (head() + bill).size();
    EXPECT_EQ(cut.dlg.messages(),
              (Lines{"Die Datei endet vorzeitig: Nach Zeile " + std::to_string(lines) +
                     " fehlt die Endmarke \"#end[GAEB]\".\nDie Datei ist vermutlich unvollständig; was nach dieser "
                     "Zeile stand, fehlt in der Arbeitsmappe."}));
    Conv whole;
    whole.go(tender(bill));
    EXPECT_TRUE(whole.dlg.messages().empty());
}

// A whole file in the shape writers of GAEB 2000 give: indented keys, RTF
// over several lines with a font table, control words at line ends and
// continuation lines that start with a blank.
TEST(Gaeb2000Texts, RtfOverSeveralLinesInAWholeFile) {
    lv::ConverterOptions o;
    o.exportNotes = true;
    Conv r(o);
    r.go(lv::readFile(std::string(LV_TEST_DATA) + "/gaeb2000/rtf_zeilen.p83"));
    ASSERT_EQ(r.end, ReaderEnd::Finished);
    EXPECT_TRUE(r.dlg.messages().empty());
    EXPECT_EQ(r.rowsAB(), (Lines{"|LV-Bereich 01., Erdarbeiten", "01.0010|*** Normalposition, Typ NNN",
                                 "|Boden ausheben", "|Boden der Klassen 3 bis 5,", "|Aushub seitlich lagern.",
                                 "|Wanddicke 17,5 cm,", "|Mörtelgruppe IIa.", "|erste Zeile zweite Zeile"}));
    EXPECT_EQ(r.column(1, 1, "Hinweistext"),
              (Lines{"", "LV-Bereich 01., Erdarbeiten", "Zufahrt nur werktags von 7 bis 17 Uhr."}));
}
