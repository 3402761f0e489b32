// Price-carrying benchmark: a synthetic GAEB 90 tender converted by the run
// control with the prices of a priced workbook of the same size carried in
// (`lvtab --preise-aus`), against the same conversion alone. The old
// workbook is the conversion of a tender of the same kind with a price in
// every position's Basispreis; its reading is part of the measured run.
// Each measurement runs in a fresh process, alternating (carry, conversion,
// carry, …); the figures are the medians of wall and CPU time.
//   bench_carry [--runs N] [--table] [POSITIONEN…]   (default: 5 runs of 1000, 10000, 100000)
// --table prints one line per size for bench/report.sh: "carry 90 N" then
// ours (wall cpu peakKb), the floor's (wall cpu peakKb), runs, and the
// memory the old workbook's table took (kB).
// LV_KEEP_FLOOR=1 keeps the folder with the tenders and workbooks.
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "carry/price_carry.hpp"
#include "converter/run.hpp"
#include "gaebgen.hpp"
#include "spreadsheet/xlsx_writer.hpp"

extern char** environ;
namespace fs = std::filesystem;

namespace {

using bench::cpuNow;
using bench::now;
using bench::statusKb;

class Quiet : public lv::Dialogs {
public:
    void message(lv::MessageKind k, const std::string& t) override {
        if (k == lv::MessageKind::Error) std::fprintf(stderr, "%s\n", t.c_str());
    }
    bool askYesNo(const std::string&) override { return false; }
    void setStatus(const std::string&) override {}
    void setProgress(long, long) override {}
    void setWaitBox(const std::string&) override {}
    void beep() override {}
    void pump() override {}
};

// Child: the conversion, with the prices carried from `old` when it is given.
int child(const std::string& in, const std::string& out, const std::string& old) {
    Quiet q;
    lv::ConverterOptions o;
    o.outputPath = out;
    o.overwrite = true;
    const double wall = now(), cpu = cpuNow();
    lv::carry::OldPrices olds;
    long tableKb = 0;
    if (!old.empty()) {
        const long before = statusKb("VmRSS");
        if (!olds.load(old, o.regional, q)) return 1;
        malloc_trim(0);
        tableKb = std::max(0L, statusKb("VmRSS") - before);
    }
    lv::ConverterRun run(q, o);
    if (!old.empty()) run.beforeSave = lv::carry::runStep(olds, o);
    const lv::RunResult r = run.run(in);
    std::printf("%.4f %.4f %ld %ld\n", now() - wall, cpuNow() - cpu, statusKb("VmHWM"), tableKb);
    return r.exitCode() == 2 ? 1 : 0;
}

// The old workbook: the tender converted, every position priced in its Basispreis.
bool priceWorkbook(const std::string& tender, const std::string& out) {
    Quiet q;
    lv::ConverterOptions o;
    o.outputPath = out + ".plain.xlsx";
    o.overwrite = true;
    lv::ConverterRun run(q, o);
    run.beforeSave = [](lv::xl::Workbook& wb, lv::Dialogs&) {
        lv::xl::Worksheet& ws = wb.sheet(std::string_view("Positionsteil"));
        long n = 0;
        for (int r = 8; r <= ws.lastRow(); ++r)
            if (ws.textAt(r, 1) && ws.cell(r, 7).value.type == lv::xl::ValueType::Number)
                ws.setNumber(r, 7, 1 + static_cast<double>(++n % 9973) / 100);
        return lv::ConverterRun::StepReport{};
    };
    if (run.run(tender).exitCode() == 2) return false;
    fs::rename(o.outputPath, out);
    return true;
}

struct Result {
    double seconds = -1, cpu = -1;
    long peakKb = 0, tableKb = 0;
};

Result runChild(const char* self, const std::string& in, const std::string& out, const std::string& old) {
    const std::string tmp = out + ".txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<const char*> argv = {self, "--child", in.c_str(), out.c_str()};
    if (!old.empty()) argv.push_back(old.c_str());
    argv.push_back(nullptr);
    pid_t pid;
    Result r;
    const int spawned = posix_spawn(&pid, self, &fa, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream(tmp) >> r.seconds >> r.cpu >> r.peakKb >> r.tableKb;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) r.seconds = r.cpu = -1;
    fs::remove(tmp);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--child")
        return child(argv[2], argv[3], argc == 5 ? argv[4] : "");
    const int cpu = bench::pinToOneCpu();
    std::vector<long> sizes;
    int runs = 5;
    bool table = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--table")
            table = true;
        else if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            sizes.push_back(std::atol(argv[i]));
    }
    if (sizes.empty()) sizes = {1000, 10000, 100000};
    constexpr double kMaxRatio = 1.3;

