// The workbook's styles: one table of distinct styles per workbook, and the
// ranges that change the style of cells, rows and columns.
#include "spreadsheet/workbook.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "spreadsheet/detail/workbook_impl.hpp"
#include "spreadsheet/numfmt.hpp"

namespace lv::xl {

using detail::Cell;
using detail::Row;

// ---------------------------------------------------------------- styles

namespace {

std::int64_t packBorder(const Border& b) {
    return (static_cast<std::int64_t>(static_cast<std::uint16_t>(b.lineStyle)) << 32) |
           (static_cast<std::int64_t>(static_cast<std::uint16_t>(b.weight)) << 8) | b.colorIndex;
}

std::string styleKey(const Style& s) {
    std::string k;
    k.reserve(s.numberFormat.size() + 32);
    auto put = [&](long long x) { k.append(reinterpret_cast<const char*>(&x), sizeof x); };
    put(s.bold);
    put(s.fontColor);
    put(s.fillIndex);
    put(static_cast<int>(s.align));
    put(s.wrapText);
    for (const Border* b : {&s.left, &s.right, &s.top, &s.bottom}) put(packBorder(*b));
    k += s.numberFormat;
    return k;
}

// BAround sets all four sides at once: one lookup for a frame round a single cell.
enum class Op : std::uint8_t { NumFmt, Bold, Font, Fill, Align, BLeft, BRight, BTop, BBottom, BAround, Wrap };

Border unpackBorder(std::int64_t v) {
    Border b;
    b.lineStyle = static_cast<LineStyle>(static_cast<std::int16_t>((v >> 32) & 0xFFFF));
    b.weight = static_cast<BorderWeight>(static_cast<std::int16_t>((v >> 8) & 0xFFFF));
    b.colorIndex = static_cast<std::uint8_t>(v & 0xFF);
    return b;
}

struct StyleOp {
    Op op;
    std::int64_t arg;
};

int transition(Workbook& wb, int from, StyleOp op) {
    auto& d = wb.impl();
    const Workbook::Impl::TransKey key{from, static_cast<std::uint8_t>(op.op), op.arg};
    auto& last = d.lastTransition[key.op];
    if (last.key == key) return last.to;
    auto it = d.transitions.find(key);
    if (it != d.transitions.end()) {
        last = {key, it->second};
        return it->second;
    }
    Style s = wb.style(from);
    switch (op.op) {
    case Op::NumFmt: s.numberFormat = d.formats[op.arg]; break;
    case Op::Bold: s.bold = op.arg != 0; break;
    case Op::Font: s.fontColor = op.arg; break;
    case Op::Fill: s.fillIndex = static_cast<std::uint8_t>(op.arg); break;
    case Op::Align: s.align = static_cast<HAlign>(op.arg); break;
    case Op::BLeft: s.left = unpackBorder(op.arg); break;
    case Op::BRight: s.right = unpackBorder(op.arg); break;
    case Op::BTop: s.top = unpackBorder(op.arg); break;
    case Op::BBottom: s.bottom = unpackBorder(op.arg); break;
    case Op::BAround: s.left = s.right = s.top = s.bottom = unpackBorder(op.arg); break;
    case Op::Wrap: s.wrapText = op.arg != 0; break;
    }
    int id = wb.styleId(s);
    d.transitions.emplace(key, id);
    last = {key, id};
    return id;
}

}  // namespace

int Workbook::Impl::internFormat(const std::string& f) {
    auto it = formatIndex.find(f);
    if (it != formatIndex.end()) return it->second;
    formats.push_back(f);
    formatIndex.emplace(f, static_cast<int>(formats.size() - 1));
    return static_cast<int>(formats.size() - 1);
}

int Workbook::styleId(const Style& s) {
    std::string k = styleKey(s);
    auto it = d_->styleIndex.find(k);
    if (it != d_->styleIndex.end()) return it->second;
    d_->styles.push_back(std::make_unique<Style>(s));
    int id = static_cast<int>(d_->styles.size() - 1);
    d_->styleIndex.emplace(std::move(k), id);
    return id;
}

const Style& Workbook::style(int id) const {
    if (id < 0 || id >= static_cast<int>(d_->styles.size()))
        throw XlsxError("Unbekannte Formatnummer " + std::to_string(id) + ".");
    return *d_->styles[id];
}

int Workbook::styleCount() const { return static_cast<int>(d_->styles.size()); }

const TenderFacts& Workbook::tenderFacts() const { return d_->tender; }
void Workbook::setTenderFacts(TenderFacts facts) { d_->tender = std::move(facts); }

// ---------------------------------------------------------------- Range

Range::Range(Worksheet& ws, int r1, int c1, int r2, int c2, bool wholeCols, bool wholeRows)
    : ws_(&ws), r1_(r1), c1_(c1), r2_(r2), c2_(c2), wholeCols_(wholeCols), wholeRows_(wholeRows) {}

namespace {

// Applies a style change to a rectangle; whole columns and rows change the
// column or row format and every cell already there, as a spreadsheet does.
void applyRect(Worksheet& ws, int r1, int c1, int r2, int c2, bool wholeCols, bool wholeRows, StyleOp op) {
    auto& d = ws.impl();
    Workbook& wb = ws.workbook();
    if (wholeCols) {
        if (static_cast<int>(d.colStyle.size()) < c2) d.colStyle.resize(c2, -1);
        for (int c = c1; c <= c2; ++c) {
            int from = d.colStyle[c - 1] >= 0 ? d.colStyle[c - 1] : 0;
            d.colStyle[c - 1] = transition(wb, from, op);
        }
        for (std::size_t i = 0; i < d.rows.size(); ++i) {
            Row& row = d.rows[i];
            if (row.style >= 0) {
                // cells where a formatted row crosses the column take both formats
                for (int c = c1; c <= c2; ++c) {
                    Cell& cell = d.touch(static_cast<int>(i) + 1, c);
                    (void)cell;
                }
            }
            const auto cs = row.cells();
            auto it = std::lower_bound(cs.begin(), cs.end(), c1, [](const Cell& x, int k) { return x.col < k; });
            for (; it != cs.end() && it->col <= c2; ++it)
                it->style = static_cast<std::uint32_t>(transition(wb, static_cast<int>(it->style), op));
        }
        return;
    }
    if (wholeRows) {
        r2 = d.keptUpTo(r1, r2);
        if (static_cast<int>(d.rows.size()) < r2) d.rows.resize(r2);
        for (int r = r1; r <= r2; ++r) {
            Row& row = d.rows[r - 1];
            for (std::size_t c = 0; c < d.colStyle.size(); ++c)
                if (d.colStyle[c] >= 0) d.touch(r, static_cast<int>(c) + 1);
            row.style = transition(wb, row.style >= 0 ? row.style : 0, op);
            for (Cell& cell : row.cells())
                cell.style = static_cast<std::uint32_t>(transition(wb, static_cast<int>(cell.style), op));
        }
        return;
    }
    r2 = d.keptUpTo(r1, r2);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            Cell& cell = d.touch(r, c);
            cell.style = static_cast<std::uint32_t>(transition(wb, static_cast<int>(cell.style), op));
        }
}

void apply(Range& rg, Worksheet& ws, StyleOp op) {
    applyRect(ws, rg.firstRow(), rg.firstCol(), rg.lastRow(), rg.lastCol(), rg.wholeColumns(), rg.wholeRows(), op);
}

}  // namespace

