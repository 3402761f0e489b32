#pragma once
// The reading core of .xlsx files: the zip package with its bound on what
// may be inflated, relationships, the workbook's list of sheets, the shared
// strings, and the two ways of parsing a part (small parts as a document,
// large ones streamed). The workbook reader and the bid's position table
// both read through it. Every failure throws XlsxError with a German
// message naming the file.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "spreadsheet/workbook.hpp"
#include "spreadsheet/xml_stream.hpp"

namespace pugi {
class xml_document;
class xml_node;
class xml_attribute;
}  // namespace pugi
struct zip;  // libzip's archive

namespace lv::xl {

// Limits against hostile workbooks. A bid of half a million rows stays far
// inside every one of them.
// What all parts of one file may inflate to together.
inline constexpr std::uint64_t kMaxUncompressedBytes = std::uint64_t{1} << 30;
// A part read as a whole document (workbook, relationships, styles,
// properties): the parser needs many times its size.
inline constexpr std::uint64_t kMaxDocumentPartBytes = std::uint64_t{64} << 20;
// Cells of all sheets of one file, and entries of the shared strings.
inline constexpr std::uint64_t kMaxCells = 20'000'000;
inline constexpr std::uint64_t kMaxSharedStrings = 10'000'000;
// Elements nested in one another in any part.
inline constexpr int kMaxXmlDepth = 1000;

[[noreturn]] void failXlsx(const std::string& path, const std::string& what);
// "... ist beschädigt und kann nicht gelesen werden (detail)."
[[noreturn]] void damagedXlsx(const std::string& path, const std::string& detail);

// What a package is meant to be, for the messages that refuse a file.
struct PackageKind {
    const char* document;   // ".xlsx-Arbeitsmappe"
    const char* extension;  // ".xlsx"
};
inline constexpr PackageKind kXlsxPackage{".xlsx-Arbeitsmappe", ".xlsx"};
inline constexpr PackageKind kOdsPackage{".ods-Tabelle", ".ods"};

class Package {
public:
    // Refuses what is no zip package before opening it: an empty file, an
    // encrypted workbook, an old .xls workbook.
    Package(const std::string& path, std::uint64_t maxUncompressedBytes, PackageKind kind = kXlsxPackage,
            std::uint64_t maxCells = kMaxCells, std::uint64_t maxSharedStrings = kMaxSharedStrings);
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    const std::string& path() const { return path_; }
    // The bound on what the whole file may inflate to.
    std::uint64_t limit() const { return limit_; }
    // Part names compare without case, as the format allows.
    bool has(const std::string& name) const;
    // Feeds the part's bytes in chunks. The declared size and the bytes
    // actually inflated both count against the bound for the whole file.
    void stream(const std::string& name, const std::function<void(const char*, std::size_t)>& feed);
    std::string read(const std::string& name);
    // Counts one more cell of the file; refuses the file beyond its maximum.
    void countCell() {
        if (++cells_ > maxCells_) tooManyCells();
    }
    std::uint64_t maxSharedStrings() const { return maxSharedStrings_; }

private:
    std::int64_t find(const std::string& name) const;
    [[noreturn]] void tooBig() const;
    [[noreturn]] void tooManyCells() const;

    std::string path_;
    std::uint64_t budget_;  // what the remaining parts may still inflate to
    std::uint64_t limit_;
    std::uint64_t maxCells_, maxSharedStrings_;
    std::uint64_t cells_ = 0;
    ::zip* z_ = nullptr;
    // One buffer for every part streamed, left uninitialised: zero-filling
    // (and first touching) a fresh one per part costs more than a small
    // workbook's parsing.
    std::unique_ptr<char[]> chunk_;
};

// A small part as a document (at most kMaxDocumentPartBytes). A document
// type declaration is refused, and so is nesting deeper than kMaxXmlDepth.
// `extraOptions`: pugixml parse options beyond the default ones.
void parsePart(Package& pkg, const std::string& name, pugi::xml_document& doc, unsigned extraOptions = 0);

// Whether a local name is the given one; inline, as a sheet of half a
// million rows has millions of elements.
template <std::size_t N> inline bool nameIs(const char* name, const char (&want)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (name[i] != want[i]) return false;  // stops at the name's end: want ends in '\0'
    return true;
}
// The first child element with that local name; an attribute by local name
// ("r:id" is found as "id"). Empty when absent.
pugi::xml_node childElement(pugi::xml_node n, const char* name);
pugi::xml_attribute attributeNamed(pugi::xml_node n, const char* name);

// Streams a part through the XML stream parser. Exceptions other than
// XlsxError and bad_alloc become "damaged" naming the part, and so does XML
// that is not well-formed (with its line). A document type declaration is
// refused, and so is nesting deeper than kMaxXmlDepth.
void streamPart(Package& pkg, const std::string& part, XmlHandler& h);

// An attribute of a streamed element by local name; null when absent.
const char* attributeOf(const char** atts, const char* name);

// A number as the file writes it, surrounding blanks allowed.
bool parseFileNumber(std::string_view s, double& v);
// A whole number attribute (style and formula indexes, widths' columns);
// the fallback when absent or not a number.
long parseFileInteger(const char* s, long fallback);

// Shared strings, unescaped, as one block of bytes plus end offsets: lean
// for hundreds of thousands of entries.
struct SharedStrings {
    std::string bytes;
    std::vector<std::size_t> ends;
    std::size_t size() const { return ends.size(); }
    std::string_view at(std::size_t i) const {
        std::size_t b = i == 0 ? 0 : ends[i - 1];
        return std::string_view(bytes).substr(b, ends[i] - b);
    }
};

struct SheetEntry {
    std::string name, part;
};
struct DefinedName {
    std::string name, value;
    long localSheet = -1;  // index into sheets; -1 global
};

// What the workbook part and its relationships say.
struct WorkbookParts {
    std::string sharedStringsPart, stylesPart;  // empty when absent
    std::vector<SheetEntry> sheets;             // worksheets in workbook order
    std::size_t activeSheet = 0;
    std::vector<DefinedName> definedNames;
};
WorkbookParts readWorkbookParts(Package& pkg);

// The shared strings of the part (none when the name is empty or absent).
SharedStrings readSharedStrings(Package& pkg, const std::string& part);

}  // namespace lv::xl
