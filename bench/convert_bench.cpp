// Conversion benchmark: a synthetic GAEB 90, GAEB 2000 or GAEB DA XML tender
// converted by `lvtab`'s run control, against the floor of reading the file
// (for GAEB 2000: into lines; for GAEB DA XML: parsing it with pugixml) and
// saving the same cells with libxlsxwriter's streaming (constant memory) mode.
// Each measurement runs in a fresh process so that its peak memory is its own.
// Runs alternate (conversion, floor, conversion, floor, …); the figures are
// the medians of wall and CPU time of the measured part.
//   bench_convert [--runs N] [--format 90|2000|xml] [--xml] [--table] [POSITIONEN…]
//   (default: 5 runs of 1000, 10000 and 100000 positions)
// --table prints one line per size for bench/report.sh.
// LV_KEEP_FLOOR=1 keeps the floor's workbook beside the conversion's (and the folder), to compare them.
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "converter/detection.hpp"
#include "converter/gaeb2000/line_store.hpp"
#include "converter/gaeb2000/reader.hpp"
#include "converter/gaeb2000/tagged_text.hpp"
#include "converter/gaeb90/reader.hpp"
#include "converter/gaebxml/reader.hpp"
#include "converter/layout.hpp"
#include "converter/run.hpp"
#include "gaebgen.hpp"
#include "platform/files.hpp"
#include "spreadsheet/formula.hpp"
#include "spreadsheet/tender_properties.hpp"
#include "spreadsheet/workbook.hpp"
#include "spreadsheet/xlsx_writer.hpp"

extern char** environ;
namespace fs = std::filesystem;

namespace {

using bench::cpuNow;
using bench::now;
using bench::statusKb;

// Wall and CPU seconds of the measured part, printed for the parent. The
// machine may be shared: the CPU time is the steadier figure there.
struct Clock {
    double wall = now(), cpu = cpuNow();
    // with the process's own peak memory
    void print() const { std::printf("%.4f %.4f %ld\n", now() - wall, cpuNow() - cpu, statusKb("VmHWM")); }
};

class Quiet : public lv::Dialogs {
public:
    void message(lv::MessageKind k, const std::string& t) override {
        if (k != lv::MessageKind::Information) std::fprintf(stderr, "%s\n", t.c_str());
    }
    bool askYesNo(const std::string&) override { return false; }
    void setStatus(const std::string&) override {}
    void setProgress(long, long) override {}
    void setWaitBox(const std::string&) override {}
    void beep() override {}
    void pump() override {}
};

bool isXml(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".x83") == 0; }

// Child: the conversion, end to end.
int childConvert(const std::string& in, const std::string& out) {
    Quiet q;
    lv::ConverterOptions o;
    o.outputPath = out;
    o.overwrite = true;
    lv::ConverterRun run(q, o);
    Clock clock;
    lv::RunResult r = run.run(in);
    clock.print();
    return r.exitCode() == 2 ? 1 : 0;
}

struct FlatCell {
    int row, col;
    int kind;  // 0 number, 1 text, 2 formula, 3 blank with a format
    double number;
    std::string text;
    const lv::xl::Style* style;
};

struct FlatSheet {
    std::string name;
    std::vector<FlatCell> cells;
    std::vector<std::pair<int, int>> outline;  // (row, level) of the grouped rows
    struct Column {
        double width;
        const lv::xl::Style* style;
    };
    std::vector<Column> columns;  // index col-1
    lv::xl::PageSetup page;
    lv::xl::WindowView window;
    lv::xl::CellAddress selected;
    bool active = false;
};

