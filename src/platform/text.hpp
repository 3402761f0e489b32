#pragma once
// Byte-level text helpers on UTF-8 or single-byte text: ASCII tests, trimming
// and an ASCII case-insensitive search. Letters beyond ASCII are compared as
// they are.
#include <string_view>

namespace lv {

// Whether every byte is below 0x80 (then no code page needs converting).
bool isAscii(std::string_view text);

// Without trailing blanks (' ' only).
std::string_view trimTrailingBlanks(std::string_view text);
// Without leading and trailing blanks (' ' only).
std::string_view trimBlanks(std::string_view text);
// Without leading and trailing blanks, control characters (below 0x20) and DEL.
std::string_view trimBlanksAndControls(std::string_view text);

// Whether `haystack` contains `needle`, the letters A-Z compared without case.
bool containsAsciiNoCase(std::string_view haystack, std::string_view needle);

}  // namespace lv
