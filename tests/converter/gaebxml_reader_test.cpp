// The GAEB DA XML reader over small documents: screening, header block,
// category walk, item rows, texts, notes and subtotals.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gaebxml_fixture.hpp"
#include "converter/gaebxml/xml_doc.hpp"
#include "converter/reader.hpp"
#include "platform/codepage.hpp"
#include "workbook_dump.hpp"

using namespace lvtest;
using lv::ReaderEnd;
using V = std::vector<std::string>;

namespace {

// Mask 2241: category 01 holding category 02 holding one item list.
std::string twoLevels(const std::string& items, const std::string& dp = "83") {
    // Tests built on this share one row layout: the table head in row 7, the two category headings
    // in rows 8 and 9, the first item's marker row with its number and prices in row 10 and its
    // short text in row 11. Without a long text the next item starts in row 12.
    return gaebDoc(dp, mask2241(), ctgy("1", "Rohbau", ctgy("2", "Erdarbeiten", itemlist(items))));
}

}  // namespace

// ---------------------------------------------------------------- screening

TEST(GaebXmlScreening, ExchangePhases) {
    struct Case {
        std::string dp;
        bool accepted;
    } cases[] = {{"80", true},  {"81", true},  {"82", true},  {"83", true},  {"84", true},   {"", false},
                 {"85", false}, {"86", false}, {"87", false}, {"89", false}, {"X83", false}, {" 83", false}};
    for (const Case& c : cases) {
        XConv x;
        x.go(twoLevels(item("1", "<Qty>1</Qty><QU>m</QU>")), "/daten/lv.x83");
        if (c.accepted) {
            EXPECT_EQ(x.end, lv::ReaderEnd::Finished) << c.dp;
            EXPECT_TRUE(x.dlg.messages().empty()) << c.dp;
        }
        XConv y;
        y.go(gaebDoc(c.dp, mask2241(), ctgy("1", "A", ctgy("2", "B", itemlist(item("1", ""))))), "/daten/lv.x83");
        if (c.accepted) continue;
        EXPECT_EQ(y.end, lv::ReaderEnd::Refused) << c.dp;
        // a phase that is there but not read is named; only a missing one cannot be told
        EXPECT_EQ(y.dlg.messages(),
                  V{c.dp.empty() ? "--- GAEB XML ---\nKann die Austauschphase von /daten/lv.x83 nicht ermitteln!\n"
                                   "Programmabbruch."
                                 : "--- GAEB XML ---\nDie Austauschphase " + c.dp +
                                       " der Datei /daten/lv.x83 wird nicht unterstützt.\nGelesen werden nur "
                                       "Ausschreibungen und Angebote (Austauschphasen 80 bis 84).\nProgrammabbruch."})
            << c.dp;
    }
}

// A file of another phase keeps its phase under its own element (an invoice
// under Invoice): the message names it too.
TEST(GaebXmlScreening, APhaseOutsideTheAwardIsNamed) {
    for (const char* part : {"Invoice", "Order"}) {
        XConv x;
        x.go(std::string("<?xml version=\"1.0\"?>\n<GAEB><GAEBInfo><Version>3.3</Version></GAEBInfo><") + part +
                 "><DP>89</DP></" + part + "></GAEB>",
             "/daten/rechnung.x89");
        EXPECT_EQ(x.end, lv::ReaderEnd::Refused) << part;
        EXPECT_EQ(x.dlg.messages(),
                  V{"--- GAEB XML ---\nDie Austauschphase 89 der Datei /daten/rechnung.x89 wird nicht "
                    "unterstützt.\nGelesen werden nur Ausschreibungen und Angebote (Austauschphasen "
                    "80 bis 84).\nProgrammabbruch."})
            << part;
    }
}

TEST(GaebXmlScreening, RootAndNamespace) {
    const std::string body = ctgy("1", "A", ctgy("2", "B", itemlist(item("1", "<Qty>2</Qty><QU>St</QU>"))));
    std::string doc = gaebDoc("83", mask2241(), body);
    // any namespace URI, or none, is read alike
    for (std::string ns :
         {"http://www.gaeb.de/GAEB_DA_XML/DA83/3.3", "http://www.gaeb.de/GAEB_DA_XML/200407", "urn:irgendwas"}) {
        XConv x;
        x.go(gaebDoc("83", mask2241(), body, ns));
        EXPECT_EQ(x.end, lv::ReaderEnd::Finished) << ns;
        EXPECT_EQ(x.text(10, 1), "01.02.0001") << ns;
    }
    // the root's name without regard to case
    XConv lower;
    std::string d2 = doc;
    d2.replace(d2.find("<GAEB "), 6, "<gaeb ");
    d2.replace(d2.rfind("</GAEB>"), 7, "</gaeb>");
    lower.go(d2);
    EXPECT_EQ(lower.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(lower.text(10, 1), "01.02.0001");

    struct Bad {
        std::string from, to, root;
    } bad[] = {{"GAEB", "GAEBDoc", "GAEBDoc"}, {"GAEB", "g:GAEB", "g:GAEB"}};
    for (const Bad& b : bad) {
        std::string d = doc;
        d.replace(d.find("<GAEB "), 6, "<" + b.to + " xmlns:g=\"urn:g\" ");
        d.replace(d.rfind("</GAEB>"), 7, "</" + b.to + ">");
        XConv x;
        x.go(d);
        EXPECT_EQ(x.end, lv::ReaderEnd::NothingWritten) << b.to;
        EXPECT_EQ(x.dlg.messages(), V{"Es ist keine GAEB-XML-Datei\nVorgang abgebrochen\n\nDas Wurzelelement der Datei "
                                      "heißt \"" +
                                      b.root + "\", nicht \"GAEB\"."});
    }
}

// A file with a GAEB root that cannot be read is a damaged GAEB file.
const std::string kDamaged =
    "Die GAEB-XML-Datei test.x83 ist beschädigt (unvollständig oder fehlerhaft) und kann nicht gelesen werden."
    "\nVorgang abgebrochen";

TEST(GaebXmlScreening, BadDocumentsGiveAMessageAndNoWorkbook) {
    // BoQBody is the fourth level: nested up to the limit, or far beyond it
    auto nestedBody = [](int levels) {
        std::string d = "<?xml version=\"1.0\"?><GAEB><Award><DP>83</DP><BoQ><BoQBody>";
        for (int i = 0; i < levels; ++i) d += "<x>";
        for (int i = 0; i < levels; ++i) d += "</x>";
        return d + "</BoQBody></BoQ></Award></GAEB>";
    };
    const std::string atLimit = nestedBody(lv::gaebxml::kMaxXmlDepth - 4), deep = nestedBody(100000);
    struct Case {
        std::string name, bytes, start;
        lv::ReaderEnd end;
    } cases[] = {
        {"malformed", "<?xml version=\"1.0\"?><GAEB><Award><DP>83</DP></GAEB>",
         kDamaged + "\n\nEXmlFehler : XML-Fehler in Zeile 1", lv::ReaderEnd::NothingWritten},
        {"billion laughs",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>\n"
         "<GAEB><Award><DP>83</DP></Award>&lol2;</GAEB>",
         kDamaged + "\n\nEXmlFehler : XML-Fehler in Zeile 2: DOCTYPE nicht erlaubt.", lv::ReaderEnd::NothingWritten},
        {"empty file", "",
         "Es ist keine GAEB-XML-Datei\nVorgang abgebrochen\n\nEXmlFehler : ", lv::ReaderEnd::NothingWritten},
        {"mask length with child elements",
         gaebDoc("83", "<BoQBkdn><Type>Item</Type><Length><b>4</b></Length></BoQBkdn>", ""),
         "Es ist keine GAEB-XML-Datei\nVorgang abgebrochen\n\nEXmlTextFehler : ", lv::ReaderEnd::NothingWritten},
        // nested elements are parsed and simply not read, up to the limit
        {"1000 levels", atLimit, "", lv::ReaderEnd::Finished},
        {"100000 levels", deep,
         kDamaged + "\n\nEXmlFehler : XML-Fehler in Zeile 1: Elemente tiefer als "
                    "1000 Ebenen verschachtelt.",
         lv::ReaderEnd::NothingWritten},
    };
    for (const Case& c : cases) {
        XConv x;
        x.go(c.bytes);
        EXPECT_EQ(x.end, c.end) << c.name;
        if (c.start.empty()) {
            EXPECT_TRUE(x.dlg.messages().empty()) << c.name;
        } else {
            ASSERT_EQ(x.dlg.messages().size(), 1u) << c.name;
            EXPECT_EQ(x.dlg.messages()[0].substr(0, c.start.size()), c.start) << c.name;
        }
    }
}

// ---------------------------------------------------------------- header block

TEST(GaebXmlHeader, BlockAndMask) {
    XConv x;
    x.go(gaebDoc("83", bkdn({{"Lot", "1"}, {"BoQLevel", "2"}, {"BoQLevel", "2"}, {"Item", "4"}, {"Index", "1"}}), ""));
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    const V a = {"Projektname:", "Projektbezeichnung:", "LV-Bezeichnung:", "Auftraggeber:", "OZ-Maske:"};
    const V b = {"Neubau Kita", "Am Park 3", "Rohbau", "Stadt Musterhausen", "12241"};
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(x.text(r, 1), a[r - 1]);
        EXPECT_EQ(x.text(r, 2), b[r - 1]);
    }
    EXPECT_EQ(x.reader->mask.ItemLength, "4");
    EXPECT_EQ(x.reader->mask.IndexLength, "1");
    const V heads = {"Ordnungszahl", "Positionstext", "Menge", "ME", "E-Preis", "G-Preis", "Basispreis", "Faktor"};
    for (int c = 1; c <= 8; ++c) {
        EXPECT_EQ(x.text(7, c), heads[c - 1]);
        EXPECT_EQ(x.style(7, c).fillIndex, lv::kLightYellow);
        EXPECT_TRUE(x.style(7, c).bold);
    }
    EXPECT_EQ(x.ws().columnWidth(1), 18);  // mask shorter than 7
    EXPECT_EQ(x.ws().columnWidth(2), 146);
    EXPECT_EQ(x.ws().columnWidth(3), 10);
    EXPECT_EQ(x.ws().columnWidth(4), 8);
    EXPECT_EQ(x.ws().columnWidth(5), 10);
    EXPECT_EQ(x.ws().pageSetup().zoom, 65);
    EXPECT_EQ(x.ws().window().zoom, 80);
    EXPECT_TRUE(x.ws().window().freezePanes);
}

