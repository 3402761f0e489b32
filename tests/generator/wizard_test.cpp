#include "generator/wizard.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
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
// What a converted tender's workbook remembers: its format.
TenderFacts factsOf(const char* format) {
    TenderFacts f;
    f.format = format;
    return f;
}

// A priced workbook of the converter's layout in memory.
std::unique_ptr<xl::Workbook> pricedWorkbook(const std::string& firstNumber, const std::string& unitPriceText = {}) {
    // Row 8 holds the position, with number, text, quantity, unit, unit price and total in A to F;
    // row 9 is its long text, with B alone filled. Tests overwrite these cells or add rows further
    // down.
    auto wb = std::make_unique<xl::Workbook>();
    wb->addSheet().setName("Hinweistext");
    // Needs a new workbook to bring a sheet named "Tabelle1", since the result of findSheet is
    // dereferenced directly.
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
    // The formula cell carries its result along: 12.5 * 12.345 = 154.3125, rounded to 154.31. The
    // result stays the same when the price in E is given as text.
    ws.setFormula(8, 6, "=ROUND($C$8*$E$8,2)", xl::Value{xl::ValueType::Number, 154.31, {}});
    ws.setText(9, 2, "Mauerwerk\r\naus\tKalksandstein");
    return wb;
}

// Members are built in the order of declaration, so dialogs must stand before wizard, whose
// initializer takes it. GoogleTest builds a new fixture for each test, so settings and recorded
// calls do not carry over.
struct WizardFixture : ::testing::Test {
    RecordingDialogs dialogs;
    BidWizard wizard{dialogs, RegionalSettings::german()};
    TempDir dir;
    // Fixes the date at 1797249600 s, which is 20801.5 days after 1 January 1970: noon UTC on 14
    // December 2026. TearDown removes the variable so that later tests in the process do not
    // inherit it.
    void SetUp() override {
        ::setenv("SOURCE_DATE_EPOCH", "1797249600", 1);
        wizard.settings.TenderName = "Neubau";
        wizard.settings.ClientName = "Stadt";
        wizard.settings.BidderName = "Bau GmbH";
    }
    void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }
    // The path is just a name: the workbook is handed over in memory and no file is written under
    // it, so dir.names() can be compared with the output alone. A failed ASSERT ends this helper,
    // not the calling test.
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
    } cases[] = {{20, true, OutputKind::P84}, {8, true, OutputKind::D84},   {21, true, OutputKind::D84},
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
    EXPECT_THAT(dialogs.messages(), ::testing::ElementsAre("          Es fehlen folgende Angaben:          \n\n"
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
    EXPECT_EQ(wizard.columnList, (std::vector<P>{{"Positionsnummern", "A"},
                                                 {"Positionstexte", "B"},
                                                 {"Mengen", "C"},
                                                 {"Mengeneinheiten", "D"},
                                                 {"Preise", "E und F"}}));
}

TEST_F(WizardFixture, TheTendersOwnFormatIsPreselectedWithoutTheP84Notice) {
    struct Case {
        std::string tender, firstNumber;
        OutputKind kind;
        std::vector<std::string> messages;
    } cases[] = {
        {"GAEBXML", "01.02.0010", OutputKind::X84, {}},  {"GAEBXML", "01.02.03.0010", OutputKind::X84, {}},
        {"GAEB2000", "01.02.0010", OutputKind::P84, {}},  // a short number: no word about its length
        {"GAEB90", "01.02.0010", OutputKind::D84, {}},   {"", "01.02.03.0010", OutputKind::P84, {kP84Notice}},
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

// Columns 1 to 26 have letters. 0 gives an empty string in silence, 27 gives the same string with
// a beep and a message; the check of calls between them keeps the two apart.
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
    wb->setTenderFacts(factsOf("GAEB90"));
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
    wb->setTenderFacts(factsOf("GAEB2000"));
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
            EXPECT_EQ(
                dialogs.messages(),
                std::vector<std::string>{"Das Angebot wird nicht erstellt: eine Zeile der Mappe hat einen Preis, "
                                         "der nicht stimmt.\nZeile 8: der Einzelpreis \"" +
                                         std::string(text) +
                                         "\" ist keine Zahl.\n\nBitte die Preise in der Mappe berichtigen." + kAbort});
            EXPECT_TRUE(dir.names().empty());
        }
    }
}

TEST_F(WizardFixture, StoppedRunLeavesNoFileUnderTheChosenName) {
    auto wb = pricedWorkbook("01.02.0010");
    // Row 10 has a number and a quantity but neither unit nor price. That stops the run, whereas
    // text in a price cell is reported and passed on as 0.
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
    // The two faults reach the user differently: the missing sheet as an EXlsxFehler under the
    // heading "Starten von Excel", the empty sheet as a plain message. WorkbookPath is set by hand
    // because both texts quote it.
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
    // Begins with the signature of a ZIP archive, the container of an xlsx file, and goes on with
    // filler, so a look at the first bytes is not enough to refuse it.
    dir.write("kaputt.xlsx", std::string("PK\x03\x04", 4) + std::string(200, '\x17'));
    dir.write("leer.csv", "");
    // A password-protected workbook: a compound file holding the encrypted package.
    const char utf16[] = "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0";
    // 8 + 504 bytes fill a 512-byte header, and the UTF-16 name follows. The lengths are explicit
    // because a string built from a plain pointer would end at the first zero byte; sizeof - 1
    // drops the terminator but keeps the zero of the last letter.
    dir.write("geschuetzt.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0') +
                                     std::string(utf16, sizeof utf16 - 1));
    // geschuetzt.xlsx must stay last, as the check after the loop reads its message. fehlt.xlsx is
    // not created, hence five refusals but four names in the directory.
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
    // The first position stands in row 3 here. Its quoted fields hold a semicolon and German
    // numbers, 2 * 1.234,50 = 2.469,00. Row 5 has a quantity but no unit or price, and the message
    // must count it from the top of the file, heading lines included.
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
              std::vector<std::string>{dir.file("fehlt/angebot.d84") +
                                       " kann nicht erstellt werden!\rFehler: 2 (der Ordner existiert nicht)"});
    EXPECT_FALSE(wizard.weiter4Enabled());
}

