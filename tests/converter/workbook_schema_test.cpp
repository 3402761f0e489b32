// Every part of the workbooks lvtab writes validates against the published
// ISO/IEC 29500 schemas: each example with every option, and tenders whose
// header fields and texts carry characters XML forbids. lvtab runs as a
// program in the test's own environment, so the suite's run under another
// locale checks the same workbooks written there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "support/temp_dir.hpp"
#include "support/xml_schema.hpp"

namespace fs = std::filesystem;

namespace {

std::string example(const std::string& name) { return lv::readFile(std::string(LV_SOURCE_DIR) + "/examples/" + name); }

// `text` with its first `from` replaced by `to`; the fixture must contain it.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "fixture lacks " << from;
        return text;
    }
    return text.replace(at, from.size(), to);
}

struct Case {
    std::string name;     // test name and file name of the input
    std::string options;  // lvtab options besides --batch -o
    std::string (*input)();
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " " << c.options; }

const std::string kAll = "--hinweistext --teilsummen --regelungen";

// Characters XML 1.0 forbids, from a header field and from position texts
// of each format.
std::string hostileP83() {
    std::string s = example("ausschreibung.p83");
    s = replaced(s, "[Name]Kita Sonnenschein[end]", "[Name]Kita \x01 Sonnenschein[end]");
    s = replaced(s, "[Kurztext]Baustelleneinrichtung[end]",
                 "[Kurztext]Baustellen\x1b"
                 "einrichtung\x02[end]");
    // U+FFFF and U+FFFE written as RTF Unicode escapes in a long text
    s = replaced(s, "Baustelle einrichten", "Baustelle\\u-1? einrichten\\u-2?");
    return s;
}
std::string hostileX83() {
    std::string s = example("ausschreibung.x83");
    s = replaced(s, "<NamePrj>Kita Sonnenblume</NamePrj>", "<NamePrj>Kita &#x1; Sonnenblume</NamePrj>");
    s = replaced(s, "Oberboden abtragen und seitlich lagern.", "Oberboden&#xFFFF; abtragen&#x1F; und &#xFFFE;lagern.");
    s = replaced(s, "<span>Rohbau</span>", "<span>Roh&#x7;bau</span>");
    return s;
}
std::string hostileD83() {
    std::string s = example("ausschreibung.d83");
    // same record lengths: one byte stands for another
    s = replaced(s, "02Neubau Grundschule", "02Neubau \x01Grundschul");
    s = replaced(s, "25Oberboden abtragen und lagern",
                 "25Oberboden\x1b"
                 "abtragen und\x02lagern");
    s = replaced(s, "01LV Rohbau", "01LV\x7fRohbau");
    return s;
}

std::string d83() { return example("ausschreibung.d83"); }
std::string p83() { return example("ausschreibung.p83"); }
std::string x83() { return example("ausschreibung.x83"); }
std::string x84() { return example("angebot.x84"); }
std::string d84() { return example("angebot.d84"); }
std::string pricedX84() { return example("angebot_bepreist.x84"); }

std::vector<Case> cases() {
    std::vector<Case> v;
    const std::vector<std::pair<std::string, std::string (*)()>> inputs = {
        {"ausschreibung.d83", d83}, {"ausschreibung.p83", p83}, {"ausschreibung.x83", x83},
        {"angebot.x84", x84},       {"angebot.d84", d84},       {"angebot_bepreist.x84", pricedX84}};
    const std::vector<std::pair<std::string, std::string>> options = {
        {"alle", kAll},
        {"ohne_kalkulationsspalten", kAll + " --ohne-kalkulationsspalten"},
        {"nur_kurztexte", kAll + " --nur-kurztexte --ohne-rundung"},
        {"ohne_optionen", ""},
    };
    for (const auto& [file, input] : inputs)
        for (const auto& [label, opts] : options) v.push_back({file + "/" + label, opts, input});
    for (const auto& [label, opts] : options) {
        v.push_back({"feindlich.p83/" + label, opts, hostileP83});
        v.push_back({"feindlich.x83/" + label, opts, hostileX83});
        v.push_back({"feindlich.d83/" + label, opts, hostileD83});
    }
    return v;
}

class WorkbookSchema : public ::testing::TestWithParam<Case> {};

TEST_P(WorkbookSchema, EveryPartValidates) {
    const Case& c = GetParam();
    lv::testing::TempDir dir("lvschema");
    const std::string inputName = c.name.substr(0, c.name.find('/'));
    const std::string input = dir.write(inputName, c.input());
    const std::string output = dir.file("mappe.xlsx");
    // The environment, locale included, is the test's own.
    const std::string cmd = "'" + std::string(LV_BINARY_DIR) + "/lvtab' --batch " + c.options + " -o '" + output +
                            "' '" + input + "' </dev/null >/dev/null 2>'" + dir.file("stderr.txt") + "'";
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st)) << cmd;
    ASSERT_LE(WEXITSTATUS(st), 1) << lv::readFile(dir.file("stderr.txt"));
    ASSERT_TRUE(fs::exists(output)) << lv::readFile(dir.file("stderr.txt"));
    const std::vector<std::string> faults = lv::testing::workbookSchemaFaults(output);
    EXPECT_EQ(faults, std::vector<std::string>{});
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string n;
    for (char ch : info.param.name) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Examples, WorkbookSchema, ::testing::ValuesIn(cases()), caseName);

