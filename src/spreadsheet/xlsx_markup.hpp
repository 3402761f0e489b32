#pragma once
// The markup of an .xlsx package as the writer produces it: the parts' XML
// (escaped text, numbers, attributes, cell references, names of borders and
// alignments) and a part streamed into the zip in pieces. Inline: a big
// sheet spends its time here.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/file_text.hpp"
#include "platform/timeutil.hpp"
#include "spreadsheet/detail/workbook_impl.hpp"
#include "spreadsheet/xlsx_text.hpp"
#include "spreadsheet/zip_writer.hpp"

namespace lv::xl::markup {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
// A cell holds at most this many UTF-16 units of text.
constexpr std::size_t kMaxCellUnits = 32767;
// The width the default font's digit takes, and the padding a column adds,
// in pixels: a width in characters is stored as the spreadsheet
// applications compute it, so every program shows the same columns.
constexpr double kDigitPixels = 7.0, kPaddingPixels = 5.0;
constexpr double kDefaultColumnWidth = 8.43;
constexpr int kDefaultRowPoints = 15;

inline std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Text and attribute values: the filter decides which characters may stand
// in the file, then XML's own escapes.
inline void appendXml(std::string& out, std::string_view text) {
    std::string safe;
    const std::string_view t = fileText(text, safe);
    std::size_t plain = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char* esc = nullptr;
        switch (t[i]) {
        case '&': esc = "&amp;"; break;
        case '<': esc = "&lt;"; break;
        case '>': esc = "&gt;"; break;
        case '"': esc = "&quot;"; break;
        default: continue;
        }
        out.append(t, plain, i - plain);
        out += esc;
        plain = i + 1;
    }
    out.append(t, plain, t.size() - plain);
}

// The shortest text that reads back to the same double, whatever the
// process locale says.
inline void appendNumber(std::string& out, double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

inline void appendInt(std::string& out, long long v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

inline void appendAttr(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    appendXml(out, value);
    out += '"';
}
inline void appendAttr(std::string& out, std::string_view name, long long value) {
    out += ' ';
    out += name;
    out += "=\"";
    appendInt(out, value);
    out += '"';
}
inline void appendNumberAttr(std::string& out, std::string_view name, double value) {
    out += ' ';
    out += name;
    out += "=\"";
    appendNumber(out, value);
    out += '"';
}

// The column letters and row of a cell, "C158".
inline void appendRef(std::string& out, int row, int col) {
    char letters[4];
    int n = 0;
    for (int c = col; c > 0; c = (c - 1) / 26) letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0) out += letters[--n];
    appendInt(out, row);
}

// The escape a workbook cell has for a character XML cannot carry: its
// UTF-16 unit as "_xHHHH_". Noncharacters are not text at all and are
// replaced instead: a spreadsheet program that reads them back stops there.
inline bool cellEscape(std::string& out, char32_t cp) {
    if (cp >= 0x20) return false;
    static const char hex[] = "0123456789ABCDEF";
    out += "_x00";
    out += hex[cp >> 4];
    out += hex[cp & 0xF];
    out += '_';
    return true;
}

inline std::size_t utf16Units(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) ++n;  // a lead or ASCII byte starts a character
        if (c >= 0xF0) ++n;           // beyond the BMP: a surrogate pair
    }
    return n;
}

inline bool startsOrEndsWithSpace(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return !s.empty() && (space(s.front()) || space(s.back()));
}

// Whether a sheet name must be quoted in a reference.
inline bool needsQuotes(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return true;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (!(u >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '.'))
            return true;
    }
    return false;
}

inline std::string sheetReference(const std::string& name) {
    if (!needsQuotes(name)) return name;
    std::string out = "'";
    for (char c : name) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

inline std::string rgbText(std::uint32_t rgb) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s = "FF";
    for (int shift = 20; shift >= 0; shift -= 4) s += hex[(rgb >> shift) & 0xF];
    return s;
}

// A column width in characters as the file stores it (whole pixels of the
// default font, in 1/256 of a character).
inline double storedWidth(double w) {
    const double pixels = w < 1 ? std::floor(w * (kDigitPixels + kPaddingPixels) + 0.5)
                                : std::floor(w * kDigitPixels + 0.5) + kPaddingPixels;
    return std::floor(pixels / kDigitPixels * 256.0) / 256.0;
}

inline const char* borderName(const Border& b) {
    if (b.lineStyle == LineStyle::None) return nullptr;
    const bool medium = b.weight == BorderWeight::Medium || b.weight == BorderWeight::Thick;
    switch (b.lineStyle) {
    case LineStyle::Dash: return medium ? "mediumDashed" : "dashed";
    case LineStyle::Dot: return "dotted";
    case LineStyle::Double: return "double";
    case LineStyle::DashDot: return medium ? "mediumDashDot" : "dashDot";
    case LineStyle::DashDotDot: return medium ? "mediumDashDotDot" : "dashDotDot";
    case LineStyle::SlantDashDot: return "slantDashDot";
    default: break;
    }
    switch (b.weight) {
    case BorderWeight::Hairline: return "hair";
    case BorderWeight::Medium: return "medium";
    case BorderWeight::Thick: return "thick";
    default: return "thin";
    }
}

inline const char* alignName(HAlign a) {
    switch (a) {
    case HAlign::Left: return "left";
    case HAlign::Center: return "center";
    case HAlign::Right: return "right";
    case HAlign::General: break;
    }
    return nullptr;
}

inline std::string w3cTime(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Streams one part into the package in pieces: the sheets of a big
// conversion are far larger than what is worth holding.
class Part {
public:
    Part(ZipWriter& zip, std::string name) : zip_(zip) {
        zip_.beginPart(std::move(name));
        out.reserve(kPiece + 4096);
        out += kXmlDeclaration;
    }
    void piece() {
        if (out.size() >= kPiece) send();
    }
    void end() {
        send();
        zip_.endPart();
    }
    std::string out;

private:
    static constexpr std::size_t kPiece = std::size_t{256} << 10;
    ZipWriter& zip_;
    void send() {
        zip_.write(out);
        out.clear();
    }
};

}  // namespace lv::xl::markup
