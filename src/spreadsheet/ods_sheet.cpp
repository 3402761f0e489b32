#include "spreadsheet/ods_sheet.hpp"

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "spreadsheet/workbook.hpp"

namespace lv::xl {

namespace {

constexpr std::string_view kSpreadsheetType = "application/vnd.oasis.opendocument.spreadsheet";

// No spreadsheet application holds texts of this size in a cell.
constexpr std::size_t kMaxTextBytes = 16u << 20;

// Far beyond any sheet, small enough that sums of a few of them never wrap.
constexpr std::uint64_t kRepeatCap = std::uint64_t{1} << 40;

// A repeat count; anything that is no positive number counts once.
std::uint64_t repeatOf(const char* s) {
    if (!s || !*s) return 1;
    std::uint64_t n = 0;
    for (const char* p = s; *p; ++p) {
        if (*p < '0' || *p > '9') return 1;
        n = std::min(kRepeatCap, n * 10 + static_cast<unsigned>(*p - '0'));
    }
    return n == 0 ? 1 : n;
}

bool prefixed(const char* name, std::string_view prefix) {
    return std::strncmp(name, prefix.data(), prefix.size()) == 0 && name[prefix.size()] == ':';
}

bool isParagraph(const char* n) { return nameIs(n, "p") || nameIs(n, "h"); }

// Elements inside a paragraph whose text is not the cell's: drawings
// anchored in the text, comments, notes, paragraphs nested in them.
bool isForeignText(const char* n) {
    static const char* const names[] = {"p",       "h",        "annotation", "note",    "frame",    "custom-shape",
                                        "g",       "rect",     "ellipse",    "circle",  "line",     "path",
                                        "polygon", "polyline", "connector",  "control", "ruby-text"};
    for (const char* f : names)
        if (std::strcmp(n, f) == 0) return true;
    return false;
}

bool isXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class ContentReader : public XmlHandler {
public:
    ContentReader(Package& pkg, const OdsSheetChooser& choose, std::uint64_t maxCells)
        : path_(pkg.path()),
          choose_(choose),
          cellLimit_(maxCells),
          byteLimit_(pkg.limit()),
          cellsLeft_(maxCells),
          bytesLeft_(pkg.limit()) {}

    void start(const char* n, const char** atts) override {
        ++depth_;
        if (skipTo_) return;
        if (cell_) {
            startInCell(n, atts);
        } else if (rowDepth_) {
            if (depth_ == rowDepth_ + 1 && (nameIs(n, "table-cell") || nameIs(n, "covered-table-cell")))
                startCell(atts);
        } else if (sheetDepth_) {
            if (nameIs(n, "table-row")) startRow(atts);
        } else if (nameIs(n, "table")) {
            const char* name = attributeOf(atts, "name");
            sheetName_ = name ? name : "";
            sink_ = choose_(sheetName_);
            if (!sink_) {
                skipTo_ = depth_;
                return;
            }
            sheetDepth_ = depth_;
            row_ = 1;
        }
    }

    void end(const char* n) override {
        const int d = depth_--;
        if (skipTo_) {
            if (d == skipTo_) skipTo_ = 0;
            return;
        }
        if (cell_) {
            if (d == cellDepth_)
                finishCell();
            else
                endInCell(n, d);
        } else if (rowDepth_ && d == rowDepth_) {
            finishRow();
        } else if (sheetDepth_ && d == sheetDepth_) {
            sheetDepth_ = 0;
            sink_ = nullptr;
        }
    }

    void text(const char* s, std::size_t n) override {
        if (!cell_ || !inParagraph_ || foreignDepth_) return;
        for (std::size_t i = 0; i < n; ++i) {
            // Blanks, tabs and line ends in the document's text are layout:
            // a run of them is one space, none at the paragraph's start.
            // Further spaces, tabs and line breaks are elements of their own.
            if (isXmlBlank(s[i])) {
                if (!paragraphStart_) pendingSpace_ = true;
                continue;
            }
            std::size_t j = i;
            while (j < n && !isXmlBlank(s[j])) ++j;
            append(s + i, j - i);
            i = j - 1;
        }
    }

private:
    struct Group {
        std::uint64_t col, count;
        CellKind kind;
        std::size_t offset, length;  // in rowText_
    };

    [[noreturn]] void bad(const std::string& where, const std::string& detail) const {
        damagedXlsx(path_, "Blatt \"" + sheetName_ + "\"" + where + ": " + detail);
    }
    std::string cellName() const {
        return row_ <= static_cast<std::uint64_t>(Worksheet::kMaxRows) &&
                       col_ <= static_cast<std::uint64_t>(Worksheet::kMaxCols)
                   ? ", Zelle " + a1(static_cast<int>(row_), static_cast<int>(col_))
                   : std::string();
    }

    void startRow(const char** atts) {
        rowDepth_ = depth_;
        rowRepeat_ = repeatOf(attributeOf(atts, "number-rows-repeated"));
        col_ = 1;
        groups_.clear();
        rowText_.clear();
    }

    void startCell(const char** atts) {
        cell_ = true;
        cellDepth_ = depth_;
        cellRepeat_ = 1;
        officeType_ = calcType_ = value_ = boolValue_ = stringValue_ = nullptr;
        for (const char** a = atts; *a; a += 2) {
            const char* local = localName(a[0]);
            if (nameIs(local, "number-columns-repeated"))
                cellRepeat_ = repeatOf(a[1]);
            else if (nameIs(local, "value-type"))
                (prefixed(a[0], "calcext") ? calcType_ : officeType_) = a[1];
            else if (nameIs(local, "value"))
                value_ = a[1];
            else if (nameIs(local, "boolean-value"))
                boolValue_ = a[1];
            else if (nameIs(local, "string-value"))
                stringValue_ = a[1];
        }
        // Attribute values live only as long as this call.
        auto keep = [](const char*& v, std::string& store) {
            if (v) {
                store = v;
                v = store.c_str();
            }
        };
        keep(officeType_, officeTypeStore_);
        keep(calcType_, calcTypeStore_);
        keep(value_, valueStore_);
        keep(boolValue_, boolStore_);
        keep(stringValue_, stringStore_);
        text_.clear();
        paragraphs_ = 0;
        inParagraph_ = false;
        foreignDepth_ = 0;
    }

    void startInCell(const char* n, const char** atts) {
        const int d = depth_ - cellDepth_;  // 1: a child of the cell
        if (foreignDepth_) return;
        if (!inParagraph_) {
            if (d == 1 && isParagraph(n)) {
                if (paragraphs_++ > 0) appendRaw("\n", 1);
                inParagraph_ = true;
                paragraphStart_ = true;
                pendingSpace_ = false;
            }
            return;
        }
        if (isForeignText(n)) {
            foreignDepth_ = d;
        } else if (nameIs(n, "s")) {
            std::uint64_t c = repeatOf(attributeOf(atts, "c"));
            if (text_.size() + (pendingSpace_ ? 1 : 0) + c > kMaxTextBytes)
                throw std::runtime_error("Text länger als 16 MB");
            flushSpace();
            text_.append(static_cast<std::size_t>(c), ' ');
            paragraphStart_ = false;
        } else if (nameIs(n, "tab")) {
            append("\t", 1);
        } else if (nameIs(n, "line-break")) {
            append("\n", 1);
        }
    }

    void endInCell(const char* n, int absoluteDepth) {
        const int d = absoluteDepth - cellDepth_;
        if (foreignDepth_) {
            if (d == foreignDepth_) foreignDepth_ = 0;
            return;
        }
        if (inParagraph_ && d == 1 && isParagraph(n)) {
            inParagraph_ = false;
            flushSpace();  // LibreOffice writes a single space at the end as it is
        }
    }

    void flushSpace() {
        if (pendingSpace_) text_ += ' ';
        pendingSpace_ = false;
    }
    void append(const char* s, std::size_t n) {
        if (text_.size() + n + 1 > kMaxTextBytes) throw std::runtime_error("Text länger als 16 MB");
        flushSpace();
        text_.append(s, n);
        paragraphStart_ = false;
    }
    void appendRaw(const char* s, std::size_t n) {
        if (text_.size() + n > kMaxTextBytes) throw std::runtime_error("Text länger als 16 MB");
        text_.append(s, n);
    }

    // What the cell holds: its kind and value as the .xlsx reader would
    // give them; false when it holds nothing.
    bool content(CellKind& kind, std::string_view& value) {
        auto is = [](const char* v, const char* want) { return v && std::strcmp(v, want) == 0; };
        if (is(calcType_, "error")) {
            kind = CellKind::Error;
            value = text_;
            return !value.empty();
        }
        if (is(officeType_, "float") || is(officeType_, "percentage") || is(officeType_, "currency")) {
            double v;
            if (!value_) bad(cellName(), "Zahl ohne Wert");
            if (!parseFileNumber(value_, v))
                bad(cellName(), "ungültige Zahl \"" + std::string(value_).substr(0, 40) + "\"");
            kind = CellKind::Number;
            value = value_;
            return true;
        }
        if (is(officeType_, "boolean")) {
            kind = CellKind::Bool;
            value = is(boolValue_, "true") || is(boolValue_, "1") ? "true" : "false";
            return true;
        }
        // Text, and dates and times as they are shown.
        kind = CellKind::InlineText;
        value = is(officeType_, "string") && stringValue_ ? std::string_view(stringValue_) : std::string_view(text_);
        return !value.empty();
    }

    void finishCell() {
        cell_ = false;
        CellKind kind;
        std::string_view value;
        if (content(kind, value)) {
            if (col_ + cellRepeat_ - 1 > static_cast<std::uint64_t>(Worksheet::kMaxCols))
                bad(row_ <= static_cast<std::uint64_t>(Worksheet::kMaxRows) ? ", Zeile " + std::to_string(row_)
                                                                            : std::string(),
                    "mehr als " + std::to_string(Worksheet::kMaxCols) + " Spalten");
            groups_.push_back(Group{col_, cellRepeat_, kind, rowText_.size(), value.size()});
            rowText_ += value;
        }
        col_ = std::min(kRepeatCap, col_ + cellRepeat_);
    }

    void finishRow() {
        rowDepth_ = 0;
        const std::uint64_t first = row_;
        row_ = std::min(kRepeatCap, row_ + rowRepeat_);
        if (groups_.empty()) return;  // empty rows, however many, are only counted
        if (first + rowRepeat_ - 1 > static_cast<std::uint64_t>(Worksheet::kMaxRows))
            bad(std::string(), "mehr als " + std::to_string(Worksheet::kMaxRows) + " Zeilen");
        // What the repeats would fill, checked before a single copy is made.
        std::uint64_t cells = 0, bytes = 0;
        for (const Group& g : groups_) {
            cells += g.count;
            bytes += g.count * (g.length + 16);  // beside its text, each cell costs a few words in memory
        }
        if (cells > cellsLeft_ / rowRepeat_)
            failXlsx(path_,
                     "hat mehr als " + std::to_string(cellLimit_) + " gefüllte Zellen und kann nicht gelesen werden.");
        if (bytes > bytesLeft_ / rowRepeat_)
            failXlsx(path_, "ist zu groß: die Zellen ergeben mehr als " +
                                std::to_string((byteLimit_ + (1u << 20) - 1) >> 20) +
                                " MB Text (beschädigte Datei oder ZIP-Bombe).");
        cellsLeft_ -= cells * rowRepeat_;
        bytesLeft_ -= bytes * rowRepeat_;
        static const char* const noAttributes[] = {nullptr};
        CellEvent ev;
        ev.hasValue = true;
        for (std::uint64_t r = first; r < first + rowRepeat_; ++r) {
            ev.row = static_cast<int>(r);
            sink_->row(ev.row, const_cast<const char**>(noAttributes));
            for (const Group& g : groups_) {
                ev.kind = g.kind;
                ev.value = std::string_view(rowText_).substr(g.offset, g.length);
                for (std::uint64_t c = g.col; c < g.col + g.count; ++c) {
                    ev.col = static_cast<int>(c);
                    sink_->cell(ev);
                }
            }
        }
    }

    const std::string& path_;
    const OdsSheetChooser& choose_;
    const std::uint64_t cellLimit_, byteLimit_;
    std::uint64_t cellsLeft_, bytesLeft_;

    int depth_ = 0, skipTo_ = 0, sheetDepth_ = 0, rowDepth_ = 0, cellDepth_ = 0;
    std::string sheetName_;
    SheetSink* sink_ = nullptr;

    std::uint64_t row_ = 1, col_ = 1, rowRepeat_ = 1, cellRepeat_ = 1;
    std::vector<Group> groups_;
    std::string rowText_;

    bool cell_ = false, inParagraph_ = false, paragraphStart_ = false, pendingSpace_ = false;
    int paragraphs_ = 0, foreignDepth_ = 0;
    const char *officeType_ = nullptr, *calcType_ = nullptr, *value_ = nullptr, *boolValue_ = nullptr,
               *stringValue_ = nullptr;
    std::string officeTypeStore_, calcTypeStore_, valueStore_, boolStore_, stringStore_;
    std::string text_;
};

}  // namespace

void checkOdsPackage(Package& pkg) {
    const std::string& path = pkg.path();
    if (pkg.has("mimetype")) {
        std::string type;
        pkg.stream("mimetype", [&type](const char* p, std::size_t n) {
            if (type.size() < 128) type.append(p, std::min(n, 128 - type.size()));
        });
        while (!type.empty() && isXmlBlank(type.back())) type.pop_back();
        if (type != kSpreadsheetType && type != std::string(kSpreadsheetType) + "-template")
            failXlsx(path, "ist keine .ods-Tabelle, sondern ein anderes Dokument (" + type.substr(0, 60) + ").");
    }
    if (!pkg.has("content.xml")) failXlsx(path, "ist keine .ods-Tabelle (Teil content.xml fehlt).");
    // A document saved with a password keeps its parts encrypted; the
    // manifest says so.
    if (pkg.has("META-INF/manifest.xml")) {
        pugi::xml_document doc;
        parsePart(pkg, "META-INF/manifest.xml", doc);
        for (pugi::xml_node e : childElement(doc, "manifest").children()) {
            if (e.type() != pugi::node_element || !nameIs(localName(e.name()), "file-entry")) continue;
            if (std::string_view(attributeNamed(e, "full-path").value()) == "content.xml" &&
                childElement(e, "encryption-data"))
                failXlsx(path,
                         "ist verschlüsselt (kennwortgeschützt) und kann nicht gelesen werden. "
                         "Bitte die Tabelle ohne Kennwort speichern.");
        }
    }
}

void readOdsSheets(Package& pkg, const OdsSheetChooser& choose, std::uint64_t maxCells) {
    ContentReader reader(pkg, choose, maxCells);
    streamPart(pkg, "content.xml", reader);
}

}  // namespace lv::xl
