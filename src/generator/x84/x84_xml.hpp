#pragma once
// XML text for the .x84: escaping for text and attribute values (after the
// file text filter) and the indented lines that open and close an element.
// Inline: the writer spends most of its time here.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "generator/text.hpp"
#include "platform/file_text.hpp"

namespace lv::x84 {

constexpr int kIndent = 2;  // blanks per level of elements

// The bytes that do not stand for themselves in XML text (and, with '"' and
// tab, in an attribute value), once the text holds file characters only.
struct Specials {
    bool text[256] = {}, attribute[256] = {};
    constexpr Specials() {
        text[static_cast<int>('\n')] = text[static_cast<int>('\r')] = true;
        text[static_cast<int>('&')] = text[static_cast<int>('<')] = text[static_cast<int>('>')] = true;
        for (int c = 0; c < 256; ++c) attribute[c] = text[c];
        attribute[static_cast<int>('"')] = attribute[static_cast<int>('\t')] = true;
    }
};
constexpr Specials kSpecials;

// Eight bytes looked at at once: texts are most of the file.
constexpr std::uint64_t kOnes = 0x0101010101010101, kTops = 0x8080808080808080;
inline std::uint64_t wordAt(std::string_view text, std::size_t i) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    return w;
}
// Whether a byte of w is below n (at most 0x80): such a byte borrows in the
// subtraction and sets its top bit, which no byte from 0x80 up lets
// through; a borrow only ever runs on from such a byte.
constexpr bool anyBelow(std::uint64_t w, std::uint64_t n) { return ((w - n * kOnes) & ~w & kTops) != 0; }
// Whether a byte of w is c.
constexpr bool anyEqual(std::uint64_t w, std::uint64_t c) { return anyBelow(w ^ (c * kOnes), 1); }
// Whether a byte of w may need escaping ('<' and '>' differ in one bit only;
// a tab, which needs none, is looked at anyway).
constexpr bool maySpecial(std::uint64_t w, bool attribute) {
    return anyBelow(w, 0x20) || anyEqual(w, '&') || anyEqual(w | (0x02 * kOnes), '>') ||
           (attribute && anyEqual(w, '"'));
}

inline void appendEscaped(std::string& out, std::string_view text, bool attribute) {
    // What XML forbids (a control character, U+FFFE, U+FFFF, a byte that is
    // not UTF-8) becomes U+FFFD first; only &, <, > and " are left to escape.
    std::string filtered;
    text = fileText(text, filtered);
    // Most values need no escaping: the runs between the characters that do
    // go on in one piece.
    const bool* special = attribute ? kSpecials.attribute : kSpecials.text;
    std::size_t plain = 0;  // where the run not yet written begins
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Eight plain bytes are passed over at once.
        while (i + 8 <= text.size() && !maySpecial(wordAt(text, i), attribute)) i += 8;
        if (i == text.size()) break;
        const char c = text[i];
        if (!special[static_cast<unsigned char>(c)]) continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // Left after the filter: a line feed or carriage return (values
        // are on one line by now, so only an ID from the tender can hold
        // one) and, in an attribute, a tab. A reader would turn them
        // into blanks, or CR LF into LF: written as references, they
        // read back as they are.
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: break;
        }
    }
    out.append(text, plain, text.size() - plain);
}

// Whether the text holds a byte below 0x20 (a break, a tab or another
// control character).
inline bool hasControl(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8)
        if (anyBelow(wordAt(text, i), 0x20)) return true;
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20) return true;
    return false;
}

// The text on one line: itself, unless it holds a break or tab.
inline bool needsOneLine(std::string_view text) { return hasControl(text) && !gen::isOneLine(text); }

inline void appendOpen(std::string& out, int depth, std::string_view tag, std::string_view attributes = {}) {
    out.append(static_cast<std::size_t>(depth * kIndent), ' ');
    out += '<';
    out += tag;
    out += attributes;
    out += ">\n";
}

inline void appendClose(std::string& out, int depth, std::string_view tag) {
    out.append(static_cast<std::size_t>(depth * kIndent), ' ');
    out += "</";
    out += tag;
    out += ">\n";
}

inline std::string escaped(std::string_view text, bool attribute) {
    std::string out;
    appendEscaped(out, text, attribute);
    return out;
}

}  // namespace lv::x84