// The same formats as the conversion's workbook, made with libxlsxwriter's own calls.
class FloorFormats {
public:
    explicit FloorFormats(lxw_workbook* wb) : wb_(wb) {}
    lxw_format* get(const lv::xl::Style* s) {
        if (!s || *s == lv::xl::Style{}) return nullptr;
        auto [it, fresh] = made_.try_emplace(s, nullptr);
        if (!fresh) return it->second;
        lxw_format* f = workbook_add_format(wb_);
        if (!s->numberFormat.empty()) format_set_num_format(f, s->numberFormat.c_str());
        if (s->bold) format_set_bold(f);
        if (s->fontColor >= 0)
            format_set_font_color(f, rgb(lv::xl::bgrToRgb(static_cast<std::uint32_t>(s->fontColor))));
        if (s->fillIndex) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgb(lv::xl::paletteRgb(s->fillIndex)));
        }
        if (s->align == lv::xl::HAlign::Right) format_set_align(f, LXW_ALIGN_RIGHT);
        if (s->align == lv::xl::HAlign::Center) format_set_align(f, LXW_ALIGN_CENTER);
        if (s->align == lv::xl::HAlign::Left) format_set_align(f, LXW_ALIGN_LEFT);
        // the conversion's boxes are continuous hairlines in a palette colour
        if (s->left.lineStyle != lv::xl::LineStyle::None)
            format_set_left(f, LXW_BORDER_HAIR), format_set_left_color(f, border(s->left));
        if (s->right.lineStyle != lv::xl::LineStyle::None)
            format_set_right(f, LXW_BORDER_HAIR), format_set_right_color(f, border(s->right));
        if (s->top.lineStyle != lv::xl::LineStyle::None)
            format_set_top(f, LXW_BORDER_HAIR), format_set_top_color(f, border(s->top));
        if (s->bottom.lineStyle != lv::xl::LineStyle::None)
            format_set_bottom(f, LXW_BORDER_HAIR), format_set_bottom_color(f, border(s->bottom));
        it->second = f;
        return f;
    }

private:
    static lxw_color_t rgb(std::uint32_t c) { return c == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : c; }
    static lxw_color_t border(const lv::xl::Border& b) {
        return rgb(b.colorIndex ? lv::xl::paletteRgb(b.colorIndex) : 0);
    }
    lxw_workbook* wb_;
    std::map<const lv::xl::Style*, lxw_format*> made_;
};

// Page setup, window and selection as the conversion's writer passes them on.
void writeLayout(lxw_worksheet* ws, const FlatSheet& s) {
    const lv::xl::PageSetup& p = s.page;
    if (p.zoom != 100) worksheet_set_print_scale(ws, static_cast<uint16_t>(p.zoom));
    if (p.orientation == lv::xl::xlLandscape) worksheet_set_landscape(ws);
    if (p.paperSize > 0) worksheet_set_paper(ws, static_cast<uint8_t>(p.paperSize));
    int r1 = 0, r2 = 0;  // "$7:$7"
    if (std::sscanf(p.printTitleRows.c_str(), "$%d:$%d", &r1, &r2) == 2)
        worksheet_repeat_rows(ws, static_cast<lxw_row_t>(r1 - 1), static_cast<lxw_row_t>(r2 - 1));
    char c1 = 0, c2 = 0;  // "$A:$F"
    if (std::sscanf(p.printArea.c_str(), "$%c:$%c", &c1, &c2) == 2)
        worksheet_print_area(ws, 0, static_cast<lxw_col_t>(c1 - 'A'), LXW_ROW_MAX - 1,
                             static_cast<lxw_col_t>(c2 - 'A'));
    if (p.centerHorizontally) worksheet_center_horizontally(ws);
    worksheet_set_margins(ws, p.leftMargin / 72.0, p.rightMargin / 72.0, p.topMargin / 72.0, p.bottomMargin / 72.0);
    lxw_header_footer_options h{}, f{};
    h.margin = p.headerMargin > 0 ? p.headerMargin / 72.0 : 1e-9;
    f.margin = p.footerMargin > 0 ? p.footerMargin / 72.0 : 1e-9;
    worksheet_set_header_opt(ws, "", &h);
    worksheet_set_footer_opt(ws, "", &f);
    const lv::xl::WindowView& w = s.window;
    if (w.zoom != 100) worksheet_set_zoom(ws, static_cast<uint16_t>(w.zoom));
    if (w.freezePanes && (w.splitRow > 0 || w.splitColumn > 0))
        worksheet_freeze_panes(ws, static_cast<lxw_row_t>(w.splitRow), static_cast<lxw_col_t>(w.splitColumn));
    if (s.selected.row != 1 || s.selected.col != 1)
        worksheet_set_selection(ws, static_cast<lxw_row_t>(s.selected.row - 1),
                                static_cast<lxw_col_t>(s.selected.col - 1), static_cast<lxw_row_t>(s.selected.row - 1),
                                static_cast<lxw_col_t>(s.selected.col - 1));
}

