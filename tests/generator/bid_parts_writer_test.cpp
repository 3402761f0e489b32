// The parts of a bid beside the unit prices: the unit-price components of
// columns I on (UPComp1 … in the .x84) and the bidder's entries of
// "Bieterangaben" (TextComplement Kind="Bidder"), in every bid format.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>

#include "generator/bid_entries.hpp"
#include "generator/x84/x84_writer.hpp"
#include "writer_support.hpp"
#include "x84_schema.hpp"

namespace lv {
namespace {

using lv::testing::defaultSettings;
using lv::testing::runWriter;
using lv::testing::WriterRun;

// The workbook's header block, with the calculation columns and the given
// component headings, then the rows from row 8.
std::string sheet(const std::string& components, const std::string& rowsFrom8) {
    return "Projektname:;Kita\nLV-Bezeichnung:;Rohbau\nLV-Datum:;01.12.2026\nAuftraggeber:;Stadt\n"
           "OZ-Maske:;1122PPPPI\n\nOrdnungszahl;Positionstext;Menge;ME;E-Preis;G-Preis;Basispreis;Faktor" +
           components + "\n" + rowsFrom8;
}

BidSettings tenderSettings(std::vector<std::string> components) {
    BidSettings s = defaultSettings();
    s.Tender.format = "GAEBXML";
    s.Tender.phase = "83";
    s.Tender.upComponents = std::move(components);
    return s;
}

void run84(WriterRun& r, const std::string& csv, const BidSettings& s) {
    runWriter<x84::X84Writer>(r, csv, s, "01.01.0010");
    if (!r.stopped) {
        EXPECT_EQ(testing::x84FileFaults(r.out.data), std::vector<std::string>{}) << csv;
    }
}

pugi::xml_node itemOf(const pugi::xml_document& doc, const char* rno) {
    return doc.find_node([&](pugi::xml_node n) {
        return std::string(n.name()) == "Item" && std::string(n.attribute("RNoPart").value()) == rno;
    });
}

// The item's children from UP to IT, as "name=value".
std::vector<std::string> priceElements(const std::string& xml, const char* rno) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str()));
    std::vector<std::string> out;
    for (pugi::xml_node c : itemOf(doc, rno).children()) {
        const std::string name = c.name();
        if (name == "UP" || name.rfind("UPComp", 0) == 0 || name == "IT") out.push_back(name + "=" + c.text().get());
    }
    return out;
}