// A text row holding "Position-Nr." below the first position removes the
// rows above it from the table; the first position is still read from its
// own row, and the run says it is not in the table.
TEST_F(WizardFixture, HeadingTextBelowTheFirstPositionKeepsItsRow) {
    for (const char* name : {"export.csv", "mappe.xlsx"}) {
        SCOPED_TRACE(name);
        dialogs.calls.clear();
        const std::string rows[] = {"Projektname:;Kita",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "Ordnungszahl;Positionstext",
                                    "01.;LV-Gruppe 01",
                                    "",
                                    "01.02.0010;K;1;m;2;2",
                                    ";siehe Position-Nr. 3",
                                    "01.02.0020;K;1;m;3;3",
                                    ";Text"};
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
    // Row 0 means that no position was found. In the case with four rows that ends at 11, row 8
    // has a marker but no quantity, "A1" in row 9 is no position number and "..." in row 10 has no
    // digit.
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
    // Row 8 turns into a group heading without a quantity and row 9 has text alone, so row 10 is
    // the first with both a number and a quantity.
    wb->sheet("Positionsteil").setText(8, 1, "01.");
    wb->sheet("Positionsteil").clear(8, 3);
    wb->sheet("Positionsteil").setText(10, 1, "01.02.0020");
    wb->sheet("Positionsteil").setNumber(10, 3, 2);
    open(std::move(wb));
    EXPECT_EQ(wizard.firstPositionRow(), 10);
}

// A free name another run takes while this one reads and writes: the bid
// moves to the next free name, and the other file is kept.
TEST_F(WizardFixture, AFreeNameTakenMeanwhileMovesTheBidOn) {
    const std::string book = dir.file("mappe.xlsx");
    auto wb = pricedWorkbook("01.02.0010");
    wb->setTenderFacts(factsOf("GAEB90"));
    xl::saveXlsx(*wb, book);
    ASSERT_TRUE(wizard.choose_xls(book));
    ASSERT_TRUE(wizard.spin_check(8));
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("mappe.d84")));
    wizard.settings.OutputNameIsFree = true;
    dir.write("mappe.d84", "ein anderer Lauf");
    const BidRunResult r = wizard.run();
    ASSERT_NE(r.status, BidRunResult::Stopped) << ::testing::PrintToString(dialogs.messages());
    EXPECT_EQ(r.outputPath, dir.file("mappe (2).d84"));
    EXPECT_EQ(readFile(dir.file("mappe.d84")), "ein anderer Lauf");
    EXPECT_EQ(readFile(dir.file("mappe (2).d84")).substr(0, 2), "00");
}

