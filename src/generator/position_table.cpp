#include "generator/position_table.hpp"
#include "platform/memory.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "generator/numbers.hpp"
#include "generator/text.hpp"
#include "platform/codepage.hpp"
#include "spreadsheet/xlsx_reader.hpp"

namespace lv {

PositionTable::PositionTable() { clear(); }

std::string_view PositionTable::cell(int col, int row) const {
    // Checked before base_ is added, or row -1 would reach the last dropped heading line.
    if (row < 0) return {};
    return storedCell(col, static_cast<std::size_t>(row) + base_);
}

std::string_view PositionTable::storedCell(int col, std::size_t r) const {
    if (col < 0 || r + 1 >= rowStart_.size()) return {};
    if (!replaced_.empty() && (col >= 64 || (replacedColumns_ >> col & 1))) {
        const auto it = replaced_.find((static_cast<std::uint64_t>(r) << 16) | static_cast<std::uint64_t>(col));
        if (it != replaced_.end()) return it->second;
    }
    for (std::size_t i = rowStart_[r]; i < rowStart_[r + 1]; ++i) {
        const Span& s = cells_[i];
        if (static_cast<int>(s.col) == col) return std::string_view(s.text, s.len);
        if (static_cast<int>(s.col) > col) break;
    }
    return {};
}

void PositionTable::setWorksheetCell(int col, long worksheetRow, std::string text) {
    if (col < 0 || col >= 1 << 16 || worksheetRow < 1 || static_cast<std::size_t>(worksheetRow) >= rowStart_.size())
        return;
    if (col + 1 > cols_) cols_ = col + 1;
    if (!text.empty()) anyText_ = true;
    if (col < 64) replacedColumns_ |= std::uint64_t{1} << col;
    replaced_[(static_cast<std::uint64_t>(worksheetRow - 1) << 16) | static_cast<std::uint64_t>(col)] = std::move(text);
}

void PositionTable::clear() {
    replaced_.clear();
    replacedColumns_ = 0;
    blocks_.clear();
    kept_.clear();
    blockFree_ = 0;
    blockPos_ = nullptr;
    anyText_ = false;
    cells_.clear();
    rowStart_.clear();
    rowStart_.push_back(0);
    rowStart_.push_back(0);
    base_ = 0;
    rowOffset_ = 0;
}

// The new row starts as an empty range; addCell and addCellRef push its end forward.
void PositionTable::beginRow() { rowStart_.push_back(cells_.size()); }

void PositionTable::addCellRef(int col, std::string_view text) {
    if (text.empty()) return;
    if (col + 1 > cols_) cols_ = col + 1;
    cells_.push_back(Span{text.data(), static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(col)});
    rowStart_.back() = cells_.size();
    anyText_ = true;
}

void PositionTable::addCell(int col, std::string_view text) {
    if (text.empty()) return;
    if (col + 1 > cols_) cols_ = col + 1;
    if (text.size() > blockFree_) {
        std::size_t size = std::max(kLargeBlock, text.size());
        blocks_.push_back(allocateBlock(size, !blocks_.empty()));
        blockPos_ = blocks_.back().get();
        blockFree_ = size;
    }
    std::memcpy(blockPos_, text.data(), text.size());
    cells_.push_back(Span{blockPos_, static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(col)});
    blockPos_ += text.size();
    blockFree_ -= text.size();
    anyText_ = true;
    rowStart_.back() = cells_.size();
}

void PositionTable::dropLeadingRows(int n) {
    if (n <= 0) return;
    if (n > rowCount()) n = rowCount();
    // Only the window moves; the dropped rows stay stored for worksheetCell. With 3 rows dropped
    // from a fresh table, cell(0, 0) reads stored row 3, which is worksheet row 4.
    base_ += n;
    rowOffset_ += n;
}

std::vector<std::string> splitCsvLine(std::string_view line, char separator) {
    std::vector<std::string> cells;
    std::string_view rest = line;
    while (rest.find(separator) != std::string_view::npos) {
        std::size_t sep = rest.find(separator);
        std::size_t quote = rest.find('"');
        // A quote before the next separator opens a quoted field, in which separators are plain
        // text: with ';' the line "1;5";x gives the cells 1;5 and x.
        if (quote != std::string_view::npos && quote <= sep) {
            rest.remove_prefix(quote + 1);
            std::size_t close = rest.find('"');
            if (close == std::string_view::npos) {
                cells.emplace_back();
            } else {
                cells.emplace_back(rest.substr(0, close));
                rest.remove_prefix(close + 1);
            }
            std::size_t next = rest.find(separator);
            rest.remove_prefix(next == std::string_view::npos ? rest.size() : next + 1);
        } else {
            cells.emplace_back(rest.substr(0, sep));
            rest.remove_prefix(sep + 1);
        }
    }
    if (!rest.empty()) cells.emplace_back(rest);
    return cells;
}

int csvFieldCount(std::string_view line, char separator) {
    int n = 1;
    bool inside = false;
    for (char c : line) {
        if (c == '"')
            inside = !inside;
        else if (c == separator && !inside)
            ++n;
    }
    return n;
}

void loadFromCsv(PositionTable& table, std::string_view text, char separator, std::uint64_t maxCells) {
    std::vector<std::string_view> lines;
    auto take = [&](std::string_view line) {
        if (line.size() > kMaxCsvLineBytes)
            throw CsvError("Die Zeile " + std::to_string(lines.size() + 1) + " der CSV-Datei ist länger als " +
                           std::to_string(kMaxCsvLineBytes >> 20) + " MB; die Datei wird nicht gelesen.");
        if (lines.size() >= static_cast<std::size_t>(xl::Worksheet::kMaxRows))
            throw CsvError("Die CSV-Datei hat mehr als " + std::to_string(xl::Worksheet::kMaxRows) +
                           " Zeilen; die Datei wird nicht gelesen.");
        lines.push_back(line);
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            take(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) take(text.substr(start));

    table.clear();
    std::uint64_t cellCount = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int fields = csvFieldCount(lines[n], separator);
        if (fields > xl::Worksheet::kMaxCols)
            throw CsvError("Die Zeile " + std::to_string(n + 1) + " der CSV-Datei hat mehr als " +
                           std::to_string(xl::Worksheet::kMaxCols) + " Felder; die Datei wird nicht gelesen.");
        table.widenTo(fields);
        if (n > 0) table.beginRow();
        auto cells = splitCsvLine(lines[n], separator);
        for (std::size_t j = 0; j < cells.size(); ++j) {
            if (cells[j].empty()) continue;
            if (++cellCount > maxCells)
                throw CsvError("Die CSV-Datei hat mehr als " + std::to_string(maxCells) +
                               " Zellen; die Datei wird nicht gelesen.");
            table.addCell(static_cast<int>(j), cells[j]);
        }
    }
    int heading = headingLineIndex(lines.size(), [&](std::size_t i) { return gen::containsHeading(lines[i]); });
    table.dropLeadingRows(heading + 1);
}

std::string csvFileText(const std::string& bytes) { return textFromUtf8OrCp1252(bytes); }

std::string cellText(const xl::CellData& cell, const RegionalSettings& rs) {
    switch (cell.value.type) {
    case xl::ValueType::Number: return gen::plainNumber(cell.value.number, rs.decimal);
    case xl::ValueType::Text: return cell.value.text;
    case xl::ValueType::Empty: return std::string();
    default: return xl::displayText(cell, rs);
    }
}

void loadFromWorksheet(PositionTable& table, const xl::Worksheet& ws, const RegionalSettings& rs) {
    table.clear();
    const int last = ws.lastRow();
    int heading = -1;
    std::string text;
    for (int row = 1; row <= last; ++row) {
        if (row > 1) table.beginRow();
        ws.forEachCell(row, [&](int col, const xl::CellData& cd) {
            text = cellText(cd, rs);
            if (text.empty()) return;
            // The first hit stays, and the last row is not examined, as in headingLineIndex.
            // Worksheet rows count from 1, so a heading in row 3 is stored as 2.
            if (heading < 0 && row < last && gen::containsHeading(text)) heading = row - 1;
            table.addCell(col - 1, text);
        });
    }
    table.dropLeadingRows(heading + 1);
}

int FindFirstPosition(const PositionTable& table, std::string_view firstPosition) {
    // Without this, an empty number would match the first row whose column 0 is empty.
    if (firstPosition.empty()) return -1;
    const int rows = table.rowCount();
    for (int r = 0; r < rows; ++r)
        if (table.cell(0, r) == firstPosition) return r;
    return -1;
}

}  // namespace lv
