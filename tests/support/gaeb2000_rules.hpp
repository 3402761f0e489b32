#pragma once
// The section rules of a GAEB 2000 file as a receiving program reads it:
// lines ending in CR LF; sections "#begin[X]" ... "#end[X]" properly nested
// and each inside the section it belongs to; every other line an element
// "[Key]value[end]" (a value may run over several lines up to its "[end]");
// the exchange phase in [DP] of Vergabe; the breakdown of LVInfo (LVGlied
// with Typ and Laenge) fitting every [OZ] of LVBereich and Position; numbers
// (a decimal point or comma), dates TT.MM.JJJJ, times HH:MM, RTF texts with
// balanced braces. Returns the faults found, each naming the line.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lv::testing {

inline std::vector<std::string> gaeb2000Faults(const std::string& bytes) {
    std::vector<std::string> faults;
    // section -> the sections it may stand in
    static const std::map<std::string, std::set<std::string>> parents = {
        {"GAEB", {""}},
        {"GAEBInfo", {"GAEB"}},
        {"PrjInfo", {"GAEB"}},
        {"Vergabe", {"GAEB"}},
        {"VergabeInfo", {"Vergabe"}},
        {"AG", {"Vergabe"}},
        {"AN", {"Vergabe"}},
        {"Adresse", {"AG", "AN"}},
        {"ZusText", {"GAEB", "PrjInfo", "Vergabe", "AG", "AN"}},
        {"LV", {"Vergabe"}},
        {"LVInfo", {"LV"}},
        {"LVGlied", {"LVInfo"}},
        {"LVBereich", {"LV", "LVBereich"}},
        {"Hinweis", {"LV", "LVBereich"}},
        {"Position", {"LV", "LVBereich"}},
        {"Beschreibung", {"Position", "UnterBeschr"}},
        {"UnterBeschr", {"Position"}},
    };
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t eol = bytes.find("\r\n", at);
        if (eol == std::string::npos) {
            faults.push_back("the file does not end with CR LF");
            break;
        }
        lines.push_back(bytes.substr(at, eol - at));
        at = eol + 2;
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find_first_of("\r\n") != std::string::npos)
            faults.push_back("line " + std::to_string(i + 1) + ": a line break other than CR LF");
    auto re = [](std::string_view s, std::string_view shape) {
        // shape: 9 a digit, anything else itself
        if (s.size() != shape.size()) return false;
        for (std::size_t k = 0; k < s.size(); ++k)
            if (shape[k] == '9' ? (s[k] < '0' || s[k] > '9') : s[k] != shape[k]) return false;
        return true;
    };
    auto decimal = [](std::string_view s) {
        if (!s.empty() && s[0] == '-') s.remove_prefix(1);
        const auto point = s.find_first_of(".,");
        const std::string_view whole = s.substr(0, point), part = point == s.npos ? "" : s.substr(point + 1);
        auto allDigits = [](std::string_view d) { return d.find_first_not_of("0123456789") == d.npos; };
        return !whole.empty() && allDigits(whole) && allDigits(part) && (point == s.npos || !part.empty());
    };
    std::vector<std::string> open;
    std::vector<std::pair<std::string, int>> levels;  // Typ, Laenge of each LVGlied
    std::string typ, laenge, phase;
    int areaDepth = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "line " + std::to_string(i + 1);
        const std::string& l = lines[i];
        const std::string section = open.empty() ? "" : open.back();
        if (l.rfind("#begin[", 0) == 0 || l.rfind("#end[", 0) == 0) {
            const bool begin = l[1] == 'b';
            const std::size_t from = begin ? 7 : 5;
            if (l.back() != ']') {
                faults.push_back(where + ": \"" + l + "\" is no section line");
                continue;
            }
            const std::string name = l.substr(from, l.size() - from - 1);
            if (begin) {
                const auto p = parents.find(name);
                if (p == parents.end())
                    faults.push_back(where + ": unknown section " + name);
                else if (!p->second.count(section))
                    faults.push_back(where + ": section " + name + " inside " +
                                     (section.empty() ? "nothing" : section));
                open.push_back(name);
                if (name == "LVBereich") ++areaDepth;
                if (name == "LVGlied") typ.clear(), laenge.clear();
            } else {
                if (section != name) {
                    faults.push_back(where + ": #end[" + name + "] closes " + (section.empty() ? "nothing" : section));
                    continue;
                }
                if (name == "LVGlied") {
                    if ((typ != "LVStufe" && typ != "Position" && typ != "Index") || laenge.empty() ||
                        laenge.find_first_not_of("0123456789") != std::string::npos)
                        faults.push_back(where + ": LVGlied with Typ \"" + typ + "\" and Laenge \"" + laenge + "\"");
                    else
                        levels.emplace_back(typ, std::stoi(laenge));
                }
                if (name == "LVBereich") --areaDepth;
                open.pop_back();
            }
            continue;
        }
        if (section.empty()) {
            faults.push_back(where + ": outside every section");
            continue;
        }
        // an element, its value possibly running over the following lines
        const std::size_t close = l.find(']');
        if (l.empty() || l[0] != '[' || close == std::string::npos || close < 2) {
            faults.push_back(where + ": \"" + l.substr(0, 40) + "\" is no element");
            continue;
        }
        const std::string key = l.substr(1, close - 1);
        std::string value = l.substr(close + 1);
        bool ended = true;
        while (value.size() < 5 || value.compare(value.size() - 5, 5, "[end]") != 0) {
            // a value never runs into the next section line
            if (i + 1 == lines.size() || lines[i + 1].rfind("#begin[", 0) == 0 || lines[i + 1].rfind("#end[", 0) == 0) {
                ended = false;
                break;
            }
            value += "\n" + lines[++i];
        }
        if (!ended) {
            faults.push_back(where + ": [" + key + "] without [end]");
            continue;
        }
        value.resize(value.size() - 5);
        if (value.find("[end]") != std::string::npos) faults.push_back(where + ": two elements on one line");
        if (section == "LVGlied" && key == "Typ") typ = value;
        if (section == "LVGlied" && key == "Laenge") laenge = value;
        if (section == "Vergabe" && key == "DP") phase = value;
        if ((key == "Menge" || key == "EP" || key == "GB") && !decimal(value))
            faults.push_back(where + ": " + key + " \"" + value + "\" is no decimal number");
        if (key == "Datum" && !re(value, "99.99.9999")) faults.push_back(where + ": date \"" + value + "\"");
        if (key == "Uhrzeit" && !re(value, "99:99")) faults.push_back(where + ": time \"" + value + "\"");
        if (value.rfind("{\\rtf", 0) == 0) {
            int depth = 0;
            for (std::size_t k = 0; k < value.size(); ++k) {
                if (value[k] == '\\')
                    ++k;  // an escaped character or the start of a control word
                else if (value[k] == '{')
                    ++depth;
                else if (value[k] == '}' && --depth == 0 && k + 1 != value.size())
                    faults.push_back(where + ": text after the end of the RTF group");
            }
            if (depth != 0) faults.push_back(where + ": RTF braces do not balance");
        }
        if (key == "OZ" && (section == "LVBereich" || section == "Position")) {
            int need = 0, stufe = 0;
            bool fits = false;
            for (const auto& [t, n] : levels) {
                if (t == "LVStufe") {
                    need += n;
                    if (section == "LVBereich" && ++stufe == areaDepth) fits = static_cast<int>(value.size()) == need;
                } else if (section == "Position" && t == "Position") {
                    need += n;
                    fits = static_cast<int>(value.size()) == need;
                } else if (section == "Position" && t == "Index") {
                    fits = fits || static_cast<int>(value.size()) == need + n;
                }
            }
            if (!fits || value.find_first_not_of("0123456789") != std::string::npos)
                faults.push_back(where + ": OZ \"" + value + "\" does not fit the breakdown of LVInfo");
        }
    }
    if (!open.empty()) faults.push_back("section " + open.back() + " never ends");
    if (lines.empty() || lines.front() != "#begin[GAEB]") faults.push_back("the first line is not #begin[GAEB]");
    if (phase != "81" && phase != "83" && phase != "84") faults.push_back("phase [DP] \"" + phase + "\"");
    if (levels.empty()) faults.push_back("no LVGlied in LVInfo");
    return faults;
}

}  // namespace lv::testing
