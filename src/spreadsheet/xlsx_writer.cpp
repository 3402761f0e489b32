#include "spreadsheet/xlsx_writer.hpp"

#include "spreadsheet/tender_properties.hpp"

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files.hpp"
#include "spreadsheet/detail/workbook_impl.hpp"
#include "spreadsheet/formula.hpp"
#include "spreadsheet/xlsx_text.hpp"

namespace lv::xl {

using detail::Cell;
using detail::StringArena;

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Cells whose type libxlsxwriter cannot write (error values, truth values as
// formula results) are written as strings first and given their real type
// afterwards in the sheet's XML.
struct TypeFix {
    std::string ref;  // "C8"
    char type;        // 'e' error, 'b' truth value
    bool inlineString;  // a plain value (inline string) rather than a formula result
};

class Writer {
public:
    Writer(Workbook& wb, const std::string& target, const std::string& temp, const std::string& folder)
        : wb_(wb), target_(target), temp_(temp), folder_(folder) {}

    ~Writer() {
        // after a failure nothing more is written; the caller discards the file
        if (lwb_) {
            // libxlsxwriter leaves the sheets' row files open when a workbook
            // is freed without being closed: close them here (their buffers
            // go with this writer)
            for (lxw_worksheet* ws : sheets_) {
                if (!ws->optimize_tmpfile) continue;
                std::fclose(ws->optimize_tmpfile);
                if (ws->file == ws->optimize_tmpfile) ws->file = nullptr;
                ws->optimize_tmpfile = nullptr;
            }
            lxw_workbook_free(lwb_);
        }
        // After a failed close the library may have left a row file open
        // with its buffer: that buffer must outlive the process's streams.
        if (closeFailed_)
            for (auto& b : rowBuffers_) (void)b.release();
    }

    void run() {
        lxw_workbook_options opt{};
        opt.constant_memory = LXW_TRUE;
        opt.tmpdir = const_cast<char*>(folder_.c_str());
        opt.use_zip64 = LXW_FALSE;  // ZIP64 records make strict zip readers refuse the file
        lwb_ = workbook_new_opt(temp_.c_str(), &opt);
        if (!lwb_) fail("die Mappe kann nicht angelegt werden");
        formats_.assign(static_cast<std::size_t>(wb_.styleCount()), nullptr);
        fixes_.resize(static_cast<std::size_t>(wb_.sheetCount()));
        for (int i = 1; i <= wb_.sheetCount(); ++i) writeSheet(i);
        for (const auto& [name, value] : tenderProperties(wb_.tenderFacts()))
            if (workbook_set_custom_property_string(lwb_, name.c_str(), value.c_str()) != LXW_NO_ERROR)
                fail("die Angaben zur Ausschreibung können nicht gespeichert werden");
        lxw_workbook* w = lwb_;
        lwb_ = nullptr;
        sheets_.clear();  // freed by the close, whatever its outcome
        lxw_error e = workbook_close(w);
        if (e != LXW_NO_ERROR) {
            closeFailed_ = true;
            fail(lxw_strerror(e));
        }
        for (std::size_t i = 0; i < fixes_.size(); ++i)
            if (!fixes_[i].empty()) fixTypes(static_cast<int>(i) + 1, fixes_[i]);
    }

private:
    Workbook& wb_;
    std::string target_, temp_, folder_;
    lxw_workbook* lwb_ = nullptr;
    std::vector<lxw_format*> formats_;
    std::vector<std::vector<TypeFix>> fixes_;

    std::string escaped_;  // the last text in its file form

    // The text as the file stores it (see appendFileText); the pointer is
    // valid until the next call. libxlsxwriter escapes the control
    // characters of plain texts but not those of formula results, and takes
    // texts up to their first NUL, so a NUL is escaped here too.
    const char* fileText(const char* stored) {
        const std::string_view s = detail::StringArena::view(stored);
        if (!needsFileEscapes(s)) return stored;
        escaped_.clear();
        appendFileText(escaped_, s);
        return escaped_.c_str();
    }

    [[noreturn]] void fail(const std::string& why) {
        throw XlsxError("Die Mappe " + quoted(target_) + " kann nicht gespeichert werden: " + why + ".");
    }
    void check(lxw_error e, const Worksheet& ws, int row, int col) {
        if (e == LXW_NO_ERROR) return;
        std::string where = "Tabelle " + quoted(ws.name());
        if (row > 0) where += ", Zelle " + a1(row, col);
        fail(where + ": " + lxw_strerror(e));
    }

    static std::uint8_t borderStyle(const Border& b) {
        if (b.lineStyle == 0) return LXW_BORDER_NONE;
        constexpr int xlDash = -4115, xlDot = -4118, xlDouble = -4119, xlDashDot = 4, xlDashDotDot = 5,
                      xlSlantDashDot = 13;
        bool medium = b.weight == xlMedium || b.weight == xlThick;
        switch (b.lineStyle) {
        case xlDash: return medium ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;
        case xlDot: return LXW_BORDER_DOTTED;
        case xlDouble: return LXW_BORDER_DOUBLE;
        case xlDashDot: return medium ? LXW_BORDER_MEDIUM_DASH_DOT : LXW_BORDER_DASH_DOT;
        case xlDashDotDot: return medium ? LXW_BORDER_MEDIUM_DASH_DOT_DOT : LXW_BORDER_DASH_DOT_DOT;
        case xlSlantDashDot: return LXW_BORDER_SLANT_DASH_DOT;
        default: break;
        }
        switch (b.weight) {
        case xlHairline: return LXW_BORDER_HAIR;
        case xlMedium: return LXW_BORDER_MEDIUM;
        case xlThick: return LXW_BORDER_THICK;
        default: return LXW_BORDER_THIN;
        }
    }

    // libxlsxwriter takes 0 as "no colour"; black has its own value.
    static lxw_color_t color(std::uint32_t rgb) { return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb; }

    lxw_format* format(int styleId) {
        if (styleId <= 0) return nullptr;
        lxw_format*& f = formats_[static_cast<std::size_t>(styleId)];
        if (f) return f;
        const Style& s = wb_.style(styleId);
        f = workbook_add_format(lwb_);
        if (!f) fail("zu wenig Speicher");
        if (!s.numberFormat.empty()) format_set_num_format(f, s.numberFormat.c_str());
        if (s.bold) format_set_bold(f);
        if (s.fontColor >= 0) format_set_font_color(f, color(bgrToRgb(static_cast<std::uint32_t>(s.fontColor))));
        if (s.fillIndex) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, color(paletteRgb(s.fillIndex)));
        }
        switch (s.align) {
        case HAlign::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
        case HAlign::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
        case HAlign::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
        case HAlign::General: break;
        }
        // wrapped text: lines break within the column
        if (s.wrapText) format_set_text_wrap(f);
        struct Side {
            const Border& b;
            void (*setStyle)(lxw_format*, uint8_t);
            void (*setColor)(lxw_format*, lxw_color_t);
        } sides[] = {{s.left, format_set_left, format_set_left_color},
                     {s.right, format_set_right, format_set_right_color},
                     {s.top, format_set_top, format_set_top_color},
                     {s.bottom, format_set_bottom, format_set_bottom_color}};
        for (const Side& side : sides) {
            std::uint8_t st = borderStyle(side.b);
            if (st == LXW_BORDER_NONE) continue;
            side.setStyle(f, st);
            if (side.b.colorIndex) side.setColor(f, color(paletteRgb(side.b.colorIndex)));
        }
        return f;
    }

