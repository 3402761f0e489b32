#include "platform/number_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace lv {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> decimalNumber(std::string_view t) {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const std::size_t start = i;
    // The value is 0.ddd... times ten to `magnitude`: the digits before the
    // point after leading zeros, or minus the zeros after the point. Only its
    // sign is needed, to tell a value too large from one too small.
    long long magnitude = 0;
    bool significant = false, point = false;
    std::size_t digits = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (isDigit(c)) {
            ++digits;
            if (c != '0') significant = true;
            if (!point && significant) ++magnitude;
            if (point && !significant) --magnitude;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) expNegative = t[i++] == '-';
        long long e = 0;
        std::size_t expDigits = 0;
        for (; i < t.size() && isDigit(t[i]); ++i, ++expDigits)
            if (e < 100000000) e = e * 10 + (t[i] - '0');
        if (expDigits == 0) return std::nullopt;
        magnitude += expNegative ? -e : e;
    }
    if (i != t.size()) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(t.data() + start, t.data() + t.size(), v);
    if (r.ptr != t.data() + t.size()) return std::nullopt;
    if (r.ec == std::errc::result_out_of_range)
        v = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (r.ec != std::errc())
        return std::nullopt;
    return negative ? -v : v;
}

SignificantDigits significantDigits(double a, int significant) {
    SignificantDigits out;
    if (significant < 1) significant = 1;
    if (significant > 17) significant = 17;
    char buf[48];
    // d.ddde±XX
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(a), std::chars_format::scientific, significant - 1);
    const char* p = buf;
    const char* const end = r.ptr;
    for (; p < end && *p != 'e'; ++p)
        if (isDigit(*p)) out.digits += *p;
    if (p < end) ++p;  // 'e'
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int e = 0;
    for (; p < end; ++p) e = e * 10 + (*p - '0');
    out.exponent = negative ? -e : e;
    return out;
}

std::string fixedNumberText(double v, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 60) decimals = 60;
    char buf[400];  // 309 integer digits, the point and 60 decimals
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return std::string();
    return std::string(buf, r.ptr);
}

}  // namespace lv
