#pragma once
// The priced sheet "Positionsteil" as a table of text cells, the way the bid
// writers walk it. Column c is worksheet column c + 1; table row r is
// worksheet row r + 1 + rowOffset().
#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/errors.hpp"
#include "platform/memory.hpp"
#include "platform/regional.hpp"
#include "spreadsheet/workbook.hpp"

namespace lv {

namespace detail {

// Tables live in large blocks (lv::allocateBlock): a large table then costs
// few page faults, and nothing already stored ever moves. A store's first
// block takes small pages: a small table touches only a few of them, where a
// huge page costs clearing (and perhaps first compacting) 2 MB per store.
// A growing array in huge blocks; elements never move.
template <class T> class ChunkedArray {
public:
    static constexpr std::size_t kPer = kLargeBlock / sizeof(T);
    ChunkedArray() = default;
    ChunkedArray(ChunkedArray&& o) noexcept : chunks_(std::move(o.chunks_)), size_(std::exchange(o.size_, 0)) {}
    ChunkedArray& operator=(ChunkedArray&& o) noexcept {
        chunks_ = std::move(o.chunks_);
        size_ = std::exchange(o.size_, 0);
        return *this;
    }
    void clear() {
        chunks_.clear();
        size_ = 0;
    }
    void push_back(const T& v) {
        if (size_ % kPer == 0 && size_ / kPer == chunks_.size())
            chunks_.push_back(allocateBlock(kLargeBlock, !chunks_.empty()));
        reinterpret_cast<T*>(chunks_[size_ / kPer].get())[size_ % kPer] = v;
        ++size_;
    }
    T& operator[](std::size_t i) { return reinterpret_cast<T*>(chunks_[i / kPer].get())[i % kPer]; }
    const T& operator[](std::size_t i) const { return reinterpret_cast<const T*>(chunks_[i / kPer].get())[i % kPer]; }
    T& back() { return (*this)[size_ - 1]; }
    std::size_t size() const { return size_; }

private:
    std::vector<MemoryBlock> chunks_;
    std::size_t size_ = 0;
};

}  // namespace detail

class PositionTable {
public:
    static constexpr int kDesignedColumns = 8;

    PositionTable();

    int rowCount() const { return static_cast<int>(rowStart_.size()) - 1 - base_; }
    PositionTable(PositionTable&&) = default;
    PositionTable& operator=(PositionTable&&) = default;
    int colCount() const { return cols_; }
    // Empty outside the filled range.
    std::string_view cell(int col, int row) const;
    // Table row -> worksheet row.
    long worksheetRow(int row) const { return static_cast<long>(row) + 1 + rowOffset_; }
    // The last worksheet row the table holds, and a cell by worksheet row,
    // heading lines included (for showing the sheet as it was read).
    long lastWorksheetRow() const { return static_cast<long>(rowStart_.size()) - 1; }
    std::string_view worksheetCell(int col, long worksheetRow) const {
        return worksheetRow < 1 ? std::string_view() : storedCell(col, static_cast<std::size_t>(worksheetRow) - 1);
    }
    int rowOffset() const { return rowOffset_; }
    // Whether no cell holds text.
    bool allEmpty() const { return !anyText_; }

    // Building, row by row, cells in ascending column order.
    void clear();  // down to one empty row; the column count stays
    void beginRow();
    void addCell(int col, std::string_view text);
    // Text the table keeps alive, and a cell that refers to it without
    // copying it.
    void keepAlive(std::shared_ptr<const void> owner) { kept_.push_back(std::move(owner)); }
    void addCellRef(int col, std::string_view text);
    void widenTo(int cols) {
        if (cols > cols_) cols_ = cols;
    }
    // Removes the first `n` rows (heading lines); they count into rowOffset.
    void dropLeadingRows(int n);
    // Replaces the text of a cell the table holds (or lacks) by worksheet
    // row: a value computed after reading.
    void setWorksheetCell(int col, long worksheetRow, std::string text);

private:
    // A cell of stored row r (worksheet row r + 1).
    std::string_view storedCell(int col, std::size_t r) const;

    struct Span {
        const char* text;
        std::uint32_t len;
        std::uint32_t col;
    };
    // Cell texts live in blocks that never move, so a growing table never
    // copies what it already holds.
    std::vector<MemoryBlock> blocks_;
    std::vector<std::shared_ptr<const void>> kept_;
    // Cells set after reading, by stored row and column; the columns (below
    // 64) that have any, so that a cell of another column skips the lookup.
    std::unordered_map<std::uint64_t, std::string> replaced_;
    std::uint64_t replacedColumns_ = 0;
    std::size_t blockFree_ = 0;
    char* blockPos_ = nullptr;
    bool anyText_ = false;
    detail::ChunkedArray<Span> cells_;
    detail::ChunkedArray<std::size_t> rowStart_;  // rowStart_[r]..rowStart_[r+1] are row r's cells
    int base_ = 0;
    int cols_ = kDesignedColumns;
    int rowOffset_ = 0;
};

// The index of the heading line that DelHeadlines removes (the first line
// containing "Position-Nr." in any letter case, the last line never
// examined), or -1.
template <class LineContains> int headingLineIndex(std::size_t lineCount, LineContains&& containsHeading) {
    for (std::size_t i = 0; i + 1 < lineCount; ++i)
        if (containsHeading(i)) return static_cast<int>(i);
    return -1;
}

// Limits of a CSV file: no spreadsheet application saves more rows or
// columns than a sheet holds, and a bid of half a million rows stays far
// inside the rest.
inline constexpr std::uint64_t kMaxCsvBytes = std::uint64_t{512} << 20;
inline constexpr std::size_t kMaxCsvLineBytes = std::size_t{1} << 20;
inline constexpr std::uint64_t kMaxCsvCells = 20'000'000;  // as in a workbook

// A CSV file beyond the limits (class name "ECsvFehler").
class CsvError : public Error {
public:
    explicit CsvError(const std::string& message) : Error("ECsvFehler", message) {}
};

// LoadFromCSV's reading of one line into cells (see loadFromCsv).
std::vector<std::string> splitCsvLine(std::string_view line, char separator);
// Number of fields of a line: 1 + separators outside quotes.
int csvFieldCount(std::string_view line, char separator);

// Fills the table from CSV text (UTF-8) with LoadFromCSV's rules after
// DelHeadlines has removed the heading lines. Throws CsvError for a line
// longer than kMaxCsvLineBytes, more lines than a sheet has rows, a line of
// more fields than a sheet has columns, or more than maxCells cells.
void loadFromCsv(PositionTable& table, std::string_view utf8Text, char separator,
                 std::uint64_t maxCells = kMaxCsvCells);

// The CSV file as program text: UTF-8 (with or without byte-order mark), or
// else the ANSI code page 1252.
std::string csvFileText(const std::string& bytes);

// The text of a cell as the writers get it: number cells give their full
// value with the regional decimal separator and no thousands separators;
// every other cell the text a spreadsheet shows.
std::string cellText(const xl::CellData& cell, const RegionalSettings& rs);

// Fills the table from the worksheet (row 1 onward) and removes heading lines.
void loadFromWorksheet(PositionTable& table, const xl::Worksheet& ws, const RegionalSettings& rs);

// The row where processing starts: the first row whose column 0 equals
// firstPosition; -1 when there is none.
int FindFirstPosition(const PositionTable& table, std::string_view firstPosition);

}  // namespace lv
