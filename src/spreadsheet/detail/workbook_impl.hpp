#pragma once
// Storage of the in-memory workbook, shared by the model, the formula
// evaluator and the writer. A big conversion holds about half a million rows,
// so a cell is 16 bytes: column, kind, interned style id and one payload
// (number, pointer into the string arena, or index of a formula record).
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "spreadsheet/workbook.hpp"

namespace lv::xl::detail {

// Memory for the big append-only stores. Blocks of 2 MB and more are
// aligned so that the kernel can back them with huge pages: filling half a
// million rows then costs a few page faults instead of tens of thousands.
struct FreeDeleter {
    void operator()(void* p) const noexcept;
};
using Block = std::unique_ptr<char, FreeDeleter>;
Block allocateBlock(std::size_t bytes);  // throws std::bad_alloc
// Chunk sizes that start small (small sheets stay small) and grow to 4 MB.
inline std::size_t nextChunkBytes(std::size_t chunks, std::size_t need) {
    std::size_t size = std::size_t{64} << 10;
    for (std::size_t i = 0; i < chunks && size < (std::size_t{4} << 20); ++i) size *= 2;
    return std::max(size, need);
}

// Append-only storage for texts. A stored text is a 4-byte length, the bytes
// and a NUL; chunks never move, so the pointers stay valid.
class StringArena {
public:
    const char* store(std::string_view s);
    static std::string_view view(const char* p) {
        if (!p) return {};
        std::uint32_t n;
        std::memcpy(&n, p - sizeof n, sizeof n);
        return {p, n};
    }
    std::size_t bytes() const { return total_; }

private:
    std::vector<Block> chunks_;
    std::size_t used_ = 0, cap_ = 0, total_ = 0;
};

enum CellFlags : std::uint8_t { kFormula = 1 };

struct Cell {
    std::uint16_t col = 0;  // 1-based
    ValueType type = ValueType::Empty;  // unused for formula cells (see Formula)
    std::uint8_t flags = 0;
    std::uint32_t style = 0;
    union {
        double num;
        const char* str;      // Text and Error, in the arena
        std::uint32_t formula;  // index into SheetData::formulas
    };
    Cell() : num(0) {}
    bool isFormula() const { return flags & kFormula; }
};
static_assert(sizeof(Cell) == 16, "cells must stay compact");

// A compact value: a number or a pointer to an arena text.
struct SmallValue {
    ValueType type = ValueType::Empty;
    union {
        double num;
        const char* str;
    };
    SmallValue() : num(0) {}
};

enum class EvalState : std::uint8_t { Fresh, Running, Done };

struct Formula {
    const char* text = nullptr;  // arena, with the leading "="
    SmallValue result;
    EvalState state = EvalState::Fresh;
    bool hasResult = false;  // a known result (computed or read from a file)
};

// A row's cells, sorted by column, stand contiguously in the sheet's cell
// pool; a row written left to right grows in place at the pool's end.
struct Row {
    Cell* data = nullptr;
    std::uint16_t count = 0, cap = 0;
    std::int32_t style : 24 = -1;  // whole-row style; -1 none
    std::uint32_t outline : 8 = 0;
    std::span<Cell> cells() const { return {data, count}; }
};
static_assert(sizeof(Row) == 16, "rows must stay compact");

// Append-only storage for the cells of a sheet, in chunks that never move.
class CellPool {
public:
    // Room for n cells at the end of the pool.
    Cell* allocate(std::size_t n) {
        if (used_ + n > cap_) {
            const std::size_t bytes = nextChunkBytes(chunks_.size(), n * sizeof(Cell));
            chunks_.push_back(allocateBlock(bytes));
            used_ = 0;
            cap_ = bytes / sizeof(Cell);
        }
        Cell* p = top();
        used_ += n;
        return p;
    }
    // Whether the block [p, p+n) ends at the pool's end with room for one more.
    bool canExtend(const Cell* p, std::size_t n) const {
        return !chunks_.empty() && p + n == top() && used_ < cap_;
    }
    void extendByOne() { ++used_; }

private:
    Cell* top() const { return reinterpret_cast<Cell*>(chunks_.back().get()) + used_; }
    std::vector<Block> chunks_;
    std::size_t used_ = 0, cap_ = 0;
};

// The rows of a sheet in fixed blocks: growing to half a million rows never
// moves the rows already there (no reallocation copies, no doubled peak).
class RowStore {
public:
    static constexpr std::size_t kBlockBits = 12, kBlock = std::size_t{1} << kBlockBits;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Row& operator[](std::size_t i) { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
    const Row& operator[](std::size_t i) const { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
    void resize(std::size_t n) {
        while (blocks_.size() * kBlock < n) blocks_.emplace_back(new Row[kBlock]);
        for (std::size_t i = n; i < size_; ++i) (*this)[i] = Row{};  // shrinking empties the rows
        size_ = n;
    }

private:
    std::vector<std::unique_ptr<Row[]>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace lv::xl::detail

namespace lv::xl {

struct Worksheet::Impl {
    Workbook* wb = nullptr;
    std::string name;
    detail::RowStore rows;              // index row-1
    detail::CellPool pool;
    std::vector<double> colWidth;       // index col-1; 0 default
    std::vector<std::int32_t> colStyle; // index col-1; -1 none
    std::vector<detail::Formula> formulas;
    PageSetup page;
    WindowView window;
    CellAddress selected{1, 1};

    const detail::Cell* find(int row, int col) const;
    detail::Cell* find(int row, int col);
    // The cell, created with the row's then the column's style when missing.
    detail::Cell& touch(int row, int col);
    std::int32_t columnStyleId(int col) const {
        return col >= 1 && col <= static_cast<int>(colStyle.size()) ? colStyle[col - 1] : -1;
    }
    std::uint32_t newCellStyle(int row, int col) const;
};

struct Workbook::Impl {
    std::vector<std::unique_ptr<Worksheet>> sheets;
    int active = 0;  // 0-based
    int nextSheetNumber = 2;
    detail::StringArena strings;

    std::vector<std::unique_ptr<Style>> styles;  // stable addresses
    std::unordered_map<std::string, int> styleIndex;
    std::vector<std::string> formats;  // interned number formats
    std::unordered_map<std::string, int> formatIndex;
    // (style id, change) -> style id: formatting a million cells interns
    // each distinct transition once.
    struct TransKey {
        std::int32_t from;
        std::uint8_t op;
        std::int64_t arg;
        bool operator==(const TransKey&) const = default;
    };
    struct TransHash {
        std::size_t operator()(const TransKey& k) const {
            std::uint64_t h = static_cast<std::uint64_t>(k.from) * 0x9E3779B97F4A7C15ull;
            h ^= (static_cast<std::uint64_t>(k.arg) + k.op + (h << 6) + (h >> 2)) * 0xC2B2AE3D27D4EB4Full;
            return static_cast<std::size_t>(h ^ (h >> 31));
        }
    };
    std::unordered_map<TransKey, int, TransHash> transitions;
    // The last transition of each kind of change: rows written alike repeat
    // the same ones, which then skip the hash lookup.
    struct LastTransition {
        TransKey key{-1, 0, 0};
        int to = 0;
    };
    std::array<LastTransition, 16> lastTransition;

    TenderFacts tender;

    int internFormat(const std::string& f);
};

// Value of a stored cell as callers see it.
Value toValue(const detail::SmallValue& v);
detail::SmallValue toSmall(const Value& v, detail::StringArena& arena);
Value cellValue(const Worksheet::Impl& ws, const detail::Cell& c);
// Approximate display text length of a cell's value (for AutoFit).
std::size_t displayLength(const Worksheet::Impl& ws, const detail::Cell& c, const Style& st);

}  // namespace lv::xl
