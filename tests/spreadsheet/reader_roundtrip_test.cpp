// Workbooks written by our writer read back as they were built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace lv::xl;

lv::RegionalSettings de() { return lv::RegionalSettings::german(); }

lv::RegionalSettings en() { return lv::RegionalSettings::english(); }

class RoundTrip : public lv::testing::TempDirTest {
protected:
    void SetUp() override { path_ = (dir_ / "mappe.xlsx").string(); }

    // A small workbook in the converter's shape.
    static void build(Workbook& wb) {
        Worksheet& pos = wb.sheet(1);
        pos.setName("Positionsteil");
        pos.columns("C:C").numberFormat("#######0.000");
        pos.columns("E:H").numberFormat("#,###,##0.00").horizontalAlignment(HAlign::Right);
        pos.columns("G:H").fillColorIndex(15);
        pos.setText(7, 1, "Ordnungszahl");
        pos.range("A7:H7")
            .bold()
            .fillColorIndex(36)
            .horizontalAlignment(HAlign::Center)
            .borderAround(LineStyle::Continuous, BorderWeight::Hairline, 1);
        pos.setText(8, 1, "01.02.0010");
        pos.setText(8, 2, "*** Normalposition, Typ NNN");
        pos.cells(8, 2).fontColor(255);
        pos.setNumber(8, 3, 12.5);
        pos.setText(8, 4, "m²");
        pos.setFormula(8, 5, "=ROUND($G$8*$H$8,2)");
        pos.setFormula(8, 6, "=ROUND($C$8*$E$8,2)");
        pos.setNumber(8, 7, 1234.565);
        pos.setNumber(8, 8, 1);
        pos.range("G8:H8").fillColorIndex(34).borderAround(LineStyle::Continuous, BorderWeight::Hairline,
                                                           1);  // 34 shares its colour with 20
        pos.setText(9, 2, "Text mit \"Anführung\", <Klammern> & Umlauten: äöüß €");
        pos.setText(10, 2, "  führende Leerzeichen");
        pos.setFormula(11, 6, "=1/0");
        pos.setBool(12, 1, true);
        pos.cells(12, 1).borderAround(LineStyle::Dash, BorderWeight::Medium, 3);  // dashed, medium, red
        pos.setNumber(13, 1, 1.0 / 3.0);
        pos.rows(9, 10).group();
        pos.columns("A:A").columnWidth(20);
        pos.columns("B:B").columnWidth(100);
        pos.cells(8, 5).select();
        pos.window().zoom = 80;
        pos.window().splitRow = 7;
        pos.window().freezePanes = true;
        PageSetup& ps = pos.pageSetup();
        ps.zoom = 75;
        ps.orientation = xlLandscape;
        ps.paperSize = xlPaperA4;
        ps.printTitleRows = "$7:$7";
        ps.printArea = "$A:$F";
        ps.centerHorizontally = true;
        ps.leftMargin = ps.rightMargin = ps.topMargin = ps.bottomMargin = InchesToPoints(0.393700787401575);
        ps.headerMargin = ps.footerMargin = 0;

        Worksheet& sums = wb.addSheet();
        sums.setName("Teilsummen");
        sums.setText(2, 1, "LV-Gruppe 01 - Erdarbeiten");
        sums.setFormula(2, 2, "=SUM(Positionsteil!$F$8:$F$9)");
        sums.cells(2, 2).numberFormat("#,###,##0.00");
        wb.selectSheet("Positionsteil");
    }

    std::string path_;
};