bool isGaeb2000(const std::string& path) { return fs::path(path).extension() == ".p83"; }

// What the floor reads is kept by the caller, so that freeing it falls
// outside the measured part, as before. Not inlined: a profiler can select
// the measured part by this name.
struct FloorKept {
    std::string bytes;
    lv::gaeb2000::LineStore lines;  // GAEB 2000: the file as lines
    pugi::xml_document doc;         // kept to the end, as a reader keeps its document
};

[[gnu::noinline]] bool floorMeasured(const std::string& in, const std::string& floorOut, bool g2k,
                                     const std::vector<FlatSheet>& sheets,
                                     const std::vector<std::pair<std::string, std::string>>& properties,
                                     FloorKept& kept) {
    kept.bytes = lv::readFile(in);
    if (g2k) lv::gaeb2000::splitLines(kept.bytes, kept.lines);
    if (isXml(in) && !kept.doc.load_buffer_inplace(kept.bytes.data(), kept.bytes.size())) return false;
    lxw_workbook_options wo{};
    wo.constant_memory = LXW_TRUE;
    lxw_workbook* lwb = workbook_new_opt(floorOut.c_str(), &wo);
    FloorFormats formats(lwb);
    std::vector<std::unique_ptr<char[]>> rowBuffers;
    for (const FlatSheet& s : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(lwb, s.name.c_str());
        if (s.active) worksheet_activate(ws);
        // the same 64 KB buffer for the row file as the conversion's writer
        rowBuffers.emplace_back(new char[64 << 10]);
        if (ws->optimize_tmpfile) std::setvbuf(ws->optimize_tmpfile, rowBuffers.back().get(), _IOFBF, 64 << 10);
        for (std::size_t c = 0; c < s.columns.size(); ++c)
            if (s.columns[c].width > 0 || s.columns[c].style)
                worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                     s.columns[c].width > 0 ? s.columns[c].width : LXW_DEF_COL_WIDTH,
                                     formats.get(s.columns[c].style));
        writeLayout(ws, s);
        std::size_t next = 0;
        for (const FlatCell& f : s.cells) {
            while (next < s.outline.size() && s.outline[next].first <= f.row) {
                lxw_row_col_options ro{};
                ro.level = static_cast<uint8_t>(s.outline[next].second);
                worksheet_set_row_opt(ws, static_cast<lxw_row_t>(s.outline[next].first - 1), LXW_DEF_ROW_HEIGHT,
                                      nullptr, &ro);
                ++next;
            }
            lxw_format* fmt = formats.get(f.style);
            const auto r = static_cast<lxw_row_t>(f.row - 1);
            const auto c = static_cast<lxw_col_t>(f.col - 1);
            if (f.kind == 0)
                worksheet_write_number(ws, r, c, f.number, fmt);
            else if (f.kind == 1)
                worksheet_write_string(ws, r, c, f.text.c_str(), fmt);
            else if (f.kind == 2)
                worksheet_write_formula_num(ws, r, c, f.text.c_str() + 1, fmt, f.number);
            else if (fmt)
                worksheet_write_blank(ws, r, c, fmt);
        }
        for (; next < s.outline.size(); ++next) {
            lxw_row_col_options ro{};
            ro.level = static_cast<uint8_t>(s.outline[next].second);
            worksheet_set_row_opt(ws, static_cast<lxw_row_t>(s.outline[next].first - 1), LXW_DEF_ROW_HEIGHT, nullptr,
                                  &ro);
        }
    }
    for (const auto& [name, value] : properties) workbook_set_custom_property_string(lwb, name.c_str(), value.c_str());
    workbook_close(lwb);
    return true;
}

