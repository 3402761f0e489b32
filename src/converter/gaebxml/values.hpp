#pragma once
// Values as the GAEB DA XML reader takes them from the file.
#include <optional>
#include <string>
#include <string_view>

#include "converter/gaebxml/lines.hpp"

namespace lv::gaebxml {

// At most n characters (values are cut silently to their field widths).
inline std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, utf8Offset(s, n))); }

inline std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

inline std::string_view orEmpty(std::optional<std::string_view> v) { return v ? *v : std::string_view(); }

}  // namespace lv::gaebxml