TEST_F(RoundTrip, ValuesFormulasResultsAndFormats) {
    {
        Workbook wb;
        build(wb);
        saveXlsx(wb, path_);
    }
    Workbook wb = readXlsx(path_);
    ASSERT_EQ(wb.sheetCount(), 2);
    EXPECT_EQ(wb.sheet(1).name(), "Teilsummen");
    EXPECT_EQ(wb.activeSheet().name(), "Positionsteil");
    const Worksheet& pos = wb.sheet("Positionsteil");
    EXPECT_EQ(pos.cell(8, 1).value.text, "01.02.0010");
    EXPECT_EQ(pos.cell(8, 4).value.text, "m²");
    EXPECT_EQ(pos.cell(9, 2).value.text, "Text mit \"Anführung\", <Klammern> & Umlauten: äöüß €");
    EXPECT_EQ(pos.cell(10, 2).value.text, "  führende Leerzeichen");
    EXPECT_EQ(pos.cell(8, 5).formula, "=ROUND($G$8*$H$8,2)");
    EXPECT_EQ(pos.cell(8, 5).value, (Value{ValueType::Number, 1234.57, ""}));
    EXPECT_EQ(pos.cell(8, 6).value, (Value{ValueType::Number, 15432.13, ""}));
    EXPECT_EQ(pos.cell(11, 6).value, (Value{ValueType::Error, 0, "#DIV/0!"}));
    EXPECT_EQ(pos.cell(12, 1).value.type, ValueType::Bool);
    EXPECT_NEAR(pos.cell(13, 1).value.number, 1.0 / 3.0, 1e-15);
    EXPECT_EQ(pos.cell(8, 3).style->numberFormat, "#######0.000");
    EXPECT_EQ(pos.cell(8, 6).style->numberFormat, "#,###,##0.00");
    const Worksheet& sums = wb.sheet("Teilsummen");
    EXPECT_EQ(sums.cell(2, 2).formula, "=SUM(Positionsteil!$F$8:$F$9)");
    EXPECT_EQ(sums.cell(2, 2).value.number, 15432.13);

    struct Shown {
        int r, c;
        const char* german;
        const char* english;
    };
    const Shown shown[] = {
        {8, 3, "12,500", "12.500"},       {8, 5, "1.234,57", "1,234.57"},
        {8, 6, "15.432,13", "15,432.13"}, {8, 7, "1.234,57", "1,234.57"},
        {8, 8, "1,00", "1.00"},           {11, 6, "#DIV/0!", "#DIV/0!"},
        {12, 1, "WAHR", "TRUE"},          {13, 1, "0,3333333333", "0.3333333333"},
    };
    for (const Shown& s : shown) {
        EXPECT_EQ(displayText(pos.cell(s.r, s.c), de()), s.german) << a1(s.r, s.c);
        EXPECT_EQ(displayText(pos.cell(s.r, s.c), en()), s.english) << a1(s.r, s.c);
    }
}

TEST_F(RoundTrip, StylesAndSheetSettingsWhenReadInFull) {
    Workbook original;
    build(original);
    saveXlsx(original, path_);
    ReadOptions full;
    full.valuesOnly = false;
    Workbook wb = readXlsx(path_, full);
    const Worksheet& got = wb.sheet("Positionsteil");
    const Worksheet& want = original.sheet("Positionsteil");
    for (int r = 7; r <= 13; ++r) {
        for (int c = 1; c <= 8; ++c) {
            SCOPED_TRACE(a1(r, c));
            if (!want.cell(r, c).exists) continue;
            ASSERT_TRUE(got.cell(r, c).exists) << a1(r, c);
            const Style& a = *got.cell(r, c).style;
            const Style& b = *want.cell(r, c).style;
            EXPECT_EQ(a.numberFormat, b.numberFormat) << a1(r, c);
            EXPECT_EQ(a.bold, b.bold) << a1(r, c);
            EXPECT_EQ(a.fontColor, b.fontColor) << a1(r, c);
            EXPECT_EQ(a.fillIndex, b.fillIndex) << a1(r, c);
            EXPECT_EQ(a.align, b.align) << a1(r, c);
            EXPECT_EQ(a.top, b.top);
            EXPECT_EQ(a.left, b.left);
            EXPECT_EQ(a.right, b.right);
            EXPECT_EQ(a.bottom, b.bottom);
        }
    }
    EXPECT_EQ(got.cell(8, 2).style->fontColor, 255);
    EXPECT_EQ(got.cell(7, 1).style->fillIndex, 36);
    EXPECT_EQ(got.cell(8, 7).style->fillIndex, 34);
    EXPECT_EQ(got.cell(9, 7).style->fillIndex, 15);
    EXPECT_EQ(got.cell(12, 1).style->top, (Border{LineStyle::Dash, BorderWeight::Medium, 3}));
    EXPECT_NEAR(got.columnWidth(1), 20, 0.01);
    EXPECT_NEAR(got.columnWidth(2), 100, 0.01);
    EXPECT_EQ(got.outlineLevel(9), 1);
    EXPECT_EQ(got.outlineLevel(8), 0);
    EXPECT_EQ(got.window(), want.window());
    EXPECT_EQ(got.selectedCell().row, 8);
    EXPECT_EQ(got.selectedCell().col, 5);
    const PageSetup& ps = got.pageSetup();
    EXPECT_EQ(ps.zoom, 75);
    EXPECT_EQ(ps.orientation, xlLandscape);
    EXPECT_EQ(ps.paperSize, xlPaperA4);
    EXPECT_EQ(ps.printTitleRows, "$7:$7");
    EXPECT_EQ(ps.printArea, "$A$1:$F$13");  // whole columns are saved with the sheet's rows
    EXPECT_TRUE(ps.centerHorizontally);
    EXPECT_NEAR(ps.leftMargin, 28.35, 0.01);
    EXPECT_NEAR(ps.bottomMargin, 28.35, 0.01);
    EXPECT_NEAR(ps.headerMargin, 0, 0.01);
}

}  // namespace
