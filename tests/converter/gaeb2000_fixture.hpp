#pragma once
// Helpers for GAEB 2000 tests: tenders built from lines, a reader run on an
// in-memory file, and short accessors for cells.
#include <memory>
#include <string>
#include <vector>

#include "converter/gaeb2000/reader.hpp"
#include "reader_run.hpp"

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
    Lines l = {"#begin[GAEB]",
               "#begin[GAEBInfo]",
               "  [Version]1.2[end]",
               "#end[GAEBInfo]",
               "#begin[PrjInfo]",
               "  [Bez]Neubau Grundschule[end]",
               "#end[PrjInfo]",
               "#begin[Vergabe]",
               "  [DP]" + phase + "[end]",
               "#begin[VergabeInfo]",
               "  [Datum]01.03.2025[end]",
               "#end[VergabeInfo]",
               "#begin[AG]",
               "#begin[Adresse]",
               "  [Name1]Gemeinde Musterstadt[end]",
               "#end[Adresse]",
               "#end[AG]",
               "#begin[LV]",
               "#begin[LVInfo]",
               "  [Bez]Rohbauarbeiten[end]",
               "  [Datum]15.02.2025[end]"};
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

}  // namespace lvtest2k

namespace lvtest {
template <> struct ReaderStart<lv::gaeb2000::Gaeb2000Reader> {
    static constexpr const char* path = "test.p83";
    static lv::LayoutVariant variant() { return lv::gaeb2000::gaeb2000Variant(); }
    static std::unique_ptr<lv::gaeb2000::Gaeb2000Reader> make(ReaderRun<lv::gaeb2000::Gaeb2000Reader>& run,
                                                              std::string bytes, std::string path) {
        return std::make_unique<lv::gaeb2000::Gaeb2000Reader>(*run.layout, std::move(bytes), std::move(path));
    }
    static lv::ReaderEnd start(lv::gaeb2000::Gaeb2000Reader& reader) { return reader.gaeb2k_start(); }
};
}  // namespace lvtest

namespace lvtest2k {

using Conv = lvtest::ReaderRun<lv::gaeb2000::Gaeb2000Reader>;

}  // namespace lvtest2k
