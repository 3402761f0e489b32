#include "converter/gaeb2000/tagged_text.hpp"

#include <algorithm>
#include <cstring>

#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "platform/text.hpp"
#include "converter/gaeb2000/rtf.hpp"

namespace lv::gaeb2000 {

namespace {

// Byte offset after n characters from `pos` (or the end of the text).
std::size_t advanceChars(std::string_view s, std::size_t pos, std::size_t n) {
    // Bytes of the form 10xxxxxx continue a character and are stepped over with it. An n past the
    // end stops at the end of the text.
    for (std::size_t k = 0; k < n && pos < s.size(); ++k) {
        ++pos;
        while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
    }
    return pos;
}

}  // namespace

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t charCount(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// With the mask "224", "01020030" becomes "01.020030" and then "01.02.0030". The last mask digit
// is the position level and adds no separator. p also counts the separators already inserted,
// which is why each level adds its digit plus one.
std::string format(std::string_view number, std::string_view maske, bool checkLength) {
    if (number.empty() || maske.empty()) return {};
    std::string d(number);
    std::size_t p = 0;  // 1-based character position of the next separator
    for (std::size_t k = 0; k + 1 < maske.size(); ++k) {
        if (!isDigit(maske[k]))
            throw EConvertError("'" + std::string(1, maske[k]) + "' ist kein gültiger ganzzahliger Wert");
        p += static_cast<std::size_t>(maske[k] - '0') + 1;
        // With checkLength, a separator needs all characters before it to be present: the area
        // "01" under "224" gets the first one, but not the second, which would need five
        // characters.
        if (checkLength && charCount(d) < p - 1) continue;
        // before character p, or appended when p lies past the end
        d.insert(advanceChars(d, 0, p - 1), 1, '.');
    }
    return d;
}

}  // namespace

void splitLines(std::string_view t, LineStore& to) {
    const std::size_t n = t.size();
    to.reserve(countByte(t, '\n') + 1);
    // The line ends are found with memchr. The next LF is kept while lone
    // CRs end the lines before it, so that no byte is searched twice.
    auto find = [&](std::size_t from, std::size_t end, char c) {
        const void* p = std::memchr(t.data() + from, c, end - from);
        return p ? static_cast<std::size_t>(static_cast<const char*>(p) - t.data()) : end;
    };
    std::size_t lf = n ? find(0, n, '\n') : 0;
    for (std::size_t i = 0; i < n;) {
        if (lf < i) lf = find(i, n, '\n');
        const std::size_t e = find(i, lf, '\r');  // the line is [i, e)
        to.append(std::string(t.substr(i, e - i)));
        i = e + 1;
        if (e + 1 < n && t[e] == '\r' && t[e + 1] == '\n') ++i;
    }
}

std::string_view leftChars(std::string_view s, std::size_t n) { return s.substr(0, advanceChars(s, 0, n)); }

std::string DeleteLineKey(std::string_view textkey, std::string_view textline) {
    const std::size_t at = findAsciiNoCase(textline, textkey);
    if (textkey.empty() || at == std::string_view::npos) return std::string(textline);
    std::string r;
    r.reserve(textline.size() - textkey.size());
    r.append(textline.substr(0, at)).append(textline.substr(at + textkey.size()));
    return r;
}

// The width includes the key, as the first cut comes before its removal: with width 10,
// "[ab]12345678[end]" is cut to "[ab]123456" and gives "123456".
std::string KeyValue(std::string_view line, std::string_view key, std::size_t width) {
    auto cut = [&](std::string_view s) { return width ? leftChars(s, width) : s; };
    std::string v = DeleteLineKey(key, cut(line));
    v = DeleteLineKey("[end]", cut(v));
    return std::string(cut(v));
}

std::string FormatBereich(std::string_view bereich, std::string_view maske) { return format(bereich, maske, true); }

std::string FormatPosition(std::string_view position, std::string_view maske) { return format(position, maske, false); }

std::optional<double> localeNumber(std::string_view t, char decimal) {
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= 32) t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32) t.remove_suffix(1);
    if (t.empty() || t.size() > 200) return std::nullopt;
    std::string c;
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-') c += t[i++];
    std::size_t digits = 0;
    while (i < t.size() && isDigit(t[i])) c += t[i++], ++digits;
    if (i < t.size() && t[i] == decimal) {
        c += '.';
        ++i;
        while (i < t.size() && isDigit(t[i])) c += t[i++], ++digits;
    }
    if (!digits) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        c += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) c += t[i++];
        std::size_t e = 0;
        while (i < t.size() && isDigit(t[i])) c += t[i++], ++e;
        if (!e) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    return decimalNumber(c);
}

double StrToFloat(std::string_view text, char decimal) {
    if (auto v = localeNumber(text, decimal)) return *v;
    throw EConvertError("'" + std::string(leftChars(text, 100)) + "' ist kein gültiger Gleitkommawert");
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::size_t at = s.find(from);
    if (from.empty() || at == std::string::npos) return;
    std::string r;
    r.reserve(s.size());
    std::size_t copied = 0;
    // The search goes on behind the match in the old text, so inserted text is not searched again,
    // even when `to` contains `from`.
    for (; at != std::string::npos; at = s.find(from, at + from.size())) {
        r.append(s, copied, at - copied).append(to);
        copied = at + from.size();
    }
    r.append(s, copied, std::string::npos);
    s.swap(r);
}

std::string cleanLongText(std::string t) {
    if (t.find("{\\pict") != std::string::npos) t = removePictureGroups(t);
    std::size_t lead = 0;
    while (t.compare(lead, 2, "\r\n") == 0) lead += 2;
    t.erase(0, lead);
    replaceAll(t, "\\tab", "");
    replaceAll(t, "\t", "");
    // One search up front spares texts without the marker the twenty passes that follow.
    if (t.find("TB") != std::string::npos)
        for (int n = 61; n <= 80; ++n) replaceAll(t, "TB" + std::to_string(n), "");
    if (t.find("Feld") != std::string::npos)
        for (int n = 61; n <= 80; ++n) replaceAll(t, "Feld" + std::to_string(n), "");
    if (t.find("&#") != std::string::npos) {
        replaceAll(t, "&#91;", "[");
        replaceAll(t, "&#93;", "]");
        replaceAll(t, "&#128;", "Euro");
    }
    return t;
}

// width must be at least 1, otherwise pos would not move. With width 5, "ab cd ef" gives the row
// "ab ", with its trailing blank, and the rest "cd ef". Leading blanks are trimmed only from the
// finished row, so they still count towards its width.
Wrapped wrapAtBlanks(std::string_view line, std::size_t width) {
    Wrapped w;
    std::vector<std::string_view>& rows = w.rows;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = advanceChars(line, pos, width);
        if (end >= line.size()) break;  // not more than `width` characters left
        const std::string_view head = line.substr(pos, end - pos);
        const std::size_t blank = head.rfind(' ');
        const std::size_t cut = blank == std::string_view::npos ? end : pos + blank + 1;
        rows.push_back(trimLeftControls(line.substr(pos, cut - pos)));
        pos = cut;
    }
    w.rest = trimLeftControls(line.substr(pos));
    return w;
}

// Blanks play no part in the choice of the cut, so words may be split. width must be at least 1
// for the loop to advance.
std::vector<std::string_view> cutIntoPieces(std::string_view line, std::size_t width) {
    std::vector<std::string_view> rows;
    if (line.empty()) return rows;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t end = advanceChars(line, pos, width);
        rows.push_back(trimLeftControls(line.substr(pos, end - pos)));
        pos = end;
    }
    return rows;
}

}  // namespace lv::gaeb2000