    char tmpl[] = "/tmp/lvbenchcarryXXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int rc = 0;
    for (long n : sizes) {
        // the old tender and the new one: the same kind of bill, other texts and quantities
        gaebgen::Spec oldSpec, newSpec;
        oldSpec.positions = newSpec.positions = n;
        oldSpec.seed = 7;
        const std::string oldTender = (dir / ("alt" + std::to_string(n) + ".d83")).string();
        const std::string in = (dir / ("neu" + std::to_string(n) + ".d83")).string();
        std::ofstream(oldTender, std::ios::binary) << gaebgen::generate(oldSpec);
        std::ofstream(in, std::ios::binary) << gaebgen::generate(newSpec);
        const std::string old = (dir / ("alt" + std::to_string(n) + ".xlsx")).string();
        const std::string out = (dir / ("neu" + std::to_string(n) + ".xlsx")).string();
        bool failed = !priceWorkbook(oldTender, old);
        std::vector<double> oursWall, oursCpu, floorWall, floorCpu;
        long oursPeak = 0, floorPeak = 0, tableKb = 0;
        for (int k = 0; k < runs && !failed; ++k) {
            const Result c = runChild(self.c_str(), in, out, old);
            const Result f = runChild(self.c_str(), in, out, "");
            failed = c.seconds < 0 || f.seconds < 0;
            oursWall.push_back(c.seconds), oursCpu.push_back(c.cpu), floorWall.push_back(f.seconds),
                floorCpu.push_back(f.cpu);
            oursPeak = std::max(oursPeak, c.peakKb);
            floorPeak = std::max(floorPeak, f.peakKb);
            tableKb = std::max(tableKb, c.tableKb);
        }
        if (failed) {
            std::printf(table ? "carry 90 %ld FEHLER\n" : "%ld Positionen: Messung fehlgeschlagen\n", n);
            rc = 1;
            continue;
        }
        const double cw = bench::median(oursWall), cc = bench::median(oursCpu), fw = bench::median(floorWall),
                     fc = bench::median(floorCpu);
        if (table) {
            std::printf("carry 90 %ld %.4f %.4f %ld %.4f %.4f %ld %d %ld\n", n, cw, cc, oursPeak, fw, fc, floorPeak,
                        runs, tableKb);
            continue;
        }
        const double ratio = fc > 0 ? cc / fc : 0;
        std::printf(
            "%7ld Positionen: mit Preisübernahme %.3f s (CPU %.3f s), %.0f MB Spitze; Umwandlung allein %.3f s "
            "(CPU %.3f s), %.0f MB Spitze; alte Tabelle %.0f MB; Verhältnis CPU %.2f; Median von %d, Prozessor %d\n",
            n, cw, cc, oursPeak / 1024.0, fw, fc, floorPeak / 1024.0, tableKb / 1024.0, ratio, runs, cpu);
        if (ratio > kMaxRatio) rc = 1;
    }
    if (std::getenv("LV_KEEP_FLOOR"))
        std::fprintf(stderr, "Mappen in %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return rc;
}
