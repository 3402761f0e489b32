#include "spreadsheet/xlsx_text.hpp"

#include "platform/codepage.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lv::xl {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The unit of an "_xHHHH_" starting at s[i], or -1.
int escapedUnitAt(std::string_view s, std::size_t i) {
    // The length test comes first, so an i at the end of s gives -1 instead of a read outside it;
    // the look for a second surrogate relies on this.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
    int v = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        int h = hexDigit(s[k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

bool isEscapedControl(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 && c != '\t' && c != '\n';
}

}  // namespace

bool needsFileEscapes(std::string_view text) {
    // Every text of a sheet passes here when it is saved: eight bytes at a
    // time, looking closer only at words with a control character or a '_'.
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    std::size_t i = 0;
    for (;;) {
        while (i + 8 <= text.size()) {
            std::uint64_t w;
            std::memcpy(&w, text.data() + i, 8);
            // A borrow between bytes may flag a harmless one, and tab and line feed are flagged
            // too; the byte loop below settles that, and no byte that matters is missed.
            const std::uint64_t below20 = (w - 0x20 * ones) & ~w & highs;
            const std::uint64_t u = w ^ (0x5F * ones);
            const std::uint64_t underscore = (u - ones) & ~u & highs;
            if (below20 | underscore) break;
            i += 8;
        }
        const std::size_t stop = std::min(text.size(), i + 8);
        if (i >= stop) return false;
        for (; i < stop; ++i)
            if (isEscapedControl(text[i]) || (text[i] == '_' && escapedUnitAt(text, i) >= 0)) return true;
    }
}

void appendFileText(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (isEscapedControl(c)) {
            out += "_x00";
            out += hex[static_cast<unsigned char>(c) >> 4];
            out += hex[c & 0xF];
            out += '_';
        } else if (c == '_' && escapedUnitAt(text, i) >= 0) {
            // "_x0041_" is stored as "_x005F_x0041_": the underscore is replaced and the rest
            // follows unchanged.
            out += "_x005F_";
        } else {
            out += c;
        }
    }
}

void appendFromFileText(std::string& out, std::string_view s) {
    std::size_t i = s.find("_x");
    if (i == std::string_view::npos) {
        out.append(s);
        return;
    }
    out.append(s, 0, i);
    while (i < s.size()) {
        int u = escapedUnitAt(s, i);
        if (u < 0) {
            out += s[i++];
            continue;
        }
        i += 7;
        unsigned cp = static_cast<unsigned>(u);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            int lo = escapedUnitAt(s, i);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // D83D followed by DE00 gives 10000 + F400 + 200 = 1F600 (hex).
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<unsigned>(lo) - 0xDC00);
                i += 7;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, static_cast<char32_t>(cp));
    }
}

}  // namespace lv::xl
