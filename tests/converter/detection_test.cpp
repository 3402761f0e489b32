// Format detection and the normalised GAEB 90 copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "converter/detection.hpp"
#include "gaeb90_fixture.hpp"
#include "platform/files.hpp"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/lvconvXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
        return (path / name).string();
    }
};

}  // namespace

TEST(TaggedKind, MarkersAnywhereInTheFirstLineWithoutRegardToCase) {
    struct Case {
        const char* line;
        int kind;
    } cases[] = {
        {"#begin[GAEB]", 2000},
        {"  #BEGIN[gaeb]  ", 2000},
        {"xx#Begin[Gaeb]", 2000},
        {"<?xml version=\"1.0\"?>", 2010},
        {"\xEF\xBB\xBF<?XML VERSION=\"1.0\" encoding=\"UTF-8\"?>", 2010},
        {"#begin[GAEB] <?xml version=", 2010},  // the second test wins
        {"00        83", 0},
        {"#begin[GAEB", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(lv::taggedKind(c.line), c.kind) << c.line;
}

TEST(Normalisation, LinesAreCutEndedAndPhaseChecked) {
    const std::string l120(120, 'x');
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        int kind;
        bool refused;
    } cases[] = {
        {"crlf", "00        83\r\n21abc\r\n", "00        83\n21abc\n", 90, false},
        {"unix line ends", "00        83\n21abc\n", "00        83\n21abc\n", 90, false},
        {"lone CR dropped", "00        83\r\n21a\rbc\r\n", "00        83\n21abc\n", 90, false},
        {"last line without end", "00        84\r\n99", "00        84\n99\n", 90, false},
        {"120 columns cut after 80", "00        83\n" + l120 + "\n", "00        83\n" + std::string(80, 'x') + "\n",
         90, false},
        {"Ctrl-Z ends the input", "00        83\r\n21a\x1A" "21b\r\n", "00        83\n21a\n", 90, false},
        {"Ctrl-Z at a line start", "00        81\r\n\x1A" "21b\r\n", "00        81\n", 90, false},
        {"empty lines stay", "00        82\n\n\n", "00        82\n\n\n", 90, false},
        {"no opening record", "21abc\n", "21abc\n", 0, false},
        {"empty file", "", "", 0, false},
        {"phase 86 refused, pass stops after it", "T0x\n00        86\n21a\n", "T0x\n00        86\n", 0, true},
        {"phase letters refused", "00        8A\n", "00        8A\n", 0, true},
        {"short opening record refused", "00\n21a\n", "00\n", 0, true},
        {"second 00 with bad phase refused", "00        83\n00        99\n21\n", "00        83\n00        99\n", 90,
         true},
    };
    for (auto& c : cases) {
        lv::Detection d;
        std::string s = c.in;
        lv::normaliseGaeb90(s, d);
        EXPECT_EQ(s, c.out) << c.name;
        EXPECT_EQ(d.InputKind, c.kind) << c.name;
        EXPECT_EQ(d.PhaseRefused, c.refused) << c.name;
    }
}

TEST(Normalisation, FileSizeCountsCrLf) {
    EXPECT_EQ(lv::normalisedFileSize(std::string(80, 'a') + "\n" + std::string(80, 'b') + "\n"), 164u);
}

TEST(StrukturPruefen, KindsMessagesAndInputUntouched) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
        std::vector<std::string> messages;
    } cases[] = {
        {"gaeb90", file({rec00("83")}), 90, {}},
        {"gaeb2000", "#begin[GAEB]\r\n#begin[GAEBInfo]\r\n", 2000, {}},
        {"xml", "<?xml version=\"1.0\"?><GAEB/>", 2010, {}},
        {"phase 86", file({rec00("86")}), 0, {"Die Austauschphase 86wird nicht unterstützt!"}},
        {"binary", std::string("\x00\x01\x02\xff\xfe\n\x7f", 7), 0, {}},
        {"one 10 MB line", std::string(10 * 1024 * 1024, 'A'), 0, {}},
    };
    for (auto& c : cases) {
        const std::string path = dir.write(c.name, c.bytes);
        lv::RecordingDialogs dlg;
        lv::Detection d = lv::struktur_pruefen(path, dlg);
        EXPECT_TRUE(d.opened) << c.name;
        EXPECT_EQ(d.InputKind, c.kind) << c.name;
        EXPECT_EQ(dlg.messages(), c.messages) << c.name;
        EXPECT_EQ(lv::readFile(path), c.bytes) << c.name;
        if (c.kind == 90) {
            EXPECT_EQ(dlg.count(lv::RecordingDialogs::Kind::WaitBox), 2) << c.name;
        }
    }
}

TEST(StrukturPruefen, UnreadableFileGivesTheOpenMessage) {
    TempDir dir;
    for (const std::string& path : {(dir.path / "fehlt.d83").string(), dir.path.string()}) {
        lv::RecordingDialogs dlg;
        lv::Detection d = lv::struktur_pruefen(path, dlg);
        EXPECT_FALSE(d.opened);
        EXPECT_EQ(d.InputKind, 0);
        ASSERT_EQ(dlg.messages().size(), 1u);
        EXPECT_EQ(dlg.messages()[0], path + " kann nicht geöffnet werden!");
        EXPECT_EQ(dlg.calls[0].messageKind, lv::MessageKind::Error);
    }
}
