// Bid numbers under a German process locale (as the window sets it): the
// price texts from the workbook, the totals and the records of .d84 and
// .p84 are the same as under C, for German and English regional settings.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string>

#include "generator/numbers.hpp"
#include "generator/p84/p84_writer.hpp"
#include "generator/position_table.hpp"
#include "spreadsheet/workbook.hpp"
#include "support/test_locale.hpp"
#include "writer_support.hpp"

namespace lv {
namespace {

using lv::testing::GermanProcessLocale;

TEST(BidNumbersUnderGermanLocale, CellValuesAsPriceTexts) {
    GermanProcessLocale german;
    ASSERT_TRUE(german.ok()) << "locale de_DE.UTF-8 missing (scripts/setup.sh generates it)";
    struct Case {
        double v;
        char decimal;
        const char* text;
    } cases[] = {
        {0.1 + 0.2, '.', "0.3"},  // beyond 15 significant digits: the value as a spreadsheet shows it
        {0.1 + 0.2, ',', "0,3"},
        {1234.56 * 119 / 100, '.', "1469.1264"},
        {1234.56 * 119 / 100, ',', "1469,1264"},
        {87226.013, '.', "87226.013"},
        {-12.5, ',', "-12,5"},
        {1e20, '.', "100000000000000000000"},
        {2.0 / 3, ',', "0,666666666666667"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gen::plainNumber(c.v, c.decimal), c.text) << c.v;
        xl::CellData cell;
        cell.exists = true;
        cell.value = xl::Value{xl::ValueType::Number, c.v, {}};
        const RegionalSettings rs = c.decimal == ',' ? RegionalSettings::german() : RegionalSettings::english();
        EXPECT_EQ(cellText(cell, rs), c.text) << c.v;
    }
    const gen::Decimal d = gen::decimalOf(1234.56 * 119 / 100);
    EXPECT_EQ(d.intDigits + "|" + d.fracDigits, "1469|1264");
    // the running totals: the double nearest to the digits
    for (const char* text : {"87226.013", "83.1", "1240.5", "0.001"}) {
        double nearest = 0;
        std::from_chars(text, text + std::strlen(text), nearest);
        EXPECT_EQ(gen::toDouble(gen::parseDecimal(text, '.')), nearest) << text;
    }
}

TEST(BidNumbersUnderGermanLocale, D84SumsWithVat) {
    GermanProcessLocale german;
    ASSERT_TRUE(german.ok()) << "locale de_DE.UTF-8 missing (scripts/setup.sh generates it)";
    struct Case {
        const char* total;
        const char* record99;  // net, then (behind the rate) gross
    } cases[] = {
        {"1.234,56", "99000000123456       1900000000146913"},  // gross 1469.1264
        {"125,00", "99000000012500       1900000000014875"},
        {"333,33", "99000000033333       1900000000039666"},  // gross 396.6627
    };
    for (const auto& c : cases) {
        lv::testing::WriterRun r;
        lv::testing::runWriter<d84::D84Writer>(
            r, lv::testing::sheetCsv(std::string("01.02.0010;Kurz;1;m;") + c.total + ";" + c.total + "\n"),
            lv::testing::defaultSettings(), "01.02.0010");
        ASSERT_FALSE(r.stopped) << c.total << ::testing::PrintToString(r.messages());
        const auto lines = r.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().substr(0, 37), c.record99) << c.total;
        EXPECT_TRUE(r.messages().empty()) << c.total << ::testing::PrintToString(r.messages());
    }
}

TEST(BidNumbersUnderGermanLocale, P84PricesFromWorkbookNumbersWithEnglishSettings) {
    GermanProcessLocale german;
    ASSERT_TRUE(german.ok()) << "locale de_DE.UTF-8 missing (scripts/setup.sh generates it)";
    xl::Workbook wb;
    xl::Worksheet& ws = wb.sheet(1);
    ws.setText(7, 1, "Ordnungszahl");
    ws.setText(7, 2, "Positionstext");
    ws.setText(8, 1, "01.02.03.0010");
    ws.setText(8, 2, "Kurztext");
    ws.setNumber(8, 3, 1);
    ws.setText(8, 4, "m");
    ws.setNumber(8, 5, 1234.56 * 119 / 100);  // 1469.1263999999999
    ws.setNumber(8, 6, 0.1 + 0.2);
    const RegionalSettings en = RegionalSettings::english();
    PositionTable t;
    loadFromWorksheet(t, ws, en);
    ::setenv("SOURCE_DATE_EPOCH", "1797249600", 1);
    lv::testing::WriterRun r;
    const BidSettings settings = lv::testing::defaultSettings();  // the writer keeps a reference
    p84::P84Writer w(settings, en, r.dialogs, r.out);
    try {
        w.run(t, "01.02.03.0010", lv::testing::kNoon14Dec2026);
    } catch (const gen::RunStopped&) {
        r.stopped = true;
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    const std::string file = r.out.data;
    EXPECT_NE(file.find("[EP]00001469.126[end]"), std::string::npos) << file;
    EXPECT_NE(file.find("[GB]0000000000.30[end]"), std::string::npos) << file;
    EXPECT_TRUE(r.messages().empty()) << ::testing::PrintToString(r.messages());
}

}  // namespace
}  // namespace lv
