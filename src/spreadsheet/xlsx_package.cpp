#include "spreadsheet/xlsx_package.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <new>
#include <pugixml.hpp>
#include <stdexcept>

#include "spreadsheet/xlsx_text.hpp"

namespace lv::xl {

namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// Rounds up, so that a small excess never shows as 0 MB: 1 byte gives 1 MB, and 1 << 30 bytes give
// exactly 1024 MB.
std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

// 20000000 -> "20.000.000"
std::string groupedNumber(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A dot goes in wherever a multiple of three digits is left. With the eight digits of
        // 20000000 that is before index 2 (six left) and index 5 (three left).
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out;
}

[[noreturn]] void tooDeep(const std::string& path, const std::string& part) {
    failXlsx(path, "ist beschädigt und kann nicht gelesen werden (Teil " + part + ": Elemente tiefer als " +
                       groupedNumber(kMaxXmlDepth) + " Ebenen verschachtelt).");
}

// How deep nodes nest below a node (its children are level 1), counted
// without recursion and only up to just beyond the limit.
int depthBelow(pugi::xml_node root, int limit) {
    pugi::xml_node n = root.first_child();
    int depth = n ? 1 : 0, deepest = depth;
    // The walk ends as soon as the limit is passed, so for a document that is too deep the result
    // is limit + 1 and not its real depth.
    while (n && deepest <= limit) {
        if (n.first_child()) {
            n = n.first_child();
            deepest = std::max(deepest, ++depth);
            continue;
        }
        // From a leaf, climb until a node has a next sibling, taking one level off per step.
        // Arriving back at the root means that every node has been visited; without that test the
        // walk would go on to the root's own siblings.
        while (n != root && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n == root) break;
        n = n.next_sibling();
    }
    return deepest;
}

void checkSignature(const std::string& path, PackageKind kind) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) failXlsx(path, "wurde nicht gefunden.");
        failXlsx(path, "kann nicht geöffnet werden.");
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
                failXlsx(path,
                         "ist verschlüsselt (kennwortgeschützt) und kann nicht gelesen werden. "
                         "Bitte die Arbeitsmappe ohne Kennwort speichern.");
            carry = chunk.substr(chunk.size() > needle.size() ? chunk.size() - needle.size() : 0);
        }
        failXlsx(path, std::string("ist eine Arbeitsmappe im alten Excel-Format (.xls), keine ") + kind.extension +
                           "-Datei. Bitte als " + kind.extension + " speichern.");
    }
    if (got < 4 || head[0] != 'P' || head[1] != 'K')
        failXlsx(path, got == 0 ? std::string("ist leer.")
                                : std::string("ist keine ") + kind.document + " (kein ZIP-Archiv).");
}

bool is(const char* n, const char* want) { return std::strcmp(localName(n), want) == 0; }

