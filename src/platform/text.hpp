#pragma once
// Byte-level text helpers on UTF-8 or single-byte text: ASCII tests, trimming
// and an ASCII case-insensitive search. Letters beyond ASCII are compared as
// they are.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace lv {

namespace detail {
// How many bytes at the start of `s` pass `keep`: eight bytes at a time
// while `allPass` finds none that fails in a word, then byte by byte.
template <class Word, class Byte> inline std::size_t bytePrefix(std::string_view s, Word allPass, Byte keep) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (!allPass(w)) break;
    }
    while (i < s.size() && keep(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
inline constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
}  // namespace detail

// How many bytes at the start of `s` are below 0x80. Inline: the readers and
// code page conversions skip runs of ASCII, most of any text, with it.
inline std::size_t asciiPrefix(std::string_view s) {
    return detail::bytePrefix(
        s, [](std::uint64_t w) { return !(w & detail::kHighBits); }, [](unsigned char c) { return c < 0x80; });
}

// How many bytes at the start of `s` are at least 0x20: no control
// character (tab and line ends among them); bytes beyond ASCII count.
inline std::size_t controlFreePrefix(std::string_view s) {
    // a byte below 0x20 borrows into its top bit, which the byte had not set
    return detail::bytePrefix(
        s, [](std::uint64_t w) { return !((w - detail::kBlanks) & ~w & detail::kHighBits); },
        [](unsigned char c) { return c >= 0x20; });
}

// How many bytes at the start of `s` are printable ASCII (0x20 to 0x7F).
inline std::size_t printableAsciiPrefix(std::string_view s) {
    return detail::bytePrefix(
        s, [](std::uint64_t w) { return !(((w - detail::kBlanks) | w) & detail::kHighBits); },
        [](unsigned char c) { return c >= 0x20 && c < 0x80; });
}

// Whether every byte is below 0x80 (then no code page needs converting).
inline bool isAscii(std::string_view s) { return asciiPrefix(s) == s.size(); }

// How often the byte `c` occurs in `s`.
std::size_t countByte(std::string_view s, char c);

// Without trailing blanks (' ' only).
std::string_view trimTrailingBlanks(std::string_view text);
// Without leading and trailing blanks (' ' only).
std::string_view trimBlanks(std::string_view text);
// Without leading and trailing blanks, control characters (below 0x20) and DEL.
std::string_view trimBlanksAndControls(std::string_view text);

// Where `needle` first occurs in `haystack`, the letters A-Z compared without
// case; npos when it does not occur.
std::size_t findAsciiNoCase(std::string_view haystack, std::string_view needle);
// Whether `haystack` contains `needle`, the letters A-Z compared without case.
// Whether both texts are equal with ASCII letters compared without case.
inline bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

inline bool containsAsciiNoCase(std::string_view haystack, std::string_view needle) {
    return findAsciiNoCase(haystack, needle) != std::string_view::npos;
}

}  // namespace lv
