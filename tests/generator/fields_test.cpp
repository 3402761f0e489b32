#include "generator/d84/fields.hpp"

#include <gtest/gtest.h>

#include "generator/numbers.hpp"
#include "generator/text.hpp"
#include "generator/p84/p84_writer.hpp"

namespace lv::d84 {
namespace {

TEST(Satzcount, LeadingZerosToSix) {
    EXPECT_EQ(satzcount(1), "000001");
    EXPECT_EQ(satzcount(4711), "004711");
    EXPECT_EQ(satzcount(999999), "999999");
}

TEST(OzSchema, MasksOfTheExamples) {
    const std::pair<const char*, const char*> cases[] = {
        {"01.02.0010", "1122PPPPI"},      {"01.0010", "11PPPPI00"}, {"1.2.3.4.5", "1234PI000"},
        {"001.002.03.0010", "11122233P"}, {"", "I00000000"},        {"123456789", "PPPPPPPPP"},
        {"1234567890", "PPPPPPPPP"},      {"1234", "PPPPI0000"},    {"1.2.3.4.5.6", "1234PPPI0"},
    };
    for (auto [in, mask] : cases) EXPECT_EQ(oz_schema(in), mask) << in;
}

// Without its points 01.02.0010 has eight digits and gets one blank; ten levels give eleven
// digits, of which nine stay.
TEST(MakePosnr, PointsRemovedCutAndFilledToNine) {
    EXPECT_EQ(make_posnr("01.02.0010"), "01020010 ");
    EXPECT_EQ(make_posnr("1.2.3.4.5.6.7.8.9.10"), "123456789");
    EXPECT_EQ(make_posnr(""), "         ");
}

TEST(TextField, CutFilledAndInCodePage850) {
    EXPECT_EQ(textField("Müller Bäckerei Öl Straße", 30),
              "M\x81ller B\x84"
              "ckerei \x99l Stra\xE1"
              "e     ");
    EXPECT_EQ(textField("abcdefgh", 4), "abcd");
    // Line breaks and tabs of a cell never break a record.
    EXPECT_EQ(textField("a\r\nb\tc\nd", 8), "a b c d ");
    // Characters the ANSI code page lacks become '?'.
    EXPECT_EQ(textField("\xE2\x82\xAC x \xCE\xA9", 5), "? x ?");
}

TEST(PriceFields, UnitAndTotalAsSpecified) {
    // The digits imply their decimals: a unit price has eleven digits, three of them decimals, a
    // total twelve with two. So the unit price 12,5 and the total 125,00 both end in 12500. Halves
    // round up, 0,0005 to 1, and a lone euro sign counts as zero.
    struct Case {
        const char* unit;
        char sign;
        const char* unitDigits;
        const char* total;
        const char* totalDigits;
    } cases[] = {
        {"12,5", ' ', "00000012500", "125,00", "000000012500"},
        {"-12,50 \xE2\x82\xAC", '-', "00000012500", "-125,00 \xE2\x82\xAC", "000000012500"},
        {"\xE2\x82\xAC", ' ', "00000000000", "\xE2\x82\xAC", "000000000000"},
        {"1.234,5", ' ', "00001234500", "1.234,56", "000000123456"},
        // Full value of the cell: no digits lost to the display.
        {"12,345", ' ', "00000012345", "154,3125", "000000015431"},
        {"0,0005", ' ', "00000000001", "0,005", "000000000001"},
        {"99999999,999", ' ', "99999999999", "9999999999,99", "999999999999"},
    };
    for (const auto& c : cases) {
        PriceField u = unitPriceField(c.unit, ',');
        EXPECT_EQ(u.sign, c.sign) << c.unit;
        EXPECT_EQ(u.digits, c.unitDigits) << c.unit;
        EXPECT_TRUE(u.failure.empty());
        EXPECT_EQ(totalPriceField(c.total, ',').digits, c.totalDigits) << c.total;
    }
}

// Overflow is not cut, so a string longer than the field reveals it: 99999999,9995 rounds up to
// 100000000000, twelve digits instead of eleven. An unreadable text comes back unchanged in
// digits, with failure set and no value.
TEST(PriceFields, TooLargeValuesGiveLongerDigitsAndUnreadableTextsAFailure) {
    EXPECT_EQ(unitPriceField("100000000", ',').digits.size(), 12u);
    EXPECT_EQ(unitPriceField("99999999,9995", ',').digits, "100000000000");
    EXPECT_EQ(totalPriceField("10000000000", ',').digits.size(), 13u);
    PriceField bad = unitPriceField("1,2,3", ',');
    EXPECT_EQ(bad.digits, "1,2,3");
    EXPECT_EQ(bad.failure, "EConvertError : '1,2,3' ist kein gültiger Gleitkommawert");
    EXPECT_FALSE(bad.value.has_value());
}

TEST(PriceFields, EnglishSettingsUseThePointAsDecimal) {
    EXPECT_EQ(unitPriceField("1,234.5", '.').digits, "00001234500");
    EXPECT_EQ(totalPriceField("$1,234.56", '.').digits, "000000123456");
}

TEST(AmountAndVat, Fields) {
    EXPECT_EQ(amountField(12345.67), "000001234567");
    EXPECT_EQ(amountField(1000.0 * 119 / 100), "000000119000");
    EXPECT_EQ(amountField(125.0 * 119 / 100), "000000014875");
    EXPECT_EQ(amountField(0), "000000000000");
    EXPECT_EQ(amountField(999999999.99), "099999999999");
    EXPECT_EQ(vatField(19), "1900");
    EXPECT_EQ(vatField(7), "0700");
    EXPECT_EQ(vatField(0), "0000");
}

// EXPECT does not end the test, so the variable is unset even after a mismatch and cannot leak
// into later tests.
TEST(DateField, GaebDatesReadDayMonthTwoDigitYear) {
    std::time_t t = 1797249600;  // 14 December 2026, 12:00 UTC
    ::setenv("SOURCE_DATE_EPOCH", "1797249600", 1);
    EXPECT_EQ(dateField(t), "14.12.26");
    EXPECT_EQ(dateField(t - 340 * 86400), "08.01.26");
    ::unsetenv("SOURCE_DATE_EPOCH");
}

TEST(BillDateField, WorkbookDatesBecomeGaebDates) {
    const std::pair<const char*, const char*> cases[] = {
        {"01.12.26", "01.12.26"},    // as the tender's record 01 gave it
        {"01.12.2026", "01.12.26"},  // as a user may have typed it
        {" 1.2.26 ", "01.02.26"},   {"31.12.1999", "31.12.99"}, {"", ""},          {"1.12.", ""},
        {"32.01.26", ""},           {"01.13.26", ""},           {"01.12.026", ""}, {"1.12.2026.", ""},
        {"14032025", "14.03.25"},   {"14132025", ""},           {"46357", ""},     {"Dezember 2026", ""},
        {"01-12-26", ""},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(billDateField(text), field) << text;
}

TEST(CurrencyCode, TheEuroByItsCodeOtherNamesAsTheyStand) {
    const std::pair<const char*, const char*> cases[] = {
        {"Euro", "EUR"}, {"EURO", "EUR"}, {"euro", "EUR"}, {"EUR", "EUR"}, {"CHF", "CHF"}, {"DM", "DM"},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(currencyCode(name), code) << name;
}

// Neither binary noise nor an exponent may show: 0.1 + 0.2 lies slightly above 0.3 as a double.
TEST(PlainNumber, FullValueWithRegionalSeparator) {
    EXPECT_EQ(gen::plainNumber(12.345, ','), "12,345");
    EXPECT_EQ(gen::plainNumber(0.1 + 0.2, ','), "0,3");
    EXPECT_EQ(gen::plainNumber(1234567.5, '.'), "1234567.5");
    EXPECT_EQ(gen::plainNumber(-0.0, ','), "0");
    EXPECT_EQ(gen::plainNumber(-5, ','), "-5");
    EXPECT_EQ(gen::plainNumber(0.00001234, ','), "0,00001234");
    EXPECT_EQ(gen::plainNumber(1e15, ','), "1000000000000000");
}

TEST(P84Helpers, LevelsAndPositionNumber) {
    // Unqualified, oz_schema would mean the D84 function here. This one returns the length of each
    // level, 0 where there is none, and that of the position; its make_posnr adds no blanks.
    p84::Levels l = p84::oz_schema("01.02.0010");
    EXPECT_EQ(l.area[0], 2);
    EXPECT_EQ(l.area[1], 2);
    EXPECT_EQ(l.area[2], 0);
    EXPECT_EQ(l.position, 4);
    l = p84::oz_schema("1.22.333.4.5.6.7.0010");
    EXPECT_EQ(l.area[6], 1);
    EXPECT_EQ(l.area[2], 3);
    EXPECT_EQ(l.position, 4);
    EXPECT_EQ(p84::make_posnr("01.02.03.0010"), "0102030010");
    EXPECT_EQ(p84::make_posnr(std::string(150, '1')), std::string(100, '1'));
}

}  // namespace
}  // namespace lv::d84

// The bid files' text helpers, with the character in question on either
// side of an eight-byte word.
TEST(BidText, OemBytesOneLineAndPlainAsciiAtEveryPlace) {
    for (std::size_t at : {0u, 7u, 8u, 9u, 16u}) {
        const std::string pad(at, 'x');
        EXPECT_EQ(lv::gen::toOem(pad + "Maß € Ä" + pad), pad + "Ma\xE1 ? \x8E" + pad) << at;
        EXPECT_EQ(lv::gen::toOem(pad +
                                 "a\xC3"
                                 "b" +
                                 pad),
                  pad + "a?b" + pad)
            << at;
        EXPECT_TRUE(lv::gen::isOneLine(pad + "Maß\x01" + pad)) << at;
        for (const char* breakChar : {"\t", "\r", "\n"}) {
            EXPECT_FALSE(lv::gen::isOneLine(pad + breakChar + "ab")) << at;
            EXPECT_FALSE(lv::gen::isPlainAscii(pad + breakChar + "ab")) << at;
        }
        EXPECT_TRUE(lv::gen::isPlainAscii(pad + "a\x7F" + pad)) << at;
        // A control character is no file character: it goes through toOem,
        // which writes it as '?' (tab, CR and LF are file characters).
        EXPECT_FALSE(lv::gen::isPlainAscii(pad + "a\x01" + pad)) << at;
        EXPECT_EQ(lv::gen::toOem(pad + "a\x01\x1F\tb\xEF\xBF\xBF" + pad), pad + "a??\tb?" + pad) << at;
        EXPECT_FALSE(lv::gen::isPlainAscii(pad + "ä" + pad)) << at;
    }
}
