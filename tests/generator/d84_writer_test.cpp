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
// Fills with blanks up to n bytes. s must not be longer than n: the unsigned difference would wrap
// round and the string constructor would throw.
std::string pad(const std::string& s, std::size_t n) { return s + sp(n - s.size()); }

// Ends the last message of a stopped run; a message shown before that one does not carry it.
const std::string kAbort = "\n\nProgrammabbruch!";

TEST(D84Writer, SinglePositionGivesTheNineLineFile) {
    WriterRun r;
    runWriter<d84::D84Writer>(r, sheetCsv("01.02.0010;Mauerwerk aus Kalksandstein;12,5;m2;10,00;125,00\n"),
                              defaultSettings(), "01.02.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    const std::string expected =
        "00" + sp(8) + "84L" + sp(49) + "1122PPPPI" + "90 " + "000001\r\n" + "01" + pad("Angebot von Bau GmbH", 40) +
        "01.12.26" + "14.12.26" + sp(16) + "000002\r\n" + "02" + pad("Neubau Kindergarten Nord", 60) + sp(12) +
        "000003\r\n" + "03" + pad("Stadt Musterstadt", 60) + sp(12) + "000004\r\n" + "04" + pad("Bau GmbH", 60) +
        sp(12) + "000005\r\n" + "08" + "EUR   " + pad("Euro", 50) + sp(16) + "000006\r\n" + "23" + "01020010 " + " " +
        "00000010000" + " " + "000000012500" + sp(38) + "000007\r\n" + "26   " +
        pad("Mauerwerk aus Kalksandstein", 55) + sp(14) + "000008\r\n" + "99" + "000000012500" + sp(7) + "1900" +
        "000000014875" + sp(32) + "00001" + "000009\r\n";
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
    // Sizes are bytes. They match the column count because the writer puts out one byte per
    // character, even for umlauts that take two bytes in the UTF-8 input.
    for (const auto& l : r.lines()) EXPECT_EQ(l.size(), 80u) << l;
    // The 12 characters of "Angebot von " leave 28 of the 40 columns for the name. The cut counts
    // characters after conversion, where ü is 0x81 and ö is 0x94; counting UTF-8 bytes would end
    // the name two characters earlier.
    EXPECT_EQ(r.lines()[1].substr(2, 40), "Angebot von Bauunternehmung M\x81ller & S\x94h");
}

TEST(D84Writer, WithoutTextsConsecutivePriceRecords) {
    WriterRun r;
    auto s = defaultSettings();
    s.AllTexts = false;
    runWriter<d84::D84Writer>(r, sheetCsv("01.02.0010;Kurz;1;m;2;2\n;Langtext\n01.02.0020;Kurz;1;m;3;3\n"), s,
                              "01.02.0010");
    auto lines = r.lines();
    // Six header records, two price records and the closing one; neither short texts nor text rows
    // are written.
    ASSERT_EQ(lines.size(), 9u);
    // Joins type and record number, so one comparison shows both the order and that the numbering
    // has no gap.
    EXPECT_EQ(lines[6].substr(0, 2) + lines[6].substr(74), "23000007");
    EXPECT_EQ(lines[7].substr(0, 2) + lines[7].substr(74), "23000008");
    EXPECT_EQ(lines[8].substr(0, 2) + lines[8].substr(74), "99000009");
    // 2,00 + 3,00 in cents: leaving out the texts does not change the sum.
    EXPECT_EQ(lines[8].substr(2, 12), "000000000500");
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
        kinds.push_back(type + "|" + (type == "26" ? std::string(lv::trimBlanksAndControls(l.substr(5, 55))) : "") +
                        "|" + l.substr(74));
    }
    EXPECT_THAT(std::vector<std::string>(kinds.begin() + 6, kinds.end()),
                ElementsAre("23||000007", "26|Echter Text|000008", "23||000009", "26|LV-Bereich als Kurztext|000010",
                            "99||000011"));
}