Range& Range::numberFormat(const std::string& fileFormat) {
    std::string f = fileFormat == "General" ? std::string() : fileFormat;
    apply(*this, *ws_, {Op::NumFmt, ws_->workbook().impl().internFormat(f)});
    return *this;
}

Range& Range::bold(bool on) {
    apply(*this, *ws_, {Op::Bold, on ? 1 : 0});
    return *this;
}

Range& Range::fontColor(std::int64_t bgr) {
    if (bgr < -1 || bgr > 0xFFFFFF) throw XlsxError("Ungültige Schriftfarbe " + std::to_string(bgr) + ".");
    apply(*this, *ws_, {Op::Font, bgr});
    return *this;
}

Range& Range::fillColorIndex(int index) {
    constexpr int xlNone = -4142, xlAutomatic = -4105;
    int v = index == xlNone || index == xlAutomatic || index == 0 ? 0 : index;
    if (v != 0) paletteRgb(v);  // validates
    apply(*this, *ws_, {Op::Fill, v});
    return *this;
}

Range& Range::horizontalAlignment(HAlign align) {
    apply(*this, *ws_, {Op::Align, static_cast<std::int64_t>(align)});
    return *this;
}

Range& Range::wrapText(bool on) {
    apply(*this, *ws_, {Op::Wrap, on ? 1 : 0});
    return *this;
}

