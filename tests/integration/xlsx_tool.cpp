// Helper of the LibreOffice integration tests.
//   xlsx_tool write MAPPE.xlsx   writes a sample workbook shaped like the
//                                converter's, with formulas and their results
//   xlsx_tool dump MAPPE.xlsx    reads a workbook and prints every cell as
//                                sheet<TAB>A1<TAB>kind<TAB>value<TAB>formula<TAB>German text<TAB>English text
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "spreadsheet/formula.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"

using namespace lv::xl;

namespace {

lv::RegionalSettings german() { return lv::RegionalSettings::german(); }

lv::RegionalSettings english() { return lv::RegionalSettings::english(); }

void writeSample(const std::string& path) {
    Workbook wb;
    Worksheet& pos = wb.sheet(1);
    pos.setName("Positionsteil");
    pos.setText(1, 1, "Projektname:");
    pos.setText(1, 2, "Integrationstest");
    const char* heads[] = {"Ordnungszahl", "Positionstext", "Menge",      "ME",
                           "E-Preis",      "G-Preis",       "Basispreis", "Faktor"};
    for (int c = 1; c <= 8; ++c) pos.setText(7, c, heads[c - 1]);
    pos.columns("C:C").numberFormat("#######0.000");
    pos.columns("E:H").numberFormat("#,###,##0.00");
    // positions with quantities and prices chosen so that rounding matters
    const double qty[] = {12.5, 3.333, 0.125, 1000, 7.005};
    const double base[] = {10.005, 2.675, 1234.5678, 0.015, 99.995};
    const double factor[] = {1, 1.1, 0.95, 1.005, 3};
    int row = 8;
    for (int i = 0; i < 5; ++i, row += 2) {
        std::string n = std::to_string(row);
        pos.setText(row, 1, "01.0" + std::to_string(i + 1));
        pos.setText(row, 2, "*** Normalposition, Typ NNN");
        pos.setNumber(row, 3, qty[i]);
        pos.setText(row, 4, "m2");
        pos.setFormula(row, 5, "=ROUND($G$" + n + "*$H$" + n + ",2)");
        pos.setFormula(row, 6, "=ROUND($C$" + n + "*$E$" + n + ",2)");
        pos.setNumber(row, 7, base[i]);
        pos.setNumber(row, 8, factor[i]);
        pos.setText(row + 1, 2, "Kurztext der Position " + std::to_string(i + 1));
    }
    // phase-84 style quantity, unrounded product, a division by zero, sums
    pos.setFormula(row, 3, "=ROUND($F$" + std::to_string(row) + "/$E$" + std::to_string(row) + ",3)");
    pos.setNumber(row, 5, 12.34);
    pos.setNumber(row, 6, 1000);
    pos.setFormula(row + 1, 6, "=$C$8*$E$8");
    pos.setFormula(row + 2, 6, "=1/($H$8-1)");
    pos.setFormula(row + 3, 6, "=SUM(F8:F" + std::to_string(row - 1) + ")");
    pos.setFormula(row + 4, 6, "=-(F8+F10)*2-(F12/4)");

    Worksheet& sums = wb.addSheet();
    sums.setName("Teilsummen");
    sums.setText(1, 1, "Bezeichnung");
    sums.setText(1, 2, "Wert");
    sums.setText(2, 1, "LV-Gruppe 01 - Erdarbeiten");
    sums.setFormula(2, 2, "=SUM(Positionsteil!$F$8:$F$11)");
    sums.setText(3, 1, "LV-Gruppe 02 - Mauerwerk");
    sums.setFormula(3, 2, "=SUM(Positionsteil!$F$12:$F$17)");
    sums.setText(5, 1, "Gesamt");
    sums.setFormula(5, 2, "=ROUND(SUM($B$2:$B$4),2)");
    sums.columns("B:B").numberFormat("#,###,##0.00");
    wb.selectSheet("Positionsteil");
    saveXlsx(wb, path);
}

std::string kindOf(ValueType t) {
    switch (t) {
    case ValueType::Empty: return "empty";
    case ValueType::Number: return "number";
    case ValueType::Text: return "text";
    case ValueType::Bool: return "bool";
    case ValueType::Error: return "error";
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new ValueType is not handled above.
    return "?";
}

// Tabs and line breaks would break the line format.
std::string clean(std::string s) {
    // Replaces one character by one blank, so a line break of "\r\n" becomes two blanks.
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

void dump(const std::string& path) {
    Workbook wb = readXlsx(path);
    lv::RegionalSettings de = german(), en = english();
    for (int i = 1; i <= wb.sheetCount(); ++i) {
        const Worksheet& ws = wb.sheet(i);
        for (int r = 1; r <= ws.lastRow(); ++r) {
            ws.forEachCell(r, [&](int c, const CellData& cd) {
                std::string value;
                // A Bool keeps its value in number too and is printed from there; the other kinds,
                // errors included, print their text.
                if (cd.value.type == ValueType::Number || cd.value.type == ValueType::Bool) {
                    char buf[64];
                    // 17 significant digits are enough to get the same double back, so 0.1 prints
                    // as 0.10000000000000001. The longest result fits well within the buffer.
                    std::snprintf(buf, sizeof buf, "%.17g", cd.value.number);
                    value = buf;
                } else {
                    value = cd.value.text;
                }
                // Free text passes through clean, so a line always splits into seven fields. The
                // last two show the same cell under German and English settings.
                std::cout << clean(ws.name()) << '\t' << a1(r, c) << '\t' << kindOf(cd.value.type) << '\t'
                          << clean(value) << '\t' << clean(cd.formula) << '\t' << clean(displayText(cd, de)) << '\t'
                          << clean(displayText(cd, en)) << '\n';
            });
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Aufruf: xlsx_tool write|dump MAPPE.xlsx\n";
        return 64;
    }
    try {
        std::string cmd = argv[1];
        if (cmd == "write")
            writeSample(argv[2]);
        else if (cmd == "dump")
            dump(argv[2]);
        else {
            std::cerr << "Unbekannter Befehl: " << cmd << "\n";
            return 64;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
