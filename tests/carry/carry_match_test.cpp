// Matching and carrying on a converted tender in memory: how each kind of
// earlier position is found, what goes into which input cell, and what
// never changes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "carry/price_carry.hpp"
#include "converter/gaeb2000_fixture.hpp"
#include "spreadsheet/formula.hpp"
#include "support/temp_dir.hpp"

using lv::carry::Match;
using lv::carry::OldPosition;

namespace {

// The new tender: one position per case.
lvtest2k::Conv converted(bool calc, bool rounded = true) {
    using namespace lvtest2k;
    lv::ConverterOptions opt;
    opt.calculationColumns = calc;
    opt.roundPrices = rounded;
    Conv c(opt);
    c.go(tender(
        area("01", "Rohbau",
             area("0101", "Erdarbeiten",
                  position("01010010", "Oberboden abtragen", {}, {"[Langtext]Langtext bleibt.[end]"}, "120.000", "m2") +
                      position("01010020", "Oberboden abtragen", {}, {}, "10.000", "m3") +
                      position("01010030", "Fundament", {}, {}, "5.000", "m3") +
                      position("01010040", "WÄNDE   glatt schalen", {}, {}, "8.000", "m2") +
                      position("01010050", "Gerüst", {}, {}, "1.000", "psch") +
                      position("01010060", "Bauzaun", {}, {}, "1.000", "psch") +
                      position("01010070", "Baustrom", {}, {}, "1.000", "psch") +
                      position("01010080", "Sand liefern", {}, {}, "3.000", "t") +
                      position("01010090", "Kies liefern", {}, {}, "4.000", "t")))));
    EXPECT_EQ(c.end, lv::ReaderEnd::Finished) << ::testing::PrintToString(c.dlg.messages());
    return c;
}

OldPosition old(std::string number, std::string text, std::string unit, std::string price, std::string base = {},
                std::string factor = {}) {
    OldPosition p;
    p.number = std::move(number);
    p.text = std::move(text);
    p.unit = std::move(unit);
    p.price = std::move(price);
    p.quantity = "1";
    p.base = std::move(base);
    p.factor = std::move(factor);
    return p;
}

int rowOf(lvtest2k::Conv& c, const std::string& oz) {
    for (int r = 8; r <= c.ws().lastRow(); ++r)
        if (c.text(r, 1) == oz) return r;
    return 0;
}

// The row of the list that names the position.
int listRow(lvtest2k::Conv& c, const std::string& oz) {
    for (int r = 2; r <= c.ws("Preisübernahme").lastRow(); ++r)
        if (c.text(r, 1, "Preisübernahme") == oz) return r;
    return 0;
}

}  // namespace

