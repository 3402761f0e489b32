// Saving workbooks: the round trip through our reader compares everything
// the model holds; the package's XML shows what a spreadsheet application
// gets (cached results, error cells, palette colours, page setup).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.hpp"
#include "spreadsheet/formula.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/xml_schema.hpp"

namespace {

namespace fs = std::filesystem;
using namespace lv::xl;

// Returns the unpacked bytes of one package entry. A failure comes back as a marker text instead
// of an exception, so a later search for XML in it finds nothing and the test fails at that check.
std::string zipEntry(const std::string& path, const std::string& name) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) return "<no zip>";
    zip_file_t* f = zip_fopen(z, name.c_str(), 0);
    std::string out;
    if (f) {
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        zip_fclose(f);
    } else {
        out = "<no entry " + name + ">";
    }
    // Frees the archive handle without writing anything back, so looking into the package cannot
    // change the file under test.
    zip_discard(z);
    return out;
}

// The converter's "Positionsteil" in small, with a subtotal sheet in front.
void fillConverterLike(Workbook& wb) {
    Worksheet& pos = wb.sheet(1);
    pos.setName("Positionsteil");
    pos.columns("A:A").numberFormat("@");
    pos.columns("C:C").horizontalAlignment(HAlign::Right).numberFormat("#######0.000");
    pos.columns("E:H").horizontalAlignment(HAlign::Right).numberFormat("#,###,##0.00");
    pos.columns("G:H").fillColorIndex(15);
    pos.columns("E:E").columnWidth(10);
    pos.columns("F:F").columnWidth(12);
    pos.setText(1, 1, "Projektname:");
    pos.setText(1, 2, "Neubau Kindergarten «Sonnenschein» & Co <1>");
    const char* heads[] = {"Ordnungszahl", "Positionstext", "Menge",      "ME",
                           "E-Preis",      "G-Preis",       "Basispreis", "Faktor"};
    for (int c = 1; c <= 8; ++c) pos.setText(7, c, heads[c - 1]);
    Range h = pos.range("A7:H7");
    h.fillColorIndex(36).bold().horizontalAlignment(HAlign::Center);
    h.borderAround(LineStyle::Continuous, BorderWeight::Hairline, 1);
    pos.setText(8, 2, "LV-Gruppe 01 - Erdarbeiten");
    pos.range("B8").fontColor(16711680);
    for (int r = 9; r <= 10; ++r) {
        std::string n = std::to_string(r);
        pos.setText(r, 1, "01.000" + n);
        pos.range("A" + n).bold();
        pos.setText(r, 2, "*** Normalposition, Typ NNN");
        pos.range("B" + n).fontColor(255);
        pos.setNumber(r, 3, r * 1.5);
        pos.setText(r, 4, "m2");
        pos.setFormula(r, 5, "=ROUND($G$" + n + "*$H$" + n + ",2)");
        pos.setFormula(r, 6, "=ROUND($C$" + n + "*$E$" + n + ",2)");
        pos.setNumber(r, 7, 2.675);
        pos.setNumber(r, 8, 1);
        pos.range("G" + n + ":G" + n).fillColorIndex(34).borderAround(LineStyle::Continuous, BorderWeight::Hairline, 1);
        pos.range("H" + n).fillColorIndex(34).borderAround(LineStyle::Continuous, BorderWeight::Hairline, 1);
    }
    pos.setText(11, 2, "Unterbeschreibung 1:");
    pos.range("B11").fontColor(8388736);
    pos.setText(12, 2, "Langtext Zeile");
    pos.rows(12, 13).group();
    pos.rows(13, 13).group();
    // phase 84: a quantity from prices, one without prices
    pos.setNumber(14, 5, 0);
    pos.setNumber(14, 6, 10);
    pos.setFormula(14, 3, "=ROUND($F$14/$E$14,3)");
    pos.setFormula(15, 3, "=MAX(1,2)");  // outside what we compute
    pos.setError(16, 1, "#N/A");
    pos.setBool(16, 2, true);
    PageSetup& ps = pos.pageSetup();
    ps.zoom = 75;
    ps.orientation = xlLandscape;
    ps.printTitleRows = "$7:$7";
    ps.printArea = "$A:$F";
    ps.centerHorizontally = true;
    ps.leftMargin = ps.rightMargin = ps.topMargin = ps.bottomMargin = InchesToPoints(0.393700787401575);
    ps.headerMargin = ps.footerMargin = InchesToPoints(0);
    pos.window().zoom = 80;
    pos.window().splitRow = 7;
    pos.window().splitColumn = 0;
    pos.window().freezePanes = true;
    pos.columns("A:A").columnWidth(20);
    pos.columns("B:B").columnWidth(100);
    pos.columns("C:C").columnWidth(12);
    pos.columns("D:D").columnWidth(8);

    Worksheet& sums = wb.addSheet();
    sums.setName("Teilsummen");
    sums.columns("A:A").numberFormat("@");
    sums.setText(1, 1, "Bezeichnung");
    sums.setText(1, 2, "Wert");
    sums.range("A1:B1").bold().horizontalAlignment(HAlign::Center);
    sums.setText(2, 1, "LV-Gruppe 01 - Erdarbeiten");
    sums.setFormula(2, 2, "=SUM(Positionsteil!$F$9:$F$10)");
    sums.setText(4, 1, "Gesamt");
    sums.setFormula(4, 2, "=ROUND(SUM($B$2:$B$2),2)");
    sums.range("A2:A4").fontColor(16711680);
    sums.columns("A:A").autoFit();
    sums.columns("B:B").horizontalAlignment(HAlign::Right).columnWidth(15).numberFormat("#,###,##0.00");
    sums.range("A2").select();
    wb.selectSheet("Positionsteil");
}