TEST_F(WizardFixture, BidFileThatCannotBeCreatedIsRefusedInStep3) {
    const std::string tooLong = std::string(300, 'a') + ".d84";
    // The longest name the folder takes: its temporary file gets a shorter one.
    const std::string longest = std::string(251, 'b') + ".d84";
    struct Case {
        std::string path;
        int err;
        const char* reason;
    };
    const Case cases[] = {
        {dir.file("fehlt/angebot.d84"), ENOENT, "der Ordner existiert nicht"},
        {dir.file(tooLong), ENAMETOOLONG, "der Dateiname ist zu lang"},
        {dir.file(""), EISDIR, "der Name bezeichnet einen Ordner"},
    };
    for (const auto& [path, err, reason] : cases) {
        dialogs.calls.clear();
        EXPECT_FALSE(wizard.DateiSpeichern(path));
        EXPECT_EQ(dialogs.messages(), std::vector<std::string>{path + " kann nicht erstellt werden!\rFehler: " +
                                                               std::to_string(err) + " (" + reason + ")"});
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
                                       "wird nicht geschrieben." +
                                       kAbort});
    EXPECT_TRUE(dir.names().empty());
}

// ------------------------------------------------- looking before sending

// Three positions: 12,5 x 12,345 = 154,31; 2 x 100,50 = 201,00; one
// without a price. Net 355,31, VAT 19 % 67,51, gross 422,82.
std::unique_ptr<xl::Workbook> partlyPricedWorkbook(const std::string& prefix = "01.02.") {
    auto wb = pricedWorkbook(prefix + "0010");
    xl::Worksheet& ws = wb->sheet("Positionsteil");
    ws.setText(10, 1, prefix + "0020");
    ws.setText(10, 2, "Kurztext 2");
    ws.setNumber(10, 3, 2);
    ws.setText(10, 4, "St");
    ws.setNumber(10, 5, 100.5);
    ws.setNumber(10, 6, 201);
    ws.setText(12, 1, prefix + "0030");
    ws.setText(12, 2, "Kurztext 3");
    ws.setNumber(12, 3, 3);
    ws.setText(12, 4, "m");
    ws.setNumber(12, 5, 0);
    ws.setNumber(12, 6, 0);
    // a converted tender's workbook: it knows its tender
    wb->setTenderFacts(factsOf("GAEB90"));
    return wb;
}

// The summary is what the file carries, in every format, and step 4's look
// before writing gives the same without writing anything.
TEST_F(WizardFixture, SummaryHoldsTheSumsTheBidFileCarries) {
    struct Case {
        OutputKind kind;
        const char* name;
    } cases[] = {{OutputKind::D84, "a.d84"}, {OutputKind::P84, "a.p84"}, {OutputKind::X84, "a.x84"}};
    for (const auto& c : cases) {
        RecordingDialogs d;
        BidWizard w{d, RegionalSettings::german()};
        w.settings = wizard.settings;
        w.settings.WorkbookPath = dir.file("mappe.xlsx");
        ASSERT_TRUE(w.openWorkbook(partlyPricedWorkbook()));
        ASSERT_TRUE(w.spin_check(8));
        w.chooseFormat(c.kind);
        ASSERT_TRUE(w.DateiSpeichern(dir.file(c.name)));
        std::string failure = "unberührt";
        const BidRunResult before = w.preview(&failure);
        EXPECT_EQ(failure, "unberührt") << c.name;
        EXPECT_EQ(before.status, BidRunResult::Done) << c.name;  // the look itself reports nothing
        EXPECT_TRUE(d.messages().empty()) << c.name;
        EXPECT_FALSE(fileExists(dir.file(c.name))) << c.name;

        const BidRunResult r = w.run();
        ASSERT_EQ(r.status, BidRunResult::DoneWithProblems) << c.name;
        for (const gen::BidSummary* sum : {&before.summary, &r.summary}) {
            EXPECT_EQ(sum->positions, 3) << c.name;
            EXPECT_EQ(sum->priced, 2) << c.name;
            ASSERT_EQ(sum->unpriced.size(), 1u) << c.name;
            EXPECT_EQ(sum->unpriced[0].worksheetRow, 12) << c.name;
            EXPECT_EQ(sum->unpriced[0].position, "01.02.0030") << c.name;
            EXPECT_TRUE(sum->totalsKnown) << c.name;
            EXPECT_EQ(sum->netCents, 35531) << c.name;
            EXPECT_EQ(sum->vatCents, 6751) << c.name;
        }
        const std::string bid = readFile(dir.file(c.name));
        if (c.kind == OutputKind::D84) {
            // record 99: net, 7 blanks, the rate, gross
            const auto lines = testing::splitLines(bid);
            std::string r99;
            for (const auto& l : lines)
                if (l.rfind("99", 0) == 0) r99 = l;
            ASSERT_FALSE(r99.empty());
            EXPECT_EQ(std::stoll(r99.substr(2, 12)), r.summary.netCents);
            EXPECT_EQ(std::stoll(r99.substr(25, 12)), r.summary.grossCents());
        } else if (c.kind == OutputKind::X84) {
            EXPECT_NE(bid.find("<TotalNet>355.31</TotalNet>"), std::string::npos);
            EXPECT_NE(bid.find("<VATAmount>67.51</VATAmount>"), std::string::npos);
            EXPECT_NE(bid.find("<TotalGross>422.82</TotalGross>"), std::string::npos);
        } else {
            // no sums in the file: those of its totals
            for (const char* gb : {"[GB]0000000154,31[end]", "[GB]0000000201,00[end]", "[GB]0000000000,00[end]"})
                EXPECT_NE(bid.find(gb), std::string::npos) << gb;
        }
    }
}

