#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.hpp"
#include "platform/timeutil.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

// Minutes are not carried into hours, so 3600 seconds read as 60 minutes; 125 splits into 2 * 60 +
// 5.
TEST(Elapsed, MinutesAndSeconds) {
    EXPECT_EQ(lv::elapsedText(125), "2 Min : 5 Sek");
    EXPECT_EQ(lv::elapsedText(0), "0 Min : 0 Sek");
    EXPECT_EQ(lv::elapsedText(3600), "60 Min : 0 Sek");
}

TEST(Clock, SourceDateEpochFixesDateAndTime) {
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 2023-11-14 22:13:20 UTC
    std::time_t t = lv::now();
    EXPECT_EQ(t, 1700000000);
    EXPECT_EQ(lv::formatDateTime(t, "dd.MM.yyyy"), "14.11.2023");
    EXPECT_EQ(lv::formatDateTime(t, "HH:mm:ss"), "22:13:20");
    // The pattern "h" with "tt" is the twelve-hour clock: 22 becomes 10 PM. Single letters such as
    // M and d don't pad with zeros.
    EXPECT_EQ(lv::formatDateTime(t, "M/d/yy h:mm tt"), "11/14/23 10:13 PM");
    ::unsetenv("SOURCE_DATE_EPOCH");
    // With the variable gone the real clock must be read again, so the fixed time can't have been
    // remembered.
    EXPECT_NE(lv::now(), 1700000000);
}

TEST(Folders, TrailingSeparatorsGo) {
    EXPECT_EQ(lv::MacheDirName("/tmp///"), "/tmp");
    // The root is the exception: removing its only separator would leave no path at all.
    EXPECT_EQ(lv::MacheDirName("/"), "/");
    EXPECT_EQ(lv::MacheDirName("C:\\Temp\\"), "C:\\Temp");
}

TEST(Folders, TempFolderFromEnvironment) {
    const lv::testing::TempDir tmp("lvtmp");
    const fs::path& d = tmp.path();
    ::setenv("TMPDIR", (d.string() + "/").c_str(), 1);
    EXPECT_EQ(lv::GetTempFolder(), d.string());
    ::setenv("TMPDIR", "/does/not/exist", 1);
    // A folder that doesn't exist is not handed on; the current folder takes its place.
    EXPECT_EQ(lv::GetTempFolder(), ".");
    ::unsetenv("TMPDIR");
}

