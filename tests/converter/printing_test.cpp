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
    const std::string allSheets =
        file(std::vector<std::string>{Rec("T0"), Rec("T1").at(3, "Es gilt die VOB/B.")} + head("83", "1122PPPPI") +
             std::vector<std::string>{rec11("01"), rec12("Rohbau"), rec26("Hinweis"),
                                      rec21("01000010", "NNN", "00000001000", "St"), rec31("01"), "ZZ kaputt"});
    struct Case {
        const char* name;
        std::string source;  // a file of examples/, or the bytes of a fixture
        bool fixture;
        std::vector<std::string> sheets;
    } cases[] = {
        {"lv.d83", allSheets, true, {"Regelungen", "Fehlerhafte Zeilen", "Hinweistext", "Teilsummen", "Positionsteil"}},
        {"ausschreibung.d83",
         examples + "ausschreibung.d83",
         false,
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
        o.exportNotes = o.logFaultyLines = o.subtotalSheet = true;
        o.outputPath = dir.file("mappe.xlsx");
        lv::ConverterRun run(dlg, o);
        const lv::RunResult result = run.run(input);
        ASSERT_EQ(result.savedPath, o.outputPath) << c.name;
        const Printed p = paperOfEverySheet(result.savedPath);
        EXPECT_EQ(p.sheets, c.sheets) << c.name;
        EXPECT_EQ(p.paper, std::vector<std::string>(c.sheets.size(), "9")) << c.name;
    }
}

// Nothing is cut off at the paper's edge: on every sheet of every reader's
// workbook the printed columns fit the page's width at the page's scale, or
// the sheet is scaled to one page wide with its widest column wrapping; the
// text columns of "Positionsteil" wrap, so a heading longer than its column
// stays within the printed columns.
TEST(Printing, EveryLineStaysWithinThePage) {
    const std::string examples = std::string(LV_SOURCE_DIR) + "/examples/";
    for (const char* name : {"ausschreibung.d83", "ausschreibung.p83", "ausschreibung.x83"}) {
        for (const bool calc : {true, false}) {
            lv::testing::TempDir dir("lv-printing");
            const std::string input = dir.file(name);
            std::ofstream(input, std::ios::binary) << lv::readFile(examples + name);
            lv::RecordingDialogs dlg;
            dlg.defaultAnswer = true;
            lv::ConverterOptions o;
            o.exportNotes = o.logFaultyLines = o.subtotalSheet = true;
            o.calculationColumns = calc;
            o.outputPath = dir.file("mappe.xlsx");
            lv::ConverterRun run(dlg, o);
            ASSERT_EQ(run.run(input).savedPath, o.outputPath) << name;
            lv::xl::Workbook& wb = *run.workbook();
            for (int i = 1; i <= wb.sheetCount(); ++i) {
                lv::xl::Worksheet& ws = wb.sheet(i);
                const lv::xl::PageSetup& ps = ws.pageSetup();
                const bool positions = ws.name() == "Positionsteil";
                const int last = positions ? 6 : ws.usedRange().lastCol;  // print area A:F
                double printed = 0;
                for (int c = 1; c <= last; ++c)
                    printed += lv::ConverterLayout::printedColumnWidth(ps, ws.columnWidth(c));
                const double page = lv::ConverterLayout::printableWidth(ps);
                if (positions) {
                    EXPECT_LE(printed, page) << name << " " << ws.name();
                    ASSERT_NE(ws.columnStyle(2), nullptr);
                    EXPECT_TRUE(ws.columnStyle(2)->wrapText) << name;
                } else {
                    EXPECT_EQ(ps.fitToWidth, 1) << name << " " << ws.name();
                    EXPECT_EQ(ps.fitToHeight, 0) << name << " " << ws.name();
                    // what the scaling has to do is small: the widest column wraps instead
                    EXPECT_LE(printed, 1.25 * page) << name << " " << ws.name();
                }
            }
        }
    }
}

// The widest column of a sheet that prints wider than its page is narrowed
// to what the others leave, to no less than half its width, and wraps.
TEST(Printing, TheWidestColumnIsNarrowedToThePageAndWraps) {
    struct Case {
        std::vector<double> widths;  // autofitted, from column A
        int orientation;
        std::vector<double> printed;
        int wrapped;  // column that wraps, 0 none
    } cases[] = {
        {{141}, lv::xl::xlPortrait, {91}, 1},          // the notes line of the GAEB 2000 example
        {{90}, lv::xl::xlPortrait, {90}, 0},           // fits as it is
        {{250}, lv::xl::xlPortrait, {126}, 1},         // two lines at most
        {{120, 15}, lv::xl::xlPortrait, {75, 15}, 1},  // "Teilsummen": label and value
        {{20, 150, 12}, lv::xl::xlLandscape, {20, 104, 12}, 2},
        {{8, 9}, lv::xl::xlPortrait, {8, 9}, 0},
    };
    for (const Case& c : cases) {
        lv::RecordingDialogs dlg;
        lv::ConverterOptions opt;
        lv::xl::Workbook wb;
        lv::ConverterLayout L{wb, dlg, opt};
        lv::xl::Worksheet& ws = L.namePositionsteil();
        ws.pageSetup().orientation = c.orientation;
        for (std::size_t k = 0; k < c.widths.size(); ++k) {
            const int col = static_cast<int>(k) + 1;
            ws.setText(1, col, "x");
            const std::string name = lv::xl::columnName(col);
            ws.columns(name + ":" + name).columnWidth(c.widths[k]);
        }
        L.printWithinPage(ws);
        for (std::size_t k = 0; k < c.widths.size(); ++k) {
            const int col = static_cast<int>(k) + 1;
            EXPECT_EQ(ws.columnWidth(col), c.printed[k]) << c.widths[0] << " column " << col;
            const lv::xl::Style* st = ws.columnStyle(col);
            EXPECT_EQ(st && st->wrapText, col == c.wrapped) << c.widths[0] << " column " << col;
        }
        EXPECT_EQ(ws.pageSetup().fitToWidth, 1);
        EXPECT_EQ(ws.pageSetup().fitToHeight, 0);
    }
}