TEST(GaebXmlHeader, LongMaskWidensColumnAAndMissingValuesStayEmpty) {
    std::string doc = gaebDoc("83",
                              bkdn({{"BoQLevel", "1"},
                                    {"BoQLevel", "1"},
                                    {"BoQLevel", "1"},
                                    {"BoQLevel", "1"},
                                    {"BoQLevel", "1"},
                                    {"Item", "3"},
                                    {"Index", "1"}}),
                              "");
    doc.replace(doc.find("<PrjInfo>"), doc.find("</PrjInfo>") + 10 - doc.find("<PrjInfo>"), "");
    XConv x;
    x.go(doc);
    EXPECT_EQ(x.text(1, 1), "Projektname:");
    EXPECT_EQ(x.type(1, 2), lv::xl::ValueType::Empty);
    EXPECT_EQ(x.type(2, 2), lv::xl::ValueType::Empty);
    EXPECT_EQ(x.text(5, 2), "1111131");
    EXPECT_EQ(x.ws().columnWidth(1), 23);
}

TEST(GaebXmlHeader, LabelWithChildElementsReportsAndLeavesTheRestEmpty) {
    std::string doc = gaebDoc("83", mask2241(), "");
    doc.replace(doc.find("<LblBoQ>Rohbau</LblBoQ>"), 23, "<LblBoQ><b>Rohbau</b></LblBoQ>");
    XConv x;
    x.go(doc);
    ASSERT_EQ(x.dlg.messages().size(), 1u);
    EXPECT_EQ(x.dlg.messages()[0].rfind("XML-Modul, Fehler bei der Ermittlung von Kopfdaten\n\nEXmlTextFehler : ", 0),
              0u);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(x.type(r, 2), lv::xl::ValueType::Empty) << r;
    EXPECT_EQ(x.text(5, 2), "2241");
}

// ---------------------------------------------------------------- category walk

TEST(GaebXmlWalk, TwoLevelsHeadingsPrefixAndItemNumbers) {
    XConv x;
    x.go(twoLevels(item("3", "<Qty>1</Qty><QU>m</QU>") +
                   item("4", "<Qty>1</Qty><QU>m</QU>", "K", {}, " RNoIndex=\"1\"")));
    EXPECT_EQ(x.text(8, 2), "LV-Bereich 01. -  Rohbau");
    EXPECT_EQ(x.text(9, 2), "LV-Bereich 01.02. -   Erdarbeiten");
    EXPECT_EQ(x.font(8, 2), lv::kBlue);
    EXPECT_EQ(x.font(9, 2), lv::kBlue);
    EXPECT_EQ(x.text(10, 1), "01.02.0003");
    EXPECT_EQ(x.text(12, 1), "01.02.0004.1");
}

TEST(GaebXmlWalk, ItemListDirectlyInTheBill) {
    XConv x;
    // The mask is just "4", so there are no category groups to complete and the item number has no
    // prefix. With no heading written, the first item takes row 8, directly below the table head.
    x.go(gaebDoc("83", bkdn({{"Item", "4"}}), itemlist(item("7", "<Qty>1</Qty>"))));
    EXPECT_EQ(x.text(8, 1), "0007");
    EXPECT_EQ(x.text(8, 2), "*** Normalposition");
}

TEST(GaebXmlWalk, ItemsAboveTheDeepestLevelKeepTheirOwnNumber) {
    // mask 22241: items directly under a level-2 category, and under a
    // level-1 category beside a deeper one; no level is invented
    XConv x;
    x.go(gaebDoc(
        "83", bkdn({{"BoQLevel", "2"}, {"BoQLevel", "2"}, {"BoQLevel", "2"}, {"Item", "4"}, {"Index", "1"}}),
        ctgy("1", "A",
             ctgy("2", "B", itemlist(item("1", ""))) + ctgy("3", "C", ctgy("1", "D", itemlist(item("2", ""))))) +
            ctgy("3", "F", itemlist(item("10", "", "K", {}, " RNoIndex=\"2\"")))));
    EXPECT_EQ(x.text(10, 1), "01.02.0001");
    EXPECT_EQ(x.text(14, 1), "01.03.01.0002");
    EXPECT_EQ(x.text(17, 1), "03.0010.2");
}

TEST(GaebXmlWalk, IndexWithoutAnIndexLevelFollowsTheItemNumber) {
    // two items told apart by their index only, under a mask without index level
    XConv y;
    y.go(gaebDoc(
        "83", bkdn({{"BoQLevel", "4"}, {"Item", "4"}}),
        ctgy("3", "A", itemlist(item("40", "<Qty>1</Qty>") + item("40", "<Qty>1</Qty>", "K", {}, " RNoIndex=\"A\"")))));
    EXPECT_EQ(y.text(9, 1), "0003.0040");
    EXPECT_EQ(y.text(11, 1), "0003.0040A");
}

TEST(GaebXmlWalk, LevelTwoLabelJoinsSpans) {
    XConv x;
    x.opt.subtotalSheet = true;
    x.go(gaebDoc("83", mask2241(),
                 ctgy("1", "Rohbau",
                      "<BoQCtgy ID=\"c2\" RNoPart=\"2\"><LblTx><p><span>Erd</span><span>arbeiten</span></p></LblTx>"
                      "<BoQBody>" +
                          itemlist(item("1", "<Qty>1</Qty>")) + "</BoQBody></BoQCtgy>")));
    // the spans of a label join as written, like those of any text
    EXPECT_EQ(x.text(9, 2), "LV-Bereich 01.02. -   Erdarbeiten");
    EXPECT_EQ(x.text(2, 1, "Teilsummen"), "01.02. Erdarbeiten");
}

// A label longer than a cell holds is cut with a warning; the tender converts.
TEST(GaebXmlWalk, CategoryLabelLongerThanACellIsCut) {
    XConv x;
    x.opt.subtotalSheet = true;
    x.go(gaebDoc("83", mask2241(), ctgy("1", std::string(40000, 'x'), itemlist(item("1", "<Qty>1</Qty>")))));
    EXPECT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(x.text(8, 2), "LV-Bereich 01. -  " + std::string(32767 - 18, 'x'));
    EXPECT_EQ(x.text(9, 1), "01.0001");
    EXPECT_LE(x.text(2, 1, "Teilsummen").size(), 32767u);
    ASSERT_FALSE(x.dlg.messages().empty());
    EXPECT_EQ(x.dlg.messages()[0],
              "--- GAEB XML ---\nDer Text für die Zelle B8 der Tabelle \"Positionsteil\" ist länger als die 32.767 "
              "Zeichen, die eine Zelle fasst;\ner wird dort abgeschnitten.");
    for (const std::string& m : x.dlg.messages()) EXPECT_NE(m.find("abgeschnitten"), std::string::npos) << m;
}

TEST(GaebXmlWalk, EveryCategoryIsWalkedBeyondFiftyAndEveryLevelToSix) {
    std::string many;
    for (int i = 1; i <= 60; ++i)
        many += ctgy(std::to_string(i), "Bereich " + std::to_string(i), itemlist(item("1", "")));
    XConv x;
    x.go(gaebDoc("83", bkdn({{"BoQLevel", "2"}, {"Item", "2"}}), many));
    int headings = 0, items = 0;
    for (const auto& b : x.column(2)) {
        headings += b.rfind("LV-Bereich", 0) == 0;
        items += b == "*** Normalposition";
    }
    EXPECT_EQ(headings, 60);
    EXPECT_EQ(items, 60);
    EXPECT_EQ(x.text(8 + 3 * 59 + 1, 1), "60.01");

    // seven levels: the seventh is reported once per sixth-level category and not read
    std::string inner = itemlist(item("1", ""));
    std::string nested = ctgy("7", "L7", inner);
    for (int l = 6; l >= 1; --l) nested = ctgy(std::to_string(l), "L" + std::to_string(l), nested);
    XConv y;
    y.go(gaebDoc("83",
                 bkdn({{"BoQLevel", "1"},
                       {"BoQLevel", "1"},
                       {"BoQLevel", "1"},
                       {"BoQLevel", "1"},
                       {"BoQLevel", "1"},
                       {"BoQLevel", "1"},
                       {"Item", "2"}}),
                 nested));
    EXPECT_EQ(y.dlg.messages(), V{"6. Bereichstufe B0QCtgy vorhanden\n\nSubbereich6-Prozedur existiert nicht"});
    EXPECT_EQ(y.column(2).back(), "LV-Bereich 1.2.3.4.5.6. -   L6");
}

