#include "generator/xlsx_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_parts.hpp"

namespace lv {
namespace {

// The streamed table must equal the table built from the full workbook
// reader, cell for cell, with the same worksheet rows.
void expectSameTables(const std::string& path, const RegionalSettings& rs, int minCells) {
    // Both loads use the same sheet name and regional settings, because the settings decide how
    // numbers become text.
    PositionTable streamed;
    loadFromXlsx(streamed, path, rs, "Positionsteil");
    xl::Workbook wb = xl::readXlsx(path);
    PositionTable full;
    loadFromWorksheet(full, wb.sheet("Positionsteil"), rs);
    // These end the helper at once: with different offsets or row counts, the cell comparison
    // would report mere follow-up differences.
    ASSERT_EQ(streamed.rowOffset(), full.rowOffset());
    ASSERT_EQ(streamed.rowCount(), full.rowCount());
    int compared = 0;
    for (int r = 0; r < full.rowCount(); ++r)
        for (int c = 0; c < std::max(full.colCount(), streamed.colCount()); ++c) {
            EXPECT_EQ(streamed.cell(c, r), full.cell(c, r)) << "row " << full.worksheetRow(r) << " col " << c;
            compared += !full.cell(c, r).empty();
        }
    // Guards against a comparison of nothing: two empty tables would be equal as well.
    EXPECT_GE(compared, minCells);
}

TEST(XlsxTable, LibreOfficeWorkbookStreamsAsTheFullReaderReadsIt) {
    const std::string example = std::string(LV_SOURCE_DIR) + "/examples/angebot_bepreist.xlsx";
    expectSameTables(example, RegionalSettings::german(), 400);
    // The second settings write numbers differently, so number cells are compared in both
    // notations.
    expectSameTables(example, RegionalSettings::english(), 400);
}

// A folder of its own for one test's files.
struct Folder {
    testing::TempDir dir{"lvbid_xlsx"};
    const std::string path = dir.path().string();
};

// A workbook package with one sheet "Positionsteil" holding `sheetData`
// and, when given, shared strings.
std::string handMadeWorkbook(const std::string& path, const std::string& sheetData, const std::string& sst = {}) {
    const std::string ns = "http://schemas.openxmlformats.org/";
    testing::ZipParts parts = {
        {"_rels/.rels",
         "<Relationships xmlns=\"" + ns + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns +
             "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + ns +
             "officeDocument/2006/relationships\"><sheets><sheet name=\"Positionsteil\" sheetId=\"1\" "
             "r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"" + ns + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns +
             "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
             "Type=\"" +
             ns + "officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"" + ns + "spreadsheetml/2006/main\"><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    if (!sst.empty())
        parts.emplace_back("xl/sharedStrings.xml",
                           "<sst xmlns=\"" + ns + "spreadsheetml/2006/main\">" + sst + "</sst>");
    return testing::writeZip(path, parts);
}

TEST(XlsxTable, OurOwnWorkbookWithNumbersBooleansAndAHeading) {
    Folder dir;
    const std::string path = dir.path + "/mappe.xlsx";
    {
        xl::Workbook wb;
        // A sheet in front of the wanted one, so that taking the first sheet would fail.
        wb.sheet(1).setName("Hinweistext");
        xl::Worksheet& ws = wb.addSheet();
        ws.setName("positionsteil");  // sheet names compare without case
        // This heading in row 2 makes the table begin at row 3, hence the row offset of 2.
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
        // An empty text does not count as a filled cell. Rows 3 to 7 hold exactly the ten cells
        // required below.
        ws.setText(9, 2, "");
        xl::saveXlsx(wb, path);
    }
    expectSameTables(path, RegionalSettings::german(), 10);
    PositionTable t;
    loadFromXlsx(t, path, RegionalSettings::german(), "Positionsteil");
    // Table cells are addressed by column and row from 0, worksheet cells by row and column from
    // 1: cell(4, 0) is row 3, column 5. The sum 0.1 + 0.2 must read 0,3 without its binary
    // remainder, and 1e-7 must appear without an exponent.
    EXPECT_EQ(t.rowOffset(), 2);
    EXPECT_EQ(t.cell(4, 0), "12,345");
    EXPECT_EQ(t.cell(5, 0), "0,3");
    EXPECT_EQ(t.cell(4, 1), "-1234567,891");
    EXPECT_EQ(t.cell(5, 1), "0,0000001");
    EXPECT_EQ(t.cell(1, 3), "WAHR");
}

// Texts come back as they were typed whichever way the workbook is read:
// the file's "_xHHHH_" escapes of control characters, CR LF and literal
// "_xHHHH_" texts, in inline strings (our writer) and shared strings.
TEST(XlsxTable, EscapedTextsStreamAsTheFullReaderReadsThem) {
    Folder dir;
    // The literal "_x0041_" must not come back as "A", so the writer has to escape its underscore.
    // "_x005F_" is itself the escape for an underscore, and "Ende_x" starts like an escape but is
    // none.
    const std::vector<std::string> texts = {
        "a_x0041_b", "Mauer\r\nwerk", "Tab\tund\x01Steuerzeichen", "_x005F_", "Ende_x", "\xC3\x84_x00C4_",
    };
    const std::string ours = dir.path + "/unsere.xlsx";
    {
        xl::Workbook wb;
        xl::Worksheet& ws = wb.sheet(1);
        ws.setName("Positionsteil");
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ws.setText(static_cast<int>(i) + 1, 1, "01." + std::to_string(i));
            ws.setText(static_cast<int>(i) + 1, 2, texts[i]);
            // The formula carries its text result with it, which sends the same text through a
            // second kind of cell.
            ws.setFormula(static_cast<int>(i) + 1, 3, "=B" + std::to_string(i + 1),
                          xl::Value{xl::ValueType::Text, 0, texts[i]});
        }
        xl::saveXlsx(wb, ours);
    }
    expectSameTables(ours, RegionalSettings::german(), 3 * static_cast<int>(texts.size()));
    PositionTable t;
    loadFromXlsx(t, ours, RegionalSettings::german(), "Positionsteil");
    ASSERT_EQ(t.rowCount(), static_cast<int>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(t.cell(1, static_cast<int>(i)), texts[i]) << "text cell " << i;
        EXPECT_EQ(t.cell(2, static_cast<int>(i)), texts[i]) << "formula result " << i;
    }

    // Shared strings as spreadsheet applications store them.
    const std::string shared = handMadeWorkbook(
        dir.path + "/geteilt.xlsx",
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"inlineStr\"><is><t>x_x000D__x000A_y</t></is></c></row>",
        "<si><t>a_x005F_x0041_b</t></si><si><t>Mauer_x000D__x000A_werk</t></si>"
        "<si><t>_xD83D__xDE00_ und _x0001_</t></si>");
    // In the first string _x005F_ stands for an underscore, and what follows must not be decoded a
    // second time: the result is a_x0041_b, not aAb. The two escapes D83D and DE00 are a surrogate
    // pair and become one character of four UTF-8 bytes.
    expectSameTables(shared, RegionalSettings::german(), 4);
    // The table still holds the previous workbook; loading has to replace its contents.
    loadFromXlsx(t, shared, RegionalSettings::german(), "Positionsteil");
    EXPECT_EQ(t.cell(0, 0), "a_x0041_b");
    EXPECT_EQ(t.cell(1, 0), "Mauer\r\nwerk");
    EXPECT_EQ(t.cell(2, 0), "\xF0\x9F\x98\x80 und \x01");
    EXPECT_EQ(t.cell(3, 0), "x\r\ny");
}

// A filter sees every cell in the order of the sheet and keeps out of the
// table only what it says no to: shared and inline texts and numbers alike,
// a heading it refuses still drops the lines above, and the price cells and
// rows stay as without it.
TEST(XlsxTable, AFilterKeepsOutOnlyTheCellsItRefuses) {
    Folder dir;
    const std::string path = handMadeWorkbook(
        dir.path + "/gefiltert.xlsx",
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Kopf</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>01.0010</t></is></c><c r=\"B3\" t=\"s\"><v>2</v></c>"
        "<c r=\"C3\"><v>12.5</v></c><c r=\"E3\"><v>3.25</v></c><c r=\"F3\"><f>ROUND(C3*E3,2)</f><v>40.63</v></c>"
        "<c r=\"J3\" t=\"inlineStr\"><is><t>weit rechts</t></is></c></row>"
        "<row r=\"4\"><c r=\"B4\" t=\"inlineStr\"><is><t>Langtext</t></is></c></row>"
        "<row r=\"6\"><c r=\"B6\" t=\"inlineStr\"><is><t>letzte Zeile</t></is></c></row>",
        "<si><t>Position-Nr.</t></si><si><t>Kurztext</t></si><si><t>Mauerwerk</t></si>");
    const RegionalSettings rs = RegionalSettings::german();
    PositionTable all, some;
    gen::PriceCells allPrices, somePrices;
    loadFromXlsx(all, path, rs, "Positionsteil", xl::kMaxUncompressedBytes, nullptr, &allPrices);
    std::vector<std::string> seen;
    const auto refused = [](int row, int col) {
        return (row == 2 && col == 1) || col == 2 || col == 10 || (row == 3 && col == 5);
    };
    loadFromXlsx(some, path, rs, "Positionsteil", xl::kMaxUncompressedBytes, nullptr, &somePrices,
                 [&](const xl::CellEvent& c) {
                     seen.push_back(std::to_string(c.row) + ":" + std::to_string(c.col));
                     return !refused(c.row, c.col);
                 });
    const std::vector<std::string> order = {"1:1", "2:1", "2:2",  "3:1", "3:2", "3:3",
                                            "3:5", "3:6", "3:10", "4:2", "6:2"};
    EXPECT_EQ(seen, order);
    ASSERT_EQ(some.rowOffset(), all.rowOffset());
    EXPECT_EQ(all.rowOffset(), 2);  // the heading's row and the one above it
    ASSERT_EQ(some.rowCount(), all.rowCount());
    ASSERT_EQ(some.lastWorksheetRow(), all.lastWorksheetRow());
    int kept = 0, left = 0;
    for (long w = 1; w <= all.lastWorksheetRow(); ++w)
        for (int c = 1; c <= 10; ++c) {
            const std::string_view want =
                refused(static_cast<int>(w), c) ? std::string_view() : all.worksheetCell(c - 1, w);
            EXPECT_EQ(some.worksheetCell(c - 1, w), want) << "row " << w << " col " << c;
            kept += !want.empty();
            left += refused(static_cast<int>(w), c) && !all.worksheetCell(c - 1, w).empty();
        }
    EXPECT_EQ(kept, 4);  // Kopf, 01.0010, 12,5 and the total
    EXPECT_EQ(left, 7);
    EXPECT_EQ(some.worksheetCell(5, 3), "40,63");
    ASSERT_EQ(somePrices.numbers.size(), allPrices.numbers.size());
    ASSERT_EQ(somePrices.formulas.size(), allPrices.formulas.size());
    EXPECT_EQ(somePrices.numbers.size(), 2u);
    EXPECT_EQ(somePrices.formulas.size(), 1u);
}

// References from a hostile or broken file: a row or column outside the
// sheet, however many digits or letters, or a negative number is a damaged
// file on both paths (the streamed one gives way to the full reader, which
// names the fault); a missing reference means the next row or column.
TEST(XlsxTable, HostileReferencesAreDamagedFilesOnBothPaths) {
    Folder dir;
    struct Case {
        const char* sheetData;
        const char* fault;  // in the full reader's message; null: a valid sheet
    } cases[] = {
        {"<row r=\"8\"><c r=\"ZZZZZZZZZZ8\"><v>1</v></c></row>", "Zelladresse \"ZZZZZZZZZZ8\""},
        {"<row r=\"8\"><c r=\"XFE8\"><v>1</v></c></row>", "Zelladresse"},
        {"<row r=\"8\"><c r=\"A99999999999999999999999\"><v>1</v></c></row>", "Zelladresse"},
        {"<row r=\"8\"><c r=\"A1048577\"><v>1</v></c></row>", "Zelladresse"},
        {"<row r=\"8\"><c r=\"A-8\"><v>1</v></c></row>", "Zelladresse"},
        {"<row r=\"8\"><c r=\"A0\"><v>1</v></c></row>", "Zelladresse"},
        {"<row r=\"8\"><c r=\"\"><v>1</v></c></row>", "Zelladresse"},
        {"<row r=\"-5\"><c><v>1</v></c></row>", "Zeilennummer \"-5\""},
        {"<row r=\"99999999999999999999999\"><c><v>1</v></c></row>", "Zeilennummer"},
        {"<row r=\"1048577\"><c><v>1</v></c></row>", "Zeilennummer"},
        {"<row r=\"12x\"><c><v>1</v></c></row>", "Zeilennummer"},
        {"<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>", "zu viele Spalten"},
        {"<row r=\"1048576\"><c><v>1</v></c></row><row><c><v>2</v></c></row>", "zu viele Zeilen"},
        {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>-1</v></c></row>", "fehlenden gemeinsamen Text"},
        {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99999999999999999999999</v></c></row>", "fehlenden gemeinsamen Text"},
        // valid: missing references count on, negative numbers are values
        {"<row><c><v>1</v></c><c><v>-2.5</v></c></row><row><c t=\"s\"><v>0</v></c><c r=\"D2\"><v>-3</v></c></row>"
         "<row r=\"5\"><c r=\"XFD5\"><v>7</v></c></row>",
         nullptr},
        {"<row r=\"1048576\"><c r=\"A1048576\" s=\"-4\"><v>1</v></c></row>", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path =
            handMadeWorkbook(dir.path + "/f" + std::to_string(++n) + ".xlsx", c.sheetData, "<si><t>Text</t></si>");
        if (!c.fault) {
            expectSameTables(path, RegionalSettings::german(), 1);
            continue;
        }
        PositionTable t;
        // Any exception will do on this path; the wording of the message is checked on the full
        // reader below.
        EXPECT_ANY_THROW(loadFromXlsx(t, path, RegionalSettings::german(), "Positionsteil")) << c.sheetData;
        try {
            (void)xl::readXlsx(path);
            // Reached when the reader accepts the damaged file.
            ADD_FAILURE() << "read: " << c.sheetData;
        } catch (const xl::XlsxError& e) {
            EXPECT_NE(std::string(e.what()).find("beschädigt"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
    // The valid sheet as both paths read it.
    PositionTable t;
    // Index 15 is the first valid case, right behind the fifteen damaged ones; a case inserted
    // above it shifts the index. Its second row starts with the shared text in A2 and jumps to D2,
    // and row 5 has a value in the last column, index 16383.
    loadFromXlsx(t, handMadeWorkbook(dir.path + "/gut.xlsx", cases[15].sheetData, "<si><t>Text</t></si>"),
                 RegionalSettings::german(), "Positionsteil");
    EXPECT_EQ(t.cell(0, 0), "1");
    EXPECT_EQ(t.cell(1, 0), "-2,5");
    EXPECT_EQ(t.cell(0, 1), "Text");
    EXPECT_EQ(t.cell(3, 1), "-3");
    EXPECT_EQ(t.cell(16383, 4), "7");
}

TEST(XlsxTable, FilesItCannotStreamAreLeftToTheFullReader) {
    // A tender file that is no workbook, and below a different sheet of the example workbook: both
    // loads must end in an exception instead of returning with a table that looks merely empty.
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
