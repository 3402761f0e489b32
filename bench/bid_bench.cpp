// Bid generation from a priced workbook (default 500,000 rows) in one of the
// bid formats against its floor, reading that sheet alone: unzip plus one
// streaming parse of the sheet and one of its shared strings, resolving every
// cell to its value. Runs alternate (bid, floor, bid, floor, …); the figures
// are the medians. Each measurement runs in a fresh process so that its peak
// memory is its own; times are those of the measured part, wall and CPU.
//
//   bench_bid [--runs N] [--format d84|p84|x84] [--folder DIR] [--table] [ROWS…]
//   bench_bid ROWS FOLDER      (the same, 5 runs of .d84)
// The workbook is written once per size and format into the folder and kept
// there.
// --table prints one line per size for bench/report.sh.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "generator/output_formats.hpp"
#include "generator/wizard.hpp"
#include "platform/files.hpp"
#include "spreadsheet/tender_properties.hpp"
#include "ui/dialogs.hpp"

// Measures how much time and memory a bid takes compared with merely reading the same sheet. The
// program starts itself again with --child for each measurement: the child times its work and
// prints wall seconds, CPU seconds and peak kB, which runChild reads back from a temporary file.
// The parent pins itself to a processor, writes the workbook if it is not there, alternates the
// two kinds of child and compares the medians. Both children must print these three numbers in
// this order, and a nonzero exit code marks a measurement as failed. environ passes the parent's
// environment on to them.
extern char** environ;

namespace {

std::string xmlEscape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '&')
            o += "&amp;";
        else if (c == '<')
            o += "&lt;";
        else if (c == '>')
            o += "&gt;";
        else if (c == '"')
            o += "&quot;";
        else
            o += c;
    }
    return o;
}

// The tender facts lvtab keeps in a workbook converted from a tender that
// the format answers (numbers 01.01.0010, as the rows below have them):
// without them lvbid warns that the workbook no longer knows its tender,
// and the run would end with problems.
std::string customProperties(const lv::OutputFormat& format) {
    lv::TenderFacts facts;
    facts.format = std::string(format.tenderFormat);
    facts.phase = "83";
    if (format.kind != lv::OutputKind::D84) {
        // GAEB 90 keeps its breakdown in the mask row; the others in the facts
        using T = lv::BreakdownLevel::Type;
        facts.breakdown = {{T::BoQLevel, 2, true, ""}, {T::BoQLevel, 2, true, ""}, {T::Item, 4, true, ""}};
    }
    if (format.kind == lv::OutputKind::X84) facts.xmlVersion = "3.3";
    facts.projectName = "Benchmark";
    facts.client = "Auftraggeber";
    std::string o =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";
    int pid = 2;  // 0 and 1 are reserved
    for (const auto& [name, value] : lv::xl::tenderProperties(facts))
        o += "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"" + std::to_string(pid++) +
             "\" name=\"" + xmlEscape(name) + "\"><vt:lpwstr>" + xmlEscape(value) + "</vt:lpwstr></property>";
    return o + "</Properties>";
}