    void writeSheet(int index) {
        const Worksheet& ws = wb_.sheet(index);
        const Worksheet::Impl& d = ws.impl();
        lxw_worksheet* lws = workbook_add_worksheet(lwb_, ws.name().c_str());
        if (!lws) fail("Tabelle " + quoted(ws.name()) + " kann nicht angelegt werden");
        if (index == wb_.activeIndex()) worksheet_activate(lws);
        sheets_.push_back(lws);
        bufferRows(lws);

        writeColumns(ws, lws);
        writeLayout(ws, lws);

        auto& fixes = fixes_[static_cast<std::size_t>(index - 1)];
        for (std::size_t i = 0; i < d.rows.size(); ++i) {
            const detail::Row& row = d.rows[i];
            const auto r = static_cast<lxw_row_t>(i);
            const int row1 = static_cast<int>(i) + 1;
            if (row.style >= 0 || row.outline) {
                lxw_row_col_options o{};
                o.level = row.outline;
                check(worksheet_set_row_opt(lws, r, LXW_DEF_ROW_HEIGHT, format(row.style), &o), ws, 0, 0);
            }
            for (const Cell& c : row.cells()) {
                const auto col = static_cast<lxw_col_t>(c.col - 1);
                lxw_format* f = format(static_cast<int>(c.style));
                lxw_error e = LXW_NO_ERROR;
                if (c.isFormula()) {
                    const detail::Formula& fr = d.formulas[c.formula];
                    const char* text = fr.text;
                    const ValueType t = fr.hasResult ? fr.result.type : ValueType::Empty;
                    switch (t) {
                    case ValueType::Number:
                        e = worksheet_write_formula_num(lws, r, col, text, f, fr.result.num);
                        break;
                    case ValueType::Text:
                        e = worksheet_write_formula_str(lws, r, col, text, f, fileText(fr.result.str));
                        break;
                    case ValueType::Error:
                        e = worksheet_write_formula_str(lws, r, col, text, f, fr.result.str);
                        fixes.push_back({a1(row1, c.col), 'e', false});
                        break;
                    case ValueType::Bool:
                        e = worksheet_write_formula_str(lws, r, col, text, f, fr.result.num != 0 ? "1" : "0");
                        fixes.push_back({a1(row1, c.col), 'b', false});
                        break;
                    case ValueType::Empty:
                        // no known result: an empty cached value, never a wrong number
                        e = worksheet_write_formula_str(lws, r, col, text, f, "");
                        break;
                    }
                } else {
                    switch (c.type) {
                    case ValueType::Number: e = worksheet_write_number(lws, r, col, c.num, f); break;
                    case ValueType::Text: e = worksheet_write_string(lws, r, col, fileText(c.str), f); break;
                    case ValueType::Bool: e = worksheet_write_boolean(lws, r, col, c.num != 0, f); break;
                    case ValueType::Error:
                        e = worksheet_write_string(lws, r, col, c.str, f);
                        fixes.push_back({a1(row1, c.col), 'e', true});
                        break;
                    case ValueType::Empty:
                        if (f) e = worksheet_write_blank(lws, r, col, f);
                        break;
                    }
                }
                if (e != LXW_NO_ERROR) check(e, ws, row1, c.col);
            }
        }
    }