TEST(CarryMatch, EachKindOfMatchCarriesOrListsAsItShould) {
    for (const bool calc : {true, false}) {
        SCOPED_TRACE(calc ? "with calculation columns" : "without calculation columns");
        lvtest2k::Conv c = converted(calc);
        lv::carry::OldPrices olds;
        olds.set({old("01.01.0010", "oberboden ABTRAGEN", "m2", "12.5"),    // same after normalising
                  old("01.01.0020", "Oberboden abtragen", "m2", "13"),      // unit changed
                  old("01.01.0030", "Fundamente", "m2", "99"),              // text and unit changed
                  old("01.02.0040", "wände glatt schalen", "m2", "41.07"),  // renumbered, Latin-1 capitals
                  old("01.02.0050", "Gerüst", "psch", "10"), old("01.02.0051", "Gerüst", "psch", "11"),  // twice
                  old("01.02.0060", "Bauzaun", "m", "5"),      // the unit differs: no match by text
                  old("01.01.0070", "Baustrom", "psch", "0"),  // the old position has no price
                  old("01.01.0080", "Sand liefern", "t", ""),  // nor here
                  old("01.09.0010", "Abbruch", "m3", "77")},   // found no place
                 false, false);
        const lv::carry::CarryCounts n = lv::carry::carryPrices(olds, c.wb, c.opt);
        EXPECT_EQ(n.priced, 4);
        EXPECT_EQ(n.unpriced, 5);
        EXPECT_EQ(n.unused, 4);  // 0050, 0051, 0060 (by text only, and ambiguous ones), 01.09.0010

        struct Case {
            const char* oz;
            Match match;
            double price;  // 0: none carried
            const char* oldNumber;
        } cases[] = {
            {"01.01.0010", Match::Same, 12.5, "01.01.0010"},
            {"01.01.0020", Match::UnitChanged, 13, "01.01.0020"},
            {"01.01.0030", Match::BothChanged, 99, "01.01.0030"},
            {"01.01.0040", Match::ByShortText, 41.07, "01.02.0040"},
            {"01.01.0050", Match::Ambiguous, 0, ""},
            {"01.01.0060", Match::None, 0, ""},
            {"01.01.0070", Match::OldUnpriced, 0, "01.01.0070"},
            {"01.01.0080", Match::OldUnpriced, 0, "01.01.0080"},
            {"01.01.0090", Match::None, 0, ""},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.oz);
            const int r = rowOf(c, k.oz), l = listRow(c, k.oz);
            ASSERT_GT(r, 0);
            ASSERT_GT(l, 0);
            EXPECT_EQ(c.number(r, calc ? 7 : 5), k.price);
            if (calc) {
                EXPECT_EQ(c.number(r, 8), 1);
                EXPECT_EQ(c.formula(r, 5), "=ROUND($G$" + std::to_string(r) + "*$H$" + std::to_string(r) + ",2)");
            } else {
                EXPECT_EQ(c.formula(r, 5), "");
            }
            const std::string how = c.text(l, 3, "Preisübernahme");
            EXPECT_EQ(how.substr(0, lv::carry::matchText(k.match).size()), lv::carry::matchText(k.match));
            EXPECT_EQ(c.text(l, 4, "Preisübernahme"), k.oldNumber);
            const lv::xl::CellData a = c.ws().cell(r, 1);
            EXPECT_EQ(a.style->fillIndex, k.price == 0 ? lv::carry::kUnpricedFill : 0);
            // what the list shows as carried is what the workbook computes
            lv::xl::evaluateFormulas(c.wb);
            EXPECT_EQ(c.number(l, 6, "Preisübernahme"), k.price == 0 ? 0 : c.number(r, 5));
            EXPECT_EQ(c.type(l, 6, "Preisübernahme"),
                      k.price == 0 ? lv::xl::ValueType::Empty : lv::xl::ValueType::Number);
        }
        EXPECT_EQ(c.text(listRow(c, "01.01.0050"), 3, "Preisübernahme"),
                  "mehrdeutig, nicht übernommen (2 Positionen mit diesem Kurztext)");

        // Quantities, units and texts stay as the new tender has them.
        const int r = rowOf(c, "01.01.0010");
        EXPECT_EQ(c.number(r, 3), 120);
        EXPECT_EQ(c.text(r, 4), "m2");
        EXPECT_EQ(c.text(r + 1, 2), "Oberboden abtragen");
        EXPECT_EQ(c.text(r + 2, 2), "Langtext bleibt.");
        EXPECT_EQ(c.text(r, 2), "*** Normalposition, Typ NNN");
        // the sheet comes last; "Positionsteil" stays the active one
        EXPECT_EQ(c.tabs().back(), "Preisübernahme");
        EXPECT_EQ(c.wb.activeSheet().name(), "Positionsteil");
    }
}

