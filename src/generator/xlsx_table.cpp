#include "generator/xlsx_table.hpp"

#include <expat.h>
#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "generator/numbers.hpp"
#include "generator/text.hpp"
#include "spreadsheet/workbook.hpp"
#include "spreadsheet/xlsx_reader.hpp"

namespace lv {

namespace {


[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// The local part of an element name ("x:row" -> "row") without measuring it.
const char* localPart(const char* name) {
    for (const char* p = name; *p; ++p)
        if (*p == ':') return p + 1;
    return name;
}

bool is(const char* local, const char* want) { return std::strcmp(local, want) == 0; }

std::string_view localName(const char* name) {
    std::string_view n(name);
    auto colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

class Zip {
public:
    Zip(const std::string& path, std::uint64_t limit) : limit_(limit) {
        int err = 0;
        z_ = zip_open(path.c_str(), ZIP_RDONLY, &err);
        if (!z_) fail("zip");
    }
    ~Zip() {
        if (z_) zip_discard(z_);
    }
    bool has(const std::string& name) const { return zip_name_locate(z_, name.c_str(), 0) >= 0; }
    std::uint64_t size(const std::string& name) const {
        zip_stat_t st;
        return zip_stat(z_, name.c_str(), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    }

    // Feeds the entry's bytes to `sink` in pieces.
    template <class Sink>
    void stream(const std::string& name, Sink&& sink) {
        zip_file_t* f = zip_fopen(z_, name.c_str(), 0);
        if (!f) fail("part " + name);
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(f, zip_fclose);
        std::vector<char> buf(1 << 16);
        for (;;) {
            zip_int64_t n = zip_fread(f, buf.data(), buf.size());
            if (n < 0) fail("read " + name);
            used_ += static_cast<std::uint64_t>(n);
            if (used_ > limit_) fail("too large");
            sink(buf.data(), static_cast<std::size_t>(n), n == 0);
            if (n == 0) break;
        }
    }
    std::string read(const std::string& name) {
        std::string out;
        stream(name, [&](const char* p, std::size_t n, bool) { out.append(p, n); });
        return out;
    }

private:
    zip_t* z_ = nullptr;
    std::uint64_t limit_, used_ = 0;
};

struct Rel {
    std::string type, target;
};

std::string resolve(const std::string& base, const std::string& target) {
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::string dir = base.substr(0, base.rfind('/') + 1);
    std::string t = target;
    while (t.rfind("../", 0) == 0) {
        t.erase(0, 3);
        if (!dir.empty()) dir.pop_back();
        dir = dir.substr(0, dir.rfind('/') + 1);
    }
    return dir + t;
}

std::map<std::string, Rel> readRels(Zip& zip, const std::string& part) {
    std::string relsPart = part.substr(0, part.rfind('/') + 1) + "_rels/" + part.substr(part.rfind('/') + 1) + ".rels";
    if (part.empty()) relsPart = "_rels/.rels";
    std::map<std::string, Rel> rels;
    if (!zip.has(relsPart)) return rels;
    std::string xml = zip.read(relsPart);
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) fail("rels");
    for (pugi::xml_node r : doc.document_element().children()) {
        if (localName(r.name()) != "Relationship") continue;
        rels[r.attribute("Id").value()] = Rel{r.attribute("Type").value(), resolve(part, r.attribute("Target").value())};
    }
    return rels;
}

bool endsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Runs an expat parser over a zip entry.
template <class Handler>
void parse(Zip& zip, const std::string& part, Handler& h) {
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p) fail("expat");
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> guard(p, XML_ParserFree);
    XML_SetUserData(p, &h);
    XML_SetElementHandler(
        p, [](void* u, const char* n, const char** a) { static_cast<Handler*>(u)->start(localPart(n), a); },
        [](void* u, const char* n) { static_cast<Handler*>(u)->end(localPart(n)); });
    XML_SetCharacterDataHandler(p, [](void* u, const char* s, int len) {
        static_cast<Handler*>(u)->text(s, static_cast<std::size_t>(len));
    });
    zip.stream(part, [&](const char* data, std::size_t n, bool last) {
        if (XML_Parse(p, data, static_cast<int>(n), last) == XML_STATUS_ERROR) fail("xml " + part);
    });
}

// Attribute of a one-letter name ("r", "t"): the sheet's attributes carry
// no prefix.
const char* attr1(const char** a, char name) {
    for (; *a; a += 2)
        if (a[0][0] == name && a[0][1] == '\0') return a[1];
    return nullptr;
}

// A number as the file writes it ("12.345", "-3", "0.5") turned straight
// into the full-value text, when that is what formatting its double to 15
// significant digits would give: plain digits, at most 15 of them counted
// from the first non-zero one.
bool plainDecimal(const std::string& v, char decimal, std::string& out) {
    std::size_t i = 0, n = v.size();
    bool negative = n > 0 && v[0] == '-';
    if (negative) i = 1;
    std::size_t intStart = i;
    while (i < n && v[i] >= '0' && v[i] <= '9') ++i;
    std::size_t intEnd = i;
    if (intEnd == intStart) return false;
    if (intEnd - intStart > 1 && v[intStart] == '0') return false;
    std::size_t fracStart = intEnd, fracEnd = intEnd;
    if (i < n && v[i] == '.') {
        fracStart = ++i;
        while (i < n && v[i] >= '0' && v[i] <= '9') ++i;
        fracEnd = i;
    }
    if (i != n) return false;
    while (fracEnd > fracStart && v[fracEnd - 1] == '0') --fracEnd;
    std::size_t significant = 0;
    bool leading = true;
    for (std::size_t k = intStart; k < fracEnd; ++k) {
        if (k == intEnd) continue;
        if (leading && v[k] == '0') continue;
        if (k >= intEnd && k < fracStart) continue;
        leading = false;
        ++significant;
    }
    if (significant > 15) return false;
    out.clear();
    if (significant == 0) {
        out = "0";
        return true;
    }
    if (negative) out += '-';
    out.append(v, intStart, intEnd - intStart);
    if (fracEnd > fracStart) {
        out += decimal;
        out.append(v, fracStart, fracEnd - fracStart);
    }
    return true;
}

struct SstHandler {
    std::vector<std::string>* out = nullptr;
    std::string cur;
    int depthRph = 0;
    bool inSi = false, inT = false;
    void start(const char* n, const char** a) {
        if (is(n, "sst")) {
            // Room for the strings the part announces (bounded: the count
            // is only a hint).
            for (const char** p = a; *p; p += 2)
                if (localName(p[0]) == "uniqueCount")
                    out->reserve(std::min(std::strtoul(p[1], nullptr, 10), 1ul << 22));
        } else if (is(n, "si")) {
            inSi = true;
            cur.clear();
        } else if (is(n, "rPh")) {
            ++depthRph;
        } else if (is(n, "t") && inSi && depthRph == 0) {
            inT = true;
        }
    }
    void end(const char* n) {
        if (is(n, "si")) {
            out->push_back(cur);
            inSi = false;
        } else if (is(n, "rPh")) {
            --depthRph;
        } else if (is(n, "t")) {
            inT = false;
        }
    }
    void text(const char* s, std::size_t n) {
        if (inT) cur.append(s, n);
    }
};

struct SheetHandler {
    PositionTable* table;
    const std::vector<std::string>* sst;
    const std::vector<bool>* sstHeading;  // which shared strings hold the heading text
    const RegionalSettings* rs;
    long rowNo = 0;       // worksheet row being read
    long tableRows = 1;   // worksheet rows the table holds (the first exists after clear)
    int col = 0;
    char type = 'n';  // 's' shared, 'S' formula text, 'i' inline, 'e' error, 'b' boolean, 'n' number, '?' other
    std::string value;
    bool inCell = false, inV = false, inIs = false, inT = false;
    long headingRow = -1;  // first worksheet row with the heading text
    std::string cellText;

    void ensureRow(long r) {
        while (tableRows < r) {
            table->beginRow();
            ++tableRows;
        }
    }
    void start(const char* n, const char** a) {
        if (is(n, "row")) {
            const char* r = attr1(a, 'r');
            long next = r ? std::atol(r) : rowNo + 1;
            if (next <= rowNo || next > xl::Worksheet::kMaxRows) fail("row order");
            rowNo = next;
            col = 0;
        } else if (is(n, "c")) {
            if (rowNo == 0) fail("cell outside row");
            const char* r = attr1(a, 'r');
            int c = 0;
            if (r) {
                for (const char* p = r; *p >= 'A' && *p <= 'Z'; ++p) c = c * 26 + (*p - 'A' + 1);
                if (c == 0) fail("cell reference");
            } else {
                c = col + 1;
            }
            if (c <= col || c > xl::Worksheet::kMaxCols) fail("column order");
            col = c;
            const char* t = attr1(a, 't');
            type = !t || !*t || is(t, "n") ? 'n'
                   : is(t, "s")            ? 's'
                   : is(t, "str")          ? 'S'
                   : is(t, "inlineStr")    ? 'i'
                   : is(t, "e")            ? 'e'
                   : is(t, "b")            ? 'b'
                                           : '?';
            value.clear();
            inCell = true;
            ensureRow(rowNo);
        } else if (inCell && is(n, "v")) {
            inV = true;
        } else if (inCell && is(n, "is")) {
            inIs = true;
        } else if (inIs && is(n, "t")) {
            inT = true;
        }
    }
    void end(const char* n) {
        if (is(n, "v")) {
            inV = false;
        } else if (is(n, "t")) {
            inT = false;
        } else if (is(n, "is")) {
            inIs = false;
        } else if (is(n, "c") && inCell) {
            inCell = false;
            finishCell();
        }
    }
    void text(const char* s, std::size_t n) {
        if (inV || inT) value.append(s, n);
    }
    void finishCell() {
        cellText.clear();
        if (type == 's') {
            if (value.empty()) return;
            std::size_t idx = 0;
            for (char c : value) {
                if (c < '0' || c > '9' || idx > (std::size_t{1} << 40)) fail("shared string");
                idx = idx * 10 + static_cast<std::size_t>(c - '0');
            }
            if (idx >= sst->size()) fail("shared string");
            const std::string& text = (*sst)[idx];
            if (text.empty()) return;
            if (headingRow < 0 && (*sstHeading)[idx]) headingRow = rowNo;
            table->addCellRef(col - 1, text);
            return;
        } else if (type == 'S' || type == 'i' || type == 'e') {
            cellText = value;
        } else if (type == 'b') {
            if (value.empty()) return;
            xl::CellData cd;
            cd.exists = true;
            cd.value.type = xl::ValueType::Bool;
            cd.value.number = value == "1" ? 1 : 0;
            cellText = xl::displayText(cd, *rs);
        } else if (type == 'n') {
            if (value.empty()) return;
            if (!plainDecimal(value, rs->decimal, cellText)) {
                char* endp = nullptr;
                double v = std::strtod(value.c_str(), &endp);
                if (endp == value.c_str()) fail("number");
                cellText = gen::plainNumber(v, rs->decimal);
            }
        } else {
            fail("cell type");  // dates as ISO text and the like: the full reader knows them
        }
        if (cellText.empty()) return;
        if (headingRow < 0 && gen::containsHeading(cellText)) headingRow = rowNo;
        table->addCell(col - 1, cellText);
    }
};

}  // namespace

void loadFromXlsx(PositionTable& table, const std::string& path, const RegionalSettings& rs,
                  const std::string& sheetName, std::uint64_t maxUncompressedBytes) {
    Zip zip(path, maxUncompressedBytes);
    std::string wbPart;
    for (const auto& [id, rel] : readRels(zip, ""))
        if (endsWith(rel.type, "/officeDocument")) wbPart = rel.target;
    if (wbPart.empty()) wbPart = "xl/workbook.xml";
    if (!zip.has(wbPart)) fail("workbook part");
    auto rels = readRels(zip, wbPart);

    std::string sheetPart;
    {
        std::string xml = zip.read(wbPart);
        pugi::xml_document doc;
        if (!doc.load_buffer(xml.data(), xml.size())) fail("workbook xml");
        for (pugi::xml_node sheets : doc.document_element().children()) {
            if (localName(sheets.name()) != "sheets") continue;
            for (pugi::xml_node s : sheets.children()) {
                if (!equalNoCase(s.attribute("name").value(), sheetName)) continue;
                for (pugi::xml_attribute a : s.attributes())
                    if (localName(a.name()) == "id" && std::strchr(a.name(), ':')) {
                        auto it = rels.find(a.value());
                        if (it != rels.end() && endsWith(it->second.type, "/worksheet")) sheetPart = it->second.target;
                    }
                break;
            }
        }
    }
    if (sheetPart.empty() || !zip.has(sheetPart)) fail("no sheet");

    std::vector<std::string> sst;
    for (const auto& [id, rel] : rels)
        if (endsWith(rel.type, "/sharedStrings") && zip.has(rel.target)) {
            SstHandler h;
            h.out = &sst;
            parse(zip, rel.target, h);
        }

    table.clear();
    SheetHandler h;
    h.table = &table;
    // Cells of shared strings point into the strings the table keeps.
    h.sst = &table.adoptStrings(std::move(sst));
    std::vector<bool> sstHeading(h.sst->size());
    for (std::size_t i = 0; i < h.sst->size(); ++i) sstHeading[i] = gen::containsHeading((*h.sst)[i]);
    h.sstHeading = &sstHeading;
    h.rs = &rs;
    parse(zip, sheetPart, h);
    // The last line is never taken for the heading.
    if (h.headingRow > 0 && h.headingRow < h.tableRows) table.dropLeadingRows(static_cast<int>(h.headingRow));
}

}  // namespace lv
