#include "generator/x84/x84_numbers.hpp"

#include <algorithm>
#include <iterator>

#include "generator/x84/x84_breakdown.hpp"

namespace lv::x84 {

// Cents as the XML value "-123.45".
std::string centsText(gen::WideCents cents) {
    const bool negative = cents < 0;
    gen::WideUnsignedCents v =
        negative ? static_cast<gen::WideUnsignedCents>(-cents) : static_cast<gen::WideUnsignedCents>(cents);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v > 0);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    digits.insert(digits.size() - 2, ".");
    return (negative ? "-" : "") + digits;
}

// The value in units of 10^-fraction, rounded half away from zero; nullopt
// when its integer part needs more than total - fraction digits. total is at
// most 18 (the schema's types have at most 13). Never negative zero.
std::optional<long long> scaledValue(const Digits& d, int total, int fraction) {
    std::string_view intDigits = d.intDigits;
    intDigits.remove_prefix(std::min(intDigits.size(), intDigits.find_first_not_of('0')));
    // Rounding can only add a digit, never take one away.
    if (intDigits.size() > static_cast<std::size_t>(total - fraction)) return std::nullopt;
    long long v = 0;
    for (char c : intDigits) v = v * 10 + (c - '0');
    const std::string_view frac = d.fracDigits;
    const auto places = static_cast<std::size_t>(fraction);
    for (std::size_t i = 0; i < places; ++i) v = v * 10 + (i < frac.size() ? frac[i] - '0' : 0);
    if (frac.size() > places && frac[places] >= '5') ++v;
    if (v >= kPow10[total]) return std::nullopt;
    return d.negative ? -v : v;
}

// A scaled value in XML notation: "-" before a negative value, at least one
// integer digit, '.' and `fraction` digits.
void appendScaled(std::string& out, long long v, int fraction) {
    auto magnitude = v < 0 ? 0 - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    char text[24];  // 19 digits, point and sign at most
    char* p = std::end(text);
    for (int i = 0; i < fraction; ++i, magnitude /= 10) *--p = static_cast<char>('0' + magnitude % 10);
    if (fraction > 0) *--p = '.';
    do *--p = static_cast<char>('0' + magnitude % 10);
    while ((magnitude /= 10) > 0);
    if (v < 0) *--p = '-';
    out.append(p, std::end(text));
}

// A price cell's number, as the other bid files read it: digits and the
// decimal separator count, anything else (thousands separators, currency
// signs) is passed over, '-' first makes it negative, and no digit at all is
// 0. nullopt: no number (a separator without digits, or two separators).
// The digits are views into the text, or into `spare` when they had to be
// picked out of it.
std::optional<Digits> cellNumber(std::string_view text, char decimal, gen::Decimal& spare) {
    Digits d;
    d.negative = !text.empty() && text[0] == '-';
    // Most cells hold only the number: its digits are read where they are.
    if (!(decimal >= '0' && decimal <= '9') && decimal != '-') {
        const std::string_view body = d.negative ? text.substr(1) : text;
        std::size_t separators = 0, sep = body.size();
        bool plain = true;
        for (std::size_t i = 0; i < body.size() && plain; ++i) {
            if (body[i] == decimal) {
                ++separators;
                sep = std::min(sep, i);
            } else {
                plain = body[i] >= '0' && body[i] <= '9';
            }
        }
        if (plain) {
            if (body.empty()) return d;
            if (separators > 1 || separators == body.size()) return std::nullopt;
            d.intDigits = body.substr(0, sep);
            d.intDigits.remove_prefix(std::min(d.intDigits.size(), d.intDigits.find_first_not_of('0')));
            if (sep < body.size()) d.fracDigits = body.substr(sep + 1);
            return d;
        }
    }
    const std::string digits = gen::keepDigits(text, decimal);
    try {
        spare = digits.empty() ? gen::Decimal{} : gen::parseDecimal(digits, decimal);
    } catch (const gen::ConvertError&) {
        return std::nullopt;
    }
    d.intDigits = spare.intDigits;
    d.fracDigits = spare.fracDigits;
    return d;
}

std::string xmlDecimal(const gen::Decimal& d, int total, int fraction) {
    std::string s;
    if (const auto v = scaledValue(Digits{d.negative, d.intDigits, d.fracDigits}, total, fraction))
        appendScaled(s, *v, fraction);
    return s;
}

// A MarkLbl as the schema takes it: an integer.
std::optional<long long> markNumber(std::string_view text) {
    const std::string_view digits = !text.empty() && text[0] == '-' ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 15 || !isDigits(digits)) return std::nullopt;
    long long v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return text[0] == '-' ? -v : v;
}

}  // namespace lv::x84
