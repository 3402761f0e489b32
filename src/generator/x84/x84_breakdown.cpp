#include "generator/x84/x84_breakdown.hpp"

#include <algorithm>

#include "platform/codepage.hpp"
#include "platform/text.hpp"

namespace lv::x84 {

namespace {

// The parts of a number between its points, blanks around them dropped, to
// f(position, part).
template <class F> void forEachGroup(std::string_view number, F&& f) {
    for (std::size_t i = 0;; ++i) {
        const auto dot = number.find('.');
        f(i, trimBlanksAndControls(number.substr(0, dot)));
        if (dot == std::string_view::npos) break;
        number.remove_prefix(dot + 1);
    }
}

}  // namespace

std::vector<BreakdownLevel> deriveBreakdown(std::string_view mask, const std::vector<std::string_view>& numbers) {
    using T = BreakdownLevel::Type;
    // Per position of a part in the numbers: its longest text and whether
    // any holds more than digits.
    struct Seen {
        int length = 0;
        bool numeric = true;
    };
    std::vector<Seen> seen;
    std::size_t fewest = 0, most = 0;
    for (const auto& n : numbers) {
        std::size_t g = 0;
        forEachGroup(n, [&](std::size_t i, std::string_view part) {
            if (i == seen.size()) seen.emplace_back();
            seen[i].length = std::max(seen[i].length, static_cast<int>(utf8Length(part)));
            if (!isDigits(part)) seen[i].numeric = false;
            g = i + 1;
        });
        fewest = fewest == 0 ? g : std::min(fewest, g);
        most = std::max(most, g);
    }
    std::vector<BreakdownLevel> levels;
    auto add = [&](T type, int length) { levels.push_back(BreakdownLevel{type, length, true, {}}); };
    const std::string m = trimmed(mask);
    if (m.find_first_of("Pp") != std::string::npos) {
        // One character per character of a GAEB 90 number: 1-4 the group
        // levels, P the position, I the index.
        for (char level : {'1', '2', '3', '4'}) {
            const int n = static_cast<int>(std::count(m.begin(), m.end(), level));
            if (n > 0) add(T::BoQLevel, n);
        }
        add(T::Item, static_cast<int>(std::count_if(m.begin(), m.end(), [](char c) { return c == 'P' || c == 'p'; })));
        const int index =
            static_cast<int>(std::count_if(m.begin(), m.end(), [](char c) { return c == 'I' || c == 'i'; }));
        if (index > 0) add(T::Index, index);
    } else if (isDigits(m)) {
        // One digit per level. Without an index every number has one part
        // per digit; numbers with one part less show that the last digit is
        // the index, which not every position has.
        const bool index = !numbers.empty() && m.size() >= 3 && fewest + 1 == m.size();
        const std::size_t item = m.size() - (index ? 2 : 1);
        for (std::size_t i = 0; i < m.size(); ++i)
            add(i < item ? T::BoQLevel : i == item ? T::Item : T::Index, m[i] - '0');
    } else {
        // No mask: as many category levels as the longest number has points.
        for (std::size_t i = 0; i + 1 < most; ++i) add(T::BoQLevel, 0);
        add(T::Item, 0);
    }
    // Parts longer than the mask says widen their level; a part with
    // anything but digits makes its level alphanumeric. The part at
    // position i belongs to level i: the categories, the item, the index.
    const std::size_t categories =
        static_cast<std::size_t>(std::count_if(levels.begin(), levels.end(), [](const BreakdownLevel& l) {
            return l.type == T::BoQLevel || l.type == T::Lot;
        }));
    for (std::size_t i = 0; i < seen.size() && i <= categories + 1 && i < levels.size(); ++i) {
        BreakdownLevel& l = levels[i];
        l.length = std::max(l.length, seen[i].length);
        if (!seen[i].numeric) l.numeric = false;
    }
    for (auto& l : levels)
        if (l.length == 0) l.length = 1;
    return levels;
}

std::size_t categoryLevels(const std::vector<BreakdownLevel>& breakdown) {
    return static_cast<std::size_t>(std::count_if(breakdown.begin(), breakdown.end(), [](const BreakdownLevel& l) {
        return l.type == BreakdownLevel::Type::Lot || l.type == BreakdownLevel::Type::BoQLevel;
    }));
}

bool hasIndexLevel(const std::vector<BreakdownLevel>& breakdown) {
    return std::any_of(breakdown.begin(), breakdown.end(),
                       [](const BreakdownLevel& l) { return l.type == BreakdownLevel::Type::Index; });
}

std::optional<NumberParts> splitNumber(std::string_view number, const std::vector<BreakdownLevel>& breakdown) {
    NumberParts p;
    std::string_view item, index;
    const auto category = [&](std::string_view part, std::size_t end) {
        p.categories.emplace_back(part);
        p.categoryEnds.push_back(end);
    };
    if (!cutNumber(number, categoryLevels(breakdown), hasIndexLevel(breakdown), category, item, index))
        return std::nullopt;
    p.item = item;
    p.index = index;
    return p;
}

bool validPart(std::string_view part) {
    if (part.empty() || part.size() > 14) return false;
    for (char c : part)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

}  // namespace lv::x84