class WriterTest : public lv::testing::TempDirTest {
protected:
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> r;
        for (auto& e : fs::directory_iterator(dir_)) r.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to make comparisons
        // with a fixed list repeatable.
        std::sort(r.begin(), r.end());
        return r;
    }
};

// The walk follows the cells of a, so a has to be the original workbook and b the one read back.
// Expectations are non-fatal: one run reports every differing field with its cell address.
void expectSameCells(const Worksheet& a, const Worksheet& b) {
    SCOPED_TRACE(a.name());
    EXPECT_EQ(a.lastRow(), b.lastRow());
    for (int r = 1; r <= a.lastRow(); ++r) {
        a.forEachCell(r, [&](int c, const CellData& x) {
            CellData y = b.cell(r, c);
            std::string at = a1(r, c);
            // A cell without formula, value or own formatting carries no information, so the file
            // may leave it out and the comparison skips it.
            bool meaningful = !x.formula.empty() || x.value.type != ValueType::Empty || !(*x.style == Style{});
            if (!meaningful) return;
            EXPECT_TRUE(y.exists) << at;
            EXPECT_EQ(x.formula, y.formula) << at;
            EXPECT_EQ(x.value.type, y.value.type) << at;
            EXPECT_EQ(x.value.text, y.value.text) << at;
            // Allows a difference of a few last binary digits, since the file holds numbers as
            // decimal text and an unrounded result may not return exactly.
            EXPECT_DOUBLE_EQ(x.value.number, y.value.number) << at;
            EXPECT_EQ(x.style->numberFormat, y.style->numberFormat) << at;
            EXPECT_EQ(x.style->bold, y.style->bold) << at;
            EXPECT_EQ(x.style->fontColor, y.style->fontColor) << at;
            EXPECT_EQ(x.style->fillIndex, y.style->fillIndex) << at;
            EXPECT_EQ(x.style->align, y.style->align) << at;
            EXPECT_EQ(x.style->left, y.style->left) << at;
            EXPECT_EQ(x.style->right, y.style->right) << at;
            EXPECT_EQ(x.style->top, y.style->top) << at;
            EXPECT_EQ(x.style->bottom, y.style->bottom) << at;
        });
    }
}

}  // namespace

