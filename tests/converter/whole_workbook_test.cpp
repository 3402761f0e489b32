// Whole-workbook comparison: a small tender converted with every option on
// must give exactly the expected dump kept in tests/data/gaeb90.
#include <gtest/gtest.h>

#include <fstream>

#include "gaeb2000_fixture.hpp"
#include "gaeb90_fixture.hpp"
#include "gaebxml_fixture.hpp"
#include "platform/files.hpp"
#include "workbook_dump.hpp"

using namespace lvtest;

TEST(WholeWorkbook, SmallTenderMatchesTheExpectedDump) {
    lv::ConverterOptions o;
    o.exportNotes = o.subtotalSheet = true;
    Conv r(o);
    r.dlg.answers = {true};
    r.go(lv::readFile(std::string(LV_TEST_DATA) + "/gaeb90/klein.d83"));
    ASSERT_EQ(r.end, lv::ReaderEnd::Finished);
    const std::string got = dumpWorkbook(r.wb);
    const std::string expectedPath = std::string(LV_TEST_DATA) + "/gaeb90/klein.dump";
    if (const char* regen = std::getenv("LV_REGENERATE_DUMPS"); regen && *regen) std::ofstream(expectedPath) << got;
    EXPECT_EQ(got, lv::readFile(expectedPath));
}

TEST(WholeWorkbook, SmallGaeb2000TenderMatchesTheExpectedDump) {
    lv::ConverterOptions o;
    o.exportNotes = o.subtotalSheet = true;
    lvtest2k::Conv r(o);
    r.go(lv::readFile(std::string(LV_TEST_DATA) + "/gaeb2000/klein.p83"));
    ASSERT_EQ(r.end, lv::ReaderEnd::Finished);
    EXPECT_TRUE(r.dlg.messages().empty());
    const std::string got = dumpWorkbook(r.wb);
    const std::string expectedPath = std::string(LV_TEST_DATA) + "/gaeb2000/klein.dump";
    if (const char* regen = std::getenv("LV_REGENERATE_DUMPS"); regen && *regen) std::ofstream(expectedPath) << got;
    EXPECT_EQ(got, lv::readFile(expectedPath));
}

TEST(WholeWorkbook, SmallXmlTenderMatchesTheExpectedDump) {
    lv::ConverterOptions o;
    o.exportNotes = o.subtotalSheet = true;
    XConv r(o);
    r.go(lv::readFile(std::string(LV_TEST_DATA) + "/gaebxml/klein.x83"), "klein.x83");
    ASSERT_EQ(r.end, lv::ReaderEnd::Finished);
    EXPECT_TRUE(r.dlg.messages().empty());
    const std::string got = dumpWorkbook(r.wb);
    const std::string expectedPath = std::string(LV_TEST_DATA) + "/gaebxml/klein.dump";
    if (const char* regen = std::getenv("LV_REGENERATE_DUMPS"); regen && *regen) std::ofstream(expectedPath) << got;
    EXPECT_EQ(got, lv::readFile(expectedPath));
}
