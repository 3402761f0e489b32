// The text model of GAEB DA XML as lines of the workbook: block elements
// make lines, inline elements stay in theirs, complements read in place,
// and notes come from every level where a tender holds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gaebxml_fixture.hpp"
#include "platform/files.hpp"
#include "support/xml_schema.hpp"

using namespace lvtest;
using V = std::vector<std::string>;

namespace {

// One item whose DetailTxt holds `detail`, in category 01.02 of mask 2241:
// the item row is row 10, its short text row 11, its long text from row 12.
std::string oneItem(const std::string& detail,
                    const std::string& outline = "<TextOutlTxt><p><span>Kurz</span></p></TextOutlTxt>") {
    const std::string it =
        "<Item ID=\"i\" RNoPart=\"1\"><Qty>1</Qty><QU>St</QU><Description><CompleteText><DetailTxt>" + detail +
        "</DetailTxt><OutlineText><OutlTxt>" + outline + "</OutlTxt></OutlineText></CompleteText></Description></Item>";
    return gaebDoc("83", mask2241(), ctgy("1", "A", ctgy("2", "B", itemlist(it))));
}

V rowsFrom(XConv& x, int first) {
    V v;
    for (int r = first; r <= x.ws().lastRow(); ++r) v.push_back(x.text(r, 2));
    return v;
}

std::string text(const std::string& inner) { return "<Text>" + inner + "</Text>"; }

}  // namespace

