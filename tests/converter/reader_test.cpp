// The reader factory and the GAEB 90 reader behind the reader interface;
// detection keeps the bytes the reader gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "converter/detection.hpp"
#include "converter/reader.hpp"
#include "gaeb90_fixture.hpp"
#include "support/temp_dir.hpp"

using namespace lvtest;
using lv::InputKind;

TEST(ReaderFactory, ReadersForBuiltFormatsAndTheReasonForTheOthers) {
    struct Case {
        InputKind kind;
        bool reader;
        std::string message;
    } cases[] = {
        {InputKind::Gaeb90, true, ""},
        {InputKind::Gaeb2000, true, ""},
        {InputKind::GaebXml, true, ""},
        {InputKind::None, false,
         "Die Datei lv.p83 ist keine GAEB-Datei; keine dieser Kennungen wurde gefunden:\n"
         "GAEB 90: ein Eröffnungssatz \"00\" der Phase 81 bis 84\n"
         "GAEB 2000: \"#begin[GAEB]\" in der ersten Zeile\n"
         "GAEB DA XML: \"<?xml version=\" in der ersten Zeile"},
    };
    for (const auto& c : cases) {
        lv::RecordingDialogs dlg;
        auto reader = lv::makeReader(c.kind, lv::ReaderInput{"lv.p83", "", {}}, dlg);
        EXPECT_EQ(reader != nullptr, c.reader) << static_cast<int>(c.kind);
        if (c.message.empty()) {
            EXPECT_TRUE(dlg.calls.empty());
        } else {
            ASSERT_EQ(dlg.calls.size(), 1u);
            EXPECT_EQ(dlg.calls[0].messageKind, lv::MessageKind::Error);
            EXPECT_EQ(dlg.calls[0].text, c.message);
        }
    }
}

TEST(Gaeb90ReaderInterface, ProgressStepsPerRecordAndTheReadFinishesTheWorkbook) {
    std::string bytes = file(std::vector<std::string>{Rec("T0")} + head() +
                             std::vector<std::string>{rec21("012345", "NNN", "00000001000", "St")});
    lv::Detection det;
    lv::normaliseGaeb90(bytes, det);
    int restarts = 0;
    lv::RecordingDialogs dlg;
    auto reader = lv::makeReader(InputKind::Gaeb90, lv::ReaderInput{"lv.d83", bytes, [&] { ++restarts; }}, dlg);
    ASSERT_TRUE(reader);
    // seven records of 80 bytes (the closing record 99 too), each counted with CR LF
    ASSERT_EQ(bytes.size(), 7u * 81);
    EXPECT_EQ(reader->progressMaximum(), std::optional<long>(7));

    lv::xl::Workbook wb;
    lv::ConverterOptions opt;
    EXPECT_EQ(reader->read(wb, dlg, opt), lv::ReaderEnd::Finished);
    EXPECT_EQ(restarts, 1);  // after the contract-rules question
    EXPECT_EQ(wb.sheet(std::string_view("Positionsteil")).cell(8, 1).value.text, "01.2345");
    long last = 0;
    for (const auto& c : dlg.calls)
        if (c.kind == lv::RecordingDialogs::Kind::Progress) {
            EXPECT_EQ(c.maximum, 7);
            last = c.position;
        }
    EXPECT_EQ(last, 7);
}

TEST(Detection, KeepsTheBytesTheReaderNeeds) {
    const lv::testing::TempDir tmp("lvdet");
    const std::filesystem::path& dir = tmp.path();
    struct Case {
        std::string bytes, kept;
        InputKind kind;
    } cases[] = {
        {"#begin[GAEB]\r\n[DP]83[end]\r\n", "#begin[GAEB]\r\n[DP]83[end]\r\n", InputKind::Gaeb2000},
        {"<?xml version=\"1.0\"?>\n<GAEB/>", "<?xml version=\"1.0\"?>\n<GAEB/>", InputKind::GaebXml},
        {"00        83\r\n21" + std::string(90, 'x') + "\r\n", "00        83\n21" + std::string(78, 'x') + "\n",
         InputKind::Gaeb90},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / "lv").string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        lv::RecordingDialogs dlg;
        const lv::Detection d = lv::detect(path, dlg);
        EXPECT_EQ(d.InputKind, c.kind);
        EXPECT_EQ(d.bytes, c.kept);
    }
}
