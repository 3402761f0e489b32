#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

#include "platform/codepage.hpp"

using lv::CodePage;

// Both texts are C strings, so a case can't contain a zero byte.
struct Cp {
    CodePage cp;
    const char* utf8;
    const char* bytes;
};

class CodePageRoundTrip : public ::testing::TestWithParam<Cp> {};

TEST_P(CodePageRoundTrip, BytesAndTextMapBothWays) {
    const auto& c = GetParam();
    EXPECT_EQ(lv::encode(c.utf8, c.cp), c.bytes);
    EXPECT_EQ(lv::decode(c.bytes, c.cp), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Umlauts, CodePageRoundTrip,
                         ::testing::Values(Cp{CodePage::CP850, "ä", "\x84"}, Cp{CodePage::CP850, "ö", "\x94"},
                                           Cp{CodePage::CP850, "ü", "\x81"}, Cp{CodePage::CP850, "ß", "\xE1"},
                                           Cp{CodePage::CP850, "Ä Ö Ü", "\x8E \x99 \x9A"},
                                           Cp{CodePage::CP850, "Straßenbau Größe",
                                              "Stra\xE1"
                                              "enbau Gr\x94\xE1"
                                              "e"},
                                           Cp{CodePage::CP1252, "€", "\x80"},
                                           Cp{CodePage::CP1252, "äöüß", "\xE4\xF6\xFC\xDF"},
                                           Cp{CodePage::CP1252, "Preis 12,50 €", "Preis 12,50 \x80"}));

TEST(CodePage, MissingCharactersBecomeQuestionMarksOneBytePerCharacter) {
    // The euro sign is not in 850; the snowman and a CJK sign are in neither.
    EXPECT_EQ(lv::encode("5 € ☃ 漢", CodePage::CP850), "5 ? ? ?");
    // The snowman and the CJK sign take three bytes each in UTF-8 but leave one question mark
    // apiece.
    EXPECT_EQ(lv::encode("5 € ☃ 漢", CodePage::CP1252), "5 \x80 ? ?");
    EXPECT_EQ(lv::ANSI2ASCII4("Maß ☃"), "Ma\xE1 ?");
}

TEST(CodePage, InvalidUtf8BecomesQuestionMarks) {
    EXPECT_EQ(lv::encode("a\xC3"
                         "b\xFF",
                         CodePage::CP1252),
              "a?b?");
}

TEST(CodePage, EveryByteSurvivesARoundTrip) {
    for (CodePage cp : {CodePage::CP850, CodePage::CP1252}) {
        std::string all;
        for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
        std::string text = lv::decode(all, cp);
        EXPECT_TRUE(lv::isValidUtf8(text));
        // Each of the 255 bytes decodes to one character, though many of those take several bytes
        // in UTF-8.
        EXPECT_EQ(lv::utf8Length(text), all.size());
        EXPECT_EQ(lv::encode(text, cp), all);
    }
}

// The built-in tables against the C library's converters, byte by byte; a
// byte the library leaves undefined must come through as its C1 control.
TEST(CodePage, EveryByteDecodesAsTheCLibraryDecodesIt) {
    for (auto [cp, name] : {std::pair{CodePage::CP850, "CP850"}, std::pair{CodePage::CP1252, "CP1252"}}) {
        iconv_t cd = iconv_open("UTF-32LE", name);
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b), out[8];
            char* ip = &in;
            char* op = out;
            std::size_t il = 1, ol = sizeof out;
            // The call with null pointers resets the converter, so a failed byte can't affect the
            // next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Stays in force if iconv rejects the byte: 0x81 in code page 1252 is then expected as
            // U+0081.
            char32_t expected = static_cast<char32_t>(b);
            // Four of the eight output bytes left over means exactly one UTF-32 character was
            // written. Copying it straight into expected relies on a little-endian machine.
            if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && ol == 4)
                std::memcpy(&expected, out, 4);
            std::string utf8;
            lv::appendUtf8(utf8, expected);
            EXPECT_EQ(lv::decode(std::string(1, in), cp), utf8) << name << " byte " << b;
            EXPECT_EQ(lv::encode(utf8, cp), std::string(1, in)) << name << " byte " << b;
        }
        iconv_close(cd);
    }
}

TEST(CodePage, HighBytesAmidLongAsciiRuns) {
    // The places lie at the start, around the edge of the first eight bytes, further in, and on
    // the last byte of 50.
    for (std::size_t at : {0u, 7u, 8u, 9u, 40u, 49u}) {
        std::string bytes(50, 'a');
        bytes[at] = '\xE4';
        const std::string text = std::string(at, 'a') + "ä" + std::string(49 - at, 'a');
        EXPECT_EQ(lv::decode(bytes, CodePage::CP1252), text) << at;
        EXPECT_FALSE(lv::isValidUtf8(bytes)) << at;
        EXPECT_TRUE(lv::isValidUtf8(text)) << at;
        // The text is 51 bytes long, as ä takes two, but counts 50 characters.
        EXPECT_EQ(lv::utf8Length(text), 50u) << at;
        EXPECT_EQ(lv::encode(text, CodePage::CP1252), bytes) << at;
    }
}

TEST(CodePage, Ascii2AnsiOfEmptyIsEmpty) { EXPECT_EQ(lv::ASCII2ANSI(""), ""); }

TEST(Utf8, LengthAndLeftCountCharacters) {
    EXPECT_EQ(lv::utf8Length("Größe"), 5u);
    // The cut is made after three characters, which are four bytes, so ö is not split.
    EXPECT_EQ(lv::utf8Left("Größe", 3), "Grö");
    EXPECT_EQ(lv::utf8Left("ab", 5), "ab");
}

// A cell counts UTF-16 units: a character beyond U+FFFF takes two, and the
// cut never splits a character.
TEST(Utf8, Utf16PrefixCountsUnitsAsACellDoes) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, two units
    struct Case {
        std::string text;
        std::size_t units;
        std::size_t bytes;
    } cases[] = {
        {"", 3, 0},
        {"abc", 3, 3},
        {"abcd", 3, 3},
        {"Größe", 3, 4},        // "Grö": ö is one unit of two bytes
        {"€€€", 2, 6},          // three bytes, one unit each
        {emoji + emoji, 3, 4},  // the second would need units 4 and 5
        {emoji + emoji, 4, 8},
        {"a" + emoji, 2, 1},  // half a character is no character
        {"a" + emoji + "b", 3, 5},
        {std::string("\xFF") + "ab", 2, 2},  // an invalid byte counts one
        {std::string(40000, 'x'), 32767, 32767},
    };
    for (const Case& c : cases) EXPECT_EQ(lv::utf16Prefix(c.text, c.units), c.bytes) << c.text << " " << c.units;
}