TEST(GaebXmlTextModel, BlockElementsAreLinesAndInlineElementsStayInTheirLine) {
    const std::string a100(100, 'a'), b100(100, 'b');
    struct Case {
        const char* what;
        std::string detail;
        V rows;
    } cases[] = {
        {"two spans of one paragraph",
         text("<p><span>Oberboden</span><span> abtragen und seitlich lagern.</span></p>"),
         {"Oberboden abtragen und seitlich lagern."}},
        {"a span of one blank between two spans",
         text("<p><span>Beton</span><span> </span><span>C25/30</span></p>"),
         {"Beton C25/30"}},
        {"div and p", text("<div><span>Abschnitt</span></div><p><span>Absatz</span></p>"), {"Abschnitt", "Absatz"}},
        {"a list after a paragraph",
         text("<p><span>Mauerwerk:</span></p><ul><li><span>Dicke bis 30 cm</span></li>"
              "<li><p><span>Lagerung auf der Baustelle</span></p></li></ul>"),
         {"Mauerwerk:", "- Dicke bis 30 cm", "- Lagerung auf der Baustelle"}},
        {"a numbered list from 3 with a nested list",
         text("<ol start=\"3\"><li><span>Lösen</span><ul><li><span>von Hand</span></li></ul></li>"
              "<li><span>Laden</span></li></ol>"),
         {"3. Lösen", "  - von Hand", "4. Laden"}},
        {"a list nested directly in a list",
         text("<ul><li><p><span>Bodenklasse 3</span></p></li><ul><li><p><span>Tiefe bis 1,25 m</span></p></li></ul>"
              "</ul>"),
         {"- Bodenklasse 3", "  - Tiefe bis 1,25 m"}},
        {"table rows, cells with paragraphs and empty cells",
         text("<table><tr><th><span>Schicht</span></th><th><span>Dicke</span></th></tr>"
              "<tr><td><p><span>Frost</span></p><p><span>schutz</span></p></td><td/><td><span>30 cm</span></td></tr>"
              "</table>"),
         {"Schicht | Dicke", "Frost schutz | 30 cm"}},
        {"a line break in a paragraph",
         text("<p><span>Zeile eins</span><br/><span>Zeile zwei</span></p>"),
         {"Zeile eins", "Zeile zwei"}},
        {"an owner's complement in its place",
         text("<p><span>Leuchte </span><TextComplement Kind=\"Owner\" MarkLbl=\"1\"><ComplBody><p><span>Fabrikat Typ A "
              "oder gleichwertig</span></p></ComplBody></TextComplement><span> liefern</span></p>"),
         {"Leuchte Fabrikat Typ A oder gleichwertig liefern"}},
        {"a complement between spans without blanks",
         text("<p><span>Leuchte</span><TextComplement Kind=\"Owner\" MarkLbl=\"1\"><ComplBody><span>Typ A</span>"
              "</ComplBody></TextComplement><span>liefern</span></p>"),
         {"Leuchte Typ A liefern"}},
        {"caption, body and tail",
         text("<p><TextComplement Kind=\"Owner\" MarkLbl=\"2\"><ComplCaption><span>Bodenklasse:</span></ComplCaption>"
              "<ComplBody><span>3-5</span></ComplBody><ComplTail><span>(gemaess Bodengutachten)</span></ComplTail>"
              "</TextComplement></p>"),
         {"Bodenklasse: 3-5 (gemaess Bodengutachten)"}},
        {"the bidder's complement, still empty",
         text("<p><span>Leuchte liefern, </span><TextComplement Kind=\"Bidder\" MarkLbl=\"3\"><ComplCaption><span>"
              "Fabrikat:</span></ComplCaption><ComplBody><span></span></ComplBody></TextComplement><span>, montieren."
              "</span></p>"),
         {"Leuchte liefern, Fabrikat: [..........], montieren."}},
        {"the bidder's complement with a proposal",
         text("<p><TextComplement Kind=\"Bidder\" MarkLbl=\"4\"><ComplCaption><span>Typ:</span></ComplCaption>"
              "<ComplBody><span>XY 20</span></ComplBody></TextComplement></p>"),
         {"Typ: [XY 20]"}},
        {"a complement of its own after the text keeps its row and leading blank",
         text("<p><span>Wand</span></p>") +
             "<TextComplement Kind=\"Bidder\" MarkLbl=\"5\"><ComplCaption><span>Fabrikat:</span></ComplCaption>"
             "<ComplBody><span></span></ComplBody></TextComplement>",
         {"Wand", " Fabrikat: [..........]"}},
        {"spans directly in Text make one line, line feeds become blanks",
         text("<span>Erster</span><span> Teil\nmit Umbruch</span><p><span>Absatz</span></p><span>Rest</span>"),
         {"Erster Teil mit Umbruch", "Absatz", "Rest"}},
        {"empty paragraphs, blanks alone, images and page breaks add nothing",
         text("<p/><p><span> </span></p><p><image/><span>Bild</span></p><page/><p><br/><br/></p>"),
         {"Bild"}},
        {"a line joined from spans is cut like any other",
         text("<p><span>" + a100 + "</span><span> " + b100 + "</span></p>"),
         {a100 + " ", b100}},
        {"a word split over spans at its umlaut, blanks of a tab stop",
         text("<p><span>M</span><span>ü</span><span>nchen</span></p><p><span>0.1</span><span>     </span>"
              "<span>Anlagen</span></p>"),
         {"München", "0.1     Anlagen"}},
        {"several Text elements",
         text("<p><span>Eins</span></p>") + text("<p><span>Zwei</span></p>"),
         {"Eins", "Zwei"}},
    };
    for (const Case& c : cases) {
        XConv x;
        x.go(oneItem(c.detail));
        ASSERT_EQ(x.end, lv::ReaderEnd::Finished) << c.what;
        EXPECT_TRUE(x.dlg.messages().empty()) << c.what;
        EXPECT_EQ(x.text(11, 2), "Kurz") << c.what;
        EXPECT_EQ(rowsFrom(x, 12), c.rows) << c.what;
    }
}

TEST(GaebXmlTextModel, AnUnreadableSpanCostsOnlyItself) {
    XConv x;
    x.go(oneItem(text("<p><span>vor </span><span>mit <b>fett</b></span><span>nach</span></p>")));
    EXPECT_EQ(x.dlg.messages(), V{"Fehler bei der Ermittlung des Positionstextes"});
    EXPECT_EQ(rowsFrom(x, 12), V{"vor nach"});
}

