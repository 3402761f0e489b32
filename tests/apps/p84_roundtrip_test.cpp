// A bid written by lvbid's GAEB 2000 writer converts back with its prices.
#include <gtest/gtest.h>

#include "converter/gaeb2000_fixture.hpp"
#include "generator/writer_support.hpp"
#include "spreadsheet/formula.hpp"

using namespace lv::testing;

namespace {

// Each line with a number gives number, type, quantity, unit, unit price and total in German
// notation, so 1.234,56 is 1234.56; lines with an empty first field carry the text of the position
// above. The third position has a unit price but a total of 0.
const char* const kRows =
    "01.;LV-Bereich 01. Rohbau;;;;\n"
    "01.02.03.0010;*** Normalposition, Typ NNN;12,5;m2;12,50;156,25\n"
    ";Mauerwerk aus Kalksandstein;;;;\n"
    ";Wanddicke 24 cm;;;;\n"
    "01.02.03.0020;*** Normalposition, Typ NNN;3;St;1.234,56;3.703,68\n"
    ";Türzarge für Büroräume;;;;\n"
    "01.02.03.0030;*** Bedarfsposition ohne G-Preis, Typ NEN;45,5;m3;23,10;0\n";

std::string bidOf(const std::string& csv) {
    WriterRun r;
    runWriter<lv::p84::P84Writer>(r, csv, defaultSettings(), "01.02.03.0010");
    EXPECT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    return r.out.data;
}

}  // namespace

TEST(P84RoundTrip, ABidConvertsBackWithItsPrices) {
    const std::string bid = bidOf(sheetCsv(kRows));
    lvtest2k::Conv c;
    c.go(bid);
    ASSERT_EQ(c.end, lv::ReaderEnd::Finished) << ::testing::PrintToString(c.dlg.messages());
    EXPECT_TRUE(c.dlg.messages().empty()) << ::testing::PrintToString(c.dlg.messages());
    EXPECT_EQ(c.reader->ExchangePhase, "84");
    lv::xl::evaluateFormulas(c.wb);

    struct Row {
        const char* oz;
        double ep, gb, qty;
    } rows[] = {{"01.02.03.0010", 12.5, 156.25, 12.5}, {"01.02.03.0020", 1234.56, 3703.68, 3}};
    int r = 8;
    for (const Row& row : rows) {
        while (r <= c.ws().lastRow() && c.text(r, 1) != row.oz) ++r;
        ASSERT_LE(r, c.ws().lastRow()) << row.oz;
        EXPECT_EQ(c.number(r, 5), row.ep) << row.oz;
        EXPECT_EQ(c.number(r, 6), row.gb) << row.oz;
        EXPECT_EQ(c.formula(r, 3), "=ROUND($F$" + std::to_string(r) + "/$E$" + std::to_string(r) + ",3)");
        EXPECT_DOUBLE_EQ(c.number(r, 3), row.qty) << row.oz;
    }
    EXPECT_EQ(c.rowsAB(),
              (lvtest2k::Lines{"|LV-Bereich 01., *", "01.02.03.0010|", "|Mauerwerk aus Kalksandstein",
                               "|Wanddicke 24 cm", "01.02.03.0020|", "|Türzarge für Büroräume", "01.02.03.0030|"}));

    // every price of the bid file is in the workbook
    EXPECT_EQ(c.number(14, 5), 23.1);
    EXPECT_EQ(c.number(14, 6), 0);
}