// A workbook of the converter's layout: header block, then per position one
// position row and two text rows, up to `rows` rows; the tender facts in its
// document properties.
void writeWorkbook(const std::string& path, long rows, const lv::OutputFormat& format) {
    std::vector<std::string> sst;
    auto s = [&](const std::string& text) {
        sst.push_back(text);
        return std::to_string(sst.size() - 1);
    };
    const std::string marker = s("*** Normalposition, Typ NNN"), unit = s("m2");
    std::vector<std::string> texts;
    for (int i = 0; i < 997; ++i)
        texts.push_back(s("Mauerwerk aus Kalksandstein, Wanddicke " + std::to_string(11 + i % 30) +
                          " cm, Mörtelgruppe II, Ausführung nach Plan Nr. " + std::to_string(i)));
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    const char* heads[] = {"Ordnungszahl", "Positionstext", "Menge", "ME", "E-Preis", "G-Preis"};
    x << "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>" << s("Projektname:") << "</v></c><c r=\"B1\" t=\"s\"><v>"
      << s("Benchmark") << "</v></c></row>";
    x << "<row r=\"7\">";
    for (int c = 0; c < 6; ++c) x << "<c r=\"" << char('A' + c) << "7\" t=\"s\"><v>" << s(heads[c]) << "</v></c>";
    x << "</row>";
    long pos = 0;
    for (long r = 8; r <= rows;) {
        long i = pos++;
        char num[32];
        std::snprintf(num, sizeof num, "%02ld.%02ld.%04ld", 1 + i / (99 * 999), 1 + (i / 999) % 99, (1 + i % 999) * 10);
        double qty = 1 + (i % 500) * 0.25, price = 3.5 + (i % 1000) * 0.125;
        char q[64], p[64], t[64];
        std::snprintf(q, sizeof q, "%.3f", qty);
        std::snprintf(p, sizeof p, "%.3f", price);
        double total = static_cast<long long>(qty * price * 100 + 0.5) / 100.0;
        std::snprintf(t, sizeof t, "%.2f", total);
        std::string n = std::to_string(r);
        x << "<row r=\"" << n << "\"><c r=\"A" << n << "\" t=\"s\"><v>" << s(num) << "</v></c><c r=\"B" << n
          << "\" t=\"s\"><v>" << marker << "</v></c><c r=\"C" << n << "\"><v>" << q << "</v></c><c r=\"D" << n
          << "\" t=\"s\"><v>" << unit << "</v></c><c r=\"E" << n << "\" s=\"1\"><v>" << p << "</v></c><c r=\"F" << n
          << "\" s=\"1\"><f>ROUND($C$" << n << "*$E$" << n << ",2)</f><v>" << t << "</v></c></row>";
        ++r;
        for (int k = 0; k < 2 && r <= rows; ++k, ++r)
            x << "<row r=\"" << r << "\"><c r=\"B" << r << "\" t=\"s\"><v>" << texts[(i * 2 + k) % texts.size()]
              << "</v></c></row>";
    }
    x << "</sheetData></worksheet>";
    std::ostringstream ss;
    ss << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\""
       << sst.size() << "\" uniqueCount=\"" << sst.size() << "\">";
    for (const auto& t : sst) ss << "<si><t>" << xmlEscape(t) << "</t></si>";
    ss << "</sst>";

    const std::string ns = "http://schemas.openxmlformats.org/";
    std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"" + ns +
             "package/2006/content-types\"><Default Extension=\"rels\" "
             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
             "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
             "PartName=\"/xl/worksheets/sheet1.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/><Override "
             "PartName=\"/xl/sharedStrings.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
             "<Override PartName=\"/xl/styles.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
             "<Override PartName=\"/docProps/custom.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/></Types>"},
        {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + ns +
                            "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns +
                            "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                            "<Relationship Id=\"rId2\" Type=\"" +
                            ns +
                            "officeDocument/2006/relationships/custom-properties\" Target=\"docProps/custom.xml\"/>"
                            "</Relationships>"},
        {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + ns +
                                "spreadsheetml/2006/main\" xmlns:r=\"" + ns +
                                "officeDocument/2006/relationships\"><sheets><sheet name=\"Positionsteil\" "
                                "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + ns +
             "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns +
             "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship "
             "Id=\"rId2\" Type=\"" +
             ns +
             "officeDocument/2006/relationships/sharedStrings\" "
             "Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" +
             ns + "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/styles.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"" + ns +
             "spreadsheetml/2006/main\"><fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/>"
             "</fills><borders count=\"1\"><border/></borders><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
             "<xf numFmtId=\"4\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>"},
        {"docProps/custom.xml", customProperties(format)},
        {"xl/sharedStrings.xml", ss.str()},
        {"xl/worksheets/sheet1.xml", x.str()},
    };
    int err = 0;
    ::unlink(path.c_str());
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        std::cerr << "cannot create " << path << "\n";
        std::exit(1);
    }
    std::vector<std::string> keep;
    keep.reserve(parts.size());
    for (auto& [name, data] : parts) {
        keep.push_back(std::move(data));
        zip_source_t* src = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
        zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    }
    if (zip_close(z) != 0) {
        std::cerr << "cannot write " << path << "\n";
        std::exit(1);
    }
}

