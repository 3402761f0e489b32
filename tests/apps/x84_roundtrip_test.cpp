// A GAEB DA XML tender read by lvtab, priced, answered by lvbid's X84 writer
// from the workbook's table and what the workbook remembers, and the .x84
// read back by lvtab: every unit price and total comes back.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>
#include <string>

#include "converter/gaebxml_fixture.hpp"
#include "converter/workbook_dump.hpp"
#include "generator/position_table.hpp"
#include "generator/writer_support.hpp"
#include "generator/x84/x84_writer.hpp"
#include "platform/files.hpp"
#include "spreadsheet/formula.hpp"
#include "spreadsheet/tender_properties.hpp"
#include "support/xml_schema.hpp"

using namespace lvtest;

namespace {

std::string tender() {
    std::string doc =
        gaebDoc("83", mask2241(),
                ctgy("1", "Rohbau",
                     ctgy("2", "Erdarbeiten",
                          itemlist(item("3", "<Qty>12.5</Qty><QU>m2</QU>") +
                                   item("4", "<Qty>3</Qty><QU>St</QU>", "Zarge", {}, " RNoIndex=\"1\"") +
                                   item("5", "<Provis>WithoutTotal</Provis><Qty>45.5</Qty><QU>m3</QU>")),
                          "T_1_2"),
                     "T_1") +
                    ctgy("2", "Ausbau", ctgy("1", "Putz", itemlist(item("10", "<Qty>2</Qty><QU>m</QU>"))), "T_2"));
    doc.replace(doc.find("<PrjInfo>"), 0, "<GAEBInfo><Version>3.3</Version></GAEBInfo>");
    return doc;
}

// Unit price from column E and total from column F of one position.
struct Price {
    double up, it;
};

}  // namespace

TEST(X84RoundTrip, AnXmlTenderAnsweredInXmlReadsBackWithEveryPrice) {
    XConv tenderBook;
    tenderBook.go(tender(), "ausschreibung.x83");
    ASSERT_EQ(tenderBook.end, lv::ReaderEnd::Finished) << ::testing::PrintToString(tenderBook.dlg.messages());
    ASSERT_EQ(tenderBook.wb.tenderFacts().format, "GAEBXML");

    // Prices typed into column E, the totals computed by the sheet.
    const std::map<std::string, double> typed = {
        {"01.02.0003", 12.5}, {"01.02.0004.1", 1234.56}, {"01.02.0005", 23.1}, {"02.01.0010", 0.99}};
    lv::xl::Worksheet& ws = tenderBook.ws();
    for (int r = 8; r <= ws.lastRow(); ++r)
        if (auto p = typed.find(tenderBook.text(r, 1)); p != typed.end()) ws.setNumber(r, 5, p->second);
    lv::xl::evaluateFormulas(tenderBook.wb);
    std::map<std::string, Price> priced;
    for (int r = 8; r <= ws.lastRow(); ++r)
        if (typed.count(tenderBook.text(r, 1)))
            priced[tenderBook.text(r, 1)] = {tenderBook.number(r, 5), tenderBook.number(r, 6)};
    ASSERT_EQ(priced.size(), typed.size());
    EXPECT_EQ(priced["01.02.0004.1"].it, 3703.68);

    const lv::RegionalSettings rs = lv::RegionalSettings::german();
    lv::PositionTable table;
    lv::loadFromWorksheet(table, ws, rs);
    lv::BidSettings s = lv::testing::defaultSettings();
    s.Tender = tenderBook.wb.tenderFacts();
    lv::RecordingDialogs dialogs;
    lv::gen::StringSink out;
    lv::x84::X84Writer w(s, rs, dialogs, out);
    ::setenv("SOURCE_DATE_EPOCH", "1797249600", 1);
    ASSERT_NO_THROW(w.run(table, "01.02.0003", lv::testing::kNoon14Dec2026))
        << ::testing::PrintToString(dialogs.messages());
    ::unsetenv("SOURCE_DATE_EPOCH");

    EXPECT_EQ(lv::testing::x84SchemaFaults(out.data), std::vector<std::string>{});
    // The bid keeps the tender's IDs and namespace version.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(out.data.c_str()));
    EXPECT_STREQ(doc.child("GAEB").attribute("xmlns").value(), "http://www.gaeb.de/GAEB_DA_XML/DA84/3.3");
    std::map<std::string, int> itemIds;
    for (auto n : doc.select_nodes("//Item")) ++itemIds[n.node().attribute("ID").value()];
    EXPECT_EQ(itemIds, (std::map<std::string, int>{{"I3", 1}, {"I4", 1}, {"I5", 1}, {"I10", 1}}));
    std::map<std::string, int> ctgyIds;
    for (auto n : doc.select_nodes("//BoQCtgy")) ++ctgyIds[n.node().attribute("ID").value()];
    EXPECT_EQ(ctgyIds, (std::map<std::string, int>{{"T_1", 1}, {"T_1_2", 1}, {"T_2", 1}, {"C1", 1}}));

    XConv bid;
    bid.go(out.data, "angebot.x84");
    ASSERT_EQ(bid.end, lv::ReaderEnd::Finished) << ::testing::PrintToString(bid.dlg.messages());
    EXPECT_TRUE(bid.dlg.messages().empty()) << ::testing::PrintToString(bid.dlg.messages());
    EXPECT_EQ(bid.reader->ExchangePhase, "84");
    EXPECT_EQ(bid.wb.tenderFacts().phase, "84");
    lv::xl::evaluateFormulas(bid.wb);
    std::map<std::string, Price> back;
    for (int r = 8; r <= bid.ws().lastRow(); ++r)
        if (typed.count(bid.text(r, 1))) {
            EXPECT_FALSE(back.count(bid.text(r, 1))) << bid.text(r, 1);
            back[bid.text(r, 1)] = {bid.number(r, 5), bid.number(r, 6)};
        }
    ASSERT_EQ(back.size(), priced.size());
    for (const auto& [number, p] : priced) {
        EXPECT_EQ(back[number].up, p.up) << number;
        EXPECT_EQ(back[number].it, p.it) << number;
    }
}

