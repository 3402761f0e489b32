// A tender that needs more rows than a sheet holds is refused in every format
// before anything is saved, with one message that says how many rows it would
// take, and how many with short texts only when those would fit. The limit is
// the options' (Excel's 1,048,576 rows), small here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "converter/run.hpp"
#include "gaeb2000_fixture.hpp"
#include "gaeb90_fixture.hpp"
#include "gaebxml_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

struct Tender {
    const char* name;
    std::string bytes;
};

// Five positions, each with a short text and six long-text lines.
std::vector<Tender> tenders() {
    std::vector<std::string> d83 = lvtest::head("83", "11PPPP  I");
    d83.push_back(lvtest::rec11("01"));
    d83.push_back(lvtest::rec12("Rohbau"));
    lvtest2k::Lines p83;
    std::string x83;
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        d83.push_back(lvtest::rec21("0100" + n + "0", "NNN", "00000001000", "St"));
        d83.push_back(lvtest::rec25("Kurztext " + n));
        lvtest2k::Lines description;
        std::vector<std::string> lines;
        for (int k = 1; k <= 6; ++k) {
            const std::string line = "Langtext " + n + " Zeile " + std::to_string(k);
            d83.push_back(lvtest::rec26(line));
            description.push_back("[Langtext]" + line + "[end]");
            lines.push_back(line);
        }
        const lvtest2k::Lines pos = lvtest2k::position("010100" + n + "0", "Kurztext " + n, {}, description);
        p83.insert(p83.end(), pos.begin(), pos.end());
        x83 += lvtest::item(n, "<Qty>1</Qty><QU>St</QU>", "Kurztext " + n, lines);
    }
    d83.push_back(lvtest::rec31("01"));
    return {{"lv.d83", lvtest::file(d83)},
            {"lv.p83", lvtest2k::tender(lvtest2k::area("01", "Rohbau", p83))},
            {"lv.x83", lvtest::gaebDoc("83", lvtest::mask2241(), lvtest::ctgy("1", "Rohbau", lvtest::itemlist(x83)))}};
}

struct Outcome {
    lv::RunResult result;
    std::vector<std::string> messages;
    int rows = 0;  // of "Positionsteil", when saved
    bool fileThere = false;
};

Outcome convert(const Tender& t, int sheetRows, bool onlyShortText = false) {
    lv::testing::TempDir dir("lv-sheet-rows");
    const std::string input = dir.file(t.name);
    std::ofstream(input, std::ios::binary) << t.bytes;
    lv::RecordingDialogs dlg;
    lv::ConverterOptions o;
    o.sheetRows = sheetRows;
    o.onlyShortTexts = onlyShortText;
    o.outputPath = dir.file("mappe.xlsx");
    lv::ConverterRun run(dlg, o);
    Outcome out;
    out.result = run.run(input);
    out.messages = dlg.messages();
    out.fileThere = std::filesystem::exists(o.outputPath);
    if (run.workbook() && out.fileThere) out.rows = run.workbook()->sheet(std::string_view("Positionsteil")).lastRow();
    for (std::string& m : out.messages)  // the temporary folder's name varies
        if (const auto at = m.find(input); at != std::string::npos) m.replace(at, input.size(), t.name);
    return out;
}

std::string refusal(const char* name, int rows, int limit) {
    return std::string("Die Datei ") + name + " ergäbe im Tabellenblatt \"Positionsteil\" " + std::to_string(rows) +
           " Zeilen; ein Tabellenblatt fasst höchstens " + std::to_string(limit) +
           " Zeilen.\nEs wurde keine Arbeitsmappe gespeichert.";
}

}  // namespace