TEST(CarryMatch, BasePriceAndFactorAreCarriedWhereTheyGiveTheSameUnitPrice) {
    for (const bool rounded : {true, false}) {
        SCOPED_TRACE(rounded ? "rounded" : "not rounded");
        lvtest2k::Conv c = converted(true, rounded);
        lv::carry::OldPrices olds;
        olds.set({old("01.01.0010", "Oberboden abtragen", "m2", "115", "100", "1.15"),
                  // typed over the formula: the unit price is the base price now
                  old("01.01.0020", "Oberboden abtragen", "m3", "12.345", "0", "1"),
                  old("01.01.0030", "Fundament", "m3", "20", "17", "1.2"),                    // 20.4 is not 20
                  old("01.01.0040", "WÄNDE glatt schalen", "m2", "10.33", "10.33333", "1")},  // only rounded
                 true, false);
        lv::carry::carryPrices(olds, c.wb, c.opt);
        lv::xl::evaluateFormulas(c.wb);
        struct Case {
            const char* oz;
            double base, factor, unitPrice;
        } cases[] = {
            {"01.01.0010", 100, 1.15, 115},
            {"01.01.0020", 12.345, 1, rounded ? 12.35 : 12.345},
            {"01.01.0030", 20, 1, 20},
            {"01.01.0040", rounded ? 10.33333 : 10.33, 1, 10.33},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.oz);
            const int r = rowOf(c, k.oz);
            EXPECT_EQ(c.number(r, 7), k.base);
            EXPECT_EQ(c.number(r, 8), k.factor);
            EXPECT_DOUBLE_EQ(c.number(r, 5), k.unitPrice);
            // the list's carried unit price is the row's, to the last bit
            EXPECT_EQ(c.number(listRow(c, k.oz), 6, "Preisübernahme"), c.number(r, 5)) << c.formula(r, 5);
        }
    }
}

TEST(CarryMatch, ABidsTextMayRunOnIntoItsLongTextAndHasNoUnit) {
    lvtest2k::Conv c = converted(true);
    lv::carry::OldPrices olds;
    olds.set({old("01.01.0010", "Oberboden abtragen Oberboden in 30 cm Stärke", "", "12.5"),
              old("01.01.0020", "Oberbodenarbeiten", "", "13"),  // not a word of its own
              old("01.02.0040", "Wände glatt schalen und reinigen", "", "41.07")},
             false, true);
    lv::carry::carryPrices(olds, c.wb, c.opt);
    EXPECT_EQ(c.text(listRow(c, "01.01.0010"), 3, "Preisübernahme"), "übernommen");
    EXPECT_EQ(c.text(listRow(c, "01.01.0020"), 3, "Preisübernahme"), "Text geändert");
    EXPECT_EQ(c.text(listRow(c, "01.01.0040"), 3, "Preisübernahme"), "über den Kurztext");
    EXPECT_EQ(c.number(rowOf(c, "01.01.0040"), 7), 41.07);
}

TEST(CarryMatch, Normalising) {
    EXPECT_EQ(lv::carry::normalised("  Wände\t GLATT  Schalen "), "wände glatt schalen");
    EXPECT_EQ(lv::carry::normalised("ÄÖÜ äöü ß"), "äöü äöü ß");
    EXPECT_EQ(lv::carry::normalised("a\xC2\xA0"
                                    "b"),
              "a b");
    EXPECT_EQ(lv::carry::normalised("×"), "×");  // the multiplication sign is no letter
}

