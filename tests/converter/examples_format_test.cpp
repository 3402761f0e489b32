// Every file in examples/ is a valid file of its format as a receiving
// program reads it: GAEB 90 by its record rules, GAEB 2000 by its section
// rules, GAEB DA XML against the published schema of its phase, workbooks
// part by part against the ISO/IEC 29500 schemas. A new example without a
// check fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gaeb90_fixture.hpp"
#include "platform/files.hpp"
#include "support/gaeb2000_rules.hpp"
#include "support/gaeb90_rules.hpp"
#include "support/xml_schema.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kExamples = fs::path(LV_SOURCE_DIR) / "examples";

std::string example(const std::string& name) { return lv::readFile((kExamples / name).string()); }

std::vector<std::string> formatFaults(const fs::path& file) {
    const std::string ext = file.extension().string(), name = file.filename().string();
    if (ext == ".d81" || ext == ".d83" || ext == ".d84") return lv::testing::gaeb90Faults(lv::readFile(file.string()));
    if (ext == ".p81" || ext == ".p83" || ext == ".p84")
        return lv::testing::gaeb2000Faults(lv::readFile(file.string()));
    if (ext == ".x83" || ext == ".x84")
        return lv::testing::gaebXmlSchemaFaults(lv::readFile(file.string()), ext == ".x83" ? 83 : 84, name);
    if (ext == ".xlsx") return lv::testing::workbookSchemaFaults(file.string());
    return {name + ": no check for this kind of file"};
}

TEST(Examples, EachIsAValidFileOfItsFormat) {
    int checked = 0;
    for (const auto& e : fs::directory_iterator(kExamples)) {
        if (!e.is_regular_file()) continue;
        ++checked;
        EXPECT_EQ(formatFaults(e.path()), std::vector<std::string>{}) << e.path().filename();
    }
    EXPECT_GE(checked, 8);
}

// `text` with its first `from` replaced by `to`; the example must contain it.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "example lacks " << from;
        return text;
    }
    return text.replace(at, from.size(), to);
}

bool mentions(const std::vector<std::string>& faults, const std::string& part) {
    for (const auto& f : faults)
        if (f.find(part) != std::string::npos) return true;
    return false;
}

// The rules find the faults the examples once had, each on its own.
TEST(Examples, Gaeb90RulesFindBrokenRecords) {
    const std::string good = example("ausschreibung.d83");
    struct Broken {
        std::string from, to, fault;
    };
    const std::vector<Broken> cases = {
        {"14.03.25        ", "14032025        ", "\"14032025\" is no TT.MM.JJ"},
        {"08EUR   Euro ", "08EUR  Euro  ", "currency code"},
        {"99000000000000           000000000000", "99000000                             ", "are no 12 digits"},
        {"00040000182", "00041000182", "number of positions"},
        {"2101010010 NNN", "2101010010 XYZ", "kind XYZ"},
        {"2101010010 NNN         00001250000m3", "2101010010 NNN         0000125000 m3", "quantity"},
        {"000017\r\n", "000018\r\n", "record number 000018 instead of 17"},
        {"Grundschule        14.03.25", "Grundschule        31.02.25", "date of the bill"},
        {"\r\n12Rohbau ", "\n12Rohbau ", "columns instead of 80"},
        {"1101  ", "11011 ", "fits no level"},
    };
    EXPECT_EQ(lv::testing::gaeb90Faults(good), std::vector<std::string>{});
    for (const auto& c : cases) {
        const auto faults = lv::testing::gaeb90Faults(replaced(good, c.from, c.to));
        EXPECT_TRUE(mentions(faults, c.fault)) << c.to << ": " << ::testing::PrintToString(faults);
    }
    // A priced bid: the sum of record 99 is the sum of the positions, the
    // sum with VAT follows from the rate.
    const std::string bid = example("angebot.d84");
    const auto at = bid.find("\r\n99");
    ASSERT_NE(at, std::string::npos);
    std::string wrongSum = bid;
    wrongSum.replace(at + 2 + 2, 12, "999999999999");
    EXPECT_TRUE(mentions(lv::testing::gaeb90Faults(wrongSum), "is more than all positions"));
    std::string wrongGross = bid;
    wrongGross[at + 2 + 36] = wrongGross[at + 2 + 36] == '9' ? '7' : '9';  // column 37
    EXPECT_TRUE(mentions(lv::testing::gaeb90Faults(wrongGross), "sum with VAT"));
}

