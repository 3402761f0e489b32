#pragma once
// The record rules of a GAEB 90 file as a receiving program reads it: every
// record 80 single-byte columns and CR LF, the record number in columns
// 75-80 counting from 000001, known record types, and the columns of the
// fields the readers and writers use (public record layouts of GAEB 90):
//   00  11-12 phase 81-84, 63-71 OZ mask (1 2 3 4 P I 0), 72-73 "90"
//   01  3-42 name, 43-50 date of the bill and 51-58 date of the bid (TT.MM.JJ or blank)
//   08  3-8 currency code (one word), 9-58 currency name
//   11  3-11 group number (as long as a group level of the mask); 31 ends it
//   21  3-11 OZ, 12-14 kind, 24-34 quantity (8+3 digits), 35-38 unit
//   23  3-11 OZ, 12 sign, 13-23 unit price (8+3 digits), 24 sign, 25-36 total (10+2)
//   24  3-4 number, 6-16 quantity (8+3 digits) or blank
//   99  3-14 sum of the bill (10+2 digits), 22-25 VAT rate (2+2 digits) or blank,
//       26-37 sum of the bid with VAT (10+2), 70-74 number of positions
// Returns the faults found, each naming the record; empty: none.
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lv::testing {

namespace gaeb90_detail {

inline bool digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
inline bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }
inline std::int64_t number(std::string_view s) {
    std::int64_t v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}
// TT.MM.JJ with a day the month has.
inline bool date(std::string_view s) {
    if (s.size() != 8 || s[2] != '.' || s[5] != '.' || !digits(s.substr(0, 2)) || !digits(s.substr(3, 2)) ||
        !digits(s.substr(6, 2)))
        return false;
    const int d = static_cast<int>(number(s.substr(0, 2))), m = static_cast<int>(number(s.substr(3, 2))),
              y = 2000 + static_cast<int>(number(s.substr(6, 2)));
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1 || d > days[m - 1]) return false;
    return !(m == 2 && d == 29 && (y % 4 != 0));
}

}  // namespace gaeb90_detail

