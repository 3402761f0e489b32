#pragma once
// The converted workbook as the reader tests look at it: a cell's text,
// formula, number or type, and the sheet tabs in order.
#include <string>
#include <string_view>
#include <vector>

#include "spreadsheet/workbook.hpp"

namespace lvtest {

struct WorkbookLook {
    lv::xl::Workbook wb;

    lv::xl::Worksheet& ws(const char* name = "Positionsteil") { return wb.sheet(std::string_view(name)); }
    std::string text(int r, int c, const char* sheet = "Positionsteil") {
        auto cd = ws(sheet).cell(r, c);
        return cd.value.type == lv::xl::ValueType::Text ? cd.value.text : std::string();
    }
    std::string formula(int r, int c, const char* sheet = "Positionsteil") { return ws(sheet).cell(r, c).formula; }
    double number(int r, int c, const char* sheet = "Positionsteil") { return ws(sheet).cell(r, c).value.number; }
    lv::xl::ValueType type(int r, int c, const char* sheet = "Positionsteil") {
        return ws(sheet).cell(r, c).value.type;
    }
    std::vector<std::string> tabs() {
        std::vector<std::string> t;
        for (int i = 1; i <= wb.sheetCount(); ++i) t.push_back(wb.sheet(i).name());
        return t;
    }
};

}  // namespace lvtest