TEST(Examples, Gaeb2000RulesFindBrokenSections) {
    const std::string good = example("ausschreibung.p83");
    struct Broken {
        std::string from, to, fault;
    };
    const std::vector<Broken> cases = {
        {"#end[Beschreibung]\r\n", "", "closes"},
        {"[OZ]01010010[end]", "[OZ]0101001[end]", "does not fit the breakdown"},
        {"[Menge]610.000[end]", "[Menge]61O.000[end]", "is no decimal number"},
        {"[Menge]610.000[end]", "[Menge]610.000,5[end]", "is no decimal number"},
        {"[DP]83[end]", "[DP]82[end]", "phase [DP]"},
        {"[Datum]12.01.2026[end]", "[Datum]12012026[end]", "date"},
        {"#begin[LVGlied]\r\n", "#begin[LVGlied]\r\n#begin[Position]\r\n#end[Position]\r\n",
         "section Position inside LVGlied"},
        {"[Bez]Rohbau[end]", "[Bez]Rohbau", "[Bez] without [end]"},
        {"{\\b Bitte beachten:}", "{\\b Bitte beachten:", "RTF braces"},
        {"\r\n#begin[LV]", "\n#begin[LV]", "a line break other than CR LF"},
    };
    EXPECT_EQ(lv::testing::gaeb2000Faults(good), std::vector<std::string>{});
    for (const auto& c : cases) {
        const auto faults = lv::testing::gaeb2000Faults(replaced(good, c.from, c.to));
        EXPECT_TRUE(mentions(faults, c.fault)) << c.to << ": " << ::testing::PrintToString(faults);
    }
}

TEST(Examples, SchemaFindsBrokenGaebXml) {
    const std::string bid = example("angebot.x84");
    EXPECT_EQ(lv::testing::gaebXmlSchemaFaults(bid, 84, "angebot.x84"), std::vector<std::string>{});
    // a currency in PrjInfo, a client where the bid has its bidder
    EXPECT_TRUE(
        mentions(lv::testing::gaebXmlSchemaFaults(
                     replaced(bid, "</LblPrj></PrjInfo>", "</LblPrj><Cur>EUR</Cur></PrjInfo>"), 84, "angebot.x84"),
                 "Cur"));
    EXPECT_TRUE(mentions(lv::testing::gaebXmlSchemaFaults(replaced(replaced(bid, "<CTR>", "<OWN>"), "</CTR>", "</OWN>"),
                                                          84, "angebot.x84"),
                         "OWN"));
    const std::string tender = example("ausschreibung.x83");
    EXPECT_EQ(lv::testing::gaebXmlSchemaFaults(tender, 83, "ausschreibung.x83"), std::vector<std::string>{});
    // the number of the alternative group after the provisional kind
    EXPECT_TRUE(
        mentions(lv::testing::gaebXmlSchemaFaults(
                     replaced(tender, "<ALNGroupNo>3</ALNGroupNo><ALNSerNo>2</ALNSerNo><Provis>WithTotal</Provis>",
                              "<Provis>WithTotal</Provis><ALNGroupNo>3</ALNGroupNo><ALNSerNo>2</ALNSerNo>"),
                     83, "ausschreibung.x83"),
                 "ALNGroupNo"));
    EXPECT_TRUE(mentions(lv::testing::gaebXmlSchemaFaults(replaced(tender, "<OutlCompl>AllTxt</OutlCompl>", ""), 83,
                                                          "ausschreibung.x83"),
                         "BoQBkdn"));
}

// The workbook shows the bill's date as the tender gives it.
TEST(Examples, Gaeb90TenderDateInTheWorkbook) {
    lvtest::Conv c;
    c.go(example("ausschreibung.d83"));
    EXPECT_EQ(c.text(3, 1), "LV-Datum:");
    EXPECT_EQ(c.text(3, 2), "14.03.25");
}

}  // namespace
