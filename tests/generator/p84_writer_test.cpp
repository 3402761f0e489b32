#include "generator/p84/p84_writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "writer_support.hpp"

namespace lv {
namespace {

using lv::testing::defaultSettings;
using lv::testing::runWriter;
using lv::testing::sheetCsv;
using lv::testing::WriterRun;
using ::testing::ElementsAre;

// Ends the message of a run that stops; the reports about prices, after which writing goes on, do
// not carry it.
const std::string kAbort = "\n\nProgrammabbruch!";

std::vector<std::string> header(const std::vector<std::string>& glieder, const std::string& area) {
    std::vector<std::string> h = {"#begin[GAEB]",
                                  "#begin[GAEBInfo]",
                                  "[Version]1.2[end]",
                                  "[VersMon]3[end]",
                                  "[VersJahr]2002[end]",
                                  "[Datum]14.12.2026[end]",
                                  "[Uhrzeit]12:00[end]",
                                  "[ProgSystem]Bidora[end]",
                                  "[ProgName]Version 2.10.12[end]",
                                  "[Zeichensatz]ANSI[end]",
                                  "#end[GAEBInfo]",
                                  "#begin[PrjInfo]",
                                  "[Name]Neubau K[end]",
                                  "[Bez]Neubau Kindergarten Nord[end]",
                                  "[Wae]EURO[end]",
                                  "[WaeBez]EURO[end]",
                                  "#end[PrjInfo]",
                                  "#begin[Vergabe]",
                                  "[DP]84[end]",
                                  "#begin[VergabeInfo]",
                                  "[Wae]Euro[end]",
                                  "[WaeBez]Euro[end]",
                                  "#end[VergabeInfo]",
                                  "#begin[AG]",
                                  "#begin[Adresse]",
                                  "[Name1]Stadt Musterstadt[end]",
                                  "[PLZ]X[end]",
                                  "#end[Adresse]",
                                  "#end[AG]",
                                  "#begin[AN]",
                                  "#begin[Adresse]",
                                  "[Name1]Bau GmbH[end]",
                                  "[PLZ]X[end]",
                                  "#end[Adresse]",
                                  "#end[AN]",
                                  "#begin[LV]",
                                  "#begin[LVInfo]",
                                  "[Name]Neubau K[end]",
                                  "[Bez]Neubau Kindergarten Nord[end]",
                                  "[Datum]14.12.2026[end]",
                                  "[KurzLang]1[end]"};
    h.insert(h.end(), glieder.begin(), glieder.end());
    for (const char* l : {"[USt]19[end]", "[SummeBrutto][end]", "#end[LVInfo]", "#begin[LVBereich]"}) h.push_back(l);
    h.push_back("[OZ]" + area + "[end]");
    h.push_back("[Bez]*[end]");
    return h;
}

// One level block of five lines. An empty bez still yields its line, as [Bez][end], which is the
// form used for Position and Index.
std::vector<std::string> glied(const std::string& typ, const std::string& bez, int len) {
    return {"#begin[LVGlied]", "[Typ]" + typ + "[end]", "[Bez]" + bez + "[end]",
            "[Laenge]" + std::to_string(len) + "[end]", "#end[LVGlied]"};
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(P84Writer, HeaderAndPositionsOfACompleteFile) {
    WriterRun r;
    runWriter<p84::P84Writer>(
        r,
        sheetCsv("01.02.03.0010;*** Normalposition, Typ NNN;12,5;m2;12,50;156,25\n"
                 ";Mauerwerk\n;*** Bedarfsposition ohne G-Preis, Typ NEN\n;  aus Kalksandstein  \n"
                 ";LV-Bereich 01.03 Ausbau\n"
                 "01.03.01.0010;Kurztext;1;St;1.234,5;1.234,56\n"),
        defaultSettings(), "01.02.03.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    auto expected =
        concat({header(concat({glied("LVStufe", "Ebene1", 2), glied("LVStufe", "Ebene2", 2),
                               glied("LVStufe", "Ebene3", 2), glied("Position", "", 4), glied("Index", "", 1)}),
                       "01"),
                {"#begin[Position]",
                 "[OZ]0102030010[end]",
                 "[EP]00000012,500[end]",
                 "[GB]0000000156,25[end]",
                 "#begin[Beschreibung]",
                 "[Langtext]",
                 "Mauerwerk",
                 "aus Kalksandstein[end]",
                 "#end[Beschreibung]",
                 "#end[Position]",
                 "#begin[Position]",
                 "[OZ]0103010010[end]",
                 "[EP]00001234,500[end]",
                 "[GB]0000001234,56[end]",
                 "#begin[Beschreibung]",
                 "[Kurztext]Kurztext[end]",
                 "#end[Beschreibung]",
                 "#end[Position]",
                 "#end[LVBereich]",
                 "#end[LV]",
                 "#end[Vergabe]",
                 "#end[GAEB]"}});
    EXPECT_EQ(r.lines(), expected);
    EXPECT_TRUE(r.messages().empty());
}

TEST(P84Writer, LevelBlocksFollowTheFirstPositionNumber) {
    WriterRun r;
    runWriter<p84::P84Writer>(r, sheetCsv("1234567890;K;1;m;1;1\n"), defaultSettings(), "1234567890");
    auto lines = r.lines();
    auto it = std::find(lines.begin(), lines.end(), "[KurzLang]1[end]");
    ASSERT_NE(it, lines.end());
    std::vector<std::string> rest(it + 1, it + 1 + 10 + 6);
    EXPECT_EQ(rest, concat({glied("Position", "", 10),
                            glied("Index", "", 1),
                            {"[USt]19[end]", "[SummeBrutto][end]", "#end[LVInfo]", "#begin[LVBereich]", "[OZ][end]",
                             "[Bez]*[end]"}}));
}

TEST(P84Writer, NegativeUnitPriceWithoutTextsAndUmlautsInAnsi) {
    WriterRun r;
    auto s = defaultSettings();
    s.AllTexts = false;
    s.BidderName = "Bau Müller";
    s.Currency = "DM";
    runWriter<p84::P84Writer>(
        r, sheetCsv("01.02.03.0010;K;10;m;-5,00;-50,00\n;Text\n01.02.03.0020;K;1;m;\xE2\x82\xAC;\xE2\x82\xAC\n"), s,
        "01.02.03.0010");
    ASSERT_FALSE(r.stopped);
    auto lines = r.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[Name1]Bau M\xFCller[end]"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[WaeBez]DM[end]"), lines.end());
    auto it = std::find(lines.begin(), lines.end(), "[Bez]*[end]");
    ASSERT_NE(it, lines.end());
    EXPECT_THAT(
        std::vector<std::string>(it + 1, lines.end()),
        ElementsAre("#begin[Position]", "[OZ]0102030010[end]", "[EP]-00000005,000[end]", "[GB]-0000000050,00[end]",
                    "#end[Position]", "#begin[Position]", "[OZ]0102030020[end]", "[EP]0,000[end]", "[GB]0,00[end]",
                    "#end[Position]", "#end[LVBereich]", "#end[LV]", "#end[Vergabe]", "#end[GAEB]"));
}

// A credit (negative quantity at a positive unit price) keeps its minus
// in the total, and the bill's sum counts it so.
TEST(P84Writer, ATotalHasItsOwnSign) {
    WriterRun r;
    runWriter<p84::P84Writer>(r, sheetCsv("01.02.03.0010;K;-2;m;3,00;-6,00\n01.02.03.0020;K;1;m;10,00;10,00\n"),
                              defaultSettings(), "01.02.03.0010");
    ASSERT_FALSE(r.stopped);
    const auto lines = r.lines();
    const auto ep = std::find(lines.begin(), lines.end(), "[EP]00000003,000[end]");
    ASSERT_NE(ep, lines.end());
    EXPECT_EQ(*(ep + 1), "[GB]-0000000006,00[end]");
    EXPECT_EQ(r.summary.netCents, 400);
}

// The middle row has a number and a unit price but no quantity. It gets no block and does not stop
// the run, so two of the three numbered rows are counted.
TEST(P84Writer, RowWithoutQuantityIsPassedOver) {
    WriterRun r;
    runWriter<p84::P84Writer>(r,
                              sheetCsv("01.02.03.0010;K;1;m;1;1\n01.02.03.0020;K;;m;5;\n;Text dazu\n"
                                       "01.02.03.0030;K;2;m;3;6\n"),
                              defaultSettings(), "01.02.03.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    auto lines = r.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "#begin[Position]"), 2);
    EXPECT_EQ(lines.back(), "#end[GAEB]");
}

TEST(P84Writer, AMarkupIsAPositionAtItsAmountWithAShortTextSayingWhatItIs) {
    // GAEB 2000 has no markup record either; a workbook of an earlier lvtab
    // leaves the sum (column C) empty
    WriterRun r;
    runWriter<p84::P84Writer>(r,
                              sheetCsv("01.02.03.0010;*** Normalposition;1;m;1;1\n;Mauerwerk\n"
                                       "01.02.03.0020;*** Zuschlagsposition;;%;10;0,1\n;Zuschlag Erschwernis\n"
                                       "01.02.03.0030;*** Stundenlohnposition;2;h;3;6\n;Helfer\n"),
                              defaultSettings(), "01.02.03.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    auto lines = r.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "#begin[Position]"), 3);
    const auto at = std::find(lines.begin(), lines.end(), "[OZ]0102030020[end]");
    ASSERT_NE(at, lines.end());
    EXPECT_THAT(
        std::vector<std::string>(at, at + 7),
        ElementsAre("[OZ]0102030020[end]", "[EP]00000000,100[end]", "[GB]0000000000,10[end]", "#begin[Beschreibung]",
                    "[Kurztext]Zuschlag 10 %[end]", "[Langtext]", "Zuschlag Erschwernis[end]"));
    for (const auto& l : lines) EXPECT_EQ(l.find("***"), std::string::npos) << l;
    EXPECT_EQ(r.summary.netCents, 710);
}

// The reported row must be the one the user sees in the worksheet. Text rows count as well: with
// the first position in row 8 and texts in rows 9 and 10, the fault lies in row 11. A missing
// quantity in the first position is passed over, and the fault in the next row is still found. A
// row with quantity and price but no number is a fault, not a text row.
TEST(P84Writer, RowFaultsStopWithTheWorksheetRow) {
    const std::string pos = "01.02.03.0010;K;1;m;2;2\n";
    const std::pair<std::string, std::string> cases[] = {
        {sheetCsv(pos + "01.02.03.0020;K;1;;2;2\n"), "Fehlende Mengeneinheit oder E-Preis in der Zeile 9" + kAbort},
        {sheetCsv(pos + ";T\n;T\n01.02.03.0020;K;1;m;;2\n"),
         "Fehlende Mengeneinheit oder E-Preis in der Zeile 11" + kAbort},
        {sheetCsv("01.02.03.0005;K;;m;2;2\n01.02.03.0020;K;1;;2;2\n"),
         "Fehlende Mengeneinheit oder E-Preis in der Zeile 9" + kAbort},
        {sheetCsv(pos + ";;1;m;2;2\n"), "Fehlende Positionsnummer in der Zeile 9" + kAbort},
        {sheetCsv("01.02.03.0009;K;1;m;2;2\n"), "Erste Positionsnummer wurde im csvreader nicht gefunden." + kAbort},
    };
    for (const auto& [csv, message] : cases) {
        WriterRun r;
        // The row checks are reached only when the first number is in the sheet. One case
        // therefore starts at 0005, while the last has just 0009 and must fail the search for
        // 0010.
        std::string first = csv.find("01.02.03.0005") != std::string::npos ? "01.02.03.0005" : "01.02.03.0010";
        runWriter<p84::P84Writer>(r, csv, defaultSettings(), first);
        EXPECT_TRUE(r.stopped) << message;
        // Exactly one message: the run ends at the first fault and reports nothing after it.
        EXPECT_EQ(r.messages(), std::vector<std::string>{message});
    }
}

TEST(P84Writer, UnreadablePricesAreReportedAndTheBlockStillWritten) {
    WriterRun r;
    runWriter<p84::P84Writer>(r, sheetCsv("01.02.03.0010;K;1;m;1,2,3;4,5,6\n"), defaultSettings(), "01.02.03.0010");
    ASSERT_FALSE(r.stopped);
    EXPECT_TRUE(r.problems);
    EXPECT_EQ(
        r.messages(),
        (std::vector<std::string>{
            "Fehler bei der Wandlung des Einzelpreises.\n\nEConvertError : '1,2,3' ist kein gültiger Gleitkommawert",
            "Fehler bei der Verarbeitung des Gesamtpreises.\n\nEConvertError : '4,5,6' ist kein gültiger "
            "Gleitkommawert"}));
    auto lines = r.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[EP]00000000,000[end]"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[GB]4,5,6[end]"), lines.end());
}

TEST(P84Writer, PriceCellsWithoutANumberAreReported) {
    const std::string pos = "01.02.03.0010;K;1;m;2;2\n";
    struct Case {
        std::string row;  // worksheet row 9
        std::string ep, gb;
        std::vector<std::string> messages;
    } cases[] = {
        {"01.02.03.0020;K;1;m;auf Anfrage;5",
         "[EP]0,000[end]",
         "[GB]0000000005,00[end]",
         {"In der Zeile 9 ist der Einzelpreis \"auf Anfrage\" keine Zahl; er wird als 0 übergeben."}},
        {"01.02.03.0020;K;1;m;-;-",
         "[EP]-0,000[end]",
         "[GB]-0,00[end]",
         {"In der Zeile 9 ist der Einzelpreis \"-\" keine Zahl; er wird als 0 übergeben.",
          "In der Zeile 9 ist der Gesamtpreis \"-\" keine Zahl; er wird als 0 übergeben."}},
        {"01.02.03.0020;K;1;m;Einheitspreis laut Angebot: 12,50;12,50",
         "[EP]0,000[end]",
         "[GB]0000000012,50[end]",
         {"In der Zeile 9 ist der Einzelpreis \"Einheitspreis laut Angebot: 12,50\" keine Zahl; er wird als 0 "
          "übergeben."}},
        {"01.02.03.0020;K;1;m;3;inklusive",
         "[EP]00000003,000[end]",
         "[GB]0,00[end]",
         {"In der Zeile 9 ist der Gesamtpreis \"inklusive\" keine Zahl; er wird als 0 übergeben."}},
        {"01.02.03.0020;K;1;m;3,50 EUR;", "[EP]00000003,500[end]", "[GB]0,00[end]", {}},
    };
    for (const auto& c : cases) {
        WriterRun r;
        runWriter<p84::P84Writer>(r, sheetCsv(pos + c.row + "\n"), defaultSettings(), "01.02.03.0010");
        EXPECT_FALSE(r.stopped) << c.row;
        EXPECT_EQ(r.problems, !c.messages.empty()) << c.row;
        EXPECT_EQ(r.messages(), c.messages);
        auto lines = r.lines();
        auto it = std::find(lines.begin(), lines.end(), "[OZ]0102030020[end]");
        ASSERT_NE(it, lines.end()) << c.row;
        ASSERT_LT(it + 2, lines.end());
        EXPECT_EQ(*(it + 1), c.ep) << c.row;
        EXPECT_EQ(*(it + 2), c.gb) << c.row;
    }
}

// A value holding one of the file's own markers would end or open a section
// where the file has none: the run stops before anything is kept.
TEST(P84Writer, MarkersInAValueStopTheRun) {
    const std::string pos = "01.02.03.0010;K;1;m;2;2\n";
    struct Case {
        std::string csv;
        std::string bidder;
        std::string message;
    } cases[] = {
        {sheetCsv(pos + "01.02.03.0020;Dämmung [end] Stärke 12;1;m;2;2\n"), "Bau GmbH",
         "Der Text in der Zeile 9 enthält \"[end]\""},
        {sheetCsv(pos + ";Zeile eins\n;siehe #end[Position] unten\n"), "Bau GmbH",
         "Der Text in der Zeile 10 enthält \"#end[\""},
        {sheetCsv(pos + ";#begin[Position]\n"), "Bau GmbH", "Der Text in der Zeile 9 enthält \"#begin[\""},
        {sheetCsv(pos + "01.02.03.[end];K;1;m;2;2\n"), "Bau GmbH",
         "Die Positionsnummer in der Zeile 9 enthält \"[end]\""},
        {sheetCsv(pos), "Bau [end] GmbH", "Der Name des Auftragnehmers enthält \"[end]\""},
    };
    for (const auto& c : cases) {
        WriterRun r;
        auto s = defaultSettings();
        s.BidderName = c.bidder;
        runWriter<p84::P84Writer>(r, c.csv, s, "01.02.03.0010");
        EXPECT_TRUE(r.stopped) << c.message;
        EXPECT_EQ(r.messages(),
                  std::vector<std::string>{c.message + ", eine Marke der P84-Datei; die Datei wird nicht geschrieben." +
                                           kAbort});
        auto lines = r.lines();
        EXPECT_TRUE(lines.empty() || lines.back() != "#end[GAEB]");
    }
    // Without texts the texts are not written, so they stop nothing.
    WriterRun r;
    auto s = defaultSettings();
    s.AllTexts = false;
    runWriter<p84::P84Writer>(r, sheetCsv(pos + ";#begin[Position]\n"), s, "01.02.03.0010");
    EXPECT_FALSE(r.stopped);
}

// A priced lump sum is a position whether the sheet gives it a quantity and
// unit or not; without quantity its total is its price.
TEST(P84Writer, APricedLumpSumWithoutQuantityIsAPosition) {
    WriterRun r;
    auto s = defaultSettings();
    s.AllTexts = false;
    runWriter<p84::P84Writer>(r,
                              sheetCsv("01.02.0010;K;2;m;1;2\n"
                                       "01.02.0020;*** Pauschalposition;;;500;\n"
                                       "01.02.0030;Baustelle einrichten;;psch;250,5;0\n"
                                       "01.02.0040;*** Bedarfsposition, pauschal;1;;100;100\n"
                                       "01.02.0050;nur Nummer und Einheit;;m;5;\n"),
                              s, "01.02.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    std::vector<std::string> prices;
    bool inPosition = false;
    for (const auto& l : r.lines()) {
        if (l == "#begin[Position]") inPosition = true;
        if (inPosition && (l.rfind("[OZ]", 0) == 0 || l.rfind("[EP]", 0) == 0 || l.rfind("[GB]", 0) == 0))
            prices.push_back(l);
    }
    EXPECT_EQ(prices,
              (std::vector<std::string>{"[OZ]01020010[end]", "[EP]00000001,000[end]", "[GB]0000000002,00[end]",  //
                                        "[OZ]01020020[end]", "[EP]00000500,000[end]", "[GB]0000000500,00[end]",  //
                                        "[OZ]01020030[end]", "[EP]00000250,500[end]", "[GB]0000000250,50[end]",  //
                                        "[OZ]01020040[end]", "[EP]00000100,000[end]", "[GB]0000000100,00[end]"}));
}

}  // namespace
}  // namespace lv