    // In streaming mode libxlsxwriter writes the rows to a temporary file and
    // copies it into the package when the workbook closes, through stdio's
    // 4 KB buffer: a big sheet costs tens of thousands of system calls each
    // way. A 64 KB buffer for that file (set before anything is written to
    // it) saves nearly all of them and leaves the bytes as they are.
    static constexpr std::size_t kRowFileBuffer = std::size_t{64} << 10;
    std::vector<std::unique_ptr<char[]>> rowBuffers_;  // live until the workbook is closed or freed
    std::vector<lxw_worksheet*> sheets_;  // of the open workbook
    bool closeFailed_ = false;
    void bufferRows(lxw_worksheet* lws) {
        if (!lws->optimize_tmpfile) return;
        rowBuffers_.emplace_back(new char[kRowFileBuffer]);
        std::setvbuf(lws->optimize_tmpfile, rowBuffers_.back().get(), _IOFBF, kRowFileBuffer);
    }

    void writeColumns(const Worksheet& ws, lxw_worksheet* lws) {
        const Worksheet::Impl& d = ws.impl();
        const int n = static_cast<int>(std::max(d.colWidth.size(), d.colStyle.size()));
        int c = 1;
        while (c <= n) {
            double w = ws.columnWidth(c);
            std::int32_t st = d.columnStyleId(c);
            int last = c;
            while (last < n && ws.columnWidth(last + 1) == w && d.columnStyleId(last + 1) == st) ++last;
            if (w > 0 || st >= 0) {
                check(worksheet_set_column(lws, static_cast<lxw_col_t>(c - 1), static_cast<lxw_col_t>(last - 1),
                                           w > 0 ? w : LXW_DEF_COL_WIDTH, format(st)),
                      ws, 0, 0);
            }
            c = last + 1;
        }
    }