// A bid the run would stop on: the look says why, without a message box.
TEST_F(WizardFixture, ThePreviewOfABidThatWouldStopSaysWhy) {
    auto wb = pricedWorkbook("01.02.0010");
    wb->sheet("Positionsteil").setText(10, 1, "01.02.0020");
    wb->sheet("Positionsteil").setNumber(10, 3, 1);  // no unit, no price
    open(std::move(wb));
    ASSERT_TRUE(wizard.spin_check(8));
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("a.d84")));
    std::string failure;
    EXPECT_EQ(wizard.preview(&failure).status, BidRunResult::Stopped);
    EXPECT_EQ(failure, "Fehlende Mengeneinheit oder E-Preis in der Zeile 10" + kAbort);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

TEST_F(WizardFixture, SummaryLinesNameNumbersFormatAndFile) {
    gen::BidSummary sum;
    sum.positions = 1234;
    sum.priced = 1230;
    sum.netCents = 123456789;
    sum.vatCents = 23456790;
    sum.totalsKnown = true;
    wizard.settings.OutputPath = "/tmp/Angebot.x84";
    wizard.settings.Kind = OutputKind::X84;
    EXPECT_EQ(
        summaryLines(sum, wizard.settings, RegionalSettings::german()),
        (std::vector<std::string>{"Positionen: 1234, davon mit Einzelpreis: 1230", "Summe netto: 1.234.567,89 Euro",
                                  "Mehrwertsteuer (19 %): 234.567,90 Euro", "Summe brutto: 1.469.135,79 Euro",
                                  "Format: GAEB DA XML (.x84)", "Datei: /tmp/Angebot.x84"}));
    RegionalSettings en = RegionalSettings::german();
    en.decimal = '.';
    en.thousands = ',';
    sum.netCents = -5;
    EXPECT_EQ(summaryLines(sum, wizard.settings, en)[1], "Summe netto: -0.05 Euro");
}

TEST_F(WizardFixture, UnpricedPositionsAreNamedTheFirstFewAndCounted) {
    auto wb = pricedWorkbook("01.0010");
    xl::Worksheet& ws = wb->sheet("Positionsteil");
    for (int i = 0; i < 7; ++i) {  // rows 10 to 16: empty or 0
        const int row = 10 + i;
        ws.setText(row, 1, "01.00" + std::to_string(20 + 10 * i));
        ws.setNumber(row, 3, 1);
        ws.setText(row, 4, "St");
        if (i % 2)
            ws.setNumber(row, 5, 0);
        else
            ws.setText(row, 5, " ");
        ws.setNumber(row, 6, 0);
    }
    open(std::move(wb));
    ASSERT_TRUE(wizard.spin_check(8));
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("a.d84")));
    const BidRunResult r = wizard.run();
    EXPECT_EQ(r.status, BidRunResult::DoneWithProblems);
    ASSERT_FALSE(dialogs.messages().empty());
    EXPECT_EQ(dialogs.messages().back(),
              "7 von 8 Positionen haben keinen Einzelpreis (0 oder leer): 01.0020 (Zeile 10), 01.0030 (Zeile 11), "
              "01.0040 (Zeile 12), 01.0050 (Zeile 13), 01.0060 (Zeile 14) und 2 weitere.");
    EXPECT_TRUE(fileExists(dir.file("a.d84")));
}

