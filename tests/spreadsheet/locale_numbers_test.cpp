// Formula results and number formats under a German process locale (as the
// window sets it): the same as under C, whatever strtod and printf do there.
#include <gtest/gtest.h>

#include <string>

#include "spreadsheet/formula.hpp"
#include "spreadsheet/numfmt.hpp"
#include "support/test_locale.hpp"

using namespace lv::xl;

namespace {

using lv::testing::GermanProcessLocale;

TEST(SpreadsheetNumbersUnderGermanLocale, FormulasReadNumberTextsAndRound) {
    GermanProcessLocale german;
    ASSERT_TRUE(german.ok()) << "locale de_DE.UTF-8 missing (scripts/setup.sh generates it)";
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    struct Case {
        const char* cellText;  // A1 as text
        const char* formula;
        ValueType type;
        double expected;
    } cases[] = {
        {"1.5", "=A1*2", ValueType::Number, 3},  // a number as text converts in arithmetic
        {"845.5", "=A1+0", ValueType::Number, 845.5},
        {"+0.25", "=A1*4", ValueType::Number, 1},
        {"-.5", "=A1*2", ValueType::Number, -1},
        {"2.5e3", "=A1/5", ValueType::Number, 500},
        {"1,5", "=A1*2", ValueType::Error, 0},  // no number: #VALUE!
        {"1.5.1", "=A1*2", ValueType::Error, 0},
        {"+-1", "=A1*2", ValueType::Error, 0},
        {"1e999", "=A1*2", ValueType::Error, 0},
        {"", "=ROUND(2.675,2)", ValueType::Number, 2.68},  // 15 significant digits decide the half
        {"", "=ROUND(1.005,2)", ValueType::Number, 1.01},
        {"", "=ROUND(123456.785,2)", ValueType::Number, 123456.79},
        {"", "=ROUND(1234567.8915,3)", ValueType::Number, 1234567.892},
        {"", "=87226.013*1", ValueType::Number, 87226.013},
    };
    for (const auto& c : cases) {
        ws.setText(1, 1, c.cellText);
        const Value v = evaluate(wb, ws, c.formula);
        EXPECT_EQ(v.type, c.type) << c.cellText << " " << c.formula;
        if (c.type == ValueType::Number) {
            EXPECT_EQ(v.number, c.expected) << c.cellText << " " << c.formula;
        } else {
            EXPECT_EQ(v.text, "#VALUE!") << c.cellText << " " << c.formula;
        }
    }
    EXPECT_EQ(excelRound(1234567.8915, 3), 1234567.892);
    EXPECT_EQ(excelRound(-2.675, 2), -2.68);
}

TEST(SpreadsheetNumbersUnderGermanLocale, FormatsShowTheRegionalSeparatorsOnly) {
    GermanProcessLocale german;
    ASSERT_TRUE(german.ok()) << "locale de_DE.UTF-8 missing (scripts/setup.sh generates it)";
    const lv::RegionalSettings de = lv::RegionalSettings::german(), en = lv::RegionalSettings::english();
    struct Case {
        double v;
        const char* format;
        const lv::RegionalSettings& rs;
        const char* shown;
    } cases[] = {
        {12345678901.0, "", en, "1.23457E+10"},  // General, scientific
        {12345678901.0, "", de, "1,23457E+10"},
        {0.000000000125, "", en, "1.25E-10"},
        {1e100, "", en, "1E+100"},
        {-3e15, "General", en, "-3E+15"},
        {1240.5, "", en, "1240.5"},
        {1240.5, "", de, "1240,5"},
        {0.1 + 0.2, "", en, "0.3"},
        {1234567.891, "#,##0.00", en, "1,234,567.89"},
        {1234567.891, "#,##0.00", de, "1.234.567,89"},
        {2.675, "0.00", en, "2.68"},
        {87226.013, "#######0.000", de, "87226,013"},
        {12345.678, "0.00E+00", en, "1.23E+04"},
        {12345.678, "0.00E+00", de, "1,23E+04"},
        {0.5, "0%", en, "50%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.v, c.format, c.rs), c.shown) << c.v << " " << c.format << " " << c.rs.name;
}

}  // namespace
