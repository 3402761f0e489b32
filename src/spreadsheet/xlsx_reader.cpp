// Reading .xlsx workbooks (ours, LibreOffice Calc's, Excel's) into the
// in-memory workbook: styles from their part, the sheets through the reading
// core's sheet reader (streamed, so memory stays at the size of the model,
// not of the XML), formulas with their cached results.
#include "spreadsheet/xlsx_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "spreadsheet/detail/workbook_impl.hpp"
#include "spreadsheet/detail/workbook_sink.hpp"
#include "spreadsheet/numfmt.hpp"
#include "spreadsheet/tender_properties.hpp"
#include "spreadsheet/xlsx_package.hpp"
#include "spreadsheet/xlsx_sheet.hpp"

namespace lv::xl {

namespace {

// ---------------------------------------------------------------- helpers

bool is(const char* n, const char* want) { return std::strcmp(localName(n), want) == 0; }

// ---------------------------------------------------------------- shared formulas

bool refChar(char c) {
    // Bytes from 0x80 up count as name characters, so the bytes of a non-ASCII letter in a name
    // such as Größe don't split the word.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The formula of a cell that shares the master's formula: relative references
// move by the distance between the cells, $-anchored parts stay.
std::string shiftFormula(const std::string& f, int dRow, int dCol) {
    // One pass from left to right: quoted text and whole words are copied unchanged, and a word
    // that reads as a cell reference is rebuilt at its new place. The two ends of a range such as
    // A1:B2 are shifted one after the other, because the colon is no name character.
    std::string out;
    std::size_t i = 0, n = f.size();
    while (i < n) {
        char c = f[i];
        if (c == '"' || c == '\'') {  // text literal or quoted sheet name
            std::size_t j = i + 1;
            while (j < n) {
                // A doubled quote inside the quotes stands for the character itself and doesn't
                // end the text: in 'Paul''s' the scan runs on to the last quote.
                if (f[j] == c) {
                    if (j + 1 < n && f[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Takes in the closing quote. Without one, j is already n, and the min keeps it there,
            // so the rest of the formula is copied as text.
            j = std::min(j + 1, n);
            out.append(f, i, j - i);
            i = j;
            continue;
        }
        // A reference can't begin in the middle of a word. In 1E5 the 1 is copied first, then the
        // E because a name character precedes it, so E5 is not mistaken for a cell.
        if ((i > 0 && refChar(f[i - 1])) || !(c == '$' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            out += c;
            ++i;
            continue;
        }
        // try: [$]letters[$]digits, not followed by a name character, "(" or "!"
        std::size_t j = i;
        bool colAbs = false, rowAbs = false;
        if (f[j] == '$') colAbs = true, ++j;
        std::size_t ls = j;
        while (j < n && ((f[j] >= 'A' && f[j] <= 'Z') || (f[j] >= 'a' && f[j] <= 'z'))) ++j;
        std::size_t le = j;
        if (j < n && f[j] == '$') rowAbs = true, ++j;
        std::size_t ds = j;
        while (j < n && f[j] >= '0' && f[j] <= '9') ++j;
        std::size_t de = j;
        // One to three letters and at least one digit are needed. The character after them decides
        // the rest: LOG10( is a function, Q1! a sheet name, and A1_x a longer name, so none of
        // them may be shifted.
        bool ok = le > ls && le - ls <= 3 && de > ds && (j >= n || (!refChar(f[j]) && f[j] != '(' && f[j] != '!'));
        int col = 0;
        long row = 0;
        if (ok) {
            col = columnNumber(std::string_view(f).substr(ls, le - ls));
            row = rowNumber(std::string_view(f).substr(ds, de - ds));
            ok = col >= 1 && col <= Worksheet::kMaxCols && row >= 1;
        }
        // Copying starts at i + 1, so at least one character is consumed, even a lone $, and the
        // loop moves on.
        if (!ok) {
            // a name or function: copy the whole word
            std::size_t k = i + 1;
            while (k < n && refChar(f[k])) ++k;
            out.append(f, i, k - i);
            i = k;
            continue;
        }
        // With dRow 2 and dCol 1, $B3 becomes $B5 and B$3 becomes C$3.
        if (!colAbs) col += dCol;
        if (!rowAbs) row += dRow;
        // A reference pushed off the sheet has no address left: A1 moved up by one row would be
        // row 0, so #REF! takes its place, without any $ signs.
        if (col < 1 || col > Worksheet::kMaxCols || row < 1 || row > Worksheet::kMaxRows) {
            out += "#REF!";
        } else {
            if (colAbs) out += '$';
            out += columnName(col);
            if (rowAbs) out += '$';
            out += std::to_string(row);
        }
        i = j;
    }
    return out;
}

// ---------------------------------------------------------------- styles

struct CellFormat {
    std::string numberFormat;  // file notation, "" General
    Style style;               // everything, when styles are read in full
};

// The palette index of a colour. The chart colours 17-32 repeat colours found
// elsewhere in the palette, so they are the last choice.
int paletteIndexOf(std::uint32_t rgb) {
    // Only an exact match counts. The first pass leaves out 17 to 32, the second tries just those,
    // and 0 means that no palette entry has this colour.
    for (int i = 1; i <= 56; ++i)
        if ((i < 17 || i > 32) && paletteRgb(i) == rgb) return i;
    for (int i = 17; i <= 32; ++i)
        if (paletteRgb(i) == rgb) return i;
    return 0;
}

// A colour element (rgb="FFRRGGBB", indexed="n"): its RGB and, when it has
// one, its palette index (indexed colours keep theirs exactly). False when
// automatic or a theme colour.
bool colorOf(pugi::xml_node c, std::uint32_t& rgb, int* index = nullptr) {
    if (!c) return false;
    if (pugi::xml_attribute a = c.attribute("rgb")) {
        std::string s = a.value();
        // Drops the two leading alpha digits: FF1F4E79 becomes 1F4E79. A value that doesn't come
        // down to six characters is refused below.
        if (s.size() == 8) s = s.substr(2);
        unsigned v = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
        // A false result leaves rgb and index untouched, so callers may set their defaults
        // beforehand. An unusable rgb attribute ends the search; indexed is not tried after it.
        if (r.ec != std::errc() || s.size() != 6) return false;
        rgb = v;
        if (index) *index = paletteIndexOf(rgb);
        return true;
    }
    if (pugi::xml_attribute a = c.attribute("indexed")) {
        int idx = a.as_int(-1);
        // File indices 8 to 63 are the palette entries 1 to 56, shifted by 7: file index 10 is
        // entry 3. Taking the entry from the index keeps it exact even where two entries share one
        // colour.
        if (idx >= 8 && idx <= 63) {
            rgb = paletteRgb(idx - 7);
            if (index) *index = idx - 7;
            return true;
        }
        // File indices 0 to 7 lie before the shifted range, so their RGB comes from this table and
        // their palette entry from a search by colour. Indices of 64 and more fall through to
        // false.
        static const std::uint32_t first8[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                               0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
        if (idx >= 0 && idx < 8) {
            rgb = first8[idx];
            if (index) *index = paletteIndexOf(rgb);
            return true;
        }
    }
    return false;
}

// A border side of the file as the line style and weight of BorderAround.
Border borderOf(pugi::xml_node b) {
    Border out;
    if (!b) return out;
    std::string st = b.attribute("style").value();
    if (st.empty() || st == "none") return out;
    struct Kind {
        const char* name;
        LineStyle lineStyle;
        BorderWeight weight;
    };
    using L = LineStyle;
    using W = BorderWeight;
    static const Kind kinds[] = {
        {"thin", L::Continuous, W::Thin},
        {"hair", L::Continuous, W::Hairline},
        {"medium", L::Continuous, W::Medium},
        {"thick", L::Continuous, W::Thick},
        {"dashed", L::Dash, W::Thin},
        {"mediumDashed", L::Dash, W::Medium},
        {"dotted", L::Dot, W::Thin},
        {"double", L::Double, W::Thick},
        {"dashDot", L::DashDot, W::Thin},
        {"mediumDashDot", L::DashDot, W::Medium},
        {"dashDotDot", L::DashDotDot, W::Thin},
        {"mediumDashDotDot", L::DashDotDot, W::Medium},
        {"slantDashDot", L::SlantDashDot, W::Medium},
    };
    out.lineStyle = L::Continuous;
    out.weight = W::Thin;
    for (const Kind& k : kinds) {
        if (st == k.name) {
            out.lineStyle = k.lineStyle;
            out.weight = k.weight;
        }
    }
    std::uint32_t rgb;
    int index = 0;
    if (colorOf(childElement(b, "color"), rgb, &index)) out.colorIndex = static_cast<std::uint8_t>(index);
    return out;
}

std::vector<CellFormat> readStyles(Package& pkg, const std::string& part, bool full) {
    std::vector<CellFormat> xfs;
    if (part.empty() || !pkg.has(part)) return xfs;
    pugi::xml_document doc;
    parsePart(pkg, part, doc);
    pugi::xml_node ss = childElement(doc, "styleSheet");
    std::unordered_map<int, std::string> custom;
    for (pugi::xml_node f : childElement(ss, "numFmts").children())
        if (f.type() == pugi::node_element && is(f.name(), "numFmt"))
            custom[f.attribute("numFmtId").as_int(-1)] = f.attribute("formatCode").value();

    struct Font {
        bool bold = false;
        std::int64_t color = -1;
    };
    std::vector<Font> fonts;
    std::vector<std::uint8_t> fills;
    std::vector<std::array<Border, 4>> borders;
    if (full) {
        for (pugi::xml_node f : childElement(ss, "fonts").children()) {
            if (f.type() != pugi::node_element) continue;
            Font font;
            if (pugi::xml_node b = childElement(f, "b")) {
                std::string v = b.attribute("val").value();
                font.bold = v.empty() || v == "1" || v == "true";
            }
            std::uint32_t rgb;
            if (colorOf(childElement(f, "color"), rgb)) font.color = rgbToBgr(rgb);
            fonts.push_back(font);
        }
        for (pugi::xml_node f : childElement(ss, "fills").children()) {
            if (f.type() != pugi::node_element) continue;
            pugi::xml_node p = childElement(f, "patternFill");
            std::uint32_t rgb;
            int index = 0;
            std::string pattern = p.attribute("patternType").value();
            fills.push_back(pattern == "solid" && colorOf(childElement(p, "fgColor"), rgb, &index)
                                ? static_cast<std::uint8_t>(index)
                                : 0);
        }
        for (pugi::xml_node b : childElement(ss, "borders").children()) {
            if (b.type() != pugi::node_element) continue;
            borders.push_back({borderOf(childElement(b, "left")), borderOf(childElement(b, "right")),
                               borderOf(childElement(b, "top")), borderOf(childElement(b, "bottom"))});
        }
    }
    for (pugi::xml_node xf : childElement(ss, "cellXfs").children()) {
        if (xf.type() != pugi::node_element || !is(xf.name(), "xf")) continue;
        CellFormat cf;
        int id = xf.attribute("numFmtId").as_int(0);
        auto it = custom.find(id);
        cf.numberFormat = it != custom.end() ? it->second : builtinNumberFormat(id);
        if (cf.numberFormat == "General" || cf.numberFormat == "general") cf.numberFormat.clear();
        cf.style.numberFormat = cf.numberFormat;
        if (full) {
            std::size_t fi = xf.attribute("fontId").as_uint(0);
            if (fi < fonts.size()) {
                cf.style.bold = fonts[fi].bold;
                cf.style.fontColor = fonts[fi].color;
            }
            std::size_t fl = xf.attribute("fillId").as_uint(0);
            if (fl < fills.size()) cf.style.fillIndex = fills[fl];
            std::size_t bi = xf.attribute("borderId").as_uint(0);
            if (bi < borders.size()) {
                cf.style.left = borders[bi][0];
                cf.style.right = borders[bi][1];
                cf.style.top = borders[bi][2];
                cf.style.bottom = borders[bi][3];
            }
            std::string h = childElement(xf, "alignment").attribute("horizontal").value();
            cf.style.align = h == "left"     ? HAlign::Left
                             : h == "center" ? HAlign::Center
                             : h == "right"  ? HAlign::Right
                                             : HAlign::General;
        }
        xfs.push_back(std::move(cf));
    }
    return xfs;
}

// ---------------------------------------------------------------- worksheets

bool isErrorText(const std::string& t) {
    // The whole text must match, so a sentence that merely contains #REF! remains text.
    static const char* const errors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
    for (const char* e : errors)
        if (t == e) return true;
    return false;
}

// The in-memory workbook as the sink of the sheet reader.
class WorkbookSink : public SheetSink {
public:
    WorkbookSink(const std::string& path, Workbook& workbook, Worksheet& sheet, const std::vector<CellFormat>& formats,
                 bool fullSheet)
        : path_(path), wb(&workbook), ws(&sheet), xfs(&formats), full(fullSheet) {}

    void row(int r, const char** atts) override {
        if (!full) return;
        // A row without outlineLevel counts as level 0 and is not grouped.
        long level = parseFileInteger(attributeOf(atts, "outlineLevel"), 0);
        if (level > 0) {
            Range rg = ws->rows(r, r);
            // The level is rebuilt by repeated grouping: level 3 groups the row three times. The
            // cap of 7 also keeps a huge number in the file from running the loop endlessly.
            for (long k = 0; k < std::min(level, 7L); ++k) rg.group();
        }
    }

    void cell(const CellEvent& c) override {
        // The position comes first because bad() names the current cell in its message, and
        // reading the value below may call it.
        row_ = c.row;
        col_ = c.col;
        styleIdx = c.style;
        // The formula is settled before the value, since cachedValue treats texts differently when
        // they are the result of a formula.
        std::string formula = formulaOf(c);
        Value v = cachedValue(c, !formula.empty());
        const CellFormat* cf = nullptr;
        if (styleIdx < 0 && full) styleIdx = 0;  // a cell without style has the default one, not its column's
        // A style number outside the list leaves cf null, and the cell keeps its content without a
        // format.
        if (styleIdx >= 0 && static_cast<std::size_t>(styleIdx) < xfs->size())
            cf = &(*xfs)[static_cast<std::size_t>(styleIdx)];
        if (!formula.empty()) {
            ws->setFormula(row_, col_, "=" + formula, v);
        } else {
            switch (v.type) {
            case ValueType::Number: ws->setNumber(row_, col_, v.number); break;
            case ValueType::Text: ws->setText(row_, col_, v.text); break;
            case ValueType::Bool: ws->setBool(row_, col_, v.number != 0); break;
            case ValueType::Error: ws->setError(row_, col_, v.text); break;
            case ValueType::Empty: break;
            }
        }
        if (!cf) return;
        // The switch above writes nothing for an empty value, so a cell exists here only through a
        // formula or a value.
        bool exists = !formula.empty() || v.type != ValueType::Empty;
        if (full) {
            // An empty cell in the default style carries no information and is not created. One
            // with, say, just a border is, or the border would be lost.
            if (!exists && cf->style == Style{}) return;
            applyStyle(cf->style);
        } else if (!cf->numberFormat.empty() && exists) {
            ws->cells(row_, col_).numberFormat(cf->numberFormat);
        }
    }

    // In values-only reading, column widths, window settings and page setup are not requested, so
    // sheetElement is not called for them by the sheet reader.
    bool wantsSheetElements() const override { return full; }

private:
    [[noreturn]] void bad(const std::string& detail) const {
        damagedXlsx(path_, "Blatt \"" + ws->name() + "\", Zelle " + a1(row_, col_) + ": " + detail);
    }

    // The cell's formula without "="; empty when it has none to keep.
    std::string formulaOf(const CellEvent& c) {
        if (!c.hasFormula || c.formulaType == "dataTable") return {};  // what-if tables: keep only the values
        // The cell with the formula text is the master and is remembered under its shared index;
        // later cells carry the index alone. If the master C2 holds A2*B2, the cell C5 lies three
        // rows below and gets A5*B5. The master has to come first in the stream, and a new text
        // under the same index replaces the old one.
        if (c.formulaType == "shared" && c.sharedFormula >= 0) {
            if (!c.formula.empty()) {
                shared[c.sharedFormula] = {std::string(c.formula), c.row, c.col};
                return std::string(c.formula);
            }
            auto it = shared.find(c.sharedFormula);
            if (it == shared.end()) return {};  // no master known: keep the cached value
            return shiftFormula(it->second.formula, c.row - it->second.row, c.col - it->second.col);
        }
        return std::string(c.formula);
    }

    Value cachedValue(const CellEvent& c, bool hasFormula) const {
        Value v;
        // Without a stored value the result stays Empty, which is also right for a formula that
        // was never calculated.
        if (!c.hasValue) return v;
        switch (c.kind) {
        case CellKind::SharedText:
        case CellKind::InlineText:
            v.type = ValueType::Text;
            v.text = std::string(c.value);
            break;
        case CellKind::FormulaText:
            v.text = std::string(c.value);
            // Writers that cannot store an error result (libxlsxwriter) store
            // its text; a formula without a known result stores nothing.
            if (v.text.empty() && hasFormula) return Value{};
            v.type = hasFormula && isErrorText(v.text) ? ValueType::Error : ValueType::Text;
            break;
        case CellKind::Bool:
            v.type = ValueType::Bool;
            v.number = (c.value == "1" || c.value == "true") ? 1 : 0;
            break;
        case CellKind::Error:
            v.type = ValueType::Error;
            v.text = std::string(c.value);
            break;
        case CellKind::Date:
            v.type = ValueType::Text;  // ISO 8601 date text as written
            v.text = std::string(c.value);
            break;
        case CellKind::Number:
        case CellKind::Other:
            // An empty v element counts as no value, not as a damaged number.
            if (c.value.empty()) return v;
            // An unknown cell type is read as a number too, and text that is none stops the
            // reading with the cell's address. The quoted part is cut to 40 bytes to keep the
            // message short.
            if (!parseFileNumber(c.value, v.number))
                bad("ungültige Zahl \"" + std::string(c.value.substr(0, 40)) + "\"");
            v.type = ValueType::Number;
            break;
        }
        return v;
    }

    // The formula along with the cell it was written for, from which the distance to each sharing
    // cell is measured.
    struct Master {
        std::string formula;
        int row, col;
    };
    // Shared indices belong to one sheet. readImpl creates a new sink for each sheet, so masters
    // don't leak into the next one.
    std::unordered_map<long, Master> shared;

    const std::string& path_;
    Workbook* wb;
    Worksheet* ws;
    const std::vector<CellFormat>* xfs;
    const bool full;
    int row_ = 0, col_ = 0;
    // Position of the current cell's format in xfs, or -1 for none. applyStyle uses it as the
    // cache key, so cell() must set it first.
    long styleIdx = -1;

    // The cell takes the file's style exactly (each border side on its own).
    void applyStyle(const Style& s) {
        // The workbook is asked for a style id once per format, then the id comes from the map.
        // The style passed in must be the one at styleIdx, or a wrong id would be cached for later
        // cells.
        auto it = styleIds.find(styleIdx);
        if (it == styleIds.end()) it = styleIds.emplace(styleIdx, wb->styleId(s)).first;
        ws->impl().touch(row_, col_).style = static_cast<std::uint32_t>(it->second);
    }
    std::unordered_map<long, int> styleIds;  // cellXfs index -> interned style id

    // Page and window properties outside the cell data.
    void sheetElement(const char* n, const char** atts) override {
        // Leaves out unchanged when the attribute is missing or not a number, so the value set
        // before the call serves as the default.
        auto num = [&](const char* a, double& out) {
            double v;
            if (const char* s = attributeOf(atts, a); s && parseFileNumber(s, v)) out = v;
        };
        if (std::strcmp(n, "col") == 0) {
            long mn = parseFileInteger(attributeOf(atts, "min"), 0), mx = parseFileInteger(attributeOf(atts, "max"), 0);
            double width = 0;
            num("width", width);
            const char* custom = attributeOf(atts, "customWidth");
            // The range must be checked before it is used: mx sets the size of colStyle below, and
            // mn - 1 is an index into it.
            if (mn < 1 || mx < mn || mx > Worksheet::kMaxCols) return;
            if (custom && (std::strcmp(custom, "1") == 0 || std::strcmp(custom, "true") == 0) && width > 0) {
                // the file stores the width with the padding a spreadsheet adds
                double chars = width - 0.7109375;
                std::string addr = columnName(static_cast<int>(mn)) + ":" + columnName(static_cast<int>(mx));
                // A stored width of 12.7109375 gives 12 characters. Widths smaller than the
                // padding would turn negative and become 0; the rest is rounded to two decimals.
                ws->columns(addr).columnWidth(chars < 0 ? 0 : std::round(chars * 100) / 100);
            }
            long style = parseFileInteger(attributeOf(atts, "style"), -1);
            if (style >= 0 && static_cast<std::size_t>(style) < xfs->size() &&
                !((*xfs)[static_cast<std::size_t>(style)].style == Style{})) {
                // the column's own format, taken by cells written there later
                int id = wb->styleId((*xfs)[static_cast<std::size_t>(style)].style);
                std::vector<std::int32_t>& cs = ws->impl().colStyle;
                // Grows only as far as the last column with a format, and -1 marks columns without
                // one. A range from 3 to 5 fills the slots 2 to 4.
                if (cs.size() < static_cast<std::size_t>(mx)) cs.resize(static_cast<std::size_t>(mx), -1);
                for (long c = mn; c <= mx; ++c) cs[static_cast<std::size_t>(c) - 1] = id;
            }
        } else if (std::strcmp(n, "sheetView") == 0) {
            double z = 0;
            num("zoomScale", z);
            // A missing or out-of-range zoom keeps the window's own default.
            if (z >= 10 && z <= 400) ws->window().zoom = static_cast<int>(z);
        } else if (std::strcmp(n, "pane") == 0) {
            double x = 0, y = 0;
            num("xSplit", x);
            num("ySplit", y);
            ws->window().splitColumn = static_cast<int>(x);
            ws->window().splitRow = static_cast<int>(y);
            const char* st = attributeOf(atts, "state");
            ws->window().freezePanes = st && (std::strcmp(st, "frozen") == 0 || std::strcmp(st, "frozenSplit") == 0);
        } else if (std::strcmp(n, "selection") == 0) {
            if (const char* a = attributeOf(atts, "activeCell")) {
                int r, c;
                // An address that can't be read is ignored, since a lost selection is no reason to
                // refuse the workbook.
                if (parseCellReference(a, r, c)) ws->cells(r, c).select();
            }
        } else if (std::strcmp(n, "printOptions") == 0) {
            const char* h = attributeOf(atts, "horizontalCentered");
            ws->pageSetup().centerHorizontally = h && (std::strcmp(h, "1") == 0 || std::strcmp(h, "true") == 0);
        } else if (std::strcmp(n, "pageMargins") == 0) {
            PageSetup& ps = ws->pageSetup();
            double v;
            auto inch = [&](const char* a, double& out) {
                // The -1 tells a missing margin from a margin of 0: num() leaves it in place, and
                // the default margin survives. It is set anew on each call because v is shared by
                // all six.
                v = -1;
                num(a, v);
                // The file gives inches, the page setup holds points: 0.5 becomes 36.
                if (v >= 0) out = InchesToPoints(v);
            };
            inch("left", ps.leftMargin);
            inch("right", ps.rightMargin);
            inch("top", ps.topMargin);
            inch("bottom", ps.bottomMargin);
            inch("header", ps.headerMargin);
            inch("footer", ps.footerMargin);
        } else if (std::strcmp(n, "pageSetup") == 0) {
            double s = 0;
            num("scale", s);
            if (s >= 10 && s <= 400) ws->pageSetup().zoom = static_cast<int>(s);
            const char* o = attributeOf(atts, "orientation");
            // Any orientation other than "landscape" becomes portrait; without the attribute the
            // default stays.
            if (o) ws->pageSetup().orientation = std::strcmp(o, "landscape") == 0 ? xlLandscape : xlPortrait;
            double paper = 0;
            num("paperSize", paper);
            if (paper >= 1 && paper <= 255) ws->pageSetup().paperSize = static_cast<int>(paper);
        }
    }
};

// "'Blatt 1'!$A:$F" -> "$A:$F" (the sheet part of a defined name's value)
std::string withoutSheet(const std::string& ref) {
    // Searches from the end because a quoted sheet name may itself contain an exclamation mark:
    // 'A!B'!$A$1 gives $A$1.
    std::size_t bang = ref.rfind('!');
    return bang == std::string::npos ? ref : ref.substr(bang + 1);
}

// Styles and shared strings are loaded before the sheets because the cells refer to both by
// position, and the streamed cells are resolved as they pass.
Workbook readImpl(const std::string& path, const ReadOptions& opt) {
    Package pkg(path, opt.maxUncompressedBytes, kXlsxPackage, opt.maxCells, opt.maxSharedStrings);
    WorkbookParts parts = readWorkbookParts(pkg);
    const std::vector<SheetEntry>& sheets = parts.sheets;
    std::vector<CellFormat> xfs = readStyles(pkg, parts.stylesPart, !opt.valuesOnly);
    SharedStrings sst = readSharedStrings(pkg, parts.sharedStringsPart);

    Workbook wb;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // A new workbook already has one sheet. The first sheet of the file takes it over and
        // renames it; the others are appended, which keeps the file's order.
        Worksheet& ws = i == 0 ? wb.sheet(1) : wb.appendSheet(sheets[i].name);
        if (i == 0) ws.setName(sheets[i].name);
        WorkbookSink sink(path, wb, ws, xfs, !opt.valuesOnly);
        readSheet(pkg, sheets[i].part, ws.name(), sst, sink);
    }

    // Possible only now that all sheets exist. An index beyond the list leaves the selection as it
    // is.
    if (parts.activeSheet < sheets.size()) wb.selectSheet(sheets[parts.activeSheet].name);
    wb.setTenderFacts(tenderFactsFrom(readCustomProperties(pkg)));
    if (!opt.valuesOnly) {
        for (const DefinedName& dn : parts.definedNames) {
            // Names for the whole workbook have a negative localSheet and are skipped, as print
            // areas and titles belong to one sheet. localSheet counts from 0, wb.sheet from 1.
            if (dn.localSheet < 0 || static_cast<std::size_t>(dn.localSheet) >= sheets.size()) continue;
            Worksheet& ws = wb.sheet(static_cast<int>(dn.localSheet) + 1);
            if (dn.name == "_xlnm.Print_Area") ws.pageSetup().printArea = withoutSheet(dn.value);
            if (dn.name == "_xlnm.Print_Titles") ws.pageSetup().printTitleRows = withoutSheet(dn.value);
        }
    }
    return wb;
}

bool germanWords(const RegionalSettings& rs) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto starts = [&rs, &lower](const char* p) {
        return rs.name.size() >= 2 && lower(rs.name[0]) == p[0] && lower(rs.name[1]) == p[1];
    };
    if (starts("de")) return true;
    if (starts("en")) return false;
    return rs.decimal == ',';
}

}  // namespace

std::unique_ptr<SheetSink> workbookValueSink(const std::string& path, Workbook& wb, Worksheet& ws) {
    // Static because the sink keeps a pointer to the list after this function has returned. As the
    // list is empty, no style number is in range, and just values and formulas are stored.
    static const std::vector<CellFormat> noFormats;
    return std::make_unique<WorkbookSink>(path, wb, ws, noFormats, false);
}

Workbook readNamingTheFile(WorkbookReader read, const std::string& path, const ReadOptions& opt) {
    try {
        return read(path, opt);
    } catch (const XlsxError& e) {
        std::string msg = e.what();
        // A message that already names the file in quotes is passed on as it is; others are
        // wrapped so that the user learns which file is meant without reading its name twice.
        if (msg.find("\"" + path + "\"") != std::string::npos) throw;
        damagedXlsx(path, msg);
    } catch (const std::bad_alloc&) {
        failXlsx(path, "ist zu groß für den verfügbaren Arbeitsspeicher.");
    } catch (const std::length_error&) {
        // Strings and vectors throw length_error instead of bad_alloc when asked for more than
        // they can ever hold; for the user it is the same problem.
        failXlsx(path, "ist zu groß für den verfügbaren Arbeitsspeicher.");
    }
}

Workbook readXlsx(const std::string& path, const ReadOptions& opt) { return readNamingTheFile(readImpl, path, opt); }

std::string displayText(const CellData& cell, const RegionalSettings& rs) {
    if (!cell.exists) return {};
    const Value& v = cell.value;
    switch (v.type) {
    case ValueType::Empty: return {};
    case ValueType::Text:
    case ValueType::Error: return v.text;
    case ValueType::Bool:
        return germanWords(rs) ? (v.number != 0 ? "WAHR" : "FALSCH") : (v.number != 0 ? "TRUE" : "FALSE");
    case ValueType::Number: return formatNumber(v.number, cell.style ? cell.style->numberFormat : std::string(), rs);
    }
    return {};
}

}  // namespace lv::xl
