#include "converter/gaebxml/lines.hpp"

namespace lv::gaebxml {

std::size_t utf8Offset(std::string_view t, std::size_t n) {
    // Counts lead bytes: a continuation byte (10xxxxxx) never starts a character.
    std::size_t i = 0;
    if (t.size() <= n) return t.size();  // fewer bytes than n, so fewer characters
    for (std::size_t chars = 0; i < t.size(); ++i) {
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) {
            if (chars == n) return i;
            ++chars;
        }
    }
    return t.size();
}

std::vector<std::string_view> SplitAt140(std::string_view text) {
    std::vector<std::string_view> rows;
    forEachLine140(text, [&](std::string_view l) { rows.push_back(l); });
    return rows;
}

}  // namespace lv::gaebxml