// "dir/part.xml" + "../x.xml" -> "x.xml"; targets starting with "/" are absolute.
std::string resolve(const std::string& baseFolder, const std::string& target) {
    // For example, base folder "xl/" and target "../docProps/app.xml" are joined, "xl" is taken
    // off again by "..", and "docProps/app.xml" remains. The result has no leading slash, which is
    // how names stand in the archive.
    std::string full = !target.empty() && target[0] == '/' ? target.substr(1) : baseFolder + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= full.size()) {
        std::size_t slash = full.find('/', start);
        if (slash == std::string::npos) slash = full.size();
        std::string p = full.substr(start, slash - start);
        if (p == "..") {
            // A ".." at the top of the package has nothing to remove and is dropped, so the result
            // cannot lead out of the package.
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

// Keeps the trailing slash so that a file name can be appended directly: "xl/workbook.xml" gives
// "xl/", and a part at the top level gives an empty string.
std::string folderOfPart(const std::string& part) {
    std::size_t s = part.rfind('/');
    return s == std::string::npos ? std::string() : part.substr(0, s + 1);
}

struct Rel {
    std::string type, target;
};

// The relationships of a part ("" for the package's own), by id.
std::map<std::string, Rel> readRels(Package& pkg, const std::string& part) {
    std::map<std::string, Rel> rels;
    std::string folder = folderOfPart(part);
    // "xl/workbook.xml" becomes "xl/_rels/workbook.xml.rels", and the empty name of the package
    // itself becomes "_rels/.rels".
    std::string name = folder + "_rels/" + part.substr(folder.size()) + ".rels";
    if (!pkg.has(name)) return rels;
    pugi::xml_document doc;
    parsePart(pkg, name, doc);
    for (pugi::xml_node r : childElement(doc, "Relationships").children()) {
        if (r.type() != pugi::node_element || !is(r.name(), "Relationship")) continue;
        // An external target is an address outside the package. Resolved like a part name, it
        // would point to a part that does not exist.
        if (std::string(r.attribute("TargetMode").value()) == "External") continue;
        rels[r.attribute("Id").value()] = {r.attribute("Type").value(), resolve(folder, r.attribute("Target").value())};
    }
    return rels;
}

// Relationship types are compared by their last segment only, because the transitional and the
// strict form of the format use different URIs before it.
bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// No spreadsheet application holds texts of this size in a cell.
constexpr std::size_t kMaxTextBytes = 16u << 20;

// Gathers the text of one "si" entry at a time and appends it to the shared block when the entry
// ends. An entry with formatted runs has several "t" elements; their texts are joined in current_,
// which is emptied only at the next "si".
class SharedStringsHandler : public XmlHandler {
public:
    SharedStringsHandler(const Package& pkg, SharedStrings& out) : pkg_(pkg), out_(out) {}

    void start(const char* n, const char** atts) override {
        if (nameIs(n, "si")) {
            inSi_ = true;
            current_.clear();
        } else if (nameIs(n, "rPh")) {
            ++phonetic_;  // reading aids of East Asian texts are not part of the text
        } else if (nameIs(n, "t") && inSi_ && phonetic_ == 0) {
            collecting_ = true;
        } else if (nameIs(n, "sst")) {
            // room for the strings the part announces (the count is only a hint)
            double count = 0;
            // The announced count is capped at 1 << 22 (4,194,304) entries, so a false number in
            // the file cannot force a huge allocation. A longer list simply grows as it is read.
            if (const char* u = attributeOf(atts, "uniqueCount"); u && parseFileNumber(u, count) && count > 0)
                out_.ends.reserve(static_cast<std::size_t>(std::min(count, double(1u << 22))));
        }
    }
    void end(const char* n) override {
        if (nameIs(n, "t")) {
            collecting_ = false;
        } else if (nameIs(n, "rPh")) {
            --phonetic_;
        } else if (nameIs(n, "si")) {
            inSi_ = false;
            // Tested before the entry is added, so the list may hold exactly the maximum and the
            // next entry is refused.
            if (out_.ends.size() >= pkg_.maxSharedStrings())
                failXlsx(pkg_.path(), "enthält mehr als " + groupedNumber(pkg_.maxSharedStrings()) +
                                          " gemeinsame Texte und wird nicht gelesen.");
            // An entry without text is stored too, as an end offset equal to the one before. Cells
            // refer to shared strings by position, so leaving one out would shift all that follow.
            appendFromFileText(out_.bytes, current_);
            out_.ends.push_back(out_.bytes.size());
        }
    }
    void text(const char* s, std::size_t n) override {
        if (!collecting_) return;
        // Tested before appending, so current_ never grows past the bound. streamPart turns this
        // exception into a "damaged" message with the part's name.
        if (current_.size() + n > kMaxTextBytes) throw std::runtime_error("Text länger als 16 MB");
        current_.append(s, n);
    }

private:
    const Package& pkg_;
    SharedStrings& out_;
    std::string current_;
    int phonetic_ = 0;
    bool inSi_ = false, collecting_ = false;
};

}  // namespace

// The message begins with the file name, so the text passed in must continue that sentence and
// bring its own full stop.
void failXlsx(const std::string& path, const std::string& what) {
    throw XlsxError("Die Datei " + quoted(path) + " " + what);
}

void damagedXlsx(const std::string& path, const std::string& detail) {
    failXlsx(path, "ist beschädigt und kann nicht gelesen werden (" + detail + ").");
}

// ---------------------------------------------------------------- package

Package::Package(const std::string& path, std::uint64_t maxBytes, PackageKind kind, std::uint64_t maxCells,
                 std::uint64_t maxSharedStrings)
    : path_(path), budget_(maxBytes), limit_(maxBytes), maxCells_(maxCells), maxSharedStrings_(maxSharedStrings) {
    checkSignature(path, kind);
    int err = 0;
    z_ = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z_) {
        if (err == ZIP_ER_NOENT || err == ZIP_ER_OPEN || err == ZIP_ER_READ)
            failXlsx(path, "kann nicht geöffnet werden.");
        if (err == ZIP_ER_NOZIP) failXlsx(path, std::string("ist keine ") + kind.document + " (kein ZIP-Archiv).");
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string detail = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        damagedXlsx(path, "ZIP-Archiv: " + detail);
    }
}

Package::~Package() {
    // The archive is only read, so it is discarded rather than closed with zip_close, which is the
    // call that writes changes back. The pointer is null only if opening failed.
    if (z_) zip_discard(z_);
}

