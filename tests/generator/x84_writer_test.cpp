#include "generator/x84/x84_writer.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <sstream>

#include "writer_support.hpp"
#include "x84_schema.hpp"

namespace lv {
namespace {

using lv::testing::defaultSettings;
using lv::testing::runWriter;
using lv::testing::sheetCsv;
using lv::testing::WriterRun;
using T = BreakdownLevel::Type;

// Stands behind the error text of a stopped run. Messages are compared in full, so the tests
// append it to the expected text.
const std::string kAbort = "\n\nProgrammabbruch!";
// Namespace of the files written with the default settings. The test that sets version 3.2 passes
// its own to x84Faults.
const std::string kNs33 = "http://www.gaeb.de/GAEB_DA_XML/DA84/3.3";

// Binary mode keeps the line ends as stored, because the result is compared byte for byte. A file
// that cannot be opened gives an empty string and no error, so the caller has to assert that the
// text is not empty.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(LV_TEST_DATA) + "/x84/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Parsed {
    pugi::xml_document doc;
    bool ok = false;
    explicit Parsed(const std::string& xml) { ok = doc.load_string(xml.c_str()); }
    pugi::xml_node boq() const { return doc.child("GAEB").child("Award").child("BoQ"); }
    pugi::xml_node item(const std::string& rno) const {
        return doc.find_node(
            [&](pugi::xml_node n) { return std::string(n.name()) == "Item" && rno == n.attribute("RNoPart").value(); });
    }
    std::string billTotal(const char* what) const {
        return boq().child("BoQInfo").child("Totals").child(what).text().get();
    }
};

// Every bid a test writes validates, whatever else the test looks at.
void run84(WriterRun& r, const std::string& csv, const BidSettings& s, const std::string& firstPosition,
           const RegionalSettings& rs = RegionalSettings::german()) {
    runWriter<x84::X84Writer>(r, csv, s, firstPosition, rs);
    if (!r.stopped) {
        EXPECT_EQ(testing::x84FileFaults(r.out.data), std::vector<std::string>{}) << csv;
    }
}

TEST(X84Numbers, XmlNotationWithinTheSchemasDigits) {
    struct Case {
        std::string text;
        int total, fraction;
        std::string xml;  // "" = does not fit
    } cases[] = {
        {"12,5", 13, 3, "12.500"},
        {"0", 13, 3, "0.000"},
        {"1234,5678", 13, 3, "1234.568"},  // half away from zero
        {"-3,14159", 13, 3, "-3.142"},
        {"-0,0004", 13, 3, "0.000"},  // no negative zero
        {"9999999999,999", 13, 3, "9999999999.999"},
        {"9999999999,9995", 13, 3, ""},  // rounds into an eleventh digit
        {"12345678901", 13, 3, ""},
        {"12345678901", 13, 2, "12345678901.00"},
        {"123456789012", 13, 2, ""},
        {"0,005", 13, 2, "0.01"},
        {"-0,005", 13, 2, "-0.01"},
        {"99999999,9994", 11, 3, "99999999.999"},
        {"100000000", 11, 3, ""},
        {"19", 5, 2, "19.00"},
        {"000123,40", 13, 2, "123.40"},  // leading zeros dropped
    };
    for (const auto& c : cases) {
        std::string digits = c.text[0] == '-' ? c.text.substr(1) : c.text;
        gen::Decimal d = gen::parseDecimal(digits, ',');
        d.negative = c.text[0] == '-';
        EXPECT_EQ(x84::xmlDecimal(d, c.total, c.fraction), c.xml) << c.text << " " << c.total << "," << c.fraction;
    }
}

TEST(X84Breakdown, DerivedFromMaskAndNumbers) {
    auto L = [](T t, int len, bool num = true) { return BreakdownLevel{t, len, num, {}}; };
    struct Case {
        std::string mask;
        std::vector<std::string_view> numbers;
        std::vector<BreakdownLevel> levels;
    } cases[] = {
        // GAEB 90 mask: one character per character of the number.
        {"1122PPPPI",
         {"01.02.0010", "01.02.0020"},
         {L(T::BoQLevel, 2), L(T::BoQLevel, 2), L(T::Item, 4), L(T::Index, 1)}},
        {"11PPPP  I", {"01.0010"}, {L(T::BoQLevel, 2), L(T::Item, 4), L(T::Index, 1)}},
        {"PPPPPPPPP", {"000000010"}, {L(T::Item, 9)}},
        // An index with a letter.
        {"1122PPPPI",
         {"01.02.0010", "01.02.0010.A"},
         {L(T::BoQLevel, 2), L(T::BoQLevel, 2), L(T::Item, 4), L(T::Index, 1, false)}},
        // One digit per level (GAEB 2000): every number has every level.
        {"224", {"01.02.0010", "01.03.0020"}, {L(T::BoQLevel, 2), L(T::BoQLevel, 2), L(T::Item, 4)}},
        // One digit per level with an index level (GAEB DA XML): a number
        // without index has one part less.
        {"2241", {"01.02.0010", "01.02.0010.1"}, {L(T::BoQLevel, 2), L(T::BoQLevel, 2), L(T::Item, 4), L(T::Index, 1)}},
        {"12241",
         {"1.01.02.0003"},
         {L(T::BoQLevel, 1), L(T::BoQLevel, 2), L(T::BoQLevel, 2), L(T::Item, 4), L(T::Index, 1)}},
        // Alphanumeric parts: the level is not numeric.
        {"224", {"A1.02.0010", "B2.02.001X"}, {L(T::BoQLevel, 2, false), L(T::BoQLevel, 2), L(T::Item, 4, false)}},
        // A part longer than the mask says widens its level.
        {"224", {"01.02.00100"}, {L(T::BoQLevel, 2), L(T::BoQLevel, 2), L(T::Item, 5)}},
        // No mask: the numbers alone.
        {"", {"1.10", "1.2A", "12.3"}, {L(T::BoQLevel, 2), L(T::Item, 2, false)}},
        {"", {"0010", "0020"}, {L(T::Item, 4)}},
    };
    for (const auto& c : cases) EXPECT_EQ(x84::deriveBreakdown(c.mask, c.numbers), c.levels) << c.mask;
}

TEST(X84Breakdown, NumbersSplitIntoTheirParts) {
    const std::vector<BreakdownLevel> withIndex = {
        {T::BoQLevel, 2, true, {}}, {T::Item, 4, true, {}}, {T::Index, 1, true, {}}};
    const std::vector<BreakdownLevel> plain = {{T::BoQLevel, 2, true, {}}, {T::Item, 4, true, {}}};
    struct Case {
        std::string number;
        const std::vector<BreakdownLevel>* breakdown;
        bool fits;
        std::vector<std::string> categories;
        std::string item, index;
    } cases[] = {
        {"01.0010", &withIndex, true, {"01"}, "0010", ""}, {"01.0010.2", &withIndex, true, {"01"}, "0010", "2"},
        {"01. 010", &plain, true, {"01"}, "010", ""},  // blanks are padding
        {"01.0010.2", &plain, false, {}, "", ""},          {"01.02.0010.2", &withIndex, false, {}, "", ""},
    };
    for (const auto& c : cases) {
        const auto p = x84::splitNumber(c.number, *c.breakdown);
        ASSERT_EQ(p.has_value(), c.fits) << c.number;
        if (!p) continue;
        EXPECT_EQ(p->categories, c.categories) << c.number;
        EXPECT_EQ(p->item, c.item) << c.number;
        EXPECT_EQ(p->index, c.index) << c.number;
        EXPECT_EQ(c.number.substr(0, p->categoryEnds.at(0)), "01.") << c.number;
    }
    // an item above the deepest level: in as many categories as its number has parts before the item
    const std::vector<BreakdownLevel> deep = {
        {T::BoQLevel, 2, true, {}}, {T::BoQLevel, 2, true, {}}, {T::Item, 4, true, {}}};
    for (const auto& [number, categories, item] :
         {std::tuple<std::string, std::vector<std::string>, std::string>{"0010", {}, "0010"},
          {"03.0010", {"03"}, "0010"},
          {"03.01.0010", {"03", "01"}, "0010"}}) {
        const auto p = x84::splitNumber(number, deep);
        ASSERT_TRUE(p.has_value()) << number;
        EXPECT_EQ(p->categories, categories) << number;
        EXPECT_EQ(p->item, item) << number;
        EXPECT_EQ(p->index, "") << number;
    }
    for (const char* ok : {"1", "0010", "A_z9", "12345678901234"}) EXPECT_TRUE(x84::validPart(ok)) << ok;
    for (const char* bad : {"", "1 2", "Ä1", "1-2", "123456789012345"}) EXPECT_FALSE(x84::validPart(bad)) << bad;
}

// Columns are number, text, quantity, unit, unit price and total; a row without a number continues
// the text of the position above. The sheet mixes the awkward cases: an index, an alternative that
// is not summed, characters XML must escape, thousands separators and padded text. The counted
// totals are 156,25 and 1.234,50, so net is 1390.75, VAT at 19 percent 264.24 (from 264.2425) and
// gross 1654.99.
const std::string kSmallSheet = sheetCsv(
    "01.01.0010;*** Normalposition, Typ NNN;12,5;m2;12,50;156,25\n"
    ";Mauerwerk & Putz\n"
    ";LV-Bereich 01.01, Rohbau\n"
    "01.01.0020.A;*** Alternativposition, Typ ANN;2;St;100;200\n"
    ";Tür <Eiche>\n"
    "01.02.0010;Kurztext;1;psch;1.234,5;1.234,50\n"
    ";  Zweite Zeile  \n");

TEST(X84Writer, SmallBillAsTheHandWrittenFile) {
    WriterRun r;
    run84(r, kSmallSheet, defaultSettings(), "01.01.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    EXPECT_TRUE(r.messages().empty());
    const std::string expected = readFixture("small.x84");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(r.out.data, expected);
    // The fixture itself, element by element against the schema's order.
    Parsed fixture(expected);
    ASSERT_TRUE(fixture.ok);
    EXPECT_EQ(testing::x84Faults(fixture.doc, kNs33), std::vector<std::string>{});
}

TEST(X84Writer, EveryKindOfItemIsWrittenAndOnlyTheRightOnesAreSummed) {
    struct Case {
        std::string marker;
        std::string total;  // column F
        bool counts;
    } cases[] = {
        {"*** Normalposition, Typ NNN", "20", true},
        {"*** Normalposition", "20", true},
        {"*** Angebotsposition", "20", true},
        {"*** Grundposition, Typ GNN", "20", true},
        {"*** Alternativposition, Typ ANN", "20", false},
        {"*** Normalposition (Alternative)", "20", false},
        {"*** Bedarfsposition mit G-Preis, Typ NMN", "20", true},
        {"*** Bedarfsposition mit G-Preis", "20", true},
        {"*** Bedarfsposition mit G-Preis (Alternative)", "20", false},
        {"*** Bedarfsposition ohne G-Preis, Typ NEN", "", false},
        {"*** Bedarfsposition ohne G-Preis", "20", false},
        {"*** Pauschalposition", "20", true},
        {"*** Stundenlohnposition", "20", true},
        {"*** Nicht angebotene Position", "20", true},
        {"*** Bedarfsposition mit G-Preis, Stundenlohn", "20", true},
        {"*** Pauschalposition (Alternative)", "20", false},
        {"*** Normalposition (entfällt)", "20", false},
        {"Kurztext ohne Kennung", "20", true},
    };
    for (const auto& c : cases) {
        WriterRun r;
        run84(r,
              sheetCsv("01.01.0010;" + c.marker + ";2;m;10;" + c.total +
                       "\n01.01.0020;*** Normalposition, Typ NNN;1;m;1,5;1,50\n"),
              defaultSettings(), "01.01.0010");
        ASSERT_FALSE(r.stopped) << c.marker << ::testing::PrintToString(r.messages());
        Parsed x(r.out.data);
        ASSERT_TRUE(x.ok) << c.marker;
        EXPECT_EQ(testing::x84Faults(x.doc, kNs33), std::vector<std::string>{}) << c.marker;
        const pugi::xml_node item = x.item("0010");
        ASSERT_TRUE(item) << c.marker;
        EXPECT_STREQ(item.child("UP").text().get(), "10.000") << c.marker;
        EXPECT_EQ(item.child("IT").text().get(), std::string(c.total.empty() ? "" : "20.00")) << c.marker;
        EXPECT_EQ(bool(item.child("IT")), !c.total.empty()) << c.marker;
        const std::string sum = c.counts ? "21.50" : "1.50";
        EXPECT_EQ(x.billTotal("Total"), sum) << c.marker;
        EXPECT_STREQ(x.boq().child("BoQBody").child("BoQCtgy").child("Totals").child("Total").text().get(), sum.c_str())
            << c.marker;
        // The marker is no text of the bid.
        EXPECT_EQ(r.out.data.find("***"), std::string::npos) << c.marker;
    }
}

TEST(X84Writer, TextsOnlyWhenAsked) {
    for (bool texts : {true, false}) {
        BidSettings s = defaultSettings();
        s.AllTexts = texts;
        WriterRun r;
        run84(r, kSmallSheet, s, "01.01.0010");
        ASSERT_FALSE(r.stopped);
        Parsed x(r.out.data);
        ASSERT_TRUE(x.ok);
        EXPECT_EQ(testing::x84Faults(x.doc, kNs33), std::vector<std::string>{});
        std::vector<std::string> spans;
        for (auto n : x.doc.select_nodes("//span")) spans.push_back(n.node().text().get());
        if (texts)
            EXPECT_EQ(spans, (std::vector<std::string>{"Mauerwerk & Putz", "Tür <Eiche>", "Kurztext", "Zweite Zeile"}));
        else
            EXPECT_TRUE(spans.empty());
        EXPECT_EQ(bool(x.doc.select_node("//Description")), texts);
        // Prices and totals do not depend on the texts.
        EXPECT_EQ(x.billTotal("TotalGross"), "1654.99");
        EXPECT_EQ(x.doc.select_nodes("//Item").size(), 3u);
    }
}

TEST(X84Writer, ValuesThatDoNotFitStopTheRunNamingTheRow) {
    struct Case {
        std::string row;
        std::string message;
    } cases[] = {
        {"01.01.0010;K;1;m;12345678901;1",
         "Der Einzelpreis 12345678901,000 in der Zeile 8 ist zu groß für die X84-Datei "
         "(höchstens 9999999999,999)."},
        {"01.01.0010;K;1;m;1;123456789012",
         "Der Gesamtpreis 123456789012,00 in der Zeile 8 ist zu groß für die "
         "X84-Datei (höchstens 99999999999,99)."},
        {"01.01.0010;K;123456789;m;1;1",
         "Die Menge 123456789,000 in der Zeile 8 ist zu groß für die X84-Datei "
         "(höchstens 99999999,999)."},
        {"01.01.0010;K;1;m;1,2,3;1", "Der Einzelpreis in der Zeile 8 ist keine gültige Zahl."},
        {"01.01.0010;K;1;m;1;1\n01.01.0010;K;1;m;1;1",
         "Die Positionsnummer 01.01.0010 in der Zeile 9 kommt mehrfach vor."},
        {"01.01.0010;K;1;m;1;1\n01.01.01.01.0020;K;1;m;1;1",
         "Die Positionsnummer 01.01.01.01.0020 in der Zeile 9 passt nicht zur Gliederung des Leistungsverzeichnisses."},
        {"01.01.0010;K;1;m;1;1\n01.01.00-2;K;1;m;1;1",
         "Die Positionsnummer 01.01.00-2 in der Zeile 9 kann so nicht in die X84-Datei (je Stufe 1 bis 14 Ziffern, "
         "Buchstaben A-Z oder _, der Index ein Zeichen)."},
        // A level holds categories or items: an item beside categories
        // would be counted and not written.
        {"01.01.0010;K;1;m;1;1\n010030;K;1;m;1;1",
         "Die Positionsnummer 010030 in der Zeile 9 steht auf einer Stufe mit LV-Bereichen; die X84-Datei kann auf "
         "einer Stufe nur Bereiche oder nur Positionen aufnehmen."},
        {"01.01.0010;K;1;m;1;1\n01.0020;K;1;m;1;1",
         "Die Positionsnummer 01.0020 in der Zeile 9 steht auf einer Stufe mit LV-Bereichen; die X84-Datei kann "
         "auf einer Stufe nur Bereiche oder nur Positionen aufnehmen."},
        {"01.01.0010;K;1;m;;1", "Fehlender E-Preis in der Zeile 8"},
        {"01.01.0010;K;1;m;1;1\n;K;1;m;1;1", "Fehlende Positionsnummer in der Zeile 9"},
        {"01.01.0010;K;1;m;1;99999999999,99\n01.02.0010;K;1;m;1;0,01",
         "Die Summe des LV-Bereichs 01 100000000000,00 ist zu groß für die X84-Datei (höchstens 99999999999,99)."},
        {"01.01.0010;K;1;m;1;99999999999,99\n02.01.0010;K;1;m;1;0,01",
         "Die Angebotssumme (netto) 100000000000,00 ist zu groß für die X84-Datei (höchstens 99999999999,99)."},
    };
    for (const auto& c : cases) {
        WriterRun r;
        run84(r, sheetCsv(c.row + "\n"), defaultSettings(), "01.01.0010");
        EXPECT_TRUE(r.stopped) << c.row;
        EXPECT_EQ(r.messages(), std::vector<std::string>{c.message + kAbort}) << c.row;
        EXPECT_TRUE(r.out.data.empty()) << c.row;
    }
}

// An index goes into the file as an attribute as it stands: only a letter,
// a digit or "_" may, never a character that would break the XML.
TEST(X84Writer, AnIndexThatIsNoLetterOrDigitStopsTheRun) {
    for (const char* index : {"&", "<", ">", "-"}) {
        BidSettings s = defaultSettings();
        s.Tender.breakdown = {
            {T::BoQLevel, 2, true, {}}, {T::BoQLevel, 2, true, {}}, {T::Item, 4, true, {}}, {T::Index, 1, false, {}}};
        WriterRun r;
        run84(r, sheetCsv(std::string("01.01.0010.") + index + ";K;1;m;1;1\n"), s, "01.01.0010." + std::string(index));
        EXPECT_TRUE(r.stopped) << index;
        EXPECT_EQ(r.messages(),
                  std::vector<std::string>{"Die Positionsnummer 01.01.0010." + std::string(index) +
                                           " in der Zeile 8 kann so nicht in die X84-Datei (je Stufe 1 "
                                           "bis 14 Ziffern, Buchstaben A-Z oder _, der Index ein Zeichen)." +
                                           kAbort})
            << index;
        EXPECT_TRUE(r.out.data.empty()) << index;
    }
    BidSettings s = defaultSettings();
    s.Tender.breakdown = {
        {T::BoQLevel, 2, true, {}}, {T::BoQLevel, 2, true, {}}, {T::Item, 4, true, {}}, {T::Index, 1, false, {}}};
    WriterRun r;
    run84(r, sheetCsv("01.01.0010.a;K;1;m;1;1\n"), s, "01.01.0010.a");
    EXPECT_FALSE(r.stopped);
    EXPECT_NE(r.out.data.find("RNoIndex=\"a\""), std::string::npos);
}

TEST(X84Writer, FullPrecisionAndExactSums) {
    WriterRun r;
    // Totals as the cells hold them (more decimals than cents), summed as
    // written; VAT rounded half away from zero.
    run84(r,
          sheetCsv("01.01.0010;K;3;m;0,3333333333;0,9999999999\n"
                   "01.01.0020;K;1;m;0,0005;0,005\n"
                   "01.02.0010;K;-1;m;-2,5;-2,50\n"),
          defaultSettings(), "01.01.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    Parsed x(r.out.data);
    EXPECT_STREQ(x.item("0020").child("UP").text().get(), "0.001");
    EXPECT_STREQ(x.item("0020").child("IT").text().get(), "0.01");
    EXPECT_STREQ(x.doc.select_node("//BoQCtgy[@RNoPart='02']//Item/UP").node().text().get(), "-2.500");
    EXPECT_STREQ(x.doc.select_node("//BoQCtgy[@RNoPart='02']//Item/Qty").node().text().get(), "-1.000");
    EXPECT_EQ(x.billTotal("Total"), "-1.49");      // 1.00 + 0.01 - 2.50
    EXPECT_EQ(x.billTotal("VATAmount"), "-0.28");  // -0.2831
    EXPECT_EQ(x.billTotal("TotalGross"), "-1.77");
    EXPECT_EQ(testing::x84Faults(x.doc, kNs33), std::vector<std::string>{});
}

TEST(X84Writer, TheTendersFactsGiveIdsBreakdownAndVersion) {
    BidSettings s = defaultSettings();
    s.Tender.format = "GAEBXML";
    s.Tender.xmlVersion = "3.2";
    s.Tender.billId = "BoQ-Tender";
    s.Tender.billName = "Rohbau";
    s.Tender.projectName = "Kita";
    s.Tender.breakdown = {
        {T::Lot, 1, true, "Los"}, {T::BoQLevel, 2, true, "Titel"}, {T::Item, 4, true, {}}, {T::Index, 1, false, {}}};
    s.Tender.ids = {{"1.", "L1"}, {"1.01.", "CTG_7"}, {"1.01.0010", "ITEM_A"}, {"1.01.0030", "C_2"}};
    WriterRun r;
    run84(r,
          sheetCsv("1.01.0010;K;1;m;1;1\n1.01.0020.B;K;1;m;2;2\n1.01.0030;K;1;m;3;3\n"
                   "2.01.0010;K;1;m;4;4\n"),
          s, "1.01.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    Parsed x(r.out.data);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(testing::x84Faults(x.doc, "http://www.gaeb.de/GAEB_DA_XML/DA84/3.2"), std::vector<std::string>{});
    EXPECT_STREQ(x.doc.child("GAEB").child("GAEBInfo").child("Version").text().get(), "3.2");
    EXPECT_STREQ(x.doc.child("GAEB").child("GAEBInfo").child("VersDate").text().get(), "2013-10");
    EXPECT_STREQ(x.doc.child("GAEB").child("PrjInfo").child("NamePrj").text().get(), "Kita");
    EXPECT_STREQ(x.boq().attribute("ID").value(), "BoQ-Tender");
    EXPECT_STREQ(x.boq().child("BoQInfo").child("Name").text().get(), "Rohbau");
    std::vector<std::string> bkdn;
    for (auto b : x.boq().child("BoQInfo").children("BoQBkdn"))
        bkdn.push_back(std::string(b.child("Type").text().get()) + ":" + b.child("LblBoQBkdn").text().get() + ":" +
                       b.child("Length").text().get() + ":" + b.child("Num").text().get());
    EXPECT_EQ(bkdn, (std::vector<std::string>{"Lot:Los:1:Yes", "BoQLevel:Titel:2:Yes", "Item::4:Yes", "Index::1:No"}));
    // The tender's IDs where it gave them; stable ones of our own elsewhere,
    // never one the tender uses for something else.
    std::vector<std::string> ids;
    for (auto n : x.doc.select_nodes("//*[@RNoPart]"))
        ids.push_back(std::string(n.node().name()) + " " + n.node().attribute("RNoPart").value() + " " +
                      n.node().attribute("ID").value());
    EXPECT_EQ(ids, (std::vector<std::string>{"BoQCtgy 1 L1", "BoQCtgy 01 CTG_7", "Item 0010 ITEM_A",
                                             "Item 0020 I_1_01_0020_B", "Item 0030 C_2", "BoQCtgy 2 C_2_2",
                                             "BoQCtgy 01 C_2_01", "Item 0010 I_2_01_0010"}));
    EXPECT_STREQ(x.item("0020").attribute("RNoIndex").value(), "B");
}

TEST(X84Writer, ItemsAboveTheDeepestLevelAndIndexesWithoutIndexLevel) {
    BidSettings s = defaultSettings();
    s.Tender.format = "GAEBXML";
    s.Tender.breakdown = {
        {T::BoQLevel, 1, true, {}}, {T::BoQLevel, 2, true, {}}, {T::Item, 4, true, {}}, {T::Index, 1, true, {}}};
    s.Tender.ids = {{"1.", "C1"},     {"1.01.", "C11"}, {"1.01.0010", "I1"}, {"2.", "C2"},
                    {"2.0010", "I4"}, {"3.", "C3"},     {"3.0020", "I2"},    {"3.0040.2", "I3"}};
    WriterRun r;
    run84(r, sheetCsv("1.01.0010;K;1;m;1;1\n2.0010;K;1;m;4;4\n3.0020;K;1;m;2;2\n3.0040.2;K;1;m;3;3\n"), s, "1.01.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    Parsed x(r.out.data);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(testing::x84Faults(x.doc, kNs33), std::vector<std::string>{});
    // no category the tender does not have
    std::vector<std::string> ids;
    for (auto n : x.doc.select_nodes("//*[@RNoPart]"))
        ids.push_back(std::string(n.node().name()) + " " + n.node().attribute("RNoPart").value() + " " +
                      n.node().attribute("RNoIndex").value() + " " + n.node().attribute("ID").value());
    EXPECT_EQ(ids, (std::vector<std::string>{"BoQCtgy 1  C1", "BoQCtgy 01  C11", "Item 0010  I1", "BoQCtgy 2  C2",
                                             "Item 0010  I4", "BoQCtgy 3  C3", "Item 0020  I2", "Item 0040 2 I3"}));

    // without an index level the index follows the item's number
    BidSettings p = defaultSettings();
    p.Tender.format = "GAEBXML";
    p.Tender.breakdown = {{T::BoQLevel, 4, true, {}}, {T::Item, 4, true, {}}};
    WriterRun q;
    run84(q, sheetCsv("0003.0040;K;1;m;1;1\n0003.0040A;K;1;m;2;2\n"), p, "0003.0040");
    ASSERT_FALSE(q.stopped) << ::testing::PrintToString(q.messages());
    Parsed y(q.out.data);
    ASSERT_TRUE(y.ok);
    std::vector<std::string> items;
    for (auto n : y.doc.select_nodes("//*[local-name()='Item']"))
        items.push_back(std::string(n.node().attribute("RNoPart").value()) + "/" +
                        n.node().attribute("RNoIndex").value());
    EXPECT_EQ(items, (std::vector<std::string>{"0040/", "0040/A"}));
}

TEST(X84Writer, AMarkupIsAMarkupItemWithSumPercentageAndAmount) {
    WriterRun r;
    run84(r,
          sheetCsv("01.01.0010;*** Normalposition;2;m;10;20\n;Mauerwerk\n"
                   "01.01.0020;*** Zuschlagsposition;20;%;12,5;2,5\n;Zuschlag Erschwernis\n"
                   "01.01.0030;*** Normalposition;1;m;5;5\n;Putz\n"),
          defaultSettings(), "01.01.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    Parsed x(r.out.data);
    ASSERT_TRUE(x.ok);
    EXPECT_TRUE(x.item("0010"));
    EXPECT_FALSE(x.item("0020"));  // no Item: a MarkupItem
    const pugi::xml_node m = x.boq().find_node([](pugi::xml_node n) { return std::string(n.name()) == "MarkupItem"; });
    ASSERT_TRUE(m);
    EXPECT_STREQ(m.attribute("RNoPart").value(), "0020");
    EXPECT_STREQ(m.child("ITMarkup").text().get(), "20.00");
    EXPECT_STREQ(m.child("Markup").text().get(), "12.500000");
    EXPECT_STREQ(m.child("IT").text().get(), "2.50");
    EXPECT_FALSE(m.child("Qty"));
    EXPECT_NE(r.out.data.find("Zuschlag Erschwernis"), std::string::npos);
    EXPECT_EQ(r.out.data.find("***"), std::string::npos);
    EXPECT_EQ(x.billTotal("Total"), "27.50");
    EXPECT_EQ(r.summary.netCents, 2750);
}

TEST(X84Writer, GeneratedIdsAreStable) {
    std::string first;
    for (int run = 0; run < 2; ++run) {
        WriterRun r;
        run84(r, kSmallSheet, defaultSettings(), "01.01.0010");
        ASSERT_FALSE(r.stopped);
        if (run == 0)
            first = r.out.data;
        else
            EXPECT_EQ(r.out.data, first);
    }
}

TEST(X84Writer, BidderAndCurrency) {
    BidSettings s = defaultSettings();
    s.BidderName = std::string(40, 'A') + "Bauunternehmung & Söhne";
    s.Currency = "CHF";
    WriterRun r;
    run84(r, kSmallSheet, s, "01.01.0010");
    Parsed x(r.out.data);
    const pugi::xml_node award = x.doc.child("GAEB").child("Award");
    EXPECT_EQ(award.child("CTR").child("Address").child("Name1").text().get(), std::string(40, 'A'));
    EXPECT_STREQ(award.child("CTR").child("Address").child("Name2").text().get(), "Bauunternehmung & Söhne");
    EXPECT_STREQ(award.child("AwardInfo").child("Cur").text().get(), "CHF");
    EXPECT_STREQ(award.child("AwardInfo").child("CurLbl").text().get(), "CHF");
    EXPECT_EQ(testing::x84Faults(x.doc, kNs33), std::vector<std::string>{});
}

TEST(X84Writer, APositionNeedsAQuantityOrAPrice) {
    WriterRun r;
    run84(r,
          sheetCsv("01.01.0010;K;1;m;1;1\n01.01.0020;nur Nummer;;;;\n"
                   "01.01.0030;Pauschal ohne Menge;;psch;500;500\n"),
          defaultSettings(), "01.01.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    Parsed x(r.out.data);
    EXPECT_FALSE(x.item("0020"));
    ASSERT_TRUE(x.item("0030"));
    EXPECT_FALSE(x.item("0030").child("Qty"));
    EXPECT_STREQ(x.item("0030").child("UP").text().get(), "500.000");
    EXPECT_EQ(x.billTotal("Total"), "501.00");
    EXPECT_EQ(testing::x84Faults(x.doc, kNs33), std::vector<std::string>{});
}

// A priced lump sum is an item whether the sheet gives it a quantity and
// unit or not; without quantity its total is its price.
TEST(X84Writer, APricedLumpSumWithoutQuantityIsAnItem) {
    WriterRun r;
    run84(r,
          sheetCsv("01.02.0010;K;2;m;1;2\n"
                   "01.02.0020;*** Pauschalposition;;;500;\n"
                   "01.02.0030;Baustelle einrichten;;psch;250,5;0\n"
                   "01.02.0040;*** Bedarfsposition, pauschal;1;;100;100\n"),
          defaultSettings(), "01.02.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    Parsed x(r.out.data);
    ASSERT_TRUE(x.ok);
    std::vector<std::string> items;
    for (auto n : x.doc.select_nodes("//Item"))
        items.push_back(std::string(n.node().attribute("RNoPart").value()) + " " + n.node().child("Qty").text().get() +
                        " " + n.node().child("UP").text().get() + " " + n.node().child("IT").text().get());
    EXPECT_EQ(items, (std::vector<std::string>{"0010 2.000 1.000 2.00", "0020  500.000 500.00", "0030  250.500 250.50",
                                               "0040 1.000 100.000 100.00"}));
    EXPECT_EQ(x.billTotal("Total"), "852.50");
}

TEST(X84Writer, ABillWithoutCategories) {
    WriterRun r;
    run84(r,
          "OZ-Maske:;PPPPPPPPP\nOrdnungszahl;Positionstext;Menge;ME;E-Preis;G-Preis\n"
          "000000010;K;1;m;1;1\n000000020;K;2;m;1;2\n",
          defaultSettings(), "000000010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    Parsed x(r.out.data);
    EXPECT_EQ(testing::x84Faults(x.doc, kNs33), std::vector<std::string>{});
    EXPECT_EQ(x.boq().child("BoQBody").child("Itemlist").select_nodes("Item").size(), 2u);
    EXPECT_EQ(x.billTotal("Total"), "3.00");
}

TEST(X84Writer, PriceCellsAsTheBidFilesReadThem) {
    struct Case {
        std::string cell;     // column E
        std::string up;       // the UP element; "" = none
        std::string message;  // "" = the run goes on
    } cases[] = {
        {"12,5", "12.500", ""},
        {"0012,5", "12.500", ""},
        {"12,", "12.000", ""},
        {",5", "0.500", ""},
        {"-,5", "-0.500", ""},
        {"-0,0004", "0.000", ""},
        {"1,0005", "1.001", ""},
        {"9999999999,9994", "9999999999.999", ""},
        {"-", "0.000", ""},           // no digit at all: 0
        {"1.234,5", "1234.500", ""},  // thousands separators passed over
        {"€ -3,25", "3.250", ""},     // '-' counts only first
        {"-3,25 €", "-3.250", ""},
        {"ca. 7", "7.000", ""},
        {",", "", "Der Einzelpreis in der Zeile 8 ist keine gültige Zahl."},
        {"1,2,3", "", "Der Einzelpreis in der Zeile 8 ist keine gültige Zahl."},
        {"1,2 €,3", "", "Der Einzelpreis in der Zeile 8 ist keine gültige Zahl."},
        {"9999999999,9995", "",
         "Der Einzelpreis 10000000000,000 in der Zeile 8 ist zu groß für die X84-Datei (höchstens 9999999999,999)."},
        {"-12.345.678.901", "",
         "Der Einzelpreis -12345678901,000 in der Zeile 8 ist zu groß für die X84-Datei (höchstens 9999999999,999)."},
    };
    for (const auto& c : cases) {
        WriterRun r;
        run84(r, sheetCsv("01.01.0010;K;1;m;" + c.cell + ";1\n"), defaultSettings(), "01.01.0010");
        if (!c.message.empty()) {
            EXPECT_TRUE(r.stopped) << c.cell;
            EXPECT_EQ(r.messages(), std::vector<std::string>{c.message + kAbort}) << c.cell;
            continue;
        }
        ASSERT_FALSE(r.stopped) << c.cell << ::testing::PrintToString(r.messages());
        Parsed x(r.out.data);
        ASSERT_TRUE(x.ok) << c.cell;
        EXPECT_EQ(x.item("0010").child("UP").text().get(), c.up) << c.cell;
    }
}

TEST(X84Writer, TextLinesEscapedWhereverTheSpecialCharactersStand) {
    // Characters that need escaping before, inside and after runs of eight
    // plain bytes, among UTF-8 letters; breaks and tabs inside a line become
    // blanks, every character XML forbids becomes U+FFFD.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"Ein langer Text mit <Klammern> & \"Zeichen\" an vielen Stellen: a<b>c&d",
         "Ein langer Text mit &lt;Klammern&gt; &amp; \"Zeichen\" an vielen Stellen: a&lt;b&gt;c&amp;d"},
        {"01234567&", "01234567&amp;"},
        {"0123456<89abcdef>", "0123456&lt;89abcdef&gt;"},
        {"&&&&&&&&&&", "&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;"},
        {"Größe über 10 mm & Ölfarbe=>,", "Größe über 10 mm &amp; Ölfarbe=&gt;,"},
        {"Spalte\tzwei und Steuer\x01zeichen hier", "Spalte zwei und Steuer\uFFFDzeichen hier"},
        {"a\x02\x1F Kita\xEF\xBF\xBF&\xEF\xBF\xBE<\xC3", "a\uFFFD\uFFFD Kita\uFFFD&amp;\uFFFD&lt;\uFFFD"},
        {"=,?:<=>", "=,?:&lt;=&gt;"},
    };
    std::string rows = "01.01.0010;K;1;m;1;1\n";
    for (const auto& [line, escaped] : lines) rows += ";" + line + "\n";
    WriterRun r;
    run84(r, sheetCsv(rows), defaultSettings(), "01.01.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    for (const auto& [line, escaped] : lines)
        EXPECT_NE(r.out.data.find("<p><span>" + escaped + "</span></p>\n"), std::string::npos) << line;
    Parsed x(r.out.data);
    EXPECT_TRUE(x.ok);
}

TEST(X84Writer, NumbersThatDifferOnlyInBlanksGetTheirOwnIds) {
    // The same parts, so the same wanted ID: the later one is numbered on.
    WriterRun r;
    run84(r, sheetCsv("01.01.0010;K;1;m;1;1\n01.01. 0010;K;1;m;2;2\n01.01.\t 0010;K;1;m;3;3\n"), defaultSettings(),
          "01.01.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    Parsed x(r.out.data);
    ASSERT_TRUE(x.ok);
    std::vector<std::string> ids;
    for (auto n : x.doc.select_nodes("//Item")) ids.push_back(n.node().attribute("ID").value());
    EXPECT_EQ(ids, (std::vector<std::string>{"I_01_01_0010", "I_01_01_0010_2", "I_01_01_0010_3"}));
    EXPECT_EQ(x.billTotal("Total"), "6.00");
}

TEST(X84TextSet, FindsEveryTextOnceAcrossGrowth) {
    // More texts than one block of the store holds, and the set grows many
    // times on the way: every view stays what was added.
    x84::TextStore store;
    x84::TextSet set;
    std::vector<std::string> texts;
    std::vector<std::string_view> kept;
    // 100003 is prime and i stays below it, so the products leave 20000 different remainders and
    // no text occurs twice. The largest product is about 158 million, well within an int.
    for (int i = 0; i < 20000; ++i) texts.push_back("I_" + std::to_string(i * 7919 % 100003) + "_0010");
    texts.push_back(std::string(200000, 'x'));  // longer than a block
    texts.push_back("");
    for (const auto& t : texts) {
        kept.push_back(store.add(t));
        EXPECT_TRUE(set.insert(kept.back())) << t;
    }
    // Goes over all texts again after the growth, asking with the original strings instead of the
    // stored views: lookup must go by content, not by address.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(kept[i], texts[i]);
        EXPECT_FALSE(set.insert(texts[i])) << texts[i];
    }
    int asked = 0;
    // The second form of insert calls this just for a new text and keeps the view it returns. A
    // caller can thus ask with a short-lived string, and known texts take no room in the store. Of
    // the three calls below, "neu" is new once, hence the count of 1.
    const auto keep = [&](std::string_view t) {
        ++asked;
        return store.add(t);
    };
    EXPECT_FALSE(set.insert(texts[5], keep));
    EXPECT_TRUE(set.insert("neu", keep));
    EXPECT_FALSE(set.insert(std::string("neu"), keep));
    EXPECT_EQ(asked, 1);
    set.clear();
    EXPECT_TRUE(set.insert(texts[5]));
}

}  // namespace
}  // namespace lv
