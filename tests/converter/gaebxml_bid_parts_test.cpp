// The parts of a bid beside the unit price that the tender asks for: the
// unit-price components (NoUPComps, LblUPComp1 …) as input columns from I
// on, and the text complements left to the bidder on "Bieterangaben".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gaebxml_fixture.hpp"
#include "workbook_dump.hpp"

using namespace lvtest;

namespace {

const std::string kComponents4 =
    "<NoUPComps>4</NoUPComps><LblUPComp1>Lohn</LblUPComp1><LblUPComp2>Stoffe</LblUPComp2>"
    "<LblUPComp3>Geräte</LblUPComp3><LblUPComp4>Sonstiges</LblUPComp4>";

// One category 01 with the items; the bill's BoQInfo gets `info` after its breakdown.
std::string bill(const std::string& dp, const std::string& info, const std::string& items,
                 const std::string& ns = "http://www.gaeb.de/GAEB_DA_XML/DA83/3.3") {
    return gaebDoc(dp, bkdn({{"BoQLevel", "2"}, {"Item", "4"}}) + info, ctgy("1", "Erdarbeiten", itemlist(items)), ns);
}

// A cell as text: "=…" a formula, "n:…" a number, else its text.
std::string shown(XConv& x, int r, int c, const char* sheet = "Positionsteil") {
    const auto cd = x.ws(sheet).cell(r, c);
    if (!cd.formula.empty()) return cd.formula;
    if (cd.value.type == lv::xl::ValueType::Number) return "n:" + num(cd.value.number);
    if (cd.value.type == lv::xl::ValueType::Text) return cd.value.text;
    return "";
}

// A complement the bidder fills in, inside a paragraph of the long text.
std::string bidderText(const std::string& lbl, const std::string& caption, const std::string& body = "",
                       const std::string& attrs = "") {
    return "<TextComplement Kind=\"Bidder\" MarkLbl=\"" + lbl + "\"" + attrs + ">" +
           (caption.empty() ? "" : "<ComplCaption><p><span>" + caption + "</span></p></ComplCaption>") + "<ComplBody>" +
           (body.empty() ? "" : "<p><span>" + body + "</span></p>") + "</ComplBody></TextComplement>";
}

std::string itemWithComplements(const std::string& rno, const std::string& inner, const std::string& complements) {
    return "<Item ID=\"I" + rno + "\" RNoPart=\"" + rno + "\">" + inner +
           "<Description><CompleteText><DetailTxt><Text><p><span>Leuchte liefern</span></p></Text>" + complements +
           "</DetailTxt><OutlineText><OutlTxt><TextOutlTxt><p><span>Leuchte</span></p></TextOutlTxt></OutlTxt>"
           "</OutlineText></CompleteText></Description></Item>";
}

}  // namespace

TEST(GaebXmlComponents, EachComponentIsAnInputColumnAndTheUnitPriceTheirSum) {
    struct Case {
        const char* name;
        bool calc, round;
        // row 9 (the item): E, F, G, H
        std::vector<std::string> prices;
        int input;  // the column no longer an input: the sum goes there
    } cases[] = {
        {"calculation columns, rounded",
         true,
         true,
         {"=ROUND($G$9*$H$9,2)", "=ROUND($C$9*$E$9,2)", "=ROUND($I$9+$J$9+$K$9+$L$9,2)", "n:1"},
         7},
        {"calculation columns, not rounded",
         true,
         false,
         {"=$G$9*$H$9", "=$C$9*$E$9", "=$I$9+$J$9+$K$9+$L$9", "n:1"},
         7},
        {"no calculation columns, rounded",
         false,
         true,
         {"=ROUND($I$9+$J$9+$K$9+$L$9,2)", "=ROUND($C$9*$E$9,2)", "", ""},
         5},
        {"no calculation columns, not rounded", false, false, {"=$I$9+$J$9+$K$9+$L$9", "=$C$9*$E$9", "", ""}, 5},
    };
    for (const Case& c : cases) {
        lv::ConverterOptions o;
        o.calculationColumns = c.calc;
        o.roundPrices = c.round;
        XConv x(o);
        x.go(bill("83", kComponents4, item("10", "<Qty>5</Qty><QU>St</QU>")));
        ASSERT_EQ(x.end, lv::ReaderEnd::Finished) << c.name;
        ASSERT_EQ(x.text(9, 1), "01.0010") << c.name;
        const std::vector<std::string> heads = {"Lohn", "Stoffe", "Geräte", "Sonstiges"};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(x.text(7, 9 + k), heads[k]) << c.name;
            EXPECT_EQ(x.style(7, 9 + k).fillIndex, lv::kLightYellow) << c.name;
            EXPECT_TRUE(x.style(7, 9 + k).bold) << c.name;
            EXPECT_EQ(shown(x, 9, 9 + k), "n:0") << c.name;
            EXPECT_EQ(x.style(9, 9 + k).fillIndex, lv::kLightTurquoise) << c.name;
            EXPECT_EQ(x.style(9, 9 + k).numberFormat, "#,###,##0.00") << c.name;
        }
        EXPECT_EQ(x.text(7, 13), "") << c.name;
        EXPECT_EQ(shown(x, 9, 13), "") << c.name;
        for (int col = 5; col <= 8; ++col)
            EXPECT_EQ(shown(x, 9, col), c.prices[col - 5]) << c.name << " column " << col;
        EXPECT_NE(x.style(9, c.input).fillIndex, lv::kLightTurquoise) << c.name;
        // the tender's labels are remembered for the bid
        EXPECT_EQ(x.wb.tenderFacts().upComponents, heads) << c.name;
    }
}

