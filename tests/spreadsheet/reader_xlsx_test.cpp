// Reading hand-made .xlsx packages: every way a producer may store values,
// and every kind of broken file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "spreadsheet/xlsx_reader.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_parts.hpp"

namespace {

namespace fs = std::filesystem;
using namespace lv::xl;

lv::RegionalSettings de() { return lv::RegionalSettings::german(); }

lv::RegionalSettings en() { return lv::RegionalSettings::english(); }

using Parts = lv::testing::ZipParts;

// Gives the tests a temporary directory, two ways of putting a file there (a zip built from parts,
// or raw bytes) and one way of collecting the error that reading it raises.
class ReaderTest : public lv::testing::TempDirTest {
protected:
    std::string makeZip(const std::string& name, const Parts& parts) {
        return lv::testing::writeZip((dir_ / name).string(), parts);
    }

    // Binary mode keeps the bytes exactly as given. The stream is a temporary and closes at the
    // end of its statement, so the file is complete when the path is returned.
    std::string writeBytes(const std::string& name, const std::string& bytes) {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A failure with a German message naming the file.
    std::string errorOf(const std::string& path, const ReadOptions& opt = {}) {
        // Only XlsxError counts as the expected outcome. It must name the path and report its
        // German class name. Any other exception, or none, is recorded as a test failure and gives
        // an empty string, so a search in the returned text fails as well.
        try {
            (void)readXlsx(path, opt);
        } catch (const XlsxError& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find(path), std::string::npos) << msg;
            EXPECT_EQ(e.className(), "EXlsxFehler");
            return msg;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected exception: " << e.what();
            return {};
        }
        ADD_FAILURE() << "no error for " << path;
        return {};
    }
};

// The entry point of a package: it leads from the root to the workbook part.
const char* kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)";

// Sheets in an order that differs from their part names, one part by absolute path.
const char* kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<bookViews><workbookView activeTab="1"/></bookViews>
<sheets>
<sheet name="Positionsteil" sheetId="4" r:id="rId7"/>
<sheet name="Zweites Blatt" sheetId="1" r:id="rId3"/>
</sheets></workbook>)";

// The ids link sheets to parts: rId7 is the first sheet and rId3 the second, whose target is an
// absolute path while the others are relative to the workbook. The shared strings sit in
// texts.xml, so the reader has to follow the relationship instead of assuming a usual name. The
// external target is no part of the package and must not stop the reading.
const char* kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/other.xml"/>
<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/data_a.xml"/>
<Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="texts.xml"/>
<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rId10" Type="http://example.com/x" Target="http://example.com/" TargetMode="External"/>
</Relationships>)";

// Cells refer to these entries by position, counted from 0. The second is split into two formatted
// runs. In the third, _x000A_ stands for a line break and _x005F_ for an underscore, so the
// characters x0041_ after it are plain text and no further escape; its phonetic run does not
// belong to the value. The fourth consists of blanks only.
const char* kSharedStrings =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4">
<si><t>Ordnungszahl</t></si>
<si><r><rPr><b/></rPr><t xml:space="preserve">Mauer </t></r><r><t>werk &amp; Putz</t></r></si>
<si><t>Zeile_x000A_zwei _x005F_x0041_ Ä</t><rPh sb="0" eb="1"><t>NICHT</t></rPh></si>
<si><t xml:space="preserve">  </t></si>
</sst>)";

// A cell's style number is a position in cellXfs, not a format id: style 1 leads to id 164, style
// 2 to 4, style 3 to 10, style 4 to 49 and style 5 to 165. Only ids 164 and 165 have their code
// written here; the others are built in.
const char* kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="#,###,##0.00"/><numFmt numFmtId="165" formatCode="#######0.000"/></numFmts>
<cellXfs count="6">
<xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/><xf numFmtId="4"/><xf numFmtId="10"/><xf numFmtId="49"/><xf numFmtId="165"/>
</cellXfs></styleSheet>)";