// lvbid answers each of these workbooks in GAEB DA XML, with a bidder name
// that carries characters XML forbids: every .x84 validates.
class BidSchema : public ::testing::TestWithParam<Case> {};

TEST_P(BidSchema, TheX84FromTheWorkbookValidates) {
    const Case& c = GetParam();
    lv::testing::TempDir dir("lvschema");
    const std::string input = dir.write(c.name, c.input());
    const std::string book = dir.file("mappe.xlsx"), bid = dir.file("angebot.x84"), err = dir.file("stderr.txt");
    const std::string bin = "'" + std::string(LV_BINARY_DIR) + "/";
    std::string cmd = bin + "lvtab' --batch -o '" + book + "' '" + input + "' </dev/null >/dev/null 2>'" + err + "'";
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) <= 1) << lv::readFile(err);
    cmd = bin + "lvbid' --batch '" + book +
          "' --format x84 --bezeichnung 'Kita \x02' --auftraggeber 'Stadt' --bieter $'Bau \x01 GmbH \x1f' -o '" + bid +
          "' </dev/null >/dev/null 2>'" + err + "'";
    cmd = "bash -c \"" + cmd + "\"";
    st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) <= 1) << cmd << "\n" << lv::readFile(err);
    EXPECT_EQ(lv::testing::x84SchemaFaults(lv::readFile(bid), c.name), std::vector<std::string>{});
}

std::vector<Case> bidCases() {
    return {{"ausschreibung.d83", "", d83},    {"ausschreibung.p83", "", p83},   {"ausschreibung.x83", "", x83},
            {"angebot.x84", "", x84},          {"angebot.d84", "", d84},         {"feindlich.p83", "", hostileP83},
            {"feindlich.x83", "", hostileX83}, {"feindlich.d83", "", hostileD83}};
}

INSTANTIATE_TEST_SUITE_P(Examples, BidSchema, ::testing::ValuesIn(bidCases()), caseName);

// The check itself finds what it must: a part that is not well-formed, a
// part that breaks its schema, and a part no schema is known for.
TEST(WorkbookSchemaCheck, FindsBrokenParts) {
    lv::testing::TempDir dir("lvschema");
    const std::string good = dir.file("gut.xlsx");
    const std::string cmd = "'" + std::string(LV_BINARY_DIR) + "/lvtab' --batch -o '" + good + "' '" +
                            dir.write("lv.p83", example("ausschreibung.p83")) + "' </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_EQ(lv::testing::workbookSchemaFaults(good), std::vector<std::string>{});

    const std::string ns = "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
    const std::string vt = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
    auto custom = [&](const std::string& value) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Properties xmlns=\"" + ns + "\" xmlns:vt=\"" + vt +
               "\"><property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"P\">" + value +
               "</property></Properties>";
    };
    struct Broken {
        std::string part, content, fault;
    };
    const std::vector<Broken> broken = {
        {"docProps/custom.xml", custom("<vt:lpwstr>Kita \x01 Sonne</vt:lpwstr>"), "docProps/custom.xml:2"},
        {"docProps/custom.xml", custom("<vt:lpwstr>a</vt:lpwstr><vt:lpwstr>b</vt:lpwstr>"), "docProps/custom.xml:2"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">"
         "<c r=\"A1\"><v>1</v></c></row></sheetData><pageMargins left=\"0,75\" right=\"0.7\" top=\"0.75\" "
         "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>",
         "xl/worksheets/sheet1.xml:1"},
        {"xl/media/extra.xml", "<a/>", "xl/media/extra.xml: no schema known"},
    };
    for (const auto& b : broken) {
        const std::string path = dir.file("kaputt.xlsx");
        fs::copy_file(good, path, fs::copy_options::overwrite_existing);
        int err = 0;
        zip_t* z = zip_open(path.c_str(), 0, &err);
        ASSERT_NE(z, nullptr);
        zip_source_t* src = zip_source_buffer(z, b.content.data(), b.content.size(), 0);
        ASSERT_GE(zip_file_add(z, b.part.c_str(), src, ZIP_FL_OVERWRITE), 0);
        ASSERT_EQ(zip_close(z), 0);
        const auto faults = lv::testing::workbookSchemaFaults(path);
        ASSERT_FALSE(faults.empty()) << b.part;
        EXPECT_EQ(faults.front().rfind(b.fault, 0), 0u) << faults.front();
    }
}

}  // namespace