TEST(GaebXmlWalk, CategoryWithoutIdGetsNoHeadingButItsItemsAreRead) {
    XConv x;
    x.go(gaebDoc("83", mask231(),
                 "<BoQCtgy RNoPart=\"1\"><LblTx><p><span>X</span></p></LblTx><BoQBody>" + itemlist(item("5", "")) +
                     "</BoQBody></BoQCtgy>"));
    EXPECT_EQ(x.text(8, 1), "005");  // no level is invented
    EXPECT_EQ(x.text(8, 2), "*** Normalposition");
}

TEST(GaebXmlWalk, DeeperLabelFailureStopsTheRun) {
    XConv x;
    x.go(gaebDoc(
        "83", mask2241(),
        ctgy("1", "A", "<BoQCtgy ID=\"x\" RNoPart=\"2\"><LblTx><p><span><b>B</b></span></p></LblTx></BoQCtgy>")));
    EXPECT_EQ(x.end, lv::ReaderEnd::Stopped);
    ASSERT_EQ(x.dlg.messages().size(), 1u);
    EXPECT_EQ(x.dlg.messages()[0].rfind("Kann die Sub1-LV-Bezeichnung (BoQCtgy) nicht ermitteln\nSubbereich1 01.02.\n\n"
                                        "EXmlTextFehler : ",
                                        0),
              0u);
}

// ---------------------------------------------------------------- items

TEST(GaebXmlItems, PriceColumnsPerPhaseAndOption) {
    struct Case {
        std::string name;
        std::string dp;
        bool calc, round;
        std::string inner;
        // expected cells of the item row (row 10): C, D, E, F, G, H as text
        // ("=…" a formula, "n:…" a number, "" empty)
        V cells;
    } cases[] = {
        {"tender, calc, round",
         "83",
         true,
         true,
         "<Qty>12.5</Qty><QU>m2</QU>",
         {"n:12.5", "m2", "=ROUND($G$10*$H$10,2)", "=ROUND($C$10*$E$10,2)", "n:0", "n:1"}},
        {"tender, calc, no rounding",
         "83",
         true,
         false,
         "<Qty>3</Qty><QU>St</QU><UP>4.5</UP>",
         {"n:3", "St", "=$G$10*$H$10", "=$C$10*$E$10", "n:4.5", "n:1"}},
        {"tender, no calc, no rounding",
         "83",
         false,
         false,
         "<Qty>12.5</Qty><QU>m2</QU><UP>7</UP>",
         {"n:12.5", "m2", "n:0", "=$C$10*$E$10", "", ""}},
        // a bid states its quantity and unit: they are taken as written
        {"bid, calc",
         "84",
         true,
         true,
         "<Qty>10</Qty><QU>m</QU><UP>45.10</UP><IT>451.00</IT>",
         {"n:10", "m", "=ROUND($G$10*$H$10,2)", "n:451", "n:45.1", "n:1"}},
        {"bid, quantity not from total and price",
         "84",
         false,
         true,
         "<Qty>3.000</Qty><QU>St</QU><UP>0.333</UP><IT>1.00</IT>",
         {"n:3", "St", "n:0.333", "n:1", "", ""}},
        {"bid, provisional without total",
         "84",
         false,
         true,
         "<Provis>WithoutTotal</Provis><Qty>120</Qty><QU>m</QU><UP>2.5</UP>",
         {"n:120", "m", "n:2.5", "", "", ""}},
        {"bid, no calc",
         "84",
         false,
         true,
         "<UP>45.10</UP><IT>451.00</IT>",
         {"=$F$10/$E$10", "", "n:45.1", "n:451", "", ""}},
        {"bid without unit price",
         "84",
         true,
         true,
         "<UP>0</UP><IT>0</IT>",
         {"", "", "=ROUND($G$10*$H$10,2)", "n:0", "n:0", "n:1"}},
        {"quantity no number",
         "83",
         true,
         true,
         "<Qty>viel</Qty><QU>m</QU>",
         {"", "m", "=ROUND($G$10*$H$10,2)", "=ROUND($C$10*$E$10,2)", "n:0", "n:1"}},
        {"lump sum without quantity",
         "83",
         true,
         true,
         "<LumpSumItem>Yes</LumpSumItem><QU>psch</QU>",
         {"n:1", "psch", "=ROUND($G$10*$H$10,2)", "=ROUND($C$10*$E$10,2)", "n:0", "n:1"}},
        {"lump sum with quantity",
         "83",
         false,
         true,
         "<LumpSumItem>Yes</LumpSumItem><Qty>2</Qty><QU>psch</QU>",
         {"n:2", "psch", "n:0", "=ROUND($C$10*$E$10,2)", "", ""}},
        {"lump sum in a bid",
         "84",
         false,
         true,
         "<LumpSumItem>Yes</LumpSumItem><QU>psch</QU><UP>1500</UP><IT>1500</IT>",
         {"n:1", "psch", "n:1500", "n:1500", "", ""}},
        {"quantity to be stated",
         "83",
         true,
         true,
         "<QtyTBD>Yes</QtyTBD><QU>h</QU>",
         {"", "h", "=ROUND($G$10*$H$10,2)", "=ROUND($C$10*$E$10,2)", "n:0", "n:1"}},
        {"need without total",
         "83",
         true,
         true,
         "<Provis>WithoutTotal</Provis><Qty>1</Qty><QU>m</QU>",
         {"n:1", "m", "=ROUND($G$10*$H$10,2)", "", "n:0", "n:1"}},
        {"alternative",
         "83",
         true,
         true,
         "<ALNGroupNo>1</ALNGroupNo><ALNSerNo>1</ALNSerNo><Qty>2</Qty><QU>m</QU>",
         {"n:2", "m", "=ROUND($G$10*$H$10,2)", "=ROUND($C$10*$E$10,2)", "n:0", "n:1"}},
        {"base item",
         "83",
         true,
         true,
         "<ALNGroupNo>1</ALNGroupNo><ALNSerNo>0</ALNSerNo><Qty>2</Qty><QU>m</QU>",
         {"n:2", "m", "=ROUND($G$10*$H$10,2)", "=ROUND($C$10*$E$10,2)", "n:0", "n:1"}},
        {"alternative in a bid",
         "84",
         true,
         true,
         "<ALNSerNo>2</ALNSerNo><Qty>2</Qty><UP>5</UP><IT>10</IT>",
         {"n:2", "", "=ROUND($G$10*$H$10,2)", "n:10", "n:5", "n:1"}},
    };
    for (const Case& c : cases) {
        lv::ConverterOptions o;
        o.calculationColumns = c.calc;
        o.roundPrices = c.round;
        XConv x(o);
        x.go(twoLevels(item("1", c.inner), c.dp));
        ASSERT_EQ(x.end, lv::ReaderEnd::Finished) << c.name;
        EXPECT_EQ(x.text(10, 1), "01.02.0001") << c.name;
        for (int col = 3; col <= 8; ++col) {
            const auto cd = x.ws().cell(10, col);
            std::string got;
            if (!cd.formula.empty())
                got = cd.formula;
            else if (cd.value.type == lv::xl::ValueType::Number)
                got = "n:" + lvtest::num(cd.value.number);
            else if (cd.value.type == lv::xl::ValueType::Text)
                got = cd.value.text;
            EXPECT_EQ(got, c.cells[static_cast<std::size_t>(col - 3)]) << c.name << " column " << col;
        }
        const int input = c.calc ? 7 : 5;
        EXPECT_EQ(x.style(10, input).fillIndex, lv::kLightTurquoise) << c.name;
        // an alternative's total is marked as counted in no sum
        const bool alternative = std::string_view(c.name).find("alternative") != std::string_view::npos;
        EXPECT_EQ(x.style(10, 6).fontColor, alternative ? lv::kNotCountedGrey : -1) << c.name;
        EXPECT_EQ(x.style(10, 6).numberFormat, alternative ? "(#,###,##0.00)" : "#,###,##0.00") << c.name;
        EXPECT_EQ(x.font(10, 2), lv::kRed) << c.name;
        // only a quantity the bidder states is an input cell
        const bool stated = std::string_view(c.name).find("to be stated") != std::string_view::npos;
        EXPECT_EQ(x.style(10, 3).fillIndex, stated ? lv::kLightTurquoise : 0) << c.name;
        EXPECT_EQ(x.style(10, 3).left.lineStyle, stated ? lv::xl::LineStyle::Continuous : lv::xl::LineStyle::None)
            << c.name;
    }
}

TEST(GaebXmlItems, KindMarkersAndNoCarryOver) {
    XConv x;
    x.go(twoLevels(item("1", "<Qty>1</Qty><UP>9.5</UP>") + item("2", "<Provis>WithTotal</Provis><Qty>1</Qty>") +
                   item("3", "<Provis>WithTotal</Provis><ALNSerNo>1</ALNSerNo>") +
                   item("4", "<ALNSerNo>0</ALNSerNo>")));
    EXPECT_EQ(x.text(10, 2), "*** Normalposition");
    EXPECT_EQ(x.number(10, 7), 9.5);
    EXPECT_EQ(x.text(12, 2), "*** Bedarfsposition mit G-Preis");
    EXPECT_EQ(x.number(12, 7), 0);  // not the previous item's price
    EXPECT_EQ(x.text(14, 2), "*** Bedarfsposition mit G-Preis (Alternative)");
    EXPECT_EQ(x.text(16, 2), "*** Normalposition");
}

