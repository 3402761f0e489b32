#pragma once
// A readable text dump of a whole workbook: sheets in tab order, window and
// page setup, column widths and formats, every cell with value, formula and
// style, row outline levels. Used to compare a conversion with an expected file.
#include <charconv>
#include <sstream>
#include <string>

#include "spreadsheet/formula.hpp"
#include "spreadsheet/workbook.hpp"

namespace lvtest {

// Ten significant digits, "." as decimal point whatever the process locale.
inline std::string num(double v) {
    char b[64];
    return std::string(b, std::to_chars(b, b + sizeof b, v, std::chars_format::general, 10).ptr);
}

inline std::string styleText(const lv::xl::Style& s) {
    std::string r;
    auto add = [&](const std::string& x) { r += (r.empty() ? "" : " ") + x; };
    if (!s.numberFormat.empty()) add("fmt=\"" + s.numberFormat + "\"");
    if (s.bold) add("bold");
    if (s.fontColor >= 0) add("font=" + std::to_string(s.fontColor));
    if (s.fillIndex) add("fill=" + std::to_string(s.fillIndex));
    static const char* al[] = {"", "left", "center", "right"};
    if (s.align != lv::xl::HAlign::General) add(std::string("align=") + al[static_cast<int>(s.align)]);
    if (s.wrapText) add("wrap");
    auto b = [](const lv::xl::Border& x) {
        return std::to_string(static_cast<int>(x.lineStyle)) + "/" + std::to_string(static_cast<int>(x.weight)) + "/" +
               std::to_string(x.colorIndex);
    };
    using lv::xl::LineStyle;
    if (s.left.lineStyle != LineStyle::None || s.right.lineStyle != LineStyle::None ||
        s.top.lineStyle != LineStyle::None || s.bottom.lineStyle != LineStyle::None)
        add("border=" + b(s.left) + "," + b(s.right) + "," + b(s.top) + "," + b(s.bottom));
    return r;
}

inline std::string dumpWorkbook(lv::xl::Workbook& wb) {
    lv::xl::evaluateFormulas(wb);
    std::ostringstream o;
    for (int i = 1; i <= wb.sheetCount(); ++i) {
        const lv::xl::Worksheet& ws = wb.sheet(i);
        o << "sheet \"" << ws.name() << "\"" << (wb.activeIndex() == i ? " active" : "") << "\n";
        const auto& w = ws.window();
        o << "  window zoom=" << w.zoom << " split=" << w.splitColumn << "," << w.splitRow
          << (w.freezePanes ? " frozen" : "")
          << " selected=" << lv::xl::a1(ws.selectedCell().row, ws.selectedCell().col) << "\n";
        const auto& p = ws.pageSetup();
        o << "  page zoom=" << p.zoom << " orientation=" << p.orientation << " paper=" << p.paperSize
          << " titles=" << p.printTitleRows << " area=" << p.printArea << (p.centerHorizontally ? " centered" : "")
          << (p.fitToWidth || p.fitToHeight
                  ? " fit=" + std::to_string(p.fitToWidth) + "x" + std::to_string(p.fitToHeight)
                  : std::string())
          << " margins=" << num(p.leftMargin) << "," << num(p.rightMargin) << "," << num(p.topMargin) << ","
          << num(p.bottomMargin) << "," << num(p.headerMargin) << "," << num(p.footerMargin) << "\n";
        for (int c = 1; c <= 10; ++c) {
            const lv::xl::Style* cs = ws.columnStyle(c);
            const double width = ws.columnWidth(c);
            if (!cs && width == 0) continue;
            o << "  column " << lv::xl::columnName(c) << " width=" << num(width);
            if (cs) o << " " << styleText(*cs);
            o << "\n";
        }
        for (int r = 1; r <= ws.lastRow(); ++r) {
            if (ws.outlineLevel(r)) o << "  row " << r << " outline=" << ws.outlineLevel(r) << "\n";
            ws.forEachCell(r, [&](int c, const lv::xl::CellData& cd) {
                o << "  " << lv::xl::a1(r, c) << ":";
                if (!cd.formula.empty()) o << " formula " << cd.formula << " =";
                switch (cd.value.type) {
                case lv::xl::ValueType::Text: o << " text \"" << cd.value.text << "\""; break;
                case lv::xl::ValueType::Number: o << " number " << num(cd.value.number); break;
                case lv::xl::ValueType::Error: o << " error " << cd.value.text; break;
                case lv::xl::ValueType::Bool: o << " bool " << cd.value.number; break;
                default: o << " empty"; break;
                }
                const std::string st = cd.style ? styleText(*cd.style) : std::string();
                if (!st.empty()) o << " | " << st;
                o << "\n";
            });
        }
    }
    return o.str();
}

}  // namespace lvtest