    void writeLayout(const Worksheet& ws, lxw_worksheet* lws) {
        const PageSetup& p = ws.pageSetup();
        if (p.zoom != 100) worksheet_set_print_scale(lws, static_cast<uint16_t>(std::clamp(p.zoom, 10, 400)));
        if (p.orientation == xlLandscape) worksheet_set_landscape(lws);
        if (p.paperSize > 0) worksheet_set_paper(lws, static_cast<uint8_t>(std::clamp(p.paperSize, 1, 255)));
        Worksheet& mws = const_cast<Worksheet&>(ws);  // range() only parses
        if (!p.printTitleRows.empty()) {
            Range r = parseSetupRange(mws, p.printTitleRows, "Drucktitelzeilen");
            check(worksheet_repeat_rows(lws, static_cast<lxw_row_t>(r.firstRow() - 1),
                                        static_cast<lxw_row_t>(r.lastRow() - 1)),
                  ws, 0, 0);
        }
        if (!p.printArea.empty()) {
            Range r = parseSetupRange(mws, p.printArea, "Druckbereich");
            check(worksheet_print_area(lws, static_cast<lxw_row_t>(r.firstRow() - 1),
                                       static_cast<lxw_col_t>(r.firstCol() - 1),
                                       static_cast<lxw_row_t>(r.lastRow() - 1),
                                       static_cast<lxw_col_t>(r.lastCol() - 1)),
                  ws, 0, 0);
        }
        if (p.centerHorizontally) worksheet_center_horizontally(lws);
        // scaled to a number of pages across and down
        if (p.fitToWidth > 0 || p.fitToHeight > 0)
            worksheet_fit_to_pages(lws, static_cast<uint16_t>(std::clamp(p.fitToWidth, 0, 32767)),
                                   static_cast<uint16_t>(std::clamp(p.fitToHeight, 0, 32767)));
        worksheet_set_margins(lws, p.leftMargin / 72.0, p.rightMargin / 72.0, p.topMargin / 72.0,
                              p.bottomMargin / 72.0);
        // libxlsxwriter keeps its default for a margin of 0; the smallest
        // positive margin is 0 for every practical purpose
        lxw_header_footer_options h{};
        h.margin = p.headerMargin > 0 ? p.headerMargin / 72.0 : 1e-9;
        lxw_header_footer_options fo{};
        fo.margin = p.footerMargin > 0 ? p.footerMargin / 72.0 : 1e-9;
        check(worksheet_set_header_opt(lws, "", &h), ws, 0, 0);
        check(worksheet_set_footer_opt(lws, "", &fo), ws, 0, 0);

        const WindowView& w = ws.window();
        if (w.zoom != 100) worksheet_set_zoom(lws, static_cast<uint16_t>(std::clamp(w.zoom, 10, 400)));
        if (w.splitRow > 0 || w.splitColumn > 0) {
            if (w.freezePanes)
                worksheet_freeze_panes(lws, static_cast<lxw_row_t>(w.splitRow), static_cast<lxw_col_t>(w.splitColumn));
            else  // positions in points (rows of 15) and characters (standard columns)
                worksheet_split_panes(lws, w.splitRow * LXW_DEF_ROW_HEIGHT, w.splitColumn * LXW_DEF_COL_WIDTH);
        }
        CellAddress sel = ws.selectedCell();
        if (sel.row != 1 || sel.col != 1)
            worksheet_set_selection(lws, static_cast<lxw_row_t>(sel.row - 1), static_cast<lxw_col_t>(sel.col - 1),
                                    static_cast<lxw_row_t>(sel.row - 1), static_cast<lxw_col_t>(sel.col - 1));
    }

    Range parseSetupRange(Worksheet& ws, const std::string& a, const char* what) {
        try {
            std::string s = a;
            // "'Sheet'!$A:$F" or "Sheet!$A:$F": the sheet is this one
            auto bang = s.rfind('!');
            if (bang != std::string::npos) s = s.substr(bang + 1);
            return ws.range(s);
        } catch (const XlsxError&) {
            fail(std::string(what) + " " + quoted(a) + " der Tabelle " + quoted(ws.name()) + " ist ungültig");
        }
    }

    // ---- giving error and truth-value cells their type

    static std::string tempIn(const std::string& folder, std::FILE*& out) {
        std::string tmpl = folder + "/.lvtab-xml.XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        int fd = mkostemp(buf.data(), O_CLOEXEC);
        if (fd < 0) return {};
        out = fdopen(fd, "wb");
        if (!out) {
            ::close(fd);
            ::unlink(buf.data());
            return {};
        }
        return buf.data();
    }

    // Rewrites one cell element: t="str"/"inlineStr" becomes t="e" or t="b",
    // an inline string's text becomes the value.
    static void fixCell(std::string& seg, std::size_t cellStart, const TypeFix& fx) {
        std::size_t tagEnd = seg.find('>', cellStart);
        if (tagEnd == std::string::npos) return;
        const std::string from = fx.inlineString ? " t=\"inlineStr\"" : " t=\"str\"";
        std::size_t t = seg.find(from, cellStart);
        if (t == std::string::npos || t > tagEnd) return;
        seg.replace(t, from.size(), std::string(" t=\"") + fx.type + "\"");
        if (fx.inlineString) {
            std::size_t is = seg.find("<is><t>", t);
            std::size_t ie = seg.find("</t></is>", t);
            if (is == std::string::npos || ie == std::string::npos || ie < is) return;
            std::string val = seg.substr(is + 7, ie - is - 7);
            seg.replace(is, ie + 9 - is, "<v>" + val + "</v>");
        }
    }

