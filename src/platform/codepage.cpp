#include "platform/codepage.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/text.hpp"

namespace lv {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

// The upper halves (bytes 0x80-0xFF) of the two code pages; the lower halves
// are ASCII. Bytes that code page 1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) keep their value as a C1 control, so that a round trip gives
// the same bytes back.
constexpr char32_t kUpper850[128] = {
    0xC7,   0xFC,   0xE9,   0xE2,   0xE4,   0xE0,   0xE5,   0xE7,   0xEA,   0xEB,   0xE8,  0xEF, 0xEE,   0xEC,   0xC4,
    0xC5,   0xC9,   0xE6,   0xC6,   0xF4,   0xF6,   0xF2,   0xFB,   0xF9,   0xFF,   0xD6,  0xDC, 0xF8,   0xA3,   0xD8,
    0xD7,   0x192,  0xE1,   0xED,   0xF3,   0xFA,   0xF1,   0xD1,   0xAA,   0xBA,   0xBF,  0xAE, 0xAC,   0xBD,   0xBC,
    0xA1,   0xAB,   0xBB,   0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0xC1,   0xC2,   0xC0,  0xA9, 0x2563, 0x2551, 0x2557,
    0x255D, 0xA2,   0xA5,   0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0xE3,  0xC3, 0x255A, 0x2554, 0x2569,
    0x2566, 0x2560, 0x2550, 0x256C, 0xA4,   0xF0,   0xD0,   0xCA,   0xCB,   0xC8,   0x131, 0xCD, 0xCE,   0xCF,   0x2518,
    0x250C, 0x2588, 0x2584, 0xA6,   0xCC,   0x2580, 0xD3,   0xDF,   0xD4,   0xD2,   0xF5,  0xD5, 0xB5,   0xFE,   0xDE,
    0xDA,   0xDB,   0xD9,   0xFD,   0xDD,   0xAF,   0xB4,   0xAD,   0xB1,   0x2017, 0xBE,  0xB6, 0xA7,   0xF7,   0xB8,
    0xB0,   0xA8,   0xB7,   0xB9,   0xB3,   0xB2,   0x25A0, 0xA0,
};
constexpr char32_t kUpper1252Low[32] = {
    0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021, 0x2C6,  0x2030, 0x160,
    0x2039, 0x152,  0x8D,   0x17D,  0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178,
};

// Code points of the 256 bytes of a code page, and the way back. Tables make
// the conversion exact ('?' for what is missing, one byte per character)
// and fast on multi-megabyte files.
struct Table {
    std::array<char32_t, 256> toUnicode{};
    // UTF-8 of every byte, so that decoding needs no call per byte
    char utf8[256][4] = {};
    std::uint8_t utf8Len[256] = {};
    // the way back, sorted by code point: (code point, byte)
    std::array<std::pair<char32_t, unsigned char>, 128> fromUpper{};
};

Table buildTable(CodePage cp) {
    Table t;
    for (int b = 0; b < 256; ++b)
        t.toUnicode[b] = b < 0x80                ? static_cast<char32_t>(b)
                         : cp == CodePage::CP850 ? kUpper850[b - 0x80]
                         : b < 0xA0              ? kUpper1252Low[b - 0x80]
                                                 : static_cast<char32_t>(b);
    for (int b = 0x80; b < 256; ++b) t.fromUpper[b - 0x80] = {t.toUnicode[b], static_cast<unsigned char>(b)};
    std::sort(t.fromUpper.begin(), t.fromUpper.end());
    for (int b = 0; b < 256; ++b) {
        std::string u;
        appendUtf8(u, t.toUnicode[b]);
        t.utf8Len[b] = static_cast<std::uint8_t>(u.size());
        std::memcpy(t.utf8[b], u.data(), u.size());
    }
    return t;
}

const Table& table(CodePage cp) {
    static const Table t850 = buildTable(CodePage::CP850), t1252 = buildTable(CodePage::CP1252);
    return cp == CodePage::CP850 ? t850 : t1252;
}

// The byte of a code point beyond ASCII, or -1 when the code page lacks it.
int byteOf(const Table& t, char32_t c) {
    const auto it = std::lower_bound(t.fromUpper.begin(), t.fromUpper.end(), std::pair<char32_t, unsigned char>{c, 0});
    return it != t.fromUpper.end() && it->first == c ? it->second : -1;
}

}  // namespace

