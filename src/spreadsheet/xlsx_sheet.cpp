#include "spreadsheet/xlsx_sheet.hpp"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "spreadsheet/xlsx_text.hpp"

namespace lv::xl {

namespace {

// No spreadsheet application holds texts of this size in a cell.
constexpr std::size_t kMaxTextBytes = 16u << 20;

// A shared string index: plain digits, or else any number the file may write.
bool sharedIndex(const std::string& v, double& idx) {
    // Up to 15 digits fit into a double exactly, so the fast path loses nothing. An empty, longer
    // or otherwise written value goes to the general number parser.
    if (!v.empty() && v.size() <= 15) {
        std::uint64_t n = 0;
        bool digits = true;
        for (char c : v) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
        if (digits) {
            idx = static_cast<double>(n);
            return true;
        }
    }
    return parseFileNumber(v, idx);
}

// The kind of cell a t="" attribute names.
CellKind kindOf(const char* t) {
    // A cell without a t attribute is a number. Unknown types become Other, and the sink decides
    // what to make of them.
    if (!t || nameIs(t, "n")) return CellKind::Number;
    if (nameIs(t, "s")) return CellKind::SharedText;
    if (nameIs(t, "str")) return CellKind::FormulaText;
    if (nameIs(t, "inlineStr")) return CellKind::InlineText;
    if (nameIs(t, "b")) return CellKind::Bool;
    if (nameIs(t, "e")) return CellKind::Error;
    if (nameIs(t, "d")) return CellKind::Date;
    return CellKind::Other;
}

class SheetReader : public XmlHandler {
public:
    SheetReader(Package& pkg, const std::string& sheetName, const SharedStrings& sst, SheetSink& sink)
        : pkg_(pkg),
          path_(pkg.path()),
          sheetName_(sheetName),
          sst_(sst),
          sink_(sink),
          elements_(sink.wantsSheetElements()) {}

    void start(const char* n, const char** atts) override {
        // While a cell is open its child elements are handled here and go no further, so they
        // can't be taken for rows or sheet elements.
        if (inCell_) {
            if (nameIs(n, "v")) {
                collect(Collect::V);
            } else if (nameIs(n, "f")) {
                collect(Collect::F);
                const char* t = attributeOf(atts, "t");
                formulaType_ = t ? t : "";
                // The index matters only for shared formulas; -1 says there is none.
                ev_.sharedFormula = formulaType_ == "shared" ? parseFileInteger(attributeOf(atts, "si"), -1) : -1;
            } else if (nameIs(n, "is")) {
                inInline_ = true;
                inlineText_.clear();
            } else if (nameIs(n, "rPh")) {
                ++phonetic_;  // reading aids of East Asian texts are not part of the text
            } else if (nameIs(n, "t") && inInline_ && phonetic_ == 0) {
                collect(Collect::T);
            }
            return;
        }
        if (inSheetData_ && nameIs(n, "c")) {
            startCell(atts);
        } else if (inSheetData_ && nameIs(n, "row")) {
            if (const char* r = attributeOf(atts, "r")) {
                row_ = rowNumber(r);
                if (row_ == 0) bad("ungültige Zeilennummer \"" + std::string(r).substr(0, 20) + "\"");
            } else {
                // Checked before counting up, so a row without a number can't run past the last
                // row of the sheet.
                if (row_ >= Worksheet::kMaxRows) bad("zu viele Zeilen");
                ++row_;
            }
            // The next cell without an address starts at column 1 again. It also keeps bad() from
            // naming a cell of the row before.
            col_ = 0;
            sink_.row(row_, atts);
        } else if (nameIs(n, "sheetData")) {
            inSheetData_ = true;
        } else if (elements_) {
            sink_.sheetElement(n, atts);
        }
    }

    void end(const char* n) override {
        if (inCell_) {
            if (what_ == Collect::V && nameIs(n, "v")) {
                // Swapping avoids a copy. What is left in text_ doesn't matter, since collect()
                // clears it before the next element.
                value_.swap(text_);
                ev_.hasValue = true;
                what_ = Collect::None;
            } else if (what_ == Collect::F && nameIs(n, "f")) {
                formula_.swap(text_);
                ev_.hasFormula = true;
                what_ = Collect::None;
            } else if (what_ == Collect::T && nameIs(n, "t")) {
                // Appended, not replaced, because formatted inline text is split into several runs
                // with a t element each.
                inlineText_ += text_;
                what_ = Collect::None;
            } else if (nameIs(n, "c")) {
                inCell_ = false;
                finishCell();
            } else if (nameIs(n, "rPh")) {
                --phonetic_;
            } else if (nameIs(n, "is")) {
                inInline_ = false;
                ev_.hasValue = true;
            }
            return;
        }
        if (nameIs(n, "sheetData")) inSheetData_ = false;
    }

