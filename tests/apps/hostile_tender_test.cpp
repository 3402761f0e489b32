// Tenders with characters no file may hold in their header fields and
// position texts (control characters; U+FFFE and U+FFFF from RTF's \u-1?
// and XML's &#xFFFF;) and with IDs longer than a document property:
// converted and saved, the workbook remembers the tender as the filter left
// it, every property reads back as written, and the bids priced from it in
// every format carry no control character (the .x84 well-formed, with the
// tender's IDs).
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "converter/detection.hpp"
#include "converter/reader.hpp"
#include "converter/run.hpp"
#include "generator/d84/d84_writer.hpp"
#include "generator/p84/p84_writer.hpp"
#include "generator/position_table.hpp"
#include "generator/writer_support.hpp"
#include "generator/x84/x84_writer.hpp"
#include "platform/file_text.hpp"
#include "spreadsheet/formula.hpp"
#include "spreadsheet/tender_properties.hpp"
#include "spreadsheet/xlsx_package.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/well_formed.hpp"
#include "ui/dialogs.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kFFFD = "\uFFFD";

struct Tender {
    const char* file;
    std::string project, client;
    std::map<std::string, std::string> ids;  // some of the tender's IDs
};

const Tender kTenders[] = {
    {"steuerzeichen.d83", "Kita " + kFFFD + " Sonnenschein", "Stadt" + kFFFD + "Nord", {}},
    {"steuerzeichen.p83", "Kita " + kFFFD + " Sonnenschein", "Stadt" + kFFFD + "Nord", {}},
    {"steuerzeichen.x83",
     "Kita " + kFFFD + " Sonnenblume",
     "Stadt " + kFFFD + "Nord",
     {{"01.", "C_" + std::string(400, 'b')}, {"01.0010", "I_" + std::string(298, 'a')}, {"01.0020", "I2"}}},
};

std::map<std::string, std::string> zipParts(const std::string& path) {
    std::map<std::string, std::string> parts;
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) return parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) continue;
        std::string bytes;
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
        zip_fclose(f);
        parts[zip_get_name(z, static_cast<zip_uint64_t>(i), 0)] = std::move(bytes);
    }
    zip_discard(z);
    return parts;
}

struct Converted {
    lv::testing::TempDir dir{"lvtest-hostile"};
    std::string workbook;
    explicit Converted(const Tender& t) {
        const std::string input = dir.file(t.file);
        fs::copy_file(fs::path(LV_TEST_DATA) / "hostile" / t.file, input);
        lv::RecordingDialogs dialogs;
        lv::ConverterRun run(dialogs, lv::ConverterOptions{});
        const lv::RunResult done = run.run(input);
        EXPECT_NE(done.outcome, lv::RunResult::Outcome::NothingWritten) << ::testing::PrintToString(dialogs.messages());
        workbook = done.savedPath;
    }
};

// The bytes below 0x20 other than the CR LF closing each line.
std::string strayControls(const std::string& data) {
    std::string found;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x20) continue;
        if (data.compare(i, 2, "\r\n") == 0) {
            ++i;
            continue;
        }
        found += std::to_string(static_cast<int>(data[i])) + "@" + std::to_string(i) + " ";
    }
    return found;
}

TEST(HostileTenders, TheWorkbookRemembersTheTenderAsTheFilterLeftIt) {
    for (const Tender& t : kTenders) {
        SCOPED_TRACE(t.file);
        Converted c(t);
        ASSERT_FALSE(c.workbook.empty());
        const auto parts = zipParts(c.workbook);
        ASSERT_TRUE(parts.count("docProps/custom.xml"));
        EXPECT_EQ(lv::testing::xmlFault(parts.at("docProps/custom.xml")), "");
        lv::xl::Package pkg(c.workbook, lv::xl::kMaxUncompressedBytes);
        const std::map<std::string, std::string> read = lv::xl::readCustomProperties(pkg);
        for (const auto& [name, value] : read) EXPECT_TRUE(lv::isFileText(value)) << name;
        // The facts read, written again, are the very properties of the file.
        const lv::TenderFacts facts = lv::xl::readTenderFacts(c.workbook);
        std::map<std::string, std::string> again;
        for (const auto& [name, value] : lv::xl::tenderProperties(facts)) again[name] = value;
        EXPECT_EQ(again, read);
        EXPECT_EQ(facts.projectName, t.project);
        EXPECT_EQ(facts.client, t.client);
        for (const auto& [number, id] : t.ids)
            EXPECT_EQ(facts.ids.count(number) ? facts.ids.at(number) : "<none>", id) << number;
    }
}