TEST(GaebXmlComponents, LabelsMissingOrNoneAskedFor) {
    XConv x;
    x.go(bill("83", "<NoUPComps>2</NoUPComps><LblUPComp1>Lohn</LblUPComp1>", item("10", "<Qty>5</Qty><QU>St</QU>")));
    EXPECT_EQ(x.text(7, 9), "Lohn");
    EXPECT_EQ(x.text(7, 10), "Preisanteil 2");
    EXPECT_EQ(x.formula(9, 7), "=ROUND($I$9+$J$9,2)");
    // "0" asks for none: the sheet is as without components
    for (const char* info : {"<NoUPComps>0</NoUPComps>", ""}) {
        XConv y;
        y.go(bill("83", info, item("10", "<Qty>5</Qty><QU>St</QU>")));
        EXPECT_EQ(y.text(7, 9), "") << info;
        EXPECT_EQ(shown(y, 9, 9), "") << info;
        EXPECT_EQ(shown(y, 9, 7), "n:0") << info;
        EXPECT_EQ(y.style(9, 7).fillIndex, lv::kLightTurquoise) << info;
        EXPECT_TRUE(y.wb.tenderFacts().upComponents.empty()) << info;
    }
}

TEST(GaebXmlComponents, ABidReadBackShowsItsComponents) {
    lv::ConverterOptions o;
    o.calculationColumns = false;
    XConv x(o);
    // a bid names no labels; its items carry up to three components
    x.go(
        bill("84", "",
             item("10",
                  "<Qty>5</Qty><QU>St</QU><UP>12.50</UP><UPComp1>8.00</UPComp1><UPComp3>4.50</UPComp3><IT>62.50</IT>") +
                 item("20",
                      "<Qty>2</Qty><QU>St</QU><UP>10.00</UP><UPComp1>3</UPComp1><UPComp2>3</UPComp2><IT>20.00</IT>") +
                 item("30", "<Qty>1</Qty><QU>St</QU><UP>7.00</UP><IT>7.00</IT>"),
             "http://www.gaeb.de/GAEB_DA_XML/DA84/3.3"),
        "bid.x84");
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(x.text(7, 9), "Preisanteil 1");
    EXPECT_EQ(x.text(7, 11), "Preisanteil 3");
    EXPECT_EQ(x.text(7, 12), "");
    // components that make the unit price: it is their sum
    EXPECT_EQ(shown(x, 9, 9), "n:8");
    EXPECT_EQ(shown(x, 9, 10), "n:0");
    EXPECT_EQ(shown(x, 9, 11), "n:4.5");
    EXPECT_EQ(shown(x, 9, 5), "=ROUND($I$9+$J$9+$K$9,2)");
    EXPECT_EQ(shown(x, 9, 6), "n:62.5");
    // components that do not: the file's unit price stays, as the total does
    ASSERT_EQ(x.text(11, 1), "01.0020");
    EXPECT_EQ(shown(x, 11, 9), "n:3");
    EXPECT_EQ(shown(x, 11, 5), "n:10");
    EXPECT_EQ(shown(x, 11, 6), "n:20");
    // an item without components: its unit price as before
    ASSERT_EQ(x.text(13, 1), "01.0030");
    EXPECT_EQ(shown(x, 13, 5), "n:7");
    EXPECT_EQ(shown(x, 13, 9), "n:0");
}

