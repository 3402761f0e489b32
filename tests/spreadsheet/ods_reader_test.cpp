// OpenDocument spreadsheets into the workbook: sheets, values and the tender
// facts LibreOffice keeps as user-defined properties.
#include "spreadsheet/ods_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "spreadsheet/tender_properties.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_parts.hpp"

namespace lv::xl {
namespace {

// Content of the mimetype entry that each hand-built package here begins with.
const std::string kSpreadsheetType = "application/vnd.oasis.opendocument.spreadsheet";
// Common start of the namespace names; each helper appends the part and its version, such as
// office:1.0.
const std::string kOasis = "urn:oasis:names:tc:opendocument:xmlns:";

// Wraps table elements in the smallest document that declares the office, table and text prefixes
// they use.
std::string content(const std::string& tables) {
    return "<office:document-content xmlns:office=\"" + kOasis + "office:1.0\" xmlns:table=\"" + kOasis +
           "table:1.0\" xmlns:text=\"" + kOasis + "text:1.0\"><office:body><office:spreadsheet>" + tables +
           "</office:spreadsheet></office:body></office:document-content>";
}

std::string meta(const std::string& properties) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta xmlns:office=\"" + kOasis +
           "office:1.0\" xmlns:meta=\"" + kOasis +
           "meta:1.0\"><office:meta><meta:generator>LibreOffice</meta:generator>" + properties +
           "</office:meta></office:document-meta>";
}

TEST(OdsReader, SheetsInOrderWithTheirValues) {
    testing::TempDir dir("lv_ods");
    const std::string longName(40, 'L');
    const std::string path = testing::writeZip(
        dir.file("mappe.ods"),
        {{"mimetype", kSpreadsheetType},
         {"content.xml",
          content(
              "<table:table table:name=\"Hinweistext\"><table:table-row><table:table-cell office:value-type=\"string\">"
              "<text:p>Hinweis</text:p></table:table-cell></table:table-row></table:table>"
              "<table:table table:name=\"" +
              longName +
              "\"><table:table-row><table:table-cell><text:p>x</text:p>"
              "</table:table-cell></table:table-row></table:table>"
              "<table:table table:name=\"Positionsteil\"><table:table-row table:number-rows-repeated=\"2\">"
              "<table:table-cell table:number-columns-repeated=\"2\"/><table:table-cell office:value-type=\"float\" "
              "office:value=\"12.5\"><text:p>12,50</text:p></table:table-cell><table:table-cell "
              "office:value-type=\"boolean\" office:boolean-value=\"false\"><text:p>FALSCH</text:p></table:table-cell>"
              "</table:table-row></table:table>")}});
    const Workbook wb = readOds(path);
    // A sheet name no workbook holds (longer than 31 characters) is passed by.
    ASSERT_EQ(wb.sheetCount(), 2);
    EXPECT_EQ(wb.sheet(1).name(), "Hinweistext");
    EXPECT_EQ(wb.sheet(2).name(), "Positionsteil");
    EXPECT_EQ(wb.sheet(1).cell(1, 1).value, (Value{ValueType::Text, 0, "Hinweis"}));
    const Worksheet& ws = wb.sheet(2);
    for (int row : {1, 2}) {
        EXPECT_FALSE(ws.cell(row, 2).exists);
        EXPECT_EQ(ws.cell(row, 3).value, (Value{ValueType::Number, 12.5, {}}));
        EXPECT_EQ(ws.cell(row, 4).value, (Value{ValueType::Bool, 0, {}}));
    }
    EXPECT_EQ(ws.lastRow(), 2);
    EXPECT_FALSE(wb.tenderFacts().known());
}

TEST(OdsReader, TheTenderFactsComeFromTheUserDefinedProperties) {
    testing::TempDir dir("lv_ods");
    TenderFacts facts;
    facts.format = "GAEBXML";
    facts.phase = "83";
    facts.projectLabel = "Neubau; Kita = Nord, 100% & mehr <sofort>";
    facts.breakdown = {{BreakdownLevel::Type::BoQLevel, 2, true, "Titel, Abschnitt"},
                       {BreakdownLevel::Type::Item, 4, true, {}}};
    facts.ids = {{"01.", "C1"}, {"01.0010", "P=1;2"}};
    std::string properties = "<meta:user-defined meta:name=\"AppVersion\">15.0000</meta:user-defined>";
    for (const auto& [name, value] : tenderProperties(facts)) {
        std::string escaped;
        for (char c : value) escaped += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
        properties += "<meta:user-defined meta:name=\"" + name + "\" meta:value-type=\"string\">" + escaped +
                      "</meta:user-defined>";
    }
    const std::string path = testing::writeZip(dir.file("mappe.ods"),
                                               {{"mimetype", kSpreadsheetType},
                                                {"content.xml", content("<table:table table:name=\"Positionsteil\"/>")},
                                                {"meta.xml", meta(properties)}});
    EXPECT_EQ(readTenderFacts(path), facts);
    EXPECT_EQ(readOds(path).tenderFacts(), facts);
}

TEST(OdsReader, LibreOfficeKeepsTheFactsOfTheXlsxInItsOwnFormat) {
    for (const auto& [name, remembers] :
         {std::pair{"angebot_bepreist", true}, std::pair{"angebot_xml_bepreist", true}}) {
        SCOPED_TRACE(name);
        const TenderFacts fromXlsx = readXlsx(std::string(LV_SOURCE_DIR) + "/examples/" + name + ".xlsx").tenderFacts();
        const std::string ods = std::string(LV_TEST_DATA) + "/ods/" + name + ".ods";
        ASSERT_EQ(fromXlsx.known(), remembers);
        EXPECT_EQ(readTenderFacts(ods), fromXlsx);
        const Workbook wb = readOds(ods);
        EXPECT_EQ(wb.tenderFacts(), fromXlsx);
        ASSERT_NE(wb.findSheet("Positionsteil"), nullptr);
        EXPECT_EQ(wb.findSheet("Positionsteil")->cell(7, 1).value.text, "Ordnungszahl");
    }
}

}  // namespace
}  // namespace lv::xl
