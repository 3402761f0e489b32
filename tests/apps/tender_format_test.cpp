// A workbook that lvtab made from a tender is answered in the tender's own
// format: the reader remembers the format in the saved workbook, and the
// wizard's format choice takes it from there, whatever the first position
// number's rule would choose.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "converter/run.hpp"
#include "generator/bid_settings.hpp"
#include "generator/output_formats.hpp"
#include "generator/wizard.hpp"
#include "spreadsheet/tender_properties.hpp"
#include "support/temp_dir.hpp"
#include "ui/dialogs.hpp"

namespace fs = std::filesystem;

namespace {

TEST(TenderFormat, AWorkbookOfEachTenderFormatPreselectsItsBidFormat) {
    struct Case {
        const char* tender;
        const char* format;
        lv::OutputKind kind;
    } cases[] = {
        {"ausschreibung.d83", "GAEB90", lv::OutputKind::D84},
        {"ausschreibung.p83", "GAEB2000", lv::OutputKind::P84},
        {"ausschreibung.x83", "GAEBXML", lv::OutputKind::X84},
    };
    for (const auto& c : cases) {
        lv::testing::TempDir dir("lvtest-tender-format");
        const std::string input = dir.file(c.tender);
        fs::copy_file(fs::path(LV_SOURCE_DIR) / "examples" / c.tender, input);
        lv::RecordingDialogs convDialogs;
        lv::ConverterRun conv(convDialogs, lv::ConverterOptions{});
        const lv::RunResult done = conv.run(input);
        ASSERT_NE(done.outcome, lv::RunResult::Outcome::NothingWritten)
            << c.tender << ::testing::PrintToString(convDialogs.messages());
        EXPECT_EQ(lv::xl::readTenderFacts(done.savedPath).format, c.format) << c.tender;

        lv::RecordingDialogs bidDialogs;
        lv::BidWizard wizard(bidDialogs, lv::RegionalSettings::german());
        ASSERT_TRUE(wizard.choose_xls(done.savedPath)) << c.tender << ::testing::PrintToString(bidDialogs.messages());
        const int first = wizard.firstPositionRow();
        ASSERT_GT(first, 0) << c.tender;
        ASSERT_TRUE(wizard.spin_check(first)) << c.tender;
        EXPECT_EQ(wizard.settings.Kind, c.kind) << c.tender;
        EXPECT_FALSE(wizard.kindChosenByNumber()) << c.tender;
        // The batch program's default takes the same facts.
        const lv::FormatChoice batch = lv::chooseBidFormat("", "", lv::xl::readTenderFacts(done.savedPath).format,
                                                           lv::pos_toolong(wizard.firstPositionText(first)));
        ASSERT_NE(batch.format, nullptr);
        EXPECT_EQ(batch.format->kind, c.kind) << c.tender;
    }
}

// The GAEB 2000 example's numbers are short: without the remembered format
// the rule of the first position number would answer it in GAEB 90.
TEST(TenderFormat, TheGaeb2000ExampleWouldOtherwiseBeAnsweredInGaeb90) {
    lv::testing::TempDir dir("lvtest-tender-format");
    const std::string input = dir.file("ausschreibung.p83");
    fs::copy_file(fs::path(LV_SOURCE_DIR) / "examples" / "ausschreibung.p83", input);
    lv::RecordingDialogs convDialogs;
    lv::ConverterRun conv(convDialogs, lv::ConverterOptions{});
    const lv::RunResult done = conv.run(input);
    ASSERT_NE(done.outcome, lv::RunResult::Outcome::NothingWritten);
    lv::RecordingDialogs bidDialogs;
    lv::BidWizard wizard(bidDialogs, lv::RegionalSettings::german());
    ASSERT_TRUE(wizard.choose_xls(done.savedPath));
    const std::string number = wizard.firstPositionText(wizard.firstPositionRow());
    EXPECT_EQ(lv::chooseBidFormat("", "", "", lv::pos_toolong(number)).format->kind, lv::OutputKind::D84) << number;
}

}  // namespace
