#include "generator/d84/d84_writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "generator/text.hpp"
#include "writer_support.hpp"

namespace lv {
namespace {

using lv::testing::defaultSettings;
using lv::testing::runWriter;
using lv::testing::sheetCsv;
using lv::testing::WriterRun;
using ::testing::ElementsAre;

std::string sp(std::size_t n) { return std::string(n, ' '); }
std::string pad(const std::string& s, std::size_t n) { return s + sp(n - s.size()); }

const std::string kAbort = "\n\nProgrammabbruch!";

TEST(D84Writer, SinglePositionGivesTheNineLineFile) {
    WriterRun r;
    runWriter<d84::D84Writer>(r, sheetCsv("01.02.0010;Mauerwerk aus Kalksandstein;12,5;m2;10,00;125,00\n"),
                              defaultSettings(), "01.02.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    const std::string expected =
        "00" + sp(8) + "84L" + sp(49) + "1122PPPPI" + "90 " + "000001\r\n" +
        "01" + pad("Angebot von Bau GmbH", 40) + sp(8) + "14122026" + sp(16) + "000002\r\n" +
        "02" + pad("Neubau Kindergarten Nord", 60) + sp(12) + "000003\r\n" +
        "03" + pad("Stadt Musterstadt", 60) + sp(12) + "000004\r\n" +
        "04" + pad("Bau GmbH", 60) + sp(12) + "000005\r\n" +
        "08" + "Euro  Euro  " + sp(60) + "000006\r\n" +
        "23" + "01020010 " + " " + "00000010000" + " " + "000000012500" + sp(38) + "000007\r\n" +
        "26   " + pad("Mauerwerk aus Kalksandstein", 55) + sp(14) + "000008\r\n" +
        "99" + "000000014875" + sp(7) + "1900" + "000000012500" + sp(37) + "000009\r\n";
    EXPECT_EQ(r.out.data, expected);
    EXPECT_TRUE(r.messages().empty());
}

TEST(D84Writer, EveryRecordIsEightyCharacters) {
    WriterRun r;
    auto s = defaultSettings();
    s.BidderName = "Bauunternehmung Müller & Söhne GmbH und Co. KG";  // more than 28: cut in record 01
    runWriter<d84::D84Writer>(r,
                              sheetCsv("01.02.0010;Kurz\tText;1;m;100;100\n;" + std::string(130, 'x') +
                                       "\n;Zeile mit\nUmbruch\n01.02.0020;;2;St;-3;6\n"),
                              s, "01.02.0010");
    ASSERT_FALSE(r.stopped);
    for (const auto& l : r.lines()) EXPECT_EQ(l.size(), 80u) << l;
    EXPECT_EQ(r.lines()[1].substr(2, 40), "Angebot von Bauunternehmung M\x81ller & S\x94h");
}

TEST(D84Writer, WithoutTextsConsecutivePriceRecords) {
    WriterRun r;
    auto s = defaultSettings();
    s.AllTexts = false;
    runWriter<d84::D84Writer>(r, sheetCsv("01.02.0010;Kurz;1;m;2;2\n;Langtext\n01.02.0020;Kurz;1;m;3;3\n"), s,
                              "01.02.0010");
    auto lines = r.lines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[6].substr(0, 2) + lines[6].substr(74), "23000007");
    EXPECT_EQ(lines[7].substr(0, 2) + lines[7].substr(74), "23000008");
    EXPECT_EQ(lines[8].substr(0, 2) + lines[8].substr(74), "99000009");
    EXPECT_EQ(lines[8].substr(25, 12), "000000000500");
}

TEST(D84Writer, MarkersStayOutOfTheFile) {
    WriterRun r;
    runWriter<d84::D84Writer>(r,
                              sheetCsv(";LV-Gruppe 01 - Rohbau\n"
                                       "01.02.0010;*** Normalposition, Typ NNN;1;m;2;2\n"
                                       ";*** Bedarfsposition ohne G-Preis, Typ NEN\n"
                                       ";LV-Bereich 02 Ausbau\n"
                                       ";Unterbereich 3\n"
                                       ";Echter Text\n"
                                       "01.02.0020;LV-Bereich als Kurztext;1;m;3;3\n"),
                              defaultSettings(), "01.02.0010");
    ASSERT_FALSE(r.stopped);
    std::vector<std::string> kinds;
    for (const auto& l : r.lines()) {
        std::string type = l.substr(0, 2);
        kinds.push_back(type + "|" + (type == "26" ? std::string(lv::trimBlanksAndControls(l.substr(5, 55))) : "") + "|" + l.substr(74));
    }
    EXPECT_THAT(std::vector<std::string>(kinds.begin() + 6, kinds.end()),
                ElementsAre("23||000007", "26|Echter Text|000008", "23||000009",
                            "26|LV-Bereich als Kurztext|000010", "99||000011"));
}

TEST(D84Writer, LongTextsWrapAtBlanksAndLongWordsAreCut) {
    WriterRun r;
    std::string words;
    while (words.size() < 120) words += "Kalksand ";
    runWriter<d84::D84Writer>(r,
                              sheetCsv("01.02.0010;K;1;m;2;2\n;" + words + "\n;" + std::string(60, 'W') + " Ende\n"),
                              defaultSettings(), "01.02.0010");
    ASSERT_FALSE(r.stopped);
    std::vector<std::string> texts;
    for (const auto& l : r.lines())
        if (l.substr(0, 2) == "26") texts.push_back(std::string(lv::trimBlanksAndControls(l.substr(5, 55))));
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[1], "Kalksand Kalksand Kalksand Kalksand Kalksand Kalksand");
    EXPECT_EQ(texts[3], "Kalksand Kalksand");
    EXPECT_EQ(texts[4], std::string(55, 'W'));
    EXPECT_EQ(texts[5], "WWWWW Ende");
    std::string joined;
    for (std::size_t i = 1; i < 4; ++i) joined += texts[i] + " ";
    EXPECT_EQ(joined, words);  // nothing dropped
}

TEST(D84Writer, NegativeUnitPriceSignsBothFieldsAndLowersTheTotal) {
    WriterRun r;
    runWriter<d84::D84Writer>(r, sheetCsv("01.02.0010;K;10;m;-12,50 \xE2\x82\xAC;-125,00\n01.02.0020;K;1;m;200;200\n"),
                              defaultSettings(), "01.02.0010");
    ASSERT_FALSE(r.stopped);
    auto l = r.lines();
    EXPECT_EQ(l[6].substr(11, 25), "-00000012500-000000012500");
    EXPECT_EQ(l[10].substr(25, 12), "000000007500");
}

TEST(D84Writer, NetTotalIsTheSumOfTheTotalsWritten) {
    // Unrounded totals (price formulas without ROUND) carry more decimals
    // than the field: record 99 must add what record 23 shows.
    WriterRun r;
    runWriter<d84::D84Writer>(r,
                              sheetCsv("01.02.0010;K;12,5;m;12,345;154,3125\n"
                                       "01.02.0020;K;12,5;m;12,345;154,3125\n"),
                              defaultSettings(), "01.02.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    auto l = r.lines();
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[6].substr(24, 12), "000000015431");
    EXPECT_EQ(l[8].substr(24, 12), "000000015431");
    EXPECT_EQ(l[10].substr(2, 12), "000000036726");   // 308,62 * 1,19 = 367,2578
    EXPECT_EQ(l[10].substr(25, 12), "000000030862");  // 154,31 + 154,31
}

TEST(D84Writer, SkippedRowsProduceNothing) {
    WriterRun r;
    auto s = defaultSettings();
    s.AllTexts = false;
    runWriter<d84::D84Writer>(r, sheetCsv("01.02.0010;K;1;m;2;2\n01.02.0020;K;;m;5;\n;Text;7;;;\n\n"), s,
                              "01.02.0010");
    ASSERT_FALSE(r.stopped);
    EXPECT_EQ(r.lines().size(), 8u);
}

TEST(D84Writer, ClosingRecordTotals) {
    struct Case {
        double net;
        int vat;
        const char* tail;
    } cases[] = {{1000, 19, "000000119000       1900000000100000"},
                 {1000, 7, "000000107000       0700000000100000"},
                 {1000, 0, "000000100000       0000000000100000"}};
    for (const auto& c : cases) {
        RecordingDialogs d;
        gen::StringSink out;
        auto s = defaultSettings();
        s.VatPercent = c.vat;
        d84::D84Writer w(s, RegionalSettings::german(), d, out);
        w.TotalNet = c.net;
        w.RecordNo = 42;
        w.create99csv();
        EXPECT_EQ(out.data, "99" + std::string(c.tail) + sp(37) + "000042\r\n");
    }
}

struct RowFault {
    std::string csv;
    std::string first;
    std::vector<std::string> messages;
};

TEST(D84Writer, RowFaultsStopWithTheWorksheetRow) {
    const std::string pos = "01.02.0010;K;1;m;2;2\n";
    const RowFault cases[] = {
        {sheetCsv(pos + "01.02.0020;K;1;;2;2\n"), "01.02.0010",
         {"Fehlende Mengeneinheit oder E-Preis in der Zeile 9" + kAbort}},
        {sheetCsv(pos + ";K\n01.02.0020;K;1;m;;2\n"), "01.02.0010",
         {"Fehlende Mengeneinheit oder E-Preis in der Zeile 10" + kAbort}},
        {sheetCsv(pos + ";;1;m;2;2\n"), "01.02.0010", {"Fehlende Positionsnummer in der Zeile 9" + kAbort}},
        {sheetCsv(pos), "01.09.0010",
         {"Die erste Positionsnummer 01.09.0010 wurde im csvReader nicht gefunden." + kAbort}},
        {sheetCsv(pos + "01.02.0020;K;1;m;100000000;100000000\n"), "01.02.0010",
         {"Der Einzelpreis 100000000,000 in der Zeile 9 ist zu groß für die D84-Datei (höchstens 99999999,999)." +
          kAbort}},
        {sheetCsv(pos + "01.02.0020;K;1000;m;99999999;99999999000\n"), "01.02.0010",
         {"Der Gesamtpreis 99999999000,00 in der Zeile 9 ist zu groß für die D84-Datei (höchstens "
          "9999999999,99)." +
          kAbort}},
        {sheetCsv(pos + "01.02.0020;K;1;m;1,2,3;5\n"), "01.02.0010",
         {"Fehler bei der Verarbeitung des Einzelpreises.\n\nEConvertError : '1,2,3' ist kein gültiger "
          "Gleitkommawert",
          "Der Einzelpreis in der Zeile 9 ist keine gültige Zahl." + kAbort}},
        {sheetCsv("01.02.0010;K;1;m;-5;5\n"), "01.02.0010",
         {"Die Angebotssumme (netto) -5,00 ist negativ; die D84-Datei kann keine negative Summe aufnehmen." +
          kAbort}},
        {sheetCsv("01.02.0010;K;1;m;10;900000000\n"), "01.02.0010",
         {"Die Angebotssumme (brutto) 1071000000,00 ist zu groß für die D84-Datei (höchstens 999999999,99)." +
          kAbort}},
        // Heading lines removed from the top keep the row numbers right.
        {"Titel\nPosition-Nr.;Text\n01.0010;K;1;m;2;2\n01.0020;K;1;;2;2\n", "01.0010",
         {"Fehlende Mengeneinheit oder E-Preis in der Zeile 4" + kAbort}},
    };
    for (const auto& c : cases) {
        WriterRun r;
        runWriter<d84::D84Writer>(r, c.csv, defaultSettings(), c.first);
        EXPECT_TRUE(r.stopped) << c.messages[0];
        EXPECT_EQ(r.messages(), c.messages);
        for (const auto& l : r.lines()) EXPECT_EQ(l.size(), 80u);
        for (const auto& l : r.lines()) EXPECT_NE(l.substr(0, 2), "99");
    }
}

TEST(D84Writer, ProgressInTheTitle) {
    WriterRun r;
    runWriter<d84::D84Writer>(r, sheetCsv("01.02.0010;K;1;m;2;2\n"), defaultSettings(), "01.02.0010");
    auto st = r.dialogs.statuses();
    ASSERT_FALSE(st.empty());
    EXPECT_EQ(st.front(), "Erstelle D84.. 87%");  // table row 7 of 8
}

}  // namespace
}  // namespace lv
