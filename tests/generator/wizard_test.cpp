#include "generator/wizard.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/files.hpp"
#include "spreadsheet/formula.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/xml_schema.hpp"
#include "writer_support.hpp"

namespace lv {
namespace {

const std::string kAbort = "\n\nProgrammabbruch!";

using testing::TempDir;

// A priced workbook of the converter's layout in memory.
std::unique_ptr<xl::Workbook> pricedWorkbook(const std::string& firstNumber, const std::string& unitPriceText = {}) {
    auto wb = std::make_unique<xl::Workbook>();
    wb->addSheet().setName("Hinweistext");
    xl::Worksheet& ws = *wb->findSheet("Tabelle1");
    ws.setName("Positionsteil");
    ws.setText(1, 1, "Projektname:");
    ws.setText(7, 1, "Ordnungszahl");
    ws.setText(7, 2, "Positionstext");
    ws.setText(8, 1, firstNumber);
    ws.setText(8, 2, "*** Normalposition, Typ NNN");
    ws.setNumber(8, 3, 12.5);
    ws.setText(8, 4, "m2");
    if (unitPriceText.empty())
        ws.setNumber(8, 5, 12.345);
    else
        ws.setText(8, 5, unitPriceText);
    ws.setFormula(8, 6, "=ROUND($C$8*$E$8,2)", xl::Value{xl::ValueType::Number, 154.31, {}});
    ws.setText(9, 2, "Mauerwerk\r\naus\tKalksandstein");
    return wb;
}

struct WizardFixture : ::testing::Test {
    RecordingDialogs dialogs;
    BidWizard wizard{dialogs, RegionalSettings::german()};
    TempDir dir;
    void SetUp() override {
        ::setenv("SOURCE_DATE_EPOCH", "1797249600", 1);
        wizard.settings.TenderName = "Neubau";
        wizard.settings.ClientName = "Stadt";
        wizard.settings.BidderName = "Bau GmbH";
    }
    void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }
    void open(std::unique_ptr<xl::Workbook> wb) {
        wizard.settings.WorkbookPath = dir.file("mappe.xlsx");
        ASSERT_TRUE(wizard.openWorkbook(std::move(wb))) << ::testing::PrintToString(dialogs.messages());
    }
};

TEST_F(WizardFixture, PosCheckDecidesTheOutputKind) {
    auto wb = pricedWorkbook("01.02.0010");
    xl::Worksheet& ws = wb->sheet("Positionsteil");
    ws.setText(20, 1, "01.02.03.0010");
    ws.setText(21, 1, "12 345_6");
    ws.setText(22, 1, "01.A2.0010");
    ws.setText(23, 1, "...");
    ws.setNumber(24, 1, 10);
    open(std::move(wb));
    struct Case {
        int row;
        bool ok;
        OutputKind kind;
    } cases[] = {{20, true, OutputKind::P84}, {8, true, OutputKind::D84},  {21, true, OutputKind::D84},
                 {20, true, OutputKind::P84}, {22, false, OutputKind::P84}, {23, false, OutputKind::P84},
                 {1, false, OutputKind::P84}, {24, true, OutputKind::D84},  {65001, false, OutputKind::D84}};
    for (const auto& c : cases) {
        EXPECT_EQ(wizard.spin_check(c.row), c.ok) << c.row;
        EXPECT_EQ(wizard.weiter3Enabled(), c.ok);
        EXPECT_EQ(wizard.settings.Kind, c.kind) << c.row;
    }
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(WizardFixture, EntryCheckListsWhatIsMissing) {
    wizard.settings.Currency.clear();
    EXPECT_FALSE(wizard.Weiter3());
    wizard.settings = BidSettings{};
    EXPECT_FALSE(wizard.Weiter3());
    EXPECT_THAT(dialogs.messages(),
                ::testing::ElementsAre("          Es fehlen folgende Angaben:          \n\n"
                                       "          - Kurzbezeichnung der Währung\n",
                                       "          Es fehlen folgende Angaben:          \n\n"
                                       "          - Bezeichnung der Ausschreibung\n"
                                       "          - Name des Auftraggebers\n"
                                       "          - Name des Auftragnehmers\n"));
}

TEST_F(WizardFixture, Weiter3ShowsTheP84NoticeAndTheColumns) {
    open(pricedWorkbook("01.02.03.0010"));
    ASSERT_TRUE(wizard.spin_check(8));
    ASSERT_TRUE(wizard.Weiter3());
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{kP84Notice});
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(wizard.columnList, (std::vector<P>{{"Positionsnummern", "A"}, {"Positionstexte", "B"}, {"Mengen", "C"},
                                                 {"Mengeneinheiten", "D"}, {"Preise", "E und F"}}));
}

TEST_F(WizardFixture, TheTendersOwnFormatIsPreselectedWithoutTheP84Notice) {
    struct Case {
        std::string tender, firstNumber;
        OutputKind kind;
        std::vector<std::string> messages;
    } cases[] = {
        {"GAEBXML", "01.02.0010", OutputKind::X84, {}},
        {"GAEBXML", "01.02.03.0010", OutputKind::X84, {}},
        {"GAEB2000", "01.02.0010", OutputKind::P84, {}},  // a short number: no word about its length
        {"GAEB90", "01.02.0010", OutputKind::D84, {}},
        {"", "01.02.03.0010", OutputKind::P84, {kP84Notice}},
    };
    for (const auto& c : cases) {
        dialogs.calls.clear();
        auto wb = pricedWorkbook(c.firstNumber);
        TenderFacts facts;
        facts.format = c.tender;
        wb->setTenderFacts(facts);
        open(std::move(wb));
        EXPECT_EQ(wizard.settings.Tender.format, c.tender);
        ASSERT_TRUE(wizard.spin_check(8)) << c.tender;
        EXPECT_EQ(wizard.settings.Kind, c.kind) << c.tender;
        ASSERT_TRUE(wizard.Weiter3());
        EXPECT_EQ(dialogs.messages(), c.messages) << c.tender;
    }
    // A format chosen in step 3 replaces the preselection and its notice.
    dialogs.calls.clear();
    open(pricedWorkbook("01.02.03.0010"));
    ASSERT_TRUE(wizard.spin_check(8));
    wizard.chooseFormat(OutputKind::X84);
    ASSERT_TRUE(wizard.Weiter3());
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(wizard.settings.Kind, OutputKind::X84);
}

TEST_F(WizardFixture, AnXmlBidFromAWorkbookWithoutRememberedFacts) {
    open(pricedWorkbook("01.02.0010"));
    ASSERT_TRUE(wizard.spin_check(8));
    wizard.chooseFormat(OutputKind::X84);
    ASSERT_TRUE(wizard.Weiter3());
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("angebot.x84")));
    ASSERT_EQ(wizard.run().status, BidRunResult::DoneWithProblems) << ::testing::PrintToString(dialogs.messages());
    EXPECT_EQ(dialogs.messages(),
              std::vector<std::string>{
                  "Die Mappe kennt ihre Ausschreibung nicht mehr: die Angaben zur Ausschreibung in ihren "
                  "Dokumenteigenschaften fehlen (manche Tabellenprogramme verwerfen sie beim Speichern).\n\n"
                  "Das Angebot wird deshalb im Format X84 erstellt, wie gewählt; Gliederung und Kennungen werden aus "
                  "den Positionsnummern abgeleitet, nicht aus der Ausschreibung übernommen. Bitte prüfen, ob das "
                  "Angebot zur Ausschreibung passt."});
    const std::string data = readFile(dir.file("angebot.x84"));
    EXPECT_NE(data.find("<Item ID=\"I_01_02_0010\" RNoPart=\"0010\">\n"
                        "                    <Qty>12.500</Qty>\n"
                        "                    <UP>12.345</UP>\n"
                        "                    <IT>154.31</IT>\n"),
              std::string::npos)
        << data;
    EXPECT_NE(data.find("<p><span>Mauerwerk aus Kalksandstein</span></p>"), std::string::npos);
    EXPECT_EQ(testing::x84SchemaFaults(data), std::vector<std::string>{});
}

