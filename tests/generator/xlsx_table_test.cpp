#include "generator/xlsx_table.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"

namespace lv {
namespace {

// The streamed table must equal the table built from the full workbook
// reader, cell for cell, with the same worksheet rows.
void expectSameTables(const std::string& path, const RegionalSettings& rs, int minCells) {
    PositionTable streamed;
    loadFromXlsx(streamed, path, rs, "Positionsteil");
    xl::Workbook wb = xl::readXlsx(path);
    PositionTable full;
    loadFromWorksheet(full, wb.sheet("Positionsteil"), rs);
    ASSERT_EQ(streamed.rowOffset(), full.rowOffset());
    ASSERT_EQ(streamed.rowCount(), full.rowCount());
    int compared = 0;
    for (int r = 0; r < full.rowCount(); ++r)
        for (int c = 0; c < std::max(full.colCount(), streamed.colCount()); ++c) {
            EXPECT_EQ(streamed.cell(c, r), full.cell(c, r)) << "row " << full.worksheetRow(r) << " col " << c;
            compared += !full.cell(c, r).empty();
        }
    EXPECT_GE(compared, minCells);
}

TEST(XlsxTable, LibreOfficeWorkbookStreamsAsTheFullReaderReadsIt) {
    const std::string example = std::string(LV_SOURCE_DIR) + "/examples/angebot_bepreist.xlsx";
    expectSameTables(example, RegionalSettings::german(), 400);
    expectSameTables(example, RegionalSettings::english(), 400);
}

TEST(XlsxTable, OurOwnWorkbookWithNumbersBooleansAndAHeading) {
    std::string dir = ::testing::TempDir() + "lvbid_xlsx_XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/mappe.xlsx";
    {
        xl::Workbook wb;
        wb.sheet(1).setName("Hinweistext");
        xl::Worksheet& ws = wb.addSheet();
        ws.setName("positionsteil");  // sheet names compare without case
        ws.setText(2, 1, "Position-Nr.");
        ws.setText(3, 1, "01.0010");
        ws.setText(3, 2, "Mauer\nwerk");
        ws.setNumber(3, 3, 12.5);
        ws.setNumber(3, 5, 12.345);
        ws.setNumber(3, 6, 0.1 + 0.2);
        ws.setNumber(4, 5, -1234567.891);
        ws.setNumber(4, 6, 1e-7);
        ws.setNumber(5, 5, 123456789012345678.0);
        ws.setBool(6, 2, true);
        ws.setFormula(7, 6, "=1+1", xl::Value{xl::ValueType::Number, 2, {}});
        ws.setText(9, 2, "");
        xl::saveXlsx(wb, path);
    }
    expectSameTables(path, RegionalSettings::german(), 10);
    PositionTable t;
    loadFromXlsx(t, path, RegionalSettings::german(), "Positionsteil");
    EXPECT_EQ(t.rowOffset(), 2);
    EXPECT_EQ(t.cell(4, 0), "12,345");
    EXPECT_EQ(t.cell(5, 0), "0,3");
    EXPECT_EQ(t.cell(4, 1), "-1234567,891");
    EXPECT_EQ(t.cell(5, 1), "0,0000001");
    EXPECT_EQ(t.cell(1, 3), "WAHR");
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(XlsxTable, FilesItCannotStreamAreLeftToTheFullReader) {
    EXPECT_ANY_THROW({
        PositionTable t;
        loadFromXlsx(t, std::string(LV_SOURCE_DIR) + "/examples/ausschreibung.d83", RegionalSettings::german(),
                     "Positionsteil");
    });
    EXPECT_ANY_THROW({
        PositionTable t;
        loadFromXlsx(t, std::string(LV_SOURCE_DIR) + "/examples/angebot_bepreist.xlsx", RegionalSettings::german(),
                     "Teilsummen");
    });
}

}  // namespace
}  // namespace lv
