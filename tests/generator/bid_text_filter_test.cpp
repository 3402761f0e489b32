// Characters no file may hold, in the header fields and the position texts
// of a priced workbook, in every bid format: the .d84 and .p84 carry '?'
// (their code pages' mark for U+FFFD), the .x84 U+FFFD; none carries a
// control character, and the .x84 is well-formed.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "generator/d84/d84_writer.hpp"
#include "generator/p84/p84_writer.hpp"
#include "generator/x84/x84_writer.hpp"
#include "platform/file_text.hpp"
#include "support/well_formed.hpp"
#include "writer_support.hpp"
#include "x84_schema.hpp"

namespace lv {
namespace {

using lv::testing::defaultSettings;
using lv::testing::runWriter;
using lv::testing::sheetCsv;
using lv::testing::WriterRun;

const std::string kFFFF = "\xEF\xBF\xBF", kFFFE = "\xEF\xBF\xBE";

BidSettings hostileSettings() {
    BidSettings s = defaultSettings();
    s.TenderName = "Kita \x01 Sonnenschein";
    s.ClientName = "Stadt\x1FNord";
    s.BidderName = "Bau\x02GmbH";
    return s;
}

// A short text with a control character, a text row with U+FFFF, U+FFFE and
// a byte that is not UTF-8 among plain words.
const std::string kRows =
    "01.02.0010;Mauer\x01werk;1;m;2;2\n;Fugen " + kFFFF + " glatt " + kFFFE + " \x7F\x1B" + "Ende\xC3\n";

// The bytes below 0x20 in a record file other than the CR LF closing each line.
std::string strayControls(const std::string& data) {
    std::string found;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b >= 0x20) continue;
        if (data.compare(i, 2, "\r\n") == 0) {
            ++i;
            continue;
        }
        found += "\\x" + std::to_string(b) + "@" + std::to_string(i) + " ";
    }
    return found;
}

TEST(BidTextFilter, D84HeaderAndTextsCarryQuestionMarks) {
    WriterRun r;
    runWriter<d84::D84Writer>(r, sheetCsv(kRows), hostileSettings(), "01.02.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    EXPECT_EQ(strayControls(r.out.data), "");
    const auto lines = r.lines();
    ASSERT_GE(lines.size(), 10u);
    for (const auto& l : lines) EXPECT_EQ(l.size(), 80u) << l;
    EXPECT_EQ(lines[1].substr(2, 24), "Angebot von Bau?GmbH    ");
    EXPECT_EQ(lines[2].substr(2, 22), "Kita ? Sonnenschein   ");
    EXPECT_EQ(lines[3].substr(2, 12), "Stadt?Nord  ");
    EXPECT_EQ(lines[4].substr(2, 10), "Bau?GmbH  ");
    EXPECT_EQ(lines[7].substr(0, 18), "26   Mauer?werk   ");
    // U+FFFF, U+FFFE and the stray byte are '?'; DEL is a character and stays.
    EXPECT_EQ(lines[8].substr(0, 29), "26   Fugen ? glatt ? \x7F?Ende? ");
}

TEST(BidTextFilter, P84HeaderAndTextsCarryQuestionMarks) {
    WriterRun r;
    runWriter<p84::P84Writer>(r, sheetCsv(kRows), hostileSettings(), "01.02.0010");
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    EXPECT_EQ(strayControls(r.out.data), "");
    for (const std::string want : {"[Bez]Kita ? Sonnenschein[end]", "[Name1]Stadt?Nord[end]", "[Name1]Bau?GmbH[end]",
                                   "[Kurztext]Mauer?werk[end]", "Fugen ? glatt ? \x7F?Ende?[end]"})
        EXPECT_NE(r.out.data.find(want), std::string::npos) << want << "\n" << r.out.data;
}

struct X84Run {
    WriterRun r;
    pugi::xml_document doc;
    explicit X84Run(const BidSettings& s) {
        runWriter<x84::X84Writer>(r, sheetCsv(kRows), s, "01.02.0010");
        EXPECT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
        EXPECT_TRUE(isFileText(r.out.data));
        EXPECT_EQ(testing::xmlFault(r.out.data), "");
        EXPECT_TRUE(doc.load_string(r.out.data.c_str()));
    }
    std::string id(const char* path) const { return doc.select_node(path).node().attribute("ID").value(); }
};

TEST(BidTextFilter, X84IsWellFormedWithReplacementCharacters) {
    X84Run x(hostileSettings());
    EXPECT_EQ(testing::x84Faults(x.doc, "http://www.gaeb.de/GAEB_DA_XML/DA84/3.3"), std::vector<std::string>{});
    const pugi::xml_node gaeb = x.doc.child("GAEB");
    EXPECT_STREQ(gaeb.child("PrjInfo").child("NamePrj").text().get(), "Kita \uFFFD Sonnenschein");
    EXPECT_STREQ(gaeb.child("Award").child("CTR").child("Address").child("Name1").text().get(), "Bau\uFFFDGmbH");
    std::vector<std::string> spans;
    for (auto n : x.doc.select_nodes("//Item//span")) spans.push_back(n.node().text().get());
    EXPECT_EQ(spans, (std::vector<std::string>{"Mauer\uFFFDwerk", "Fugen \uFFFD glatt \uFFFD \x7F\uFFFDEnde\uFFFD"}));
}

TEST(BidTextFilter, X84IdsFromTheTenderReadBackAfterTheFilter) {
    // A tab, a break or a quote in an attribute is escaped, so a reader
    // takes it as it is; a control character is U+FFFD.
    BidSettings s = hostileSettings();
    s.Tender.format = "GAEBXML";
    s.Tender.ids = {{"01.",
                     "C\x01"
                     "1"},
                    {"01.02.", "C\t12\"<&>"},
                    {"01.02.0010", "I\r\n1" + kFFFF}};
    X84Run x(s);
    EXPECT_EQ(x.id("//Item"), "I\r\n1\uFFFD");
    EXPECT_EQ(x.id("//BoQCtgy"), "C\uFFFD1");
    EXPECT_EQ(x.id("//BoQCtgy/BoQBody/BoQCtgy"), "C\t12\"<&>");
}

}  // namespace
}  // namespace lv
