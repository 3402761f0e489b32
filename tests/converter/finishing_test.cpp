// The finishing of the workbook: status texts in their order, the shorter
// finishing after a stop, and subtotal lines of a group without heading.
#include <gtest/gtest.h>

#include "gaeb90_fixture.hpp"

using namespace lvtest;
using lv::xl::ValueType;

TEST(Finishing, StatusTextsInOrder) {
    lv::ConverterOptions o;
    o.exportNotes = o.subtotalSheet = true;
    Conv r(o);
    r.dlg.answers = {true};
    r.go(file(std::vector<std::string>{Rec("T0"), Rec("T1").at(3, "Regel")} + head("83", "1122PPPPI") +
              std::vector<std::string>{rec11("01"), rec12("A"), rec21("01000010", "NNN", "00000001000", "St"),
                                       rec31("01"), "ZZ"}));
    ASSERT_EQ(r.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(r.dlg.statuses(), (std::vector<std::string>{
                                    "Formatiere das Tabellenblatt \"Hinweistext\"..",
                                    "Formatiere das Tabellenblatt \"Fehlerhafte Zeilen\"..",
                                    "Formatiere das Tabellenblatt \"Regelungen\"..",
                                    "Layout-Formatierung..",
                                    "Formatiere das Tabellenblatt \"Positionsteil\"..",
                                    "Konvertierung abgeschlossen..",
                                }));
}

TEST(Finishing, AfterAStopSideSheetsAreFittedAndSubtotalsFormatted) {
    lv::ConverterOptions o;
    o.exportNotes = o.subtotalSheet = true;
    o.logFaultyLines = false;
    Conv r(o);
    r.go(file(head("83", "1122PPPPI") + std::vector<std::string>{rec11("01"), rec12("Rohbau"),
                                                                 rec21("01000010", "NNN", "00000001000", "St"),
                                                                 rec31("01"), "XY"}));
    ASSERT_EQ(r.end, lv::ReaderEnd::Stopped);
    auto& ts = r.ws("Teilsummen");
    EXPECT_EQ(ts.columnWidth(2), 10);
    EXPECT_EQ(ts.effectiveStyle(2, 2).align, lv::xl::HAlign::Right);
    EXPECT_EQ(ts.selectedCell().row, 2);
    EXPECT_EQ(r.type(3, 1, "Teilsummen"), ValueType::Empty);  // no "Gesamt" after a stop
    EXPECT_EQ(r.type(4, 1, "Teilsummen"), ValueType::Empty);
    EXPECT_GT(r.ws("Hinweistext").columnWidth(1), 0);
    EXPECT_EQ(r.ws().pageSetup().zoom, 100);  // the page layout is not applied after a stop
}

TEST(Subtotals, GroupEndWithoutHeadingKeepsTheRowForTheNextLine) {
    lv::ConverterOptions o;
    o.subtotalSheet = true;
    Conv r(o);
    // group 01 has no name record: no area start, so its line is overwritten by the next one
    r.go(file(head("83", "11PPPP  I") +
              std::vector<std::string>{rec11("01"), rec21("010010", "NNN", "00000001000", "St"), rec31("01"),
                                       rec11("02"), rec12("Ausbau"), rec21("020010", "NNN", "00000001000", "St"),
                                       rec31("02")}));
    EXPECT_EQ(lv::trimTrailingBlanks(r.text(2, 1, "Teilsummen")), "LV-Gruppe 02 - Ausbau");
    EXPECT_EQ(r.formula(2, 2, "Teilsummen"), "=SUM(Positionsteil!$F$10:$F$10)");
    EXPECT_EQ(r.text(4, 1, "Teilsummen"), "Gesamt");
    EXPECT_EQ(r.formula(4, 2, "Teilsummen"), "=ROUND(SUM($B$2:$B$2),2)");
}

TEST(Phases, Phase84BlankTotalKeepsTheRowsApart) {
    // A bid position without total (e.g. a need position) must not make the
    // next position overwrite its row.
    Conv r;
    r.go(file(head("84") +
              std::vector<std::string>{
                  Rec("23").at(3, "012345").at(12, "000000012").at(21, "500"),
                  Rec("23").at(3, "012346").at(12, "000000002").at(21, "000").at(25, "0000000010").at(35, "00")}));
    EXPECT_TRUE(r.dlg.messages().empty());
    EXPECT_EQ(r.text(8, 1), "01.2345");
    EXPECT_EQ(r.number(8, 5), 12.5);
    EXPECT_EQ(r.type(8, 6), ValueType::Empty);
    EXPECT_EQ(r.text(9, 1), "01.2346");
    EXPECT_EQ(r.formula(9, 3), "=ROUND($F$9/$E$9,3)");
    EXPECT_EQ(r.number(9, 6), 10);
}

TEST(ContractRules, OnlyTheFirstSeventyCharactersAreCleaned) {
    Conv r;
    r.dlg.answers = {true};
    // quotes at body positions 69, 70 and 71, a tab at 72: the quote at 69
    // grows into two apostrophes, pushing the one from 70 to position 71,
    // where nothing is examined any more; the tab falls off the end
    const std::string body = std::string(68, 'x') + "\"\"" + "\"\t";
    r.go(file(std::vector<std::string>{Rec("T0"), Rec("T1").at(3, body)} + head()));
    ASSERT_EQ(r.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(r.text(1, 1, "Regelungen"), std::string(68, 'x') + "''" + "\"\"");
}
