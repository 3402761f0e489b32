#include "generator/numbers.hpp"

#include <charconv>
#include <cmath>

#include "platform/codepage.hpp"
#include "platform/number_text.hpp"

namespace lv::gen {

std::string leftChars(std::string_view text, std::size_t n) { return utf8Left(text, n); }

std::string keepDigits(std::string_view text, char decimal) {
    std::string out;
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == decimal) out += c;
    return out;
}

// Leading zeros of the integer part are dropped, so "007,50" gives "7" and "50", and "0,5" has no
// integer digits. A digit on one side of the separator is enough; a second separator or other
// character throws.
Decimal parseDecimal(std::string_view text, char decimal) {
    Decimal d;
    std::size_t i = 0;
    if (!text.empty() && text[0] == '-') {
        d.negative = true;
        i = 1;
    }
    bool seenSep = false, seenDigit = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            seenDigit = true;
            if (seenSep)
                d.fracDigits += c;
            else if (!(d.intDigits.empty() && c == '0'))
                d.intDigits += c;
        } else if (c == decimal && !seenSep) {
            seenSep = true;
        } else {
            seenDigit = false;
            break;
        }
    }
    if (!seenDigit || i != text.size())
        throw ConvertError("'" + std::string(text) + "' ist kein gültiger Gleitkommawert");
    return d;
}

// Returns the digits without a sign, so the caller must add it.
std::string fixedDigits(const Decimal& d, int minInt, int decimals, std::string_view separator) {
    std::string digits = d.intDigits;
    std::string frac = d.fracDigits;
    // Decided before the resize below cuts off the digit it depends on.
    bool roundUp = frac.size() > static_cast<std::size_t>(decimals) && frac[decimals] >= '5';
    frac.resize(decimals, '0');
    // Both parts are joined so that a carry can run from the decimals into the integer part. With
    // two decimals 9.996 gives "999", rounds to "1000" and comes out as "10.00".
    std::string all = digits + frac;
    if (roundUp) {
        int k = static_cast<int>(all.size()) - 1;
        while (k >= 0 && all[k] == '9') all[k--] = '0';
        if (k >= 0)
            ++all[k];
        else
            all.insert(all.begin(), '1');
    }
    std::string intPart = all.substr(0, all.size() - decimals);
    std::string fracPart = all.substr(all.size() - decimals);
    std::size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
    // With a minimum of 1, a value such as 0.5 keeps a zero before the separator: "0.50".
    if (static_cast<int>(intPart.size()) < minInt) intPart.insert(0, minInt - intPart.size(), '0');
    if (decimals == 0) return intPart;
    return intPart + std::string(separator) + fracPart;
}

double toDouble(const Decimal& d) {
    std::string s = (d.negative ? "-" : "") + (d.intDigits.empty() ? std::string("0") : d.intDigits) + "." +
                    (d.fracDigits.empty() ? std::string("0") : d.fracDigits);
    return decimalNumber(s).value_or(0);
}

namespace {

std::string fullPrecisionText(double v) {
    // 15 significant digits, written out without exponent.
    if (v == 0 || !std::isfinite(v)) return "0";
    {
        // Fast path: the shortest exact form, when it has at most 15
        // significant digits, is what rounding to 15 digits gives.
        char buf[400];
        auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        if (res.ec == std::errc()) {
            int significant = 0;
            bool leading = true;
            for (char* p = buf; p < res.ptr; ++p) {
                if (*p < '0' || *p > '9') continue;
                if (leading && *p == '0') continue;
                leading = false;
                ++significant;
            }
            // Trailing zeros of an integer count too; they are exact.
            if (significant <= 15) return std::string(buf, res.ptr);
        }
    }
    int exp10 = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    int decimals = 14 - exp10;
    if (decimals < 0) decimals = 0;
    if (decimals > 40) decimals = 40;
    std::string s = fixedNumberText(v, decimals);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0" || s.empty()) s = "0";
    return s;
}

}  // namespace

std::string plainNumber(double v, char decimal) {
    std::string s = fullPrecisionText(v);
    for (auto& c : s)
        if (c == '.') c = decimal;
    return s;
}

// Going through the 15-digit text lets 1.005 round to 1.01 at two decimals, although the stored
// double lies slightly below 1.005.
Decimal decimalOf(double v) { return parseDecimal(fullPrecisionText(v), '.'); }

}  // namespace lv::gen