TEST(GaebXmlItems, UnitPriceThatIsNoNumberIsReportedAndTheNextItemsStillCome) {
    XConv x;
    x.go(twoLevels(item("1", "<Qty>1</Qty><UP>12,50</UP>") + item("2", "<Qty>2</Qty><UP>3</UP>")));
    // The comma makes the unit price unreadable. One message names the item by its full number,
    // the price falls back to 0 and the walk goes on, so item 2 still stands in row 12 with its
    // own price.
    EXPECT_EQ(x.dlg.messages(), V{"Der Einheitspreis der Position 01.02.0001 ist keine Zahl.\n\nEConvertError : "
                                  "'12,50' ist kein gültiger Gleitkommawert"});
    EXPECT_EQ(x.number(10, 7), 0);
    EXPECT_EQ(x.text(12, 1), "01.02.0002");
    EXPECT_EQ(x.number(12, 7), 3);
}

TEST(GaebXmlItems, ItemsWithoutRNoPartAreSkippedAndAMissingItemLengthIsReported) {
    XConv x;
    x.opt.subtotalSheet = true;
    x.go(twoLevels("<Item ID=\"a\"><Qty>1</Qty></Item><Remark ID=\"r\"/>"));
    EXPECT_EQ(x.ws().lastRow(), 9);
    EXPECT_EQ(x.tabs(), (V{"Positionsteil"}));  // no subtotal: the sheet is gone

    XConv y;
    y.go(gaebDoc("83", bkdn({{"BoQLevel", "2"}}), ctgy("1", "A", itemlist(item("3", "<Qty>1</Qty>")))));
    EXPECT_EQ(y.dlg.messages(), V{"Fehler bei der Ermittlung von\n ItemLength 3\nMenge bei ID I3"});
    EXPECT_EQ(y.text(9, 2), "*** Normalposition");
    EXPECT_EQ(y.type(9, 1), lv::xl::ValueType::Empty);
}

// ---------------------------------------------------------------- texts

TEST(GaebXmlTexts, ShortLongComplementAndSubDescription) {
    const std::string it =
        "<Item ID=\"i\" RNoPart=\"1\"><Qty>1</Qty><Description><CompleteText><DetailTxt>"
        "<Text><p><span>Langtext eins</span><span> zwei</span></p><span>lose\nZeile</span><p>Text außerhalb<br/>"
        "<span>drei</span></p><p><span>mit <b>fett</b></span><span>vier</span></p></Text>"
        "<TextComplement Kind=\"Owner\"><ComplCaption><span>Fabrikat:</span></ComplCaption>"
        "<ComplBody><span>Muster AG</span></ComplBody></TextComplement>"
        "</DetailTxt><OutlineText><OutlTxt><TextOutlTxt><p><span>Kurz\ntext</span></p></TextOutlTxt></OutlTxt>"
        "</OutlineText></CompleteText></Description>"
        "<SubDescr><SubDNo>1</SubDNo><Description><CompleteText><DetailTxt><Text><p><span>Unter lang</span></p>"
        "<p><span>Unter lang 2</span></p></Text></DetailTxt><OutlineText><OutlTxt><TextOutlTxt><p><span>Unter kurz"
        "</span></p></TextOutlTxt></OutlTxt></OutlineText></CompleteText></Description></SubDescr></Item>";
    XConv x;
    x.go(twoLevels(it));
    EXPECT_EQ(x.column(2), (V{"LV-Bereich 01. -  Rohbau", "LV-Bereich 01.02. -   Erdarbeiten", "*** Normalposition",
                              "Kurz\ntext", "Langtext eins zwei", "lose Zeile", "drei", "vier", " Fabrikat: Muster AG",
                              "Unterbeschreibung:", "Unter kurz", "Unter lang", "Unter lang 2"}));
    EXPECT_EQ(x.dlg.messages(), V{"Fehler bei der Ermittlung des Positionstextes"});
    EXPECT_EQ(x.font(17, 2), lv::kBlue);
    // long text, complement and sub-description grouped; item row and short text not
    for (int r = 10; r <= 20; ++r) EXPECT_EQ(x.ws().outlineLevel(r), r >= 12 ? 1 : 0) << r;

    lv::ConverterOptions o;
    o.onlyShortTexts = true;
    XConv s(o);
    s.go(twoLevels(it));
    EXPECT_EQ(s.column(2), (V{"LV-Bereich 01. -  Rohbau", "LV-Bereich 01.02. -   Erdarbeiten", "*** Normalposition",
                              "Kurz\ntext", "Unterbeschreibung:", "Unter kurz"}));
    for (int r = 10; r <= 13; ++r) EXPECT_EQ(s.ws().outlineLevel(r), 0);
}

TEST(GaebXmlTexts, LongSpansAreBrokenWithoutLoss) {
    // The text has 149 + 5 = 154 characters and its first blank at 150, too late for the first
    // row. That row is cut hard after 140 letters, and the second takes the remaining 9 letters
    // plus " Ende", 14 characters together.
    const std::string longText = std::string(149, 'z') + " Ende";
    XConv x;
    x.go(twoLevels(item("1", "", "Kurz", {longText})));
    EXPECT_EQ(x.text(12, 2), std::string(140, 'z'));
    EXPECT_EQ(x.text(13, 2), "zzzzzzzzz Ende");
    EXPECT_EQ(x.text(13, 2).size() + 140, longText.size());
    // an item without long text makes no group
    XConv y;
    y.go(twoLevels(item("1", "")));
    EXPECT_EQ(y.ws().outlineLevel(11), 0);
}

TEST(GaebXmlTexts, EveryParagraphOfALongTextIsWritten) {
    V paras;
    for (int i = 1; i <= 600; ++i) paras.push_back("Absatz " + std::to_string(i));
    XConv x;
    x.go(twoLevels(item("1", "", "K", paras)));
    EXPECT_EQ(x.text(12, 2), "Absatz 1");
    EXPECT_EQ(x.text(611, 2), "Absatz 600");
}

// ---------------------------------------------------------------- notes

TEST(GaebXmlNotes, BillCategoryAndItemListNotes) {
    auto remark = [](const std::string& t) {
        return "<Remark ID=\"r\"><Description><CompleteText><DetailTxt><Text><p><span>" + t +
               "</span></p></Text></DetailTxt></CompleteText></Description></Remark>";
    };
    // three levels: level 1 with a body note, level 2 without an item list,
    // level 3 with an item list whose first remark is a note
    const std::string doc =
        gaebDoc("83", bkdn({{"BoQLevel", "1"}, {"BoQLevel", "1"}, {"BoQLevel", "1"}, {"Item", "2"}}),
                remark("Vorbemerkung zum LV") +
                    ctgy("1", "Eins",
                         remark("Hinweis Bereich 1") + ctgy("2", "Zwei", ctgy("3", "Drei", itemlist(item("1", "")))) +
                             ctgy("4", "Vier", itemlist(remark("Hinweis Liste 4") + item("1", "")))));
    lv::ConverterOptions o;
    o.exportNotes = true;
    XConv x(o);
    x.go(doc);
    EXPECT_EQ(x.tabs(), (V{"Hinweistext", "Positionsteil"}));
    EXPECT_EQ(x.column(1, 1, "Hinweistext"),
              (V{"Vorbemerkung zum LV", "LV-Bereich 1. -  Eins", "Hinweis Bereich 1", "LV-Bereich 1.2.3. -   Drei",
                 "LV-Bereich 1.4. -   Vier", "Hinweis Liste 4"}));
    EXPECT_TRUE(x.style(2, 1, "Hinweistext").bold);
    EXPECT_FALSE(x.style(3, 1, "Hinweistext").bold);

    // no note and no level below 1 with items: the sheet is removed
    XConv y(o);
    y.go(gaebDoc("83", bkdn({{"BoQLevel", "1"}, {"Item", "2"}}), ctgy("1", "Eins", itemlist(item("1", "")))));
    EXPECT_EQ(y.tabs(), (V{"Positionsteil"}));
}

// ---------------------------------------------------------------- subtotals

TEST(GaebXmlSubtotals, LabelsFormulasAndTotal) {
    lv::ConverterOptions o;
    o.subtotalSheet = true;
    XConv x(o);
    x.go(gaebDoc("83", mask2241(),
                 ctgy("1", "Rohbau",
                      ctgy("1", "Erdarbeiten",
                           itemlist(item("1", "<Qty>2</Qty><UP>5</UP>") +
                                    item("2", "<ALNSerNo>1</ALNSerNo><Qty>1</Qty><UP>99</UP>"))) +
                          ctgy("2", "Leer", itemlist("<Remark ID=\"x\"/>")) +
                          ctgy("3", "Beton", itemlist(item("1", "<Qty>1</Qty><UP>7</UP>")))) +
                     ctgy("2", "Ausbau", itemlist(item("1", "<Qty>3</Qty><UP>1</UP>")))));
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(x.tabs(), (V{"Teilsummen", "Positionsteil"}));
    EXPECT_EQ(x.column(1, 1, "Teilsummen"),
              (V{"Bezeichnung", "01.01. Erdarbeiten", "01.03. Beton", "02. -  Ausbau", "", "Gesamt"}));
    EXPECT_EQ(
        x.formula(2, 2, "Teilsummen"),
        "=SUM(Positionsteil!$F$10:$F$12)-SUMIF(Positionsteil!$B$10:$B$12,\"*** Normalposition (Alternative)\",Positionsteil!$F$10:$F$12)");
    EXPECT_EQ(x.formula(6, 2, "Teilsummen"), "=ROUND(SUM($B$2:$B$4),2)");
    for (int r = 2; r <= 6; ++r) EXPECT_EQ(x.font(r, 1, "Teilsummen"), lv::kBlue) << r;
    lv::xl::evaluateFormulas(x.wb);
    // the alternative (99) shows its total but is in no subtotal and not in the total
    EXPECT_EQ(x.number(12, 6), 99);
    EXPECT_EQ(x.number(2, 2, "Teilsummen"), 10);
    EXPECT_EQ(x.number(6, 2, "Teilsummen"), 10 + 7 + 3);
}

