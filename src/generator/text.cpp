#include "generator/text.hpp"

#include "platform/codepage.hpp"

namespace lv::gen {

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string oneLine(std::string_view text) {
    bool plain = true;
    for (char c : text)
        if (c == '\r' || c == '\n' || c == '\t') {
            plain = false;
            break;
        }
    if (plain) return std::string(text);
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

std::string trimBlanks(std::string_view text) { return std::string(trimView(text)); }

std::string_view trimView(std::string_view text) {
    auto isTrim = [](unsigned char c) { return c <= ' ' || c == 0x7F; };
    std::size_t b = 0, e = text.size();
    while (b < e && isTrim(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && isTrim(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

std::string padRight(std::string_view utf8, std::size_t width) {
    std::string out(utf8);
    std::size_t n = isAscii(utf8) ? utf8.size() : utf8Length(utf8);
    if (n < width) out.append(width - n, ' ');
    return out;
}

std::string throughAnsi(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    return decode(encode(utf8, CodePage::CP1252), CodePage::CP1252); }

bool containsHeading(std::string_view text) {
    // "Position-Nr." in any letter case: look at each "-" only.
    static constexpr std::string_view kUpper = "POSITION-NR.";
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t k = text.find('-', 8); k != std::string_view::npos; k = text.find('-', k + 1)) {
        if (k + 4 > text.size()) return false;
        std::size_t b = k - 8, i = 0;
        while (i < kUpper.size() && up(text[b + i]) == kUpper[i]) ++i;
        if (i == kUpper.size()) return true;
    }
    return false;
}

bool containsNoCase(std::string_view text, std::string_view needle) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (needle.empty()) return true;
    if (text.size() < needle.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && up(text[i + k]) == up(needle[k])) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

}  // namespace lv::gen
