// Both programs under the faults a desktop meets: a disk that fills up at
// any point of a run, and a run stopped by a signal. Whatever happens, the
// output is complete or not there at all, and nothing else is left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gaeb90_fixture.hpp"
#include "gaebxml_fixture.hpp"
#include "platform/files.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "support/temp_dir.hpp"
#include "support/test_locale.hpp"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

// A tender of `positions` positions with a long text each.
std::string bigTender(int positions) {
    std::vector<std::string> lines = head("83", "11PPPP  I");
    lines.reserve(static_cast<std::size_t>(positions) * 4 + 8);
    for (int i = 0; i < positions; ++i) {
        char oz[8];
        std::snprintf(oz, sizeof oz, "%02d%04d", i / 5000 + 1, i % 5000 + 1);
        lines.push_back(rec21(oz, "NNN", "00000012500", "m2"));
        lines.push_back(rec25("Mauerwerk " + std::to_string(i)));
        lines.push_back(rec26("Kalksandstein KS 12-1,8, Mörtelgruppe IIa, Wanddicke 17,5 cm,"));
        lines.push_back(rec26("einschließlich Anschlüsse an Decken und Stützen, Position " + std::to_string(i)));
    }
    return file(lines);
}

struct Faults : lv::testing::TempDirTest {
    const fs::path& dir = dir_;
    fs::path small;
    bool mounted = false;

