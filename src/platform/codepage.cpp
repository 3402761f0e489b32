#include "platform/codepage.hpp"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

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

// Code points of the 256 bytes of a code page, taken once from iconv, and
// the way back. Tables make the conversion exact ('?' for what is missing,
// one byte per character) and fast on multi-megabyte files.
struct Table {
    std::array<char32_t, 256> toUnicode{};
    // UTF-8 of every byte, so that decoding needs no call per byte
    char utf8[256][4] = {};
    std::uint8_t utf8Len[256] = {};
    std::unordered_map<char32_t, unsigned char> fromUnicode;
};

char32_t decodeOne(iconv_t cd, unsigned char b) {
    char in[1] = {static_cast<char>(b)};
    char out[8];
    char* ip = in;
    char* op = out;
    std::size_t il = 1, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || ol != 4)
        return 0xFFFFFFFF;
    char32_t cp;
    std::memcpy(&cp, out, 4);
    return cp;
}

Table buildTable(const char* name) {
    Table t;
    iconv_t cd = iconv_open("UTF-32LE", name);
    for (int b = 0; b < 256; ++b) {
        char32_t cp = cd == reinterpret_cast<iconv_t>(-1) ? 0xFFFFFFFF : decodeOne(cd, static_cast<unsigned char>(b));
        // Bytes the code page leaves undefined keep their value as a C1
        // control, so that a round trip gives the same bytes back.
        if (cp == 0xFFFFFFFF) cp = static_cast<char32_t>(b);
        t.toUnicode[b] = cp;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    for (int b = 255; b >= 0; --b) t.fromUnicode[t.toUnicode[b]] = static_cast<unsigned char>(b);
    for (int b = 0; b < 256; ++b) {
        std::string u;
        appendUtf8(u, t.toUnicode[b]);
        t.utf8Len[b] = static_cast<std::uint8_t>(u.size());
        std::memcpy(t.utf8[b], u.data(), u.size());
    }
    return t;
}

const Table& table(CodePage cp) {
    static std::once_flag once;
    static Table t850, t1252;
    std::call_once(once, [] {
        t850 = buildTable("CP850");
        t1252 = buildTable("CP1252");
    });
    return cp == CodePage::CP850 ? t850 : t1252;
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
        auto it = t.fromUnicode.find(c);
        out += it == t.fromUnicode.end() ? '?' : static_cast<char>(it->second);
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