TEST_F(WriterTest, RoundTripKeepsEverything) {
    Workbook wb;
    fillConverterLike(wb);
    std::string path = (dir_ / "Mappe.xlsx").string();
    saveXlsx(wb, path);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"Mappe.xlsx"});  // no temporary file left
    EXPECT_EQ(lv::testing::workbookSchemaFaults(path), std::vector<std::string>{});

    // results were computed before saving
    const Worksheet& pos = wb.sheet("Positionsteil");
    EXPECT_EQ(pos.cell(9, 5).value.number, 2.68);
    EXPECT_EQ(pos.cell(14, 3).value.text, "#DIV/0!");

    ReadOptions opt;
    opt.valuesOnly = false;
    Workbook back = readXlsx(path, opt);
    ASSERT_EQ(back.sheetCount(), 2);
    EXPECT_EQ(back.sheet(1).name(), "Teilsummen");
    EXPECT_EQ(back.sheet(2).name(), "Positionsteil");
    EXPECT_EQ(back.activeIndex(), 2);
    for (int i = 1; i <= 2; ++i) {
        const Worksheet& x = wb.sheet(i);
        const Worksheet& y = back.sheet(i);
        SCOPED_TRACE(x.name());
        expectSameCells(x, y);
        for (int c = 1; c <= 9; ++c) {
            EXPECT_NEAR(x.columnWidth(c), y.columnWidth(c), 0.01) << "column " << c;
            const Style* xs = x.columnStyle(c);
            const Style* ys = y.columnStyle(c);
            EXPECT_EQ(xs == nullptr, ys == nullptr) << "column " << c;
            if (xs && ys) {
                EXPECT_EQ(xs->numberFormat, ys->numberFormat) << "column " << c;
                EXPECT_EQ(xs->fillIndex, ys->fillIndex) << "column " << c;
                EXPECT_EQ(xs->align, ys->align) << "column " << c;
            }
        }
        for (int r = 1; r <= 20; ++r) EXPECT_EQ(x.outlineLevel(r), y.outlineLevel(r)) << "row " << r;
        const PageSetup& p = x.pageSetup();
        const PageSetup& q = y.pageSetup();
        EXPECT_EQ(p.zoom, q.zoom);
        EXPECT_EQ(p.orientation, q.orientation);
        EXPECT_EQ(p.printTitleRows, q.printTitleRows);
        // a print area of whole columns is saved with the sheet's rows
        if (p.printArea == "$A:$F")
            EXPECT_EQ(q.printArea, "$A$1:$F$" + std::to_string(x.lastRow()));
        else
            EXPECT_EQ(p.printArea, q.printArea);
        EXPECT_EQ(p.centerHorizontally, q.centerHorizontally);
        for (auto m : {&PageSetup::leftMargin, &PageSetup::rightMargin, &PageSetup::topMargin, &PageSetup::bottomMargin,
                       &PageSetup::headerMargin, &PageSetup::footerMargin})
            EXPECT_NEAR(p.*m, q.*m, 1e-6);
        EXPECT_EQ(x.window(), y.window());
        EXPECT_EQ(x.selectedCell().row, y.selectedCell().row);
        EXPECT_EQ(x.selectedCell().col, y.selectedCell().col);
    }
}

TEST_F(WriterTest, PackageHoldsResultsErrorsColoursAndLayout) {
    Workbook wb;
    fillConverterLike(wb);
    std::string path = (dir_ / "Mappe.xlsx").string();
    saveXlsx(wb, path);
    std::string sheet = zipEntry(path, "xl/worksheets/sheet2.xml");  // Positionsteil
    std::string styles = zipEntry(path, "xl/styles.xml");
    std::string book = zipEntry(path, "xl/workbook.xml");

    // formulas carry their results; errors are error cells, never numbers
    EXPECT_NE(sheet.find("<f>ROUND($G$9*$H$9,2)</f><v>2.68</v>"), std::string::npos);
    EXPECT_NE(sheet.find("t=\"e\"><f>ROUND($F$14/$E$14,3)</f><v>#DIV/0!</v></c>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("t=\"str\"><f>MAX(1,2)</f><v></v>"), std::string::npos);
    EXPECT_NE(sheet.find("<c r=\"A16\" s=\"" + std::to_string(wb.styleId(*wb.sheet(2).cell(16, 1).style)) +
                         "\" t=\"e\"><v>#N/A</v></c>"),
              std::string::npos);
    EXPECT_NE(sheet.find("<c r=\"B16\" t=\"b\"><v>1</v></c>"), std::string::npos);
    EXPECT_NE(sheet.find("Neubau Kindergarten «Sonnenschein» &amp; Co &lt;1&gt;"), std::string::npos);
    // outline, frozen panes below row 7, zoom, page setup
    EXPECT_NE(sheet.find("<row r=\"13\" outlineLevel=\"2\"/>"), std::string::npos);
    EXPECT_NE(sheet.find("zoomScale=\"80\""), std::string::npos);
    EXPECT_NE(sheet.find("<pane ySplit=\"7\" topLeftCell=\"A8\" activePane=\"bottomLeft\" state=\"frozen\"/>"),
              std::string::npos);
    EXPECT_NE(sheet.find("<printOptions horizontalCentered=\"1\"/>"), std::string::npos);
    EXPECT_NE(sheet.find("<pageMargins left=\"0.393700787401575\" right=\"0.393700787401575\""), std::string::npos)
        << sheet.substr(sheet.find("<pageMargins"));
    EXPECT_NE(sheet.find("orientation=\"landscape\""), std::string::npos);
    EXPECT_NE(sheet.find("scale=\"75\""), std::string::npos);
    EXPECT_NE(book.find(">Positionsteil!$A$1:$F$16</definedName>"), std::string::npos) << book;
    EXPECT_NE(book.find(">Positionsteil!$7:$7</definedName>"), std::string::npos);
    // palette colours and BGR font colours as RGB
    for (const char* rgb : {"FFC0C0C0", "FFFFFF99", "FFCCFFFF", "FFFF0000", "FF0000FF", "FF800080"})
        EXPECT_NE(styles.find(std::string("rgb=\"") + rgb + "\""), std::string::npos) << rgb;
    EXPECT_NE(styles.find("<left style=\"hair\"><color rgb=\"FF000000\"/></left>"), std::string::npos);
    EXPECT_NE(styles.find("formatCode=\"#,###,##0.00\""), std::string::npos);
}