TEST(X84Components, EachComponentGoesOutAfterTheUnitPrice) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<std::string> facts;  // the tender's components; "csv": none known, the header tells
        std::string heads, row;
        V elements;
        std::string stop;  // a message that stops the run
    } cases[] = {
        {"factor 1",
         {"Lohn", "Stoffe"},
         ";Lohn;Stoffe",
         "01.01.0010;;2;m;10,00;20,00;10,00;1;6,00;4,00\n",
         {"UP=10.000", "UPComp1=6.000", "UPComp2=4.000", "IT=20.00"},
         ""},
        {"the factor applies to each",
         {"Lohn", "Stoffe"},
         ";Lohn;Stoffe",
         "01.01.0010;;2;m;11,00;22,00;10,00;1,1;6,005;3,995\n",
         {"UP=11.000", "UPComp1=6.606", "UPComp2=4.395", "IT=22.00"},
         ""},
        {"no calculation columns: no factor",
         {"Lohn", "Stoffe"},
         ";Lohn;Stoffe",
         "01.01.0010;;2;m;10,00;20,00;;1,5;6,00;4,00\n",
         {"UP=10.000", "UPComp1=6.000", "UPComp2=4.000", "IT=20.00"},
         ""},
        {"an empty component is left out",
         {"Lohn", "Stoffe", "Geräte"},
         ";Lohn;Stoffe;Geräte",
         "01.01.0010;;2;m;10,00;20,00;10,00;1;;4,00;6,00\n",
         {"UP=10.000", "UPComp2=4.000", "UPComp3=6.000", "IT=20.00"},
         ""},
        {"a .csv: the header row tells",
         {"csv"},
         ";Lohn;Stoffe",
         "01.01.0010;;2;m;10,00;20,00;10,00;1;6,00;4,00\n",
         {"UP=10.000", "UPComp1=6.000", "UPComp2=4.000", "IT=20.00"},
         ""},
        {"a .csv without components",
         {"csv"},
         "",
         "01.01.0010;;2;m;10,00;20,00;10,00;1;6,00;4,00\n",
         {"UP=10.000", "IT=20.00"},
         ""},
        {"a tender without components: columns I on are not read",
         {},
         ";Lohn",
         "01.01.0010;;2;m;10,00;20,00;10,00;1;6,00;4,00\n",
         {"UP=10.000", "IT=20.00"},
         ""},
        {"no number",
         {"Lohn"},
         ";Lohn",
         "01.01.0010;;2;m;10,00;20,00;10,00;1;1,2,3\n",
         {},
         "Der Preisanteil in der Zeile 8, Spalte I, ist keine gültige Zahl."},
        {"too large after the factor",
         {"Lohn"},
         ";Lohn",
         "01.01.0010;;2;m;10,00;20,00;10,00;2;5000000000000\n",
         {},
         "Der Preisanteil in der Zeile 8, Spalte I, ist zu groß für die X84-Datei (höchstens 9999999999,999)."},
        {"negative, rounded half away from zero",
         {"Lohn"},
         ";Lohn",
         "01.01.0010;;2;m;-1,00;-2,00;-1,00;1,5;-0,0011\n",
         {"UP=-1.000", "UPComp1=-0.002", "IT=-2.00"},
         ""},
    };
    for (const Case& c : cases) {
        BidSettings s = c.facts == std::vector<std::string>{"csv"} ? defaultSettings() : tenderSettings(c.facts);
        WriterRun r;
        run84(r, sheet(c.heads, c.row), s);
        if (!c.stop.empty()) {
            EXPECT_TRUE(r.stopped) << c.name;
            ASSERT_FALSE(r.messages().empty()) << c.name;
            EXPECT_EQ(r.messages().back(), c.stop + "\n\nProgrammabbruch!") << c.name;
            continue;
        }
        ASSERT_FALSE(r.stopped) << c.name << ::testing::PrintToString(r.messages());
        EXPECT_EQ(priceElements(r.out.data, "0010"), c.elements) << c.name;
    }
}

TEST(X84Components, WithoutComponentsTheBidIsAsBefore) {
    // the same rows with and without the tender's (empty) component list
    const std::string csv = sheet("", "01.01.0010;;2;m;10,00;20,00;10,00;1\n01.01.0020;;1;St;5,00;5,00;5,00;1\n");
    WriterRun plain, known;
    run84(plain, csv, defaultSettings());
    BidSettings s = defaultSettings();
    s.Tender.upComponents = {};
    run84(known, csv, s);
    EXPECT_EQ(plain.out.data, known.out.data);
    EXPECT_EQ(plain.out.data.find("UPComp"), std::string::npos);
}

BidderEntry entry(long row, const char* position, const char* text, const char* mark) {
    return BidderEntry{row, position, "Fabrikat:", text, mark};
}

// The text complements of an item as "Kind MarkLbl ID: text".
std::vector<std::string> complementsOf(const std::string& xml, const char* rno) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str()));
    std::vector<std::string> out;
    for (pugi::xpath_node n : itemOf(doc, rno).select_nodes(".//TextComplement")) {
        std::string t = std::string(n.node().attribute("Kind").value()) + " " + n.node().attribute("MarkLbl").value();
        if (n.node().attribute("ID")) t += std::string(" ") + n.node().attribute("ID").value();
        t += ":";
        for (pugi::xml_node p : n.node().child("ComplBody").children("p"))
            t += std::string(" ") + p.child("span").text().get();
        out.push_back(t);
    }
    return out;
}