TEST(SheetRows, ATenderBeyondTheSheetIsRefusedInEveryFormatBeforeAnythingIsSaved) {
    for (const Tender& t : tenders()) {
        // the rows it takes, as a sheet without limit holds them
        const Outcome whole = convert(t, lv::xl::Worksheet::kMaxRows);
        const Outcome shortOnly = convert(t, lv::xl::Worksheet::kMaxRows, true);
        ASSERT_EQ(whole.result.exitCode(), 0) << t.name << (whole.messages.empty() ? "" : whole.messages[0]);
        ASSERT_GT(whole.rows, shortOnly.rows + 20) << t.name;  // the long texts take 30 rows

        // exactly as many rows as the sheet holds: saved
        const Outcome fits = convert(t, whole.rows);
        EXPECT_EQ(fits.result.exitCode(), 0) << t.name;
        EXPECT_EQ(fits.rows, whole.rows) << t.name;

        // one row more than it holds: refused, with short texts suggested
        const Outcome over = convert(t, whole.rows - 1);
        EXPECT_EQ(over.result.exitCode(), 2) << t.name;
        EXPECT_FALSE(over.fileThere) << t.name;
        EXPECT_EQ(
            over.messages,
            std::vector<std::string>{refusal(t.name, whole.rows, whole.rows - 1) +
                                     "\n\nMit der Option \"nur Kurztexte exportieren\" (--nur-kurztexte) "
                                     "wären es " +
                                     std::to_string(shortOnly.rows) + " Zeilen; so lässt sich die Datei umwandeln."})
            << t.name;

        // short texts would not fit either: no suggestion
        const Outcome tight = convert(t, shortOnly.rows - 1);
        EXPECT_EQ(tight.result.exitCode(), 2) << t.name;
        EXPECT_FALSE(tight.fileThere) << t.name;
        EXPECT_EQ(tight.messages, std::vector<std::string>{refusal(t.name, whole.rows, shortOnly.rows - 1)}) << t.name;

        // already with short texts only: nothing to suggest
        const Outcome shortOver = convert(t, shortOnly.rows - 1, true);
        EXPECT_EQ(shortOver.messages, std::vector<std::string>{refusal(t.name, shortOnly.rows, shortOnly.rows - 1)})
            << t.name;
    }
}

// Rows beyond those a sheet keeps store nothing, read as empty and are
// counted; writing to a row outside any sheet still fails.
TEST(SheetRows, TheWorkbookCountsRowsBeyondThoseItKeeps) {
    lv::xl::Workbook wb;
    lv::xl::Worksheet& ws = wb.sheet(1);
    wb.countRowsBeyond(10);
    lv::xl::Worksheet& later = wb.addSheet();
    ws.setText(10, 2, "kept");
    ws.setText(11, 2, "counted");
    ws.setNumber(25, 1, 1);
    ws.setFormula(14, 6, "=1+1");
    ws.cells(30, 2).fontColor(255).select();
    ws.rows(8, 40).group();
    ws.range("A5:B12").bold();
    EXPECT_EQ(ws.textAt(10, 2), std::optional<std::string_view>("kept"));
    EXPECT_EQ(ws.textAt(11, 2), std::nullopt);
    EXPECT_FALSE(ws.cell(25, 1).exists);
    EXPECT_EQ(ws.lastRow(), 10);
    EXPECT_EQ(ws.outlineLevel(10), 1);
    EXPECT_EQ(ws.outlineLevel(40), 0);
    EXPECT_EQ(ws.selectedCell().row, 1);
    EXPECT_EQ(ws.rowsNeeded(), 40);
    EXPECT_EQ(later.rowsNeeded(), 0);
    later.setText(12, 1, "x");  // a sheet added later counts too
    EXPECT_EQ(later.rowsNeeded(), 12);
    EXPECT_THROW(ws.setText(0, 1, "x"), lv::xl::XlsxError);
    EXPECT_THROW(ws.setText(5, lv::xl::Worksheet::kMaxCols + 1, "x"), lv::xl::XlsxError);
    // without counting, a row beyond the sheet fails as before
    lv::xl::Workbook plain;
    EXPECT_THROW(plain.sheet(1).setText(lv::xl::Worksheet::kMaxRows + 1, 1, "x"), lv::xl::XlsxError);
    EXPECT_EQ(plain.sheet(1).rowsNeeded(), 0);
}
