// The tender facts as custom document properties: encoded, saved with the
// workbook, read back, and nothing of it on a sheet.
#include "spreadsheet/tender_properties.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <filesystem>

#include "platform/codepage.hpp"
#include "platform/file_text.hpp"
#include "spreadsheet/xlsx_package.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "support/well_formed.hpp"
#include "spreadsheet/xlsx_writer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace lv;
using T = BreakdownLevel::Type;

TenderFacts xmlTender(int items) {
    TenderFacts f;
    f.format = "GAEBXML";
    f.phase = "83";
    f.xmlVersion = "3.2";
    f.xmlNamespace = "http://www.gaeb.de/GAEB_DA_XML/DA83/3.2";
    f.breakdown = {{T::Lot, 1, true, "Los"},
                   {T::BoQLevel, 2, false, "Titel; Abschnitt, 50% = Hälfte"},
                   {T::Item, 4, true, {}},
                   {T::Index, 1, false, {}}};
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
        f.ids["1." + n + "." + std::to_string(1000 + i)] =
            "a1b2c3d4-e5f6-4a7b-8c9d-" + std::to_string(100000000000 + i);
    }
    f.ids["1.99.9999"] = "ID;mit=Sonder,zeichen%";
    return f;
}

TEST(TenderProperties, ComponentsAndComplementIdsComeBack) {
    TenderFacts f = xmlTender(2);
    f.upComponents = {"Lohn", "Stoffe; Material", "Geräte = 100%", "Sonstiges"};
    f.complementIds["1.1.1000#1"] = "4f1a2b3c-0000-4000-8000-00000000c0de";
    f.complementIds["1.1.1001#12"] = "ID;mit=Zeichen";
    const auto props = xl::tenderProperties(f);
    std::map<std::string, std::string> map(props.begin(), props.end());
    EXPECT_EQ(map.at("lvtab.UPComps.1"), "Lohn;Stoffe%3B Material;Geräte %3D 100%25;Sonstiges");
    EXPECT_EQ(xl::tenderFactsFrom(map), f);
    // without them, no such property is written
    const auto plain = xl::tenderProperties(xmlTender(2));
    for (const auto& [name, value] : plain) {
        EXPECT_EQ(name.find("UPComps"), std::string::npos) << name;
        EXPECT_EQ(name.find("ComplementIds"), std::string::npos) << name;
    }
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

// A fact of blanks only, with blanks around it, with line ends, with
// characters no file may hold, longer than a property: what the properties
// say is what a reader of the saved file reads, and the facts come back as
// the filter left them.
TEST_F(SavedWorkbook, HostileFactsReadBackAsTheFilterLeftThem) {
    const std::string ffff = "\xEF\xBF\xBF", fffe = "\xEF\xBF\xBE", fffd = "\uFFFD";
    struct Case {
        std::string fact, remembered;
    } cases[] = {
        {"Kita \x01 Sonnenschein", "Kita " + fffd + " Sonnenschein"},
        {"Kita \x1F\x0B\x0C" + ffff + fffe + " Nord\xC3", "Kita " + fffd + fffd + fffd + fffd + fffd + " Nord" + fffd},
        {"   ", "   "},
        {"  Kita  ", "  Kita  "},
        {"Zeile 1\r\nZeile 2\rZeile 3\nEnde\t", "Zeile 1\nZeile 2\nZeile 3\nEnde\t"},
        {"<a href=\"x\">&amp;]]></a> & 'b'", "<a href=\"x\">&amp;]]></a> & 'b'"},
        {"_x0001_ bleibt stehen", "_x0001_ bleibt stehen"},
        {std::string(300, 'x'), std::string(255, 'x')},
        {std::string(250, 'x') + "\x01\x01\x01\x01\x01\x01\x01\x01",
         std::string(250, 'x') + fffd + fffd + fffd + fffd + fffd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fact);
        TenderFacts f = xmlTender(3);
        f.projectName = c.fact;
        f.client = c.fact;
        f.breakdown[1].label = c.fact;
        f.ids["1.1.1000"] = c.fact;
        f.ids[c.fact + "1.1.1001"] = "Z";
        const std::string path = save(f, "feindlich.xlsx");
        EXPECT_EQ(lv::testing::xmlFault(zipEntry(path, "docProps/custom.xml")), "");
        // Every property as written, and nothing else.
        std::map<std::string, std::string> written;
        for (const auto& [name, value] : xl::tenderProperties(f)) written[name] = value;
        xl::Package pkg(path, xl::kMaxUncompressedBytes);
        EXPECT_EQ(xl::readCustomProperties(pkg), written);
        const TenderFacts back = xl::readTenderFacts(path);
        EXPECT_EQ(back.projectName, c.remembered);
        EXPECT_EQ(back.client, c.remembered);
        // The lists are not cut: their entries keep what the filter left
        // (CR included) however long they are.
        std::string filtered = fileText(c.fact);
        EXPECT_EQ(back.breakdown.at(1).label, filtered);
        EXPECT_EQ(back.ids.at("1.1.1000"), filtered);
        EXPECT_EQ(back.ids.at(filtered + "1.1.1001"), "Z");
        EXPECT_EQ(back.breakdown.size(), f.breakdown.size());
        EXPECT_EQ(back.ids.size(), f.ids.size());
    }
}

// IDs and labels of any length: spread over as many properties as they
// need, each at most 255 characters, and back the same.
TEST(TenderProperties, LongIdsAndLabelsComeBackWhole) {
    const std::string eur = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80";
    for (std::size_t length : {254u, 255u, 256u, 257u, 300u, 509u, 510u, 511u, 2000u}) {
        for (const std::string& unit : {std::string("x"), std::string(";"), std::string("%"), eur, smile,
                                        std::string("a=") + eur + "," + smile + "%;"}) {
            TenderFacts f = xmlTender(2);
            std::string id;
            while (utf8Length(id) < length) id += unit;
            f.ids["1.1.1000"] = id;
            f.ids["1.1." + id] = id + "2";
            f.ids["1.2."] = "kurz";
            f.breakdown = {};
            for (int level = 0; level < 7; ++level)
                f.breakdown.push_back({T::BoQLevel, level + 1, level % 2 == 0, id.substr(0, 40 * unit.size())});
            std::map<std::string, std::string> map;
            for (const auto& [name, value] : xl::tenderProperties(f)) {
                EXPECT_LE(utf8Length(value), xl::kMaxPropertyChars) << name;
                EXPECT_TRUE(isValidUtf8(value)) << name;
                EXPECT_TRUE(map.emplace(name, value).second) << name;
            }
            EXPECT_EQ(xl::tenderFactsFrom(map), f) << length << " " << unit;
        }
    }
}

TEST_F(SavedWorkbook, AnItemIdOf300CharactersIsSavedAndReadBack) {
    TenderFacts f = xmlTender(250);
    f.ids["1.1.1005"] = "I_" + std::string(298, 'a');
    f.ids["1.3."] = "C_" + std::string(1000, 'b');
    // Pieces of at most 255 characters, not bytes, cut between characters.
    std::string euros, smiles;
    for (int i = 0; i < 300; ++i) euros += "\xE2\x82\xAC";
    for (int i = 0; i < 600; ++i) smiles += "\xF0\x9F\x98\x80";
    f.ids["1.1.1006"] = euros;
    f.ids["1.1.1007"] = "x" + smiles;
    const std::string path = save(f, "lang.xlsx");
    EXPECT_EQ(xl::readTenderFacts(path), f);
    EXPECT_EQ(xl::readXlsx(path).tenderFacts(), f);
}

// Workbooks saved before long entries were spread keep reading as before;
// a property ending in a bare "%" goes on in the next one.
TEST(TenderProperties, EarlierListsReadAsBeforeAndABarePercentContinues) {
    const TenderFacts f = xl::tenderFactsFrom({{"lvtab.Format", "GAEBXML"},
                                               {"lvtab.Breakdown", "BoQLevel,2,Yes,Titel%3B 50%25;Item,4,No"},
                                               {"lvtab.Ids.1", "01.=A;01.0010=B%3D"},
                                               {"lvtab.Ids.2", "01.0020=C%"},
                                               {"lvtab.Ids.3", "D;01.0030=E"}});
    EXPECT_EQ(f.breakdown,
              (std::vector<BreakdownLevel>{{T::BoQLevel, 2, true, "Titel; 50%"}, {T::Item, 4, false, {}}}));
    // Ids.2 ends in a bare '%': its entry goes on in Ids.3.
    EXPECT_EQ(f.ids, (std::map<std::string, std::string>{
                         {"01.", "A"}, {"01.0010", "B="}, {"01.0020", "CD"}, {"01.0030", "E"}}));
}

}  // namespace