// A schema-valid tender with every kind the reader tells apart: a marked
// item, a quantity the bidder states, a lump sum, two markups on the items
// before them, a category that is not applicable with an hour-work item, an
// index without index level and a markup naming items by ID.
TEST(X84RoundTrip, MarkupsLumpSumsAndStatedQuantitiesFromTenderToBidAndBack) {
    lv::ConverterOptions o;
    o.subtotalSheet = true;
    XConv tenderBook(o);
    tenderBook.go(lv::readFile(std::string(LV_TEST_DATA) + "/gaebxml/zuschlag.x83"), "zuschlag.x83");
    ASSERT_EQ(tenderBook.end, lv::ReaderEnd::Finished) << ::testing::PrintToString(tenderBook.dlg.messages());
    EXPECT_TRUE(tenderBook.dlg.messages().empty()) << ::testing::PrintToString(tenderBook.dlg.messages());
    lv::xl::Worksheet& ws = tenderBook.ws();
    std::map<std::string, int> row;
    for (int r = 8; r <= ws.lastRow(); ++r)
        if (!tenderBook.text(r, 1).empty()) row[tenderBook.text(r, 1)] = r;
    ASSERT_EQ(row.size(), 8u) << ::testing::PrintToString(row);
    EXPECT_EQ(tenderBook.text(row["01.01.0020"], 2), "*** Normalposition");
    EXPECT_EQ(tenderBook.text(row["01.01.0030"], 2), "*** Pauschalposition");
    EXPECT_EQ(tenderBook.text(row["01.01.0040"], 2), "*** Zuschlagsposition");
    EXPECT_EQ(tenderBook.text(row["01.02.0010"], 2), "*** Stundenlohnposition (entfällt)");
    EXPECT_EQ(tenderBook.text(row["02.0010A"], 2), "*** Normalposition");
    // the bidder's prices (G), percentages (G of a markup) and the quantity asked of him (C)
    const std::map<std::string, double> typed = {{"01.01.0010", 10}, {"01.01.0020", 20}, {"01.01.0030", 500},
                                                 {"01.01.0040", 10}, {"01.01.0050", 5},  {"01.02.0010", 40},
                                                 {"02.0010A", 300},  {"02.0020", 2}};
    for (const auto& [number, v] : typed) ws.setNumber(row[number], 7, v);
    ws.setNumber(row["01.01.0020"], 3, 30);
    lv::xl::evaluateFormulas(tenderBook.wb);
    EXPECT_EQ(tenderBook.number(row["01.01.0030"], 6), 500);  // a lump sum: its price
    EXPECT_EQ(tenderBook.number(row["01.01.0040"], 6), 120);  // 10 % of the marked 1200
    EXPECT_EQ(tenderBook.number(row["01.01.0050"], 6), 115);  // 5 % of 1200 + 600 + 500: not of the markup before
    EXPECT_EQ(tenderBook.number(row["02.0020"], 6), 30);      // 2 % of 1200 + 300
    EXPECT_EQ(tenderBook.number(3, 2, "Teilsummen"), 0);      // not applicable
    EXPECT_EQ(tenderBook.text(6, 1, "Teilsummen"), "Gesamt");
    EXPECT_EQ(tenderBook.number(6, 2, "Teilsummen"), 1200 + 600 + 500 + 120 + 115 + 300 + 30);

    const lv::RegionalSettings rs = lv::RegionalSettings::german();
    lv::PositionTable table;
    lv::loadFromWorksheet(table, ws, rs);
    lv::BidSettings s = lv::testing::defaultSettings();
    s.Tender = tenderBook.wb.tenderFacts();
    lv::RecordingDialogs dialogs;
    lv::gen::StringSink out;
    lv::x84::X84Writer w(s, rs, dialogs, out);
    ASSERT_NO_THROW(w.run(table, "01.01.0010", lv::testing::kNoon14Dec2026))
        << ::testing::PrintToString(dialogs.messages());
    EXPECT_EQ(lv::testing::x84SchemaFaults(out.data), std::vector<std::string>{});
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(out.data.c_str()));
    std::vector<std::string> items;
    for (auto n : doc.select_nodes("//Item"))
        items.push_back(std::string(n.node().attribute("ID").value()) + " " + n.node().attribute("RNoPart").value() +
                        n.node().attribute("RNoIndex").value() + " " + n.node().child("Qty").text().get());
    // the category 02 as the tender has it
    EXPECT_EQ(items, (std::vector<std::string>{"I1 0010 120.000", "I2 0020 30.000", "I3 0030 1.000", "I4 0010 40.000",
                                               "I5 0010A 1.000"}));
    // the markups with the tender's IDs, the sums they apply to, percentages and amounts
    std::vector<std::string> markups;
    for (auto n : doc.select_nodes("//MarkupItem"))
        markups.push_back(std::string(n.node().attribute("ID").value()) + " " + n.node().attribute("RNoPart").value() +
                          " " + n.node().child("ITMarkup").text().get() + " " + n.node().child("Markup").text().get() +
                          " " + n.node().child("IT").text().get());
    EXPECT_EQ(markups, (std::vector<std::string>{"M1 0040 1200.00 10.000000 120.00", "M2 0050 2300.00 5.000000 115.00",
                                                 "M3 0020 1500.00 2.000000 30.00"}));
    EXPECT_EQ(doc.select_node("//BoQInfo/Totals/Total").node().text().as_string(), std::string("2865.00"));
    std::map<std::string, int> ctgyIds;
    for (auto n : doc.select_nodes("//BoQCtgy")) ++ctgyIds[n.node().attribute("ID").value()];
    EXPECT_EQ(ctgyIds, (std::map<std::string, int>{{"C1", 1}, {"C11", 1}, {"C12", 1}, {"C2", 1}}));

    // read back: the quantities and units as the bid states them
    XConv bid;
    bid.go(out.data, "angebot.x84");
    ASSERT_EQ(bid.end, lv::ReaderEnd::Finished) << ::testing::PrintToString(bid.dlg.messages());
    std::map<std::string, std::string> back;
    for (int r = 8; r <= bid.ws().lastRow(); ++r)
        if (!bid.text(r, 1).empty()) back[bid.text(r, 1)] = lvtest::num(bid.number(r, 3)) + " " + bid.text(r, 4);
    EXPECT_EQ(back["01.01.0020"], "30 ");
    EXPECT_EQ(back["01.01.0050"], "2300 %");  // a markup: the sum it applies to and "%"
    EXPECT_EQ(back["01.01.0030"], "1 ");
    EXPECT_EQ(back["02.0010A"], "1 ");
}

