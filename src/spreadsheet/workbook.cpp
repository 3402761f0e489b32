// The workbook in memory: cell addresses, values, the sheets' cell storage and
// the workbook's sheets. Styles and ranges: workbook_styles.cpp.
#include "spreadsheet/workbook.hpp"
#include "platform/memory.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "spreadsheet/detail/workbook_impl.hpp"
#include "spreadsheet/numfmt.hpp"

namespace lv::xl {

using detail::Cell;
using detail::Row;
using lv::RegionalSettings;

// ---------------------------------------------------------------- arena

namespace detail {

// Under AddressSanitizer every block is an allocation of its own, so that
// the guard zones between them still catch a store running past its block.
#if defined(__SANITIZE_ADDRESS__)
#define LV_SEPARATE_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LV_SEPARATE_BLOCKS 1
#endif
#endif
#ifndef LV_SEPARATE_BLOCKS
#define LV_SEPARATE_BLOCKS 0
#endif

// Hands out pieces by moving next_ through the current chunk. Pieces are not given back one by
// one; the blocks live as long as chunks_ holds them.
char* BlockSource::get(std::size_t bytes) {
    // Rounds up to a multiple of 64, so 65 bytes take 128 and the pieces of a chunk start at
    // multiples of 64 from its beginning.
    bytes = (bytes + 63) / 64 * 64;
    if (LV_SEPARATE_BLOCKS || bytes > kChunk / 2) {  // a block of its own; the current chunk goes on
        chunks_.push_back(allocateBlock(bytes));
        return chunks_.back().get();
    }
    if (bytes > left_) {
        // The rest of the old chunk is given up. It is smaller than the request and therefore less
        // than half a chunk, because larger requests were served above.
        chunks_.push_back(allocateBlock(kChunk));
        next_ = chunks_.back().get();
        left_ = kChunk;
    }
    char* p = next_;
    next_ += bytes;
    left_ -= bytes;
    return p;
}

// Returns a pointer to the first text byte; the length lies in the four bytes before it. Text is
// appended without a search for duplicates, and text already stored is not overwritten, so earlier
// pointers keep their content.
const char* StringArena::store(std::string_view s) {
    // length, bytes and a terminating NUL, so the writer can hand the text on as it is
    const std::size_t need = s.size() + sizeof(std::uint32_t) + 1;
    if (used_ + need > cap_) {
        const std::size_t size = nextChunkBytes(chunks_, need);
        chunk_ = source_.get(size);
        ++chunks_;
        // What was left of the previous chunk is not used again. Its strings stay where they are,
        // since only the write position moves.
        used_ = 0;
        cap_ = size;
    }
    char* base = chunk_ + used_;
    const auto n = static_cast<std::uint32_t>(s.size());
    // Copied bytewise because records follow each other without padding, so base may be unaligned
    // for a 32-bit integer.
    std::memcpy(base, &n, sizeof n);
    if (!s.empty()) std::memcpy(base + sizeof n, s.data(), s.size());
    base[sizeof n + s.size()] = '\0';
    used_ += need;
    total_ += need;
    return base + sizeof n;
}

}  // namespace detail

// ---------------------------------------------------------------- addresses

namespace {

std::string quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

[[noreturn, gnu::cold, gnu::noinline]] void outsideSheet(int row, int col) {
    throw XlsxError("Zelle außerhalb des Tabellenblatts: Zeile " + std::to_string(row) + ", Spalte " +
                    std::to_string(col) + ".");
}

// Every cell write passes here: the check stays inline, the message out of the way.
inline void checkCell(int row, int col) {
    if (row < 1 || row > Worksheet::kMaxRows || col < 1 || col > Worksheet::kMaxCols) [[unlikely]]
        outsideSheet(row, col);
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One end of an A1 reference: optional $, letters, optional $, digits.
// Either part may be missing; 0 stands for it.
bool parsePart(std::string_view s, int& row, int& col) {
    std::size_t i = 0;
    row = col = 0;
    if (i < s.size() && s[i] == '$') ++i;
    std::size_t l = i;
    while (i < s.size() && isLetter(s[i])) ++i;
    if (i > l) {
        // More than three letters are refused before the conversion, whatever number they would
        // give.
        if (i - l > 3) return false;
        col = columnNumber(s.substr(l, i - l));
        if (col < 1 || col > Worksheet::kMaxCols) return false;
    }
    if (i < s.size() && s[i] == '$') {
        ++i;
        // A second $ must be followed by a digit, so "A$" fails here instead of passing as column
        // A.
        if (i >= s.size() || !isDigit(s[i])) return false;
    }
    std::size_t d = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    // Anything left after the digits, such as the colon in "A1:B2", makes the part invalid;
    // callers split at the colon first.
    if (i != s.size()) return false;
    if (i > d) {
        row = rowNumber(s.substr(d, i - d));
        if (row == 0) return false;
    }
    return row > 0 || col > 0;
}

[[noreturn]] void badAddress(std::string_view a) { throw XlsxError("Ungültige Zellbezeichnung: " + quote(a) + "."); }

std::string lowerName(std::string_view s) {
    // ASCII and the Latin-1 capitals (two-byte UTF-8 C3 80..C3 9E except ×).
    std::string r(s);
    for (std::size_t i = 0; i < r.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(r[i]);
        if (c >= 'A' && c <= 'Z')
            r[i] = static_cast<char>(c + 32);
        else if (c == 0xC3 && i + 1 < r.size()) {
            unsigned char d = static_cast<unsigned char>(r[i + 1]);
            if (d >= 0x80 && d <= 0x9E && d != 0x97) r[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return r;
}

// Counts the bytes that do not continue a UTF-8 sequence, which gives code points: "Zähler" has
// seven bytes and counts as six.
std::size_t utf8Chars(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// Needs both parts, so "A" and "7", which parsePart accepts for whole columns and rows, are
// refused here.
CellAddress parseA1(std::string_view a) {
    int row, col;
    if (!parsePart(a, row, col) || row == 0 || col == 0) badAddress(a);
    return {row, col};
}

std::string columnName(int col) {
    if (col < 1 || col > Worksheet::kMaxCols) throw XlsxError("Ungültige Spaltennummer " + std::to_string(col) + ".");
    std::string s;
    while (col > 0) {
        int r = (col - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + r));
        col = (col - 1) / 26;
    }
    return s;
}

std::string a1(int row, int col) {
    // a name only: a row counted beyond the sheet can be named too
    if (row < 1 || col < 1 || col > Worksheet::kMaxCols) outsideSheet(row, col);
    return columnName(col) + std::to_string(row);
}

// ---------------------------------------------------------------- values

Value toValue(const detail::SmallValue& v) {
    Value r;
    r.type = v.type;
    switch (v.type) {
    case ValueType::Number:
    case ValueType::Bool: r.number = v.num; break;
    case ValueType::Text:
    case ValueType::Error: r.text = std::string(detail::StringArena::view(v.str)); break;
    case ValueType::Empty: break;
    }
    return r;
}

detail::SmallValue toSmall(const Value& v, detail::StringArena& arena) {
    detail::SmallValue r;
    r.type = v.type;
    if (v.type == ValueType::Text || v.type == ValueType::Error)
        r.str = arena.store(v.text);
    else if (v.type == ValueType::Number || v.type == ValueType::Bool)
        r.num = v.number;
    return r;
}

Value cellValue(const Worksheet::Impl& ws, const Cell& c) {
    if (c.isFormula()) {
        const auto& f = ws.formulas[c.formula];
        return f.hasResult ? toValue(f.result) : Value{};
    }
    detail::SmallValue v;
    v.type = c.type;
    if (c.type == ValueType::Text || c.type == ValueType::Error)
        v.str = c.str;
    else
        v.num = c.num;
    return toValue(v);
}

// Width of the cell in characters as displayed, used by autoFit. A formula counts with its stored
// result and with 0 if there is none.
std::size_t displayLength(const Worksheet::Impl& ws, const Cell& c, const Style& st) {
    Value v = cellValue(ws, c);
    switch (v.type) {
    case ValueType::Empty: return 0;
    case ValueType::Text:
    case ValueType::Error: return utf8Chars(v.text);
    case ValueType::Bool: return v.number != 0 ? 4 : 6;  // WAHR / FALSCH
    case ValueType::Number: {
        // the widths fit the German desktop; separators are one character in any notation
        static const RegionalSettings rs = RegionalSettings::german();
        return utf8Chars(formatNumber(v.number, st.numberFormat, rs));
    }
    }
    return 0;
}

// ---------------------------------------------------------------- sheet storage

const Cell* Worksheet::Impl::find(int row, int col) const {
    if (row < 1 || row > static_cast<int>(rows.size())) return nullptr;
    const auto& cs = rows[row - 1].cells();
    auto it = std::lower_bound(cs.begin(), cs.end(), col, [](const Cell& c, int k) { return c.col < k; });
    return it != cs.end() && it->col == col ? &*it : nullptr;
}

Cell* Worksheet::Impl::find(int row, int col) {
    return const_cast<Cell*>(static_cast<const Impl*>(this)->find(row, col));
}

// Style for a cell that does not exist yet: the row format comes first, then the column format,
// then the default 0. A negative id means that no format is set. The row must be at least 1, which
// the callers check beforehand.
std::uint32_t Worksheet::Impl::newCellStyle(int row, int col) const {
    if (row <= static_cast<int>(rows.size()) && rows[row - 1].style >= 0)
        return static_cast<std::uint32_t>(rows[row - 1].style);
    std::int32_t cs = columnStyleId(col);
    return cs >= 0 ? static_cast<std::uint32_t>(cs) : 0;
}

Cell& Worksheet::Impl::touch(int row, int col) {
    checkCell(row, col);
    if (row > static_cast<int>(rows.size())) rows.resize(row);
    Row& r = rows[row - 1];
    Cell* b = r.data;
    Cell* e = b + r.count;
    Cell* it = (r.count == 0 || e[-1].col < col)
                   ? e
                   : std::lower_bound(b, e, col, [](const Cell& c, int k) { return c.col < k; });
    if (it != e && it->col == col) return *it;
    const auto pos = static_cast<std::size_t>(it - b);
    if (r.count == r.cap) {
        if (r.data && pool.canExtend(r.data, r.cap)) {
            pool.extendByOne();  // the row is the last one written: grow in place
            ++r.cap;
        } else {
            const std::size_t cap = std::max<std::size_t>(
                r.count + 1u, std::min<std::size_t>(std::size_t{2} * r.count, Worksheet::kMaxCols));
            Cell* fresh = pool.allocate(cap);
            if (r.count) std::copy(r.data, r.data + r.count, fresh);
            r.data = fresh;  // the old block stays unused in the pool
            r.cap = static_cast<std::uint16_t>(cap);
        }
    }
    Cell* slot = r.data + pos;
    std::copy_backward(slot, r.data + r.count, r.data + r.count + 1);
    ++r.count;
    *slot = Cell{};
    slot->col = static_cast<std::uint16_t>(col);
    slot->style = newCellStyle(row, col);
    return *slot;
}

// ---------------------------------------------------------------- Worksheet

Worksheet::Worksheet(Workbook& wb, std::string name) : d_(std::make_unique<Impl>(wb.impl().blocks)) {
    d_->wb = &wb;
    d_->name = std::move(name);
    d_->keptRows = wb.impl().keptRows;
    d_->counting = wb.impl().counting;
}

bool Worksheet::Impl::countBeyond(int row, int col) {
    if (!(counting && row > keptRows && col >= 1 && col <= Worksheet::kMaxCols)) outsideSheet(row, col);
    rowsNeeded = std::max(rowsNeeded, row);
    return false;
}

void Worksheet::Impl::checkAddress(int row, int col) const {
    if (counting && row > keptRows && col >= 1 && col <= Worksheet::kMaxCols) return;
    checkCell(row, col);
}

int Worksheet::Impl::keptUpTo(int r1, int r2) {
    if (r2 <= keptRows || !counting) return r2;
    rowsNeeded = std::max(rowsNeeded, r2);
    (void)r1;  // an empty range when it starts beyond the kept rows
    return keptRows;
}

int Worksheet::rowsNeeded() const { return d_->rowsNeeded; }

void Workbook::countRowsBeyond(int keptRows) {
    d_->keptRows = std::clamp(keptRows, 1, Worksheet::kMaxRows);
    d_->counting = true;
    for (auto& ws : d_->sheets) {
        ws->impl().keptRows = d_->keptRows;
        ws->impl().counting = true;
    }
}
Worksheet::~Worksheet() = default;

const std::string& Worksheet::name() const { return d_->name; }

void Worksheet::setName(const std::string& name) {
    std::size_t n = utf8Chars(name);
    if (n < 1 || n > 31 || name.find_first_of("[]:*?/\\") != std::string::npos || name.front() == '\'' ||
        name.back() == '\'')
        throw XlsxError("Ungültiger Tabellenname " + quote(name) +
                        ": 1 bis 31 Zeichen, ohne [ ] : * ? / \\ und ohne Apostroph am Anfang oder Ende.");
    const Worksheet* other = d_->wb->findSheet(name);
    if (other && other != this) throw XlsxError("Eine Tabelle mit dem Namen " + quote(name) + " gibt es bereits.");
    d_->name = name;
}

void Worksheet::setNumber(int row, int col, double v) {
    if (!d_->keeps(row, col)) return;
    if (!std::isfinite(v)) {
        setError(row, col, "#NUM!");
        return;
    }
    Cell& c = d_->touch(row, col);
    c.flags = 0;
    c.type = ValueType::Number;
    c.num = v;
}

void Worksheet::setText(int row, int col, std::string_view utf8) {
    if (!d_->keeps(row, col)) return;
    Cell& c = d_->touch(row, col);
    c.flags = 0;
    if (utf8.empty()) {
        c.type = ValueType::Empty;
        c.num = 0;
        return;
    }
    c.type = ValueType::Text;
    c.str = d_->wb->impl().strings.store(utf8);
}

void Worksheet::setBool(int row, int col, bool v) {
    if (!d_->keeps(row, col)) return;
    Cell& c = d_->touch(row, col);
    c.flags = 0;
    c.type = ValueType::Bool;
    c.num = v ? 1 : 0;
}

void Worksheet::setError(int row, int col, std::string_view errorText) {
    if (!d_->keeps(row, col)) return;
    Cell& c = d_->touch(row, col);
    c.flags = 0;
    c.type = ValueType::Error;
    c.str = d_->wb->impl().strings.store(errorText);
}

void Worksheet::setFormula(int row, int col, std::string_view formula) {
    std::string_view f = formula;
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    if (f.empty() || f.front() != '=') {
        // A text without "=" is a plain value, as a spreadsheet application takes it.
        setText(row, col, formula);
        return;
    }
    if (!d_->keeps(row, col)) return;
    Cell& c = d_->touch(row, col);
    std::uint32_t idx;
    if (c.isFormula()) {
        idx = c.formula;
    } else {
        idx = static_cast<std::uint32_t>(d_->formulas.size());
        d_->formulas.emplace_back();
    }
    auto& fr = d_->formulas[idx];
    fr = detail::Formula{};
    fr.text = d_->wb->impl().strings.store(f);
    c.flags = detail::kFormula;
    c.type = ValueType::Empty;
    c.formula = idx;
}

// Stores a formula together with a result that is already known and marks it as fresh.
void Worksheet::setFormula(int row, int col, std::string_view formula, const Value& result) {
    setFormula(row, col, formula);
    Cell* c = d_->find(row, col);
    // Without a leading equals sign the call above has stored plain text, and the given result is
    // then ignored.
    if (c && c->isFormula()) {
        auto& fr = d_->formulas[c->formula];
        fr.result = toSmall(result, d_->wb->impl().strings);
        fr.hasResult = result.type != ValueType::Empty;
        fr.state = detail::EvalState::Fresh;
    }
}

void Worksheet::clear(int row, int col) {
    d_->checkAddress(row, col);
    Cell* c = d_->find(row, col);
    if (!c) return;
    // a formula record left behind is harmless: nothing refers to it
    c->flags = 0;
    c->type = ValueType::Empty;
    c->num = 0;
}

CellData Worksheet::cell(int row, int col) const {
    d_->checkAddress(row, col);
    CellData r;
    const Cell* c = d_->find(row, col);
    if (!c) {
        r.style = &effectiveStyle(row, col);
        return r;
    }
    r.exists = true;
    r.value = cellValue(*d_, *c);
    if (c->isFormula()) r.formula = std::string(detail::StringArena::view(d_->formulas[c->formula].text));
    r.style = &d_->wb->style(static_cast<int>(c->style));
    return r;
}

std::optional<std::string_view> Worksheet::textAt(int row, int col) const {
    d_->checkAddress(row, col);
    const Cell* c = d_->find(row, col);
    if (!c) return std::nullopt;
    if (c->isFormula()) {
        const auto& f = d_->formulas[c->formula];
        if (!f.hasResult || f.result.type != ValueType::Text) return std::nullopt;
        return detail::StringArena::view(f.result.str);
    }
    if (c->type != ValueType::Text) return std::nullopt;
    return detail::StringArena::view(c->str);
}

const Style& Worksheet::effectiveStyle(int row, int col) const {
    d_->checkAddress(row, col);
    return d_->wb->style(static_cast<int>(d_->newCellStyle(row, col)));
}

Range Worksheet::range(std::string_view a) {
    auto colon = a.find(':');
    std::string_view p1 = a.substr(0, colon);
    std::string_view p2 = colon == std::string_view::npos ? p1 : a.substr(colon + 1);
    int r1, c1, r2, c2;
    if (!parsePart(p1, r1, c1) || !parsePart(p2, r2, c2)) badAddress(a);
    bool cols1 = r1 == 0, cols2 = r2 == 0, rows1 = c1 == 0, rows2 = c2 == 0;
    if (cols1 != cols2 || rows1 != rows2) badAddress(a);
    if (cols1 && colon == std::string_view::npos) badAddress(a);  // "A" alone is no range
    if (rows1 && colon == std::string_view::npos) badAddress(a);  // nor "7"
    if (cols1) return Range(*this, 1, std::min(c1, c2), kMaxRows, std::max(c1, c2), true, false);
    if (rows1) return Range(*this, std::min(r1, r2), 1, std::max(r1, r2), kMaxCols, false, true);
    return Range(*this, std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2), false, false);
}

// Unlike range, this takes a single column without a colon: "B" means B:B.
Range Worksheet::columns(std::string_view a) {
    auto colon = a.find(':');
    std::string_view p1 = a.substr(0, colon);
    std::string_view p2 = colon == std::string_view::npos ? p1 : a.substr(colon + 1);
    auto strip = [](std::string_view s) {
        if (!s.empty() && s.front() == '$') s.remove_prefix(1);
        return s;
    };
    int c1 = columnNumber(strip(p1)), c2 = columnNumber(strip(p2));
    if (c1 < 1 || c2 < 1 || c1 > kMaxCols || c2 > kMaxCols) badAddress(a);
    return Range(*this, 1, std::min(c1, c2), kMaxRows, std::max(c1, c2), true, false);
}

Range Worksheet::rows(int first, int last) {
    d_->checkAddress(first, 1);
    d_->checkAddress(last, 1);
    return Range(*this, std::min(first, last), 1, std::max(first, last), kMaxCols, false, true);
}

Range Worksheet::cells(int row, int col) {
    d_->checkAddress(row, col);
    return Range(*this, row, col, row, col, false, false);
}

// Looks at all stored cells. One that is empty and has the default style does not count, so a
// cleared cell without a format does not enlarge the box.
Worksheet::Box Worksheet::usedRange() const {
    Box b;
    for (std::size_t i = 0; i < d_->rows.size(); ++i) {
        for (const Cell& c : d_->rows[i].cells()) {
            // style 0 is the default format; equal styles share one id
            bool used = c.isFormula() || c.type != ValueType::Empty || c.style != 0;
            if (!used) continue;
            int r = static_cast<int>(i) + 1;
            if (b.empty()) {
                b = {r, c.col, r, c.col};
            } else {
                b.firstRow = std::min(b.firstRow, r);
                b.lastRow = std::max(b.lastRow, r);
                b.firstCol = std::min<int>(b.firstCol, c.col);
                b.lastCol = std::max<int>(b.lastCol, c.col);
            }
        }
    }
    return b;
}

// A sheet without used cells yields A1, because a Range has no empty form here.
Range Worksheet::usedRangeRange() {
    Box b = usedRange();
    if (b.empty()) return Range(*this, 1, 1, 1, 1, false, false);
    return Range(*this, b.firstRow, b.firstCol, b.lastRow, b.lastCol, false, false);
}

// Returns 0 for a column without a width of its own, which stands for the standard width.
double Worksheet::columnWidth(int col) const {
    checkCell(1, col);
    return col <= static_cast<int>(d_->colWidth.size()) ? d_->colWidth[col - 1] : 0;
}

const Style* Worksheet::columnStyle(int col) const {
    checkCell(1, col);
    std::int32_t id = d_->columnStyleId(col);
    return id >= 0 ? &d_->wb->style(id) : nullptr;
}

int Worksheet::outlineLevel(int row) const {
    d_->checkAddress(row, 1);
    return row <= static_cast<int>(d_->rows.size()) ? d_->rows[row - 1].outline : 0;
}

PageSetup& Worksheet::pageSetup() { return d_->page; }
const PageSetup& Worksheet::pageSetup() const { return d_->page; }
WindowView& Worksheet::window() { return d_->window; }
const WindowView& Worksheet::window() const { return d_->window; }
CellAddress Worksheet::selectedCell() const { return d_->selected; }
Workbook& Worksheet::workbook() { return *d_->wb; }
const Workbook& Worksheet::workbook() const { return *d_->wb; }

// Counts stored cells even when they are empty or cleared, so the result may lie below the last
// row of usedRange. Rows with only a format or an outline level are passed over.
int Worksheet::lastRow() const {
    for (int r = static_cast<int>(d_->rows.size()); r >= 1; --r)
        if (!d_->rows[r - 1].cells().empty()) return r;
    return 0;
}

// Visits the stored cells of one row in ascending column order. The callback must not add cells to
// that row, since touch would shift or move them under the loop. The CellData is rebuilt for each
// cell and ends with the call.
void Worksheet::forEachCellImpl(int row, void* ctx, void (*cb)(void*, int, const CellData&)) const {
    if (row < 1 || row > static_cast<int>(d_->rows.size())) return;
    for (const Cell& c : d_->rows[row - 1].cells()) {
        CellData cd;
        cd.exists = true;
        cd.value = cellValue(*d_, c);
        if (c.isFormula()) cd.formula = std::string(detail::StringArena::view(d_->formulas[c.formula].text));
        cd.style = &d_->wb->style(static_cast<int>(c.style));
        cb(ctx, c.col, cd);
    }
}

// ---------------------------------------------------------------- Workbook

Workbook::Workbook() : d_(std::make_unique<Impl>()) {
    // Must come before any other style is registered: newCellStyle falls back to id 0 and
    // usedRange treats it as unformatted.
    styleId(Style{});  // id 0: the default format
    d_->sheets.push_back(std::make_unique<Worksheet>(*this, "Tabelle1"));
}

Workbook::~Workbook() = default;

// The sheets stay at their addresses, so references to them survive the move, but their back
// pointers have to be set to the new workbook. The source is left without data and may only be
// destroyed or assigned to.
Workbook::Workbook(Workbook&& o) noexcept : d_(std::move(o.d_)) {
    if (d_)
        for (auto& s : d_->sheets) s->impl().wb = this;
}

Workbook& Workbook::operator=(Workbook&& o) noexcept {
    if (this != &o) {
        d_ = std::move(o.d_);
        if (d_)
            for (auto& s : d_->sheets) s->impl().wb = this;
    }
    return *this;
}

int Workbook::sheetCount() const { return static_cast<int>(d_->sheets.size()); }

Worksheet& Workbook::sheet(int index1) {
    if (index1 < 1 || index1 > sheetCount())
        throw XlsxError("Die Tabelle Nummer " + std::to_string(index1) + " gibt es nicht.");
    return *d_->sheets[index1 - 1];
}

const Worksheet& Workbook::sheet(int index1) const { return const_cast<Workbook*>(this)->sheet(index1); }

// Compares lower-case forms from first to last and returns nullptr if there is no match. Case is
// ignored for ASCII letters and the Latin-1 capitals that lowerName knows.
Worksheet* Workbook::findSheet(std::string_view name) {
    std::string key = lowerName(name);
    for (auto& s : d_->sheets)
        if (lowerName(s->name()) == key) return s.get();
    return nullptr;
}

const Worksheet* Workbook::findSheet(std::string_view name) const {
    return const_cast<Workbook*>(this)->findSheet(name);
}

Worksheet& Workbook::sheet(std::string_view name) {
    Worksheet* s = findSheet(name);
    if (!s) throw XlsxError("Die Tabelle " + quote(name) + " gibt es nicht.");
    return *s;
}

Worksheet& Workbook::addSheet() {
    std::string name;
    do {
        // The counter moves on even when a name is taken, so the loop ends at the first free
        // number.
        name = "Tabelle" + std::to_string(d_->nextSheetNumber++);
    } while (findSheet(name));
    auto ws = std::make_unique<Worksheet>(*this, name);
    Worksheet& r = *ws;
    // Since active is not changed, the new sheet becomes the active one. With sheets A and B and B
    // active, the order becomes A, new, B.
    d_->sheets.insert(d_->sheets.begin() + d_->active, std::move(ws));
    // the new sheet takes the active position; the old active one moves right
    return r;
}

// Adds the sheet at the end without making it active. It is in the list before its name is
// checked, so a refused name has to take it out again.
Worksheet& Workbook::appendSheet(const std::string& name) {
    auto ws = std::make_unique<Worksheet>(*this, "\x01");  // placeholder, never matches a real name
    Worksheet& r = *ws;
    d_->sheets.push_back(std::move(ws));
    try {
        r.setName(name);
    } catch (...) {
        d_->sheets.pop_back();
        throw;
    }
    return r;
}

// At least one sheet always remains, which activeSheet relies on. References to the deleted sheet
// become invalid.
void Workbook::deleteSheet(std::string_view name) {
    Worksheet* s = findSheet(name);
    if (!s) throw XlsxError("Die Tabelle " + quote(name) + " gibt es nicht.");
    if (sheetCount() == 1)
        throw XlsxError("Die Tabelle " + quote(name) + " ist die einzige der Mappe und kann nicht gelöscht werden.");
    int idx = 0;
    while (d_->sheets[idx].get() != s) ++idx;
    d_->sheets.erase(d_->sheets.begin() + idx);
    // Keeps the same sheet active if one to its left goes: active 2 becomes 1 when index 0 is
    // deleted. If the active sheet itself goes, its right neighbour takes over, or the new last
    // sheet if there was none.
    if (idx < d_->active || d_->active >= sheetCount()) --d_->active;
    if (d_->active < 0) d_->active = 0;
}

void Workbook::selectSheet(std::string_view name) {
    Worksheet* s = findSheet(name);
    if (!s) throw XlsxError("Die Tabelle " + quote(name) + " gibt es nicht.");
    for (int i = 0; i < sheetCount(); ++i)
        if (d_->sheets[i].get() == s) d_->active = i;
}

Worksheet& Workbook::activeSheet() { return *d_->sheets[d_->active]; }
const Worksheet& Workbook::activeSheet() const { return *d_->sheets[d_->active]; }
// Counts from 1, as sheet(int) does, while the stored index counts from 0.
int Workbook::activeIndex() const { return d_->active + 1; }

}  // namespace lv::xl
