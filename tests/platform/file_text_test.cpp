#include <gtest/gtest.h>

#include <string>

#include "platform/file_text.hpp"

namespace {

struct Case {
    const char* name;
    std::string in;
    std::string out;  // as a file without escapes holds it
};

class FileTextCases : public ::testing::TestWithParam<Case> {};

TEST_P(FileTextCases, UnfitCharactersAreReplaced) {
    const Case& c = GetParam();
    EXPECT_EQ(lv::fileText(c.in), c.out);
    EXPECT_EQ(lv::isFileText(c.in), c.in == c.out);
    std::string buffer;
    EXPECT_EQ(lv::fileText(c.in, buffer), c.out);
}

const std::string kFffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Texts, FileTextCases,
    ::testing::Values(Case{"plain", "Kita Sonnenschein", "Kita Sonnenschein"},
                      Case{"umlauts_and_emoji", "Größe \xF0\x9F\x8F\x97 Bäcker", "Größe \xF0\x9F\x8F\x97 Bäcker"},
                      Case{"tab_breaks_kept", "a\tb\r\nc\nd", "a\tb\r\nc\nd"},
                      Case{"control", std::string("Kita \x01 Sonne", 12), "Kita " + kFffd + " Sonne"},
                      Case{"nul", std::string("a\0b", 3), "a" + kFffd + "b"},
                      Case{"escape_char",
                           "x\x1B"
                           "y",
                           "x" + kFffd + "y"},
                      Case{"noncharacters",
                           "a\xEF\xBF\xBE"
                           "b\xEF\xBF\xBF",
                           "a" + kFffd + "b" + kFffd},
                      Case{"replacement_kept", "a" + kFffd, "a" + kFffd},
                      Case{"invalid_byte",
                           "Gr\xF6\xDF"
                           "e",
                           "Gr" + kFffd + kFffd + "e"},
                      Case{"cut_sequence", "ab\xC3", "ab" + kFffd},
                      Case{"surrogate_bytes", "\xED\xA0\x80", kFffd + kFffd + kFffd},
                      Case{"long_ascii_then_control", std::string(40, 'x') + "\x02", std::string(40, 'x') + kFffd}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(FileText, EscapeTakesWhatItCanAndTheRestIsReplaced) {
    auto escapeControls = [](std::string& out, char32_t cp) {
        if (cp >= 0x20) return false;
        out += "_x00";
        out += "0123456789ABCDEF"[cp >> 4];
        out += "0123456789ABCDEF"[cp & 0xF];
        out += '_';
        return true;
    };
    std::string out;
    lv::appendFileText(out,
                       std::string("a\x01"
                                   "b\xEF\xBF\xBF"
                                   "c\x1F",
                                   8),
                       escapeControls);
    EXPECT_EQ(out, "a_x0001_b" + kFffd + "c_x001F_");
}

}  // namespace
