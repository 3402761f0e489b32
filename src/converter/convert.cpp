#include "converter/convert.hpp"

#include <cctype>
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
    if (i == t.size()) return std::nullopt;
    unsigned long long v = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
    }
    long long r = static_cast<long long>(v);
    return neg ? -r : r;
}

long long StrToInt(std::string_view text) {
    if (auto v = tryStrToInt(text)) return *v;
    throw EConvertError("'" + ASCII2ANSI(text) + "' ist kein gültiger ganzzahliger Wert");
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view trimBlanks(std::string_view s) {
    s = trimRight(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

bool containsNoCase(std::string_view h, std::string_view n) {
    if (n.empty()) return true;
    if (n.size() > h.size()) return false;
    auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    const char first = low(n[0]);
    for (std::size_t i = 0; i + n.size() <= h.size(); ++i) {
        if (low(h[i]) != first) continue;
        std::size_t k = 1;
        while (k < n.size() && low(h[i + k]) == low(n[k])) ++k;
        if (k == n.size()) return true;
    }
    return false;
}

}  // namespace lv
