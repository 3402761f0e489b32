/*
 * Reads integers digit by digit in tryStrToInt, which reports refusal as an empty result; StrToInt
 * relies on it and turns that refusal into an exception.
 */
#include "converter/convert.hpp"

#include <limits>

#include "platform/codepage.hpp"

namespace lv {

std::optional<long long> tryStrToInt(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        neg = t[i] == '-';
        ++i;
    }
    // A blank field or a lone sign is refused here, not read as 0.
    if (i == t.size()) return std::nullopt;
    unsigned long long v = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        // Trailing blanks are refused too: " 12" gives 12, "12 " nothing.
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
    }
    long long r = static_cast<long long>(v);
    // r is never negative here, so negating it cannot overflow.
    return neg ? -r : r;
}

long long StrToInt(std::string_view text) {
    if (auto v = tryStrToInt(text)) return *v;
    throw EConvertError("'" + ASCII2ANSI(text) + "' ist kein gültiger ganzzahliger Wert");
}

}  // namespace lv
