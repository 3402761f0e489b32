#include "converter/gaebxml/oz.hpp"

#include <algorithm>

#include "converter/convert.hpp"

namespace lv::gaebxml {

std::string funcFormatBereich(std::string_view bereich, int laenge) {
    if (laenge <= 0) return {};
    std::string r;
    if (bereich.size() < static_cast<std::size_t>(laenge))
        r.assign(static_cast<std::size_t>(laenge) - bereich.size(), '0');
    r += bereich;
    r += '.';
    return r;
}

std::string funcFormatItem(std::string_view position, int laenge) {
    if (position.empty() || laenge <= 0) return {};
    std::string r;
    if (position.size() < static_cast<std::size_t>(laenge))
        r.assign(static_cast<std::size_t>(laenge) - position.size(), '0');
    r += position;
    return r;
}

int levelLength(std::string_view OzMask, int level) {
    const std::string_view digit = level >= 1 && static_cast<std::size_t>(level) <= OzMask.size()
                                       ? OzMask.substr(static_cast<std::size_t>(level) - 1, 1)
                                       : std::string_view();
    return static_cast<int>(StrToInt(digit));
}

std::string levelGroup(std::string_view rnoPart, std::string_view OzMask, int level) {
    // RNoPart "3" at level 2 of mask "2241" gives "03."; at level 5, past the end of the mask, it
    // gives "3.".
    if (level < 1 || static_cast<std::size_t>(level) > OzMask.size()) return std::string(rnoPart) + ".";
    return funcFormatBereich(rnoPart, levelLength(OzMask, level));
}

std::string CompleteOzPrefix(std::string_view prefix, const OzBreakdown& b, std::string& built) {
    built.assign(prefix);
    // The last mask place belongs to the item or, with an index, the last two to item and index,
    // so they are no category levels. Mask "2241" with index length "1" leaves 4 - 2 = 2 levels,
    // and prefix "01." becomes "01.00.".
    const int levels = b.IndexLength == "0" ? b.MaskLength() - 1 : b.MaskLength() - 2;
    const int contained = static_cast<int>(std::count(prefix.begin(), prefix.end(), '.'));
    for (int level = contained + 1; level <= levels; ++level) {
        const int len = levelLength(b.OzMask, level);
        built.append(static_cast<std::size_t>(std::max(len, 0)), '0');
        built += '.';
    }
    return built;
}

}  // namespace lv::gaebxml