TEST(GaebXmlTextModel, ShortTextsAndSubDescriptionsReadEveryParagraphAndComplement) {
    const std::string outline =
        "<TextOutlTxt><p><span>Leuchte</span><span> liefern</span></p><p><span>zweite Zeile</span></p></TextOutlTxt>"
        "<TextComplement Kind=\"Owner\" MarkLbl=\"1\"><ComplBody><span>Typ A</span></ComplBody></TextComplement>";
    const std::string it =
        "<Item ID=\"i\" RNoPart=\"1\"><Qty>1</Qty><Description><CompleteText><DetailTxt><Text><p><span>Lang</span>"
        "</p></Text></DetailTxt><OutlineText><OutlTxt>" +
        outline +
        "</OutlTxt></OutlineText></CompleteText>"
        "</Description><SubDescr><SubDNo>1</SubDNo><Description><CompleteText><DetailTxt><Text><div><span>Unter"
        "</span><span> lang</span></div></Text><TextComplement Kind=\"Owner\" MarkLbl=\"2\"><ComplBody><span>Zusatz"
        "</span></ComplBody></TextComplement></DetailTxt><OutlineText><OutlTxt><TextOutlTxt><p><span>Unter</span>"
        "<span> kurz</span></p></TextOutlTxt></OutlTxt></OutlineText></CompleteText></Description></SubDescr></Item>";
    XConv x;
    x.go(gaebDoc("83", mask2241(), ctgy("1", "A", ctgy("2", "B", itemlist(it)))));
    EXPECT_TRUE(x.dlg.messages().empty());
    EXPECT_EQ(rowsFrom(x, 11), (V{"Leuchte liefern", "zweite Zeile", "Typ A", "Lang",
                                  "Unterbeschreibung:", "Unter kurz", "Unter lang", " Zusatz"}));
}

TEST(GaebXmlTextModel, ATenderWithEveryElementArrivesWithEveryWord) {
    const std::string bytes = lv::readFile(std::string(LV_TEST_DATA) + "/gaebxml/textmodell.x83");
    // the fixture is a valid tender of its phase
    EXPECT_EQ(lv::testing::gaebXmlSchemaFaults(bytes, 83, "textmodell.x83"), V{});
    lv::ConverterOptions o;
    o.exportNotes = true;
    XConv x(o);
    x.go(bytes, "textmodell.x83");
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_TRUE(x.dlg.messages().empty());
    EXPECT_EQ(x.column(2), (V{"LV-Bereich 01. -  Erdarbeiten",
                              "LV-Bereich 01.01. -   Aushub",
                              "*** Normalposition",
                              "Oberboden abtragen",
                              "Oberboden abtragen und seitlich lagern.",
                              "Mittlere Dicke 30 cm.",
                              "Bodenklasse: 3-5 (gemaess Bodengutachten)",
                              "- Dicke bis 30 cm",
                              "- Lagerung auf der Baustelle",
                              "*** Normalposition",
                              "Baugrube ausheben",
                              "Baugrube ausheben,",
                              "Schichtenfolge:",
                              "Schicht | Dicke",
                              "Mutterboden | 0,30 m",
                              "Lehm | 1,20 m",
                              "1. Aushub lösen",
                              "2. Aushub laden",
                              "LV-Bereich 02. -  Ausbau",
                              "*** Normalposition",
                              "Leuchte liefern und montieren",
                              "Leuchte Fabrikat Typ A oder gleichwertig liefern",
                              "und montieren, angebotenes Fabrikat: [..........].",
                              " Typ: [..........]"}));
    EXPECT_EQ(x.column(1, 1, "Hinweistext"),
              (V{"Vorbemerkungstext", "Die Arbeiten sind in zwei Bauabschnitten auszuführen.",
                 "- Bauabschnitt 1: Halle", "- Bauabschnitt 2: Nebenräume", "Baustelleneinrichtung nach Plan BE-01.",
                 "LV-Bereich 01.01. -   Aushub", "Abfuhr von Boden nach gesonderter Vereinbarung.",
                 "LV-Bereich 02. -  Ausbau", "Leuchten nach Beleuchtungsplan."}));
    EXPECT_TRUE(x.style(1, 1, "Hinweistext").bold);  // the preliminary text's heading
    EXPECT_FALSE(x.style(2, 1, "Hinweistext").bold);
    EXPECT_TRUE(x.style(8, 1, "Hinweistext").bold);  // a category label

    // without the option, the notes go nowhere and the items' texts are the same
    XConv y;
    y.go(bytes, "textmodell.x83");
    EXPECT_EQ(y.column(2), x.column(2));
    // the two complements left to the bidder have their sheet
    EXPECT_EQ(y.tabs(), (V{"Positionsteil", "Bieterangaben"}));
    EXPECT_EQ(y.column(1, 1, "Bieterangaben"), (V{"Ordnungszahl", "02.0010", "02.0010"}));
    EXPECT_EQ(y.text(2, 2, "Bieterangaben"), "angebotenes Fabrikat:");
    EXPECT_EQ(y.text(3, 4, "Bieterangaben"), "3");
}