std::int64_t Package::find(const std::string& name) const {
    std::string n = name;
    // Part names may be given in absolute form, while zip entries carry no leading slash. The
    // result is negative when there is no such entry.
    if (!n.empty() && n[0] == '/') n.erase(0, 1);
    return zip_name_locate(z_, n.c_str(), ZIP_FL_NOCASE);
}

bool Package::has(const std::string& name) const { return find(name) >= 0; }

void Package::tooBig() const {
    failXlsx(path_, "ist zu groß: entpackt mehr als " + megabytes(limit_) + " (beschädigte Datei oder ZIP-Bombe).");
}

void Package::tooManyCells() const {
    failXlsx(path_, "enthält mehr als " + groupedNumber(maxCells_) + " Zellen und wird nicht gelesen.");
}

void Package::stream(const std::string& name, const std::function<void(const char*, std::size_t)>& feed) {
    std::int64_t idx = find(name);
    if (idx < 0) damagedXlsx(path_, "Teil " + name + " fehlt");
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z_, static_cast<zip_uint64_t>(idx), 0, &st) != 0) damagedXlsx(path_, "Teil " + name);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        failXlsx(path_, "ist verschlüsselt (kennwortgeschützt) und kann nicht gelesen werden.");
    std::uint64_t declared = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    if (declared > budget_) tooBig();
    zip_file_t* f = zip_fopen_index(z_, static_cast<zip_uint64_t>(idx), 0);
    if (!f) damagedXlsx(path_, "Teil " + name + ": " + zip_strerror(z_));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(f, zip_fclose);
    constexpr std::size_t kChunk = 64 << 10;
    if (!chunk_) chunk_.reset(new char[kChunk]);
    std::uint64_t total = 0;
    for (;;) {
        zip_int64_t n = zip_fread(f, chunk_.get(), kChunk);
        if (n < 0) damagedXlsx(path_, "Teil " + name + ": " + zip_file_strerror(f));
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > budget_) tooBig();
        if ((st.valid & ZIP_STAT_SIZE) && total > declared)
            damagedXlsx(path_, "Teil " + name + " ist größer als angegeben");
        feed(chunk_.get(), static_cast<std::size_t>(n));
    }
    budget_ -= total;
}

std::string Package::read(const std::string& name) {
    std::string out;
    stream(name, [&out](const char* p, std::size_t n) { out.append(p, n); });
    return out;
}

// ---------------------------------------------------------------- parsing

void parsePart(Package& pkg, const std::string& name, pugi::xml_document& doc, unsigned extraOptions) {
    std::string bytes;
    pkg.stream(name, [&](const char* p, std::size_t n) {
        if (bytes.size() + n > kMaxDocumentPartBytes)
            failXlsx(pkg.path(), "ist zu groß: Teil " + name + " entpackt mehr als " +
                                     megabytes(kMaxDocumentPartBytes) + " (beschädigte Datei oder ZIP-Bombe).");
        bytes.append(p, n);
    });
    pugi::xml_parse_result r =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_doctype | extraOptions);
    if (!r) damagedXlsx(pkg.path(), "XML-Fehler in " + name + ": " + r.description());
    // A workbook part never declares a document type.
    for (pugi::xml_node n : doc.children())
        if (n.type() == pugi::node_doctype) damagedXlsx(pkg.path(), "Teil " + name + ": DOCTYPE nicht erlaubt");
    if (depthBelow(doc, kMaxXmlDepth) > kMaxXmlDepth) tooDeep(pkg.path(), name);
}

void streamPart(Package& pkg, const std::string& part, XmlHandler& h) {
    XmlStream xml(h, kMaxXmlDepth);
    try {
        pkg.stream(part, [&](const char* data, std::size_t n) { xml.feed(data, n); });
        xml.finish();
    } catch (const XlsxError&) {
        // Already names the file and the reason, so it passes unchanged. These specific handlers
        // have to stay ahead of the general one at the end.
        throw;
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the file, so it must not be reported as damage.
        throw;
    } catch (const XmlTooDeep&) {
        tooDeep(pkg.path(), part);
    } catch (const XmlSyntaxError& e) {
        damagedXlsx(pkg.path(), "XML-Fehler in " + part + ", Zeile " + std::to_string(e.line()) + ": " + e.what());
    } catch (const std::exception& e) {
        damagedXlsx(pkg.path(), "Teil " + part + ": " + e.what());
    }
}