Range& Range::borderAround(LineStyle lineStyle, BorderWeight weight, int colorIndex) {
    if (colorIndex != 0 && colorIndex != -4105) paletteRgb(colorIndex);
    Border b;
    b.lineStyle = lineStyle;
    b.weight = lineStyle == LineStyle::None ? BorderWeight::None : weight;
    b.colorIndex = static_cast<std::uint8_t>(colorIndex < 0 ? 0 : colorIndex);
    std::int64_t arg = packBorder(b);
    Worksheet& ws = *ws_;
    if (wholeCols_) {
        applyRect(ws, 1, c1_, 1, c1_, true, false, {Op::BLeft, arg});
        applyRect(ws, 1, c2_, 1, c2_, true, false, {Op::BRight, arg});
        return *this;
    }
    if (wholeRows_) {
        applyRect(ws, r1_, 1, r1_, 1, false, true, {Op::BTop, arg});
        applyRect(ws, r2_, 1, r2_, 1, false, true, {Op::BBottom, arg});
        return *this;
    }
    if (r1_ == r2_ && c1_ == c2_) {
        applyRect(ws, r1_, c1_, r1_, c1_, false, false, {Op::BAround, arg});
        return *this;
    }
    applyRect(ws, r1_, c1_, r2_, c1_, false, false, {Op::BLeft, arg});
    applyRect(ws, r1_, c2_, r2_, c2_, false, false, {Op::BRight, arg});
    applyRect(ws, r1_, c1_, r1_, c2_, false, false, {Op::BTop, arg});
    applyRect(ws, r2_, c1_, r2_, c2_, false, false, {Op::BBottom, arg});
    return *this;
}

Range& Range::columnWidth(double width) {
    if (!(width >= 0 && width <= 255)) throw XlsxError("Ungültige Spaltenbreite (erlaubt sind 0 bis 255 Zeichen).");
    auto& d = ws_->impl();
    if (static_cast<int>(d.colWidth.size()) < c2_) d.colWidth.resize(c2_, 0);
    for (int c = c1_; c <= c2_; ++c) d.colWidth[c - 1] = width;
    return *this;
}

Range& Range::autoFit() {
    auto& d = ws_->impl();
    const Workbook& wb = ws_->workbook();
    int lastCol = c2_;
    if (wholeRows_) {
        lastCol = 0;
        for (int r = r1_; r <= std::min<int>(r2_, static_cast<int>(d.rows.size())); ++r)
            if (!d.rows[r - 1].cells().empty()) lastCol = std::max<int>(lastCol, d.rows[r - 1].cells().back().col);
    }
    if (lastCol < c1_) return *this;
    std::vector<double> widest(lastCol - c1_ + 1, 0.0);
    int lastR = std::min<int>(r2_, static_cast<int>(d.rows.size()));
    for (int r = r1_; r <= lastR; ++r) {
        const auto& cs = d.rows[r - 1].cells();
        auto it = std::lower_bound(cs.begin(), cs.end(), c1_, [](const Cell& x, int k) { return x.col < k; });
        for (; it != cs.end() && it->col <= lastCol; ++it) {
            const Style& st = wb.style(static_cast<int>(it->style));
            std::size_t len = displayLength(d, *it, st);
            if (!len) continue;
            // bold glyphs run about a tenth wider; a little room for the cell margins
            double w = static_cast<double>(len) * (st.bold ? 1.1 : 1.0) + 0.71;
            double& m = widest[it->col - c1_];
            m = std::max(m, w);
        }
    }
    if (static_cast<int>(d.colWidth.size()) < lastCol) d.colWidth.resize(lastCol, 0);
    for (int c = c1_; c <= lastCol; ++c) {
        double w = widest[c - c1_];
        // an empty column returns to the standard width
        d.colWidth[c - 1] = w > 0 ? std::min(255.0, std::round(w * 100) / 100) : 0;
    }
    return *this;
}

Range& Range::group() {
    auto& d = ws_->impl();
    if (wholeCols_) return *this;  // column outlines are not used
    const int r2 = d.keptUpTo(r1_, r2_);
    if (static_cast<int>(d.rows.size()) < r2) d.rows.resize(r2);
    for (int r = r1_; r <= r2; ++r) {
        Row& rw = d.rows[r - 1];
        if (rw.outline < 7) rw.outline = rw.outline + 1;
    }
    return *this;
}

Range& Range::select() {
    if (r1_ > ws_->impl().keptRows) return *this;  // a row counted, not kept
    ws_->impl().selected = {r1_, c1_};
    return *this;
}

}  // namespace lv::xl