// A wrapping column and a sheet scaled to one page wide reach the package as
// every spreadsheet program reads them.
TEST_F(WriterTest, WrappedTextAndFitToPageWidthReachThePackage) {
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    ws.setName("Hinweistext");
    ws.setText(1, 1, "eine lange Zeile");
    ws.columns("A:A").columnWidth(91).wrapText();
    ws.pageSetup().fitToWidth = 1;
    ws.pageSetup().fitToHeight = 0;
    Worksheet& plain = wb.addSheet();
    plain.setName("Ohne");
    plain.setText(1, 1, "x");
    const std::string path = (dir_ / "Mappe.xlsx").string();
    saveXlsx(wb, path);
    const std::string styles = zipEntry(path, "xl/styles.xml");
    EXPECT_NE(styles.find("wrapText=\"1\""), std::string::npos) << styles;
    // the sheets in package order: "Ohne" was added in front
    const std::string wrapped = zipEntry(path, "xl/worksheets/sheet2.xml");
    EXPECT_NE(wrapped.find("<pageSetUpPr fitToPage=\"1\"/>"), std::string::npos) << wrapped;
    EXPECT_NE(wrapped.find("fitToHeight=\"0\""), std::string::npos) << wrapped;
    EXPECT_EQ(wrapped.find("fitToWidth=\"0\""), std::string::npos) << wrapped;  // 1 is the default
    const std::string other = zipEntry(path, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(other.find("fitToPage"), std::string::npos) << other;
}

TEST_F(WriterTest, ExistingFileIsKeptWithoutReplace) {
    std::string path = (dir_ / "Mappe.xlsx").string();
    std::ofstream(path) << "alt";
    Workbook wb;
    wb.sheet(1).setNumber(1, 1, 1);
    try {
        saveXlsx(wb, path, false);
        ADD_FAILURE() << "no error";
    } catch (const lv::Error& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(lv::readFile(path), "alt");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"Mappe.xlsx"});
    saveXlsx(wb, path, true);
    EXPECT_EQ(readXlsx(path).sheet(1).cell(1, 1).value.number, 1);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"Mappe.xlsx"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IRGRP, 0u) << "plain permissions, not those of a private temporary file";
}

TEST_F(WriterTest, FailuresNameTheFileAndLeaveNothingBehind) {
    Workbook wb;
    // A cell holds at most 32767 characters, so 40000 make the save fail; the message must name
    // both the file and the cell.
    wb.sheet(1).setText(1, 1, std::string(40000, 'x'));  // longer than a cell may hold
    std::string path = (dir_ / "Zu lang.xlsx").string();
    try {
        saveXlsx(wb, path);
        ADD_FAILURE() << "no error";
    } catch (const XlsxError& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find(path), std::string::npos) << msg;
        EXPECT_NE(msg.find("A1"), std::string::npos) << msg;
    }
    EXPECT_TRUE(folderEntries().empty());

    // The folder "fehlt" is never created, so even a valid workbook cannot be written there.
    std::string missing = (dir_ / "fehlt" / "Mappe.xlsx").string();
    Workbook ok;
    try {
        saveXlsx(ok, missing);
        ADD_FAILURE() << "no error";
    } catch (const lv::Error& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
    if (::geteuid() != 0) {  // root writes anywhere
        // Without write permission on the folder no new entry can be created in it, not even a
        // temporary file.
        fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        EXPECT_THROW(saveXlsx(ok, (dir_ / "x.xlsx").string()), lv::Error);
        // Restores access so that the folder can be cleaned up. EXPECT_THROW does not end the test
        // when it fails, so this line is still reached; an ASSERT there could skip it.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    }
    EXPECT_TRUE(folderEntries().empty());
}