// ---------------------------------------------------------------- shapes seen in files of authoring programs

TEST(GaebXmlAuthoringPrograms, IndentedExportWithCommentsRemarksAndFormattedSpans) {
    // Indentation between elements, a comment before the root, remarks between
    // items, spans holding only blanks, character references, line breaks and
    // formatting attributes.
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- erzeugt von einem AVA-Programm -->\n"
        "<GAEB xmlns=\"http://www.gaeb.de/GAEB_DA_XML/DA83/3.2\">\n <Award>\n  <DP>83</DP>\n  <BoQ ID=\"b\">\n"
        "   <BoQInfo>\n    <BoQBkdn>\n     <Type>BoQLevel</Type>\n     <Length>1</Length>\n    </BoQBkdn>\n"
        "    <BoQBkdn>\n     <Type>Item</Type>\n     <Length>4</Length>\n    </BoQBkdn>\n   </BoQInfo>\n   <BoQBody>\n"
        "    <BoQCtgy ID=\"c\" RNoPart=\"1\">\n     <LblTx>\n      <p style=\"text-align:left;\">\n"
        "       <span style=\"font-weight:bold;\">Gerüste</span>\n      </p>\n     </LblTx>\n     <BoQBody>\n"
        "      <Itemlist>\n"
        "       <Remark ID=\"r\">\n        <Description>\n         <CompleteText>\n          <DetailTxt>\n"
        "           <Text/>\n          </DetailTxt>\n          <OutlineText><OutlTxt><TextOutlTxt><p><span>Konsolen</span>"
        "</p></TextOutlTxt></OutlTxt></OutlineText>\n         </CompleteText>\n        </Description>\n       </Remark>\n"
        "       <Item ID=\"i\" RNoPart=\"20\">\n        <Qty>35200.000</Qty>\n        <QU>m2Wo</QU>\n"
        "        <Description>\n         <CompleteText>\n          <DetailTxt>\n           <Text>\n"
        "            <p style=\"a\">\n             <span style=\"b\">[ x ]</span>\n             <span style=\"c\">   </span>\n"
        "             <span style=\"d\">Höhe &#x3e; 1,10 m</span>\n             <br/>\n            </p>\n"
        "            <p style=\"a\"/>\n           </Text>\n          </DetailTxt>\n          <OutlineText>\n"
        "           <OutlTxt>\n            <TextOutlTxt>\n             <p><span>Gebrauchsüberlassung</span></p>\n"
        "            </TextOutlTxt>\n           </OutlTxt>\n          </OutlineText>\n         </CompleteText>\n"
        "        </Description>\n       </Item>\n      </Itemlist>\n     </BoQBody>\n    </BoQCtgy>\n   </BoQBody>\n"
        "  </BoQ>\n </Award>\n</GAEB>\n";
    XConv x;
    x.go(doc);
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_TRUE(x.dlg.messages().empty());
    // the spans of one paragraph make one line, the span of blanks between them included
    EXPECT_EQ(x.column(2),
              (V{"LV-Bereich 1. -  Gerüste", "*** Normalposition", "Gebrauchsüberlassung", "[ x ]   Höhe > 1,10 m"}));
    EXPECT_EQ(x.text(9, 1), "1.0020");
    EXPECT_EQ(x.number(9, 3), 35200);
    EXPECT_EQ(x.text(9, 4), "m2Wo");
}

TEST(GaebXmlAuthoringPrograms, BreakdownWithoutCategoryLevelsStillReadsEveryItem) {
    // Only the item level is described, yet the bill has two category levels.
    XConv x;
    x.go(
        gaebDoc("83", bkdn({{"Item", "4"}}),
                ctgy("01", "Erdarbeiten", ctgy("02", "Aushub", itemlist(item("10", "<Qty>100.000</Qty><QU>m3</QU>")))) +
                    ctgy("03", "Zusatz", itemlist(item("30", "<Qty>5</Qty>")))));
    EXPECT_TRUE(x.dlg.messages().empty());
    EXPECT_EQ(x.column(2), (V{"LV-Bereich 0001. -  Erdarbeiten", "LV-Bereich 0001.02. -   Aushub", "*** Normalposition",
                              "Kurztext", "LV-Bereich 0003. -  Zusatz", "*** Normalposition", "Kurztext"}));
    EXPECT_EQ(x.text(10, 1), "0001.02.0010");
    EXPECT_EQ(x.text(13, 1), "0003.0030");
}

// ---------------------------------------------------------------- the reader interface

TEST(GaebXmlReaderInterface, MovingBarAndTheReadFinishesTheWorkbook) {
    lv::RecordingDialogs dlg;
    auto reader = lv::makeReader(lv::InputKind::GaebXml,
                                 lv::ReaderInput{"lv.x83", twoLevels(item("1", "<Qty>2</Qty><QU>m</QU>")), {}}, dlg);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->progressMaximum(), std::nullopt);
    lv::xl::Workbook wb;
    lv::ConverterOptions opt;
    // The call to read returns with the workbook complete: the window is split below row 7, where
    // the table head ends, and the last status reports the end. No further call is needed.
    EXPECT_EQ(reader->read(wb, dlg, opt), lv::ReaderEnd::Finished);
    EXPECT_EQ(wb.sheet(std::string_view("Positionsteil")).cell(10, 1).value.text, "01.02.0001");
    EXPECT_EQ(wb.sheet(std::string_view("Positionsteil")).window().splitRow, 7);
    EXPECT_EQ(dlg.statuses().back(), "Konvertierung abgeschlossen..");
    EXPECT_EQ(dlg.count(lv::RecordingDialogs::Kind::Progress), 0);
}

TEST(GaebXmlTexts, EveryCharacterIsKeptInCutLinesAndNotes) {
    // characters no single-byte code page holds, in a line that is cut and in a bill note
    const std::string special = "Ω ≥ 20 N/mm² – 😀 ";
    std::string longText;
    while (lv::utf8Length(longText) < 200) longText += special;
    lv::ConverterOptions o;
    o.exportNotes = true;
    XConv x(o);
    x.go(gaebDoc("83", mask2241(),
                 "<Remark ID=\"r\"><Description><CompleteText><DetailTxt><Text><p><span>" + longText +
                     "</span></p></Text></DetailTxt></CompleteText></Description></Remark>" +
                     ctgy("1", "A", ctgy("2", "B", itemlist(item("1", "", "K", {longText}))))));
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    std::string body, notes;
    for (int r = 12; r <= x.ws().lastRow(); ++r) body += x.text(r, 2);
    for (int r = 1; r <= x.ws("Hinweistext").lastRow(); ++r) notes += x.text(r, 1, "Hinweistext");
    EXPECT_EQ(body, longText);
    EXPECT_EQ(notes.substr(0, longText.size()), longText);
    EXPECT_GE(x.ws().lastRow(), 13);  // it was cut
}

TEST(GaebXmlAuthoringPrograms, SpansWithoutParagraphsEmptyLabelsAndQuantitiesToBeDetermined) {
    // Short texts and labels whose spans stand directly in TextOutlTxt and
    // LblTx, a category with an empty label, an item whose quantity is still
    // to be determined (QtyTBD, no Qty).
    const std::string it1 =
        "<Item ID=\"a\" RNoPart=\"1\"><QtyTBD>Yes</QtyTBD><QU>m³</QU><Description><CompleteText><ComplTSA>No"
        "</ComplTSA><DetailTxt><Text><p><span>Bodenaushub für die Baugrube.</span></p></Text></DetailTxt><OutlineText>"
        "<OutlTSA>No</OutlTSA><OutlTxt><TextOutlTxt><span>Bodenaushub</span></TextOutlTxt></OutlTxt></OutlineText>"
        "</CompleteText></Description></Item>";
    const std::string it2 =
        "<Item ID=\"b\" RNoPart=\"2\"><Qty>600</Qty><QU>m³</QU><Description><CompleteText><OutlineText><OutlTxt>"
        "<TextOutlTxt><span>Verfüllung</span></TextOutlTxt></OutlTxt></OutlineText></CompleteText></Description></Item>";
    XConv x;
    x.go(gaebDoc("83", bkdn({{"BoQLevel", "2"}, {"BoQLevel", "2"}, {"Item", "3"}}),
                 "<BoQCtgy ID=\"c1\" RNoPart=\"01\"><LblTx><span>Lagerhalle</span></LblTx><BoQBody>"
                 "<BoQCtgy ID=\"c2\" RNoPart=\"01\"><LblTx></LblTx><BoQBody>" +
                     itemlist(it1 + it2) + "</BoQBody></BoQCtgy></BoQBody></BoQCtgy>"));
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_TRUE(x.dlg.messages().empty());
    EXPECT_EQ(x.column(2), (V{"LV-Bereich 01. -  Lagerhalle", "", "*** Normalposition", "Bodenaushub",
                              "Bodenaushub für die Baugrube.", "*** Normalposition", "Verfüllung"}));
    EXPECT_EQ(x.font(9, 2), lv::kBlue);  // the empty heading row is still written
    EXPECT_EQ(x.text(10, 1), "01.01.001");
    EXPECT_EQ(x.type(10, 3), lv::xl::ValueType::Empty);  // no quantity: the bidder states it
    EXPECT_EQ(x.text(10, 4), "m³");                      // the unit stays
    EXPECT_EQ(x.number(13, 3), 600);
    EXPECT_EQ(x.text(13, 4), "m³");
}