TEST_F(WizardFixture, AStoppedXmlRunLeavesNoFile) {
    auto wb = pricedWorkbook("01.02.0010");
    wb->sheet("Positionsteil").setNumber(8, 5, 12345678901.0);
    xl::evaluateFormulas(*wb);  // as saved by a program that recalculates
    open(std::move(wb));
    ASSERT_TRUE(wizard.spin_check(8));
    wizard.chooseFormat(OutputKind::X84);
    dir.write("old.x84", "bisher");
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("old.x84")));
    EXPECT_EQ(wizard.run().status, BidRunResult::Stopped);
    EXPECT_EQ(dialogs.messages(),
              std::vector<std::string>{"Der Einzelpreis 12345678901,000 in der Zeile 8 ist zu groß für die X84-Datei "
                                       "(höchstens 9999999999,999)." +
                                       kAbort});
    EXPECT_EQ(dir.names(), std::vector<std::string>{"old.x84"});
    EXPECT_EQ(readFile(dir.file("old.x84")), "bisher");
}

TEST(Number2ABC, RangeAndFault) {
    RecordingDialogs d;
    EXPECT_EQ(Number2ABC(1, d), "A");
    EXPECT_EQ(Number2ABC(26, d), "Z");
    EXPECT_EQ(Number2ABC(0, d), "");
    EXPECT_TRUE(d.calls.empty());
    EXPECT_EQ(Number2ABC(27, d), "");
    EXPECT_EQ(d.count(RecordingDialogs::Kind::Beep), 1);
    EXPECT_EQ(d.messages(), std::vector<std::string>{"Spalte nicht im gültigen Bereich"});
}

