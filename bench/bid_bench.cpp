// Bid generation from a priced workbook of 500,000 rows against reading that
// sheet alone (unzip + a streaming parse of the sheet and its shared strings),
// in the same run. Each measurement runs in a child process so that its peak
// memory is its own.
//
//   bench_bid [ROWS] [FOLDER]     default 500000 rows, folder "."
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
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "generator/wizard.hpp"
#include "platform/files.hpp"
#include "ui/dialogs.hpp"

namespace {

std::string xmlEscape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '&') o += "&amp;";
        else if (c == '<') o += "&lt;";
        else if (c == '>') o += "&gt;";
        else o += c;
    }
    return o;
}

// A workbook of the converter's layout: header block, then per position one
// position row and two text rows, up to `rows` rows.
void writeWorkbook(const std::string& path, long rows) {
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
        std::snprintf(num, sizeof num, "%02ld.%02ld.%04ld", 1 + i / (99 * 999), 1 + (i / 999) % 99,
                      (1 + i % 999) * 10);
        double qty = 1 + (i % 500) * 0.25, price = 3.5 + (i % 1000) * 0.125;
        char q[64], p[64], t[64];
        std::snprintf(q, sizeof q, "%.3f", qty);
        std::snprintf(p, sizeof p, "%.3f", price);
        double total = static_cast<long long>(qty * price * 100 + 0.5) / 100.0;
        std::snprintf(t, sizeof t, "%.2f", total);
        std::string n = std::to_string(r);
        x << "<row r=\"" << n << "\"><c r=\"A" << n << "\" t=\"s\"><v>" << s(num) << "</v></c><c r=\"B" << n
          << "\" t=\"s\"><v>" << marker << "</v></c><c r=\"C" << n << "\"><v>" << q << "</v></c><c r=\"D" << n
          << "\" t=\"s\"><v>" << unit << "</v></c><c r=\"E" << n << "\" s=\"1\"><v>" << p << "</v></c><c r=\"F"
          << n << "\" s=\"1\"><f>ROUND($C$" << n << "*$E$" << n << ",2)</f><v>" << t << "</v></c></row>";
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
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>"},
        {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + ns +
                            "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns +
                            "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                            "</Relationships>"},
        {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + ns +
                                "spreadsheetml/2006/main\" xmlns:r=\"" + ns +
                                "officeDocument/2006/relationships\"><sheets><sheet name=\"Positionsteil\" "
                                "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + ns +
             "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns +
             "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship "
             "Id=\"rId2\" Type=\"" + ns + "officeDocument/2006/relationships/sharedStrings\" "
             "Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + ns +
             "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/styles.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"" + ns +
                              "spreadsheetml/2006/main\"><fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/>"
                              "</fills><borders count=\"1\"><border/></borders><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
                              "<xf numFmtId=\"4\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>"},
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
template <class H>
void streamPart(zip_t* z, const char* name, H& h) {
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
            if (inT) cur.append(s, n);
        }
    } sst;
    streamPart(z, "xl/sharedStrings.xml", sst);
    struct Sheet {
        const std::vector<std::string>* sst = nullptr;
        long long sum = 0;
        bool shared = false, inV = false;
        std::string v, ref;
        void start(const char* n, const char** a) {
            if (!std::strcmp(n, "c")) {
                shared = false;
                v.clear();
                for (; *a; a += 2) {
                    if (!std::strcmp(a[0], "t")) shared = !std::strcmp(a[1], "s");
                    if (!std::strcmp(a[0], "r")) ref = a[1];
                }
            }
            inV = !std::strcmp(n, "v");
        }
        void end(const char* n) {
            inV = false;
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
    sheet.sst = &sst.strings;
    streamPart(z, "xl/worksheets/sheet1.xml", sheet);
    zip_close(z);
    return sheet.sum;
}

struct Figures {
    double seconds = 0;
    double cpu = 0;  // user + system time of the child
    long peakKb = 0;
    int status = 0;
};

template <class F>
Figures inChild(F&& f) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) std::exit(1);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipefd[0]);
        auto t0 = std::chrono::steady_clock::now();
        int status = f();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (::write(pipefd[1], &s, sizeof s) != sizeof s) _exit(3);
        _exit(status);
    }
    ::close(pipefd[1]);
    Figures fig;
    if (::read(pipefd[0], &fig.seconds, sizeof fig.seconds) != sizeof fig.seconds) fig.seconds = -1;
    ::close(pipefd[0]);
    int wstatus = 0;
    rusage ru{};
    ::wait4(pid, &wstatus, 0, &ru);
    fig.peakKb = ru.ru_maxrss;
    fig.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
              static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    fig.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 99;
    return fig;
}

}  // namespace