// Child: the floor. The cells, formats, column settings and row outline come
// from the conversion's workbook, built in memory (not saved, so that
// libxlsxwriter and zlib start as cold as in the conversion) before the clock
// starts; the timed part reads the file and writes them with libxlsxwriter alone.
int childFloor(const std::string& in, const std::string& out) {
    const long startKb = statusKb("VmRSS");
    std::vector<FlatSheet> sheets;
    Quiet q;
    lv::ConverterOptions o;
    lv::xl::Workbook wb;  // kept: the styles are pointed to
    const bool g2k = isGaeb2000(in);
    if (g2k) {
        lv::ConverterLayout layout(wb, q, o, lv::gaeb2000::gaeb2000Variant());
        lv::gaeb2000::Gaeb2000Reader reader(layout, lv::readFile(in), in);
        if (reader.gaeb2k_start() != lv::ReaderEnd::Finished) return 1;
    } else if (isXml(in)) {
        lv::Detection det = lv::detect(in, q);
        lv::ConverterLayout layout(wb, q, o);
        lv::gaebxml::GaebXmlReader reader(layout, in, std::move(det.bytes));
        if (reader.XML_start() != lv::ReaderEnd::Finished) return 1;
    } else {
        lv::Detection det = lv::detect(in, q);
        lv::ConverterLayout layout(wb, q, o);
        lv::gaeb90::Gaeb90Reader reader(layout, det.bytes);
        if (reader.sa0() != lv::ReaderEnd::Finished) return 1;
    }
    lv::xl::evaluateFormulas(wb);
    for (int i = 1; i <= wb.sheetCount(); ++i) {
        const lv::xl::Worksheet& ws = wb.sheet(i);
        FlatSheet fs;
        fs.name = ws.name();
        fs.page = ws.pageSetup();
        fs.window = ws.window();
        fs.selected = ws.selectedCell();
        fs.active = i == wb.activeIndex();
        for (int c = 1; c <= 16; ++c) fs.columns.push_back({ws.columnWidth(c), ws.columnStyle(c)});
        for (int r = 1; r <= ws.lastRow(); ++r) {
            if (int level = ws.outlineLevel(r)) fs.outline.emplace_back(r, level);
            ws.forEachCell(r, [&](int c, const lv::xl::CellData& cd) {
                FlatCell f{r, c, 3, cd.value.number, {}, cd.style};
                if (!cd.formula.empty()) {
                    f.kind = 2;
                    f.text = cd.formula;
                } else if (cd.value.type == lv::xl::ValueType::Text) {
                    f.kind = 1;
                    f.text = cd.value.text;
                } else if (cd.value.type == lv::xl::ValueType::Number) {
                    f.kind = 0;
                }
                fs.cells.push_back(std::move(f));
            });
        }
        sheets.push_back(std::move(fs));
    }
    const std::vector<std::pair<std::string, std::string>> properties = lv::xl::tenderProperties(wb.tenderFacts());
    const std::string floorOut = out + ".floor.xlsx";
    // The prepared cells are the floor's input, not its work: its peak memory
    // is what the timed part adds to a fresh process. Writing 5 to
    // clear_refs restarts the peak (VmHWM) from the current size. The memory
    // the preparation freed goes back to the system first, so that the timed
    // part cannot reuse it unseen.
    malloc_trim(0);
    const long preparedKb = statusKb("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    Clock clock;
    FloorKept kept;
    if (!floorMeasured(in, floorOut, g2k, sheets, properties, kept)) return 1;
    const double wall = now() - clock.wall, cpu = cpuNow() - clock.cpu;
    std::printf("%.4f %.4f %ld\n", wall, cpu, startKb + std::max(0L, statusKb("VmHWM") - preparedKb));
    if (!std::getenv("LV_KEEP_FLOOR")) fs::remove(floorOut);
    return kept.bytes.empty() || (g2k && kept.lines.empty()) ? 1 : 0;
}

struct Result {
    double seconds = -1, cpu = -1;
    long peakKb = 0;  // the conversion: the child's; the floor: that of its timed part
};

Result runChild(const char* self, const char* mode, const std::string& in, const std::string& out) {
    std::string tmp = out + "." + mode + ".txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* argv[] = {self, "--child", mode, in.c_str(), out.c_str(), nullptr};
    pid_t pid;
    Result r;
    const int spawned = posix_spawn(&pid, self, &fa, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream(tmp) >> r.seconds >> r.cpu >> r.peakKb;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) r.seconds = r.cpu = -1;
    fs::remove(tmp);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--child") {
        return std::string(argv[2]) == "convert" ? childConvert(argv[3], argv[4]) : childFloor(argv[3], argv[4]);
    }
    const int cpu = bench::pinToOneCpu();
    std::vector<long> sizes;
    int runs = 5;
    bool g2k = false, xml = false, table = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--xml")
            xml = true;
        else if (std::string(argv[i]) == "--table")
            table = true;
        else if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::string(argv[i]) == "--format" && i + 1 < argc) {
            const std::string f = argv[++i];
            g2k = f == "2000";
            xml = f == "xml";
        } else
            sizes.push_back(std::atol(argv[i]));
    }
    if (sizes.empty()) sizes = {1000, 10000, 100000};
    const double maxRatio = g2k ? 1.5 : 1.2;
    const char* formatName = g2k ? "2000" : xml ? "xml" : "90";

    char tmpl[] = "/tmp/lvbenchXXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int rc = 0;
    for (long n : sizes) {
        gaebgen::Spec sp;
        sp.positions = n;
        if (g2k) sp.format = gaebgen::Format::Gaeb2000;
        if (xml) sp.format = gaebgen::Format::Xml;
        const std::string in = (dir / ("lv" + std::to_string(n) + (g2k ? ".p83" : xml ? ".x83" : ".d83"))).string();
        std::size_t bytes;
        {
            std::string data = gaebgen::generate(sp);
            bytes = data.size();
            std::ofstream(in, std::ios::binary) << data;
        }
        const std::string out = (dir / ("lv" + std::to_string(n) + ".xlsx")).string();
        std::vector<double> convWall, convCpu, floorWall, floorCpu;
        long convPeak = 0, floorPeak = 0;
        bool failed = false;
        for (int k = 0; k < runs && !failed; ++k) {  // alternating, so that a busy spell hits both
            const Result c = runChild(self.c_str(), "convert", in, out);
            const Result f = runChild(self.c_str(), "floor", in, out);
            failed = c.seconds < 0 || f.seconds < 0;
            convWall.push_back(c.seconds), convCpu.push_back(c.cpu), floorWall.push_back(f.seconds),
                floorCpu.push_back(f.cpu);
            convPeak = std::max(convPeak, c.peakKb);
            floorPeak = std::max(floorPeak, f.peakKb);
        }
        if (failed) {
            std::printf(table ? "convert %s %ld FEHLER\n" : "%s, %ld Positionen: Messung fehlgeschlagen\n", formatName,
                        n);
            rc = 1;
            continue;
        }
        const double cw = bench::median(convWall), cc = bench::median(convCpu), fw = bench::median(floorWall),
                     fc = bench::median(floorCpu);
        if (table) {
            // kind format size ours(wall cpu peakKb) floor(wall cpu peakKb) runs
            std::printf("convert %s %ld %.4f %.4f %ld %.4f %.4f %ld %d\n", formatName, n, cw, cc, convPeak, fw, fc,
                        floorPeak, runs);
            continue;
        }
        const double ratio = cw / fw, cpuRatio = fc > 0 ? cc / fc : 0;
        std::printf(
            "%7ld Positionen, %6.1f MB: Umwandlung %.3f s (CPU %.3f s), %.0f MB Spitze; "
            "Untergrenze %.3f s (CPU %.3f s), %.0f MB Spitze; Verhältnis %.2f (CPU %.2f); Median von %d, Prozessor %d\n",
            n, bytes / 1e6, cw, cc, convPeak / 1024.0, fw, fc, floorPeak / 1024.0, ratio, cpuRatio, runs, cpu);
        if (cpuRatio > maxRatio) rc = 1;
        if (n >= 100000 && (xml ? convPeak > 2 * floorPeak : convPeak > 300 * 1024)) rc = 1;
    }
    if (std::getenv("LV_KEEP_FLOOR"))
        std::fprintf(stderr, "Mappen in %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return rc;
}
