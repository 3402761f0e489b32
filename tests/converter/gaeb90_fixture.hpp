#pragma once
// Helpers for GAEB 90 tests: records built column by column, a reader run on
// an in-memory file, and short accessors for cells.
#include <string>
#include <utility>
#include <vector>

#include "converter/convert.hpp"
#include "platform/text.hpp"
#include "converter/gaeb90/reader.hpp"
#include "reader_run.hpp"

namespace lvtest {

// One record: type in columns 1-2, fields put at 1-based columns, blanks
// elsewhere, 80 columns long unless `width` says otherwise.
class Rec {
public:
    explicit Rec(const std::string& type, std::size_t width = 80) : s_(width, ' ') { at(1, type); }
    // Columns count from 1; a 0 would wrap around in col - 1. Text that reaches past the end
    // lengthens the record: at(12, "NNN") makes one of width 11 grow to 14. A later call
    // overwrites what an earlier one put there.
    Rec& at(std::size_t col, const std::string& text) {
        if (s_.size() < col - 1 + text.size()) s_.resize(col - 1 + text.size(), ' ');
        s_.replace(col - 1, text.size(), text);
        return *this;
    }
    operator std::string() const { return s_; }
    std::string str() const { return s_; }

private:
    std::string s_;
};

inline std::string rec00(const std::string& phase = "83", const std::string& mask = "11PPPP  I") {
    return Rec("00").at(11, phase).at(63, mask);
}
// The quantity has eleven digits, the last three of them decimals without a separator:
// "00000012500" is 12.5.
inline std::string rec21(const std::string& oz, const std::string& kind, const std::string& qty11,
                         const std::string& unit) {
    return Rec("21").at(3, oz).at(12, kind).at(24, qty11).at(35, unit);
}
inline std::string rec25(const std::string& t) { return Rec("25").at(3, t); }
inline std::string rec26(const std::string& t) { return Rec("26").at(6, t); }
inline std::string rec11(const std::string& g) { return Rec("11").at(3, g); }
inline std::string rec12(const std::string& n) { return Rec("12").at(3, n); }
inline std::string rec31(const std::string& g) { return Rec("31").at(3, g); }

// The lines of a file. A tender (lines with an opening record 00) ends as
// GAEB 90 writers end one, with the closing record 99, unless its lines hold
// one already; `cutOff` leaves it out, as in a file cut off on its way.
inline std::string file(const std::vector<std::string>& lines, const std::string& eol = "\r\n", bool cutOff = false) {
    std::string s;
    bool opened = false, closed = false;
    for (const auto& l : lines) {
        s += l + eol;
        opened = opened || l.rfind("00", 0) == 0;
        closed = closed || l.rfind("99", 0) == 0;
    }
    if (opened && !closed && !cutOff) s += Rec("99").str() + eol;
    return s;
}
inline std::string cutOffFile(const std::vector<std::string>& lines) { return file(lines, "\r\n", true); }

// A GAEB 90 reader reads the normalised copy detection keeps.
template <> struct ReaderStart<lv::gaeb90::Gaeb90Reader> {
    static constexpr const char* path = "test.d83";
    static lv::LayoutVariant variant() { return {}; }
    static std::unique_ptr<lv::gaeb90::Gaeb90Reader> make(ReaderRun<lv::gaeb90::Gaeb90Reader>& run, std::string bytes,
                                                          const std::string&) {
        lv::normaliseGaeb90(bytes, run.det);
        run.det.bytes = std::move(bytes);
        return std::make_unique<lv::gaeb90::Gaeb90Reader>(*run.layout, run.det.bytes);
    }
    static lv::ReaderEnd start(lv::gaeb90::Gaeb90Reader& reader) { return reader.sa0(); }
};
using Conv = ReaderRun<lv::gaeb90::Gaeb90Reader>;

// A tender head: 00 (phase, mask), 01, 02, 03.
inline std::vector<std::string> head(const std::string& phase = "83", const std::string& mask = "11PPPP  I") {
    return {rec00(phase, mask), Rec("01").at(3, "Rohbau Schule").at(43, "01022025"),
            Rec("02").at(3, "Neubau Grundschule"), Rec("03").at(3, "Gemeinde Musterstadt")};
}

inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace lvtest
