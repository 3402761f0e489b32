#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "generator/bid_entries.hpp"
#include "generator/position_table.hpp"
#include "generator/wizard.hpp"
#include "generator/xlsx_table.hpp"
#include "platform/files.hpp"
#include "spreadsheet/ods_reader.hpp"
#include "support/temp_dir.hpp"
#include "support/xml_schema.hpp"
#include "support/zip_parts.hpp"
#include "writer_support.hpp"

namespace lv {
namespace {

const std::string kSpreadsheetType = "application/vnd.oasis.opendocument.spreadsheet";

std::string contentXml(const std::string& tables) {
    const std::string oasis = "urn:oasis:names:tc:opendocument:xmlns:";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content xmlns:office=\"" + oasis +
           "office:1.0\" xmlns:table=\"" + oasis + "table:1.0\" xmlns:text=\"" + oasis + "text:1.0\" xmlns:draw=\"" +
           oasis +
           "drawing:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\"><office:body>"
           "<office:spreadsheet>" +
           tables + "</office:spreadsheet></office:body></office:document-content>";
}
std::string sheet(const std::string& name, const std::string& rows) {
    return "<table:table table:name=\"" + name + "\">" + rows + "</table:table>";
}
std::string positions(const std::string& rows) { return contentXml(sheet("Positionsteil", rows)); }
std::string row(const std::string& cells, const std::string& attributes = {}) {
    return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}
std::string text(const std::string& paragraphs, const std::string& attributes = {}) {
    return "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"" + attributes + ">" +
           paragraphs + "</table:table-cell>";
}
std::string str(const std::string& s) { return text("<text:p>" + s + "</text:p>"); }
std::string empties(int n) { return "<table:table-cell table:number-columns-repeated=\"" + std::to_string(n) + "\"/>"; }

// OpenDocument wants the mimetype entry first in the package, hence this order.
testing::ZipParts odsParts(const std::string& content) {
    return {{"mimetype", kSpreadsheetType}, {"content.xml", content}};
}

// The filled cells of a table by worksheet address, heading lines included.
std::vector<std::string> cellsOf(const PositionTable& t) {
    // The list runs row by row and left to right within a row; expected lists must be written in
    // the same order, since the vectors are compared element by element.
    std::vector<std::string> out;
    // Worksheet rows count from 1 but table columns from 0, hence c + 1 for the column name: c = 2
    // and r = 4 give C4. Rows are those of the sheet, so the heading line and what stands above it
    // are visited too.
    for (long r = 1; r <= t.lastWorksheetRow(); ++r)
        for (int c = 0; c < t.colCount(); ++c)
            if (std::string_view v = t.worksheetCell(c, r); !v.empty())
                out.push_back(xl::columnName(c + 1) + std::to_string(r) + "=" + std::string(v));
    return out;
}

// The message of the XlsxError `f` throws; empty when it throws none.
template <class F> std::string failure(F&& f) {
    try {
        f();
    } catch (const xl::XlsxError& e) {
        return e.what();
    }
    return {};
}

// Workbooks lvtab wrote and LibreOffice priced (the examples), saved by
// LibreOffice in its own format with `soffice --headless --convert-to ods`.
std::string example(const std::string& name) { return std::string(LV_SOURCE_DIR) + "/examples/" + name; }
std::string savedByLibreOffice(const std::string& name) { return std::string(LV_TEST_DATA) + "/ods/" + name; }

struct OdsTable : ::testing::Test {
    testing::TempDir dir{"lvbid_ods"};
    // German settings give the decimal comma in the expected cells: office:value="2.5" must arrive
    // as 2,5.
    const RegionalSettings rs = RegionalSettings::german();
};

// The sheet read straight into the table and read through the workbook must
// both give the expected cells; an empty repeat may not add rows.
TEST_F(OdsTable, CellsAsBothSinksReceiveThem) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> cells;
        int rowOffset = 0;
    } cases[] = {
        {"repeated rows and cells with content",
         positions(row(str("x") + "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"float\" "
                                  "office:value=\"2.5\"><text:p>2,50</text:p></table:table-cell>",
                       " table:number-rows-repeated=\"2\"")),
         {"A1=x", "B1=2,5", "C1=2,5", "A2=x", "B2=2,5", "C2=2,5"}},
        {"empty repeats only count",
         positions(row(empties(1024), " table:number-rows-repeated=\"3\"") +
                   row(empties(2) + str("y") + empties(16381)) +
                   row(empties(16384), " table:number-rows-repeated=\"1048572\"")),
         {"C4=y"}},
        {"covered cells are cells",
         positions(row("<table:table-cell table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\" "
                       "office:value-type=\"string\"><text:p>A</text:p></table:table-cell><table:covered-table-cell/>" +
                       str("C")) +
                   row("<table:covered-table-cell/><table:covered-table-cell office:value-type=\"string\">"
                       "<text:p>h</text:p></table:covered-table-cell>" +
                       str("c2")) +
                   row("<table:covered-table-cell table:number-columns-repeated=\"3\"/>" + str("d3"))),
         {"A1=A", "C1=C", "B2=h", "C2=c2", "D3=d3"}},
        {"spaces, tabs and line breaks",
         positions(row(str("  a<text:s text:c=\"3\"/>b  \n c <text:tab/>d<text:line-break/>e  ") +
                       str("<text:s/>x<text:s/>") + str("Mörtel IIa <text:s text:c=\"2\"/>"))),
         {"A1=a   b c \td\ne ", "B1= x ", "C1=Mörtel IIa   "}},
        {"spans and links",
         positions(row(str("Mauer<text:span text:style-name=\"T1\">werk <text:span text:style-name=\"T2\">aus"
                           "</text:span></text:span> Kalk<text:a xlink:href=\"https://x\">sand</text:a>"))),
         {"A1=Mauerwerk aus Kalksand"}},
        {"paragraphs joined by line feeds",
         positions(row(text("<text:p>a</text:p><text:p/><text:p>b <text:span>c</text:span></text:p>"))),
         {"A1=a\n\nb c"}},
        {"values, not the displayed numbers",
         positions(row(
             "<table:table-cell office:value-type=\"currency\" office:currency=\"EUR\" office:value=\"12.345\" "
             "calcext:value-type=\"currency\"><text:p>12,35 €</text:p></table:table-cell>"
             "<table:table-cell office:value-type=\"percentage\" office:value=\"0.19\"><text:p>19 %</text:p>"
             "</table:table-cell>"
             "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"><text:p>WAHR</text:p>"
             "</table:table-cell>"
             "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-01\"><text:p>01.03.24</text:p>"
             "</table:table-cell>"
             "<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"float\" office:value=\"0\" "
             "calcext:value-type=\"error\"><text:p>#DIV/0!</text:p></table:table-cell>"
             "<table:table-cell table:formula=\"of:=&quot;a&quot;&amp;&quot;b&quot;\" office:value-type=\"string\" "
             "office:string-value=\"ab\" calcext:value-type=\"string\"><text:p>ab</text:p></table:table-cell>"
             "<table:table-cell office:value-type=\"float\" office:value=\"14747.500000000002\"><text:p>14.747,50"
             "</text:p></table:table-cell>"
             "<table:table-cell office:value-type=\"float\" office:value=\"-1E-3\"><text:p>0</text:p></table:table-cell>"
             "<table:table-cell><text:p>ohne Typ</text:p></table:table-cell>")),
         {"A1=12,345", "B1=0,19", "C1=WAHR", "D1=01.03.24", "E1=#DIV/0!", "F1=ab", "G1=14747,5", "H1=-0,001",
          "I1=ohne Typ"}},
        {"comments and drawings are not the cell's text",
         positions(row(text("<office:annotation><dc:creator>Prüfer</dc:creator><text:p>Kommentar</text:p>"
                            "</office:annotation><text:p>Wert</text:p><draw:frame><draw:text-box><text:p>Bild</text:p>"
                            "</draw:text-box></draw:frame>") +
                       str("vor<draw:frame><draw:text-box><text:p>innen</text:p></draw:text-box></draw:frame>nach"))),
         {"A1=Wert", "B1=vornach"}},
        {"only the sheet Positionsteil, also its grouped and heading rows",
         contentXml(sheet("Hinweistext", row(str("nein"))) +
                    sheet("positionsteil",
                          "<table:table-column table:number-columns-repeated=\"3\"/>"
                          "<table:table-header-rows>" +
                              row(str("kopf")) + "</table:table-header-rows><table:table-row-group>" + row(str("g")) +
                              "</table:table-row-group>") +
                    sheet("Positionsteil", row(str("zweites Blatt gleichen Namens")))),
         {"A1=kopf", "A2=g"}},
        {"a heading line",
         positions(row(str("Titel")) + row(str("Position-Nr.")) + row(str("01.0010"))),
         {"A1=Titel", "A2=Position-Nr.", "A3=01.0010"},
         2},
        {"structures no sheet has",
         positions(str("ohne Zeile") +
                   row(text("<text:p>a</text:p><table:table><table:table-row>" + str("innen") +
                            "</table:table-row></table:table>") +
                       "<text:p>ohne Zelle</text:p>" + str("b")) +
                   row(text("<text:p><text:p>verschachtelt</text:p>c</text:p>"))),
         {"A1=a", "B1=b", "A2=c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = testing::writeZip(dir.file("mappe.ods"), odsParts(c.content));
        long lastRow = 0;
        for (const std::string& cell : c.cells)
            lastRow = std::max(lastRow, std::atol(cell.substr(cell.find_first_of("0123456789")).c_str()));

        PositionTable streamed;
        loadFromOds(streamed, path, rs, "Positionsteil");
        EXPECT_EQ(cellsOf(streamed), c.cells);
        EXPECT_EQ(streamed.rowOffset(), c.rowOffset);
        EXPECT_EQ(streamed.lastWorksheetRow(), lastRow);

        xl::Workbook wb = xl::readOds(path);
        PositionTable full;
        loadFromWorksheet(full, wb.sheet("Positionsteil"), rs);
        EXPECT_EQ(cellsOf(full), c.cells);
        EXPECT_EQ(full.rowOffset(), c.rowOffset);
    }
}

TEST_F(OdsTable, HostileAndDamagedFilesAreRefusedNamingTheFile) {
    const std::string big(200, 'x');
    struct Case {
        const char* name;
        testing::ZipParts parts;
        std::string message;
        std::uint64_t maxBytes = 2ull << 30;
    } cases[] = {
        {"rows repeated beyond the sheet",
         odsParts(positions(row(str("x"), " table:number-rows-repeated=\"2000000\""))), "mehr als 1048576 Zeilen"},
        {"content after a repeat no sheet holds",
         odsParts(
             positions(row(empties(1), " table:number-rows-repeated=\"99999999999999999999999\"") + row(str("x")))),
         "mehr als 1048576 Zeilen"},
        {"cells repeated beyond the sheet",
         odsParts(
             positions(row(empties(16000) + text("<text:p>x</text:p>", " table:number-columns-repeated=\"385\"")))),
         "mehr als 16384 Spalten"},
        {"more filled cells than any sheet holds",
         odsParts(positions(row("<table:table-cell table:number-columns-repeated=\"20\" office:value-type=\"float\" "
                                "office:value=\"1\"/>",
                                " table:number-rows-repeated=\"1000000\""))),
         "mehr als 16777216 gefüllte Zellen"},
        {"repeats that would fill gigabytes with text",
         odsParts(positions(row(text("<text:p>" + big + "</text:p>", " table:number-columns-repeated=\"16384\""),
                                " table:number-rows-repeated=\"1000\""))),
         "MB Text"},
        {"a run of a billion spaces", odsParts(positions(row(str("<text:s text:c=\"1000000000\"/>")))),
         "Text länger als 16 MB"},
        {"a document type declaration",
         odsParts("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]>" + positions(row(str("&a;"))).substr(39)),
         "DOCTYPE nicht erlaubt"},
        {"malformed XML", odsParts(positions(row(str("x"))).substr(0, 300)), "XML-Fehler in content.xml"},
        {"no content.xml", {{"mimetype", kSpreadsheetType}, {"styles.xml", "<x/>"}}, "Teil content.xml fehlt"},
        {"a text document",
         {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", positions("")}},
         "ist keine .ods-Tabelle"},
        {"saved with a password",
         {{"mimetype", kSpreadsheetType},
          {"content.xml", "\x17\x42 verschlüsselt"},
          {"META-INF/manifest.xml",
           "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
           "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\">"
           "<manifest:encryption-data manifest:checksum-type=\"SHA1/1K\"/></manifest:file-entry></manifest:manifest>"}},
         "ist verschlüsselt"},
        {"a number that is none",
         odsParts(positions(row("<table:table-cell office:value-type=\"float\" office:value=\"zwölf\"/>"))),
         "Zelle A1: ungültige Zahl \"zwölf\""},
        {"a number that is no amount",
         odsParts(positions(row("<table:table-cell office:value-type=\"float\" office:value=\"-inf\"/>"))),
         "Zelle A1: ungültige Zahl \"-inf\""},
        {"a number without its value",
         odsParts(positions(row(empties(2) + "<table:table-cell office:value-type=\"float\"/>"))),
         "Zelle C1: Zahl ohne Wert"},
        {"more than the package may inflate to", odsParts(positions(row(str(std::string(300000, 'x'))))),
         "entpackt mehr als 1 MB", 1u << 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = testing::writeZip(dir.file("feindlich.ods"), c.parts);
        PositionTable t;
        const std::string streamed = failure([&] { loadFromOds(t, path, rs, "Positionsteil", c.maxBytes); });
        EXPECT_THAT(streamed, ::testing::HasSubstr("\"" + path + "\""));
        EXPECT_THAT(streamed, ::testing::HasSubstr(c.message));
        xl::ReadOptions opt;
        opt.maxUncompressedBytes = c.maxBytes;
        const std::string full = failure([&] { xl::readOds(path, opt); });
        EXPECT_EQ(full, streamed);
    }
    // What is no zip package at all.
    const std::string plain = dir.write("text.ods", "Dies ist keine Tabelle");
    EXPECT_EQ(failure([&] { xl::readOds(plain); }),
              "Die Datei \"" + plain + "\" ist keine .ods-Tabelle (kein ZIP-Archiv).");
}

TEST_F(OdsTable, StepOneNamesWhatIsWrongWithAnOdsFile) {
    const std::string other =
        testing::writeZip(dir.file("andere.ods"), odsParts(contentXml(sheet("Tabelle1", row(str("Ordnungszahl"))))));
    const std::string empty = testing::writeZip(dir.file("leer.ods"), odsParts(positions(row(empties(8)))));
    const std::string plain = dir.write("text.ods", "Dies ist keine Tabelle");
    const std::string xlsx = dir.file("umbenannt.ods");
    std::filesystem::copy_file(example("angebot_bepreist.xlsx"), xlsx);
    const std::string facts = "Starten von Excel\n\nEXlsxFehler : ";
    struct Case {
        std::string path, message;
    } cases[] = {
        {other, facts + "Die Mappe " + other + " enthält kein Tabellenblatt \"Positionsteil\"."},
        {empty, "Das Tabellenblatt \"Positionsteil\" der Mappe " + empty + " ist leer."},
        {plain, facts + "Die Datei \"" + plain + "\" ist keine .ods-Tabelle (kein ZIP-Archiv)."},
        {xlsx, facts + "Die Datei \"" + xlsx + "\" ist keine .ods-Tabelle (Teil content.xml fehlt)."},
    };
    for (const Case& c : cases) {
        RecordingDialogs dialogs;
        BidWizard wizard(dialogs, rs);
        EXPECT_FALSE(wizard.choose_xls(c.path));
        EXPECT_FALSE(wizard.weiter2Enabled());
        EXPECT_EQ(dialogs.messages(), std::vector<std::string>{c.message});
    }
}

TEST_F(OdsTable, LibreOfficesOwnFormatGivesTheTableOfTheXlsx) {
    for (const char* name : {"angebot_bepreist", "angebot_xml_bepreist"}) {
        for (const RegionalSettings& regional : {RegionalSettings::german(), RegionalSettings::english()}) {
            SCOPED_TRACE(std::string(name) + " " + regional.name);
            PositionTable fromXlsx, fromOds;
            loadFromXlsx(fromXlsx, example(std::string(name) + ".xlsx"), regional, "Positionsteil");
            loadFromOds(fromOds, savedByLibreOffice(std::string(name) + ".ods"), regional, "Positionsteil");
            EXPECT_EQ(fromOds.rowOffset(), fromXlsx.rowOffset());
            const std::vector<std::string> cells = cellsOf(fromXlsx);
            EXPECT_GT(cells.size(), 300u);
            const std::vector<std::string> odsCells = cellsOf(fromOds);
            EXPECT_EQ(odsCells.size(), cells.size());
            for (std::size_t i = 0; i < std::min(cells.size(), odsCells.size()); ++i) EXPECT_EQ(odsCells[i], cells[i]);
        }
    }
}

struct OdsBid : ::testing::Test {
    testing::TempDir dir{"lvbid_ods_bid"};
    // Both bids of a test must see the same fixed time, or a date written into them could differ
    // between the runs. The environment belongs to the whole process, so TearDown removes the
    // variable again, also after a failed test.
    void SetUp() override { ::setenv("SOURCE_DATE_EPOCH", "1797249600", 1); }
    void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }

    // The wizard's steps as `lvbid --batch` takes them, with the format the
    // workbook preselects; the bid's bytes.
    std::string bid(const std::string& workbook, const std::string& output, OutputKind expectedKind,
                    TenderFacts* facts = nullptr) {
        RecordingDialogs dialogs;
        BidWizard wizard(dialogs, RegionalSettings::german());
        EXPECT_TRUE(wizard.choose_xls(workbook)) << ::testing::PrintToString(dialogs.messages());
        EXPECT_NE(wizard.loadedTable(), nullptr);  // streamed, not left to the full reader
        wizard.settings.TenderName = "Neubau Kita";
        wizard.settings.ClientName = "Stadt Günzburg";
        wizard.settings.BidderName = "Bau GmbH Müller";
        const int row = wizard.firstPositionRow(8);
        EXPECT_GT(row, 8);
        EXPECT_TRUE(wizard.spin_check(row));
        EXPECT_EQ(wizard.settings.Kind, expectedKind);
        EXPECT_TRUE(wizard.Weiter3());
        EXPECT_TRUE(wizard.DateiSpeichern(dir.file(output)));
        // A workbook that does not know its tender says so, and only that.
        const bool known = wizard.settings.Tender.known();
        EXPECT_EQ(wizard.run().status, known ? BidRunResult::Done : BidRunResult::DoneWithProblems)
            << ::testing::PrintToString(dialogs.messages());
        EXPECT_EQ(dialogs.messages(),
                  known ? std::vector<std::string>{} : std::vector<std::string>{wizard.tenderUnknownNotice()});
        if (facts) *facts = wizard.settings.Tender;
        return readFile(dir.file(output));
    }
};

TEST_F(OdsBid, TheBidFromTheOdsEqualsTheBidFromTheXlsx) {
    const std::string d84 = bid(example("angebot_bepreist.xlsx"), "xlsx.d84", OutputKind::D84);
    // A lower bound on the size, as two empty files would compare equal too.
    EXPECT_GT(d84.size(), 5000u);
    // The two bids go to different file names, so neither overwrites the other, and equal bytes
    // also mean that the output name does not appear in them.
    EXPECT_EQ(bid(savedByLibreOffice("angebot_bepreist.ods"), "ods.d84", OutputKind::D84), d84);
}

TEST_F(OdsBid, TheOdsRemembersTheXmlTenderAndItsBidIsTheSame) {
    TenderFacts fromXlsx, fromOds;
    const std::string x84 = bid(example("angebot_xml_bepreist.xlsx"), "xlsx.x84", OutputKind::X84, &fromXlsx);
    EXPECT_EQ(fromXlsx.format, "GAEBXML");
    EXPECT_FALSE(fromXlsx.ids.empty());
    EXPECT_THAT(x84, ::testing::HasSubstr("<Item ID=\"P0002\""));
    EXPECT_EQ(lv::testing::x84SchemaFaults(x84), std::vector<std::string>{});
    EXPECT_EQ(bid(savedByLibreOffice("angebot_xml_bepreist.ods"), "ods.x84", OutputKind::X84, &fromOds), x84);
    EXPECT_EQ(fromOds, fromXlsx);
}

// The bidder's entries come from the sheet "Bieterangaben" of an .ods as of
// an .xlsx; a workbook without the sheet has none.
TEST(OdsEntries, TheBiddersEntriesComeFromTheirSheet) {
    testing::TempDir dir("lvbid_ods_entries");
    const std::string entries = sheet(
        "Bieterangaben", row(str("Ordnungszahl") + str("Verlangte Angabe") + str("Angabe des Bieters") + str("Nr.")) +
                             row(str("01.0010") + str("Fabrikat:") + str("Muster &amp; Söhne") + str("1")) +
                             row(str("01.0020") + str("Typ:") + empties(1) + str("2")));
    const std::string with =
        testing::writeZip(dir.file("mit.ods"), odsParts(contentXml(sheet("Positionsteil", row(str("x"))) + entries)));
    const std::vector<BidderEntry> e = gen::readBidderEntries(with, RegionalSettings::german(), true);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].position, "01.0010");
    EXPECT_EQ(e[0].entry, "Muster & Söhne");
    EXPECT_EQ(e[0].markLbl, "1");
    EXPECT_EQ(e[1].worksheetRow, 3);
    EXPECT_EQ(e[1].entry, "");
    const std::string without = testing::writeZip(dir.file("ohne.ods"), odsParts(positions(row(str("x")))));
    EXPECT_TRUE(gen::readBidderEntries(without, RegionalSettings::german(), true).empty());

    // a workbook read in full gives the same
    xl::Workbook wb;
    wb.sheet(1).setName("Positionsteil");
    xl::Worksheet& ws = wb.appendSheet("Bieterangaben");
    ws.setText(1, 1, "Ordnungszahl");
    ws.setText(2, 1, "01.0010");
    ws.setText(2, 3, " Gira ");
    ws.setNumber(2, 4, 3);
    const std::vector<BidderEntry> full = gen::bidderEntriesOf(wb, RegionalSettings::german());
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].entry, "Gira");
    EXPECT_EQ(full[0].markLbl, "3");
}

}  // namespace
}  // namespace lv