    void fixTypes(int sheetIndex, const std::vector<TypeFix>& fixes) {
        int zerr = 0;
        zip_t* z = zip_open(temp_.c_str(), 0, &zerr);
        if (!z) fail("die gespeicherte Mappe lässt sich nicht öffnen");
        std::string name = "xl/worksheets/sheet" + std::to_string(sheetIndex) + ".xml";
        std::string tmp;
        auto cleanup = [&] {
            if (z) zip_discard(z);
            z = nullptr;
            if (!tmp.empty()) ::unlink(tmp.c_str());
        };
        zip_int64_t idx = zip_name_locate(z, name.c_str(), 0);
        zip_file_t* zf = idx >= 0 ? zip_fopen_index(z, static_cast<zip_uint64_t>(idx), 0) : nullptr;
        std::FILE* out = nullptr;
        if (zf) tmp = tempIn(folder_, out);
        if (!zf || tmp.empty()) {
            if (zf) zip_fclose(zf);
            cleanup();
            fail("Zwischendatei für " + name + " nicht möglich");
        }
        std::string pend;
        std::size_t next = 0;
        std::vector<char> buf(1 << 16);
        bool ok = true;
        for (;;) {
            zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
            if (n < 0) {
                ok = false;
                break;
            }
            if (n > 0) pend.append(buf.data(), static_cast<std::size_t>(n));
            std::size_t done = 0;
            for (;;) {
                std::size_t close = pend.find("</c>", done);
                if (close == std::string::npos) break;
                const std::size_t end = close + 4;
                std::size_t cs = pend.rfind("<c r=\"", close);
                if (next < fixes.size() && cs != std::string::npos && cs >= done) {
                    const std::string& ref = fixes[next].ref;
                    if (pend.compare(cs + 6, ref.size(), ref) == 0 && pend[cs + 6 + ref.size()] == '"') {
                        std::string seg = pend.substr(done, end - done);
                        fixCell(seg, cs - done, fixes[next]);
                        ++next;
                        if (std::fwrite(seg.data(), 1, seg.size(), out) != seg.size()) ok = false;
                        done = end;
                        continue;
                    }
                }
                if (std::fwrite(pend.data() + done, 1, end - done, out) != end - done) ok = false;
                done = end;
            }
            pend.erase(0, done);
            if (n == 0) break;
        }
        if (!pend.empty() && std::fwrite(pend.data(), 1, pend.size(), out) != pend.size()) ok = false;
        zip_fclose(zf);
        if (std::fclose(out) != 0) ok = false;
        if (!ok) {
            cleanup();
            fail("Tabelle " + std::to_string(sheetIndex) + " lässt sich nicht nachbearbeiten");
        }
        zip_source_t* src = zip_source_file(z, tmp.c_str(), 0, -1);
        if (!src || zip_file_replace(z, static_cast<zip_uint64_t>(idx), src, 0) < 0) {
            if (src) zip_source_free(src);
            cleanup();
            fail("Tabelle " + std::to_string(sheetIndex) + " lässt sich nicht nachbearbeiten");
        }
        if (zip_close(z) < 0) {
            std::string why = zip_strerror(z);
            cleanup();
            fail(why);
        }
        z = nullptr;
        ::unlink(tmp.c_str());
    }
};

}  // namespace

void saveXlsx(Workbook& wb, const std::string& path, bool replace) {
    if (path.empty()) throw DateiFehler("Kein Dateiname für die Mappe angegeben.");
    evaluateFormulas(wb);
    std::string folder = MacheDirName(folderOf(path));
    if (folder.empty()) folder = ".";
    AtomicFile file(path, replace);
    {
        Writer w(wb, path, file.tempPath(), folder);
        w.run();
    }
    // The type fix-up may have replaced the temporary file; give the final
    // file plain permissions and make sure it is on disk before it is renamed.
    mode_t mask = umask(0);
    umask(mask);
    ::chmod(file.tempPath().c_str(), 0666 & ~mask);
    int fd = ::open(file.tempPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    file.commit();
}

}  // namespace lv::xl
