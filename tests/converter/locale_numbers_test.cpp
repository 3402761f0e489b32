// The numbers the readers take from a tender under a German process locale
// (as the window sets it): each is the double nearest to its decimal text,
// exactly as under C.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "gaeb2000_fixture.hpp"
#include "gaeb90_fixture.hpp"
#include "gaebxml_fixture.hpp"
#include "support/test_locale.hpp"

namespace {

using lv::testing::GermanProcessLocale;

// The double nearest to a decimal text, as from_chars gives it.
double nearest(const char* text) {
    double v = 0;
    std::from_chars(text, text + std::strlen(text), v);
    return v;
}

TEST(ReaderNumbersUnderGermanLocale, Gaeb90QuantitiesAndPrices) {
    GermanProcessLocale german;
    ASSERT_TRUE(german.ok()) << "locale de_DE.UTF-8 missing (scripts/setup.sh generates it)";
    using lvtest::Rec;
    struct Case {
        const char* what;
        std::string phase;
        std::vector<std::string> body;
        int row, col;
        const char* expected;
    } cases[] = {
        // quantity: integer part and thousandths make one decimal text
        {"quantity", "83", {lvtest::rec21("012345", "NNN", "00087226013", "m3")}, 8, 3, "87226.013"},
        {"quantity 1.118", "83", {lvtest::rec21("012345", "NNN", "00000001118", "m")}, 8, 3, "1.118"},
        {"quantity 845.5", "83", {lvtest::rec21("012345", "NNN", "00000845500", "m")}, 8, 3, "845.5"},
        // unit price of phase 83 into "Basispreis"
        {"unit price",
         "83",
         {lvtest::rec21("012345", "NNN", "00000001000", "St"), Rec("23").at(12, "000000083").at(21, "100")},
         8,
         7,
         "83.1"},
        {"negative unit price",
         "83",
         {lvtest::rec21("012345", "NNN", "00000001000", "St"), Rec("23").at(12, "-      12").at(21, "345")},
         8,
         7,
         "-12.345"},
        // a bid: unit price and total of record 23
        {"bid unit price",
         "84",
         {lvtest::rec21("012345", "NNN", "", "m"),
          Rec("23").at(3, "012345").at(12, "000001240").at(21, "500").at(25, "0000010000").at(35, "05")},
         8,
         5,
         "1240.5"},
        {"bid total",
         "84",
         {lvtest::rec21("012345", "NNN", "", "m"),
          Rec("23").at(3, "012345").at(12, "000001240").at(21, "500").at(25, "0000010000").at(35, "05")},
         8,
         6,
         "10000.05"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> records = lvtest::head(c.phase);
        records.insert(records.end(), c.body.begin(), c.body.end());
        lvtest::Conv r;
        r.go(lvtest::file(records));
        ASSERT_EQ(r.type(c.row, c.col), lv::xl::ValueType::Number) << c.what;
        EXPECT_EQ(r.number(c.row, c.col), nearest(c.expected)) << c.what;
        EXPECT_TRUE(r.dlg.messages().empty()) << c.what << ": " << ::testing::PrintToString(r.dlg.messages());
    }
}

TEST(ReaderNumbersUnderGermanLocale, Gaeb2000QuantitiesAndPrices) {
    GermanProcessLocale german;
    ASSERT_TRUE(german.ok()) << "locale de_DE.UTF-8 missing (scripts/setup.sh generates it)";
    using namespace lvtest2k;
    struct Case {
        const char* what;
        std::string bytes;
        int row, col;
        const char* expected;
    } cases[] = {
        {"quantity 845.5", tender(area("01", "Rohbau", position("01010010", "K", {}, {}, "845.5"))), 9, 3, "845.5"},
        {"quantity 87226.013", tender(area("01", "Rohbau", position("01010010", "K", {}, {}, "87226.013"))), 9, 3,
         "87226.013"},
        {"base price", tender(area("01", "Rohbau", position("01010010", "K", {"[EP]83,10[end]"}))), 9, 7, "83.1"},
        {"bid unit price", tender(area("01", "Rohbau", position("01010010", "K", {"[EP]1240,5[end]"})), "84"), 9, 5,
         "1240.5"},
        {"bid total",
         tender(area("01", "Rohbau", position("01010010", "K", {"[EP]1,00[end]", "[GB]8455,05[end]"})), "84"), 9, 6,
         "8455.05"},
    };
    for (const auto& c : cases) {
        Conv r;
        r.go(c.bytes);
        ASSERT_EQ(r.type(c.row, c.col), lv::xl::ValueType::Number) << c.what << " " << r.text(c.row, c.col);
        EXPECT_EQ(r.number(c.row, c.col), nearest(c.expected)) << c.what;
        EXPECT_TRUE(r.dlg.messages().empty()) << c.what << ": " << ::testing::PrintToString(r.dlg.messages());
    }
}

TEST(ReaderNumbersUnderGermanLocale, GaebXmlQuantities) {
    GermanProcessLocale german;
    ASSERT_TRUE(german.ok()) << "locale de_DE.UTF-8 missing (scripts/setup.sh generates it)";
    for (const char* qty : {"87226.013", "845.5", "1.118", "0.001"}) {
        lvtest::XConv x;
        x.go(lvtest::gaebDoc("83", lvtest::bkdn({{"Item", "4"}}),
                             lvtest::itemlist(lvtest::item("7", std::string("<Qty>") + qty + "</Qty><QU>m</QU>"))));
        bool found = false;
        for (int r = 8; r <= x.ws().lastRow(); ++r)
            if (x.type(r, 3) == lv::xl::ValueType::Number) {
                EXPECT_EQ(x.number(r, 3), nearest(qty)) << qty;
                found = true;
            }
        EXPECT_TRUE(found) << qty;
    }
}

}  // namespace
