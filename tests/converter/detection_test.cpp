// Format detection and the normalised GAEB 90 copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "converter/detection.hpp"
#include "gaeb90_fixture.hpp"
#include "platform/files.hpp"
#include "support/temp_dir.hpp"

using namespace lvtest;
using Kind = lv::InputKind;
namespace fs = std::filesystem;
using lv::testing::TempDir;

// Text or blanks before a marker do not matter, but the marker must be complete: without its
// closing bracket "#begin[GAEB" counts as nothing. A GAEB 90 opening record also gives None here,
// because that format is recognised during normalisation.
TEST(TaggedKind, MarkersAnywhereInTheFirstLineWithoutRegardToCase) {
    struct Case {
        const char* line;
        Kind kind;
    } cases[] = {
        {"#begin[GAEB]", Kind::Gaeb2000},
        {"  #BEGIN[gaeb]  ", Kind::Gaeb2000},
        {"xx#Begin[Gaeb]", Kind::Gaeb2000},
        {"<?xml version=\"1.0\"?>", Kind::GaebXml},
        {"\xEF\xBB\xBF<?XML VERSION=\"1.0\" encoding=\"UTF-8\"?>", Kind::GaebXml},
        {"#begin[GAEB] <?xml version=", Kind::GaebXml},  // the second test wins
        {"00        83", Kind::None},
        {"#begin[GAEB", Kind::None},
        {"", Kind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(lv::taggedKind(c.line), c.kind) << c.line;
}

TEST(Normalisation, LinesAreCutEndedAndPhaseChecked) {
    const std::string l120(120, 'x');
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        Kind kind;
        bool refused;
    } cases[] = {
        {"crlf", "00        83\r\n21abc\r\n", "00        83\n21abc\n", Kind::Gaeb90, false},
        {"unix line ends", "00        83\n21abc\n", "00        83\n21abc\n", Kind::Gaeb90, false},
        {"lone CR dropped", "00        83\r\n21a\rbc\r\n", "00        83\n21abc\n", Kind::Gaeb90, false},
        {"last line without end", "00        84\r\n99", "00        84\n99\n", Kind::Gaeb90, false},
        {"120 columns cut after 80", "00        83\n" + l120 + "\n", "00        83\n" + std::string(80, 'x') + "\n",
         Kind::Gaeb90, false},
        {"Ctrl-Z ends the input",
         "00        83\r\n21a\x1A"
         "21b\r\n",
         "00        83\n21a\n", Kind::Gaeb90, false},
        {"Ctrl-Z at a line start",
         "00        81\r\n\x1A"
         "21b\r\n",
         "00        81\n", Kind::Gaeb90, false},
        {"empty lines stay", "00        82\n\n\n", "00        82\n\n\n", Kind::Gaeb90, false},
        {"no opening record", "21abc\n", "21abc\n", Kind::None, false},
        {"empty file", "", "", Kind::None, false},
        {"phase 86 refused, pass stops after it", "T0x\n00        86\n21a\n", "T0x\n00        86\n", Kind::None, true},
        {"phase letters refused", "00        8A\n", "00        8A\n", Kind::None, true},
        {"short opening record refused", "00\n21a\n", "00\n", Kind::None, true},
        {"second 00 with bad phase refused", "00        83\n00        99\n21\n", "00        83\n00        99\n",
         Kind::Gaeb90, true},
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
    // Each line end counts as two bytes although the text holds only LF: 80 + 2 + 80 + 2 = 164.
    EXPECT_EQ(lv::gaeb90::normalisedFileSize(std::string(80, 'a') + "\n" + std::string(80, 'b') + "\n"), 164u);
}

TEST(StrukturPruefen, KindsMessagesAndInputUntouched) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        Kind kind;
        std::vector<std::string> messages;
    } cases[] = {
        {"gaeb90", file({rec00("83")}), Kind::Gaeb90, {}},
        {"gaeb2000", "#begin[GAEB]\r\n#begin[GAEBInfo]\r\n", Kind::Gaeb2000, {}},
        {"xml", "<?xml version=\"1.0\"?><GAEB/>", Kind::GaebXml, {}},
        {"phase 86", file({rec00("86")}), Kind::None, {"Die Austauschphase 86 wird nicht unterstützt!"}},
        {"binary", std::string("\x00\x01\x02\xff\xfe\n\x7f", 7), Kind::None, {}},
        {"one 10 MB line", std::string(10 * 1024 * 1024, 'A'), Kind::None, {}},
    };
    for (auto& c : cases) {
        const std::string path = dir.write(c.name, c.bytes);
        lv::RecordingDialogs dlg;
        lv::Detection d = lv::detect(path, dlg);
        EXPECT_TRUE(d.opened) << c.name;
        EXPECT_EQ(d.InputKind, c.kind) << c.name;
        EXPECT_EQ(dlg.messages(), c.messages) << c.name;
        EXPECT_EQ(lv::readFile(path), c.bytes) << c.name;
        if (c.kind == Kind::Gaeb90) {
            EXPECT_EQ(dlg.count(lv::RecordingDialogs::Kind::WaitBox), 2) << c.name;
        }
    }
}

