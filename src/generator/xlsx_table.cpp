#include "generator/xlsx_table.hpp"

#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "generator/numbers.hpp"
#include "generator/text.hpp"
#include "platform/text.hpp"
#include "spreadsheet/ods_sheet.hpp"
#include "spreadsheet/tender_properties.hpp"
#include "spreadsheet/workbook.hpp"
#include "spreadsheet/xlsx_package.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_sheet.hpp"

namespace lv {

namespace {

// What the table cannot take as it streams by; the caller then reads the
// file through the full workbook reader.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// A number as the file writes it ("12.345", "-3", "0.5") turned straight
// into the full-value text, when that is what formatting its double to 15
// significant digits would give: plain digits, at most 15 of them counted
// from the first non-zero one.
bool plainDecimal(std::string_view v, char decimal, std::string& out) {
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

// The position table as the sink of the sheet reader: rows and cells must
// come in ascending order, as every spreadsheet application writes them.
class TableSink : public xl::SheetSink {
public:
    TableSink(PositionTable& table, const std::vector<bool>& sstHeading, const RegionalSettings& rs,
              gen::PriceCells* priceCells = nullptr, const CellFilter* keep = nullptr)
        : table_(table),
          sstHeading_(sstHeading),
          rs_(rs),
          priceCells_(priceCells),
          keep_(keep && *keep ? keep : nullptr) {}

    long headingRow() const { return headingRow_; }
    long tableRows() const { return tableRows_; }

    void row(int r, const char**) override {
        if (r <= rowElement_) fail("row order");
        rowElement_ = r;
    }

    void cell(const xl::CellEvent& c) override {
        if (c.row < row_ || (c.row == row_ && c.col <= col_)) fail("cell order");
        if (c.row != row_) col_ = 0;
        row_ = c.row;
        col_ = c.col;
        while (tableRows_ < row_) {
            table_.beginRow();
            ++tableRows_;
        }
        if (priceCells_ && gen::PriceCells::wanted(col_)) keepPriceCell(c);
        if (!c.hasValue) return;
        switch (c.kind) {
        case xl::CellKind::SharedText:
            // the cell refers to the shared string the table keeps
            if (c.value.empty()) return;
            if (headingRow_ < 0 && sstHeading_[c.sharedIndex]) headingRow_ = row_;
            if (!keep_ || (*keep_)(c)) table_.addCellRef(col_ - 1, c.value);
            return;
        case xl::CellKind::FormulaText:
        case xl::CellKind::InlineText:
        case xl::CellKind::Error: cellText_.assign(c.value); break;
        case xl::CellKind::Bool: {
            if (c.value.empty()) return;
            xl::CellData cd;
            cd.exists = true;
            cd.value.type = xl::ValueType::Bool;
            cd.value.number = c.value == "1" || c.value == "true" ? 1 : 0;
            cellText_ = xl::displayText(cd, rs_);
            break;
        }
        case xl::CellKind::Number:
            if (c.value.empty()) return;
            if (!plainDecimal(c.value, rs_.decimal, cellText_)) {
                double v;
                if (!xl::parseFileNumber(c.value, v)) fail("number");
                cellText_ = gen::plainNumber(v, rs_.decimal);
            }
            break;
        case xl::CellKind::Date:
        case xl::CellKind::Other: fail("cell type");  // dates as ISO text and the like: the full reader knows them
        }
        if (cellText_.empty()) return;
        if (headingRow_ < 0 && gen::containsHeading(cellText_)) headingRow_ = row_;
        if (!keep_ || (*keep_)(c)) table_.addCell(col_ - 1, cellText_);
    }

private:
    void keepPriceCell(const xl::CellEvent& c) {
        double v = 0;
        const bool number = c.hasValue && c.kind == xl::CellKind::Number && xl::parseFileNumber(c.value, v);
        if (c.hasFormula && !c.formula.empty() && gen::PriceCells::isPriceFormula(col_, c.formula))
            priceCells_->formulas.push_back({row_, col_, std::string(c.formula), number, v});
        else if (number)
            priceCells_->numbers.push_back({row_, col_, v});
    }

    PositionTable& table_;
    const std::vector<bool>& sstHeading_;  // which shared strings hold the heading text
    const RegionalSettings& rs_;
    gen::PriceCells* priceCells_;
    const CellFilter* keep_;  // null: every cell
    int rowElement_ = 0;
    int row_ = 0, col_ = 0;  // the last cell
    long tableRows_ = 1;     // worksheet rows the table holds (the first exists after clear)
    long headingRow_ = -1;   // first worksheet row with the heading text
    std::string cellText_;
};

// The last line is never taken for the heading.
void dropHeading(PositionTable& table, const TableSink& sink) {
    if (sink.headingRow() > 0 && sink.headingRow() < sink.tableRows())
        table.dropLeadingRows(static_cast<int>(sink.headingRow()));
}

// What the workbook remembers of its tender; a workbook that cannot tell is
// answered as one that remembers nothing.
TenderFacts tenderFactsOf(xl::Package& pkg) {
    try {
        return xl::readTenderFacts(pkg);
    } catch (const std::exception&) {
        return TenderFacts{};
    }
}

}  // namespace

void loadFromXlsx(PositionTable& table, const std::string& path, const RegionalSettings& rs,
                  const std::string& sheetName, std::uint64_t maxUncompressedBytes, TenderFacts* facts,
                  gen::PriceCells* priceCells, const CellFilter& keep) {
    xl::Package pkg(path, maxUncompressedBytes);
    xl::WorkbookParts parts = xl::readWorkbookParts(pkg);
    const xl::SheetEntry* sheet = nullptr;
    for (const xl::SheetEntry& s : parts.sheets)
        if (!sheet && equalsAsciiNoCase(s.name, sheetName)) sheet = &s;
    if (!sheet) fail("no sheet");

    auto sst = std::make_shared<const xl::SharedStrings>(xl::readSharedStrings(pkg, parts.sharedStringsPart));
    std::vector<bool> sstHeading(sst->size());
    for (std::size_t i = 0; i < sst->size(); ++i) sstHeading[i] = gen::containsHeading(sst->at(i));

    table.clear();
    // Cells of shared strings point into the strings the table keeps.
    table.keepAlive(sst);
    if (priceCells) *priceCells = gen::PriceCells{};
    TableSink sink(table, sstHeading, rs, priceCells, &keep);
    xl::readSheet(pkg, sheet->part, sheet->name, *sst, sink);
    dropHeading(table, sink);
    if (facts) *facts = tenderFactsOf(pkg);
}

void loadFromOds(PositionTable& table, const std::string& path, const RegionalSettings& rs,
                 const std::string& sheetName, std::uint64_t maxUncompressedBytes, TenderFacts* facts) {
    xl::Package pkg(path, maxUncompressedBytes, xl::kOdsPackage);
    xl::checkOdsPackage(pkg);
    table.clear();
    static const std::vector<bool> noSharedStrings;
    TableSink sink(table, noSharedStrings, rs);
    bool found = false;
    xl::readOdsSheets(pkg, [&](const std::string& name) -> xl::SheetSink* {
        if (found || !equalsAsciiNoCase(name, sheetName)) return nullptr;
        found = true;
        return &sink;
    });
    if (!found) fail("no sheet");
    dropHeading(table, sink);
    if (facts) *facts = tenderFactsOf(pkg);
}

}  // namespace lv
