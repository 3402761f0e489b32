// Numbers in files, read and written the same under every process locale.
#include "platform/number_text.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "support/test_locale.hpp"

namespace {

using lv::testing::GermanProcessLocale;

double fromChars(const char* text) {
    double v = 0;
    std::from_chars(text, text + std::strlen(text), v);
    return v;
}

TEST(DecimalNumber, TheDoubleNearestToTheTextUnderAGermanLocale) {
    GermanProcessLocale german;
    ASSERT_TRUE(german.ok()) << "locale de_DE.UTF-8 missing (scripts/setup.sh generates it)";
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        bool number;
        double expected;
    } cases[] = {
        {"87226.013", true, fromChars("87226.013")},
        {"83.1", true, 83.1},
        {"845.5", true, 845.5},
        {"1.118", true, 1.118},
        {"0.1", true, 0.1},
        {"-12.345", true, -12.345},
        {"+1240.5", true, 1240.5},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"000012.50", true, 12.5},
        {"1e3", true, 1000},
        {"2.5E-3", true, 0.0025},
        {"1.7976931348623157e308", true, std::numeric_limits<double>::max()},
        {"4.9e-324", true, std::numeric_limits<double>::denorm_min()},
        {"1e999", true, inf},  // beyond the doubles: infinity, as strtod gives it
        {"-1e999", true, -inf},
        {"1e-999", true, 0},  // too small: zero
        {"0.0000001e400", true, inf},
        {"12345e-400", true, 0},
        {"", false, 0},
        {"1,5", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"+-5", false, 0},
        {"--5", false, 0},
        {".", false, 0},
        {"1.2.3", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"e5", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
    };
    for (const auto& c : cases) {
        const auto v = lv::decimalNumber(c.text);
        ASSERT_EQ(v.has_value(), c.number) << c.text;
        if (c.number) {
            EXPECT_EQ(*v, c.expected) << c.text;
        }
    }
    EXPECT_TRUE(std::signbit(*lv::decimalNumber("-1e-999")));
}

TEST(NumberText, DigitsAndFixedTextsUnderAGermanLocale) {
    GermanProcessLocale german;
    ASSERT_TRUE(german.ok()) << "locale de_DE.UTF-8 missing (scripts/setup.sh generates it)";
    struct Sig {
        double v;
        int n;
        const char* digits;
        int exponent;
    } sig[] = {
        {123.456, 4, "1235", 2},        {2.675, 15, "267500000000000", 0},
        {0.000125, 3, "125", -4},       {9.9999, 3, "100", 1},
        {1e300, 1, "1", 300},           {12345678901.0, 6, "123457", 10},
        {-87226.013, 8, "87226013", 4},
    };
    for (const auto& c : sig) {
        const lv::SignificantDigits d = lv::significantDigits(c.v, c.n);
        EXPECT_EQ(d.digits, c.digits) << c.v;
        EXPECT_EQ(d.exponent, c.exponent) << c.v;
    }
    struct Fixed {
        double v;
        int decimals;
        const char* text;
    } fixed[] = {
        {1240.5, 2, "1240.50"},
        {-12.5, 0, "-12"},
        {0.30000000000000004, 15, "0.300000000000000"},
        {87226.013, 3, "87226.013"},
        {1e20, 0, "100000000000000000000"},
    };
    for (const auto& c : fixed) EXPECT_EQ(lv::fixedNumberText(c.v, c.decimals), c.text) << c.v;
}

}  // namespace
