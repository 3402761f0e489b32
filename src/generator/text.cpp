#include "generator/text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/codepage.hpp"
#include "platform/file_text.hpp"

namespace lv::gen {

bool isPlainAscii(std::string_view text) {
    // most texts are printable ASCII through and through
    for (char c : text.substr(printableAsciiPrefix(text))) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || u < 0x20) return false;
    }
    return true;
}

bool isOneLine(std::string_view text) {
    for (char c : text.substr(controlFreePrefix(text)))
        if (c == '\r' || c == '\n' || c == '\t') return false;
    return true;
}

// CR LF shrinks to one blank, so "a\r\nb\tc" becomes "a b c" and the result is at most as long as
// the text.
std::string oneLine(std::string_view text) {
    if (isOneLine(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (c == '\r' || c == '\n' || c == '\t') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Counts characters, not bytes: "Tür" has 4 bytes but 3 characters, so a width of 5 adds two
// blanks. A text at or over the width comes back whole; nothing is cut.
std::string padRight(std::string_view utf8, std::size_t width) {
    std::string out(utf8);
    std::size_t n = isAscii(utf8) ? utf8.size() : utf8Length(utf8);
    if (n < width) out.append(width - n, ' ');
    return out;
}

namespace {

// Code point -> OEM byte for every character of the ANSI code page beyond
// ASCII, sorted by code point.
struct OemEntry {
    std::uint32_t cp;
    char oem;
};

// The bytes E2 82 AC give 0x20AC. An empty text or a sequence that cannot be read gives 0, which
// oemTable leaves out.
std::uint32_t firstCodePoint(const std::string& utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    if (utf8.empty()) return 0;
    if (p[0] < 0x80) return p[0];
    if (p[0] >= 0xE0 && utf8.size() >= 3) return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    if (p[0] >= 0xC0 && utf8.size() >= 2) return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    return 0;
}

const std::vector<OemEntry>& oemTable() {
    static const std::vector<OemEntry> table = [] {
        std::vector<OemEntry> t;
        for (int b = 0x80; b <= 0xFF; ++b) {
            std::string ch = decode(std::string(1, static_cast<char>(b)), CodePage::CP1252);
            if (ch == "?" && b != '?') continue;
            std::uint32_t cp = firstCodePoint(ch);
            if (cp < 0x80) continue;
            t.push_back(OemEntry{cp, encode(ch, CodePage::CP850)[0]});
        }
        // toOem finds its entries by binary search, which needs this order.
        std::sort(t.begin(), t.end(), [](const OemEntry& a, const OemEntry& b) { return a.cp < b.cp; });
        return t;
    }();
    return table;
}

}  // namespace

std::string toOem(std::string_view text) {
    // A character no file may hold (a control character) becomes U+FFFD,
    // which neither code page has: '?'.
    std::string filtered;
    const std::string_view utf8 = fileText(text, filtered);
    std::string out(utf8.size(), '\0');
    std::size_t o = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    const auto& table = oemTable();
    for (std::size_t i = 0; i < n;) {
        // runs of ASCII go over as they are in one piece
        const std::size_t run = asciiPrefix(utf8.substr(i));
        std::memcpy(out.data() + o, p + i, run);
        o += run;
        i += run;
        if (i == n) break;
        const unsigned char c = p[i];
        std::uint32_t cp = 0;
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        bool ok = len != 0 && i + len <= n;
        if (ok) {
            cp = c & (0x7Fu >> len);
            for (std::size_t k = 1; k < len; ++k) {
                if ((p[i + k] & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (p[i + k] & 0x3Fu);
            }
        }
        if (!ok) {
            out[o++] = '?';
            ++i;
            continue;
        }
        auto it = std::lower_bound(table.begin(), table.end(), cp,
                                   [](const OemEntry& e, std::uint32_t v) { return e.cp < v; });
        out[o++] = it != table.end() && it->cp == cp ? it->oem : '?';
        i += len;
    }
    out.resize(o);
    return out;
}

bool containsHeading(std::string_view text) {
    // "Position-Nr." in any letter case: look at each "-" only.
    static constexpr std::string_view kUpper = "POSITION-NR.";
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t k = text.find('-', 8); k != std::string_view::npos; k = text.find('-', k + 1)) {
        // "-NR." needs four characters from the hyphen on. Later hyphens have even less room, so
        // the search can end; this also keeps the comparison below inside the text.
        if (k + 4 > text.size()) return false;
        std::size_t b = k - 8, i = 0;
        while (i < kUpper.size() && up(text[b + i]) == kUpper[i]) ++i;
        if (i == kUpper.size()) return true;
    }
    return false;
}

}  // namespace lv::gen
