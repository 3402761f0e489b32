#include "platform/timeutil.hpp"

#include <chrono>
#include <cstdlib>
#include <string>

namespace lv {

// Minutes are not carried into hours: 3725 seconds give "62 Min : 5 Sek". Negative durations show
// as zero.
std::string elapsedText(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    return std::to_string(seconds / 60) + " Min : " + std::to_string(seconds % 60) + " Sek";
}

// The steady clock does not jump when the system time is set. Its starting point is arbitrary, so
// only differences between two results mean something.
std::int64_t tickMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

bool sourceDateEpoch(std::time_t& t) {
    const char* v = std::getenv("SOURCE_DATE_EPOCH");
    if (!v || !*v) return false;
    char* end = nullptr;
    long long n = std::strtoll(v, &end, 10);
    // Trailing characters or a negative number make the whole value count as unset, and t is left
    // untouched.
    if (*end != '\0' || n < 0) return false;
    t = static_cast<std::time_t>(n);
    return true;
}

// Fills with leading zeros but never shortens: a value wider than width is kept in full.
std::string pad(int v, std::size_t width) {
    std::string s = std::to_string(v);
    while (s.size() < width) s.insert(s.begin(), '0');
    return s;
}

}  // namespace

std::time_t now() {
    std::time_t t;
    if (sourceDateEpoch(t)) return t;
    return std::time(nullptr);
}

std::string formatDateTime(std::time_t t, const std::string& pattern) {
    std::tm tm{};
    std::time_t dummy;
    // Reproducible runs must not depend on the machine's time zone either.
    if (sourceDateEpoch(dummy))
        gmtime_r(&t, &tm);
    else
        localtime_r(&t, &tm);
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        std::size_t n = 1;
        while (i + n < pattern.size() && pattern[i + n] == c) ++n;
        switch (c) {
        case 'd': out += n >= 2 ? pad(tm.tm_mday, 2) : std::to_string(tm.tm_mday); break;
        case 'M': out += n >= 2 ? pad(tm.tm_mon + 1, 2) : std::to_string(tm.tm_mon + 1); break;
        case 'y': out += n >= 3 ? pad(tm.tm_year + 1900, 4) : pad((tm.tm_year + 1900) % 100, n >= 2 ? 2 : 1); break;
        case 'H': out += n >= 2 ? pad(tm.tm_hour, 2) : std::to_string(tm.tm_hour); break;
        case 'h': {
            int h = tm.tm_hour % 12;
            if (h == 0) h = 12;
            out += n >= 2 ? pad(h, 2) : std::to_string(h);
            break;
        }
        case 'm': out += n >= 2 ? pad(tm.tm_min, 2) : std::to_string(tm.tm_min); break;
        case 's': out += n >= 2 ? pad(tm.tm_sec, 2) : std::to_string(tm.tm_sec); break;
        case 't': out += tm.tm_hour < 12 ? (n >= 2 ? "AM" : "A") : (n >= 2 ? "PM" : "P"); break;
        default: out.append(n, c); break;
        }
        i += n;
    }
    return out;
}

}  // namespace lv
