/*
 * Checks how a locale name or the environment selects number and date notation, and how local
 * number formats turn into the one notation stored in files. The parameterised test builds
 * settings for a locale, compares its price and quantity formats, then converts both and expects
 * the same file format for all locales. The remaining tests cover the German fallback, the choice
 * by LC_ALL, and text that the conversion must leave alone.
 */
#include <gtest/gtest.h>

#include "platform/regional.hpp"

using lv::RegionalSettings;

struct FormatCase {
    const char* locale;
    const char* price;
    const char* quantity;
    char list;
};

class RegionalFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RegionalFormats, PriceAndQuantityFormatInLocalNotation) {
    const auto& c = GetParam();
    RegionalSettings rs = RegionalSettings::forLocale(c.locale);
    EXPECT_EQ(lv::PriceFormat(rs), c.price);
    EXPECT_EQ(lv::QuantityFormat(rs), c.quantity);
    EXPECT_EQ(rs.list, c.list);
    // Whatever the local notation, the file holds the same format.
    EXPECT_EQ(lv::toFileNumberFormat(lv::PriceFormat(rs), rs), lv::PriceFormatFile());
    EXPECT_EQ(lv::toFileNumberFormat(lv::QuantityFormat(rs), rs), lv::QuantityFormatFile());
}

// C and POSIX name no country and get the German notation. The Swiss row shows that the list
// separator doesn't follow from the thousands separator: it groups by apostrophe yet lists by
// comma.
INSTANTIATE_TEST_SUITE_P(Locales, RegionalFormats,
                         ::testing::Values(FormatCase{"de_DE.UTF-8", "#.###.##0,00", "#######0,000", ';'},
                                           FormatCase{"C", "#.###.##0,00", "#######0,000", ';'},
                                           FormatCase{"POSIX", "#.###.##0,00", "#######0,000", ';'},
                                           FormatCase{"en_US.UTF-8", "#,###,##0.00", "#######0.000", ','},
                                           FormatCase{"en_GB", "#,###,##0.00", "#######0.000", ','},
                                           FormatCase{"de_CH.UTF-8", "#'###'##0.00", "#######0.000", ','}));

TEST(Regional, GermanDefaultsUnderCLocale) {
    RegionalSettings rs = RegionalSettings::forLocale("C.UTF-8");
    EXPECT_EQ(rs.decimal, ',');
    EXPECT_EQ(rs.thousands, '.');
    EXPECT_EQ(rs.shortDate, "dd.MM.yyyy");
    EXPECT_EQ(rs.longTime, "HH:mm:ss");
}

// An unknown name must not fail; it yields complete German settings.
TEST(Regional, UnknownLocaleFallsBackToGerman) {
    RegionalSettings rs = RegionalSettings::forLocale("xx_NOWHERE");
    EXPECT_EQ(lv::PriceFormat(rs), "#.###.##0,00");
}

TEST(Regional, EnvironmentDecides) {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(RegionalSettings::fromEnvironment().decimal, '.');
    ::setenv("LC_ALL", "C", 1);
    // The second call has to see the changed LC_ALL, so the settings can't be cached from the
    // first. The variable is removed afterwards to keep it from later tests in the same process.
    EXPECT_EQ(RegionalSettings::fromEnvironment().decimal, ',');
    ::unsetenv("LC_ALL");
}

TEST(Regional, FileNotationKeepsQuotedTextAndEscapes) {
    RegionalSettings de = RegionalSettings::german();
    // Outside the quotes point and comma change places; the same characters inside "E.U,R" stay.
    EXPECT_EQ(lv::toFileNumberFormat("#.##0,00 \"E.U,R\"", de), "#,##0.00 \"E.U,R\"");
    // The format ends in a backslash and a point. The escaped point is literal text and is kept,
    // while the comma before it becomes a point.
    EXPECT_EQ(lv::toFileNumberFormat("0,0\\.", de), "0.0\\.");
}