// The window asks; No writes nothing and the wizard may run again.
TEST_F(WizardFixture, TheWindowAsksBeforeWritingUnpricedPositions) {
    open(partlyPricedWorkbook());
    ASSERT_TRUE(wizard.spin_check(8));
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("a.d84")));
    wizard.askUnpriced = true;
    dialogs.answers = {false, true};
    const std::string question =
        "1 von 3 Positionen hat keinen Einzelpreis (0 oder leer): 01.02.0030 (Zeile 12)."
        "\n\nSoll die Angebotsdatei trotzdem erstellt werden?";
    EXPECT_EQ(wizard.run().status, BidRunResult::Declined);
    EXPECT_EQ(dialogs.questions(), std::vector<std::string>{question});
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
    EXPECT_EQ(wizard.run().status, BidRunResult::DoneWithProblems);
    EXPECT_EQ(dialogs.questions(), (std::vector<std::string>{question, question}));
    EXPECT_TRUE(dialogs.messages().empty());  // asked, not warned as well
    EXPECT_EQ(dir.names(), std::vector<std::string>{"a.d84"});
    // A priced bid is not asked about.
    RecordingDialogs d;
    BidWizard w{d, RegionalSettings::german()};
    w.settings = wizard.settings;
    auto known = pricedWorkbook("01.02.0010");
    known->setTenderFacts(factsOf("GAEB90"));
    ASSERT_TRUE(w.openWorkbook(std::move(known)));
    ASSERT_TRUE(w.spin_check(8));
    ASSERT_TRUE(w.DateiSpeichern(dir.file("b.d84")));
    w.askUnpriced = true;
    EXPECT_EQ(w.run().status, BidRunResult::Done);
    EXPECT_TRUE(d.questions().empty());
}

// Saved again after step 1 read it: the bid is written from the file as it
// is now, and the status line says so.
TEST_F(WizardFixture, AWorkbookChangedSinceStepOneIsReadAgain) {
    const std::string path = dir.file("mappe.xlsx");
    xl::saveXlsx(*partlyPricedWorkbook(), path);
    ASSERT_TRUE(wizard.choose_xls(path));
    ASSERT_TRUE(wizard.spin_check(8));
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("a.x84")));
    wizard.chooseFormat(OutputKind::X84);
    EXPECT_FALSE(wizard.preview().reread);  // unchanged: not read again
    EXPECT_TRUE(dialogs.statuses().empty());
    // the bidder prices row 12 and saves
    auto priced = partlyPricedWorkbook();
    priced->sheet("Positionsteil").setNumber(12, 5, 7.25);
    priced->sheet("Positionsteil").setNumber(12, 6, 21.75);
    const auto before = std::filesystem::last_write_time(path);
    xl::saveXlsx(*priced, path);
    std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
    const BidRunResult r = wizard.run();
    ASSERT_EQ(r.status, BidRunResult::Done) << ::testing::PrintToString(dialogs.messages());
    EXPECT_TRUE(r.reread);
    EXPECT_EQ(dialogs.statuses().front(), "Die Mappe mappe.xlsx wurde seit dem Lesen geändert und wird neu gelesen.");
    EXPECT_EQ(r.summary.priced, 3);
    EXPECT_EQ(r.summary.netCents, 35531 + 2175);
    EXPECT_EQ(wizard.settings.Kind, OutputKind::X84);  // the choices of steps 2 and 3 stay
    EXPECT_EQ(wizard.settings.TenderName, "Neubau");
    EXPECT_NE(readFile(dir.file("a.x84")).find("<TotalNet>377.06</TotalNet>"), std::string::npos);
}