// Row 1 uses shared strings, row 2 numbers with styles, row 3 booleans, an error and a cell with a
// style but no value, row 4 inline text in two runs, row 5 formulas with each kind of stored
// result, and rows 6 and 7 one shared formula. The last row and its cells carry no addresses. That
// makes 26 cells, counting the empty D3, and the cell limit test relies on this number.
const char* kSheetData =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c></row>
<row r="2"><c r="A2" s="1"><v>1234567.891</v></c><c r="B2" s="2"><v>-0.5</v></c><c r="C2" s="3"><v>0.125</v></c><c r="D2" s="5"><v>12.5</v></c><c r="E2" s="4"><v>7</v></c><c r="F2"><v>1E-3</v></c></row>
<row r="3"><c r="A3" t="b"><v>1</v></c><c r="B3" t="b"><v>0</v></c><c r="C3" t="e"><v>#DIV/0!</v></c><c r="D3" s="1"/></row>
<row r="4"><c r="A4" t="inlineStr"><is><r><t>In</t></r><r><t>line</t></r></is></c></row>
<row r="5"><c r="A5" s="1"><f>ROUND(A2*2,2)</f><v>2469135.78</v></c><c r="B5" t="str"><f>A1&amp;"x"</f><v>Ordnungszahlx</v></c><c r="C5" t="e"><f>1/0</f><v>#DIV/0!</v></c><c r="D5" t="b"><f>A2&gt;0</f><v>1</v></c><c r="E5" t="str"><f>1/0</f><v>#DIV/0!</v></c><c r="F5" t="str"><f>NEUEFUNKTION(1)</f><v></v></c></row>
<row r="6"><c r="A6"><f t="shared" ref="A6:B8" si="0">A2+$A$2+'Zweites Blatt'!A1</f><v>1</v></c><c r="B6"><f t="shared" si="0"/><v>2</v></c></row>
<row r="7"><c r="A7"><f t="shared" si="0"/><v>3</v></c></row>
<row><c><v>10</v></c><c><v>11</v></c></row>
</sheetData></worksheet>)";

// Prefixed element names, as some producers write them.
const char* kSheetOther =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>
<x:row r="3"><x:c r="B3"><x:v>42</x:v></x:c></x:row>
</x:sheetData></x:worksheet>)";