namespace {

// Each category and item of a document by its ID: its element, parts and the
// IDs of the categories around it, outermost first.
std::map<std::string, std::string> structureById(const pugi::xml_document& doc) {
    std::map<std::string, std::string> out;
    for (auto n : doc.select_nodes("//*[local-name()='BoQCtgy' or local-name()='Item']")) {
        const pugi::xml_node e = n.node();
        std::string path;
        for (pugi::xml_node p = e.parent(); p; p = p.parent())
            if (std::string_view(p.name()) == "BoQCtgy") path = std::string(p.attribute("ID").value()) + "/" + path;
        out[e.attribute("ID").value()] = std::string(e.name()) + " " + e.attribute("RNoPart").value() + " " +
                                         e.attribute("RNoIndex").value() + " in " + path;
    }
    return out;
}

}  // namespace

// The bid's structure is the tender's: every category (one without items
// too) and item with its ID, its RNoPart and RNoIndex as the tender wrote
// them ("10", not the "0010" column A shows), in the same categories; a
// bill without category levels gets none.
TEST(X84RoundTrip, TheBidKeepsTheTendersCategoriesItemsPartsAndIds) {
    const std::string withLevels =
        gaebDoc("83", mask2241(),
                ctgy("1", "Rohbau",
                     ctgy("2", "Erdarbeiten",
                          itemlist(item("3", "<Qty>12.5</Qty><QU>m2</QU>") +
                                   item("10", "<Qty>3</Qty><QU>St</QU>", "Zarge", {}, " RNoIndex=\"1\"")),
                          "T_1_2") +
                         ctgy("3", "leer", "", "T_1_3"),
                     "T_1") +
                    ctgy("02", "Ausbau", ctgy("1", "Putz", itemlist(item("0020", "<Qty>2</Qty><QU>m</QU>"))), "T_2"));
    const std::string flat =
        gaebDoc("83", bkdn({{"Item", "4"}}),
                itemlist(item("1", "<Qty>1</Qty><QU>m</QU>") + item("20", "<Qty>2</Qty><QU>m</QU>")));
    // the descriptions' IDs (which the schema says stay from tender to bid)
    std::string described = withLevels;
    for (const char* id : {"D_3", "D_10"})
        described.replace(described.find("<Description>"), 13, std::string("<Description ID=\"") + id + "\">");
    struct Case {
        std::string doc;
        bool texts;
    };
    for (const auto& [doc, texts] : {Case{described, true}, Case{described, false}, Case{flat, true}}) {
        XConv tenderBook;
        tenderBook.go(doc, "ausschreibung.x83");
        ASSERT_EQ(tenderBook.end, lv::ReaderEnd::Finished) << ::testing::PrintToString(tenderBook.dlg.messages());
        lv::xl::Worksheet& ws = tenderBook.ws();
        std::string first;
        for (int r = 8; r <= ws.lastRow(); ++r)
            if (!tenderBook.text(r, 1).empty() && tenderBook.number(r, 3) > 0) {
                if (first.empty()) first = tenderBook.text(r, 1);
                ws.setNumber(r, 5, 10);
            }
        lv::xl::evaluateFormulas(tenderBook.wb);
        // what the workbook file remembers, as lvbid reads it
        const auto props = lv::xl::tenderProperties(tenderBook.wb.tenderFacts());
        const lv::TenderFacts facts =
            lv::xl::tenderFactsFrom(std::map<std::string, std::string>(props.begin(), props.end()));
        ASSERT_EQ(facts, tenderBook.wb.tenderFacts());

        const lv::RegionalSettings rs = lv::RegionalSettings::german();
        lv::PositionTable table;
        lv::loadFromWorksheet(table, ws, rs);
        lv::BidSettings s = lv::testing::defaultSettings();
        s.Tender = facts;
        s.AllTexts = texts;
        lv::RecordingDialogs dialogs;
        lv::gen::StringSink out;
        lv::x84::X84Writer w(s, rs, dialogs, out);
        ASSERT_NO_THROW(w.run(table, first, lv::testing::kNoon14Dec2026))
            << ::testing::PrintToString(dialogs.messages());
        EXPECT_EQ(lv::testing::x84SchemaFaults(out.data), std::vector<std::string>{});
        pugi::xml_document tender, bid;
        ASSERT_TRUE(tender.load_string(doc.c_str()));
        ASSERT_TRUE(bid.load_string(out.data.c_str()));
        EXPECT_EQ(structureById(bid), structureById(tender)) << out.data;
        auto descriptionIds = [](const pugi::xml_document& d) {
            std::map<std::string, std::string> ids;
            for (auto n : d.select_nodes("//*[local-name()='Item']/*[local-name()='Description'][@ID]"))
                ids[n.node().parent().attribute("ID").value()] = n.node().attribute("ID").value();
            return ids;
        };
        EXPECT_EQ(descriptionIds(bid), descriptionIds(tender)) << out.data;
        EXPECT_STREQ(bid.child("GAEB").child("Award").child("BoQ").attribute("ID").value(), "b");
    }
}