inline std::vector<std::string> gaeb90Faults(const std::string& bytes) {
    using namespace gaeb90_detail;
    std::vector<std::string> faults;
    static const std::set<std::string> types = {"T0", "T1", "T9", "00", "01", "02", "03", "04", "06", "07", "08", "10",
                                                "11", "12", "20", "21", "22", "23", "24", "25", "26", "27", "28", "30",
                                                "31", "32", "33", "34", "35", "41", "42", "45", "46", "47", "79", "99"};
    static const std::set<std::string> kinds = {"NNN", "NNL", "NEN", "NEL", "NMN", "NML", "ANN", "ANL",
                                                "GNN", "GNL", "AEN", "AEL", "GMN", "GML", "SNN", "SNL"};
    std::vector<std::string> records;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t eol = bytes.find("\r\n", at);
        if (eol == std::string::npos) {
            faults.push_back("the file does not end with CR LF");
            break;
        }
        records.push_back(bytes.substr(at, eol - at));
        at = eol + 2;
    }
    if (records.empty()) return {"no record"};
    int phase = 0, counts[6] = {0, 0, 0, 0, 0, 0};  // levels 1-4, P, I
    // totals of the positions that count (an alternative is priced instead
    // of another and counts in no sum), and of all
    std::int64_t totals = 0, allTotals = 0, positions = 0, opened00 = 0, seen99 = 0;
    bool kindsKnown = false;
    std::string kind;
    std::vector<std::string> groups;
    bool priced = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string& r = records[i];
        const std::string where = "record " + std::to_string(i + 1) + " (" + r.substr(0, 2) + ")";
        auto col = [&](std::size_t from, std::size_t to) {
            return std::string_view(r).substr(from - 1, to - from + 1);
        };
        if (r.size() != 80) {
            faults.push_back(where + ": " + std::to_string(r.size()) + " columns instead of 80");
            continue;
        }
        for (unsigned char c : r)
            if (c < 0x20 || c == 0x7F) {
                faults.push_back(where + ": control character " + std::to_string(c));
                break;
            }
        if (!digits(col(75, 80)) || number(col(75, 80)) != static_cast<std::int64_t>(i + 1))
            faults.push_back(where + ": record number " + std::string(col(75, 80)) + " instead of " +
                             std::to_string(i + 1));
        const std::string type(col(1, 2));
        if (!types.count(type)) {
            faults.push_back(where + ": unknown record type");
            continue;
        }
        if (seen99) faults.push_back(where + ": after record 99");
        if (type[0] != 'T' && type != "00" && !opened00) faults.push_back(where + ": before record 00");
        if (type == "00") {
            if (opened00++) faults.push_back(where + ": a second record 00");
            phase = digits(col(11, 12)) ? static_cast<int>(number(col(11, 12))) : 0;
            if (phase < 81 || phase > 84) faults.push_back(where + ": phase " + std::string(col(11, 12)));
            for (char c : col(63, 71)) {
                const std::string_view known = "1234PI";
                if (const auto k = known.find(c); k != std::string_view::npos)
                    ++counts[k];
                else if (c != '0')
                    faults.push_back(where + ": OZ mask " + std::string(col(63, 71)));
            }
            if (counts[4] == 0) faults.push_back(where + ": OZ mask without position digits");
            if (col(72, 73) != "90") faults.push_back(where + ": columns 72-73 are not \"90\"");
        } else if (type == "01") {
            for (auto [from, what] : {std::pair{43, "date of the bill"}, std::pair{51, "date of the bid"}})
                if (auto d = col(from, from + 7); !blank(d) && !date(d))
                    faults.push_back(where + ": " + what + " \"" + std::string(d) + "\" is no TT.MM.JJ");
        } else if (type == "08") {
            std::string_view code = col(3, 8);
            while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
            if (code.empty() || code.find(' ') != std::string_view::npos)
                faults.push_back(where + ": currency code \"" + std::string(col(3, 8)) + "\"");
            if (col(9, 9) == " " && !blank(col(9, 58)))
                faults.push_back(where + ": currency name does not start in column 9");
        } else if (type == "11") {
            std::string_view g = col(3, 11);
            while (!g.empty() && g.back() == ' ') g.remove_suffix(1);
            int length = 0;
            bool fits = false;
            for (int level = 0; level < 4; ++level)
                if (counts[level]) fits = fits || static_cast<int>(g.size()) == (length += counts[level]);
            if (!fits) faults.push_back(where + ": group number \"" + std::string(g) + "\" fits no level of the mask");
            groups.emplace_back(g);
        } else if (type == "31") {
            std::string_view g = col(3, 11);
            while (!g.empty() && g.back() == ' ') g.remove_suffix(1);
            bool open = false;
            for (const auto& o : groups) open = open || o == g;
            if (!open) faults.push_back(where + ": ends group \"" + std::string(g) + "\", which never started");
        } else if (type == "21" || type == "23") {
            std::string_view oz = col(3, 11);
            const int need = counts[0] + counts[1] + counts[2] + counts[3] + counts[4];
            std::size_t filled = oz.find_last_not_of(' ');
            filled = filled == std::string_view::npos ? 0 : filled + 1;
            if (static_cast<int>(filled) != need && static_cast<int>(filled) != need + counts[5])
                faults.push_back(where + ": OZ \"" + std::string(oz) + "\" does not fit the mask");
            if (type == "21") {
                ++positions;
                kindsKnown = true;
                kind = std::string(col(12, 14));
                if (!kinds.count(std::string(col(12, 14))))
                    faults.push_back(where + ": kind " + std::string(col(12, 14)));
                if (phase != 82 && phase != 84) {
                    if (!digits(col(24, 34)))
                        faults.push_back(where + ": quantity \"" + std::string(col(24, 34)) + "\"");
                    if (blank(col(35, 38))) faults.push_back(where + ": no unit");
                }
            } else {
                priced = true;
                if (i == 0 || records[i - 1].substr(0, 2) != "21") {
                    if (phase == 84) ++positions;
                    kind.clear();
                }
                if ((col(12, 12) != " " && col(12, 12) != "-") || (col(24, 24) != " " && col(24, 24) != "-") ||
                    !digits(col(13, 23)) || !digits(col(25, 36)))
                    faults.push_back(where + ": prices \"" + std::string(col(12, 36)) + "\"");
                else {
                    const std::int64_t t = (col(24, 24) == "-" ? -1 : 1) * number(col(25, 36));
                    allTotals += t;
                    if (kind.empty() || kind[0] != 'A') totals += t;
                }
            }
        } else if (type == "24") {
            if (!digits(col(3, 4))) faults.push_back(where + ": number \"" + std::string(col(3, 4)) + "\"");
            if (!blank(col(6, 16)) && !digits(col(6, 16)))
                faults.push_back(where + ": quantity \"" + std::string(col(6, 16)) + "\"");
        } else if (type == "99") {
            ++seen99;
            if (!digits(col(3, 14)) || !digits(col(26, 37)))
                faults.push_back(where + ": sums \"" + std::string(col(3, 14)) + "\", \"" + std::string(col(26, 37)) +
                                 "\" are no 12 digits");
            else if (priced && !kindsKnown && number(col(3, 14)) > allTotals)
                // without records 21 the kinds are the tender's: alternatives count in no sum
                faults.push_back(where + ": sum " + std::string(col(3, 14)) + " is more than all positions, " +
                                 std::to_string(allTotals));
            else if (priced && kindsKnown && number(col(3, 14)) != totals)
                faults.push_back(where + ": sum " + std::string(col(3, 14)) + " is not the sum of the positions, " +
                                 std::to_string(totals));
            else if (digits(col(22, 25))) {
                const double gross = std::round(static_cast<double>(number(col(3, 14))) *
                                                (10000.0 + static_cast<double>(number(col(22, 25)))) / 10000.0);
                if (std::abs(gross - static_cast<double>(number(col(26, 37)))) > 1)
                    faults.push_back(where + ": sum with VAT " + std::string(col(26, 37)));
            } else if (!blank(col(22, 25))) {
                faults.push_back(where + ": VAT rate \"" + std::string(col(22, 25)) + "\"");
            } else if (number(col(26, 37)) != number(col(3, 14))) {
                faults.push_back(where + ": sum with VAT differs without a VAT rate");
            }
            if (!digits(col(70, 74)) || number(col(70, 74)) != positions)
                faults.push_back(where + ": number of positions \"" + std::string(col(70, 74)) + "\" instead of " +
                                 std::to_string(positions));
        }
    }
    if (!opened00) faults.push_back("no record 00");
    if (records.back().substr(0, 2) != "99") faults.push_back("the last record is no record 99");
    return faults;
}

}  // namespace lv::testing