// A complete package that reads without error. Tests take a copy and change a single part, so an
// error can be traced to that change.
Parts goodParts() {
    return {{"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
            {"_rels/.rels", kRootRels},
            {"xl/workbook.xml", kWorkbook},
            {"xl/_rels/workbook.xml.rels", kWorkbookRels},
            {"xl/texts.xml", kSharedStrings},
            {"xl/styles.xml", kStyles},
            {"xl/worksheets/data_a.xml", kSheetData},
            {"xl/worksheets/other.xml", kSheetOther}};
}

TEST_F(ReaderTest, SheetsInWorkbookOrderThroughRelationships) {
    Workbook wb = readXlsx(makeZip("a.xlsx", goodParts()));
    ASSERT_EQ(wb.sheetCount(), 2);
    EXPECT_EQ(wb.sheet(1).name(), "Positionsteil");
    EXPECT_EQ(wb.sheet(2).name(), "Zweites Blatt");
    // The file counts tabs from 0 and the workbook counts sheets from 1, so activeTab 1 is sheet
    // 2.
    EXPECT_EQ(wb.activeIndex(), 2);
    EXPECT_EQ(wb.sheet(2).cell(3, 2).value, (Value{ValueType::Number, 42, ""}));
    // A cell the sheet never mentions can still be asked for and reports that it does not exist.
    EXPECT_FALSE(wb.sheet(2).cell(1, 1).exists);
}

TEST_F(ReaderTest, ValuesOfEveryKind) {
    Workbook wb = readXlsx(makeZip("a.xlsx", goodParts()));
    const Worksheet& ws = wb.sheet(1);
    EXPECT_EQ(ws.cell(1, 1).value.text, "Ordnungszahl");
    EXPECT_EQ(ws.cell(1, 2).value.text, "Mauer werk & Putz");      // rich-text runs joined
    EXPECT_EQ(ws.cell(1, 3).value.text, "Zeile\nzwei _x0041_ Ä");  // escapes; phonetic run left out
    EXPECT_EQ(ws.cell(1, 4).value.text, "  ");
    EXPECT_EQ(ws.cell(2, 1).value, (Value{ValueType::Number, 1234567.891, ""}));
    EXPECT_EQ(ws.cell(3, 1).value.type, ValueType::Bool);
    EXPECT_EQ(ws.cell(3, 1).value.number, 1);
    EXPECT_EQ(ws.cell(3, 2).value.number, 0);
    // The error code is kept as text and the number stays 0.
    EXPECT_EQ(ws.cell(3, 3).value, (Value{ValueType::Error, 0, "#DIV/0!"}));
    EXPECT_EQ(ws.cell(4, 1).value.text, "Inline");
    // cells without addresses follow the previous row and column
    EXPECT_EQ(ws.cell(8, 1).value.number, 10);
    // The row without an address comes after row 7 and therefore is row 8; its cells start at
    // column 1.
    EXPECT_EQ(ws.cell(8, 2).value.number, 11);
}

TEST_F(ReaderTest, FormulasKeepTheirCachedResults) {
    Workbook wb = readXlsx(makeZip("a.xlsx", goodParts()));
    const Worksheet& ws = wb.sheet(1);
    EXPECT_EQ(ws.cell(5, 1).formula, "=ROUND(A2*2,2)");
    // The result is the one stored in the file.
    EXPECT_EQ(ws.cell(5, 1).value, (Value{ValueType::Number, 2469135.78, ""}));
    EXPECT_EQ(ws.cell(5, 2).formula, "=A1&\"x\"");
    EXPECT_EQ(ws.cell(5, 2).value, (Value{ValueType::Text, 0, "Ordnungszahlx"}));
    EXPECT_EQ(ws.cell(5, 3).value, (Value{ValueType::Error, 0, "#DIV/0!"}));
    EXPECT_EQ(ws.cell(5, 4).value.type, ValueType::Bool);
    // an error result stored as text (libxlsxwriter can store no other), and no result at all
    EXPECT_EQ(ws.cell(5, 5).value, (Value{ValueType::Error, 0, "#DIV/0!"}));
    EXPECT_EQ(ws.cell(5, 6).formula, "=NEUEFUNKTION(1)");
    EXPECT_EQ(ws.cell(5, 6).value.type, ValueType::Empty);
    // shared formulas: relative parts move, $ parts and quoted names stay
    EXPECT_EQ(ws.cell(6, 1).formula, "=A2+$A$2+'Zweites Blatt'!A1");
    // B6 lies one column to the right of the cell holding the shared text, so A2 becomes B2 and
    // the reference to the other sheet moves from A1 to B1.
    EXPECT_EQ(ws.cell(6, 2).formula, "=B2+$A$2+'Zweites Blatt'!B1");
    // One row further down A2 becomes A3 and A1 becomes A2, while $A$2 stays.
    EXPECT_EQ(ws.cell(7, 1).formula, "=A3+$A$2+'Zweites Blatt'!A2");
    EXPECT_EQ(ws.cell(7, 1).value.number, 3);
    EXPECT_EQ(ws.cell(6, 2).value.number, 2);
}

TEST_F(ReaderTest, NumberFormatsFromStyles) {
    Workbook wb = readXlsx(makeZip("a.xlsx", goodParts()));
    const Worksheet& ws = wb.sheet(1);
    // The custom code differs from built-in 4 by an additional group and has to be kept letter for
    // letter.
    EXPECT_EQ(ws.cell(2, 1).style->numberFormat, "#,###,##0.00");  // custom
    EXPECT_EQ(ws.cell(2, 2).style->numberFormat, "#,##0.00");      // built-in 4
    EXPECT_EQ(ws.cell(2, 3).style->numberFormat, "0.00%");         // built-in 10
    EXPECT_EQ(ws.cell(2, 5).style->numberFormat, "@");
    // F2 names no style and gets the first entry, whose id 0 means General and gives an empty
    // code.
    EXPECT_EQ(ws.cell(2, 6).style->numberFormat, "");
}

TEST_F(ReaderTest, DisplayTextsGermanAndEnglish) {
    Workbook wb = readXlsx(makeZip("a.xlsx", goodParts()));
    const Worksheet& ws = wb.sheet(1);
    struct Row {
        int r, c;
        const char* german;
        const char* english;
    };
    // The same cell is shown under both settings: separators and the words for booleans change,
    // while texts and error codes do not. D3 exists without a value and I9 does not exist at all;
    // both show nothing.
    const Row rows[] = {
        {1, 2, "Mauer werk & Putz", "Mauer werk & Putz"},
        {2, 1, "1.234.567,89", "1,234,567.89"},
        {2, 2, "-0,50", "-0.50"},
        {2, 3, "12,50%", "12.50%"},
        {2, 4, "12,500", "12.500"},
        {2, 5, "7", "7"},
        {2, 6, "0,001", "0.001"},
        {3, 1, "WAHR", "TRUE"},
        {3, 2, "FALSCH", "FALSE"},
        {3, 3, "#DIV/0!", "#DIV/0!"},
        {3, 4, "", ""},
        {5, 1, "2.469.135,78", "2,469,135.78"},
        {5, 2, "Ordnungszahlx", "Ordnungszahlx"},
        {5, 4, "WAHR", "TRUE"},
        {9, 9, "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(displayText(ws.cell(r.r, r.c), de()), r.german) << a1(r.r, r.c);
        EXPECT_EQ(displayText(ws.cell(r.r, r.c), en()), r.english) << a1(r.r, r.c);
    }
}

TEST_F(ReaderTest, MissingSharedStringsAndStylesAreOptional) {
    Parts parts = goodParts();
    // Only the part goes; the relationship that points to it stays in the package.
    std::erase_if(parts, [](const auto& p) { return p.first == "xl/styles.xml"; });
    // a sheet of inline values only, no shared strings at all
    for (auto& p : parts)
        if (p.first == "xl/worksheets/data_a.xml")
            p.second = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" s="3"><v>2.5</v></c></row></sheetData></worksheet>)";
    // The remaining cell asks for style 3, which nothing defines now. It falls back to General and
    // shows 2,5, where the percent format would have given 250,00%.
    Workbook wb = readXlsx(makeZip("b.xlsx", parts));
    EXPECT_EQ(displayText(wb.sheet(1).cell(1, 1), de()), "2,5");
}

TEST_F(ReaderTest, BrokenFilesGiveAClearGermanError) {
    // Each kind of unusable file gets its own wording: no archive, an empty file, a path with
    // nothing behind it.
    std::string bad = errorOf(writeBytes("text.xlsx", "Dies ist keine Arbeitsmappe.\n"));
    EXPECT_NE(bad.find("kein ZIP-Archiv"), std::string::npos) << bad;

    EXPECT_NE(errorOf(writeBytes("empty.xlsx", "")).find("leer"), std::string::npos);
    EXPECT_NE(errorOf((dir_ / "fehlt.xlsx").string()).find("nicht gefunden"), std::string::npos);

    // cut in the middle: the central directory is gone
    std::string good = makeZip("good.xlsx", goodParts());
    // Reads the finished archive back as bytes so that it can be cut in half.
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string cut = errorOf(writeBytes("cut.xlsx", bytes.substr(0, bytes.size() / 2)));
    // The wording is left open here; errorOf has already checked the error type and that the path
    // is named.
    EXPECT_FALSE(cut.empty());

    // a zip that is not a workbook
    std::string other = errorOf(makeZip("other.xlsx", {{"readme.txt", "hallo"}}));
    // A valid archive is not enough; the message names the part that makes it a workbook.
    EXPECT_NE(other.find("xl/workbook.xml fehlt"), std::string::npos) << other;
}

TEST_F(ReaderTest, DamagedPartsNameWhatIsWrong) {
    struct Case {
        const char* sheet;
        const char* expect;
    };
    const Case cases[] = {
        {"<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row>", "XML-Fehler in xl/worksheets/data_a.xml"},
        {"<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row></sheetData></worksheet>",
         "Zelle A1"},
        {"<worksheet><sheetData><row r=\"2\"><c r=\"B2\"><v>1,5</v></c></row></sheetData></worksheet>",
         "ungültige Zahl"},
        {"<worksheet><sheetData><row r=\"2\"><c r=\"B2\"><v>INF</v></c></row></sheetData></worksheet>",
         "ungültige Zahl"},
        {"<worksheet><sheetData><row r=\"2\"><c r=\"B2\"><v>nan</v></c></row></sheetData></worksheet>",
         "ungültige Zahl"},
        {"<worksheet><sheetData><row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row></sheetData></worksheet>", "Zelladresse"},
        {"<!DOCTYPE x [<!ENTITY a \"aaaa\">]><worksheet/>", "DOCTYPE"},
        {nullptr, "Text länger als 16 MB"},
    };
    for (const Case& c : cases) {
        Parts parts = goodParts();
        std::string longText = "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>" + std::string(17u << 20, 'x') +
                               "</t></is></c></row></sheetData></worksheet>";
        for (auto& p : parts)
            if (p.first == "xl/worksheets/data_a.xml") p.second = c.sheet ? c.sheet : longText;
        std::string msg = errorOf(makeZip("d.xlsx", parts));
        EXPECT_NE(msg.find("beschädigt"), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
    }
}

// No part may declare a document type (entity expansion), whether it is
// parsed as a document or streamed.
TEST_F(ReaderTest, DoctypeIsRefusedInEveryPart) {
    // Each round adds the declaration to one part and leaves the others intact, so the message has
    // to name exactly that part.
    for (const auto& [name, content] : goodParts()) {
        if (name == "[Content_Types].xml") continue;  // not read
        Parts parts = goodParts();
        for (auto& p : parts) {
            if (p.first != name) continue;
            std::size_t decl = p.second.find("?>");
            // An XML declaration has to stay at the very start, so the insertion goes behind its
            // closing mark, two characters long, or to the front if there is none.
            std::size_t at = decl == std::string::npos ? 0 : decl + 2;
            p.second.insert(at, "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>");
        }
        std::string msg = errorOf(makeZip("doctype.xlsx", parts));
        EXPECT_NE(msg.find("DOCTYPE"), std::string::npos) << name << ": " << msg;
        EXPECT_NE(msg.find(name), std::string::npos) << msg;
    }
}

TEST_F(ReaderTest, ZipBombIsStoppedByTheBound) {
    Parts parts = goodParts();
    // Eight MiB of blanks compress to almost nothing, so only the inflated size can reveal the
    // problem.
    std::string huge = "<worksheet><sheetData>" + std::string(8u << 20, ' ') + "</sheetData></worksheet>";
    for (auto& p : parts)
        if (p.first == "xl/worksheets/data_a.xml") p.second = huge;
    std::string path = makeZip("bomb.xlsx", parts);
    // Guards the premise: a large archive would make the test pass for another reason.
    ASSERT_LT(fs::file_size(path), 100000u);  // it really is a bomb
    ReadOptions opt;
    // Half of what the sheet alone inflates to, so reading has to stop part way.
    opt.maxUncompressedBytes = 4u << 20;
    std::string msg = errorOf(path, opt);
    EXPECT_NE(msg.find("zu groß"), std::string::npos) << msg;
    // the whole file counts, not each part
    opt.maxUncompressedBytes = 9u << 20;
    EXPECT_NO_THROW((void)readXlsx(path, opt));
}

// The cells of all sheets count together (26 in the first, 1 in the second).
TEST_F(ReaderTest, CellCountIsBoundedForTheWholeFile) {
    std::string path = makeZip("zellen.xlsx", goodParts());
    ReadOptions opt;
    // The limit is inclusive: exactly 27 cells are still read.
    opt.maxCells = 27;
    EXPECT_NO_THROW((void)readXlsx(path, opt));
    // The first sheet alone would still fit. The cell that exceeds the limit is the single one in
    // the second sheet, which shows that the count carries over.
    opt.maxCells = 26;
    std::string msg = errorOf(path, opt);
    EXPECT_NE(msg.find("enthält mehr als 26 Zellen und wird nicht gelesen."), std::string::npos) << msg;
}

TEST_F(ReaderTest, SharedStringCountIsBounded) {
    std::string path = makeZip("texte.xlsx", goodParts());
    ReadOptions opt;
    // Exactly the number of entries in the table, which is still allowed; one less is refused, and
    // the message quotes the limit that was set.
    opt.maxSharedStrings = 4;
    EXPECT_NO_THROW((void)readXlsx(path, opt));
    opt.maxSharedStrings = 3;
    std::string msg = errorOf(path, opt);
    EXPECT_NE(msg.find("enthält mehr als 3 gemeinsame Texte und wird nicht gelesen."), std::string::npos) << msg;
}

// Nesting beyond the limit is refused in a streamed part and in one parsed
// as a document; up to the limit it is read.
TEST_F(ReaderTest, NestingIsBoundedInEveryKindOfPart) {
    auto nested = [](int levels) {
        std::string open, close;
        for (int i = 0; i < levels; ++i) open += "<x>", close += "</x>";
        return open + close;
    };
    struct Case {
        const char* part;
        const char* before;  // the nesting goes in front of this text
        int outer;           // levels the part has above it
    };
    const Case cases[] = {{"xl/worksheets/data_a.xml", "<sheetData>", 1}, {"xl/workbook.xml", "<bookViews>", 1}};
    for (const Case& c : cases) {
        for (int levels : {kMaxXmlDepth - c.outer, kMaxXmlDepth - c.outer + 1}) {
            Parts parts = goodParts();
            for (auto& p : parts)
                if (p.first == c.part) p.second.insert(p.second.find(c.before), nested(levels));
            const std::string path = makeZip("tief.xlsx", parts);
            if (levels + c.outer <= kMaxXmlDepth) {
                EXPECT_NO_THROW((void)readXlsx(path)) << c.part;
            } else {
                std::string msg = errorOf(path);
                EXPECT_NE(
                    msg.find("(Teil " + std::string(c.part) + ": Elemente tiefer als 1.000 Ebenen verschachtelt)"),
                    std::string::npos)
                    << msg;
            }
        }
    }
}

// A part parsed as a whole document may not inflate beyond its own bound,
// however much the whole file may.
TEST_F(ReaderTest, DocumentPartsAreBounded) {
    Parts parts = goodParts();
    for (auto& p : parts)
        if (p.first == "xl/styles.xml")
            p.second.insert(p.second.find("<cellXfs"), std::string(kMaxDocumentPartBytes, ' '));
    std::string msg = errorOf(makeZip("formate.xlsx", parts));
    EXPECT_NE(msg.find("ist zu groß: Teil xl/styles.xml entpackt mehr als 64 MB"), std::string::npos) << msg;
}

TEST_F(ReaderTest, CompoundFilesAreEncryptedOrOldWorkbooks) {
    // Both inputs begin with these eight bytes, so what follows has to decide between the two
    // messages. The file name ends in .xlsx each time and gives no hint.
    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    std::string name;
    // Names inside such a container use two bytes per character, so each letter is followed by a
    // zero byte.
    for (char c : std::string("EncryptedPackage")) name += std::string{c, '\0'};
    // The name stands well behind the start, so looking at the first bytes is not enough to find
    // it.
    std::string enc = header + std::string(3000, '\0') + name + std::string(500, '\0');
    std::string msg = errorOf(writeBytes("geheim.xlsx", enc));
    EXPECT_NE(msg.find("verschlüsselt"), std::string::npos) << msg;

    // The same start without that name is taken for a workbook in the old format.
    std::string xls = errorOf(writeBytes("alt.xlsx", header + std::string(4000, '\0')));
    EXPECT_NE(xls.find("alten Excel-Format"), std::string::npos) << xls;
}

}  // namespace
