// Workbook layer benchmark: fills and saves a workbook shaped like a big
// conversion (item rows of 8 cells with 2 formulas, each followed by 4 text
// rows) through our model, and writes the same cells with libxlsxwriter's
// streaming mode alone; then reads the saved file back. Each mode runs in its
// own process so that its peak memory is its own.
//
//   bench_xlsx [ITEMS] [FOLDER] [RUNS]   all modes, best of RUNS, report and ratio
//   bench_xlsx --mode model|lxw|read ITEMS FOLDER   one mode (used by the above)
// The model mode prints its fill and save phases on standard error;
// LV_BENCH_FILL_ONLY=1 stops it after filling (for profiling the model alone).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "spreadsheet/formula.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"

// Without --mode, main acts as the parent: it starts this same executable once per mode and run,
// measures each child, keeps the best figures and ends with 0 only when every run succeeded and
// the model stayed within its time and memory limits. In a child, main runs a single mode and its
// result becomes the exit status. Both writing modes take their values from item and textLine, so
// they write the same content. The model run has to come before the read run, which opens the
// workbook that the model saved.
extern char** environ;

namespace {

using namespace lv::xl;

// The cells of item i (0-based): texts and numbers the same in both modes.
struct Item {
    char oz[32];
    double qty, base, factor;
};

// Derives everything from i alone, so separate processes build identical rows. Item 12345 gets oz
// 01.23.2345, qty 1.5 + 26 * 0.25 = 8, base 3.675 + 8 = 11.675 and factor 1. The oz texts repeat
// after one million items.
Item item(int i) {
    Item it;
    std::snprintf(it.oz, sizeof it.oz, "%02d.%02d.%04d", i / 10000 % 100, i / 100 % 100, i % 10000);
    it.qty = 1.5 + (i % 97) * 0.25;
    it.base = 3.675 + (i % 13);
    it.factor = 1 + (i % 3) * 0.1;
    return it;
}

const char* const kMarker = "*** Normalposition, Typ NNN";
const char* const kUnit = "m2";
std::string textLine(int i, int k) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Langtextzeile %d der Position %d: Beton C25/30 liefern u. einbauen", k, i);
    return buf;
}

// User plus system time since the process started, so the caller subtracts an earlier reading to
// get the time of one phase.
double cpuSeconds() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
}

int runModel(int items, const std::string& folder) {
    auto t0 = std::chrono::steady_clock::now();
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    ws.setName("Positionsteil");
    ws.columns("A:A").numberFormat("@");
    ws.columns("C:C").horizontalAlignment(HAlign::Right).numberFormat("#######0.000");
    ws.columns("E:H").horizontalAlignment(HAlign::Right).numberFormat("#,###,##0.00");
    ws.columns("G:H").fillColorIndex(15);
    const char* heads[] = {"Ordnungszahl", "Positionstext", "Menge",      "ME",
                           "E-Preis",      "G-Preis",       "Basispreis", "Faktor"};
    for (int c = 1; c <= 8; ++c) ws.setText(7, c, heads[c - 1]);
    ws.range("A7:H7")
        .fillColorIndex(36)
        .bold()
        .horizontalAlignment(HAlign::Center)
        .borderAround(LineStyle::Continuous, BorderWeight::Hairline, 1);
    int row = 8;
    std::string n, f;
    for (int i = 0; i < items; ++i) {
        Item it = item(i);
        n = std::to_string(row);
        ws.setText(row, 1, it.oz);
        ws.cells(row, 1).bold();
        ws.setText(row, 2, kMarker);
        ws.cells(row, 2).fontColor(255);
        ws.setNumber(row, 3, it.qty);
        ws.setText(row, 4, kUnit);
        f = "=ROUND($G$" + n + "*$H$" + n + ",2)";
        ws.setFormula(row, 5, f);
        f = "=ROUND($C$" + n + "*$E$" + n + ",2)";
        ws.setFormula(row, 6, f);
        ws.setNumber(row, 7, it.base);
        ws.setNumber(row, 8, it.factor);
        ws.cells(row, 7).fillColorIndex(34).borderAround(LineStyle::Continuous, BorderWeight::Hairline, 1);
        ws.cells(row, 8).fillColorIndex(34).borderAround(LineStyle::Continuous, BorderWeight::Hairline, 1);
        for (int k = 1; k <= 4; ++k) ws.setText(row + k, 2, textLine(i, k));
        ws.rows(row + 2, row + 4).group();
        row += 5;
    }
    ws.columns("A:A").columnWidth(20);
    ws.columns("B:B").columnWidth(100);
    ws.pageSetup().orientation = xlLandscape;
    ws.window().splitRow = 7;
    ws.window().freezePanes = true;
    auto t1 = std::chrono::steady_clock::now();
    double c1 = cpuSeconds();
    if (std::getenv("LV_BENCH_FILL_ONLY")) return 0;
    saveXlsx(wb, folder + "/bench_model.xlsx");  // evaluates the formulas first
    auto t2 = std::chrono::steady_clock::now();
    using D = std::chrono::duration<double>;
    std::fprintf(stderr, "  model phases: fill %.2f s (cpu %.2f s), evaluate and save %.2f s (cpu %.2f s)\n",
                 D(t1 - t0).count(), c1, D(t2 - t1).count(), cpuSeconds() - c1);
    return 0;
}