TEST(GaebXmlTextModel, TheBiddersCommentsOfABidFollowTheLongText) {
    const std::string it =
        "<Item ID=\"i\" RNoPart=\"1\"><Qty>5</Qty><QU>St</QU><UP>10</UP><IT>50</IT><Description><CompleteText>"
        "<DetailTxt><Text><p><span>Lang</span></p></Text></DetailTxt><OutlineText><OutlTxt><TextOutlTxt><p><span>Kurz"
        "</span></p></TextOutlTxt></OutlTxt></OutlineText></CompleteText></Description>"
        "<BidComm><p><span>Lieferzeit 4 Wochen</span></p></BidComm><BidComm><p><span>ab Auftrag</span></p></BidComm>"
        "</Item>";
    XConv x;
    x.go(gaebDoc("84", mask2241(), ctgy("1", "A", ctgy("2", "B", itemlist(it)))), "angebot.x84");
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(rowsFrom(x, 11), (V{"Kurz", "Lang", "Lieferzeit 4 Wochen", "ab Auftrag"}));
    EXPECT_EQ(x.ws().outlineLevel(14), 1);  // grouped with the long text
}

TEST(GaebXmlTextModel, CategoryLabelsReadWhole) {
    lv::ConverterOptions o;
    o.subtotalSheet = true;
    XConv x(o);
    x.go(gaebDoc("83", mask2241(),
                 "<BoQCtgy ID=\"c1\" RNoPart=\"1\"><LblTx><p><span>Gr</span><span>ü</span><span>ndung</span></p>"
                 "<p><span>und Keller</span></p></LblTx><BoQBody>" +
                     itemlist(item("1", "<Qty>1</Qty>")) +
                     "</BoQBody></BoQCtgy>"
                     "<BoQCtgy ID=\"c2\" RNoPart=\"2\"><LblTx><p><span>Dach</span></p></LblTx><BoQBody>"
                     "<BoQCtgy ID=\"c21\" RNoPart=\"1\"><LblTx><div><span>Abdichtung</span></div><span>Bahnen</span>"
                     "</LblTx><BoQBody>" +
                     itemlist(item("1", "<Qty>1</Qty>")) + "</BoQBody></BoQCtgy></BoQBody></BoQCtgy>"));
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(x.text(8, 2), "LV-Bereich 01. -  Gründung und Keller");
    EXPECT_EQ(x.text(11, 2), "LV-Bereich 02. -  Dach");
    EXPECT_EQ(x.text(12, 2), "LV-Bereich 02.01. -   Abdichtung Bahnen");
    EXPECT_EQ(x.column(1, 1, "Teilsummen"),
              (V{"Bezeichnung", "01. -  Gründung und Keller", "02.01. Abdichtung Bahnen", "", "Gesamt"}));
}

