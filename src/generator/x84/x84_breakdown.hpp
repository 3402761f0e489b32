#pragma once
// The breakdown of a bill (category levels, item, index) and position
// numbers cut into its parts.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.hpp"
#include "spreadsheet/tender_facts.hpp"

namespace lv::x84 {

// Blanks and controls at both ends dropped.
inline std::string trimmed(std::string_view text) { return std::string(trimBlanksAndControls(text)); }

// The breakdown of a bill whose workbook does not remember it. The lengths
// come from the numbering mask the workbook shows beside "OZ-Maske:" (the
// GAEB 90 form "1122PPPPI" or one digit per level); the position numbers
// tell whether a part holds letters, whether the last digit of a digit mask
// is an index, and every length when there is no mask.
std::vector<BreakdownLevel> deriveBreakdown(std::string_view mask, const std::vector<std::string_view>& numbers);

// A position number cut into the parts of a breakdown (the points of the
// number separate them; blanks around a part are padding).
struct NumberParts {
    std::vector<std::string> categories;  // outermost first
    std::string item;
    std::string index;  // empty: none
    // Where each category's part ends in the number, after its point: the
    // category's number as column A shows it is number.substr(0, end).
    std::vector<std::size_t> categoryEnds;
};
std::optional<NumberParts> splitNumber(std::string_view number, const std::vector<BreakdownLevel>& breakdown);

// How many category levels (lots and bill levels) the breakdown has, and
// whether it has an index level.
std::size_t categoryLevels(const std::vector<BreakdownLevel>& breakdown);
bool hasIndexLevel(const std::vector<BreakdownLevel>& breakdown);

// Whether a part can be an RNoPart of the schema: 1 to 14 of _ 0-9 A-Z a-z.
bool validPart(std::string_view part);

inline bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Cuts a number into at most `categories` category parts, the item and,
// when the breakdown has an index level, maybe an index: false when it has
// more parts. A number with fewer parts is an item above the deepest level,
// in as many categories as it has parts before its item; with
// `shallowIndex` its last part is taken as its index. category(part, end)
// gets each category's part and where it ends in the number, after its point.
template <class F> bool cutNumber(std::string_view number, std::size_t categories, bool index, F&& category,
                                  std::string_view& item, std::string_view& indexPart, bool shallowIndex = false) {
    const auto parts = static_cast<std::size_t>(std::count(number.begin(), number.end(), '.')) + 1;
    if (parts > categories + (index ? 2 : 1)) return false;
    if (parts == categories + 2) shallowIndex = true;
    if (shallowIndex && (!index || parts < 2)) return false;
    categories = parts - (shallowIndex ? 2 : 1);
    std::size_t pos = 0;
    for (std::size_t k = 0; k < categories; ++k) {
        const auto dot = number.find('.', pos);
        category(trimBlanksAndControls(number.substr(pos, dot - pos)), dot + 1);
        pos = dot + 1;
    }
    const auto dot = number.find('.', pos);
    item = trimBlanksAndControls(number.substr(pos, dot == std::string_view::npos ? dot : dot - pos));
    indexPart = dot == std::string_view::npos ? std::string_view() : trimBlanksAndControls(number.substr(dot + 1));
    return true;
}

}  // namespace lv::x84
