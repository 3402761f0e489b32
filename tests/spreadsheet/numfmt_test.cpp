#include "spreadsheet/numfmt.hpp"

#include <gtest/gtest.h>

namespace {

using lv::RegionalSettings;
using lv::xl::builtinNumberFormat;
using lv::xl::formatNumber;

RegionalSettings de() { return RegionalSettings::german(); }

RegionalSettings en() { return RegionalSettings::english(); }

// One value and format code with the text expected under each of the two settings.
struct Case {
    double v;
    const char* format;
    const char* german;
    const char* english;
};

TEST(NumFmt, TableGermanAndEnglish) {
    const Case cases[] = {
        // General: up to ten significant digits, no grouping
        {0, "", "0", "0"},
        {-0.0, "General", "0", "0"},
        {1234567.891, "", "1234567,891", "1234567.891"},
        {0.1 + 0.2, "", "0,3", "0.3"},
        {1.0 / 3.0, "", "0,3333333333", "0.3333333333"},
        {-2.5, "General", "-2,5", "-2.5"},
        {123456789012.0, "", "1,23457E+11", "1.23457E+11"},
        {0.00000000001234, "", "1,234E-11", "1.234E-11"},
        {9999999999.0, "", "9999999999", "9999999999"},
        // the formats of the converter workbook
        {1234567.891, "#,###,##0.00", "1.234.567,89", "1,234,567.89"},
        {0, "#,###,##0.00", "0,00", "0.00"},
        {-1234.5, "#,###,##0.00", "-1.234,50", "-1,234.50"},
        {12.5, "#######0.000", "12,500", "12.500"},
        {1234567.0, "#######0.000", "1234567,000", "1234567.000"},
        {0.0005, "#######0.000", "0,001", "0.001"},
        {2.675, "0.00", "2,68", "2.68"},     // decimal, not binary, rounding
        {-2.675, "0.00", "-2,68", "-2.68"},  // half away from zero
        {1.005, "0.00", "1,01", "1.01"},
        {999.996, "#,##0.00", "1.000,00", "1,000.00"},
        {1234567.5, "0", "1234568", "1234568"},
        {0.4, "0", "0", "0"},
        {12.3456, "0.000", "12,346", "12.346"},
        {1234.5, "#,##0", "1.235", "1,235"},
        {123456789.0, "#,##0.00", "123.456.789,00", "123,456,789.00"},
        {12.5, "@", "12,5", "12.5"},
        // percent, scaling, sections, literals
        {0.125, "0%", "13%", "13%"},
        {0.12345, "0.00%", "12,35%", "12.35%"},
        {1234567.0, "#,##0,", "1.235", "1,235"},
        {-5.0, "0.00;(0.00)", "(5,00)", "(5.00)"},
        {0.0, "0.00;-0.00;\"null\"", "null", "null"},
        {-3.0, "#,##0.00;[Red]-#,##0.00", "-3,00", "-3.00"},
        {1234.5, "#,##0.00 \"€\"", "1.234,50 €", "1,234.50 €"},
        {1234.5, "#,##0.00 [$€-407]", "1.234,50 €", "1,234.50 €"},
        {5.0, "0.00_)", "5,00 ", "5.00 "},
        {7.0, "000", "007", "007"},
        {0.5, "#.##", ",5", ".5"},
        {1.0, "#.##", "1,", "1."},
        {1.5, "0.0#", "1,5", "1.5"},
        {1.25, "0.0?", "1,25", "1.25"},
        {1.2, "0.0?", "1,2 ", "1.2 "},
        {12345.0, "0.00E+00", "1,23E+04", "1.23E+04"},
        {0.000123, "0.00E+00", "1,23E-04", "1.23E-04"},
        {12345.0, "##0.0E+0", "12,3E+3", "12.3E+3"},
        // dates: the built-in short date follows the regional pattern
        {45306.0, "mm-dd-yy", "15.01.2024", "1/15/2024"},
        {45306.5, "dd.mm.yyyy hh:mm", "15.01.2024 12:00", "15.01.2024 12:00"},
        {45306.0, "d. mmmm yyyy", "15. Januar 2024", "15. January 2024"},
        {0.75, "h:mm AM/PM", "6:00 PM", "6:00 PM"},
        {1.5, "[h]:mm:ss", "36:00:00", "36:00:00"},
        {45306.99999999, "dd.mm.yyyy hh:mm:ss", "16.01.2024 00:00:00", "16.01.2024 00:00:00"},
        {0.5000058, "hh:mm:ss.00", "12:00:00,50", "12:00:00.50"},
        {60.0, "yyyy-mm-dd", "1900-02-29", "1900-02-29"},
        {61.0, "yyyy-mm-dd", "1900-03-01", "1900-03-01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatNumber(c.v, c.format, de()), c.german) << c.v << " under '" << c.format << "'";
        EXPECT_EQ(formatNumber(c.v, c.format, en()), c.english) << c.v << " under '" << c.format << "'";
    }
}

TEST(NumFmt, NoThousandsSeparatorWhenTheSettingsHaveNone) {
    RegionalSettings rs = de();
    // Zero stands for no separator; the commas in the code then have no effect, while the decimal
    // comma stays.
    rs.thousands = 0;
    EXPECT_EQ(formatNumber(1234567.891, "#,###,##0.00", rs), "1234567,89");
}

TEST(NumFmt, BuiltinIdsMapToTheirCodes) {
    EXPECT_EQ(builtinNumberFormat(0), "");
    EXPECT_EQ(builtinNumberFormat(2), "0.00");
    EXPECT_EQ(builtinNumberFormat(4), "#,##0.00");
    EXPECT_EQ(builtinNumberFormat(10), "0.00%");
    EXPECT_EQ(builtinNumberFormat(49), "@");
    // An id without a built-in code gives the same empty string as id 0, which formats as General.
    EXPECT_EQ(builtinNumberFormat(163), "");
    EXPECT_EQ(formatNumber(1234.5, builtinNumberFormat(4), de()), "1.234,50");
}

// For the broken codes only the absence of an exception is required; the text they produce is left
// open.
TEST(NumFmt, OddInputNeverBreaks) {
    for (const char* f : {"\"unclosed", "[Red", "0.00;", ";;;", "\\", "_", "*", "E+", "[$", "0,,,", "#,##0.00.00"}) {
        EXPECT_NO_THROW((void)formatNumber(-1234.5, f, de())) << f;
    }
    EXPECT_EQ(formatNumber(5.0, "0;;", de()), "5");
    // The second section applies to negative numbers, and an empty one shows nothing, not even the
    // sign.
    EXPECT_EQ(formatNumber(-5.0, "0;;", de()), "");
}

}  // namespace