pugi::xml_node childElement(pugi::xml_node n, const char* name) {
    for (pugi::xml_node c : n.children())
        if (c.type() == pugi::node_element && is(c.name(), name)) return c;
    // An empty pugixml node can be searched like a real one and simply has no children. Callers
    // rely on this when they nest calls without checking each step.
    return {};
}

pugi::xml_attribute attributeNamed(pugi::xml_node n, const char* name) {
    for (pugi::xml_attribute a : n.attributes())
        if (is(a.name(), name)) return a;
    return {};
}

long parseFileInteger(const char* s, long fallback) {
    if (!s || !*s) return fallback;
    const char* end = s;
    while (*end) ++end;  // mostly a digit or two: no call for measuring it
    long v = 0;
    // Reading stops at the first character that is no digit, so "12.7" gives 12. A leading blank
    // or plus sign, or a number too large for long, gives the fallback.
    auto r = std::from_chars(s, end, v);
    return r.ec == std::errc() ? v : fallback;
}

const char* attributeOf(const char** atts, const char* name) {
    // The array alternates names and values and ends with a null name, hence the step of two.
    for (; *atts; atts += 2)
        if (std::strcmp(localName(atts[0]), name) == 0) return atts[1];
    return nullptr;
}

bool parseFileNumber(std::string_view s, double& v) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    // std::from_chars accepts a minus sign but no plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    // The number must fill the whole text: "12 EUR" is refused. v may have been overwritten even
    // then, so callers may use it only when the result is true.
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // "INF" and "NaN" are no amount: taken, a price would silently become 0
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// ---------------------------------------------------------------- workbook

WorkbookParts readWorkbookParts(Package& pkg) {
    const std::string& path = pkg.path();
    // The workbook part, through the package relationships.
    std::string wbPart;
    for (const auto& [id, rel] : readRels(pkg, ""))
        if (endsWith(rel.type, "/officeDocument")) wbPart = rel.target;
    // Falls back to the customary name when the relationships are missing or point to a part that
    // is not there.
    if (wbPart.empty() || !pkg.has(wbPart)) wbPart = "xl/workbook.xml";
    if (!pkg.has(wbPart)) failXlsx(path, "ist keine .xlsx-Arbeitsmappe (Teil xl/workbook.xml fehlt).");

    WorkbookParts out;
    std::map<std::string, Rel> rels = readRels(pkg, wbPart);
    for (const auto& [id, rel] : rels) {
        if (endsWith(rel.type, "/sharedStrings")) out.sharedStringsPart = rel.target;
        if (endsWith(rel.type, "/styles")) out.stylesPart = rel.target;
    }

    pugi::xml_document doc;
    parsePart(pkg, wbPart, doc);
    pugi::xml_node root = childElement(doc, "workbook");
    for (pugi::xml_node s : childElement(root, "sheets").children()) {
        if (s.type() != pugi::node_element || !is(s.name(), "sheet")) continue;
        // Sheets name their part only through a relationship id. One that cannot be resolved
        // refuses the whole file, so that a sheet is not lost unnoticed.
        auto it = rels.find(attributeNamed(s, "id").value());
        if (it == rels.end())
            damagedXlsx(path, "Blatt \"" + std::string(s.attribute("name").value()) + "\" ohne Inhalt");
        if (!endsWith(it->second.type, "/worksheet")) continue;  // chart sheets and macro sheets hold no cells
        out.sheets.push_back({s.attribute("name").value(), it->second.target});
    }
    // Also reached when the root is no "workbook" element, since the searches above then find
    // nothing.
    if (out.sheets.empty()) failXlsx(path, "enthält keine Tabellenblätter.");

    if (pugi::xml_node view = childElement(childElement(root, "bookViews"), "workbookView"))
        out.activeSheet = view.attribute("activeTab").as_uint(0);
    for (pugi::xml_node dn : childElement(root, "definedNames").children()) {
        if (dn.type() != pugi::node_element) continue;
        DefinedName d;
        d.name = dn.attribute("name").value();
        d.value = dn.text().get();
        // The attribute's presence is tested first, because as_uint gives 0 for an absent one and
        // would tie a global name to sheet index 0.
        if (pugi::xml_attribute local = dn.attribute("localSheetId")) d.localSheet = local.as_uint();
        out.definedNames.push_back(std::move(d));
    }
    return out;
}

SharedStrings readSharedStrings(Package& pkg, const std::string& part) {
    SharedStrings sst;
    // A workbook without shared strings is valid and gives an empty list. SharedStrings::at does
    // not check its index, so readers must compare it with size() first.
    if (part.empty() || !pkg.has(part)) return sst;
    SharedStringsHandler h(pkg, sst);
    streamPart(pkg, part, h);
    return sst;
}

}  // namespace lv::xl
