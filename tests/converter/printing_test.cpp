// Printing: every sheet of a converted workbook prints on A4, as the saved
// package says, whichever reader wrote it.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "converter/run.hpp"
#include "gaeb90_fixture.hpp"
#include "platform/files.hpp"
#include "spreadsheet/xlsx_package.hpp"
#include "support/temp_dir.hpp"

using namespace lvtest;

namespace {

struct Printed {
    std::vector<std::string> sheets;  // sheet names, tab order
    std::vector<std::string> paper;   // each sheet part's paperSize ("" when none)
};

// The paper size of every worksheet part of the saved package, in the
// workbook's sheet order.
Printed paperOfEverySheet(const std::string& xlsx) {
    lv::xl::Package pkg(xlsx, 1u << 30);
    pugi::xml_document book, rels;
    lv::xl::parsePart(pkg, "xl/workbook.xml", book);
    lv::xl::parsePart(pkg, "xl/_rels/workbook.xml.rels", rels);
    Printed p;
    for (pugi::xml_node s : book.document_element().child("sheets").children("sheet")) {
        p.sheets.push_back(s.attribute("name").value());
        const std::string id = s.attribute("r:id").value();
        std::string target;
        for (pugi::xml_node r : rels.document_element().children("Relationship"))
            if (id == r.attribute("Id").value()) target = r.attribute("Target").value();
        pugi::xml_document sheet;
        lv::xl::parsePart(pkg, target.rfind("/", 0) == 0 ? target.substr(1) : "xl/" + target, sheet);
        p.paper.push_back(sheet.document_element().child("pageSetup").attribute("paperSize").value());
    }
    return p;
}

}  // namespace

TEST(Printing, EverySheetOfAConvertedWorkbookIsA4) {
    const std::string examples = std::string(LV_SOURCE_DIR) + "/examples/";
    // A GAEB 90 tender with contract rules, notes, a subtotal and a defective
    // line gives all five sheets.
    const std::string allSheets = file(
        std::vector<std::string>{Rec("T0"), Rec("T1").at(3, "Es gilt die VOB/B.")} + head("83", "1122PPPPI") +
        std::vector<std::string>{rec11("01"), rec12("Rohbau"), rec26("Hinweis"),
                                 rec21("01000010", "NNN", "00000001000", "St"), rec31("01"), "ZZ kaputt"});
    struct Case {
        const char* name;
        std::string source;  // a file of examples/, or the bytes of a fixture
        bool fixture;
        std::vector<std::string> sheets;
    } cases[] = {
        {"lv.d83", allSheets, true,
         {"Regelungen", "Fehlerhafte Zeilen", "Hinweistext", "Teilsummen", "Positionsteil"}},
        {"ausschreibung.d83", examples + "ausschreibung.d83", false,
         {"Regelungen", "Hinweistext", "Teilsummen", "Positionsteil"}},
        {"ausschreibung.p83", examples + "ausschreibung.p83", false, {"Hinweistext", "Teilsummen", "Positionsteil"}},
        {"ausschreibung.x83", examples + "ausschreibung.x83", false, {"Hinweistext", "Teilsummen", "Positionsteil"}},
    };
    for (const Case& c : cases) {
        lv::testing::TempDir dir("lv-printing");
        const std::string input = dir.file(c.name);
        std::ofstream(input, std::ios::binary) << (c.fixture ? c.source : lv::readFile(c.source));
        lv::RecordingDialogs dlg;
        dlg.defaultAnswer = true;  // export the contract rules
        lv::ConverterOptions o;
        o.CheckBox1 = o.CheckBox2 = o.CheckBox4 = true;
        o.outputPath = dir.file("mappe.xlsx");
        lv::ConverterRun run(dlg, o);
        const lv::RunResult result = run.Button1Click(input);
        ASSERT_EQ(result.savedPath, o.outputPath) << c.name;
        const Printed p = paperOfEverySheet(result.savedPath);
        EXPECT_EQ(p.sheets, c.sheets) << c.name;
        EXPECT_EQ(p.paper, std::vector<std::string>(c.sheets.size(), "9")) << c.name;
    }
}