int runLxw(int items, const std::string& folder) {
    std::string path = folder + "/bench_lxw.xlsx";
    lxw_workbook_options opt{};
    opt.constant_memory = LXW_TRUE;
    opt.tmpdir = const_cast<char*>(folder.c_str());
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &opt);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Positionsteil");
    auto fmt = [&](bool bold, lxw_color_t font, lxw_color_t fill, uint8_t align, const char* num, bool border) {
        lxw_format* x = workbook_add_format(wb);
        if (bold) format_set_bold(x);
        if (font) format_set_font_color(x, font);
        if (fill) {
            format_set_pattern(x, LXW_PATTERN_SOLID);
            format_set_bg_color(x, fill);
        }
        if (align) format_set_align(x, align);
        if (num) format_set_num_format(x, num);
        if (border) {
            format_set_border(x, LXW_BORDER_HAIR);
            format_set_border_color(x, LXW_COLOR_BLACK);
        }
        return x;
    };
    lxw_format* text = fmt(false, 0, 0, 0, "@", false);
    lxw_format* oz = fmt(true, 0, 0, 0, "@", false);
    lxw_format* red = fmt(false, 0xFF0000, 0, 0, nullptr, false);
    lxw_format* qty = fmt(false, 0, 0, LXW_ALIGN_RIGHT, "#######0.000", false);
    lxw_format* price = fmt(false, 0, 0, LXW_ALIGN_RIGHT, "#,###,##0.00", false);
    lxw_format* grey = fmt(false, 0, 0xC0C0C0, LXW_ALIGN_RIGHT, "#,###,##0.00", false);
    lxw_format* input = fmt(false, 0, 0xCCFFFF, LXW_ALIGN_RIGHT, "#,###,##0.00", true);
    lxw_format* head = fmt(true, 0, 0xFFFF99, LXW_ALIGN_CENTER, nullptr, true);
    worksheet_set_column(ws, 0, 0, 20, text);
    worksheet_set_column(ws, 1, 1, 100, nullptr);
    worksheet_set_column(ws, 2, 2, LXW_DEF_COL_WIDTH, qty);
    worksheet_set_column(ws, 4, 5, LXW_DEF_COL_WIDTH, price);
    worksheet_set_column(ws, 6, 7, LXW_DEF_COL_WIDTH, grey);
    worksheet_set_landscape(ws);
    worksheet_freeze_panes(ws, 7, 0);
    const char* heads[] = {"Ordnungszahl", "Positionstext", "Menge",      "ME",
                           "E-Preis",      "G-Preis",       "Basispreis", "Faktor"};
    for (int c = 0; c < 8; ++c) worksheet_write_string(ws, 6, static_cast<lxw_col_t>(c), heads[c], head);
    lxw_row_t row = 7;
    std::string n, f;
    lxw_row_col_options grp{0, 1, 0};
    for (int i = 0; i < items; ++i) {
        Item it = item(i);
        n = std::to_string(row + 1);
        worksheet_write_string(ws, row, 0, it.oz, oz);
        worksheet_write_string(ws, row, 1, kMarker, red);
        worksheet_write_number(ws, row, 2, it.qty, qty);
        worksheet_write_string(ws, row, 3, kUnit, nullptr);
        // what a program of its own would compute for the cached results
        double e = std::round(it.base * it.factor * 100) / 100;
        f = "=ROUND($G$" + n + "*$H$" + n + ",2)";
        worksheet_write_formula_num(ws, row, 4, f.c_str(), price, e);
        f = "=ROUND($C$" + n + "*$E$" + n + ",2)";
        worksheet_write_formula_num(ws, row, 5, f.c_str(), price, std::round(it.qty * e * 100) / 100);
        worksheet_write_number(ws, row, 6, it.base, input);
        worksheet_write_number(ws, row, 7, it.factor, input);
        for (int k = 1; k <= 4; ++k) {
            if (k >= 2) worksheet_set_row_opt(ws, row + k, LXW_DEF_ROW_HEIGHT, nullptr, &grp);
            worksheet_write_string(ws, row + k, 1, textLine(i, k).c_str(), nullptr);
        }
        row += 5;
    }
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}