    void text(const char* s, std::size_t n) override {
        if (what_ == Collect::None) return;
        // The parser may deliver one text in several pieces, so the limit applies to the sum and
        // is checked before the piece is stored.
        if (text_.size() + n > kMaxTextBytes) throw std::runtime_error("Text länger als 16 MB");
        text_.append(s, n);
    }

private:
    enum class Collect { None, V, F, T };

    [[noreturn]] void bad(const std::string& detail) const {
        damagedXlsx(path_, "Blatt \"" + sheetName_ + "\"" +
                               (row_ > 0 && col_ > 0 ? ", Zelle " + a1(row_, col_) : std::string()) + ": " + detail);
    }

    void collect(Collect what) {
        what_ = what;
        text_.clear();
    }

    void startCell(const char** atts) {
        pkg_.countCell();
        inCell_ = true;
        const char *r = nullptr, *t = nullptr, *st = nullptr;
        for (const char** a = atts; *a; a += 2) {
            const char* n = localName(a[0]);
            if (n[0] && !n[1]) {
                if (n[0] == 'r')
                    r = a[1];
                else if (n[0] == 't')
                    t = a[1];
                else if (n[0] == 's')
                    st = a[1];
            }
        }
        if (r) {
            int rr, cc;
            if (!parseCellReference(r, rr, cc)) {
                col_ = 0;
                bad("ungültige Zelladresse \"" + std::string(r).substr(0, 20) + "\"");
            }
            row_ = rr, col_ = cc;
        } else {
            if (row_ == 0) row_ = 1;
            if (col_ >= Worksheet::kMaxCols) bad("zu viele Spalten");
            ++col_;
        }
        ev_ = CellEvent{};
        ev_.row = row_;
        ev_.col = col_;
        ev_.kind = kindOf(t);
        ev_.style = parseFileInteger(st, -1);
        value_.clear();
        formula_.clear();
        inlineText_.clear();
        formulaType_.clear();
    }

    void finishCell() {
        switch (ev_.kind) {
        case CellKind::SharedText:
            if (ev_.hasValue) {
                double idx;
                if (!sharedIndex(value_, idx) || idx < 0 || idx >= static_cast<double>(sst_.size()))
                    bad("Verweis auf einen fehlenden gemeinsamen Text");
                ev_.sharedIndex = static_cast<std::size_t>(idx);
                ev_.value = sst_.at(ev_.sharedIndex);
            }
            break;
        case CellKind::InlineText:
            decoded_.clear();
            appendFromFileText(decoded_, inlineText_);
            ev_.value = decoded_;
            break;
        case CellKind::FormulaText:
            decoded_.clear();
            appendFromFileText(decoded_, value_);
            ev_.value = decoded_;
            break;
        default: ev_.value = value_; break;
        }
        ev_.formula = formula_;
        ev_.formulaType = formulaType_;
        sink_.cell(ev_);
    }

    Package& pkg_;
    const std::string& path_;
    const std::string& sheetName_;
    const SharedStrings& sst_;
    SheetSink& sink_;
    // Asked once, at construction, so the sink has to know its answer before the reading starts.
    const bool elements_;

    bool inSheetData_ = false, inCell_ = false, inInline_ = false;
    int phonetic_ = 0;
    int row_ = 0, col_ = 0;
    Collect what_ = Collect::None;
    std::string text_, value_, formula_, formulaType_, inlineText_, decoded_;
    CellEvent ev_;
};

}  // namespace

void readSheet(Package& pkg, const std::string& part, const std::string& sheetName, const SharedStrings& sst,
               SheetSink& sink) {
    // A new reader for each sheet, so position and open elements don't carry over from the sheet
    // before.
    SheetReader reader(pkg, sheetName, sst, sink);
    streamPart(pkg, part, reader);
}

}  // namespace lv::xl
