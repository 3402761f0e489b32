// Reading .xlsx workbooks (ours, LibreOffice Calc's, Excel's).
//
// The small parts (relationships, workbook, styles) are parsed as documents
// with pugixml. The worksheets and the shared strings can be large (half a
// million rows), so they are streamed through expat straight out of the zip
// entry: memory stays at the size of the model, not of the XML.
#include "spreadsheet/xlsx_reader.hpp"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/codepage.hpp"
#include "spreadsheet/detail/workbook_impl.hpp"
#include "spreadsheet/numfmt.hpp"

namespace lv::xl {

namespace {

// ---------------------------------------------------------------- errors

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw XlsxError("Die Datei " + quoted(path) + " " + what);
}

[[noreturn]] void damaged(const std::string& path, const std::string& detail) {
    fail(path, "ist beschädigt und kann nicht gelesen werden (" + detail + ").");
}

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

// ---------------------------------------------------------------- zip access

class Package {
public:
    Package(const std::string& path, std::uint64_t maxBytes) : path_(path), budget_(maxBytes), limit_(maxBytes) {
        int err = 0;
        z_ = zip_open(path.c_str(), ZIP_RDONLY, &err);
        if (!z_) {
            if (err == ZIP_ER_NOENT || err == ZIP_ER_OPEN || err == ZIP_ER_READ)
                fail(path, "kann nicht geöffnet werden.");
            if (err == ZIP_ER_NOZIP)
                fail(path, "ist keine .xlsx-Arbeitsmappe (kein ZIP-Archiv).");
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            std::string detail = zip_error_strerror(&ze);
            zip_error_fini(&ze);
            damaged(path, "ZIP-Archiv: " + detail);
        }
    }
    ~Package() {
        if (z_) zip_discard(z_);
    }
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    const std::string& path() const { return path_; }

    // Index of a part (names compared without case, as the format allows); -1 if absent.
    zip_int64_t find(const std::string& name) const {
        std::string n = name;
        if (!n.empty() && n[0] == '/') n.erase(0, 1);
        return zip_name_locate(z_, n.c_str(), ZIP_FL_NOCASE);
    }
    bool has(const std::string& name) const { return find(name) >= 0; }

    // Feeds the part's bytes in chunks. The declared size and the bytes
    // actually inflated both count against the budget for the whole file.
    void stream(const std::string& name, const std::function<void(const char*, std::size_t)>& feed) {
        zip_int64_t idx = find(name);
        if (idx < 0) damaged(path_, "Teil " + name + " fehlt");
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z_, static_cast<zip_uint64_t>(idx), 0, &st) != 0) damaged(path_, "Teil " + name);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            fail(path_, "ist verschlüsselt (kennwortgeschützt) und kann nicht gelesen werden.");
        std::uint64_t declared = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (declared > budget_) tooBig();
        zip_file_t* f = zip_fopen_index(z_, static_cast<zip_uint64_t>(idx), 0);
        if (!f) damaged(path_, "Teil " + name + ": " + zip_strerror(z_));
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(f, zip_fclose);
        std::vector<char> buf(1 << 18);
        std::uint64_t total = 0;
        for (;;) {
            zip_int64_t n = zip_fread(f, buf.data(), buf.size());
            if (n < 0) damaged(path_, "Teil " + name + ": " + zip_file_strerror(f));
            if (n == 0) break;
            total += static_cast<std::uint64_t>(n);
            if (total > budget_) tooBig();
            if ((st.valid & ZIP_STAT_SIZE) && total > declared)
                damaged(path_, "Teil " + name + " ist größer als angegeben");
            feed(buf.data(), static_cast<std::size_t>(n));
        }
        budget_ -= total;
    }

    std::string read(const std::string& name) {
        std::string out;
        stream(name, [&out](const char* p, std::size_t n) { out.append(p, n); });
        return out;
    }

private:
    [[noreturn]] void tooBig() {
        fail(path_, "ist zu groß: entpackt mehr als " + megabytes(limit_) +
                        " (beschädigte Datei oder ZIP-Bombe).");
    }

    std::string path_;
    std::uint64_t budget_;  // what the remaining parts may still inflate to
    std::uint64_t limit_;
    zip_t* z_ = nullptr;
};

// ---------------------------------------------------------------- helpers

// The name without its namespace prefix ("x:row" -> "row").
const char* localName(const char* n) {
    const char* c = std::strrchr(n, ':');
    return c ? c + 1 : n;
}

bool is(const char* n, const char* want) { return std::strcmp(localName(n), want) == 0; }