// Streams a zip entry through an expat parser.
template <class H> void streamPart(zip_t* z, const char* name, H& h) {
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, &h);
    XML_SetElementHandler(
        p, [](void* u, const char* n, const char** a) { static_cast<H*>(u)->start(n, a); },
        [](void* u, const char* n) { static_cast<H*>(u)->end(n); });
    XML_SetCharacterDataHandler(p, [](void* u, const char* s, int len) { static_cast<H*>(u)->text(s, len); });
    zip_file_t* f = zip_fopen(z, name, 0);
    std::vector<char> buf(1 << 16);
    for (;;) {
        zip_int64_t n = zip_fread(f, buf.data(), buf.size());
        XML_Parse(p, buf.data(), static_cast<int>(n > 0 ? n : 0), n <= 0);
        if (n <= 0) break;
    }
    zip_fclose(f);
    XML_ParserFree(p);
}

// The reference: unzip the sheet and its shared strings and parse both in
// one streaming pass each, resolving every cell to its value.
long long readSheetOnly(const std::string& path) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    // Collects the shared strings in file order, so that the position in the vector is the index
    // used by the cells. cur is cleared at si and not at t, which joins the pieces of a string
    // split over several t elements.
    struct Sst {
        std::vector<std::string> strings;
        std::string cur;
        bool inT = false;
        void start(const char* n, const char**) {
            if (!std::strcmp(n, "si")) cur.clear();
            inT = !std::strcmp(n, "t");
        }
        void end(const char* n) {
            if (!std::strcmp(n, "si")) strings.push_back(cur);
            inT = false;
        }
        void text(const char* s, int n) {
            // Appends, because expat may deliver one text in several calls, for instance at a
            // buffer boundary. Sheet::text does the same.
            if (inT) cur.append(s, n);
        }
    } sst;
    streamPart(z, "xl/sharedStrings.xml", sst);
    // Adds up one number per cell with a value: the length of the text for a shared string, the
    // integer part for a number. A cell with index 1 (m2) adds 2, a quantity of 1.250 adds 1. The
    // sum makes the result depend on each resolved value.
    struct Sheet {
        const std::vector<std::string>* sst = nullptr;
        long long sum = 0;
        bool shared = false, inV = false;
        std::string v, ref;
        void start(const char* n, const char** a) {
            if (!std::strcmp(n, "c")) {
                // Reset for each cell, since a numeric cell has no t attribute and would otherwise
                // inherit the type of the one before.
                shared = false;
                v.clear();
                // Expat passes the attributes as name and value in turn, ended by a null pointer,
                // hence the step of two.
                for (; *a; a += 2) {
                    if (!std::strcmp(a[0], "t")) shared = !std::strcmp(a[1], "s");
                    if (!std::strcmp(a[0], "r")) ref = a[1];
                }
            }
            inV = !std::strcmp(n, "v");
        }
        void end(const char* n) {
            inV = false;
            // Other end tags, such as that of f or v, and cells without a value add nothing; the
            // value is complete once the cell closes.
            if (std::strcmp(n, "c") || v.empty()) return;
            if (shared)
                sum += static_cast<long long>((*sst)[std::strtoul(v.c_str(), nullptr, 10)].size());
            else
                sum += static_cast<long long>(std::strtod(v.c_str(), nullptr));
        }
        void text(const char* s, int n) {
            if (inV) v.append(s, n);
        }
    } sheet;
    // The strings must have been read in full before the sheet is parsed, because its cells are
    // resolved while they stream past.
    sheet.sst = &sst.strings;
    streamPart(z, "xl/worksheets/sheet1.xml", sheet);
    zip_close(z);
    return sheet.sum;
}