TEST_F(WizardFixture, RunWritesTheBidWithFullPricesAndOneLineTexts) {
    auto wb = pricedWorkbook("01.02.0010");
    wb->setTenderFacts(TenderFacts{.format = "GAEB90"});
    open(std::move(wb));
    ASSERT_TRUE(wizard.spin_check(8));
    ASSERT_TRUE(wizard.Weiter3());
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("angebot.d84")));
    BidRunResult r = wizard.run();
    ASSERT_EQ(r.status, BidRunResult::Done) << ::testing::PrintToString(dialogs.messages());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"angebot.d84"});
    auto lines = testing::splitLines(readFile(dir.file("angebot.d84")));
    ASSERT_EQ(lines.size(), 9u);  // the marker in B is no short text
    EXPECT_EQ(lines[6].substr(0, 36), "2301020010  00000012345 000000015431");
    EXPECT_EQ(lines[7].substr(0, 60), "26   Mauerwerk aus Kalksandstein" + std::string(28, ' '));
    EXPECT_EQ(wizard.settings.UsedRows, 9);
}

TEST_F(WizardFixture, LongFirstNumberWritesTheP84InCodePage1252) {
    auto wb = pricedWorkbook("01.02.03.0010");
    wb->setTenderFacts(TenderFacts{.format = "GAEB2000"});
    wb->sheet("Positionsteil").setText(10, 2, "Wärmedämmung");
    open(std::move(wb));
    wizard.settings.BidderName = "Bau Müller";
    ASSERT_TRUE(wizard.spin_check(8));
    ASSERT_EQ(wizard.settings.Kind, OutputKind::P84);
    ASSERT_TRUE(wizard.Weiter3());
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("angebot.p84")));
    ASSERT_EQ(wizard.run().status, BidRunResult::Done);
    const std::string data = readFile(dir.file("angebot.p84"));
    auto lines = testing::splitLines(data);
    EXPECT_EQ(lines.front(), "#begin[GAEB]");
    EXPECT_EQ(lines.back(), "#end[GAEB]");
    EXPECT_NE(data.find("[Name1]Bau M\xFCller[end]\r\n"), std::string::npos);
    EXPECT_NE(data.find("[OZ]0102030010[end]\r\n[EP]00000012,345[end]\r\n[GB]0000000154,31[end]\r\n"),
              std::string::npos);
    EXPECT_NE(data.find("[Langtext]\r\nMauerwerk aus Kalksandstein\r\nW\xE4rmed\xE4mmung[end]\r\n"), std::string::npos);
    EXPECT_EQ(data.find("***"), std::string::npos);
}