TEST(GaebXmlScreening, DeclaredSingleByteEncodingsAreRead) {
    struct Case {
        std::string encoding, bytes, text;
    } cases[] = {
        {"ISO-8859-1",
         "Stra\xDF"
         "e \xFC"
         "ber Gr\xE4"
         "ben",
         "Straße über Gräben"},
        {"windows-1252", "Preis in \x80 \x96 \x84Zulage\x93", "Preis in € – „Zulage“"},
    };
    for (const Case& c : cases) {
        std::string doc = twoLevels(item("1", "", c.bytes));
        doc.replace(doc.find("UTF-8"), 5, c.encoding);
        XConv x;
        x.go(doc);
        ASSERT_EQ(x.end, lv::ReaderEnd::Finished) << c.encoding;
        EXPECT_EQ(x.text(11, 2), c.text) << c.encoding;
    }
}

// ---------------------------------------------------------------- tender facts

TEST(GaebXmlFacts, TheWorkbookRemembersTheTender) {
    struct Case {
        std::string name, ns, version, bkdn;
        std::vector<lv::BreakdownLevel> levels;
    } cases[] = {
        {"3.3, numeric",
         "http://www.gaeb.de/GAEB_DA_XML/DA83/3.3",
         "3.3",
         mask2241(),
         {{lv::BreakdownLevel::Type::BoQLevel, 2, true, ""},
          {lv::BreakdownLevel::Type::BoQLevel, 2, true, ""},
          {lv::BreakdownLevel::Type::Item, 4, true, ""},
          {lv::BreakdownLevel::Type::Index, 1, true, ""}}},
        {"3.2, lot, labels and letters",
         "http://www.gaeb.de/GAEB_DA_XML/DA83/3.2",
         "3.2",
         "<BoQBkdn><Type>Lot</Type><LblBoQBkdn>Los</LblBoQBkdn><Length>1</Length><Num>Yes</Num></BoQBkdn>"
         "<BoQBkdn><Type>BoQLevel</Type><LblBoQBkdn>Titel</LblBoQBkdn><Length>2</Length><Num>No</Num></BoQBkdn>"
         "<BoQBkdn><Type>BoQLevel</Type><Length>2</Length></BoQBkdn>"
         "<BoQBkdn><Type>Item</Type><Length>4</Length><Num>No</Num></BoQBkdn>",
         {{lv::BreakdownLevel::Type::Lot, 1, true, "Los"},
          {lv::BreakdownLevel::Type::BoQLevel, 2, false, "Titel"},
          {lv::BreakdownLevel::Type::BoQLevel, 2, true, ""},
          {lv::BreakdownLevel::Type::Item, 4, false, ""}}},
    };
    for (const Case& c : cases) {
        std::string doc = gaebDoc("83", c.bkdn,
                                  ctgy("1", "Rohbau",
                                       ctgy("2", "Erdarbeiten",
                                            itemlist(item("3", "<Qty>1</Qty><QU>m</QU>") +
                                                     item("4", "<Qty>2</Qty><QU>m</QU>", "K", {}, " RNoIndex=\"1\""))),
                                       "CAT_1"),
                                  c.ns);
        doc.replace(doc.find("<PrjInfo>"), 0,
                    "<GAEBInfo><Version>" + c.version + "</Version><ProgName>X</ProgName></GAEBInfo>");
        doc.replace(doc.find("<LblBoQ>"), 0, "<Name>LV 7</Name>");
        doc.replace(doc.find("<OWN>"), 0, "<AwardInfo><Cur>EUR</Cur><CurLbl>Euro</CurLbl></AwardInfo>");
        XConv x;
        x.go(doc);
        ASSERT_EQ(x.end, lv::ReaderEnd::Finished) << c.name;
        const lv::TenderFacts& f = x.wb.tenderFacts();
        EXPECT_EQ(f.format, "GAEBXML") << c.name;
        EXPECT_EQ(f.phase, "83") << c.name;
        EXPECT_EQ(f.xmlVersion, c.version) << c.name;
        EXPECT_EQ(f.xmlNamespace, c.ns) << c.name;
        EXPECT_EQ(f.breakdown, c.levels) << c.name;
        EXPECT_EQ(f.projectName, "Neubau Kita") << c.name;
        EXPECT_EQ(f.projectLabel, "Am Park 3") << c.name;
        EXPECT_EQ(f.billName, "LV 7") << c.name;
        EXPECT_EQ(f.billLabel, "Rohbau") << c.name;
        EXPECT_EQ(f.billId, "b") << c.name;
        EXPECT_EQ(f.currency, "EUR") << c.name;
        EXPECT_EQ(f.currencyLabel, "Euro") << c.name;
        EXPECT_EQ(f.client, "Stadt Musterhausen") << c.name;
    }
    // The IDs are keyed by the numbers column A shows.
    XConv x;
    x.go(gaebDoc("83", mask2241(),
                 ctgy("1", "Rohbau",
                      ctgy("2", "Erdarbeiten",
                           itemlist(item("3", "<Qty>1</Qty>") + item("4", "<Qty>2</Qty>", "K", {}, " RNoIndex=\"1\"")),
                           "CAT_1_2"),
                      "CAT_1") +
                     ctgy("2", "Ausbau", ctgy("1", "Putz", itemlist(item("10", "<Qty>1</Qty>"))))));
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    const std::map<std::string, std::string> ids = {{"01.", "CAT_1"},       {"01.02.", "CAT_1_2"}, {"01.02.0003", "I3"},
                                                    {"01.02.0004.1", "I4"}, {"02.", "C2"},         {"02.01.", "C1"},
                                                    {"02.01.0010", "I10"}};
    EXPECT_EQ(x.wb.tenderFacts().ids, ids);
    // An item's key is exactly its number in column A.
    std::set<std::string> columnA;
    for (int r = 8; r < 40; ++r) columnA.insert(x.text(r, 1));
    for (const auto& [number, id] : ids) {
        if (number.back() != '.') {
            EXPECT_TRUE(columnA.count(number)) << number;
        }
    }
}

TEST(GaebXmlFacts, ARefusedPhaseRemembersNothing) {
    XConv x;
    // The document is complete except for its phase, so the absent facts come from the refusal and
    // not from lacking content.
    x.go(twoLevels(item("1", "<Qty>1</Qty>"), "85"));
    EXPECT_EQ(x.end, lv::ReaderEnd::Refused);
    EXPECT_FALSE(x.wb.tenderFacts().known());
}

// Character references to what XML forbids are read as the characters they
// name (the writers' filter replaces them on the way out), and an ID of any
// length is remembered whole.
TEST(GaebXmlFacts, NoncharactersControlsAndLongIdsAreReadAsTheyStand) {
    const std::string longId = "I_" + std::string(300, 'a');
    std::string doc = gaebDoc(
        "83", mask231(),
        ctgy("01", "Titel &#xFFFF;", itemlist(item("001", "<Qty>1</Qty><QU>m</QU>", "Kurz&#xFFFE;text &#x1;", {}))));
    doc.replace(doc.find("<NamePrj>Neubau Kita"), 20, "<NamePrj>Kita &#x1; Sonnenblume");
    doc.replace(doc.find("ID=\"I001\""), 9, "ID=\"" + longId + "\"");
    XConv x;
    x.go(doc);
    ASSERT_EQ(x.end, ReaderEnd::Finished) << ::testing::PrintToString(x.dlg.messages());
    EXPECT_EQ(x.wb.tenderFacts().projectName, "Kita \x01 Sonnenblume");
    EXPECT_EQ(x.wb.tenderFacts().ids.at("01.001"), longId);
    const V b = x.column(2);
    EXPECT_NE(std::find(b.begin(), b.end(), "LV-Bereich 01. -  Titel \uFFFF"), b.end()) << ::testing::PrintToString(b);
    EXPECT_NE(std::find(b.begin(), b.end(), "Kurz\uFFFEtext \x01"), b.end()) << ::testing::PrintToString(b);
}

// ---------------------------------------------------------------- kinds, markups, categories not applicable

namespace {

// The row whose column A holds `oz`; 0 when none does.
int rowOf(XConv& x, const std::string& oz) {
    for (int r = 8; r <= x.ws().lastRow(); ++r)
        if (x.text(r, 1) == oz) return r;
    return 0;
}

std::string markup(const std::string& rno, const std::string& inner, const std::string& shortText = "Zuschlag") {
    return "<MarkupItem ID=\"M" + rno + "\" RNoPart=\"" + rno + "\">" + inner +
           "<Description><CompleteText><OutlineText><OutlTxt><TextOutlTxt><p><span>" + shortText +
           "</span></p></TextOutlTxt></OutlTxt></OutlineText></CompleteText></Description></MarkupItem>";
}

std::string priced(const std::string& rno, const std::string& qty, const std::string& up, const std::string& more = "",
                   const std::string& id = "") {
    std::string it = item(rno, more + "<Qty>" + qty + "</Qty><QU>m</QU><UP>" + up + "</UP>");
    if (!id.empty()) it.replace(it.find("ID=\"I" + rno + "\""), 6 + rno.size(), "ID=\"" + id + "\"");
    return it;
}

}  // namespace

