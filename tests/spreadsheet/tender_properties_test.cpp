// The tender facts as custom document properties: encoded, saved with the
// workbook, read back, and nothing of it on a sheet.
#include "spreadsheet/tender_properties.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <filesystem>

#include "platform/codepage.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace lv;
using T = BreakdownLevel::Type;

// Builds a filled-in set of facts whose id list grows with items. Ids fall into groups of a
// hundred: 250 items give the groups 1.1. to 1.3., so 3 group ids, 250 item ids and the fixed one
// below make 254.
TenderFacts xmlTender(int items) {
    TenderFacts f;
    f.format = "GAEBXML";
    f.phase = "83";
    f.xmlVersion = "3.2";
    f.xmlNamespace = "http://www.gaeb.de/GAEB_DA_XML/DA83/3.2";
    // The labels deliberately hold semicolon, comma, equals and percent signs. The first two also
    // separate the fields and levels of the stored breakdown, so the labels survive only if they
    // are escaped.
    f.breakdown = {{T::Lot, 1, true, "Los"}, {T::BoQLevel, 2, false, "Titel; Abschnitt, 50% = Hälfte"},
                   {T::Item, 4, true, {}}, {T::Index, 1, false, {}}};
    f.projectName = "Kita Nord";
    f.projectLabel = "Neubau; Kita = Nord, 100%";
    f.billName = "LV 1";
    f.billLabel = "Rohbau";
    f.billId = "BoQ_7";
    f.currency = "EUR";
    f.currencyLabel = "Euro";
    f.client = "Stadt Musterstadt";
    for (int i = 0; i < items; ++i) {
        const std::string n = std::to_string(i / 100 + 1);
        f.ids["1." + n + "."] = "C-" + n;
        // An entry such as 1.1.1000=... takes about 46 characters with its separators, so 250
        // items come to roughly 11,500 characters of ids, and each property value must still keep
        // to the length limit.
        f.ids["1." + n + "." + std::to_string(1000 + i)] = "a1b2c3d4-e5f6-4a7b-8c9d-" + std::to_string(100000000000 + i);
    }
    // Present even with zero items, and outside the generated groups, so it replaces none of their
    // keys.
    f.ids["1.99.9999"] = "ID;mit=Sonder,zeichen%";
    return f;
}

TEST(TenderProperties, EveryFactComesBackFromTheProperties) {
    for (int items : {0, 1, 3, 250}) {
        const TenderFacts f = xmlTender(items);
        const auto props = xl::tenderProperties(f);
        std::map<std::string, std::string> map;
        for (const auto& [name, value] : props) {
            // rfind with start position 0 can match only at the very beginning, which makes it a
            // prefix test.
            EXPECT_EQ(name.rfind("lvtab.", 0), 0u) << name;
            EXPECT_LE(utf8Length(value), xl::kMaxPropertyChars) << name;
            EXPECT_FALSE(value.empty()) << name;
            // emplace refuses a name already present. A repeated name would drop part of the facts
            // here, before they are decoded.
            EXPECT_TRUE(map.emplace(name, value).second) << name;
        }
        EXPECT_EQ(xl::tenderFactsFrom(map), f) << items;
    }
    // A workbook that knows nothing says nothing.
    EXPECT_TRUE(xl::tenderProperties(TenderFacts{}).empty());
    // Properties under foreign names must not make the facts count as known.
    EXPECT_FALSE(xl::tenderFactsFrom({{"Autor", "x"}}).known());
}

TEST(TenderProperties, TheOrderAndFormOfTheProperties) {
    TenderFacts f;
    f.format = "GAEB90";
    f.phase = "83";
    f.client = "Stadt";
    f.breakdown = {{T::BoQLevel, 2, true, {}}, {T::Item, 4, true, {}}};
    f.ids = {{"01.", "A"}, {"01.0010", "B"}};
    using P = std::pair<std::string, std::string>;
    // Comparing vectors pins the order as well as the text. Fields left unset, such as the
    // currency, yield no entry, and a level without a label ends after Yes or No with no trailing
    // comma.
    EXPECT_EQ(xl::tenderProperties(f), (std::vector<P>{{"lvtab.Format", "GAEB90"},
                                                   {"lvtab.Phase", "83"},
                                                   {"lvtab.Client", "Stadt"},
                                                   {"lvtab.Breakdown", "BoQLevel,2,Yes;Item,4,Yes"},
                                                   {"lvtab.Ids.1", "01.=A;01.0010=B"}}));
}

// Returns the unpacked bytes of one entry. Failures come back as marker texts, so a test can also
// expect an entry to be absent.
std::string zipEntry(const std::string& path, const std::string& name) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) return "<no zip>";
    zip_file_t* file = zip_fopen(z, name.c_str(), 0);
    std::string out;
    if (file) {
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(file, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        zip_fclose(file);
    } else {
        out = "<no entry>";
    }
    // Closes the archive without writing anything back.
    zip_discard(z);
    return out;
}

// Gives each test its own temporary directory, removed with its contents afterwards.
struct SavedWorkbook : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lv_tender_XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the string's writable
        // buffer, and tmpl then holds the real path.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    // The cells are the same on each call, so two saved files can differ only through their facts
    // and name.
    std::string save(const TenderFacts& facts, const std::string& name) {
        xl::Workbook wb;
        wb.sheet(1).setName("Positionsteil");
        wb.sheet(1).setText(1, 1, "Projektname:");
        wb.sheet(1).setText(8, 1, "1.01.1000");
        wb.setTenderFacts(facts);
        const std::string path = (dir / name).string();
        xl::saveXlsx(wb, path);
        return path;
    }
};

TEST_F(SavedWorkbook, TheFactsTravelWithTheFileAndStayOffTheSheets) {
    const TenderFacts facts = xmlTender(250);
    const std::string with = save(facts, "mit.xlsx");
    const std::string without = save(TenderFacts{}, "ohne.xlsx");
    // Both ways back are checked: reading the facts alone and loading the whole workbook.
    EXPECT_EQ(xl::readTenderFacts(with), facts);
    EXPECT_EQ(xl::readXlsx(with).tenderFacts(), facts);
    EXPECT_FALSE(xl::readTenderFacts(without).known());
    EXPECT_EQ(zipEntry(without, "docProps/custom.xml"), "<no entry>");
    EXPECT_NE(zipEntry(with, "docProps/custom.xml").find("name=\"lvtab.Format\""), std::string::npos);
    // The sheets are the same bytes with or without the facts.
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/workbook.xml", "xl/sharedStrings.xml", "xl/styles.xml"})
        EXPECT_EQ(zipEntry(with, part), zipEntry(without, part)) << part;
}

}  // namespace