pugi::xml_node child(pugi::xml_node n, const char* name) {
    for (pugi::xml_node c : n.children())
        if (c.type() == pugi::node_element && is(c.name(), name)) return c;
    return {};
}

// An attribute by local name ("r:id" matches "id" only when asked with prefix-less name).
pugi::xml_attribute attr(pugi::xml_node n, const char* name) {
    for (pugi::xml_attribute a : n.attributes())
        if (is(a.name(), name)) return a;
    return {};
}

pugi::xml_document parsePart(Package& pkg, const std::string& name) {
    std::string bytes = pkg.read(name);
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
    if (!r) damaged(pkg.path(), "XML-Fehler in " + name + ": " + r.description());
    return doc;
}

// "dir/part.xml" + "../x.xml" -> "x.xml"; targets starting with "/" are absolute.
std::string resolve(const std::string& baseFolder, const std::string& target) {
    std::string full = !target.empty() && target[0] == '/' ? target.substr(1) : baseFolder + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= full.size()) {
        std::size_t slash = full.find('/', start);
        if (slash == std::string::npos) slash = full.size();
        std::string p = full.substr(start, slash - start);
        if (p == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!p.empty() && p != ".") {
            parts.push_back(p);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string folderOfPart(const std::string& part) {
    std::size_t s = part.rfind('/');
    return s == std::string::npos ? std::string() : part.substr(0, s + 1);
}

std::string relsOf(const std::string& part) {
    std::string folder = folderOfPart(part);
    return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

struct Rel {
    std::string type, target;
};

std::map<std::string, Rel> readRels(Package& pkg, const std::string& part) {
    std::map<std::string, Rel> rels;
    std::string name = relsOf(part);
    if (!pkg.has(name)) return rels;
    pugi::xml_document doc = parsePart(pkg, name);
    std::string folder = folderOfPart(part);
    for (pugi::xml_node r : child(doc, "Relationships").children()) {
        if (r.type() != pugi::node_element || !is(r.name(), "Relationship")) continue;
        if (std::string(r.attribute("TargetMode").value()) == "External") continue;
        rels[r.attribute("Id").value()] = {r.attribute("Type").value(), resolve(folder, r.attribute("Target").value())};
    }
    return rels;
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Texts in the file escape characters XML cannot carry as _xHHHH_ (UTF-16
// units); "_x005F_" escapes a literal underscore.
std::string unescapeX(const std::string& s) {
    if (s.find("_x") == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    auto unitAt = [&s](std::size_t i) -> int {
        if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
        int v = 0;
        for (std::size_t k = i + 2; k < i + 6; ++k) {
            int h = hexDigit(s[k]);
            if (h < 0) return -1;
            v = v * 16 + h;
        }
        return v;
    };
    for (std::size_t i = 0; i < s.size();) {
        int u = unitAt(i);
        if (u < 0) {
            out += s[i++];
            continue;
        }
        i += 7;
        unsigned cp = static_cast<unsigned>(u);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            int lo = unitAt(i);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<unsigned>(lo) - 0xDC00);
                i += 7;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

bool parseDouble(std::string_view s, double& v) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

long parseLong(const char* s, long fallback) {
    if (!s || !*s) return fallback;
    long v = 0;
    auto r = std::from_chars(s, s + std::strlen(s), v);
    return r.ec == std::errc() ? v : fallback;
}

// "B12" -> row 12, column 2; false when it is not a plain cell reference.
bool parseRef(const char* s, int& row, int& col) {
    int c = 0, r = 0;
    const char* p = s;
    while (*p >= 'A' && *p <= 'Z') {
        c = c * 26 + (*p - 'A' + 1);
        if (c > Worksheet::kMaxCols) return false;
        ++p;
    }
    if (p == s) return false;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') {
        r = r * 10 + (*p - '0');
        if (r > Worksheet::kMaxRows) return false;
        ++p;
    }
    if (p == digits || *p) return false;
    row = r, col = c;
    return r >= 1;
}

// ---------------------------------------------------------------- shared formulas

bool refChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The formula of a cell that shares the master's formula: relative references
// move by the distance between the cells, $-anchored parts stay.
std::string shiftFormula(const std::string& f, int dRow, int dCol) {
    std::string out;
    std::size_t i = 0, n = f.size();
    while (i < n) {
        char c = f[i];
        if (c == '"' || c == '\'') {  // text literal or quoted sheet name
            std::size_t j = i + 1;
            while (j < n) {
                if (f[j] == c) {
                    if (j + 1 < n && f[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, n);
            out.append(f, i, j - i);
            i = j;
            continue;
        }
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
        bool ok = le > ls && le - ls <= 3 && de > ds && (j >= n || (!refChar(f[j]) && f[j] != '(' && f[j] != '!'));
        int col = 0;
        long row = 0;
        if (ok) {
            for (std::size_t k = ls; k < le; ++k) col = col * 26 + ((f[k] & ~0x20) - 'A' + 1);
            for (std::size_t k = ds; k < de && row <= Worksheet::kMaxRows; ++k) row = row * 10 + (f[k] - '0');
            ok = col <= Worksheet::kMaxCols && row >= 1 && row <= Worksheet::kMaxRows;
        }
        if (!ok) {
            // a name or function: copy the whole word
            std::size_t k = i + 1;
            while (k < n && refChar(f[k])) ++k;
            out.append(f, i, k - i);
            i = k;
            continue;
        }
        if (!colAbs) col += dCol;
        if (!rowAbs) row += dRow;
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
        if (s.size() == 8) s = s.substr(2);
        unsigned v = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
        if (r.ec != std::errc() || s.size() != 6) return false;
        rgb = v;
        if (index) *index = paletteIndexOf(rgb);
        return true;
    }
    if (pugi::xml_attribute a = c.attribute("indexed")) {
        int idx = a.as_int(-1);
        if (idx >= 8 && idx <= 63) {
            rgb = paletteRgb(idx - 7);
            if (index) *index = idx - 7;
            return true;
        }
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
        int lineStyle, weight;
    };
    static const Kind kinds[] = {
        {"thin", xlContinuous, xlThin},    {"hair", xlContinuous, xlHairline},  {"medium", xlContinuous, xlMedium},
        {"thick", xlContinuous, xlThick},  {"dashed", -4115, xlThin},           {"mediumDashed", -4115, xlMedium},
        {"dotted", -4118, xlThin},         {"double", -4119, xlThick},          {"dashDot", 4, xlThin},
        {"mediumDashDot", 4, xlMedium},    {"dashDotDot", 5, xlThin},           {"mediumDashDotDot", 5, xlMedium},
        {"slantDashDot", 13, xlMedium},
    };
    out.lineStyle = xlContinuous;
    out.weight = xlThin;
    for (const Kind& k : kinds) {
        if (st == k.name) {
            out.lineStyle = static_cast<decltype(out.lineStyle)>(k.lineStyle);
            out.weight = static_cast<std::int16_t>(k.weight);
        }
    }
    std::uint32_t rgb;
    int index = 0;
    if (colorOf(child(b, "color"), rgb, &index)) out.colorIndex = static_cast<std::uint8_t>(index);
    return out;
}

std::vector<CellFormat> readStyles(Package& pkg, const std::string& part, bool full) {
    std::vector<CellFormat> xfs;
    if (part.empty() || !pkg.has(part)) return xfs;
    pugi::xml_document doc = parsePart(pkg, part);
    pugi::xml_node ss = child(doc, "styleSheet");
    std::unordered_map<int, std::string> custom;
    for (pugi::xml_node f : child(ss, "numFmts").children())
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
        for (pugi::xml_node f : child(ss, "fonts").children()) {
            if (f.type() != pugi::node_element) continue;
            Font font;
            if (pugi::xml_node b = child(f, "b")) {
                std::string v = b.attribute("val").value();
                font.bold = v.empty() || v == "1" || v == "true";
            }
            std::uint32_t rgb;
            if (colorOf(child(f, "color"), rgb)) font.color = rgbToBgr(rgb);
            fonts.push_back(font);
        }
        for (pugi::xml_node f : child(ss, "fills").children()) {
            if (f.type() != pugi::node_element) continue;
            pugi::xml_node p = child(f, "patternFill");
            std::uint32_t rgb;
            int index = 0;
            std::string pattern = p.attribute("patternType").value();
            fills.push_back(pattern == "solid" && colorOf(child(p, "fgColor"), rgb, &index)
                                ? static_cast<std::uint8_t>(index)
                                : 0);
        }
        for (pugi::xml_node b : child(ss, "borders").children()) {
            if (b.type() != pugi::node_element) continue;
            borders.push_back({borderOf(child(b, "left")), borderOf(child(b, "right")), borderOf(child(b, "top")),
                               borderOf(child(b, "bottom"))});
        }
    }
    for (pugi::xml_node xf : child(ss, "cellXfs").children()) {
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
            std::string h = child(xf, "alignment").attribute("horizontal").value();
            cf.style.align = h == "left" ? HAlign::Left : h == "center" ? HAlign::Center : h == "right" ? HAlign::Right
                                                                                                     : HAlign::General;
        }
        xfs.push_back(std::move(cf));
    }
    return xfs;
}

// ---------------------------------------------------------------- streaming XML

constexpr std::size_t kMaxTextBytes = 16u << 20;

// Runs expat over a zip part. The handler's methods get local element names.
template <class H>
void streamXml(Package& pkg, const std::string& part, H& h) {
    struct Ctx {
        H* h;
        XML_Parser p;
        std::exception_ptr error;
    };
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"),
                                                                                     XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    XML_Parser p = parser.get();
    Ctx ctx{&h, p, nullptr};
    XML_SetUserData(p, &ctx);
    XML_SetElementHandler(
        p,
        [](void* u, const XML_Char* name, const XML_Char** atts) {
            Ctx* c = static_cast<Ctx*>(u);
            try {
                c->h->start(localName(name), atts);
            } catch (...) {
                c->error = std::current_exception();
                XML_StopParser(c->p, XML_FALSE);
            }
        },
        [](void* u, const XML_Char* name) {
            Ctx* c = static_cast<Ctx*>(u);
            try {
                c->h->end(localName(name));
            } catch (...) {
                c->error = std::current_exception();
                XML_StopParser(c->p, XML_FALSE);
            }
        });
    XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) {
        Ctx* c = static_cast<Ctx*>(u);
        if (!c->h->collecting) return;
        // No spreadsheet application holds texts of this size in a cell.
        if (c->h->text.size() + static_cast<std::size_t>(len) > kMaxTextBytes) {
            c->error = std::make_exception_ptr(std::runtime_error("Text länger als 16 MB"));
            XML_StopParser(c->p, XML_FALSE);
            return;
        }
        c->h->text.append(s, static_cast<std::size_t>(len));
    });
    // A workbook part never declares a document type; refusing one shuts
    // out entity expansion attacks.
    XML_SetStartDoctypeDeclHandler(p, [](void* u, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        Ctx* c = static_cast<Ctx*>(u);
        c->error = std::make_exception_ptr(std::runtime_error("DOCTYPE nicht erlaubt"));
        XML_StopParser(c->p, XML_FALSE);
    });
    auto check = [&](XML_Status st) {
        if (ctx.error) {
            try {
                std::rethrow_exception(ctx.error);
            } catch (const XlsxError&) {
                throw;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& e) {
                damaged(pkg.path(), "Teil " + part + ": " + e.what());
            }
        }
        if (st == XML_STATUS_ERROR)
            damaged(pkg.path(), "XML-Fehler in " + part + ", Zeile " + std::to_string(XML_GetCurrentLineNumber(p)) +
                                    ": " + XML_ErrorString(XML_GetErrorCode(p)));
    };
    pkg.stream(part, [&](const char* data, std::size_t n) {
        check(XML_Parse(p, data, static_cast<int>(n), XML_FALSE));
    });
    check(XML_Parse(p, "", 0, XML_TRUE));
}

const char* attrOf(const XML_Char** atts, const char* name) {
    for (; *atts; atts += 2)
        if (std::strcmp(localName(atts[0]), name) == 0) return atts[1];
    return nullptr;
}

// Shared strings as one block of bytes plus offsets: lean for hundreds of
// thousands of entries.
struct SharedStrings {
    std::string bytes;
    std::vector<std::size_t> ends;
    std::size_t size() const { return ends.size(); }
    std::string_view at(std::size_t i) const {
        std::size_t b = i == 0 ? 0 : ends[i - 1];
        return std::string_view(bytes).substr(b, ends[i] - b);
    }
};

struct SstHandler {
    SharedStrings* out = nullptr;
    bool collecting = false;
    std::string text;
    int phonetic = 0;
    bool inSi = false;
    std::string current;

    void start(const char* n, const XML_Char** atts) {
        (void)atts;
        if (std::strcmp(n, "si") == 0) {
            inSi = true;
            current.clear();
        } else if (std::strcmp(n, "rPh") == 0) {
            ++phonetic;  // reading aids of East Asian texts are not part of the text
        } else if (std::strcmp(n, "t") == 0 && inSi && phonetic == 0) {
            collecting = true;
            text.clear();
        }
    }
    void end(const char* n) {
        if (std::strcmp(n, "t") == 0 && collecting) {
            collecting = false;
            current += text;
        } else if (std::strcmp(n, "rPh") == 0) {
            --phonetic;
        } else if (std::strcmp(n, "si") == 0) {
            inSi = false;
            out->bytes += unescapeX(current);
            out->ends.push_back(out->bytes.size());
        }
    }
};

// ---------------------------------------------------------------- worksheets

bool isErrorText(const std::string& t) {
    static const char* const errors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
    for (const char* e : errors)
        if (t == e) return true;
    return false;
}

struct SheetHandler {
    Package* pkg = nullptr;
    std::string part;
    Workbook* wb = nullptr;
    Worksheet* ws = nullptr;
    const SharedStrings* sst = nullptr;
    const std::vector<CellFormat>* xfs = nullptr;
    bool full = false;

    bool collecting = false;
    std::string text;

    bool inSheetData = false;
    int row = 0, col = 0;
    // current cell
    bool inCell = false, inInline = false;
    int phonetic = 0;
    std::string type;
    long styleIdx = -1;
    std::string value, formula, inlineText;
    bool hasValue = false, hasFormula = false, sharedFollower = false;
    std::string fType;
    long sharedIdx = -1;
    enum class Collect { None, V, F, T } what = Collect::None;

    struct Master {
        std::string formula;
        int row, col;
    };
    std::unordered_map<long, Master> shared;

    [[noreturn]] void bad(const std::string& detail) {
        damaged(pkg->path(), "Blatt \"" + ws->name() + "\"" + (row > 0 && col > 0 ? ", Zelle " + a1(row, col) : std::string()) +
                                 ": " + detail);
    }

    void start(const char* n, const XML_Char** atts) {
        if (inCell) {
            if (std::strcmp(n, "v") == 0) {
                what = Collect::V;
                collecting = true;
                text.clear();
            } else if (std::strcmp(n, "f") == 0) {
                what = Collect::F;
                collecting = true;
                text.clear();
                const char* t = attrOf(atts, "t");
                fType = t ? t : "";
                const char* si = attrOf(atts, "si");
                sharedIdx = fType == "shared" ? parseLong(si, -1) : -1;
            } else if (std::strcmp(n, "is") == 0) {
                inInline = true;
                inlineText.clear();
            } else if (std::strcmp(n, "rPh") == 0) {
                ++phonetic;
            } else if (std::strcmp(n, "t") == 0 && inInline && phonetic == 0) {
                what = Collect::T;
                collecting = true;
                text.clear();
            }
            return;
        }
        if (std::strcmp(n, "sheetData") == 0) {
            inSheetData = true;
        } else if (inSheetData && std::strcmp(n, "row") == 0) {
            long r = parseLong(attrOf(atts, "r"), row + 1);
            if (r < 1 || r > Worksheet::kMaxRows) bad("ungültige Zeilennummer");
            row = static_cast<int>(r);
            col = 0;
            if (full) {
                long level = parseLong(attrOf(atts, "outlineLevel"), 0);
                if (level > 0) {
                    Range rg = ws->rows(row, row);
                    for (long k = 0; k < std::min(level, 7L); ++k) rg.group();
                }
            }
        } else if (inSheetData && std::strcmp(n, "c") == 0) {
            inCell = true;
            if (const char* r = attrOf(atts, "r")) {
                int rr, cc;
                if (!parseRef(r, rr, cc)) {
                    col = 0;
                    bad("ungültige Zelladresse \"" + std::string(r).substr(0, 20) + "\"");
                }
                row = rr, col = cc;
            } else {
                if (row == 0) row = 1;
                if (++col > Worksheet::kMaxCols) bad("zu viele Spalten");
            }
            const char* t = attrOf(atts, "t");
            type = t ? t : "n";
            styleIdx = parseLong(attrOf(atts, "s"), -1);
            hasValue = hasFormula = sharedFollower = false;
            value.clear();
            formula.clear();
            inlineText.clear();
            sharedIdx = -1;
            fType.clear();
        } else if (full) {
            sheetProperty(n, atts);
        }
    }

    void end(const char* n) {
        if (inCell) {
            if (what == Collect::V && std::strcmp(n, "v") == 0) {
                value = text;
                hasValue = true;
                collecting = false;
                what = Collect::None;
            } else if (what == Collect::F && std::strcmp(n, "f") == 0) {
                collecting = false;
                what = Collect::None;
                formulaEnd();
            } else if (what == Collect::T && std::strcmp(n, "t") == 0) {
                inlineText += text;
                collecting = false;
                what = Collect::None;
            } else if (std::strcmp(n, "rPh") == 0) {
                --phonetic;
            } else if (std::strcmp(n, "is") == 0) {
                inInline = false;
                hasValue = true;
            } else if (std::strcmp(n, "c") == 0) {
                inCell = false;
                commit();
            }
            return;
        }
        if (std::strcmp(n, "sheetData") == 0) inSheetData = false;
    }

    void formulaEnd() {
        if (fType == "dataTable") return;  // what-if tables: keep only the values
        if (fType == "shared" && sharedIdx >= 0) {
            bool master = !text.empty();
            if (master) {
                shared[sharedIdx] = {text, row, col};
                formula = text;
            } else {
                auto it = shared.find(sharedIdx);
                if (it == shared.end()) return;  // no master known: keep the cached value
                formula = shiftFormula(it->second.formula, row - it->second.row, col - it->second.col);
                sharedFollower = true;
            }
        } else {
            formula = text;
        }
        hasFormula = !formula.empty();
    }

    Value cachedValue() {
        Value v;
        if (!hasValue) return v;
        if (type == "s") {
            double idx;
            if (!parseDouble(value, idx) || idx < 0 || idx >= static_cast<double>(sst->size()))
                bad("Verweis auf einen fehlenden gemeinsamen Text");
            v.type = ValueType::Text;
            v.text = std::string(sst->at(static_cast<std::size_t>(idx)));
        } else if (type == "inlineStr") {
            v.type = ValueType::Text;
            v.text = unescapeX(inlineText);
        } else if (type == "str") {
            v.text = unescapeX(value);
            // Writers that cannot store an error result (libxlsxwriter) store
            // its text; a formula without a known result stores nothing.
            if (v.text.empty() && hasFormula) return Value{};
            v.type = hasFormula && isErrorText(v.text) ? ValueType::Error : ValueType::Text;
        } else if (type == "b") {
            v.type = ValueType::Bool;
            v.number = (value == "1" || value == "true") ? 1 : 0;
        } else if (type == "e") {
            v.type = ValueType::Error;
            v.text = value;
        } else if (type == "d") {
            v.type = ValueType::Text;  // ISO 8601 date text as written
            v.text = value;
        } else {
            if (value.empty()) return v;
            if (!parseDouble(value, v.number)) bad("ungültige Zahl \"" + value.substr(0, 40) + "\"");
            v.type = ValueType::Number;
        }
        return v;
    }

    void commit() {
        Value v = cachedValue();
        const CellFormat* cf = nullptr;
        if (styleIdx < 0 && full) styleIdx = 0;  // a cell without style has the default one, not its column's
        if (styleIdx >= 0 && static_cast<std::size_t>(styleIdx) < xfs->size())
            cf = &(*xfs)[static_cast<std::size_t>(styleIdx)];
        if (hasFormula) {
            ws->setFormula(row, col, "=" + formula, v);
        } else {
            switch (v.type) {
            case ValueType::Number: ws->setNumber(row, col, v.number); break;
            case ValueType::Text: ws->setText(row, col, v.text); break;
            case ValueType::Bool: ws->setBool(row, col, v.number != 0); break;
            case ValueType::Error: ws->setError(row, col, v.text); break;
            case ValueType::Empty: break;
            }
        }
        if (!cf) return;
        bool exists = hasFormula || v.type != ValueType::Empty;
        if (full) {
            if (!exists && cf->style == Style{}) return;
            applyStyle(cf->style);
        } else if (!cf->numberFormat.empty() && exists) {
            ws->cells(row, col).numberFormat(cf->numberFormat);
        }
    }

    // The cell takes the file's style exactly (each border side on its own).
    void applyStyle(const Style& s) {
        auto it = styleIds.find(styleIdx);
        if (it == styleIds.end()) it = styleIds.emplace(styleIdx, wb->styleId(s)).first;
        ws->impl().touch(row, col).style = static_cast<std::uint32_t>(it->second);
    }
    std::unordered_map<long, int> styleIds;  // cellXfs index -> interned style id

    // Page and window properties outside the cell data.
    void sheetProperty(const char* n, const XML_Char** atts) {
        auto num = [&](const char* a, double& out) {
            double v;
            if (const char* s = attrOf(atts, a); s && parseDouble(s, v)) out = v;
        };
        if (std::strcmp(n, "col") == 0) {
            long mn = parseLong(attrOf(atts, "min"), 0), mx = parseLong(attrOf(atts, "max"), 0);
            double width = 0;
            num("width", width);
            const char* custom = attrOf(atts, "customWidth");
            if (mn < 1 || mx < mn || mx > Worksheet::kMaxCols) return;
            if (custom && (std::strcmp(custom, "1") == 0 || std::strcmp(custom, "true") == 0) && width > 0) {
                // the file stores the width with the padding a spreadsheet adds
                double chars = width - 0.7109375;
                std::string addr = columnName(static_cast<int>(mn)) + ":" + columnName(static_cast<int>(mx));
                ws->columns(addr).columnWidth(chars < 0 ? 0 : std::round(chars * 100) / 100);
            }
            long style = parseLong(attrOf(atts, "style"), -1);
            if (style >= 0 && static_cast<std::size_t>(style) < xfs->size() &&
                !((*xfs)[static_cast<std::size_t>(style)].style == Style{})) {
                // the column's own format, taken by cells written there later
                int id = wb->styleId((*xfs)[static_cast<std::size_t>(style)].style);
                std::vector<std::int32_t>& cs = ws->impl().colStyle;
                if (cs.size() < static_cast<std::size_t>(mx)) cs.resize(static_cast<std::size_t>(mx), -1);
                for (long c = mn; c <= mx; ++c) cs[static_cast<std::size_t>(c) - 1] = id;
            }
        } else if (std::strcmp(n, "sheetView") == 0) {
            double z = 0;
            num("zoomScale", z);
            if (z >= 10 && z <= 400) ws->window().zoom = static_cast<int>(z);
        } else if (std::strcmp(n, "pane") == 0) {
            double x = 0, y = 0;
            num("xSplit", x);
            num("ySplit", y);
            ws->window().splitColumn = static_cast<int>(x);
            ws->window().splitRow = static_cast<int>(y);
            const char* st = attrOf(atts, "state");
            ws->window().freezePanes = st && (std::strcmp(st, "frozen") == 0 || std::strcmp(st, "frozenSplit") == 0);
        } else if (std::strcmp(n, "selection") == 0) {
            if (const char* a = attrOf(atts, "activeCell")) {
                int r, c;
                if (parseRef(a, r, c)) ws->cells(r, c).select();
            }
        } else if (std::strcmp(n, "printOptions") == 0) {
            const char* h = attrOf(atts, "horizontalCentered");
            ws->pageSetup().centerHorizontally = h && (std::strcmp(h, "1") == 0 || std::strcmp(h, "true") == 0);
        } else if (std::strcmp(n, "pageMargins") == 0) {
            PageSetup& ps = ws->pageSetup();
            double v;
            auto inch = [&](const char* a, double& out) {
                v = -1;
                num(a, v);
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
            const char* o = attrOf(atts, "orientation");
            if (o) ws->pageSetup().orientation = std::strcmp(o, "landscape") == 0 ? xlLandscape : xlPortrait;
        }
    }
};

// "'Blatt 1'!$A:$F" -> "$A:$F" (the sheet part of a defined name's value)
std::string withoutSheet(const std::string& ref) {
    std::size_t bang = ref.rfind('!');
    return bang == std::string::npos ? ref : ref.substr(bang + 1);
}

void checkSignature(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) fail(path, "wurde nicht gefunden.");
        fail(path, "kann nicht geöffnet werden.");
    }
    unsigned char head[8] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    std::streamsize got = in.gcount();
    static const unsigned char cfb[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (got == 8 && std::memcmp(head, cfb, 8) == 0) {
        // A compound file: either a password-protected workbook (Excel wraps
        // the encrypted package in one) or an old .xls workbook.
        static const char name[] = "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0";
        std::string_view needle(name, sizeof name - 1);
        std::string buf(1 << 16, '\0'), carry;
        in.seekg(0);
        while (in) {
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            std::string chunk = carry + buf.substr(0, static_cast<std::size_t>(in.gcount()));
            if (chunk.find(needle) != std::string::npos)
                fail(path, "ist verschlüsselt (kennwortgeschützt) und kann nicht gelesen werden. "
                           "Bitte die Arbeitsmappe ohne Kennwort speichern.");
            carry = chunk.substr(chunk.size() > needle.size() ? chunk.size() - needle.size() : 0);
        }
        fail(path, "ist eine Arbeitsmappe im alten Excel-Format (.xls), keine .xlsx-Datei. "
                   "Bitte als .xlsx speichern.");
    }
    if (got < 4 || head[0] != 'P' || head[1] != 'K')
        fail(path, got == 0 ? "ist leer." : "ist keine .xlsx-Arbeitsmappe (kein ZIP-Archiv).");
}

Workbook readImpl(const std::string& path, const ReadOptions& opt) {
    checkSignature(path);
    Package pkg(path, opt.maxUncompressedBytes);

    // The workbook part, through the package relationships.
    std::string wbPart;
    for (const auto& [id, rel] : readRels(pkg, ""))
        if (endsWith(rel.type, "/officeDocument")) wbPart = rel.target;
    if (wbPart.empty() || !pkg.has(wbPart)) wbPart = "xl/workbook.xml";
    if (!pkg.has(wbPart)) fail(path, "ist keine .xlsx-Arbeitsmappe (Teil xl/workbook.xml fehlt).");

    std::map<std::string, Rel> rels = readRels(pkg, wbPart);
    std::string sstPart, stylesPart;
    for (const auto& [id, rel] : rels) {
        if (endsWith(rel.type, "/sharedStrings")) sstPart = rel.target;
        if (endsWith(rel.type, "/styles")) stylesPart = rel.target;
    }

    pugi::xml_document wbDoc = parsePart(pkg, wbPart);
    pugi::xml_node wbRoot = child(wbDoc, "workbook");
    struct SheetRef {
        std::string name, part;
    };
    std::vector<SheetRef> sheets;
    for (pugi::xml_node s : child(wbRoot, "sheets").children()) {
        if (s.type() != pugi::node_element || !is(s.name(), "sheet")) continue;
        std::string rid = attr(s, "id").value();
        auto it = rels.find(rid);
        if (it == rels.end()) damaged(path, "Blatt \"" + std::string(s.attribute("name").value()) + "\" ohne Inhalt");
        if (!endsWith(it->second.type, "/worksheet")) continue;  // chart sheets and macro sheets hold no cells
        sheets.push_back({s.attribute("name").value(), it->second.target});
    }
    if (sheets.empty()) fail(path, "enthält keine Tabellenblätter.");

    std::vector<CellFormat> xfs = readStyles(pkg, stylesPart, !opt.valuesOnly);
    SharedStrings sst;
    if (!sstPart.empty() && pkg.has(sstPart)) {
        SstHandler h;
        h.out = &sst;
        streamXml(pkg, sstPart, h);
    }

    Workbook wb;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        Worksheet& ws = i == 0 ? wb.sheet(1) : wb.appendSheet(sheets[i].name);
        if (i == 0) ws.setName(sheets[i].name);
        SheetHandler h;
        h.pkg = &pkg;
        h.part = sheets[i].part;
        h.wb = &wb;
        h.ws = &ws;
        h.sst = &sst;
        h.xfs = &xfs;
        h.full = !opt.valuesOnly;
        streamXml(pkg, sheets[i].part, h);
    }

    if (pugi::xml_node view = child(child(wbRoot, "bookViews"), "workbookView")) {
        std::size_t active = view.attribute("activeTab").as_uint(0);
        if (active < sheets.size()) wb.selectSheet(sheets[active].name);
    }
    if (!opt.valuesOnly) {
        for (pugi::xml_node dn : child(wbRoot, "definedNames").children()) {
            if (dn.type() != pugi::node_element) continue;
            std::string name = dn.attribute("name").value();
            pugi::xml_attribute local = dn.attribute("localSheetId");
            if (!local || local.as_uint() >= sheets.size()) continue;
            Worksheet& ws = wb.sheet(static_cast<int>(local.as_uint()) + 1);
            std::string value = dn.text().get();
            if (name == "_xlnm.Print_Area") ws.pageSetup().printArea = withoutSheet(value);
            if (name == "_xlnm.Print_Titles") ws.pageSetup().printTitleRows = withoutSheet(value);
        }
    }
    return wb;
}

bool germanWords(const RegionalSettings& rs) {
    auto starts = [&rs](const char* p) {
        return rs.name.size() >= 2 && std::tolower(static_cast<unsigned char>(rs.name[0])) == p[0] &&
               std::tolower(static_cast<unsigned char>(rs.name[1])) == p[1];
    };
    if (starts("de")) return true;
    if (starts("en")) return false;
    return rs.decimal == ',';
}

}  // namespace

Workbook readXlsx(const std::string& path, const ReadOptions& opt) {
    try {
        return readImpl(path, opt);
    } catch (const XlsxError& e) {
        std::string msg = e.what();
        if (msg.find(quoted(path)) != std::string::npos) throw;
        damaged(path, msg);
    } catch (const std::bad_alloc&) {
        fail(path, "ist zu groß für den verfügbaren Arbeitsspeicher.");
    } catch (const std::length_error&) {
        fail(path, "ist zu groß für den verfügbaren Arbeitsspeicher.");
    }
}

std::string displayText(const CellData& cell, const RegionalSettings& rs) {
    if (!cell.exists) return {};
    const Value& v = cell.value;
    switch (v.type) {
    case ValueType::Empty: return {};
    case ValueType::Text: return v.text;
    case ValueType::Error: return v.text;
    case ValueType::Bool:
        return germanWords(rs) ? (v.number != 0 ? "WAHR" : "FALSCH") : (v.number != 0 ? "TRUE" : "FALSE");
    case ValueType::Number: return formatNumber(v.number, cell.style ? cell.style->numberFormat : std::string(), rs);
    }
    return {};
}

}  // namespace lv::xl
