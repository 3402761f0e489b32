#include "generator/price_check.hpp"

#include <gtest/gtest.h>

#include "generator/wizard.hpp"
#include "platform/files.hpp"
#include "spreadsheet/formula.hpp"
#include "support/temp_dir.hpp"
#include "writer_support.hpp"
#include "x84_schema.hpp"

namespace lv {
namespace {

const std::string kAbort = "\n\nProgrammabbruch!";

TEST(ReadPriceNumber, NumbersAndTexts) {
    struct Case {
        const char* text;
        char decimal;
        bool number;
        const char* intDigits;
        const char* fracDigits;
        bool negative;
    } cases[] = {
        {"12,5", ',', true, "12", "5", false},
        {"1.234,50", ',', true, "1234", "50", false},
        {"\"2.469,00\"", ',', true, "2469", "00", false},
        {" -3 ", ',', true, "3", "", true},
        {"14,287.50", '.', true, "14287", "50", false},
        {"11.43", '.', true, "11", "43", false},
        {"abc", ',', false, "", "", false},
        {"12,5 €", ',', false, "", "", false},
        {"1,2,3", ',', false, "", "", false},
        {"-", ',', false, "", "", false},
        {"1.2,5.0", ',', false, "", "", false},
        {".5", ',', false, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = gen::readPriceNumber(c.text, c.decimal, c.decimal == ',' ? '.' : ',');
        ASSERT_EQ(d.has_value(), c.number);
        if (!d) continue;
        EXPECT_EQ(d->intDigits, c.intDigits);
        EXPECT_EQ(d->fracDigits, c.fracDigits);
        EXPECT_EQ(d->negative, c.negative);
    }
}

PositionTable csvTable(const std::string& text) {
    PositionTable t;
    loadFromCsv(t, text, ';');
    return t;
}

TEST(CsvDecimal, FoundFromTheNumbersOrRefused) {
    struct Case {
        const char* rows;
        std::optional<char> decimal;
        const char* why;
    } cases[] = {
        {"01.0010;Beton;1250.000;m3;11.43;14287.50\n", '.', ""},
        {"01.0010;Beton;1250,000;m3;11,43;14.287,50\n", ',', ""},
        {"01.0010;Beton;2;m3;1,234.50;2,469.00\n", '.', ""},
        {"01.0010;Beton;1250;m3;1.250.000;2\n", ',', ""},
        {"01.0010;Beton;0.250;m3;4;1\n", '.', ""},
        {"01.0010;Beton;2;m3;3;6\n", ';', ""},  // no separator: the regional one
        {"01.0010;Beton;1250.000;m3;11,43;14287,50\n01.0020;Sand;1.5;t;2;3\n", std::nullopt,
         "Die Zahlen der CSV-Datei sind mit Punkt und mit Komma als Dezimalzeichen geschrieben (Zeile 1: "
         "\"1250.000\", Zeile 1: \"11,43\"); welche Zahl was bedeutet, ist nicht zu erkennen."},
        {"01.0010;Beton;1.250;m3;2;2.500\n", std::nullopt,
         "In der CSV-Datei ist nicht zu erkennen, ob der Punkt oder das Komma das Dezimalzeichen ist (Zeile 1: "
         "\"1.250\"). Bitte die Mappe mit Nachkommastellen bei Menge und Preisen speichern."},
        // texts of other columns and rows without a position number do not count
        {"Summe;1,5;x;y;1.5;2.5\n01.0010;Fl.1,2;2;m;3,5;7,00\n", ',', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        std::string why;
        EXPECT_EQ(gen::csvDecimal(csvTable(c.rows), ';', why), c.decimal);
        EXPECT_EQ(why, c.why);
    }
}

struct PriceRun : ::testing::Test {
    RecordingDialogs dialogs;
    BidWizard wizard{dialogs, RegionalSettings::german()};
    testing::TempDir dir{"lvbid_price_check"};
    void SetUp() override { ::setenv("SOURCE_DATE_EPOCH", "1797249600", 1); }
    void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }

    // The CSV's bid in the format of `output`; the run's status.
    BidRunResult::Status run(const std::string& csv, const std::string& output) {
        dialogs.calls.clear();
        std::filesystem::remove(dir.file(output));
        dir.write("mappe.csv", "Position-Nr.;Text;Menge;ME;EP;GP\n" + csv);
        if (!wizard.choose_xls(dir.file("mappe.csv"))) return BidRunResult::Stopped;
        wizard.settings.TenderName = "Neubau";
        wizard.settings.ClientName = "Stadt";
        wizard.settings.BidderName = "Bau GmbH";
        EXPECT_TRUE(wizard.spin_check(2));
        wizard.chooseFormat(formatForFileName(output)->kind);
        EXPECT_TRUE(wizard.Weiter3());
        EXPECT_TRUE(wizard.DateiSpeichern(dir.file(output)));
        return wizard.run().status;
    }
};

TEST_F(PriceRun, ACsvWithDecimalPointsGivesTheRightBid) {
    // 1250 × 11.43 + 10 × 0.5 = 14,292.50, not 1,250,000 × 1143
    const std::string csv = "01.0010;Beton;1250.000;m3;11.43;14287.50\n01.0020;Sand;10.000;t;0.50;5.00\n";
    ASSERT_EQ(run(csv, "a.d84"), BidRunResult::Done) << ::testing::PrintToString(dialogs.messages());
    const std::string d84 = readFile(dir.file("a.d84"));
    EXPECT_NE(d84.find("23010010    00000011430 000001428750"), std::string::npos) << d84;
    EXPECT_NE(d84.find("23010020    00000000500 000000000500"), std::string::npos) << d84;
    ASSERT_EQ(run(csv, "a.x84"), BidRunResult::Done) << ::testing::PrintToString(dialogs.messages());
    const std::string x84 = readFile(dir.file("a.x84"));
    EXPECT_NE(x84.find("<Qty>1250.000</Qty>"), std::string::npos);
    EXPECT_NE(x84.find("<UP>11.430</UP>"), std::string::npos);
    EXPECT_NE(x84.find("<IT>14287.50</IT>"), std::string::npos);
    EXPECT_NE(x84.find("<Total>14292.50</Total>"), std::string::npos) << x84;
    EXPECT_EQ(testing::x84SchemaFaults(x84), std::vector<std::string>{});
}

TEST_F(PriceRun, ACsvMixingPointAndCommaIsRefused) {
    EXPECT_EQ(run("01.0010;Beton;1250.000;m3;11,43;14287,50\n", "a.d84"), BidRunResult::Stopped);
    EXPECT_EQ(dialogs.messages(),
              std::vector<std::string>{"Die Datei " + dir.file("mappe.csv") +
                                       " wird nicht gelesen.\n\nDie Zahlen der CSV-Datei sind mit Punkt und mit "
                                       "Komma als Dezimalzeichen geschrieben (Zeile 2: \"1250.000\", Zeile 2: "
                                       "\"11,43\"); welche Zahl was bedeutet, ist nicht zu erkennen."});
    EXPECT_FALSE(wizard.weiter2Enabled());
}

TEST_F(PriceRun, RowsThatCannotBeRightStopEveryFormatBeforeAnyFile) {
    struct Case {
        const char* rows;
        const char* fault;
    } cases[] = {
        {"01.0010;K;2;m;3,00;7,00\n",
         "Zeile 2: der Gesamtpreis 7,00 ist nicht Menge × Einzelpreis: 2 × 3,00 ergibt 6,00."},
        {"01.0010;K;1250,000;m3;12,3456;15432,00\n",
         "Zeile 2: der Einzelpreis 12,3456 hat mehr als 3 Nachkommastellen, die Angebotsdatei trägt nur 3; bitte in "
         "der Mappe runden."},
        {"01.0010;K;2;m;abc;6,00\n", "Zeile 2: der Einzelpreis \"abc\" ist keine Zahl."},
        {"01.0010;K;2;m;3,00;sechs\n", "Zeile 2: der Gesamtpreis \"sechs\" ist keine Zahl."},
        {"01.0010;K;2;m;;6,00\n", "Zeile 2: der Gesamtpreis 6,00 ist nicht Menge × Einzelpreis: 2 × 0 ergibt 0,00."},
        // half a cent rounds away from zero, as ROUND does: 0,005 × 3 = 0,015 -> 0,02
        {"01.0010;K;3;m;0,005;0,01\n",
         "Zeile 2: der Gesamtpreis 0,01 ist nicht Menge × Einzelpreis: 3 × 0,005 ergibt 0,02."},
    };
    for (const Case& c : cases) {
        for (const char* output : {"a.d84", "a.p84", "a.x84"}) {
            SCOPED_TRACE(std::string(c.rows) + output);
            EXPECT_EQ(run(c.rows, output), BidRunResult::Stopped);
            EXPECT_EQ(dialogs.messages(),
                      std::vector<std::string>{"Das Angebot wird nicht erstellt: eine Zeile der Mappe hat einen Preis, "
                                               "der nicht stimmt.\n" +
                                               std::string(c.fault) + "\n\nBitte die Preise in der Mappe berichtigen." +
                                               kAbort});
            EXPECT_FALSE(fileExists(dir.file(output)));
        }
    }
}

TEST_F(PriceRun, EveryFaultyRowIsNamedOnce) {
    std::string csv = "01.0010;K;2;m;3,00;6,00\n";
    for (int i = 0; i < 12; ++i) csv += "01.00" + std::to_string(20 + i) + ";K;1;m;1,00;2,00\n";
    EXPECT_EQ(run(csv, "a.d84"), BidRunResult::Stopped);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const std::string m = dialogs.messages()[0];
    EXPECT_EQ(m.substr(0, 85), "Das Angebot wird nicht erstellt: 12 Zeilen der Mappe haben Preise, die nicht stimmen.");
    EXPECT_EQ(m.find("Zeile 2:"), std::string::npos);
    EXPECT_NE(m.find("\nZeile 3: der Gesamtpreis 2,00"), std::string::npos);
    EXPECT_NE(m.find("\nZeile 12: "), std::string::npos);
    EXPECT_EQ(m.find("\nZeile 13: "), std::string::npos);
    EXPECT_NE(m.find("\n… und 2 weitere Zeilen."), std::string::npos);
}

TEST_F(PriceRun, RightRowsPassAndNegativePricesWarnNamingTheRow) {
    // 1,5 × 2,335 = 3,5025 -> 3,50
    const std::string ok = "01.0010;K;1,5;m;2,335;3,50\n01.0030;K;2;m;1.000,00;2.000,00\n";
    for (const char* output : {"a.d84", "a.p84", "a.x84"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(run(ok, output), BidRunResult::Done) << ::testing::PrintToString(dialogs.messages());
        EXPECT_TRUE(dialogs.messages().empty());
        EXPECT_EQ(run("01.0010;K;2;m;-5,00;-10,00\n01.0020;K;1;m;30;30\n", output), BidRunResult::DoneWithProblems);
        EXPECT_EQ(dialogs.messages(),
                  std::vector<std::string>{"Eine Position hat einen negativen Preis:\nZeile 2: Einzelpreis -5,00, "
                                           "Gesamtpreis -10,00\n\nDas Angebot wird mit diesen Preisen erstellt."});
        EXPECT_TRUE(fileExists(dir.file(output)));
    }
}

// A workbook of the converter's layout whose price formulas hold results
// no recalculation gave: E from the calculation columns G × H, F from C × E.
std::unique_ptr<xl::Workbook> staleWorkbook() {
    auto wb = std::make_unique<xl::Workbook>();
    xl::Worksheet& ws = *wb->findSheet("Tabelle1");
    ws.setName("Positionsteil");
    ws.setText(7, 1, "Ordnungszahl");
    const xl::Value none{};
    auto number = [](double v) { return xl::Value{xl::ValueType::Number, v, {}}; };
    for (int r = 8; r <= 10; ++r) {
        ws.setText(r, 1, "01.00" + std::to_string(r) + "0");
        ws.setNumber(r, 3, 1250);
        ws.setText(r, 4, "m3");
        ws.setNumber(r, 7, 17.31);
        ws.setNumber(r, 8, 1);
    }
    // row 8 as it was before the price changed, row 9 without results,
    // row 10 right
    ws.setFormula(8, 5, "=ROUND($G$8*$H$8,2)", number(17.35));
    ws.setFormula(8, 6, "=ROUND($C$8*$E$8,2)", number(21687.5));
    ws.setFormula(9, 5, "=ROUND($G$9*$H$9,2)", none);
    ws.setFormula(9, 6, "=ROUND($C$9*$E$9,2)", none);
    ws.setFormula(10, 5, "=ROUND($G$10*$H$10,2)", number(17.31));
    ws.setFormula(10, 6, "=ROUND($C$10*$E$10,2)", number(21637.5));
    TenderFacts facts;
    facts.format = "GAEB90";
    wb->setTenderFacts(facts);
    return wb;
}

TEST_F(PriceRun, PriceFormulasAreComputedAndTheStaleResultsCounted) {
    // (files of programs that do not recalculate: foreign_workbook_test)
    {
        {
            wizard.settings.WorkbookPath = dir.file("mappe.xlsx");
            ASSERT_TRUE(wizard.openWorkbook(staleWorkbook()));
        }
        wizard.settings.TenderName = "Neubau";
        wizard.settings.ClientName = "Stadt";
        wizard.settings.BidderName = "Bau GmbH";
        ASSERT_TRUE(wizard.spin_check(8));
        ASSERT_TRUE(wizard.Weiter3());
        ASSERT_TRUE(wizard.DateiSpeichern(dir.file("a.d84")));
        EXPECT_EQ(wizard.run().status, BidRunResult::DoneWithProblems);
        EXPECT_EQ(dialogs.messages(),
                  std::vector<std::string>{
                      "Die Mappe wurde ohne Neuberechnung gespeichert: von 6 Preisformeln (Spalten C, E, F und G) 2 "
                      "Ergebnisse fehlten, 2 Ergebnisse waren veraltet.\n\nDas Angebot wird mit den Preisen erstellt, "
                      "die lvbid aus Mengen und Preisen selbst berechnet hat. Bitte die Mappe in einem "
                      "Tabellenprogramm öffnen, neu berechnen und prüfen."});
        const std::string d84 = readFile(dir.file("a.d84"));
        for (const char* row : {"23010080    ", "23010090    ", "230100100   "})
            EXPECT_NE(d84.find(std::string(row) + "00000017310 000002163750"), std::string::npos) << row << d84;
    }
}

TEST_F(PriceRun, AMarkupsSumPercentageAndAmountAreComputedToo) {
    // saved without recalculation after the prices and the percentage were typed in
    auto wb = std::make_unique<xl::Workbook>();
    xl::Worksheet& ws = *wb->findSheet("Tabelle1");
    ws.setName("Positionsteil");
    ws.setText(7, 1, "Ordnungszahl");
    const xl::Value zero{xl::ValueType::Number, 0, {}};
    for (int r = 8; r <= 9; ++r) {
        ws.setText(r, 1, "01.00" + std::to_string(r) + "0");
        ws.setText(r, 2, "*** Normalposition");
        ws.setNumber(r, 3, r == 8 ? 10 : 3);
        ws.setText(r, 4, "m");
        ws.setNumber(r, 7, r == 8 ? 12.5 : 7.25);
        ws.setNumber(r, 8, 1);
        ws.setFormula(r, 5, "=ROUND($G$" + std::to_string(r) + "*$H$" + std::to_string(r) + ",2)", zero);
        ws.setFormula(r, 6, "=ROUND($C$" + std::to_string(r) + "*$E$" + std::to_string(r) + ",2)", zero);
    }
    ws.setText(10, 1, "01.0100");
    ws.setText(10, 2, "*** Zuschlagsposition");
    ws.setFormula(10, 3, "=SUM($F$8:$F$9)", zero);
    ws.setText(10, 4, "%");
    ws.setFormula(10, 5, "=$G$10", zero);
    ws.setNumber(10, 7, 3.5);
    ws.setFormula(10, 6, "=ROUND($C$10*$E$10/100,2)", zero);
    TenderFacts facts;
    facts.format = "GAEBXML";
    wb->setTenderFacts(facts);
    wizard.settings.WorkbookPath = dir.file("mappe.xlsx");
    ASSERT_TRUE(wizard.openWorkbook(std::move(wb)));
    wizard.settings.TenderName = "Neubau";
    wizard.settings.ClientName = "Stadt";
    wizard.settings.BidderName = "Bau GmbH";
    ASSERT_TRUE(wizard.spin_check(8));
    ASSERT_TRUE(wizard.Weiter3());
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("a.x84")));
    const auto result = wizard.run();
    EXPECT_EQ(result.status, BidRunResult::DoneWithProblems);  // the stale results are said
    const std::string x84 = readFile(dir.file("a.x84"));
    // 125.00 + 21.75 = 146.75; 3.5 % of it 5.13625
    EXPECT_NE(x84.find("<ITMarkup>146.75</ITMarkup>"), std::string::npos) << x84;
    EXPECT_NE(x84.find("<Markup>3.500000</Markup>"), std::string::npos) << x84;
    EXPECT_NE(x84.find("<IT>5.14</IT>"), std::string::npos) << x84;
    EXPECT_EQ(result.summary.netCents, 14675 + 514);
}

}  // namespace
}  // namespace lv
