#include "platform/text.hpp"

#include <cstring>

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

std::size_t countByte(std::string_view s, char c) {
    // memchr skips the bytes between two occurrences far faster than a loop
    // over every byte (lines of text are tens of bytes long)
    std::size_t n = 0;
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p < end && (p = static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p))))) {
        ++n;
        ++p;
    }
    return n;
}

std::size_t findAsciiNoCase(std::string_view h, std::string_view n) {
    if (n.empty()) return 0;
    auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    const char f = low(n[0]);
    const char F = (f >= 'a' && f <= 'z') ? static_cast<char>(f - 32) : f;
    std::size_t i = 0;
    while (i + n.size() <= h.size()) {
        // the next place of the first character, in either case (memchr is
        // fast on the long lines the readers search)
        const std::size_t rest = h.size() - i;
        const char* p = static_cast<const char*>(std::memchr(h.data() + i, f, rest));
        if (f != F) {
            const std::size_t upTo = p ? static_cast<std::size_t>(p - h.data()) - i : rest;
            if (const char* q = static_cast<const char*>(std::memchr(h.data() + i, F, upTo))) p = q;
        }
        if (!p) return std::string_view::npos;
        i = static_cast<std::size_t>(p - h.data());
        if (i + n.size() > h.size()) return std::string_view::npos;
        std::size_t k = 1;
        while (k < n.size() && low(h[i + k]) == low(n[k])) ++k;
        if (k == n.size()) return i;
        ++i;
    }
    return std::string_view::npos;
}

}  // namespace lv
