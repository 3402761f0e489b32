#pragma once
// Helpers for GAEB 2000 tests: tenders built from lines, a reader run on an
// in-memory file, and short accessors for cells.
#include <memory>
#include <string>
#include <vector>

#include "converter/gaeb2000/reader.hpp"
#include "converter/layout.hpp"
#include "spreadsheet/workbook.hpp"
#include "ui/dialogs.hpp"
#include "workbook_look.hpp"

namespace lvtest2k {

using Lines = std::vector<std::string>;

inline Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::string join(const Lines& lines, const std::string& eol = "\r\n") {
    std::string s;
    for (const auto& l : lines) s += l + eol;
    return s;
}

// The sections before the bill: project, phase, client, bill with its
// numbering levels (area levels, then the position level).
inline Lines head(const std::string& phase = "83", const Lines& levels = {"LVStufe:2", "LVStufe:2", "Position:4"}) {
    Lines l = {"#begin[GAEB]", "#begin[GAEBInfo]", "  [Version]1.2[end]", "#end[GAEBInfo]", "#begin[PrjInfo]",
               "  [Bez]Neubau Grundschule[end]", "#end[PrjInfo]", "#begin[Vergabe]", "  [DP]" + phase + "[end]",
               "#begin[VergabeInfo]", "  [Datum]01.03.2025[end]", "#end[VergabeInfo]", "#begin[AG]",
               "#begin[Adresse]", "  [Name1]Gemeinde Musterstadt[end]", "#end[Adresse]", "#end[AG]", "#begin[LV]",
               "#begin[LVInfo]", "  [Bez]Rohbauarbeiten[end]", "  [Datum]15.02.2025[end]"};
    for (const std::string& lv : levels) {
        const auto colon = lv.find(':');
        l = l + Lines{"#begin[LVGlied]", "  [Typ]" + lv.substr(0, colon) + "[end]",
                      "  [Laenge]" + lv.substr(colon + 1) + "[end]", "#end[LVGlied]"};
    }
    return l + Lines{"#end[LVInfo]"};
}
inline Lines tail() { return {"#end[LV]", "#end[Vergabe]", "#end[GAEB]"}; }

inline Lines area(const std::string& oz, const std::string& bez, const Lines& body) {
    return Lines{"#begin[LVBereich]", "  [OZ]" + oz + "[end]", "  [Bez]" + bez + "[end]"} + body +
           Lines{"#end[LVBereich]"};
}

// A position with quantity, unit, optional further key lines, a short text
// and the lines of its description after the short text.
inline Lines position(const std::string& oz, const std::string& kurz = "Kurztext", const Lines& keys = {},
                      const Lines& description = {}, const std::string& menge = "10.000",
                      const std::string& me = "m2") {
    Lines l = {"#begin[Position]", "  [OZ]" + oz + "[end]", "  [Menge]" + menge + "[end]", "  [ME]" + me + "[end]"};
    l = l + keys + Lines{"#begin[Beschreibung]", "  [Kurztext]" + kurz + "[end]"} + description +
        Lines{"#end[Beschreibung]", "#end[Position]"};
    return l;
}

inline std::string tender(const Lines& bill, const std::string& phase = "83") {
    return join(head(phase) + bill + tail());
}

struct Conv : lvtest::WorkbookLook {
    lv::ConverterOptions opt;
    lv::RecordingDialogs dlg;
    std::unique_ptr<lv::ConverterLayout> layout;
    std::unique_ptr<lv::gaeb2000::Gaeb2000Reader> reader;
    lv::ReaderEnd end = lv::ReaderEnd::NothingWritten;

    explicit Conv(lv::ConverterOptions o = {}) : opt(std::move(o)) {}
    Conv& go(std::string bytes) {
        layout = std::make_unique<lv::ConverterLayout>(wb, dlg, opt, lv::gaeb2000::gaeb2000Variant());
        reader = std::make_unique<lv::gaeb2000::Gaeb2000Reader>(*layout, std::move(bytes), "test.p83");
        end = reader->gaeb2k_start();
        return *this;
    }
    bool has(const char* name) { return wb.findSheet(name) != nullptr; }
    std::int64_t color(int r, int c, const char* sheet = "Positionsteil") {
        auto cd = ws(sheet).cell(r, c);
        return cd.style ? cd.style->fontColor : -1;
    }
    // Column c from row `from` to the last row, as texts ("" for other cells).
    Lines column(int c, int from = 8, const char* sheet = "Positionsteil") {
        Lines l;
        for (int r = from; r <= ws(sheet).lastRow(); ++r) l.push_back(text(r, c, sheet));
        return l;
    }
    // Rows from 8 on as "A|B" for a quick look at the order of things.
    Lines rowsAB(int from = 8) {
        Lines l;
        for (int r = from; r <= ws().lastRow(); ++r) l.push_back(text(r, 1) + "|" + text(r, 2));
        return l;
    }
};

}  // namespace lvtest2k