TEST_F(WizardFixture, TextInThePriceCellIsRefusedTheSameWayInEveryFormat) {
    for (const char* text : {"auf Anfrage", "12,5 €"}) {
        for (const char* name : {"a.d84", "a.p84", "a.x84"}) {
            SCOPED_TRACE(std::string(text) + " " + name);
            dialogs.calls.clear();
            open(pricedWorkbook("01.02.0010", text));
            ASSERT_TRUE(wizard.spin_check(8));
            wizard.chooseFormat(formatForFileName(name)->kind);
            ASSERT_TRUE(wizard.DateiSpeichern(dir.file(name)));
            EXPECT_EQ(wizard.run().status, BidRunResult::Stopped);
            EXPECT_EQ(dialogs.messages(),
                      std::vector<std::string>{"Das Angebot wird nicht erstellt: eine Zeile der Mappe hat einen Preis, "
                                               "der nicht stimmt.\nZeile 8: der Einzelpreis \"" +
                                               std::string(text) +
                                               "\" ist keine Zahl.\n\nBitte die Preise in der Mappe berichtigen." +
                                               kAbort});
            EXPECT_TRUE(dir.names().empty());
        }
    }
}

TEST_F(WizardFixture, StoppedRunLeavesNoFileUnderTheChosenName) {
    auto wb = pricedWorkbook("01.02.0010");
    wb->sheet("Positionsteil").setText(10, 1, "01.02.0020");
    wb->sheet("Positionsteil").setNumber(10, 3, 1);  // no unit, no price
    open(std::move(wb));
    ASSERT_TRUE(wizard.spin_check(8));
    dir.write("old.d84", "bisher");
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("old.d84")));
    EXPECT_EQ(wizard.run().status, BidRunResult::Stopped);
    EXPECT_EQ(dialogs.messages(),
              std::vector<std::string>{"Fehlende Mengeneinheit oder E-Preis in der Zeile 10" + kAbort});
    EXPECT_EQ(dir.names(), std::vector<std::string>{"old.d84"});
    EXPECT_EQ(readFile(dir.file("old.d84")), "bisher");
}

TEST_F(WizardFixture, WorkbookFaultsGiveClearMessages) {
    auto noSheet = std::make_unique<xl::Workbook>();
    wizard.settings.WorkbookPath = "m.xlsx";
    EXPECT_FALSE(wizard.openWorkbook(std::move(noSheet)));
    auto empty = std::make_unique<xl::Workbook>();
    empty->sheet(1).setName("Positionsteil");
    EXPECT_FALSE(wizard.openWorkbook(std::move(empty)));
    EXPECT_FALSE(wizard.weiter2Enabled());
    EXPECT_THAT(dialogs.messages(),
                ::testing::ElementsAre(
                    "Starten von Excel\n\nEXlsxFehler : Die Mappe m.xlsx enthält kein Tabellenblatt \"Positionsteil\".",
                    "Das Tabellenblatt \"Positionsteil\" der Mappe m.xlsx ist leer."));
}

TEST_F(WizardFixture, FilesThatAreNoWorkbooksAreRefused) {
    dir.write("text.xlsx", "Dies ist keine Mappe");
    dir.write("kaputt.xlsx", std::string("PK\x03\x04", 4) + std::string(200, '\x17'));
    dir.write("leer.csv", "");
    // A password-protected workbook: a compound file holding the encrypted package.
    const char utf16[] = "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0";
    dir.write("geschuetzt.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0') +
                                     std::string(utf16, sizeof utf16 - 1));
    for (const char* name : {"text.xlsx", "kaputt.xlsx", "fehlt.xlsx", "leer.csv", "geschuetzt.xlsx"}) {
        dialogs.calls.clear();
        EXPECT_FALSE(wizard.choose_xls(dir.file(name))) << name;
        EXPECT_FALSE(wizard.weiter2Enabled());
        ASSERT_EQ(dialogs.messages().size(), 1u) << name;
        EXPECT_NE(dialogs.messages()[0].find(name), std::string::npos) << dialogs.messages()[0];
    }
    EXPECT_NE(dialogs.messages()[0].find("verschlüsselt"), std::string::npos) << dialogs.messages()[0];
    EXPECT_EQ(dir.names().size(), 4u);  // nothing written beside the inputs
}