using bench::cpuNow;
using bench::now;
long peakKb() { return bench::statusKb("VmHWM"); }

// Child: reading the sheet alone. Prints wall and CPU seconds.
int childRead(const std::string& book) {
    const double wall = now(), cpu = cpuNow();
    // The volatile store keeps the compiler from discarding the result, and with it the work to be
    // measured.
    volatile long long s = readSheetOnly(book);
    (void)s;
    std::printf("%.4f %.4f %ld\n", now() - wall, cpuNow() - cpu, peakKb());
    return 0;
}

// Child: the bid, as `lvbid --batch` drives the wizard, in the format named.
int childBid(const std::string& book, const std::string& out, const std::string& format) {
    // Looked up before the clock starts. The 2 reaches runChild as a failed measurement.
    const lv::OutputFormat* f = lv::formatNamed(format);
    if (!f) return 2;
    const double wall = now(), cpu = cpuNow();
    // Holds the dialog messages back, as stdout is reserved for the figures. They go to stderr if
    // a step fails.
    std::ostringstream sink;
    lv::ConsoleDialogs dialogs(sink);
    // Fixed settings instead of those from the environment, so that the machine's locale does not
    // change the work measured.
    lv::BidWizard w(dialogs, lv::RegionalSettings::german());
    w.settings.TenderName = "Benchmark";
    w.settings.ClientName = "Auftraggeber";
    w.settings.BidderName = "Bieter";
    // The row search relies on the workbook opened by choose_xls, which the || guarantees: after a
    // failure the right side is not evaluated.
    if (!w.choose_xls(book) || !w.spin_check(w.firstPositionRow())) {
        std::cerr << sink.str();
        return 2;
    }
    if (w.settings.Kind != f->kind) w.chooseFormat(f->kind);
    if (!w.Weiter3() || !w.DateiSpeichern(out)) {
        std::cerr << sink.str();
        return 2;
    }
    lv::BidRunResult res = w.run();
    // DoneWithProblems counts as a failure here, so that the figures stand for runs without
    // reported problems.
    if (res.status != lv::BidRunResult::Done) {
        std::cerr << sink.str();
        return 2;
    }
    std::printf("%.4f %.4f %ld\n", now() - wall, cpuNow() - cpu, peakKb());
    return 0;
}

// Negative seconds mean that no valid measurement was made; main tests for that before using the
// other fields.
struct Figures {
    double seconds = -1;
    double cpu = -1;  // user + system time of the measured part
    long peakKb = 0;  // of the whole child process
};