// Fails until the workbook writer passes every text through the filter:
// U+FFFF and U+FFFE from the GAEB 2000 and XML tenders reach the sheet raw.
TEST(HostileTenders, EveryPartOfTheWorkbookIsWellFormed) {
    for (const Tender& t : kTenders) {
        SCOPED_TRACE(t.file);
        Converted c(t);
        ASSERT_FALSE(c.workbook.empty());
        for (const auto& [name, bytes] : zipParts(c.workbook)) {
            if (name.size() < 4 || (name.substr(name.size() - 4) != ".xml" && name.substr(name.size() - 5) != ".rels"))
                continue;
            EXPECT_EQ(lv::testing::xmlFault(bytes), "") << name;
        }
    }
}

TEST(HostileTenders, TheBidsFromThePricedWorkbookHoldNoControlCharacter) {
    for (const Tender& t : kTenders) {
        SCOPED_TRACE(t.file);
        // The tender read into a workbook in memory (the saved sheets can only
        // be read back once the workbook writer filters them), its facts
        // taken from the saved file.
        lv::RecordingDialogs readDialogs;
        std::ifstream in(fs::path(LV_TEST_DATA) / "hostile" / t.file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        lv::Detection d = lv::detectBytes(bytes.str(), readDialogs);
        auto reader = lv::makeReader(d.InputKind, lv::ReaderInput{t.file, std::move(d.bytes), {}}, readDialogs);
        ASSERT_TRUE(reader);
        lv::xl::Workbook wb;
        EXPECT_NE(reader->read(wb, readDialogs, lv::ConverterOptions{}), lv::ReaderEnd::NothingWritten)
            << ::testing::PrintToString(readDialogs.messages());
        lv::testing::TempDir dir("lvtest-hostile");
        const std::string saved = dir.file("mappe.xlsx");
        lv::xl::saveXlsx(wb, saved);
        lv::xl::Worksheet& ws = wb.sheet("Positionsteil");
        // A price for every position (a row with a quantity).
        std::string first;
        for (int r = 8; r <= ws.lastRow(); ++r) {
            if (ws.cell(r, 3).value.type != lv::xl::ValueType::Number) continue;
            ws.setNumber(r, 5, 10.5);
            if (first.empty()) first = ws.cell(r, 1).value.text;
        }
        ASSERT_FALSE(first.empty());
        lv::xl::evaluateFormulas(wb);
        const lv::RegionalSettings rs = lv::RegionalSettings::german();
        lv::PositionTable table;
        lv::loadFromWorksheet(table, ws, rs);
        lv::BidSettings s = lv::testing::defaultSettings();
        s.Tender = lv::xl::readTenderFacts(saved);
        EXPECT_EQ(s.Tender.projectName, t.project);
        s.TenderName = s.Tender.projectName;
        s.ClientName = s.Tender.client;
        ::setenv("SOURCE_DATE_EPOCH", "1797249600", 1);
        lv::RecordingDialogs dialogs;
        lv::gen::StringSink d84, p84, x84;
        lv::d84::D84Writer(s, rs, dialogs, d84).run(table, first, lv::testing::kNoon14Dec2026);
        lv::p84::P84Writer(s, rs, dialogs, p84).run(table, first, lv::testing::kNoon14Dec2026);
        lv::x84::X84Writer(s, rs, dialogs, x84).run(table, first, lv::testing::kNoon14Dec2026);
        ::unsetenv("SOURCE_DATE_EPOCH");
        EXPECT_EQ(strayControls(d84.data), "");
        EXPECT_EQ(strayControls(p84.data), "");
        EXPECT_NE(d84.data.find("Kita ? Sonne"), std::string::npos) << d84.data;
        EXPECT_NE(p84.data.find("Kita ? Sonne"), std::string::npos) << p84.data;
        EXPECT_TRUE(lv::isFileText(x84.data));
        EXPECT_EQ(lv::testing::xmlFault(x84.data), "");
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(x84.data.c_str()));
        EXPECT_EQ(doc.child("GAEB").child("PrjInfo").child("NamePrj").text().get(), t.project);
        // The tender's own IDs, however long, not invented ones.
        std::map<std::string, std::string> ids;
        for (auto n : doc.select_nodes("//Item | //BoQCtgy"))
            ids[n.node().attribute("RNoPart").value()] = n.node().attribute("ID").value();
        for (const auto& [number, id] : t.ids) {
            const std::string part = number.substr(number.rfind('.', number.size() - 2) + 1);
            EXPECT_EQ(ids[part.back() == '.' ? part.substr(0, part.size() - 1) : part], id) << number;
        }
        EXPECT_EQ(dialogs.messages(), std::vector<std::string>{});
    }
}

}  // namespace