TEST(GaebXmlItems, EveryKindHasItsMarker) {
    struct Case {
        std::string inner, dp, marker;
    } cases[] = {
        {"<LumpSumItem>Yes</LumpSumItem>", "83", "*** Pauschalposition"},
        {"<LumpSumItem>No</LumpSumItem>", "83", "*** Normalposition"},
        {"<HourIt>Yes</HourIt>", "83", "*** Stundenlohnposition"},
        {"<NotOffered>Yes</NotOffered>", "84", "*** Nicht angebotene Position"},
        {"<Provis>WithTotal</Provis><HourIt>Yes</HourIt>", "83", "*** Bedarfsposition mit G-Preis, Stundenlohn"},
        {"<Provis>WithoutTotal</Provis><LumpSumItem>Yes</LumpSumItem>", "83",
         "*** Bedarfsposition ohne G-Preis, pauschal"},
        {"<ALNGroupNo>1</ALNGroupNo><ALNSerNo>2</ALNSerNo><LumpSumItem>Yes</LumpSumItem>", "83",
         "*** Pauschalposition (Alternative)"},
        {"<NotAppl>Yes</NotAppl>", "83", "*** Normalposition (entfällt)"},
        {"<HourIt>Yes</HourIt><LumpSumItem>Yes</LumpSumItem>", "84", "*** Stundenlohnposition, pauschal"},
    };
    for (const Case& c : cases) {
        XConv x;
        x.go(twoLevels(item("1", c.inner + "<Qty>1</Qty>"), c.dp));
        EXPECT_EQ(x.text(10, 2), c.marker) << c.inner;
        EXPECT_EQ(x.font(10, 2), lv::kRed) << c.inner;
    }
}

TEST(GaebXmlSubtotals, CategoryNotApplicableIsShownMarkedAndCountedInNoTotal) {
    lv::ConverterOptions o;
    o.subtotalSheet = true;
    XConv x(o);
    x.go(gaebDoc(
        "83", mask231(),
        ctgy("1", "Rohbau", itemlist(priced("1", "3", "100"))) +
            "<BoQCtgy ID=\"C2\" RNoPart=\"2\"><LblTx><p><span>Dach</span></p></LblTx><NotApplBoQ>Yes</NotApplBoQ>"
            "<BoQBody>" +
            itemlist(priced("1", "9", "10")) + "</BoQBody></BoQCtgy>" +
            ctgy("3", "Ausbau", itemlist(priced("1", "1", "80")))));
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(x.text(11, 2), "LV-Bereich 02. -  Dach (entfällt)");
    EXPECT_EQ(x.text(12, 2), "*** Normalposition (entfällt)");
    EXPECT_EQ(x.style(12, 6).fontColor, lv::kNotCountedGrey);
    EXPECT_EQ(x.text(3, 1, "Teilsummen"), "02. -  Dach (entfällt)");
    lv::xl::evaluateFormulas(x.wb);
    EXPECT_EQ(x.number(12, 6), 90);  // shown with its total
    EXPECT_EQ(x.number(3, 2, "Teilsummen"), 0);
    EXPECT_EQ(x.text(6, 1, "Teilsummen"), "Gesamt");
    EXPECT_EQ(x.number(6, 2, "Teilsummen"), 380);

    // a category inside one that is not applicable is not applicable either
    XConv y(o);
    y.go(gaebDoc("83", mask2241(),
                 "<BoQCtgy ID=\"C1\" RNoPart=\"1\"><LblTx><p><span>Alt</span></p></LblTx><NotApplBoQ>Yes</NotApplBoQ>"
                 "<BoQBody>" +
                     ctgy("1", "Innen", itemlist(priced("1", "2", "5"))) + "</BoQBody></BoQCtgy>" +
                     ctgy("2", "Neu", ctgy("1", "Innen", itemlist(priced("1", "2", "7"))))));
    EXPECT_EQ(y.text(9, 2), "LV-Bereich 01.01. -   Innen (entfällt)");
    EXPECT_EQ(y.text(10, 2), "*** Normalposition (entfällt)");
    EXPECT_EQ(y.text(13, 2), "LV-Bereich 02.01. -   Innen");
    EXPECT_EQ(y.text(14, 2), "*** Normalposition");
    lv::xl::evaluateFormulas(y.wb);
    EXPECT_EQ(y.text(5, 1, "Teilsummen"), "Gesamt");
    EXPECT_EQ(y.number(5, 2, "Teilsummen"), 14);
}

TEST(GaebXmlMarkups, EachKindOfMarkupTakesItsItemsAndCountsInTheTotals) {
    // The amounts of an official test file: marked items, the items before
    // a markup (two markups in a row sharing them), and items named by ID,
    // one of them in a later category.
    lv::ConverterOptions o;
    o.subtotalSheet = true;
    XConv x(o);
    const std::string marked = "<MarkupIt>Yes</MarkupIt>";
    x.go(gaebDoc(
        "83", bkdn({{"BoQLevel", "1"}, {"BoQLevel", "2"}, {"BoQLevel", "2"}, {"Item", "2"}}),
        ctgy("1", "Zuschläge",
             ctgy("30", "Bereich",
                  ctgy("10", "Gekennzeichnet",
                       itemlist(priced("10", "10", "10", marked) + priced("20", "20", "20") +
                                priced("30", "30", "28.5", marked) +
                                markup("40", "<MarkupType>IdentAsMark</MarkupType>"))) +
                      ctgy("20", "Davor",
                           itemlist(priced("10", "10", "10") + priced("20", "20", "20") + priced("30", "30", "30") +
                                    priced("35", "5", "1000", "<ALNGroupNo>1</ALNGroupNo><ALNSerNo>1</ALNSerNo>") +
                                    markup("40", "<MarkupType>AllInCat</MarkupType>") +
                                    markup("50", "<MarkupType>AllInCat</MarkupType>") + priced("60", "10", "10") +
                                    markup("70", "<MarkupType>AllInCat</MarkupType>"))) +
                      ctgy("30", "Liste",
                           itemlist(priced("10", "10", "10") + priced("20", "20", "20", "", "B20") +
                                    markup("30",
                                           "<MarkupType>ListInSubQty</MarkupType><MarkupSubQty><RefItem IDRef=\"B20\"/>"
                                           "</MarkupSubQty>") +
                                    markup("40",
                                           "<MarkupType>ListInSubQty</MarkupType><MarkupSubQty><RefItem IDRef=\"D10\"/>"
                                           "</MarkupSubQty><MarkupSubQty><RefItem IDRef=\"B20\"/><SubQty>5</SubQty>"
                                           "</MarkupSubQty>"))) +
                      ctgy("40", "Später", itemlist(priced("10", "100", "27.91", "", "D10"))))),
        ""));
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_TRUE(x.dlg.messages().empty()) << ::testing::PrintToString(x.dlg.messages());
    const int a40 = rowOf(x, "1.30.10.40"), b40 = rowOf(x, "1.30.20.40"), b50 = rowOf(x, "1.30.20.50"),
              b70 = rowOf(x, "1.30.20.70"), c30 = rowOf(x, "1.30.30.30"), c40 = rowOf(x, "1.30.30.40");
    ASSERT_TRUE(a40 && b40 && b50 && b70 && c30 && c40);
    EXPECT_EQ(x.text(a40, 2), "*** Zuschlagsposition");
    EXPECT_EQ(x.font(a40, 2), lv::kRed);
    EXPECT_EQ(x.text(a40 + 1, 2), "Zuschlag");  // its short text below it
    EXPECT_EQ(x.text(a40, 4), "%");
    // the percentage is entered in the price input cell
    EXPECT_EQ(x.style(a40, 7).fillIndex, lv::kLightTurquoise);
    EXPECT_EQ(x.formula(a40, 5), "=$G$" + std::to_string(a40));
    EXPECT_EQ(x.type(a40, 8), lv::xl::ValueType::Empty);
    const int a10 = rowOf(x, "1.30.10.10"), a30 = rowOf(x, "1.30.10.30"), b10 = rowOf(x, "1.30.20.10"),
              b30 = rowOf(x, "1.30.20.30"), b60 = rowOf(x, "1.30.20.60"), c20 = rowOf(x, "1.30.30.20"),
              d10 = rowOf(x, "1.30.40.10");
    auto n = [](int r) { return std::to_string(r); };
    // column C holds the sum the markup applies to, F the percentage of it
    EXPECT_EQ(x.formula(a40, 3), "=$F$" + n(a10) + "+$F$" + n(a30));
    EXPECT_EQ(x.formula(b40, 3), "=SUM($F$" + n(b10) + ":$F$" + n(b30) + ")");
    EXPECT_EQ(x.formula(b50, 3), "=SUM($F$" + n(b10) + ":$F$" + n(b30) + ")");
    EXPECT_EQ(x.formula(b70, 3), "=$F$" + n(b60));
    EXPECT_EQ(x.formula(c30, 3), "=$F$" + n(c20));
    EXPECT_EQ(x.formula(c40, 3), "=$F$" + n(d10) + "+ROUND(5*$E$" + n(c20) + ",2)");
    for (int r : {a40, b40, b50, b70, c30, c40}) {
        EXPECT_EQ(x.formula(r, 6), "=ROUND($C$" + n(r) + "*$E$" + n(r) + "/100,2)");
        EXPECT_EQ(x.style(r, 3).numberFormat, x.style(a10, 5).numberFormat);  // shown as money
    }

    // the bidder enters 10 % everywhere
    for (int r : {a40, b40, b50, b70, c30, c40}) x.ws().setNumber(r, 7, 10);
    lv::xl::evaluateFormulas(x.wb);
    EXPECT_EQ(x.number(a40, 6), 95.5);
    EXPECT_EQ(x.number(b40, 6), 140);
    EXPECT_EQ(x.number(b50, 6), 140);
    EXPECT_EQ(x.number(b70, 6), 10);
    EXPECT_EQ(x.number(c30, 6), 40);
    EXPECT_EQ(x.number(c40, 6), 289.1);  // 10 % of 2791.00 and of 5 × 20.00
    EXPECT_EQ(x.number(c40, 3), 2891);
    EXPECT_EQ(x.number(a40, 3), 955);
    EXPECT_EQ(x.column(1, 1, "Teilsummen"), (V{"Bezeichnung", "1.30.10. Gekennzeichnet", "1.30.20. Davor",
                                               "1.30.30. Liste", "1.30.40. Später", "", "Gesamt"}));
    EXPECT_EQ(x.number(2, 2, "Teilsummen"), 1450.5);
    EXPECT_EQ(x.number(3, 2, "Teilsummen"), 1790);  // the alternative counts nowhere
    EXPECT_EQ(x.number(4, 2, "Teilsummen"), 100 + 400 + 40 + 289.1);
    EXPECT_EQ(x.number(7, 2, "Teilsummen"), 1450.5 + 1790 + 829.1 + 2791);
}