    ~Faults() override {
        if (mounted) std::system(("umount '" + small.string() + "' 2>/dev/null").c_str());
    }
    // A file system of `bytes` (whole pages) at `small`, made afresh; false
    // where this test may not mount one.
    bool mountSmall(std::size_t bytes) {
        if (mounted) std::system(("umount '" + small.string() + "'").c_str());
        mounted = false;
        small = dir / "klein";
        fs::create_directories(small);
        const std::string cmd =
            "mount -t tmpfs -o size=" + std::to_string(bytes) + " tmpfs '" + small.string() + "' 2>/dev/null";
        mounted = ::geteuid() == 0 && std::system(cmd.c_str()) == 0;
        return mounted;
    }
    int run(const std::string& program, const std::string& args, std::string& err) {
        const std::string errFile = (dir / "stderr.txt").string();
        const std::string cmd = "cd '" + dir.string() + "' && LC_ALL=" + lv::testing::testLocale() +
                                " SOURCE_DATE_EPOCH=1797249600 '" + std::string(LV_BINARY_DIR) + "/" + program + "' " +
                                args + " </dev/null >/dev/null 2>'" + errFile + "'";
        const int st = std::system(cmd.c_str());
        err = lv::readFile(errFile);
        fs::remove(errFile);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::vector<std::string> entries(const fs::path& folder) {
        std::vector<std::string> v;
        for (auto& e : fs::directory_iterator(folder)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

// The same in GAEB DA XML: its parser holds the whole document.
std::string bigXmlTender(int positions) {
    std::string items;
    for (int i = 0; i < positions; ++i) {
        char rno[8];
        std::snprintf(rno, sizeof rno, "%04d", i % 9000 + 1);
        items += item(rno, "<Qty>12.5</Qty><QU>m2</QU>", "Mauerwerk " + std::to_string(i),
                      {"Kalksandstein KS 12-1,8, Mörtelgruppe IIa, Wanddicke 17,5 cm, Position " + std::to_string(i)});
    }
    return gaebDoc("83", mask231(), ctgy("01", "Rohbau", itemlist(items)));
}

const char* const kBidArgs = " --bezeichnung Neubau --auftraggeber Stadt --bieter 'Bau GmbH'";

TEST_F(Faults, AFullDiskAtAnyPointLeavesNoFileAndSaysSo) {
    std::ofstream(dir / "lv.d83", std::ios::binary) << bigTender(3000);
    std::string err;
    ASSERT_EQ(run("lvtab", "--batch lv.d83", err), 0) << err;
    const auto workbookBytes = fs::file_size(dir / "lv.xlsx");
    // the bids the priced tender gives, in every format
    struct Bid {
        const char* ext;
        std::uintmax_t bytes;
    } bids[] = {{"d84", 0}, {"p84", 0}, {"x84", 0}};
    for (Bid& b : bids) {
        // the converted tender has no prices: written, with that warning
        ASSERT_EQ(run("lvbid", std::string("--batch lv.xlsx") + kBidArgs + " -o bid." + b.ext, err), 1) << err;
        ASSERT_NE(err.find("3000 von 3000 Positionen haben keinen Einzelpreis"), std::string::npos) << err;
        b.bytes = fs::file_size(dir / (std::string("bid.") + b.ext));
    }
    if (!mountSmall(1 << 20)) GTEST_SKIP() << "a small file system needs root";

    const std::size_t page = 4096;
    for (double share : {0.05, 0.3, 0.6, 0.95}) {
        const std::size_t size = std::max(page, static_cast<std::size_t>(workbookBytes * share) / page * page);
        ASSERT_TRUE(mountSmall(size));
        const int status = run("lvtab", "--batch -o klein/lv.xlsx lv.d83", err);
        if (size >= workbookBytes) continue;  // it fits after all
        EXPECT_EQ(status, 2) << size << "\n" << err;
        EXPECT_NE(err.find("Der Datenträger ist voll"), std::string::npos) << size << "\n" << err;
        EXPECT_EQ(err.find("Konvertierung abgeschlossen"), std::string::npos) << err;
        EXPECT_TRUE(entries(small).empty()) << size;
    }
    for (const Bid& b : bids)
        for (double share : {0.1, 0.5, 0.9}) {
            const std::size_t size = std::max(page, static_cast<std::size_t>(b.bytes * share) / page * page);
            if (size >= b.bytes) continue;
            ASSERT_TRUE(mountSmall(size));
            const int status = run("lvbid", std::string("--batch lv.xlsx") + kBidArgs + " -o klein/bid." + b.ext, err);
            EXPECT_EQ(status, 2) << b.ext << " " << size << "\n" << err;
            EXPECT_NE(err.find("Der Datenträger ist voll"), std::string::npos) << b.ext << "\n" << err;
            EXPECT_EQ(err.find("wurde erstellt"), std::string::npos) << err;
            EXPECT_TRUE(entries(small).empty()) << b.ext << " " << size;
        }
}

// Stopped at any moment, a conversion leaves its workbook complete or not
// at all, and no temporary file.
TEST_F(Faults, AStoppedRunLeavesNothingHalf) {
    std::ofstream(dir / "lv.d83", std::ios::binary) << bigTender(20000);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL})
        for (int ms : {20, 150, 400, 900}) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::chdir(dir.c_str());
                const std::string lvtab = std::string(LV_BINARY_DIR) + "/lvtab";
                ::execl(lvtab.c_str(), "lvtab", "--batch", "lv.d83", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            ::kill(pid, sig);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            const auto left = entries(dir);
            if (left.size() == 2) {  // it finished before the signal came
                EXPECT_EQ(left, (std::vector<std::string>{"lv.d83", "lv.xlsx"}));
                EXPECT_NO_THROW(lv::xl::readXlsx((dir / "lv.xlsx").string())) << "a whole workbook";
                fs::remove(dir / "lv.xlsx");
            } else {
                EXPECT_EQ(left, std::vector<std::string>{"lv.d83"}) << "signal " << sig << " after " << ms << " ms";
            }
        }
}

// Little memory: a run either completes or ends with one message and no
// file, at every limit; it never crashes and never saves what it could not
// hold.
TEST_F(Faults, LittleMemoryEndsTheRunCleanly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
#endif
    std::ofstream(dir / "lv.d83", std::ios::binary) << bigTender(12000);
    std::ofstream(dir / "lv.x83", std::ios::binary) << bigXmlTender(12000);
    std::string err;
    ASSERT_EQ(run("lvtab", "--batch -o preise.xlsx lv.d83", err), 0) << err;
    int failed = 0, done = 0;
    for (int mb : {95, 110, 125, 140, 160, 200, 400}) {
        const std::string limit = "ulimit -v " + std::to_string(mb * 1024) + " && ";
        struct Run {
            std::string program, args, output;
        } runs[] = {{"lvtab", "--batch -o out.xlsx lv.d83", "out.xlsx"},
                    {"lvtab", "--batch -o out.xlsx lv.x83", "out.xlsx"},
                    {"lvbid", std::string("--batch preise.xlsx") + kBidArgs + " -o out.x84", "out.x84"},
                    {"lvbid", std::string("--batch preise.xlsx") + kBidArgs + " -o out.d84", "out.d84"}};
        for (const Run& r : runs) {
            const std::string errFile = (dir / "stderr.txt").string();
            const std::string cmd = "cd '" + dir.string() + "' && " + limit + "LC_ALL=" + lv::testing::testLocale() +
                                    " '" + std::string(LV_BINARY_DIR) + "/" + r.program + "' " + r.args +
                                    " </dev/null >/dev/null 2>'" + errFile + "'";
            const int st = std::system(("sh -c \"" + cmd + "\"").c_str());
            err = lv::readFile(errFile);
            fs::remove(errFile);
            const std::string what = r.program + " " + r.args + " at " + std::to_string(mb) + " MB\n" + err;
            ASSERT_TRUE(WIFEXITED(st)) << what;
            const int status = WEXITSTATUS(st);
            // the converted tender has no prices: a bid is written with that warning
            const int written = r.program == "lvbid" ? 1 : 0;
            if (status == written) {
                ++done;
                if (r.program == "lvbid") {
                    EXPECT_NE(err.find("12000 von 12000 Positionen haben keinen Einzelpreis"), std::string::npos)
                        << what;
                }
                EXPECT_TRUE(fs::exists(dir / r.output)) << what;
                if (r.program == "lvtab") {
                    EXPECT_NO_THROW(lv::xl::readXlsx((dir / r.output).string())) << what;
                }
            } else {
                ++failed;
                EXPECT_EQ(status, 2) << what;
                EXPECT_NE(err.find("Arbeitsspeicher"), std::string::npos) << what;
                EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 6) << what;
                EXPECT_FALSE(fs::exists(dir / r.output)) << what;
            }
            fs::remove(dir / r.output);
        }
    }
    // the limits reach from too little to enough
    EXPECT_GT(failed, 0);
    EXPECT_GT(done, 0);
}

}  // namespace
