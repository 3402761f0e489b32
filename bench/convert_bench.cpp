// Conversion benchmark: a synthetic GAEB 90 tender converted by `lvtab`'s run
// control, against the floor of reading the file and saving the same cells
// with libxlsxwriter's streaming (constant memory) mode. Each measurement
// runs in a fresh process so that its peak memory is its own.
//   bench_convert [POSITIONEN…]     (default: 1000 100000)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "converter/run.hpp"
#include "gaebgen.hpp"
#include "platform/files.hpp"
#include "spreadsheet/workbook.hpp"

extern char** environ;
namespace fs = std::filesystem;

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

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

// Child: the conversion, end to end.
int childConvert(const std::string& in, const std::string& out) {
    Quiet q;
    lv::ConverterOptions o;
    o.outputPath = out;
    o.overwrite = true;
    lv::ConverterRun run(q, o);
    double t = now();
    lv::RunResult r = run.Button1Click(in);
    std::printf("%.4f\n", now() - t);
    return r.exitCode() == 2 ? 1 : 0;
}

struct FlatCell {
    int row, col;
    int kind;  // 0 number, 1 text, 2 formula
    double number;
    std::string text;
    const lv::xl::Style* style;
};

// Child: the floor. The cells come from a conversion done before the clock starts.
int childFloor(const std::string& in, const std::string& out) {
    std::vector<std::pair<std::string, std::vector<FlatCell>>> sheets;
    // The cells of the workbook, taken from an in-memory conversion.
    {
        Quiet q;
        lv::ConverterOptions o;
        o.outputPath = out;
        o.overwrite = true;
        lv::ConverterRun run(q, o);
        run.Button1Click(in);
        lv::xl::Workbook& wb = *run.workbook();
        for (int i = 1; i <= wb.sheetCount(); ++i) {
            const lv::xl::Worksheet& ws = wb.sheet(i);
            std::vector<FlatCell> cells;
            for (int r = 1; r <= ws.lastRow(); ++r)
                ws.forEachCell(r, [&](int c, const lv::xl::CellData& cd) {
                    FlatCell f{r, c, 0, cd.value.number, {}, nullptr};
                    if (!cd.formula.empty()) {
                        f.kind = 2;
                        f.text = cd.formula;
                    } else if (cd.value.type == lv::xl::ValueType::Text) {
                        f.kind = 1;
                        f.text = cd.value.text;
                    }
                    cells.push_back(std::move(f));
                });
            sheets.emplace_back(ws.name(), std::move(cells));
        }
    }
    const std::string floorOut = out + ".floor.xlsx";
    double t = now();
    std::string bytes = lv::readFile(in);
    lxw_workbook_options wo{};
    wo.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(floorOut.c_str(), &wo);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    for (auto& [name, cells] : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
        for (const FlatCell& f : cells) {
            if (f.kind == 0) worksheet_write_number(ws, f.row - 1, f.col - 1, f.number, nullptr);
            else if (f.kind == 1) worksheet_write_string(ws, f.row - 1, f.col - 1, f.text.c_str(), f.col == 1 ? bold : nullptr);
            else worksheet_write_formula_num(ws, f.row - 1, f.col - 1, f.text.c_str() + 1, nullptr, f.number);
        }
    }
    workbook_close(wb);
    std::printf("%.4f\n", now() - t);
    fs::remove(floorOut);
    return bytes.empty() ? 1 : 0;
}

struct Result {
    double seconds = -1;
    long maxRssKb = 0;
};

Result runChild(const char* self, const char* mode, const std::string& in, const std::string& out) {
    std::string tmp = out + "." + mode + ".txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* argv[] = {self, "--child", mode, in.c_str(), out.c_str(), nullptr};
    pid_t pid;
    Result r;
    if (posix_spawn(&pid, self, &fa, nullptr, const_cast<char* const*>(argv), environ) != 0) return r;
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    posix_spawn_file_actions_destroy(&fa);
    r.maxRssKb = ru.ru_maxrss;
    std::ifstream(tmp) >> r.seconds;
    fs::remove(tmp);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--child") {
        return std::string(argv[2]) == "convert" ? childConvert(argv[3], argv[4]) : childFloor(argv[3], argv[4]);
    }
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {1000, 100000};

    char tmpl[] = "/tmp/lvbenchXXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int rc = 0;
    for (long n : sizes) {
        gaebgen::Spec sp;
        sp.positions = n;
        const std::string in = (dir / ("lv" + std::to_string(n) + ".d83")).string();
        std::size_t bytes;
        {
            std::string data = gaebgen::generate(sp);
            bytes = data.size();
            std::ofstream(in, std::ios::binary) << data;
        }
        const std::string out = (dir / ("lv" + std::to_string(n) + ".xlsx")).string();
        Result conv = runChild(self.c_str(), "convert", in, out);
        Result floor = runChild(self.c_str(), "floor", in, out);
        const double ratio = floor.seconds > 0 ? conv.seconds / floor.seconds : 0;
        std::printf("%7ld Positionen, %6.1f MB: Umwandlung %.3f s, %.0f MB Spitze; Untergrenze %.3f s; Verhältnis %.2f\n",
                    n, bytes / 1e6, conv.seconds, conv.maxRssKb / 1024.0, floor.seconds, ratio);
        if (n >= 100000 && (ratio > 1.2 || conv.maxRssKb > 300 * 1024)) rc = 1;
    }
    fs::remove_all(dir);
    return rc;
}