// Depends on bench_model.xlsx from an earlier model run in the same folder. A sheet without rows
// counts as a failure.
int runRead(const std::string& folder) {
    Workbook wb = readXlsx(folder + "/bench_model.xlsx");
    std::printf("read rows: %d\n", wb.sheet(1).lastRow());
    return wb.sheet(1).lastRow() > 0 ? 0 : 1;
}

// The default status of -1 stands for a child that could not be started or did not exit normally;
// any status other than 0 is reported as failed.
struct Measure {
    double seconds = 0, cpu = 0;
    long peakKb = 0;
    int status = -1;
};

Measure runChild(const char* self, const char* mode, const std::string& items, const std::string& folder) {
    Measure m;
    // These five arguments match the argc >= 5 test in main that sends the child into a single
    // mode.
    const char* argv[] = {self, "--mode", mode, items.c_str(), folder.c_str(), nullptr};
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, self, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return m;
    int status = 0;
    struct rusage ru {};
    // Returns the resource usage of this one child. Totals over all children would mix the modes
    // and hide the peak memory of the smaller ones.
    wait4(pid, &status, 0, &ru);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m.cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    m.peakKb = ru.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

// The best of several runs: other processes on the machine only ever slow a run down.
void keepBest(Measure& best, const Measure& m, bool first) {
    // The first measurement is copied whole, because the zero defaults would otherwise win every
    // std::min below.
    if (first) {
        best = m;
        return;
    }
    if (m.status != 0) best.status = m.status;  // a failure is never hidden
    best.seconds = std::min(best.seconds, m.seconds);
    best.cpu = std::min(best.cpu, m.cpu);
    // Memory keeps its highest value, unlike the times, so the limit has to hold for the largest
    // run.
    best.peakKb = std::max(best.peakKb, m.peakKb);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc >= 5 && std::strcmp(argv[1], "--mode") == 0) {
            int items = std::atoi(argv[3]);
            std::string folder = argv[4];
            if (std::strcmp(argv[2], "model") == 0) return runModel(items, folder);
            if (std::strcmp(argv[2], "lxw") == 0) return runLxw(items, folder);
            if (std::strcmp(argv[2], "read") == 0) return runRead(folder);
            return 64;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::string items = argc > 1 ? argv[1] : "100000";
    std::string folder = argc > 2 ? argv[2] : ".";
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return 1;
    self[len] = 0;

    int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    std::printf("Workbook benchmark: %s item rows, each followed by 4 text rows; best of %d runs\n", items.c_str(),
                runs);
    Measure lxw, model, read;
    for (int i = 0; i < runs; ++i) {
        keepBest(lxw, runChild(self, "lxw", items, folder), i == 0);
        keepBest(model, runChild(self, "model", items, folder), i == 0);
        keepBest(read, runChild(self, "read", items, folder), i == 0);
    }
    auto line = [](const char* what, const Measure& m) {
        std::printf("%-34s %7.2f s wall %7.2f s cpu  peak %7.1f MB%s\n", what, m.seconds, m.cpu, m.peakKb / 1024.0,
                    m.status == 0 ? "" : "  (FAILED)");
    };
    line("libxlsxwriter streaming alone", lxw);
    line("model: fill, evaluate, save", model);
    line("read back (readXlsx)", read);
    std::printf("cpu ratio model / libxlsxwriter: %.2f\n", lxw.cpu > 0 ? model.cpu / lxw.cpu : 0);
    double ratio = lxw.seconds > 0 ? model.seconds / lxw.seconds : 0;
    std::printf("wall ratio model / libxlsxwriter: %.2f (budget 1.20)\n", ratio);
    std::printf("model peak %.1f MB (budget 600 MB)\n", model.peakKb / 1024.0);
    bool ok = lxw.status == 0 && model.status == 0 && read.status == 0 && ratio <= 1.2 && model.peakKb <= 600 * 1024;
    std::printf("%s\n", ok ? "within budget" : "OVER BUDGET");
    return ok ? 0 : 1;
}