class FilesTest : public lv::testing::TempDirTest {
protected:
    const fs::path& dir = dir_;
    // Binary mode keeps "\r\n" as written, which the comparison after the commit depends on.
    std::string slurp(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(FilesTest, FreeOutputNameCountsUp) {
    std::string d = dir.string();
    EXPECT_EQ(lv::freeOutputName(d, "LV", ".xlsx"), d + "/LV.xlsx");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next line. Counting starts at 2, and with that taken too the answer is 3.
    std::ofstream(dir / "LV.xlsx") << "x";
    std::ofstream(dir / "LV (2).xlsx") << "x";
    EXPECT_EQ(lv::freeOutputName(d, "LV", ".xlsx"), d + "/LV (3).xlsx");
}

TEST_F(FilesTest, AtomicFileAppearsOnlyWhenCommitted) {
    std::string target = (dir / "bid.d84").string();
    {
        lv::AtomicFile f(target, false);
        f.write("half");
        EXPECT_FALSE(fs::exists(target));
    }  // not committed: nothing is left behind
    // Leaving the block destroys f without a commit. The folder must be empty, so any working file
    // has to be gone along with the missing target.
    EXPECT_TRUE(fs::is_empty(dir));
    lv::AtomicFile f(target, false);
    f.write("00 complete\r\n");
    f.commit();
    EXPECT_EQ(slurp(target), "00 complete\r\n");
    // Exactly one entry may remain after the commit, the target itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, AtomicFileNeverReplacesSilently) {
    std::string target = (dir / "x.xlsx").string();
    std::ofstream(target) << "old";
    EXPECT_THROW(lv::AtomicFile(target, false), lv::FileError);
    lv::AtomicFile f(target, true);
    f.write("new");
    f.commit();
    EXPECT_EQ(slurp(target), "new");
}

TEST_F(FilesTest, AtomicFileRefusesWhatItMustNotReplace) {
    const std::string readOnly = (dir / "schreibgeschützt.d84").string();
    std::ofstream(readOnly) << "old";
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    try {
        lv::AtomicFile f(readOnly, true);
        ADD_FAILURE() << "a read-only file is replaced";
    } catch (const lv::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("schreibgeschützt"), std::string::npos) << e.what();
    }
    EXPECT_EQ(slurp(readOnly), "old");

    // The longest name a folder takes is written; a longer one is refused
    // before anything is written.
    const std::string longest = (dir / (std::string(250, 'a') + ".xlsx")).string();
    lv::AtomicFile ok(longest, false);
    ok.write("x");
    ok.commit();
    EXPECT_EQ(slurp(longest), "x");
    const std::string tooLong = (dir / (std::string(251, 'b') + ".xlsx")).string();
    EXPECT_NE(lv::checkOutputName(tooLong).find("ist zu lang"), std::string::npos);
    EXPECT_THROW(lv::AtomicFile(tooLong, false), lv::FileError);
    EXPECT_NE(lv::checkOutputName(dir.string()).find("ist ein Ordner"), std::string::npos);
    EXPECT_NE(lv::checkOutputName("/dev/null").find("keine gewöhnliche Datei"), std::string::npos);
}

TEST_F(FilesTest, OpenInOfficeByItsLockFile) {
    const std::string book = (dir / "Angebot Bäcker.xlsx").string();
    EXPECT_FALSE(lv::openInOffice(book));
    std::ofstream(dir / ".~lock.Angebot Bäcker.xlsx#") << "1,user,host,01.01.2027 10:00,";
    EXPECT_TRUE(lv::openInOffice(book));
}

// A program stopped while it writes leaves nothing, whatever the signal.
TEST_F(FilesTest, StoppedWriterLeavesNothing) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        const std::string target = (dir / "halb.xlsx").string();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            lv::AtomicFile f(target, true);
            f.write(std::string(1 << 20, 'x'));
            ::raise(sig);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << sig;
        EXPECT_TRUE(fs::is_empty(dir)) << "signal " << sig << " left " << fs::directory_iterator(dir)->path();
    }
}

TEST_F(FilesTest, UnwritableFolderIsReported) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(lv::folderWritable(dir.string()));
    EXPECT_THROW(lv::AtomicFile((dir / "a").string(), false), lv::FileError);
    fs::permissions(dir, fs::perms::owner_all);
}

TEST_F(FilesTest, ReadFileReportsMissingAndOversizedFiles) {
    try {
        lv::readFile((dir / "missing.d83").string());
        FAIL();
    } catch (const lv::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.d83 kann nicht geöffnet werden!"), std::string::npos);
    }
    std::ofstream(dir / "big") << std::string(100, 'x');
    EXPECT_THROW(lv::readFile((dir / "big").string(), 10), lv::FileError);
    EXPECT_EQ(lv::readFile((dir / "big").string()).size(), 100u);
}

TEST(Paths, StemAndFolder) {
    EXPECT_EQ(lv::stemOf("/a/b/LV Schule.d83"), "LV Schule");
    EXPECT_EQ(lv::folderOf("/a/b/x.d83"), "/a/b");
    // A bare file name belongs to the current folder, so the result is "." and not an empty text.
    EXPECT_EQ(lv::folderOf("x.d83"), ".");
    EXPECT_EQ(lv::baseName("/a/b/x.d83"), "x.d83");
}

// The reason after "Fehler: N" is plain German, whatever the process locale.
TEST(Files, ErrorReasonsArePlainGerman) {
    const std::pair<int, const char*> cases[] = {
        {EACCES, "keine Schreibrechte in diesem Ordner"},
        {EPERM, "keine Schreibrechte in diesem Ordner"},
        {ENOENT, "der Ordner existiert nicht"},
        {EROFS, "der Datenträger ist schreibgeschützt"},
        {ENOSPC, "auf dem Datenträger ist kein Platz mehr frei"},
        {ENAMETOOLONG, "der Dateiname ist zu lang"},
        {EISDIR, "der Name bezeichnet einen Ordner"},
    };
    for (const auto& [err, text] : cases) EXPECT_EQ(lv::errorReason(err), text) << err;
    EXPECT_EQ(lv::errorReason(0), "");
    // A rare number still gets a text.
    EXPECT_FALSE(lv::errorReason(EXDEV).empty());
}