TEST(GaebXmlBidderEntries, EveryComplementLeftToTheBidderGetsALine) {
    XConv x;
    x.go(bill("83", "",
              itemWithComplements("10", "<Qty>5</Qty><QU>St</QU>",
                                  bidderText("1", "Fabrikat/Typ:") +
                                      "<TextComplement Kind=\"Owner\" MarkLbl=\"2\"><ComplBody><p><span>weiß</span></p>"
                                      "</ComplBody></TextComplement>" +
                                      bidderText("3", "")) +
                  item("20", "<Qty>1</Qty><QU>St</QU>") +
                  // a complement inside a paragraph counts as well
                  "<Item ID=\"I30\" RNoPart=\"30\"><Qty>2</Qty><QU>m</QU><Description><CompleteText><DetailTxt>"
                  "<Text><p><span>Kabel, Hersteller </span>" +
                  bidderText("1", "Hersteller") + "</p></Text></DetailTxt></CompleteText></Description></Item>"));
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    ASSERT_NE(x.wb.findSheet("Bieterangaben"), nullptr);
    const char* s = "Bieterangaben";
    EXPECT_EQ(x.text(1, 1, s), "Ordnungszahl");
    EXPECT_EQ(x.text(1, 2, s), "Verlangte Angabe");
    EXPECT_EQ(x.text(1, 3, s), "Angabe des Bieters");
    EXPECT_EQ(x.text(1, 4, s), "Nr.");
    EXPECT_TRUE(x.style(1, 3, s).bold);
    const std::vector<std::vector<std::string>> rows = {
        {"01.0010", "Fabrikat/Typ:", "", "1"},
        // without a caption, the complement's own text shows where the entry goes
        {"01.0010", "[..........]", "", "3"},
        {"01.0030", "Hersteller", "", "1"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 2;
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(shown(x, r, c, s), rows[i][c - 1]) << "row " << r << " column " << c;
        EXPECT_EQ(x.style(r, 3, s).fillIndex, lv::kLightTurquoise) << r;
        EXPECT_EQ(x.style(r, 3, s).numberFormat, "@") << r;
    }
    EXPECT_EQ(shown(x, 5, 1, s), "");
    // the sheet stands beside "Positionsteil", which stays the active one
    EXPECT_EQ(x.wb.activeSheet().name(), "Positionsteil");
}

TEST(GaebXmlBidderEntries, NoSheetWithoutSuchComplements) {
    XConv x;
    x.go(bill("83", "",
              itemWithComplements("10", "<Qty>5</Qty><QU>St</QU>",
                                  "<TextComplement Kind=\"Owner\" MarkLbl=\"1\"><ComplBody><p><span>weiß</span></p>"
                                  "</ComplBody></TextComplement>")));
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(x.wb.findSheet("Bieterangaben"), nullptr);
    EXPECT_TRUE(x.wb.tenderFacts().complementIds.empty());
}

TEST(GaebXmlBidderEntries, ABidReadBackShowsTheEntriesAndKeepsTheirIds) {
    XConv x;
    x.go(bill("84", "",
              itemWithComplements(
                  "10", "<Qty>5</Qty><QU>St</QU><UP>2</UP><IT>10</IT>",
                  bidderText("1", "", "Fabrikat Muster, Typ 4711", " ID=\"4f1a2b3c-0000-4000-8000-00000000c0de\"") +
                      bidderText("2", "", "")),
              "http://www.gaeb.de/GAEB_DA_XML/DA84/3.3"),
         "bid.x84");
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    const char* s = "Bieterangaben";
    ASSERT_NE(x.wb.findSheet(s), nullptr);
    EXPECT_EQ(shown(x, 2, 1, s), "01.0010");
    EXPECT_EQ(shown(x, 2, 3, s), "Fabrikat Muster, Typ 4711");
    EXPECT_EQ(shown(x, 2, 4, s), "1");
    EXPECT_EQ(shown(x, 3, 3, s), "");
    EXPECT_EQ(shown(x, 3, 4, s), "2");
    const auto& ids = x.wb.tenderFacts().complementIds;
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids.at("01.0010#1"), "4f1a2b3c-0000-4000-8000-00000000c0de");
}

TEST(GaebXmlBidderEntries, AUtf16TenderIsSearchedAsWell) {
    std::string doc = bill("83", "", itemWithComplements("10", "<Qty>5</Qty><QU>St</QU>", bidderText("1", "Typ:")));
    doc.replace(doc.find("UTF-8"), 5, "UTF-16");
    for (bool bigEndian : {false, true}) {
        std::string wide = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : doc) {
            ASSERT_LT(static_cast<unsigned char>(c), 0x80);  // the fixture is ASCII
            wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        }
        XConv x;
        x.go(wide);
        ASSERT_EQ(x.end, lv::ReaderEnd::Finished) << bigEndian;
        ASSERT_NE(x.wb.findSheet("Bieterangaben"), nullptr) << bigEndian;
        EXPECT_EQ(x.text(2, 2, "Bieterangaben"), "Typ:") << bigEndian;
    }
}
