#include "platform/text.hpp"

namespace lv {

std::string_view trimTrailingBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view trimBlanks(std::string_view s) {
    s = trimTrailingBlanks(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

std::string_view trimBlanksAndControls(std::string_view s) {
    auto isTrim = [](unsigned char c) { return c <= ' ' || c == 0x7F; };
    std::size_t b = 0, e = s.size();
    while (b < e && isTrim(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && isTrim(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool containsAsciiNoCase(std::string_view h, std::string_view n) {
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