TEST_F(WizardFixture, CsvExportWithHeadingLines) {
    dir.write("export.csv",
              "Angebot\r\nPosition-Nr.;Text;Menge;ME;EP;GP\r\n01.0010;\"Kurz; mit Semikolon\";2;m;\"1.234,50\";"
              "\"2.469,00\"\r\n;Lang\r\n01.0020;;1;;;\r\n");
    ASSERT_TRUE(wizard.choose_xls(dir.file("export.csv")));
    ASSERT_TRUE(wizard.spin_check(3));
    EXPECT_EQ(wizard.firstPositionText(3), "01.0010");
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("export.d84")));
    EXPECT_EQ(wizard.run().status, BidRunResult::Stopped);
    EXPECT_EQ(dialogs.messages(),
              std::vector<std::string>{"Fehlende Mengeneinheit oder E-Preis in der Zeile 5" + kAbort});
}

TEST_F(WizardFixture, OutputInAMissingFolderIsRefused) {
    EXPECT_FALSE(wizard.DateiSpeichern(dir.file("fehlt/angebot.d84")));
    EXPECT_EQ(dialogs.messages(),
              std::vector<std::string>{dir.file("fehlt/angebot.d84") + " kann nicht erstellt werden!\rFehler: 2"});
    EXPECT_FALSE(wizard.weiter4Enabled());
}

// A text row holding "Position-Nr." below the first position removes the
// rows above it from the table; the first position is still read from its
// own row, and the run says it is not in the table.
TEST_F(WizardFixture, HeadingTextBelowTheFirstPositionKeepsItsRow) {
    for (const char* name : {"export.csv", "mappe.xlsx"}) {
        SCOPED_TRACE(name);
        dialogs.calls.clear();
        const std::string rows[] = {"Projektname:;Kita", "", "", "", "", "", "Ordnungszahl;Positionstext",
                                    "01.;LV-Gruppe 01", "", "01.02.0010;K;1;m;2;2", ";siehe Position-Nr. 3",
                                    "01.02.0020;K;1;m;3;3", ";Text"};
        if (std::string(name).ends_with(".csv")) {
            std::string csv;
            for (const auto& r : rows) csv += r + "\n";
            dir.write(name, csv);
        } else {
            xl::Workbook wb;
            xl::Worksheet& ws = wb.sheet(1);
            ws.setName("Positionsteil");
            int n = 1;
            for (const auto& r : rows) {
                std::size_t start = 0;
                for (int col = 1; start <= r.size() && !r.empty(); ++col) {
                    std::size_t end = r.find(';', start);
                    std::string cellText = r.substr(start, end == std::string::npos ? std::string::npos : end - start);
                    if (!cellText.empty()) ws.setText(n, col, cellText);
                    if (end == std::string::npos) break;
                    start = end + 1;
                }
                ++n;
            }
            xl::saveXlsx(wb, dir.file(name));
        }
        ASSERT_TRUE(wizard.choose_xls(dir.file(name))) << ::testing::PrintToString(dialogs.messages());
        EXPECT_EQ(wizard.firstPositionText(10), "01.02.0010");
        EXPECT_EQ(wizard.firstPositionText(12), "01.02.0020");
        EXPECT_EQ(wizard.firstPositionRow(), 10);
        ASSERT_TRUE(wizard.spin_check(10));
        ASSERT_TRUE(wizard.DateiSpeichern(dir.file("a.d84")));
        EXPECT_EQ(wizard.run().status, BidRunResult::Stopped);
        EXPECT_EQ(dialogs.messages(),
                  std::vector<std::string>{"Die erste Positionsnummer 01.02.0010 wurde im csvReader nicht gefunden." +
                                           kAbort});
        EXPECT_FALSE(fileExists(dir.file("a.d84")));
    }
}