TEST(D84Writer, AMarkupIsAPositionAtItsAmountWithAShortTextSayingWhatItIs) {
    // GAEB 90 has no markup record: the markup is written as one unit at its
    // amount, its short text names percentage and sum, its texts follow
    WriterRun r;
    runWriter<d84::D84Writer>(r,
                              sheetCsv("01.02.0010;*** Normalposition;1;m;2;2\n;Mauerwerk\n"
                                       "01.02.0020;*** Zuschlagsposition;2;%;10;0,2\n;Zuschlag Erschwernis\n"
                                       "01.02.0030;*** Pauschalposition;1;psch;3;3\n;Putz\n"),
                              defaultSettings(), "01.02.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    std::vector<std::string> kinds;
    for (const auto& l : r.lines()) kinds.push_back(l.substr(0, 2) == "26" ? "26 " + l.substr(5, 20) : l.substr(0, 36));
    EXPECT_THAT(std::vector<std::string>(kinds.begin() + 6, kinds.end()),
                ElementsAre("2301020010  00000002000 000000000200", "26 Mauerwerk           ",
                            "2301020020  00000000200 000000000020", "26 Zuschlag 10 % auf 2 ",
                            "26 Zuschlag Erschwernis", "2301020030  00000003000 000000000300",
                            "26 Putz                ", "99000000000520       190000000000061"));
    EXPECT_EQ(r.lines().back().substr(2, 12), "000000000520");  // 2,00 + 0,20 + 3,00
    EXPECT_EQ(r.summary.netCents, 520);
    EXPECT_EQ(r.summary.positions, 3);

    // a quantity the bidder has not stated: no record, and its texts stay with it
    WriterRun q;
    runWriter<d84::D84Writer>(q,
                              sheetCsv("01.02.0010;*** Normalposition;1;m;2;2\n;Mauerwerk\n"
                                       "01.02.0020;*** Normalposition;;h;30;0\n;Stundenlohn Helfer\n"),
                              defaultSettings(), "01.02.0010");
    ASSERT_FALSE(q.stopped) << ::testing::PrintToString(q.messages());
    for (const auto& l : q.lines()) EXPECT_EQ(l.find("Helfer"), std::string::npos) << l;
    EXPECT_EQ(q.lines().size(), 9u);
}

TEST(D84Writer, LongTextsWrapAtBlanksAndLongWordsAreCut) {
    WriterRun r;
    std::string words;
    while (words.size() < 120) words += "Kalksand ";
    runWriter<d84::D84Writer>(r, sheetCsv("01.02.0010;K;1;m;2;2\n;" + words + "\n;" + std::string(60, 'W') + " Ende\n"),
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
    // Columns 11 to 35 are sign, 11 digits, sign, 12 digits. Both fields show 12500, but one is
    // 12,500 in thousandths and the other 125,00 in cents. The euro sign after the price does not
    // disturb the reading.
    EXPECT_EQ(l[6].substr(11, 25), "-00000012500-000000012500");
    // -125,00 + 200,00 = 75,00. Each position takes a price and a text record, which puts record
    // 99 at index 10.
    EXPECT_EQ(l[10].substr(2, 12), "000000007500");
}

TEST(D84Writer, NetTotalIsTheSumOfTheTotalsWritten) {
    // Unrounded totals (price formulas without ROUND) carry more decimals
    // than the field: record 99 must add what record 23 shows.
    WriterRun r;
    // Each total of 154,3125 is written as 154,31. Summing the unrounded values would give
    // 308,625, which does not match the two records shown.
    runWriter<d84::D84Writer>(r,
                              sheetCsv("01.02.0010;K;12,5;m;12,345;154,3125\n"
                                       "01.02.0020;K;12,5;m;12,345;154,3125\n"),
                              defaultSettings(), "01.02.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    auto l = r.lines();
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[6].substr(24, 12), "000000015431");
    EXPECT_EQ(l[8].substr(24, 12), "000000015431");
    EXPECT_EQ(l[10].substr(25, 12), "000000036726");  // 308,62 * 1,19 = 367,2578
    EXPECT_EQ(l[10].substr(2, 12), "000000030862");   // 154,31 + 154,31
}

TEST(D84Writer, SkippedRowsProduceNothing) {
    WriterRun r;
    auto s = defaultSettings();
    s.AllTexts = false;
    runWriter<d84::D84Writer>(r, sheetCsv("01.02.0010;K;1;m;2;2\n01.02.0020;K;;m;5;\n;Text;7;;;\n\n"), s, "01.02.0010");
    ASSERT_FALSE(r.stopped);
    EXPECT_EQ(r.lines().size(), 8u);
}

TEST(D84Writer, ClosingRecordTotals) {
    struct Case {
        double net;
        int vat;
        // Net sum in 12 digits, seven blanks, the VAT rate with two decimals, then the gross sum:
        // 1000,00 at 19% gives 1900 and 1190,00.
        const char* tail;
    } cases[] = {{1000, 19, "000000100000       1900000000119000"},
                 {1000, 7, "000000100000       0700000000107000"},
                 {1000, 0, "000000100000       0000000000100000"}};
    for (const auto& c : cases) {
        RecordingDialogs d;
        gen::StringSink out;
        auto s = defaultSettings();
        s.VatPercent = c.vat;
        const RegionalSettings rs = RegionalSettings::german();  // the writer keeps a reference
        d84::D84Writer w(s, rs, d, out);
        // Sets the sums directly and calls the closing record alone, so no table is needed.
        // Positions is left untouched, hence the count 00000 in the expected text.
        w.TotalNet = c.net;
        w.RecordNo = 42;
        w.create99csv();
        EXPECT_EQ(out.data, "99" + std::string(c.tail) + sp(32) + "00000" + "000042\r\n");
    }
}

// A sheet that must stop the run: its CSV, the number of the first position and the messages in
// the order shown. At least one message is needed, since the loop labels failures with the first.
struct RowFault {
    std::string csv;
    std::string first;
    std::vector<std::string> messages;
};

TEST(D84Writer, RowFaultsStopWithTheWorksheetRow) {
    const std::string pos = "01.02.0010;K;1;m;2;2\n";
    const RowFault cases[] = {
        {sheetCsv(pos + "01.02.0020;K;1;;2;2\n"),
         "01.02.0010",
         {"Fehlende Mengeneinheit oder E-Preis in der Zeile 9" + kAbort}},
        {sheetCsv(pos + ";K\n01.02.0020;K;1;m;;2\n"),
         "01.02.0010",
         {"Fehlende Mengeneinheit oder E-Preis in der Zeile 10" + kAbort}},
        {sheetCsv(pos + ";;1;m;2;2\n"), "01.02.0010", {"Fehlende Positionsnummer in der Zeile 9" + kAbort}},
        {sheetCsv(pos),
         "01.09.0010",
         {"Die erste Positionsnummer 01.09.0010 wurde im csvReader nicht gefunden." + kAbort}},
        {sheetCsv(pos + "01.02.0020;K;1;m;100000000;100000000\n"),
         "01.02.0010",
         {"Der Einzelpreis 100000000,000 in der Zeile 9 ist zu groß für die D84-Datei (höchstens 99999999,999)." +
          kAbort}},
        {sheetCsv(pos + "01.02.0020;K;1000;m;99999999;99999999000\n"),
         "01.02.0010",
         {"Der Gesamtpreis 99999999000,00 in der Zeile 9 ist zu groß für die D84-Datei (höchstens "
          "9999999999,99)." +
          kAbort}},
        {sheetCsv(pos + "01.02.0020;K;1;m;1,2,3;5\n"),
         "01.02.0010",
         {"Fehler bei der Verarbeitung des Einzelpreises.\n\nEConvertError : '1,2,3' ist kein gültiger "
          "Gleitkommawert",
          "Der Einzelpreis in der Zeile 9 ist keine gültige Zahl." + kAbort}},
        {sheetCsv("01.02.0010;K;1;m;-5;-5\n"),
         "01.02.0010",
         {"Die Angebotssumme (netto) -5,00 ist negativ; die D84-Datei kann keine negative Summe aufnehmen." + kAbort}},
        {sheetCsv("01.02.0010;K;1;m;10;900000000\n"),
         "01.02.0010",
         {"Die Angebotssumme (brutto) 1071000000,00 ist zu groß für die D84-Datei (höchstens 999999999,99)." + kAbort}},
        // Heading lines removed from the top keep the row numbers right.
        {"Titel\nPosition-Nr.;Text\n01.0010;K;1;m;2;2\n01.0020;K;1;;2;2\n",
         "01.0010",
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

// A price cell without a number gets 0 as before, but never silently.
TEST(D84Writer, PriceCellsWithoutANumberAreReported) {
    const std::string pos = "01.02.0010;K;1;m;2;2\n";
    struct Case {
        std::string row;     // worksheet row 9
        std::string fields;  // columns 12-36 of its record 23
        std::vector<std::string> messages;
    } cases[] = {
        {"01.02.0020;K;1;m;auf Anfrage;5",
         " 00000000000 000000000500",
         {"In der Zeile 9 ist der Einzelpreis \"auf Anfrage\" keine Zahl; er wird als 0 übergeben."}},
        {"01.02.0020;K;1;m;-;-",
         "-00000000000-000000000000",
         {"In der Zeile 9 ist der Einzelpreis \"-\" keine Zahl; er wird als 0 übergeben.",
          "In der Zeile 9 ist der Gesamtpreis \"-\" keine Zahl; er wird als 0 übergeben."}},
        {"01.02.0020;K;1;m;Einheitspreis laut Angebot: 12,50;12,50",
         " 00000000000 000000001250",
         {"In der Zeile 9 ist der Einzelpreis \"Einheitspreis laut Angebot: 12,50\" keine Zahl; er wird als 0 "
          "übergeben."}},
        {"01.02.0020;K;1;m;3;inklusive",
         " 00000003000 000000000000",
         {"In der Zeile 9 ist der Gesamtpreis \"inklusive\" keine Zahl; er wird als 0 übergeben."}},
        // Numbers as the Part reads them, and an empty total, stay silent.
        {"01.02.0020;K;1;m;3,50 EUR;", " 00000003500 000000000000", {}},
    };
    for (const auto& c : cases) {
        WriterRun r;
        runWriter<d84::D84Writer>(r, sheetCsv(pos + c.row + "\n"), defaultSettings(), "01.02.0010");
        EXPECT_FALSE(r.stopped) << c.row;
        EXPECT_EQ(r.problems, !c.messages.empty()) << c.row;
        EXPECT_EQ(r.messages(), c.messages);
        auto l = r.lines();
        ASSERT_EQ(l.size(), 11u) << c.row;
        EXPECT_EQ(l[8].substr(0, 2) + l[8].substr(11, 25), "23" + c.fields) << c.row;
        EXPECT_EQ(l[10].substr(0, 2), "99");
    }
}

// An alternative is priced instead of another position: record 23 shows its
// prices, record 99 leaves its total out; every other kind counts.
TEST(D84Writer, AlternativeTotalsStayOutOfTheBidSum) {
    WriterRun r;
    runWriter<d84::D84Writer>(r,
                              sheetCsv("01.02.0010;*** Normalposition, Typ NNN;1;m;100;100\n"
                                       "01.02.0020;*** Grundposition, Typ GNN;1;m;20;20\n"
                                       "01.02.0030;*** Alternativposition, Typ ANN;1;m;30;30\n"
                                       "01.02.0040;*** Bedarfsposition mit G-Preis, Typ NMN;1;m;4;4\n"
                                       "01.02.0050;*** Bedarfsposition ohne G-Preis, Typ NEN;1;m;5;\n"
                                       "01.02.0060;*** Alternativposition, Typ ANN;2;m;-7;-14\n"
                                       "01.02.0070;*** Normalposition (Alternative);1;m;50;50\n"),
                              defaultSettings(), "01.02.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    std::vector<std::string> records;
    for (const auto& l : r.lines())
        records.push_back(l.substr(0, 2) == "26" ? "26" : l.substr(0, l[0] == '9' ? 37 : 36));
    EXPECT_THAT(std::vector<std::string>(records.begin() + 6, records.end()),
                ElementsAre("2301020010  00000100000 000000010000", "2301020020  00000020000 000000002000",
                            "2301020030  00000030000 000000003000", "2301020040  00000004000 000000000400",
                            "2301020050  00000005000 000000000000", "2301020060 -00000007000-000000001400",
                            "2301020070  00000050000 000000005000", "99000000012400       1900000000014756"));
    EXPECT_EQ(r.lines().back().substr(69, 5), "00007");  // every position counts in the number of positions
}

// Record 01 carries the bill's date as the workbook shows it (the tender's
// record 01), TT.MM.JJ like the bid's date; record 08 the code and the name.
TEST(D84Writer, HeaderDatesAndCurrency) {
    // The sheets are written out in full, except in the first case, so that each one controls its
    // own heading lines and bill date.
    struct Case {
        std::string csv;
        std::string currency;
        std::string record01Dates, record08;
    } cases[] = {
        {sheetCsv("01.02.0010;K;1;m;2;2\n"), "Euro", "01.12.2614.12.26", "EUR   " + pad("Euro", 50)},
        {"LV-Datum:;7.3.25\nOrdnungszahl\n01.02.0010;K;1;m;2;2\n", "CHF", "07.03.2514.12.26",
         "CHF   " + pad("CHF", 50)},
        // No bill date in the sheet, or none that reads as a date: left blank.
        {"Projektname:;Kita\nOrdnungszahl\n01.02.0010;K;1;m;2;2\n", "EUR", sp(8) + "14.12.26",
         "EUR   " + pad("EUR", 50)},
        {"LV-Datum:;demnächst\n01.02.0010;K;1;m;2;2\n", "euro", sp(8) + "14.12.26", "EUR   " + pad("euro", 50)},
        // A "LV-Datum:" text below the first position is no header.
        {"01.02.0010;K;1;m;2;2\nLV-Datum:;01.01.26\n", "Euro", sp(8) + "14.12.26", "EUR   " + pad("Euro", 50)},
    };
    for (const auto& c : cases) {
        WriterRun r;
        auto s = defaultSettings();
        s.Currency = c.currency;
        runWriter<d84::D84Writer>(r, c.csv, s, "01.02.0010");
        ASSERT_FALSE(r.stopped) << c.csv;
        auto l = r.lines();
        // Column 42 follows the type and the 40 columns of the title: eight for the bill's date,
        // then eight for the bid's.
        EXPECT_EQ(l[1].substr(42, 16), c.record01Dates) << c.csv;
        // Six columns of code, 50 of name and 16 blanks. "Euro" and "euro" both give the code EUR,
        // while the name keeps the spelling of the settings.
        EXPECT_EQ(l[5].substr(2, 72), c.record08 + sp(16)) << c.csv;
    }
}

TEST(D84Writer, PositionCountIsBlankWhenItHasMoreThanFiveDigits) {
    RecordingDialogs d;
    gen::StringSink out;
    // the writer keeps references to both
    const BidSettings settings = defaultSettings();
    const RegionalSettings rs = RegionalSettings::german();
    d84::D84Writer w(settings, rs, d, out);
    w.RecordNo = 9;
    for (long n : {99999L, 100000L}) {
        // The sink collects across calls, so without clearing it the second pass would read the
        // first record again.
        out.data.clear();
        w.Positions = n;
        w.create99csv();
        // 99999 still fills the five columns; 100000 would need six, and the field is left blank
        // rather than cut or shifted.
        EXPECT_EQ(out.data.substr(69, 5), n == 99999 ? "99999" : sp(5)) << n;
    }
}

// Record 99 following the last row names that row when it overflows the
// record numbers.
TEST(D84Writer, TooManyRecordsNamesTheLastRow) {
    ::setenv("SOURCE_DATE_EPOCH", "1797249600", 1);
    PositionTable t;
    // The heading takes table row 0, so position i is in table row i + 1 and worksheet row i + 2.
    t.addCell(0, "Ordnungszahl");
    // Records 000007 to 999998 for 499996 positions with short texts, one
    // text row (999999): record 99 would be record 1000000.
    const int positions = 499996;
    std::vector<std::string> numbers;
    numbers.reserve(positions);
    // All numbers are made before the table is filled, so no later push_back can move a string
    // already passed to addCellRef. They have eight digits and are all different.
    for (int i = 0; i < positions; ++i) numbers.push_back(std::to_string(10000000 + i));
    for (int i = 0; i < positions; ++i) {
        t.beginRow();
        t.addCellRef(0, numbers[static_cast<std::size_t>(i)]);
        t.addCell(1, "K");
        t.addCell(2, "1");
        t.addCell(3, "m");
        t.addCell(4, "1");
        t.addCell(5, "1");
    }
    // The text row takes record number 999999 and is the row the message must name, although it is
    // record 99 that no longer fits.
    t.beginRow();
    t.addCell(1, "Schlusstext");
    RecordingDialogs d;
    gen::StringSink out;
    // the writer keeps references to both
    const BidSettings settings = defaultSettings();
    const RegionalSettings rs = RegionalSettings::german();
    d84::D84Writer w(settings, rs, d, out);
    EXPECT_THROW(w.run(t, numbers.front(), testing::kNoon14Dec2026), gen::RunStopped);
    ::unsetenv("SOURCE_DATE_EPOCH");
    // The table's last row is worksheet row 1 + positions + 1.
    EXPECT_EQ(d.messages(), std::vector<std::string>{"Die D84-Datei hätte mehr als 999999 Sätze (Zeile " +
                                                     std::to_string(positions + 2) + ")." + kAbort});
}

TEST(D84Writer, ProgressInTheTitle) {
    WriterRun r;
    runWriter<d84::D84Writer>(r, sheetCsv("01.02.0010;K;1;m;2;2\n"), defaultSettings(), "01.02.0010");
    auto st = r.dialogs.statuses();
    ASSERT_FALSE(st.empty());
    // 7 * 100 / 8 is 87.5, and the fraction is dropped.
    EXPECT_EQ(st.front(), "Erstelle D84.. 87%");  // table row 7 of 8
}

// A priced lump sum is a position whether the sheet gives it a quantity and
// unit or not; without quantity its total is its price.
const std::string kLumpSums = sheetCsv(
    "01.02.0010;K;2;m;1;2\n"
    "01.02.0020;*** Pauschalposition;;;500;\n"
    "01.02.0030;Baustelle einrichten;;psch;250,5;0\n"
    "01.02.0040;*** Bedarfsposition, pauschal;1;;100;100\n"
    "01.02.0050;nur Nummer und Einheit;;m;5;\n");

TEST(D84Writer, APricedLumpSumWithoutQuantityIsAPosition) {
    WriterRun r;
    auto s = defaultSettings();
    s.AllTexts = false;
    runWriter<d84::D84Writer>(r, kLumpSums, s, "01.02.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    std::vector<std::string> records;
    for (const auto& l : r.lines())
        if (l.substr(0, 2) == "23" || l.substr(0, 2) == "99") records.push_back(l.substr(0, l[0] == '2' ? 36 : 25));
    EXPECT_THAT(records, ElementsAre("2301020010  00000001000 000000000200", "2301020020  00000500000 000000050000",
                                     "2301020030  00000250500 000000025050", "2301020040  00000100000 000000010000",
                                     "99000000085250" + sp(7) + "1900"));
}

// Record 23 has nine characters for the number: a longer one would be cut
// (two positions could then share a number), so the run stops naming the
// longest and a format that takes it.
TEST(D84Writer, NumbersLongerThanNineCharactersAreRefused) {
    struct Case {
        std::string tenderFormat, message;
    } cases[] = {
        {"",
         "Die Positionsnummer 01.01.01.00020 in der Zeile 9 hat 11 Stellen; eine D84-Datei (GAEB 90) nimmt "
         "höchstens 9 auf. Bitte wählen Sie das Format P84 (.p84)." +
             kAbort},
        {"GAEBXML",
         "Die Positionsnummer 01.01.01.00020 in der Zeile 9 hat 11 Stellen; eine D84-Datei (GAEB 90) "
         "nimmt höchstens 9 auf. Bitte wählen Sie das Format X84 (.x84)." +
             kAbort},
    };
    for (const auto& c : cases) {
        WriterRun r;
        auto s = defaultSettings();
        s.Tender.format = c.tenderFormat;
        runWriter<d84::D84Writer>(
            r, sheetCsv("01.01.0010;K;1;m;1;1\n01.01.01.00020;K;1;m;1;1\n01.01.01.0030;K;1;m;1;1\n"), s, "01.01.0010");
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.messages(), std::vector<std::string>{c.message});
    }
    // nine characters fit, and so does a longer number in a row that is no position
    WriterRun r;
    runWriter<d84::D84Writer>(r, sheetCsv("01.01.01.001;K;1;m;1;1\n01.01.01.00020;Text;;;;\n"), defaultSettings(),
                              "01.01.01.001");
    EXPECT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
}

}  // namespace
}  // namespace lv
