#pragma once
// Integer fields and record columns of the converter's input files.
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.hpp"

namespace lv {

// An integer as the converter reads it from a field: leading blanks allowed,
// an optional sign, then decimal digits only.
std::optional<long long> tryStrToInt(std::string_view text);
// The same; throws EConvertError with a German message naming the text.
long long StrToInt(std::string_view text);

// The part of a record line between 1-based columns first..last (inclusive),
// shorter or empty when the line ends before.
inline std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
    if (first == 0 || first > line.size()) return {};
    std::size_t len = last - first + 1;
    return line.substr(first - 1, len);
}

}  // namespace lv