// The first position from row 8 on: a number in A and a quantity in C.
TEST_F(WizardFixture, FirstPositionRowSkipsHeadingsAndTexts) {
    struct Case {
        std::string rowsFrom8;
        int from;
        int row;
    } cases[] = {
        {";LV-Gruppe 01\n;LV-Gruppe 01.02\n;Text\n01.02.0010;K;1;m;2;2\n", 8, 11},
        {"01.;LV-Gruppe 01\n01.02.0010;K;1;m;2;2\n", 8, 9},
        {"01.02.0010;K;1;m;2;2\n", 8, 8},
        {"01.02.0010;K;1;m;2;2\n01.02.0020;K;1;m;2;2\n", 9, 9},
        {"01.02.0010;*** Normalposition;;m;2;2\nA1;K;1;m;2;2\n...;K;1;m;2;2\n01.02.0030;K;3;m;2;2\n", 8, 11},
        {"01.;LV-Gruppe 01\n;Text\n", 8, 0},
    };
    for (const auto& c : cases) {
        dir.write("w.csv", testing::sheetCsv(c.rowsFrom8));
        ASSERT_TRUE(wizard.choose_xls(dir.file("w.csv")));
        EXPECT_EQ(wizard.firstPositionRow(c.from), c.row) << c.rowsFrom8;
    }
    // The same for a workbook read whole.
    auto wb = pricedWorkbook("01.02.0010");
    wb->sheet("Positionsteil").setText(8, 1, "01.");
    wb->sheet("Positionsteil").clear(8, 3);
    wb->sheet("Positionsteil").setText(10, 1, "01.02.0020");
    wb->sheet("Positionsteil").setNumber(10, 3, 2);
    open(std::move(wb));
    EXPECT_EQ(wizard.firstPositionRow(), 10);
}

TEST_F(WizardFixture, BidFileThatCannotBeCreatedIsRefusedInStep3) {
    const std::string tooLong = std::string(300, 'a') + ".d84";
    // The longest name the folder takes: its temporary file gets a shorter one.
    const std::string longest = std::string(251, 'b') + ".d84";
    const std::pair<std::string, int> cases[] = {
        {dir.file("fehlt/angebot.d84"), ENOENT},
        {dir.file(tooLong), ENAMETOOLONG},
        {dir.file("") , EISDIR},
    };
    for (const auto& [path, err] : cases) {
        dialogs.calls.clear();
        EXPECT_FALSE(wizard.DateiSpeichern(path));
        EXPECT_EQ(dialogs.messages(),
                  std::vector<std::string>{path + " kann nicht erstellt werden!\rFehler: " + std::to_string(err)});
        EXPECT_FALSE(wizard.weiter4Enabled());
    }
    // A name that can be created is accepted and leaves nothing behind; an
    // existing file is kept as it is.
    dialogs.calls.clear();
    EXPECT_TRUE(wizard.DateiSpeichern(dir.file("neu.d84")));
    EXPECT_TRUE(wizard.DateiSpeichern(dir.file(longest)));
    dir.write("alt.d84", "bisher");
    EXPECT_TRUE(wizard.DateiSpeichern(dir.file("alt.d84")));
    EXPECT_TRUE(wizard.weiter4Enabled());
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"alt.d84"});
    EXPECT_EQ(readFile(dir.file("alt.d84")), "bisher");
}

TEST_F(WizardFixture, MarkerInAP84TextLeavesNoFile) {
    auto wb = pricedWorkbook("01.02.03.0010");
    wb->sheet("Positionsteil").setText(9, 2, "Fuge #end[ sauber");
    open(std::move(wb));
    ASSERT_TRUE(wizard.spin_check(8));
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("a.p84")));
    EXPECT_EQ(wizard.run().status, BidRunResult::Stopped);
    EXPECT_EQ(dialogs.messages(),
              std::vector<std::string>{"Der Text in der Zeile 9 enthält \"#end[\", eine Marke der P84-Datei; die Datei "
                                       "wird nicht geschrieben." + kAbort});
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace lv