TEST(X84BidderEntries, EachEntryGoesToItsComplement) {
    using V = std::vector<std::string>;
    const std::string csv =
        sheet("",
              "01.01.0010;;2;m;10,00;20,00;10,00;1\n;Leuchte\n01.01.0020;;1;St;5,00;5,00;5,00;1\n;Kabel\n"
              "01.01.0030;;1;St;5,00;5,00;5,00;1\n");
    struct Case {
        const char* name;
        std::vector<BidderEntry> entries;
        bool allTexts;
        std::map<std::string, V> complements;  // by RNoPart
        V warnings;
    } cases[] = {
        {"entries beside the tender's text, which moves to a free number",
         {entry(2, "01.01.0010", "Muster & Söhne", "1"), entry(3, "01.01.0010", "Typ <4711>", "3"),
          entry(4, "01.01.0020", "Gira", "2")},
         true,
         {{"0010", {"Owner 2: Leuchte", "Bidder 1 guid-1: Muster & Söhne", "Bidder 3: Typ <4711>"}},
          {"0020", {"Owner 1: Kabel", "Bidder 2: Gira"}},
          {"0030", {}}},
         {}},
        {"without texts only the entries",
         {entry(2, "01.01.0010", "Muster", "1")},
         false,
         {{"0010", {"Bidder 1 guid-1: Muster"}}, {"0020", {}}},
         {}},
        {"an item without texts gets its description for the entry",
         {entry(2, "01.01.0030", "Gira", "1")},
         true,
         {{"0030", {"Bidder 1: Gira"}}},
         {}},
        {"an empty entry stays out (the run names it elsewhere)",
         {entry(2, "01.01.0010", "", "1")},
         true,
         {{"0010", {"Owner 1: Leuchte"}}},
         {}},
        {"what cannot go into the file is named",
         {entry(2, "01.01.0010", "Muster", "x"), entry(3, "01.01.0020", "A", "2"), entry(4, "01.01.0020", "B", "02"),
          entry(5, "09.09.0090", "C", "1")},
         true,
         {{"0010", {"Owner 1: Leuchte"}}, {"0020", {"Owner 1: Kabel", "Bidder 2: A"}}},
         {"Die Angabe in der Zeile 2 des Tabellenblatts \"Bieterangaben\" (Position 01.01.0010) hat in Spalte D keine "
          "Nummer der Textergänzung (\"x\"); sie ist nicht im Angebot.",
          "Die Angabe in der Zeile 4 des Tabellenblatts \"Bieterangaben\" (Position 01.01.0020) hat dieselbe Nummer 02 "
          "wie eine Angabe davor an derselben Position; sie ist nicht im Angebot.",
          "Im Tabellenblatt \"Bieterangaben\" steht eine Angabe zu einer Position, die es im Angebot nicht gibt: "
          "09.09.0090. Sie sind nicht im Angebot."}},
    };
    for (const Case& c : cases) {
        BidSettings s = defaultSettings();
        s.AllTexts = c.allTexts;
        s.BidderEntries = c.entries;
        s.Tender.format = "GAEBXML";
        s.Tender.complementIds["01.01.0010#1"] = "guid-1";
        WriterRun r;
        run84(r, csv, s);
        ASSERT_FALSE(r.stopped) << c.name << ::testing::PrintToString(r.messages());
        for (const auto& [rno, expected] : c.complements)
            EXPECT_EQ(complementsOf(r.out.data, rno.c_str()), expected) << c.name << " " << rno;
        EXPECT_EQ(r.messages(), c.warnings) << c.name;
        EXPECT_EQ(r.problems, !c.warnings.empty()) << c.name;
    }
}