std::size_t nextUtf8(std::string_view s, std::size_t i, char32_t& cp) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    std::size_t len;
    char32_t min;
    if ((b & 0xE0) == 0xC0) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

std::string decode(std::string_view bytes, CodePage cp) {
    const Table& t = table(cp);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (std::size_t i = 0; i < bytes.size();) {
        // runs of ASCII go over as they are in one piece
        const std::size_t run = asciiPrefix(bytes.substr(i));
        out.append(bytes.data() + i, run);
        i += run;
        if (i == bytes.size()) break;
        const auto c = static_cast<unsigned char>(bytes[i++]);
        out.append(t.utf8[c], t.utf8Len[c]);
    }
    return out;
}

std::string_view decodeInto(std::string_view bytes, CodePage cp, std::string& buffer) {
    const Table& t = table(cp);
    if (buffer.size() < bytes.size() * 4) buffer.resize(bytes.size() * 4);
    char* o = buffer.data();
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
        } else {
            std::memcpy(o, t.utf8[c], 4);
            o += t.utf8Len[c];
        }
    }
    // the buffer keeps its size: the next text need not fill it again
    return {buffer.data(), static_cast<std::size_t>(o - buffer.data())};
}

std::string textFromUtf8OrCp1252(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    if (isValidUtf8(bytes)) return std::string(bytes);
    return decode(bytes, CodePage::CP1252);
}

std::string encode(std::string_view utf8, CodePage cp) {
    const Table& t = table(cp);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // runs of ASCII, most of any text, go over as they are in one piece
        const std::size_t run = asciiPrefix(utf8.substr(i));
        out.append(utf8.data() + i, run);
        i += run;
        if (i == utf8.size()) break;
        char32_t c;
        std::size_t len = nextUtf8(utf8, i, c);
        if (len == 0) {
            out += '?';
            ++i;
            continue;
        }
        i += len;
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const int b = byteOf(t, c);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

std::size_t utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0;;) {
        const std::size_t run = asciiPrefix(s.substr(i));  // one character per byte
        n += run;
        i += run;
        if (i == s.size()) return n;
        char32_t c;
        std::size_t len = nextUtf8(s, i, c);
        i += len ? len : 1;
        ++n;
    }
}

std::string utf8Left(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k) {
        char32_t c;
        std::size_t len = nextUtf8(s, i, c);
        i += len ? len : 1;
    }
    return std::string(s.substr(0, i));
}

std::size_t utf16Prefix(std::string_view s, std::size_t units) {
    // Every byte is at most one unit: a text no longer than the budget fits whole.
    if (s.size() <= units) return s.size();
    std::size_t i = 0;
    for (;;) {
        const std::size_t run = std::min(asciiPrefix(s.substr(i)), units);  // one unit per byte
        i += run;
        units -= run;
        if (i == s.size() || units == 0) return i;
        char32_t c;
        const std::size_t len = nextUtf8(s, i, c);
        const std::size_t need = len && c > 0xFFFF ? 2 : 1;
        if (need > units) return i;
        units -= need;
        i += len ? len : 1;
    }
}

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0;;) {
        i += asciiPrefix(s.substr(i));  // ASCII is valid as it stands
        if (i == s.size()) return true;
        char32_t c;
        std::size_t len = nextUtf8(s, i, c);
        if (!len) return false;
        i += len;
    }
}

}  // namespace lv