TEST_F(WizardFixture, AChangedWorkbookWithoutItsFirstPositionIsNotWritten) {
    const std::string path = dir.file("mappe.xlsx");
    xl::saveXlsx(*partlyPricedWorkbook(), path);
    ASSERT_TRUE(wizard.choose_xls(path));
    ASSERT_TRUE(wizard.spin_check(8));
    ASSERT_TRUE(wizard.DateiSpeichern(dir.file("a.d84")));
    // a row inserted above the first position
    auto moved = std::make_unique<xl::Workbook>();
    xl::Worksheet& ws = moved->sheet(1);
    ws.setName("Positionsteil");
    ws.setText(9, 1, "01.02.0010");
    ws.setNumber(9, 3, 1);
    ws.setText(9, 4, "m");
    ws.setNumber(9, 5, 1);
    ws.setNumber(9, 6, 1);
    const auto before = std::filesystem::last_write_time(path);
    xl::saveXlsx(*moved, path);
    std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
    EXPECT_EQ(wizard.run().status, BidRunResult::Stopped);
    EXPECT_EQ(dialogs.messages(),
              std::vector<std::string>{"Die Mappe " + path +
                                       " wurde seit dem Lesen geändert: in der Zeile 8, Spalte A, steht jetzt keine "
                                       "Positionsnummer mehr. Bitte die Zeile der ersten Angebotsposition neu "
                                       "einstellen." +
                                       kAbort});
    EXPECT_FALSE(fileExists(dir.file("a.d84")));
}

TEST_F(WizardFixture, HeaderBlockNamesTheTenderAndTheClient) {
    struct Case {
        const char* row1;  // column A of rows 1 to 4, "" = none
        const char* row2;
        const char* row4;
        std::string tender, client;
    } cases[] = {
        {"Projektname:", "LV-Bezeichnung:", "Auftraggeber:", "Projekt", "Stadt Musterstadt"},
        {"", "LV-Bezeichnung:", "Auftraggeber:", "Leistungsverzeichnis", "Stadt Musterstadt"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        auto wb = std::make_unique<xl::Workbook>();
        xl::Worksheet& ws = wb->sheet(1);
        ws.setName("Positionsteil");
        if (*c.row1) ws.setText(1, 1, c.row1);
        ws.setText(1, 2, "Projekt");
        if (*c.row2) ws.setText(2, 1, c.row2);
        ws.setText(2, 2, "Leistungsverzeichnis");
        if (*c.row4) ws.setText(4, 1, c.row4);
        ws.setText(4, 2, " Stadt Musterstadt ");
        ws.setText(8, 1, "Auftraggeber:");  // below the header block: not taken
        ws.setText(8, 2, "Falsch");
        ASSERT_TRUE(wizard.openWorkbook(std::move(wb)));
        EXPECT_EQ(wizard.headerTenderName(), c.tender) << c.row1 << c.row2;
        EXPECT_EQ(wizard.headerClientName(), c.client) << c.row4;
    }
    auto wb = std::make_unique<xl::Workbook>();
    wb->sheet(1).setName("Positionsteil");
    wb->sheet(1).setText(1, 1, "Projektname:");
    wb->sheet(1).setText(1, 2, std::string(70, 'x'));
    ASSERT_TRUE(wizard.openWorkbook(std::move(wb)));
    EXPECT_EQ(wizard.headerTenderName(), std::string(60, 'x'));
}

TEST_F(WizardFixture, ARowBelowTheFirstPositionSaysWhatIsLeftOut) {
    open(partlyPricedWorkbook());
    struct Case {
        int row;
        std::vector<std::string> messages;
    } cases[] = {
        {8, {}},
        {10,
         {"Über der gewählten Zeile 10 steht noch 1 Position (die erste in der Zeile 8); sie ist nicht im "
          "Angebot."}},
        {12,
         {"Über der gewählten Zeile 12 stehen noch 2 Positionen (die erste in der Zeile 8); sie sind nicht im "
          "Angebot."}},
    };
    for (const auto& c : cases) {
        dialogs.calls.clear();
        ASSERT_TRUE(wizard.spin_check(c.row));
        EXPECT_TRUE(wizard.Weiter3());
        EXPECT_EQ(dialogs.messages(), c.messages) << c.row;
    }
}

}  // namespace
}  // namespace lv