TEST(GaebXmlMarkups, ABidReadBackShowsPercentageAndAmount) {
    lv::ConverterOptions o;
    o.subtotalSheet = true;
    o.calculationColumns = false;
    XConv x(o);
    x.go(twoLevels(item("1", "<Qty>10</Qty><QU>m</QU><UP>10</UP><IT>100</IT>") +
                       item("2", "<Qty>20</Qty><QU>m</QU><UP>20</UP><IT>400</IT>") +
                       markup("3", "<ITMarkup>500.00</ITMarkup><Markup>12.5</Markup><IT>62.50</IT>") +
                       markup("4", "<Markup>2</Markup>"),
                   "84"));
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    const int m = rowOf(x, "01.02.0003"), m2 = rowOf(x, "01.02.0004");
    EXPECT_EQ(x.text(m, 2), "*** Zuschlagsposition");
    EXPECT_EQ(x.number(m, 5), 12.5);
    EXPECT_EQ(x.number(m, 6), 62.5);
    EXPECT_EQ(x.formula(m, 6), "");  // the amount as the bid states it
    EXPECT_EQ(x.number(m, 3), 500);  // and the sum it applies to
    EXPECT_EQ(x.formula(m, 3), "");
    // a markup without amount gets it from the items before it
    EXPECT_EQ(x.formula(m2, 3), "=SUM($F$10:$F$12)");
    EXPECT_EQ(x.formula(m2, 6), "=ROUND($C$" + std::to_string(m2) + "*$E$" + std::to_string(m2) + "/100,2)");
    lv::xl::evaluateFormulas(x.wb);
    EXPECT_EQ(x.number(m2, 6), 10);
    EXPECT_EQ(x.number(4, 2, "Teilsummen"), 572.5);
}

TEST(GaebXmlMarkups, AMarkupNamingAnItemThatIsNotThereSaysSo) {
    XConv x;
    x.go(twoLevels(
        priced("1", "1", "5") +
        markup("2", "<MarkupType>ListInSubQty</MarkupType><MarkupSubQty><RefItem IDRef=\"fehlt\"/></MarkupSubQty>")));
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(x.dlg.messages(),
              V{"--- GAEB XML ---\nDie Zuschlagsposition 01.02.0002 nennt die Position mit der ID fehlt, die es im "
                "Leistungsverzeichnis nicht gibt;\nder Zuschlag gilt ohne sie."});
    EXPECT_EQ(x.number(12, 6), 0);
}

// ---------------------------------------------------------------- a discount on the bid

namespace {

// The row of "Positionsteil" whose column A holds `label`; 0 when none does.
int labelRow(XConv& x, const std::string& label) {
    for (int r = 8; r <= x.ws().lastRow(); ++r)
        if (x.text(r, 1) == label) return r;
    return 0;
}

}  // namespace

TEST(GaebXmlDiscount, TheRowsBelowTheBillTakePercentOrAmountAndShowBothSums) {
    lv::ConverterOptions o;
    o.subtotalSheet = true;
    o.discountRows = true;
    XConv x(o);
    x.go(twoLevels(priced("1", "4", "25") + priced("2", "2", "15.25") +
                   markup("3", "<MarkupType>AllInCat</MarkupType>")));
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    const int before = labelRow(x, "Summe vor Nachlass:");
    ASSERT_GT(before, 0);
    EXPECT_EQ(x.type(before - 1, 1), lv::xl::ValueType::Empty);  // one empty row below the bill
    EXPECT_EQ(x.text(before + 1, 1), "Nachlass in %:");
    EXPECT_EQ(x.text(before + 2, 1), "Nachlass als Betrag:");
    EXPECT_EQ(x.text(before + 3, 1), "Summe nach Nachlass:");
    EXPECT_EQ(before + 3, x.ws().lastRow());
    // the sum before it is the bill's "Gesamt"
    EXPECT_EQ(x.text(4, 1, "Teilsummen"), "Gesamt");
    EXPECT_EQ(x.formula(before, 6), "=Teilsummen!$B$4");
    for (int r : {before + 1, before + 2}) {
        EXPECT_EQ(x.number(r, 6), 0);
        EXPECT_EQ(x.style(r, 6).fillIndex, lv::kLightTurquoise);  // the input cells
    }
    auto n = [](int r) { return std::to_string(r); };
    EXPECT_EQ(x.formula(before + 3, 6), "=ROUND($F$" + n(before) + "-ROUND($F$" + n(before) + "*$F$" + n(before + 1) +
                                            "/100,2)-$F$" + n(before + 2) + ",2)");
    // 10 % markup on 130.50, then 3 % off 143.55 (4.3065)
    const int m = rowOf(x, "01.02.0003");
    x.ws().setNumber(m, 7, 10);
    x.ws().setNumber(before + 1, 6, 3);
    lv::xl::evaluateFormulas(x.wb);
    EXPECT_EQ(x.number(m, 6), 13.05);
    EXPECT_EQ(x.number(before, 6), 143.55);
    EXPECT_EQ(x.number(before + 3, 6), 139.24);
    x.ws().setNumber(before + 1, 6, 0);
    x.ws().setNumber(before + 2, 6, 43.55);
    lv::xl::evaluateFormulas(x.wb);
    EXPECT_EQ(x.number(before + 3, 6), 100);

    // without the option: no such rows
    o.discountRows = false;
    XConv y(o);
    y.go(twoLevels(priced("1", "4", "25")));
    EXPECT_EQ(labelRow(y, "Summe vor Nachlass:"), 0);
}

TEST(GaebXmlDiscount, ABidReadBackShowsItsDiscountAndMarkups) {
    struct Case {
        std::string totals;
        double percent, amount;
    } cases[] = {
        {"<Total>143.50</Total><DiscountPcnt>3.000000</DiscountPcnt><TotAfterDisc>139.19</TotAfterDisc>", 3, 0},
        {"<Total>143.50</Total><DiscountAmt>43.50</DiscountAmt><TotAfterDisc>100.00</TotAfterDisc>", 0, 43.5},
    };
    for (const Case& c : cases) {
        for (bool sums : {true, false}) {
            lv::ConverterOptions o;
            o.subtotalSheet = sums;
            XConv x(o);
            x.go(gaebDoc(
                     "84", mask2241() + "<Totals>" + c.totals + "<VAT>19.00</VAT></Totals>",
                     ctgy("1", "Rohbau",
                          ctgy("2", "Erdarbeiten",
                               itemlist(item("1", "<Qty>4</Qty><QU>m</QU><UP>25</UP><IT>100</IT>") +
                                        item("2", "<Qty>2</Qty><QU>m</QU><UP>15.225</UP><IT>30.45</IT>") +
                                        markup("3", "<ITMarkup>130.45</ITMarkup><Markup>10</Markup><IT>13.05</IT>"))))),
                 "angebot.x84");
            ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
            const int before = labelRow(x, "Summe vor Nachlass:");
            ASSERT_GT(before, 0) << c.totals;
            EXPECT_EQ(x.number(before + 1, 6), c.percent);
            EXPECT_EQ(x.number(before + 2, 6), c.amount);
            const int m = rowOf(x, "01.02.0003");
            EXPECT_EQ(x.number(m, 3), 130.45);
            lv::xl::evaluateFormulas(x.wb);
            EXPECT_EQ(x.number(before, 6), 143.5);  // the sum the bid states
            EXPECT_EQ(x.formula(before, 6), "");
            EXPECT_EQ(x.number(before + 3, 6), c.percent ? 139.19 : 100);
        }
    }
    // a bid without discount: no rows
    XConv y;
    y.go(twoLevels(item("1", "<Qty>4</Qty><QU>m</QU><UP>25</UP><IT>100</IT>"), "84"), "angebot.x84");
    EXPECT_EQ(labelRow(y, "Summe vor Nachlass:"), 0);
}
