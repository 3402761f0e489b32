// Byte-level text helpers and the file-text rule of the platform.
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.hpp"
#include "platform/text.hpp"

TEST(Trim, EachTrimRemovesExactlyWhatItsNameSays) {
    struct Case {
        std::string in, trailing, blanks, controls;
    } cases[] = {
        {"  a b  ", "  a b", "a b", "a b"},
        {"\t a \r\n", "\t a \r\n", "\t a \r\n", "a"},
        {"\x7F"
         "x"
         "\x01",
         "\x7F"
         "x"
         "\x01",
         "\x7F"
         "x"
         "\x01",
         "x"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        {"ä ", "ä", "ä", "ä"},  // bytes of a UTF-8 letter are never trimmed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lv::trimTrailingBlanks(c.in), c.trailing) << c.in;
        EXPECT_EQ(lv::trimBlanks(c.in), c.blanks) << c.in;
        EXPECT_EQ(lv::trimBlanksAndControls(c.in), c.controls) << c.in;
    }
}

TEST(ContainsAsciiNoCase, OnlyAsciiLettersIgnoreCase) {
    struct Case {
        const char* haystack;
        const char* needle;
        bool found;
    } cases[] = {
        {"Text LV-GRUPPE 01", "lv-gruppe", true},
        {"lv-bereich", "LV-Bereich", true},
        {"abc", "", true},
        {"ab", "abc", false},
        {"GRÖSSE", "grösse", false},  // Ö is not ASCII
        {"xxAb", "ab", true},
        {"a-b", "A_B", false},
    };
    for (const auto& c : cases) EXPECT_EQ(lv::containsAsciiNoCase(c.haystack, c.needle), c.found) << c.haystack;
}

// Positions are byte offsets: "[Bez]" and "Rohbau" take 5 + 6 bytes, so "[END]" is found at 11. An
// empty needle is found at 0, and one longer than the text gives npos.
TEST(FindAsciiNoCase, FirstPlaceInEitherCase) {
    struct Case {
        std::string haystack;
        const char* needle;
        std::size_t at;
    } cases[] = {
        {"[Bez]Rohbau[END]", "[end]", 11},
        {"xab Ab AB", "ab", 1},
        {"Bb bB", "bb", 0},
        {"aXa", "xa", 1},
        {"Aa", "aaa", std::string::npos},
        {"a", "", 0},
        {std::string(1000000, 'a') + "B", "ab", 999999},  // a long line of near misses
        {"eNd [end]", "[END]", 4},
    };
    // The message shows just the first 20 bytes, which keeps the text of a million letters out of
    // a failure report.
    for (const auto& c : cases) EXPECT_EQ(lv::findAsciiNoCase(c.haystack, c.needle), c.at) << c.haystack.substr(0, 20);
}

TEST(IsAscii, AHighByteAnywhereIsFound) {
    // Lengths below, at and above eight, and past two words, so a high byte falls into whole words
    // as well as into the rest after them.
    for (std::size_t len : {1u, 7u, 8u, 9u, 17u})
        for (std::size_t at = 0; at < len; ++at) {
            std::string s(len, 'a');
            EXPECT_TRUE(lv::isAscii(s));
            s[at] = '\x80';
            EXPECT_FALSE(lv::isAscii(s)) << len << " " << at;
        }
    EXPECT_TRUE(lv::isAscii(""));
}

TEST(AsciiPrefix, EndsAtTheFirstHighByte) {
    // When at equals len no high byte is set, and the prefix must be the whole text; that includes
    // the empty one.
    for (std::size_t len : {0u, 1u, 7u, 8u, 9u, 17u, 30u})
        for (std::size_t at = 0; at <= len; ++at) {
            std::string s(len, 'a');
            if (at < len) s[at] = '\xC3';
            EXPECT_EQ(lv::asciiPrefix(s), at) << len;
        }
}

// Eight bytes at a time must stop exactly where a byte-by-byte look would:
// every byte value at every place of texts around the word size, with
// neighbours that sit at the edges of the classes.
TEST(BytePrefixes, StopWhereALookAtEachByteStops) {
    // The plain loop the fast versions are measured against. The cast matters: where char is
    // signed, a byte such as 0xE4 would be negative and fail c >= 0x20.
    auto reference = [](std::string_view s, auto keep) {
        std::size_t i = 0;
        while (i < s.size() && keep(static_cast<unsigned char>(s[i]))) ++i;
        return i;
    };
    // Blank is the lowest value that both functions accept, and 0x7F is the highest of ASCII. DEL
    // passes both here, unlike in trimBlanksAndControls, which removes it.
    for (char filler : {'a', ' ', '\x7F', '\x20'})
        for (std::size_t len : {1u, 8u, 9u, 17u})
            for (std::size_t at = 0; at < len; ++at)
                for (int b = 0; b < 256; ++b) {
                    std::string s(len, filler);
                    // Overwrites a single byte, so the expected prefix is at when b is refused and
                    // the full length when it is accepted.
                    s[at] = static_cast<char>(b);
                    EXPECT_EQ(lv::controlFreePrefix(s), reference(s, [](unsigned char c) { return c >= 0x20; }))
                        << len << " " << at << " " << b;
                    EXPECT_EQ(lv::printableAsciiPrefix(s),
                              reference(s, [](unsigned char c) { return c >= 0x20 && c < 0x80; }))
                        << len << " " << at << " " << b;
                }
    EXPECT_EQ(lv::controlFreePrefix(""), 0u);
    EXPECT_EQ(lv::printableAsciiPrefix(""), 0u);
}

TEST(CountByte, EveryOccurrenceCounts) {
    struct Case {
        std::string text;
        char c;
        std::size_t n;
    } cases[] = {
        {"", '\n', 0},
        {"\n", '\n', 1},
        {"a\nb\n\nc", '\n', 3},
        {"abc", '\n', 0},
        {std::string(1000, 'x'), 'x', 1000},
        {std::string("\0a\0", 3), '\0', 2},
    };
    for (const auto& c : cases) EXPECT_EQ(lv::countByte(c.text, c.c), c.n) << c.text;
}

TEST(FileText, Utf8OrElseCodePage1252) {
    struct Case {
        std::string bytes, text;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "a;\xC3\xA4",
         "a;\xC3\xA4"},                  // byte-order mark dropped
        {"a;\xC3\xA4", "a;\xC3\xA4"},    // valid UTF-8 kept
        {"a;\xE4", "a;\xC3\xA4"},        // 1252
        {"\x80 12", "\xE2\x82\xAC 12"},  // the euro sign of 1252
        {"\xEF\xBB\xBF", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lv::textFromUtf8OrCp1252(c.bytes), c.text) << c.bytes;
}

TEST(Decode, IntoAReusedBufferGivesWhatDecodeGives) {
    std::string all;
    // Starts at 0, so a zero byte in the input must not end the conversion early.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::string buffer = "old contents that must not survive";
    for (lv::CodePage cp : {lv::CodePage::CP850, lv::CodePage::CP1252}) {
        EXPECT_EQ(lv::decodeInto(all, cp, buffer), lv::decode(all, cp));
        // Much shorter than the 256 bytes decoded just before, so anything left over in the buffer
        // would show up behind the result.
        EXPECT_EQ(lv::decodeInto("Ma\xE1", lv::CodePage::CP850, buffer), "Maß");
        EXPECT_EQ(lv::decodeInto("", cp, buffer), "");
    }
}

TEST(AppendUtf8, OneToFourBytes) {
    std::string s;
    // One character for each UTF-8 length from one to four bytes. They go into the same string,
    // which shows that appendUtf8 adds to the end and keeps what is there.
    for (char32_t c : {U'a', U'ß', U'€', U'\U0001F600'}) lv::appendUtf8(s, c);
    EXPECT_EQ(s, "aß€\xF0\x9F\x98\x80");
}