// GAEB 90 and GAEB 2000 have no place for either: their bids are exactly
// those of the same rows without them.
TEST(BidParts, GaebNinetyAndTwoThousandCarryThePricesOnly) {
    const std::string rows = "01.01.0010;;2;m;10,00;20,00;10,00;1";
    const std::string with = sheet(";Lohn;Stoffe", rows + ";6,00;4,00\n;Leuchte\n");
    const std::string without = sheet("", rows + "\n;Leuchte\n");
    BidSettings s = tenderSettings({"Lohn", "Stoffe"});
    s.BidderEntries = {entry(2, "01.01.0010", "Muster", "1")};
    for (const char* format : {"d84", "p84"}) {
        WriterRun a, b;
        if (std::string(format) == "d84") {
            runWriter<d84::D84Writer>(a, with, s, "01.01.0010");
            runWriter<d84::D84Writer>(b, without, defaultSettings(), "01.01.0010");
        } else {
            runWriter<p84::P84Writer>(a, with, s, "01.01.0010");
            runWriter<p84::P84Writer>(b, without, defaultSettings(), "01.01.0010");
        }
        ASSERT_FALSE(a.stopped) << format;
        EXPECT_FALSE(a.out.data.empty()) << format;
        EXPECT_EQ(a.out.data, b.out.data) << format;
    }
    // and the run says what is not in them
    EXPECT_EQ(
        gen::notCarriedText(OutputKind::D84, true, true),
        "Das Format GAEB 90 (.d84) hat keinen Platz für die Angaben des Bieters (Tabellenblatt \"Bieterangaben\") "
        "und die Preisanteile (Spalten ab I): sie sind nicht im Angebot, nur die Einheitspreise.\nEin Angebot mit "
        "ihnen entsteht im Format GAEB DA XML (.x84).");
    EXPECT_NE(gen::notCarriedText(OutputKind::P84, false, true)
                  .find("GAEB 2000 (.p84) hat keinen Platz für die Preisanteile"),
              std::string::npos);
    EXPECT_EQ(gen::notCarriedText(OutputKind::P84, false, false), "");
    EXPECT_EQ(gen::notCarriedText(OutputKind::X84, true, true), "");
}

TEST(BidParts, TheSheetOfEntriesAndWhatIsMissing) {
    PositionTable t;
    loadFromCsv(t,
                "Ordnungszahl;Verlangte Angabe;Angabe des Bieters;Nr.\n 01.0010 ;Fabrikat:; Muster \n;;verirrt;\n"
                "01.0020;Typ:;;2\n",
                ';');
    const std::vector<BidderEntry> e = gen::bidderEntriesOf(t);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].worksheetRow, 2);
    EXPECT_EQ(e[0].position, "01.0010");
    EXPECT_EQ(e[0].caption, "Fabrikat:");
    EXPECT_EQ(e[0].entry, "Muster");
    EXPECT_EQ(e[0].markLbl, "");
    EXPECT_EQ(e[1].worksheetRow, 4);
    EXPECT_EQ(e[1].markLbl, "2");
    EXPECT_EQ(gen::emptyEntriesText(e),
              "Im Tabellenblatt \"Bieterangaben\" fehlt 1 Angabe des Bieters (Spalte C): Position 01.0020 (Zeile 4).\n"
              "Das Angebot ist ohne sie unvollständig.");
    std::vector<BidderEntry> many;
    for (int i = 0; i < 12; ++i) many.push_back(entry(i + 2, "01.0010", "", "1"));
    const std::string text = gen::emptyEntriesText(many);
    EXPECT_NE(text.find("fehlen 12 Angaben"), std::string::npos) << text;
    EXPECT_NE(text.find("(Zeile 11) und 2 weitere."), std::string::npos) << text;
    many[3].entry = "da";
    EXPECT_NE(gen::emptyEntriesText(many).find("fehlen 11 Angaben"), std::string::npos);
    for (auto& m : many) m.entry = "da";
    EXPECT_EQ(gen::emptyEntriesText(many), "");
}

}  // namespace
}  // namespace lv
