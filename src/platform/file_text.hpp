#pragma once
// What text may enter a file the programs write. Every writer (workbook
// parts, document properties, .d84, .p84, .x84) passes its texts through
// here: a character is either a file character, or the format escapes it
// (a workbook cell's "_xHHHH_"), or it is replaced by U+FFFD, which the
// single-byte code pages of GAEB 90 and GAEB 2000 write as '?'.
#include <string>
#include <string_view>

namespace lv {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The characters of XML 1.0 without the noncharacters U+FFFE and U+FFFF:
// tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD and
// U+10000 to U+10FFFF. A spreadsheet program stops reading a sheet at
// anything else, or refuses the part.
constexpr bool isFileCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether `text` is valid UTF-8 made of file characters only (then it goes
// into a file as it is). Eight bytes at a time over ASCII.
bool isFileText(std::string_view text);

// A format's escape for a character that is not a file character: appends
// the escape to `out` and returns true, or returns false where the format has
// none for that character (it is then replaced).
using FileEscape = bool (*)(std::string& out, char32_t codePoint);

// Appends `text` as a file may hold it: file characters as they are; every
// other character escaped by `escape` where given and able, else replaced by
// U+FFFD; every byte that is not part of valid UTF-8 replaced by U+FFFD.
void appendFileText(std::string& out, std::string_view text, FileEscape escape = nullptr);

// The text with every character no file may hold replaced; the view of
// `text` itself when it is fit already, else of `buffer`.
std::string_view fileText(std::string_view text, std::string& buffer);
std::string fileText(std::string_view text);

}  // namespace lv
