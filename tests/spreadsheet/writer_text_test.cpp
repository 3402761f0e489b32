// Texts that look like the file format's character escapes ("_xHHHH_") and
// texts with control characters must come back as typed, in plain cells and
// as formula results; the numbers a conversion stores must come back bit for
// bit.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "spreadsheet/formula.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_text.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/xml_schema.hpp"

namespace {

namespace fs = std::filesystem;
using namespace lv::xl;

std::string sheetXml(const std::string& path) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) return {};
    std::string out;
    if (zip_file_t* f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0)) {
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        zip_fclose(f);
    }
    zip_discard(z);
    return out;
}

using WriterTextTest = lv::testing::TempDirTest;

TEST_F(WriterTextTest, EscapeLikeTextsComeBackAsTyped) {
    using namespace std::string_literals;
    const std::string texts[] = {
        "_x0041_",             // would read back as "A"
        "Preis_x20AC_ netto",  // would read back as a euro sign
        "_x00e4_ klein",       // lower-case hex digits count too
        "_x005F_x0041_",       // an escaped escape stays what it is
        "x_x0041_x_x0042_",    // two in one text
        "__x0041__",           // a run of underscores
        "_x0041",              // no closing underscore: nothing to escape
        "_x12_",               // too few digits: nothing to escape
        "_xZZZZ_",             // not hex: nothing to escape
        "Ende_x",              // "_x" at the end of the text
        "Ümlaut _x00C4_ Ä",
        "Mauer\r\nwerk",  // CR LF, which XML would turn into LF
        "Tab\t\x01\x1F",  // control characters XML cannot carry
        "vor\0nach"s,     // a NUL inside the text
        "\0am Anfang"s,   // and at its start
    };
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    int row = 0;
    for (const std::string& t : texts) {
        ++row;
        ws.setText(row, 1, t);
        ws.setFormula(row, 2, "=A" + std::to_string(row));  // a text result
    }
    const std::string path = (dir_ / "Texte.xlsx").string();
    saveXlsx(wb, path);
    EXPECT_EQ(lv::testing::workbookSchemaFaults(path), std::vector<std::string>{});

    const std::string xml = sheetXml(path);
    EXPECT_NE(xml.find("<t>_x005F_x0041_</t>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<t>_x0041</t>"), std::string::npos) << xml;

    Workbook back = readXlsx(path);
    const Worksheet& b = back.sheet(1);
    row = 0;
    for (const std::string& t : texts) {
        ++row;
        CellData v = b.cell(row, 1);
        EXPECT_EQ(v.value.type, ValueType::Text) << t;
        EXPECT_EQ(v.value.text, t);
        CellData f = b.cell(row, 2);
        EXPECT_EQ(f.formula, "=A" + std::to_string(row));
        EXPECT_EQ(f.value.type, ValueType::Text) << t;
        EXPECT_EQ(f.value.text, t) << "formula result";
    }
}

// The writer stores numbers with 16 significant digits. That is exact for the
// numbers a conversion writes: quantities (whole part plus thousandths, as the
// GAEB 90 reader computes them), prices with up to three decimals as parsed,
// and rounded results; only results of unrounded arithmetic may need a 17th.
TEST_F(WriterTextTest, ConversionNumbersComeBackBitForBit) {
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    std::uint64_t x = 88172645463325252ull;  // xorshift: many different values, the same every run
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    const int rows = 4000;
    for (int r = 1; r <= rows; ++r) {
        const double whole = static_cast<double>(next() % 100000000);
        ws.setNumber(r, 1, whole + static_cast<double>(next() % 1000) / 1000.0);  // quantity
        ws.setNumber(r, 2,
                     std::strtod((std::to_string(next() % 100000000) + "." + std::to_string(next() % 1000)).c_str(),
                                 nullptr));                                                       // price as parsed
        ws.setNumber(r, 3, excelRound(static_cast<double>(next() % 10000000000ull) / 997.0, 2));  // rounded
        ws.setNumber(r, 4, -excelRound(static_cast<double>(next() % 100000000) / 7.0, 3));
    }
    const std::string path = (dir_ / "Zahlen.xlsx").string();
    saveXlsx(wb, path);
    Workbook back = readXlsx(path);
    int differ = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= 4; ++c) {
            const double a = ws.cell(r, c).value.number;
            const double b = back.sheet(1).cell(r, c).value.number;
            if (std::memcmp(&a, &b, sizeof a) != 0 && ++differ <= 5)
                ADD_FAILURE() << "row " << r << ", column " << c << ": " << a << " came back as " << b;
        }
    EXPECT_EQ(differ, 0);
}

int openFiles() {
    int n = 0;
    for (auto& e : fs::directory_iterator("/proc/self/fd")) (void)e, ++n;
    return n;
}

// A save that fails half-way (a text beyond the format's limit in a big
// sheet) throws, leaves nothing in the folder and no file open behind it.
TEST_F(WriterTextTest, FailedSaveLeavesNoFileOpenOrBehind) {
    Workbook wb;
    Worksheet& ws = wb.sheet(1);
    for (int r = 1; r <= 6000; ++r) ws.setText(r, 1, "Zeile " + std::to_string(r) + " mit etwas Langtext dahinter");
    ws.setText(4000, 2, std::string(40000, 'x'));
    const int before = openFiles();
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_THROW(saveXlsx(wb, (dir_ / "Zu lang.xlsx").string()), XlsxError);
    EXPECT_EQ(openFiles(), before);
    EXPECT_TRUE(fs::is_empty(dir_));
}

// The quick look whether a text needs escapes must agree with the escaping
// itself wherever the character stands: inside an eight-byte word, across
// two words, in the tail.
TEST(FileEscapes, QuickLookAgreesWithTheEscapingAtEveryPosition) {
    const std::string plain = "Beton C25/30 für Fundamente gießen";  // with UTF-8 bytes
    const char* const inserts[] = {"\x01", "\x1F", "\r", "_x0041_", "_x00e4_", "\t", "\n", "_", "_x12", "_xZZZZ_"};
    for (const char* ins : inserts) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            const std::string text = plain.substr(0, at) + ins + plain.substr(at);
            std::string escaped;
            lv::xl::appendFileText(escaped, text);
            EXPECT_EQ(lv::xl::needsFileEscapes(text), escaped != text) << "insert " << ins << " at " << at;
        }
    }
    EXPECT_FALSE(lv::xl::needsFileEscapes(""));
}

}  // namespace
