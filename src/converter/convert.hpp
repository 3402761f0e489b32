#pragma once
// Number conversions of the converter with the failure users know from the
// original program (class name "EConvertError").
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.hpp"

namespace lv {

class EConvertError : public Error {
public:
    explicit EConvertError(const std::string& message) : Error("EConvertError", message) {}
};

// An integer as the text-to-integer conversion of the old program read it:
// leading blanks allowed, an optional sign, then decimal digits only.
std::optional<long long> tryStrToInt(std::string_view text);
// The same; throws EConvertError with a German message naming the text.
long long StrToInt(std::string_view text);

// Removes trailing blanks (and nothing else).
std::string_view trimRight(std::string_view s);
// Removes blanks on both sides.
std::string_view trimBlanks(std::string_view s);

// ASCII-only case-insensitive search.
bool containsNoCase(std::string_view haystack, std::string_view needle);

// The part of a record line between 1-based columns first..last (inclusive),
// shorter or empty when the line ends before.
inline std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
    if (first == 0 || first > line.size()) return {};
    std::size_t len = last - first + 1;
    return line.substr(first - 1, len);
}

}  // namespace lv