int main(int argc, char** argv) {
    long rows = argc > 1 ? std::atol(argv[1]) : 500000;
    std::string folder = argc > 2 ? argv[2] : ".";
    std::string book = folder + "/bench_bid_" + std::to_string(rows) + ".xlsx";
    std::string bid = folder + "/bench_bid_" + std::to_string(rows) + ".d84";
    if (!lv::fileExists(book)) {
        std::cout << "Erzeuge " << book << " …\n";
        writeWorkbook(book, rows);
    }
    ::setenv("SOURCE_DATE_EPOCH", "1797249600", 1);

    // Alternating runs, the best of each: the machine is shared, the
    // fastest run is the one least disturbed.
    Figures read, run;
    for (int round = 0; round < 3; ++round) {
        Figures r = inChild([&] {
            volatile long long s = readSheetOnly(book);
            (void)s;
            return 0;
        });
        Figures b = inChild([&] {
            std::ostringstream sink;
            lv::ConsoleDialogs dialogs(sink);
            lv::BidWizard w(dialogs, lv::RegionalSettings::german());
            w.settings.TenderName = "Benchmark";
            w.settings.ClientName = "Auftraggeber";
            w.settings.BidderName = "Bieter";
            if (!w.choose_xls(book) || !w.spin_check(8) || !w.Weiter3() || !w.DateiSpeichern(bid)) {
                std::cerr << sink.str();
                return 2;
            }
            lv::BidRunResult res = w.run();
            if (res.status != lv::BidRunResult::Done) std::cerr << sink.str();
            return res.status == lv::BidRunResult::Done ? 0 : 2;
        });
        std::printf("  Lauf %d: Blatt lesen %.3f s, Angebot %.3f s\n", round + 1, r.seconds, b.seconds);
        read.seconds = round == 0 ? r.seconds : std::min(read.seconds, r.seconds);
        read.cpu = round == 0 ? r.cpu : std::min(read.cpu, r.cpu);
        run.seconds = round == 0 ? b.seconds : std::min(run.seconds, b.seconds);
        run.cpu = round == 0 ? b.cpu : std::min(run.cpu, b.cpu);
        read.peakKb = std::max(read.peakKb, r.peakKb);
        run.peakKb = std::max(run.peakKb, b.peakKb);
        if (b.status != 0) run.status = b.status;
    }
    std::printf("Zeilen: %ld\n", rows);
    std::printf("Blatt lesen (unzip + Parser):  %.3f s (CPU %.3f s), Spitze %ld MB\n", read.seconds, read.cpu,
                read.peakKb / 1024);
    std::printf("Angebot erstellen (.d84):      %.3f s (CPU %.3f s), Spitze %ld MB, Status %d\n", run.seconds, run.cpu,
                run.peakKb / 1024, run.status);
    double ratio = read.seconds > 0 ? run.seconds / read.seconds : 0;
    double cpuRatio = read.cpu > 0 ? run.cpu / read.cpu : 0;
    std::printf("Verhältnis: %.2f (CPU-Zeit %.2f), Ziel höchstens 1,5; Speicher Ziel höchstens 400 MB\n", ratio,
                cpuRatio);
    return run.status == 0 && ratio <= 1.5 && run.peakKb / 1024 <= 400 ? 0 : 1;
}