struct CarryLoad : lv::testing::TempDirTest {
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

TEST_F(CarryLoad, ACsvGivesItsPricesAsTheyAreWritten) {
    const std::string csv = write("alt.csv",
                                  "Projektname:;Lager\n\n\n\n\n\nOrdnungszahl;Positionstext;Menge;ME;E-Preis;G-Preis;"
                                  "Basispreis;Faktor\n01.0010;*** Normalposition, Typ NNN;1.250,5;m2;1.234,56;;"
                                  "1.073,53;1,15\n;Oberboden;;;;;;\n01.0020;Aushub;3;m3;;;;\n");
    lv::carry::OldPrices olds;
    lv::RecordingDialogs dlg;
    ASSERT_TRUE(olds.load(csv, lv::RegionalSettings::german(), dlg)) << ::testing::PrintToString(dlg.messages());
    ASSERT_EQ(olds.positions().size(), 2u);
    EXPECT_TRUE(olds.hasCalculationColumns());
    const OldPosition& a = olds.positions()[0];
    EXPECT_EQ(a.number, "01.0010");
    EXPECT_EQ(a.text, "Oberboden");
    EXPECT_EQ(a.unit, "m2");
    EXPECT_EQ(a.quantity, "1250.5");
    EXPECT_EQ(a.price, "1234.56");
    EXPECT_EQ(a.base, "1073.53");
    EXPECT_EQ(a.factor, "1.15");
    EXPECT_EQ(olds.positions()[1].text, "Aushub");
    EXPECT_EQ(olds.positions()[1].price, "");
}

TEST_F(CarryLoad, AFileThePricesCannotComeFromSaysWhy) {
    struct Case {
        std::string path;
        std::string says;
    } cases[] = {
        {(dir_ / "fehlt.xlsx").string(), "Die Datei wurde nicht gefunden."},
        {write("alt.d83", "00        83\r\n"), "oder einem Angebot (.d84, .p84, .x84)"},
        {write("kaputt.xlsx", "kein zip"), "EXlsxFehler"},
        {write("leer.csv", "a;b\n"), "keine Position mit Ordnungszahl und Einheitspreis"},
        {write("alt.d84", "kein GAEB"), "Die Preise können nicht aus der Datei"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        lv::carry::OldPrices olds;
        lv::RecordingDialogs dlg;
        EXPECT_FALSE(olds.load(k.path, lv::RegionalSettings::german(), dlg));
        ASSERT_EQ(dlg.messages().size(), 1u);
        EXPECT_EQ(dlg.messages()[0].rfind("Die Preise können nicht aus der Datei " + k.path + " übernommen werden.", 0),
                  0u)
            << dlg.messages()[0];
        EXPECT_NE(dlg.messages()[0].find(k.says), std::string::npos) << dlg.messages()[0];
    }
}

TEST(CarryMatch, AListLongerThanItsSheetSaysSoAndTheCarriedPricesStay) {
    using namespace lvtest2k;
    Conv c;
    c.go(tender(area("01", "Rohbau",
                     area("0101", "Erdarbeiten",
                          position("01010010", "Oberboden abtragen", {}, {}, "120.000", "m2") +
                              position("01010020", "Aushub", {}, {}, "10.000", "m3")))));
    ASSERT_EQ(c.end, lv::ReaderEnd::Finished);
    ASSERT_LT(c.ws().lastRow(), 20);
    c.wb.countRowsBeyond(20);
    std::vector<OldPosition> many = {old("01.01.0010", "Oberboden abtragen", "m2", "12.5")};
    for (int i = 0; i < 30; ++i) many.push_back(old("02.01." + std::to_string(1000 + i), "Abbruch", "m3", "7"));
    lv::carry::OldPrices olds;
    olds.set(std::move(many), false, false);
    lv::RecordingDialogs dlg;
    const lv::ConverterRun::StepReport report = lv::carry::runStep(olds, c.opt)(c.wb, dlg);
    EXPECT_TRUE(report.incomplete);  // 01.01.0020 has no price
    EXPECT_FALSE(report.stop);
    ASSERT_EQ(dlg.messages().size(), 1u);
    EXPECT_EQ(dlg.messages()[0],
              "Das Tabellenblatt \"Preisübernahme\" braucht mehr Zeilen, als ein Tabellenblatt "
              "fasst; die Liste endet vorher, die Zählzeilen fehlen.\nDie Preise sind trotzdem "
              "vollständig übernommen.");
    EXPECT_EQ(c.number(rowOf(c, "01.01.0010"), 7), 12.5);
}