TEST(StrukturPruefen, UnreadableFileGivesTheOpenMessage) {
    TempDir dir;
    for (const std::string& path : {(dir.path() / "fehlt.d83").string(), dir.path().string()}) {
        lv::RecordingDialogs dlg;
        lv::Detection d = lv::detect(path, dlg);
        EXPECT_FALSE(d.opened);
        EXPECT_EQ(d.InputKind, Kind::None);
        ASSERT_EQ(dlg.messages().size(), 1u);
        EXPECT_EQ(dlg.messages()[0], path + " kann nicht geöffnet werden!");
        EXPECT_EQ(dlg.calls[0].messageKind, lv::MessageKind::Error);
    }
}

namespace {
// Text as UTF-16 bytes (ASCII and Latin-1 only), with or without byte-order mark.
std::string utf16(const std::string& latin1, bool little, bool bom) {
    std::string out;
    if (bom) out += little ? std::string("\xFF\xFE", 2) : std::string("\xFE\xFF", 2);
    for (unsigned char c : latin1) {
        if (little)
            out += static_cast<char>(c), out += '\0';
        else
            out += '\0', out += static_cast<char>(c);
    }
    return out;
}
}  // namespace

TEST(TaggedKind, Utf16AndByteOrderMarksAreRecognised) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<GAEB/>\n";
    struct Case {
        std::string name, bytes;
        Kind kind;
    } cases[] = {
        {"UTF-16 LE with mark", utf16(xml, true, true), Kind::GaebXml},
        {"UTF-16 BE with mark", utf16(xml, false, true), Kind::GaebXml},
        {"UTF-16 LE without mark", utf16(xml, true, false), Kind::GaebXml},
        {"UTF-16 BE without mark", utf16(xml, false, false), Kind::GaebXml},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + xml, Kind::GaebXml},
        {"GAEB 2000 in UTF-16", utf16("#begin[GAEB]\r\n", true, true), Kind::Gaeb2000},
        // the mark must stand in the first line
        {"UTF-16, mark in line 2", utf16("<GAEB>\n<?xml version=\"1.0\"?>", true, true), Kind::None},
        {"GAEB 90", "00        83\r\n", Kind::None},
        {"binary", std::string("\x00\xff\x10\n\x01", 5), Kind::None},
    };
    for (const Case& c : cases) EXPECT_EQ(lv::taggedKind(lv::firstLineText(c.bytes)), c.kind) << c.name;
    // a character beyond ASCII in the first line
    EXPECT_EQ(lv::firstLineText(utf16("<?xml \xE4\xFC\nx", true, false)),
              "<?xml ?"
              "?");
}

TEST(StrukturPruefen, AFileBeyondTheInputLimitIsRefusedWithoutReadingIt) {
    TempDir dir("lv-gross");
    const std::string path = dir.file("gross.x83");
    { std::ofstream(path) << "<?xml version=\"1.0\"?>"; }
    fs::resize_file(path, lv::kMaxInputBytes + 1);  // sparse: costs no disk
    lv::RecordingDialogs dlg;
    const lv::Detection d = lv::detect(path, dlg);
    EXPECT_FALSE(d.opened);
    EXPECT_EQ(d.InputKind, Kind::None);
    EXPECT_TRUE(d.bytes.empty());
    ASSERT_EQ(dlg.messages().size(), 1u);
    EXPECT_EQ(dlg.messages()[0],
              "Die Datei " + path + " ist mit 512 MB zu groß: umgewandelt werden Dateien bis 512 MB.");
}

// A file without data is called empty, not a file without opening record;
// nothing is started.
TEST(StrukturPruefen, AnEmptyFileSaysItIsEmpty) {
    TempDir dir("lv-leer");
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"leer.d83", "", " ist leer."},
        {"zeilen.d83", " \r\n\n\t\x1A", " enthält nur Leerzeichen und Zeilenumbrüche."},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        std::ofstream(path, std::ios::binary) << c.bytes;
        lv::RecordingDialogs dlg;
        const lv::Detection d = lv::detect(path, dlg);
        EXPECT_FALSE(d.opened) << c.name;
        EXPECT_EQ(d.InputKind, Kind::None) << c.name;
        EXPECT_EQ(dlg.messages(), std::vector<std::string>{"Die Datei " + path + c.says}) << c.name;
    }
    // One record is data.
    EXPECT_EQ(lv::emptyInputText(" \n00        83\n"), "");
}
