// A tender that asks for unit-price components and leaves entries to the
// bidder, as a user takes it: lvtab makes the workbook, the bidder fills in
// components and entries, lvbid answers in GAEB DA XML (and in the other
// formats, which have no place for them), and lvtab reads the bid back.
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "converter/gaebxml_fixture.hpp"
#include "platform/files.hpp"
#include "spreadsheet/formula.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/test_locale.hpp"
#include "support/xml_schema.hpp"

namespace {

struct Outcome {
    int status = -1;
    std::string said;  // standard error
};

Outcome program(const std::string& dir, const std::string& args) {
    const std::string err = dir + "/stderr.txt";
    const std::string cmd = "cd '" + dir + "' && LC_ALL=" + lv::testing::testLocale() +
                            " SOURCE_DATE_EPOCH=1797249600 '" + std::string(LV_BINARY_DIR) + "/" + args +
                            " </dev/null >/dev/null 2>'" + err + "'";
    const int st = std::system(cmd.c_str());
    Outcome r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.said = lv::readFile(err);
    return r;
}

const std::string kBidder = "' --bezeichnung Feuerwache --auftraggeber Stadt --bieter 'Elektro GmbH' ";

// The workbook's row of a position number in column A of a sheet.
int rowOf(lv::xl::Worksheet& ws, const std::string& number) {
    for (int r = 1; r <= ws.lastRow(); ++r)
        if (ws.cell(r, 1).value.text == number) return r;
    return 0;
}

std::string text(const pugi::xml_node& n, const char* path) { return n.select_node(path).node().text().get(); }

}  // namespace

