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
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/memory.hpp"
#include "spreadsheet/workbook.hpp"

namespace lv::xl::detail {

// The big append-only stores take their memory in lv::allocateBlock's
// blocks: filling half a million rows then costs a few page faults instead
// of tens of thousands.
using Block = MemoryBlock;
// Chunk sizes that start small (small sheets stay small) and grow to 4 MB.
inline std::size_t nextChunkBytes(std::size_t chunks, std::size_t need) {
    std::size_t size = std::size_t{64} << 10;
    for (std::size_t i = 0; i < chunks && size < (std::size_t{4} << 20); ++i) size *= 2;
    return std::max(size, need);
}

// Where a workbook's stores take their blocks from. The small blocks of all
// sheets are cut from shared 2 MB chunks aligned for huge pages: the first
// touch of every 4 KB page is a page fault, and on a virtual machine one
// costs about ten microseconds, so a bill of a thousand positions spent
// a few milliseconds on faults alone. Blocks live as long as the workbook.
class BlockSource {
public:
    static constexpr std::size_t kChunk = std::size_t{2} << 20;
    char* get(std::size_t bytes);  // 64-byte aligned; throws std::bad_alloc

private:
    std::vector<Block> chunks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

// Append-only storage for texts. A stored text is a 4-byte length, the bytes
// and a NUL; chunks never move, so the pointers stay valid.
class StringArena {
public:
    explicit StringArena(BlockSource& source) : source_(source) {}
    const char* store(std::string_view s);
    static std::string_view view(const char* p) {
        if (!p) return {};
        std::uint32_t n;
        std::memcpy(&n, p - sizeof n, sizeof n);
        return {p, n};
    }
    std::size_t bytes() const { return total_; }

private:
    BlockSource& source_;
    char* chunk_ = nullptr;
    std::size_t chunks_ = 0, used_ = 0, cap_ = 0, total_ = 0;
};

enum CellFlags : std::uint8_t { kFormula = 1 };

struct Cell {
    std::uint16_t col = 0;              // 1-based
    ValueType type = ValueType::Empty;  // unused for formula cells (see Formula)
    std::uint8_t flags = 0;
    std::uint32_t style = 0;
    union {
        double num;
        const char* str;        // Text and Error, in the arena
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
    explicit CellPool(BlockSource& source) : source_(source) {}
    // Room for n cells at the end of the pool.
    Cell* allocate(std::size_t n) {
        if (used_ + n > cap_) {
            const std::size_t bytes = nextChunkBytes(chunks_, n * sizeof(Cell));
            chunk_ = reinterpret_cast<Cell*>(source_.get(bytes));
            ++chunks_;
            used_ = 0;
            cap_ = bytes / sizeof(Cell);
        }
        Cell* p = top();
        used_ += n;
        return p;
    }
    // Whether the block [p, p+n) ends at the pool's end with room for one more.
    bool canExtend(const Cell* p, std::size_t n) const { return chunk_ && p + n == top() && used_ < cap_; }
    void extendByOne() { ++used_; }

private:
    Cell* top() const { return chunk_ + used_; }
    BlockSource& source_;
    Cell* chunk_ = nullptr;
    std::size_t chunks_ = 0, used_ = 0, cap_ = 0;
};

// Records in fixed blocks (the rows of a sheet, its formulas): growing to
// half a million never moves the records already there (no reallocation
// copies, no doubled peak, no pages touched twice).
template <class T> class BlockArray {
public:
    static constexpr std::size_t kBlockBits = 12, kBlock = std::size_t{1} << kBlockBits;
    explicit BlockArray(BlockSource& source) : source_(source) {}
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
    const T& operator[](std::size_t i) const { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
    // A record comes into being when the array grows over it, so a block's
    // pages are touched only as far as the array reaches.
    void resize(std::size_t n) {
        while (blocks_.size() * kBlock < n) blocks_.push_back(reinterpret_cast<T*>(source_.get(kBlock * sizeof(T))));
        for (std::size_t i = size_; i < n; ++i) new (&(*this)[i]) T{};
        for (std::size_t i = n; i < size_; ++i) (*this)[i] = T{};  // shrinking empties the records
        size_ = n;
    }
    T& emplace_back() {
        resize(size_ + 1);
        return (*this)[size_ - 1];
    }

private:
    static_assert(std::is_trivially_destructible_v<T>, "the blocks are never destroyed record by record");
    BlockSource& source_;
    std::vector<T*> blocks_;
    std::size_t size_ = 0;
};

}  // namespace lv::xl::detail

namespace lv::xl {

struct Worksheet::Impl {
    explicit Impl(detail::BlockSource& blocks) : rows(blocks), pool(blocks), formulas(blocks) {}
    Workbook* wb = nullptr;
    std::string name;
    detail::BlockArray<detail::Row> rows;  // index row-1
    detail::CellPool pool;
    std::vector<double> colWidth;        // index col-1; 0 default
    std::vector<std::int32_t> colStyle;  // index col-1; -1 none
    detail::BlockArray<detail::Formula> formulas;
    PageSetup page;
    WindowView window;
    CellAddress selected{1, 1};
    // Rows above keptRows are counted, not kept (Workbook::countRowsBeyond).
    int keptRows = Worksheet::kMaxRows;
    bool counting = false;
    int rowsNeeded = 0;

    // Whether a write to (row, col) is kept: a row beyond the kept ones is
    // counted while counting; any other address outside the sheet fails.
    bool keeps(int row, int col) {
        if (row >= 1 && row <= keptRows && col >= 1 && col <= Worksheet::kMaxCols) [[likely]]
            return true;
        return countBeyond(row, col);
    }
    bool countBeyond(int row, int col);
    // A cell address that may be read or named: in the sheet, or in a
    // counted row; anything else fails.
    void checkAddress(int row, int col) const;
    // The last row of [r1, r2] that is kept; rows beyond are counted.
    int keptUpTo(int r1, int r2);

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
    detail::BlockSource blocks;  // first: the stores below and the sheets' point into it
    std::vector<std::unique_ptr<Worksheet>> sheets;
    int active = 0;  // 0-based
    int nextSheetNumber = 2;
    detail::StringArena strings{blocks};
    int keptRows = Worksheet::kMaxRows;  // for sheets added later (countRowsBeyond)
    bool counting = false;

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