TEST(GaebXmlNotes, ThePreliminaryTextsOfTheProjectAndTheAward) {
    auto add = [](const std::string& outline, const std::string& detail) {
        return "<AddText>" +
               (outline.empty() ? "" : "<OutlineAddText><p><span>" + outline + "</span></p></OutlineAddText>") +
               "<DetailAddText>" + detail + "</DetailAddText></AddText>";
    };
    std::string doc = gaebDoc("83", mask2241(), ctgy("1", "A", ctgy("2", "B", itemlist(item("1", "")))));
    doc.replace(doc.find("</PrjInfo>"), 0, add("", "<p><span>Projekt</span><span>text</span></p>"));
    doc.replace(
        doc.find("<BoQ "), 0,
        add("Vorbemerkungstext", "<p><span>Erste Zeile</span></p><p/><span>Zweite</span><br/><span>Dritte</span>") +
            add("DECKBLATT", "<table><tr><td><span>Bauherr:</span></td><td><span>Gemeinde</span></td></tr></table>"));
    lv::ConverterOptions o;
    o.exportNotes = true;
    XConv x(o);
    x.go(doc);
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(x.column(1, 1, "Hinweistext"), (V{"Projekttext", "Vorbemerkungstext", "Erste Zeile", "Zweite", "Dritte",
                                                "DECKBLATT", "Bauherr: | Gemeinde", "LV-Bereich 01.02. -   B"}));
    for (int r : {2, 6, 8}) EXPECT_TRUE(x.style(r, 1, "Hinweistext").bold) << r;
    for (int r : {1, 3, 4, 5, 7}) EXPECT_FALSE(x.style(r, 1, "Hinweistext").bold) << r;
}

TEST(GaebXmlNotes, EveryRemarkOfEveryItemListAtEveryLevel) {
    auto remark = [](const std::string& id, const std::string& t) {
        return "<Remark ID=\"" + id + "\"><Description><CompleteText><DetailTxt><Text><span>" + t +
               "</span></Text></DetailTxt></CompleteText></Description></Remark>";
    };
    const std::string doc = gaebDoc(
        "83", bkdn({{"BoQLevel", "1"}, {"BoQLevel", "1"}, {"BoQLevel", "1"}, {"Item", "2"}}),
        ctgy("1", "Eins", itemlist(remark("a", "L1 vor") + item("1", "") + remark("b", "L1 nach"))) +
            ctgy("2", "Zwei",
                 ctgy("1", "ZweiEins", itemlist(item("1", "") + remark("c", "L2 eins") + remark("d", "L2 zwei"))) +
                     ctgy("2", "ZweiZwei", ctgy("1", "Drei", itemlist(item("1", "") + remark("e", "L3 nach"))))));
    lv::ConverterOptions o;
    o.exportNotes = true;
    XConv x(o);
    x.go(doc);
    ASSERT_EQ(x.end, lv::ReaderEnd::Finished);
    EXPECT_EQ(x.column(1, 1, "Hinweistext"),
              (V{"LV-Bereich 1. -  Eins", "L1 vor", "L1 nach", "LV-Bereich 2.1. -   ZweiEins", "L2 eins", "L2 zwei",
                 "LV-Bereich 2.2.1. -   Drei", "L3 nach"}));

    // a note's short text is its bold title
    XConv t(o);
    t.go(gaebDoc("83", bkdn({{"BoQLevel", "1"}, {"Item", "2"}}),
                 ctgy("1", "Eins",
                      itemlist("<Remark ID=\"r\"><Description><CompleteText><DetailTxt><Text><p><span>Nach Gutachten."
                               "</span></p></Text></DetailTxt><OutlineText><OutlTxt><TextOutlTxt><p><span>Hinweis "
                               "Bodenklassen</span></p></TextOutlTxt></OutlTxt></OutlineText></CompleteText>"
                               "</Description></Remark>" +
                               item("1", "")))));
    EXPECT_EQ(t.column(1, 1, "Hinweistext"), (V{"LV-Bereich 1. -  Eins", "Hinweis Bodenklassen", "Nach Gutachten."}));
    EXPECT_TRUE(t.style(2, 1, "Hinweistext").bold);
    EXPECT_FALSE(t.style(3, 1, "Hinweistext").bold);

    // an item list directly in the bill: its notes without a heading
    XConv y(o);
    y.go(gaebDoc("83", bkdn({{"Item", "2"}}), itemlist(item("1", "") + remark("f", "Ohne Bereich"))));
    EXPECT_EQ(y.column(1, 1, "Hinweistext"), V{"Ohne Bereich"});
}