TEST(BidParts, ComponentsAndEntriesFromTenderToBidAndBack) {
    lv::testing::TempDir dir("lvparts");
    const std::string tender = lv::readFile(std::string(LV_TEST_DATA) + "/gaebxml/anteile.x83");
    ASSERT_EQ(lv::testing::gaebXmlSchemaFaults(tender, 83, "anteile.x83"), std::vector<std::string>{});
    dir.write("anteile.x83", tender);
    Outcome r = program(dir.path().string(), "lvtab' --batch -o mappe.xlsx anteile.x83");
    ASSERT_EQ(r.status, 0) << r.said;
    EXPECT_EQ(lv::testing::workbookSchemaFaults(dir.file("mappe.xlsx")), std::vector<std::string>{});

    // The bidder fills in components (Basispreis is their sum), a factor
    // and two of the three entries.
    lv::xl::Workbook wb = lv::xl::readXlsx(dir.file("mappe.xlsx"));
    lv::xl::Worksheet& pos = *wb.findSheet("Positionsteil");
    EXPECT_EQ(pos.cell(7, 9).value.text, "Lohn");
    EXPECT_EQ(pos.cell(7, 12).value.text, "Sonstiges");
    const int r10 = rowOf(pos, "01.0010"), r20 = rowOf(pos, "01.0020"), r30 = rowOf(pos, "01.0030");
    ASSERT_GT(r10, 0);
    ASSERT_GT(r20, 0);
    ASSERT_GT(r30, 0);
    const std::map<int, std::vector<double>> comps = {
        {r10, {20.5, 60.25, 0, 4.125}}, {r20, {3.2, 1.8, 0, 0}}, {r30, {7, 5.5, 0, 0}}};
    for (const auto& [row, values] : comps)
        for (int k = 0; k < 4; ++k) pos.setNumber(row, 9 + k, values[static_cast<std::size_t>(k)]);
    pos.setNumber(r20, 8, 1.1);  // the factor applies to the components too
    lv::xl::Worksheet* entries = wb.findSheet("Bieterangaben");
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(rowOf(*entries, "01.0010"), 2);
    EXPECT_EQ(entries->cell(2, 2).value.text, "angebotenes Fabrikat:");
    EXPECT_EQ(entries->cell(4, 1).value.text, "01.0030");
    entries->setText(2, 3, "Muster & Söhne");
    entries->setText(3, 3, "LED 4711 <rund>");
    lv::xl::evaluateFormulas(wb);
    EXPECT_EQ(pos.cell(r10, 5).value.number, 84.88);  // ROUND(84.875, 2) * 1
    lv::xl::saveXlsx(wb, dir.file("preise.xlsx"));

    // One entry left empty: the bid is made, the position named, exit 1.
    r = program(dir.path().string(), "lvbid' --batch 'preise.xlsx" + kBidder + "--format x84 -o angebot.x84");
    EXPECT_EQ(r.status, 1) << r.said;
    EXPECT_NE(r.said.find("fehlt 1 Angabe des Bieters (Spalte C): Position 01.0030 (Zeile 4)"), std::string::npos)
        << r.said;
    const std::string x84 = lv::readFile(dir.file("angebot.x84"));
    EXPECT_EQ(lv::testing::x84SchemaFaults(x84), std::vector<std::string>{});
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(x84.c_str()));
    const pugi::xml_node i1 = doc.select_node("//Item[@ID='I1']").node();
    ASSERT_TRUE(i1);
    EXPECT_EQ(text(i1, "UP"), "84.880");
    EXPECT_EQ(text(i1, "UPComp1"), "20.500");
    EXPECT_EQ(text(i1, "UPComp2"), "60.250");
    EXPECT_EQ(text(i1, "UPComp3"), "0.000");
    EXPECT_EQ(text(i1, "UPComp4"), "4.125");
    EXPECT_EQ(text(i1, "IT"), "1018.56");
    // schema order: UP, the components, IT
    std::vector<std::string> order;
    for (pugi::xml_node c : i1.children()) order.push_back(c.name());
    EXPECT_EQ(order,
              (std::vector<std::string>{"Qty", "UP", "UPComp1", "UPComp2", "UPComp3", "UPComp4", "IT", "Description"}));
    // the tender's description ID, its texts under a number of their own,
    // and the bidder's entries at their complements
    EXPECT_STREQ(i1.child("Description").attribute("ID").value(), "D1");
    std::map<std::string, std::string> complements;
    for (pugi::xpath_node n : i1.select_nodes(".//TextComplement"))
        complements[std::string(n.node().attribute("Kind").value()) + n.node().attribute("MarkLbl").value()] =
            n.node().child("ComplBody").child("p").child("span").text().get();
    EXPECT_EQ(complements, (std::map<std::string, std::string>{
                               {"Owner3", "Leuchte"}, {"Bidder1", "Muster & Söhne"}, {"Bidder2", "LED 4711 <rund>"}}));
    const pugi::xml_node i2 = doc.select_node("//Item[@ID='I2']").node();
    EXPECT_EQ(text(i2, "UP"), "5.500");  // ROUND(ROUND(5, 2) * 1.1, 2)
    EXPECT_EQ(text(i2, "UPComp1"), "3.520");
    EXPECT_EQ(text(i2, "UPComp2"), "1.980");
    EXPECT_FALSE(i2.select_node(".//TextComplement[@Kind='Bidder']"));
    // the empty entry is not in the file; the item keeps its texts under "1"
    const pugi::xml_node i3 = doc.select_node("//Item[@ID='I3']").node();
    EXPECT_FALSE(i3.select_node(".//TextComplement[@Kind='Bidder']"));
    EXPECT_STREQ(i3.select_node(".//TextComplement").node().attribute("MarkLbl").value(), "1");

    // Every entry given: no warning.
    wb = lv::xl::readXlsx(dir.file("preise.xlsx"));
    wb.findSheet("Bieterangaben")->setText(4, 3, "Gira");
    lv::xl::saveXlsx(wb, dir.file("preise.xlsx"));
    r = program(dir.path().string(), "lvbid' --batch 'preise.xlsx" + kBidder + "--format x84 -o angebot2.x84");
    EXPECT_EQ(r.status, 0) << r.said;
    EXPECT_EQ(lv::testing::x84SchemaFaults(lv::readFile(dir.file("angebot2.x84"))), std::vector<std::string>{});

    // GAEB 90 and GAEB 2000 carry the unit prices only, and say so.
    for (const char* ext : {"d84", "p84"}) {
        r = program(dir.path().string(),
                    "lvbid' --batch 'preise.xlsx" + kBidder + "--format " + ext + " -o angebot." + ext);
        EXPECT_EQ(r.status, 1) << ext << r.said;
        EXPECT_NE(r.said.find("hat keinen Platz für die Angaben des Bieters (Tabellenblatt \"Bieterangaben\") und die "
                              "Preisanteile (Spalten ab I)"),
                  std::string::npos)
            << ext << r.said;
        EXPECT_TRUE(lv::fileExists(dir.file(std::string("angebot.") + ext))) << ext;
    }

    // The bid read back shows the components and the entries.
    lvtest::XConv back;
    back.go(lv::readFile(dir.file("angebot2.x84")), "angebot2.x84");
    ASSERT_EQ(back.end, lv::ReaderEnd::Finished);
    const int b10 = rowOf(back.ws(), "01.0010");
    ASSERT_GT(b10, 0);
    EXPECT_EQ(back.number(b10, 9), 20.5);
    EXPECT_EQ(back.number(b10, 12), 4.125);
    EXPECT_EQ(back.formula(b10, 7), "=ROUND($I$" + std::to_string(b10) + "+$J$" + std::to_string(b10) + "+$K$" +
                                        std::to_string(b10) + "+$L$" + std::to_string(b10) + ",2)");
    EXPECT_EQ(back.number(b10, 6), 1018.56);
    EXPECT_EQ(back.column(1, 1, "Bieterangaben"),
              (std::vector<std::string>{"Ordnungszahl", "01.0010", "01.0010", "01.0030"}));
    EXPECT_EQ(back.text(2, 3, "Bieterangaben"), "Muster & Söhne");
    EXPECT_EQ(back.text(4, 3, "Bieterangaben"), "Gira");
    EXPECT_EQ(back.text(4, 4, "Bieterangaben"), "2");
}