// One measurement in a fresh process, so that its peak memory is its own.
Figures runChild(const std::string& self, const std::vector<std::string>& args, const std::string& tmp) {
    // The array borrows the characters of self and args, which outlive the spawn, and ends with
    // the null pointer that posix_spawn needs. A bid gives six entries (program, --child, bid,
    // workbook, output, format), the count main tests for; a read gives four.
    std::vector<const char*> argv{self.c_str(), "--child"};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Redirects just stdout into the temporary file. The child's stderr remains the parent's, so
    // its error messages stay visible.
    posix_spawn_file_actions_addopen(&fa, 1, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Figures fig;
    pid_t pid;
    const int spawned = posix_spawn(&pid, self.c_str(), &fa, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) return fig;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Read after waitpid, when the child has ended and its output is complete.
    std::ifstream(tmp) >> fig.seconds >> fig.cpu >> fig.peakKb;
    // The exit code overrides whatever was printed: a child that crashed or returned nonzero is a
    // failure even if figures reached the file.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fig.seconds = fig.cpu = -1;
    std::remove(tmp.c_str());
    return fig;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--child") {
        if (std::string(argv[2]) == "read") return childRead(argv[3]);
        if (std::string(argv[2]) == "bid" && argc == 6) return childBid(argv[3], argv[4], argv[5]);
        return 64;
    }
    const int cpu = bench::pinToOneCpu();
    std::vector<long> sizes;
    std::string folder = ".", format = "d84";
    int runs = 5;
    bool table = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--format" && i + 1 < argc)
            format = argv[++i];
        else if (a == "--folder" && i + 1 < argc)
            folder = argv[++i];
        else if (a == "--table")
            table = true;
        else if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos)
            sizes.push_back(std::atol(a.c_str()));
        else
            folder = a;  // the old form: bench_bid ROWS FOLDER
    }
    if (!lv::formatNamed(format)) {
        std::fprintf(stderr, "Unbekanntes Format: %s (d84, p84 oder x84)\n", format.c_str());
        return 64;
    }
    if (sizes.empty()) sizes.push_back(500000);
    ::setenv("SOURCE_DATE_EPOCH", "1797249600", 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int rc = 0;
    for (long rows : sizes) {
        const std::string book = folder + "/bench_bid_" + std::to_string(rows) + "_" + format + ".xlsx";
        const std::string bid = folder + "/bench_bid_" + std::to_string(rows) + "." + format;
        if (!lv::fileExists(book)) {
            if (!table) std::cout << "Erzeuge " << book << " …\n" << std::flush;
            writeWorkbook(book, rows, *lv::formatNamed(format));
        }
        // Alternating runs, so that a busy spell on a shared machine hits
        // both; the median of each.
        std::vector<double> readWall, readCpu, bidWall, bidCpu;
        long readPeak = 0, bidPeak = 0;
        bool failed = false;
        for (int round = 0; round < runs; ++round) {
            const Figures b = runChild(self, {"bid", book, bid, format}, bid + ".bid.txt");
            const Figures r = runChild(self, {"read", book}, bid + ".read.txt");
            if (b.seconds < 0 || r.seconds < 0) {
                failed = true;
                break;
            }
            if (!table)
                std::printf("  Lauf %d: Angebot %.3f s (CPU %.3f s), Blatt lesen %.3f s (CPU %.3f s)\n", round + 1,
                            b.seconds, b.cpu, r.seconds, r.cpu);
            bidWall.push_back(b.seconds), bidCpu.push_back(b.cpu), readWall.push_back(r.seconds),
                readCpu.push_back(r.cpu);
            bidPeak = std::max(bidPeak, b.peakKb);
            readPeak = std::max(readPeak, r.peakKb);
        }
        if (failed) {
            std::printf(table ? "bid %s %ld FEHLER\n" : "%s, %ld Zeilen: Messung fehlgeschlagen\n", format.c_str(),
                        rows);
            rc = 1;
            continue;
        }
        const double bw = bench::median(bidWall), bc = bench::median(bidCpu), rw = bench::median(readWall),
                     rcpu = bench::median(readCpu);
        if (table) {
            // kind format size ours(wall cpu peakKb) floor(wall cpu peakKb) runs
            std::printf("bid %s %ld %.4f %.4f %ld %.4f %.4f %ld %d\n", format.c_str(), rows, bw, bc, bidPeak, rw, rcpu,
                        readPeak, runs);
            continue;
        }
        std::printf("%ld Zeilen, Median von %d (Prozessor %d):\n", rows, runs, cpu);
        std::printf("Blatt lesen (unzip + Parser):  %.3f s (CPU %.3f s), Spitze %ld MB\n", rw, rcpu, readPeak / 1024);
        std::printf("Angebot erstellen (.%s):      %.3f s (CPU %.3f s), Spitze %ld MB\n", format.c_str(), bw, bc,
                    bidPeak / 1024);
        const double ratio = rw > 0 ? bw / rw : 0, cpuRatio = rcpu > 0 ? bc / rcpu : 0;
        std::printf("Verhältnis: %.2f (CPU-Zeit %.2f), Ziel höchstens 1,5\n", ratio, cpuRatio);
        if (cpuRatio > 1.5) rc = 1;
    }
    return rc;
}
