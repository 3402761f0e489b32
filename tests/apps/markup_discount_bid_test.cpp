// A tender with markups, as a user takes it: lvtab --batch --nachlass makes
// the workbook, prices, percentages and a discount are typed in and saved,
// lvbid --batch answers it in every format, and
// lvtab reads the .x84 back with the same percentages, amounts and sums.
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "support/xml_schema.hpp"
#include "platform/files.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/test_locale.hpp"

namespace fs = std::filesystem;

namespace {

int run(const lv::testing::TempDir& dir, const std::string& args, std::string& said) {
    const std::string cmd = "cd '" + dir.path().string() + "' && LC_ALL=" + lv::testing::testLocale() +
                            " SOURCE_DATE_EPOCH=1797249600 " + args + " </dev/null >/dev/null 2>'" +
                            dir.file("said.txt") + "'";
    const int st = std::system(cmd.c_str());
    said = lv::readFile(dir.file("said.txt"));
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string bin(const char* program) { return "'" + std::string(LV_BINARY_DIR) + "/" + program + "'"; }

std::map<std::string, int> rowsByNumber(const lv::xl::Worksheet& ws) {
    std::map<std::string, int> row;
    for (int r = 8; r <= ws.lastRow(); ++r)
        if (auto t = ws.textAt(r, 1); t && !t->empty()) row[std::string(*t)] = r;
    return row;
}

double number(const lv::xl::Worksheet& ws, int r, int c) {
    const lv::xl::CellData cd = ws.cell(r, c);
    return cd.value.type == lv::xl::ValueType::Number ? cd.value.number : -1;
}

TEST(MarkupDiscountBid, FromTenderToBidInEveryFormatAndBack) {
    lv::testing::TempDir dir("lvtest-markup-bid");
    fs::copy_file(std::string(LV_TEST_DATA) + "/gaebxml/zuschlag.x83", dir.file("zuschlag.x83"));
    std::string said;
    ASSERT_EQ(run(dir, bin("lvtab") + " --batch --nachlass -o mappe.xlsx zuschlag.x83", said), 0) << said;

    // the bidder's prices and percentages (G), the quantity asked of him (C)
    // and 2 % off the bid
    lv::xl::Workbook wb = lv::xl::readXlsx(dir.file("mappe.xlsx"));
    lv::xl::Worksheet& ws = *wb.findSheet("Positionsteil");
    auto row = rowsByNumber(ws);
    ASSERT_TRUE(row.count("Nachlass in %:")) << "no discount rows";
    const std::map<std::string, double> typed = {{"01.01.0010", 10}, {"01.01.0020", 20}, {"01.01.0030", 500},
                                                 {"01.01.0040", 10}, {"01.01.0050", 5},  {"01.02.0010", 40},
                                                 {"02.0010A", 300},  {"02.0020", 2}};
    for (const auto& [n, v] : typed) ws.setNumber(row.at(n), 7, v);
    ws.setNumber(row.at("01.01.0020"), 3, 30);
    ws.setNumber(row.at("Nachlass in %:"), 6, 2);
    lv::xl::saveXlsx(wb, dir.file("bepreist.xlsx"));

    // 1200 + 600 + 500, markups 120 (10 % of the marked 1200), 115 (5 % of
    // 2300) and 30 (2 % of 1200 + 300), 300; the hour-work item is not applicable
    ASSERT_EQ(run(dir,
                  bin("lvbid") + " --batch bepreist.xlsx --bezeichnung Neubau --auftraggeber Stadt "
                                 "--bieter 'Bau GmbH' -o angebot.x84",
                  said),
              0)
        << said;
    EXPECT_NE(said.find("Positionen: 8, davon mit Einzelpreis: 8\nSumme vor Nachlass: 2.865,00 Euro\n"
                        "Nachlass (2 %): 57,30 Euro\nSumme nach Nachlass: 2.807,70 Euro\nSumme netto: 2.807,70 Euro\n"
                        "Mehrwertsteuer (19 %): 533,46 Euro\nSumme brutto: 3.341,16 Euro\n"),
              std::string::npos)
        << said;
    const std::string x84 = lv::readFile(dir.file("angebot.x84"));
    EXPECT_EQ(lv::testing::x84SchemaFaults(x84), std::vector<std::string>{});
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(x84.c_str()));
    std::vector<std::string> markups;
    for (auto n : doc.select_nodes("//MarkupItem"))
        markups.push_back(std::string(n.node().attribute("ID").value()) + " " +
                          n.node().child("ITMarkup").text().get() + " " + n.node().child("Markup").text().get() + " " +
                          n.node().child("IT").text().get());
    EXPECT_EQ(markups, (std::vector<std::string>{"M1 1200.00 10.000000 120.00", "M2 2300.00 5.000000 115.00",
                                                 "M3 1500.00 2.000000 30.00"}));
    const pugi::xml_node totals = doc.child("GAEB").child("Award").child("BoQ").child("BoQInfo").child("Totals");
    EXPECT_STREQ(totals.child("Total").text().get(), "2865.00");
    EXPECT_STREQ(totals.child("DiscountPcnt").text().get(), "2.000000");
    EXPECT_STREQ(totals.child("TotAfterDisc").text().get(), "2807.70");
    EXPECT_STREQ(totals.child("TotalGross").text().get(), "3341.16");

    // GAEB 90 and 2000: the markups as positions at their amounts, the
    // discount left out and said so
    for (const char* ext : {"d84", "p84"}) {
        const std::string file = std::string("angebot.") + ext;
        EXPECT_EQ(run(dir,
                      bin("lvbid") +
                          " --batch bepreist.xlsx --bezeichnung Neubau --auftraggeber Stadt "
                          "--bieter 'Bau GmbH' -o " +
                          file,
                      said),
                  1)
            << said;
        EXPECT_NE(said.find("hat kein Feld für einen Nachlass"), std::string::npos) << said;
        EXPECT_NE(said.find("Summe netto: 2.865,00 Euro\n"), std::string::npos) << said;
        const std::string bytes = lv::readFile(dir.file(file));
        EXPECT_NE(bytes.find("Zuschlag 5 % auf 2300"), std::string::npos) << ext;
        EXPECT_NE(bytes.find("Zuschlag Winterbau"), std::string::npos) << ext;
    }

    // read back: the same percentages, amounts, sums and discount
    ASSERT_EQ(run(dir, bin("lvtab") + " --batch --teilsummen -o zurueck.xlsx angebot.x84", said), 0) << said;
    lv::xl::Workbook back = lv::xl::readXlsx(dir.file("zurueck.xlsx"));
    const lv::xl::Worksheet& b = *back.findSheet("Positionsteil");
    auto brow = rowsByNumber(b);
    for (const auto& [n, base, pct, amount] : {std::tuple{"01.01.0040", 1200.0, 10.0, 120.0},
                                               {"01.01.0050", 2300.0, 5.0, 115.0},
                                               {"02.0020", 1500.0, 2.0, 30.0}}) {
        ASSERT_TRUE(brow.count(n)) << n;
        EXPECT_EQ(number(b, brow.at(n), 3), base) << n;
        EXPECT_EQ(number(b, brow.at(n), 7), pct) << n;
        EXPECT_EQ(number(b, brow.at(n), 6), amount) << n;
    }
    ASSERT_TRUE(brow.count("Nachlass in %:"));
    EXPECT_EQ(number(b, brow.at("Nachlass in %:"), 6), 2);
    EXPECT_EQ(number(b, brow.at("Summe vor Nachlass:"), 6), 2865);
    EXPECT_EQ(number(b, brow.at("Summe nach Nachlass:"), 6), 2807.7);
}

}  // namespace
