#pragma once
// Numbers in the .x84: price cells read as the other bid files read them,
// scaled to a decimal type of the schema and written in XML notation.
#include <optional>
#include <string>
#include <string_view>

#include "generator/numbers.hpp"

namespace lv::x84 {

// A value of one of the schema's decimal types (totalDigits, fractionDigits)
// in XML notation: rounded half away from zero to `fraction` places, '.'
// between integer and fraction, '-' before a negative value. Empty when the
// integer part needs more than total - fraction digits.
std::string xmlDecimal(const gen::Decimal& d, int total, int fraction);

constexpr long long kPow10[] = {1,
                                10,
                                100,
                                1000,
                                10000,
                                100000,
                                1000000,
                                10000000,
                                100000000,
                                1000000000,
                                10000000000,
                                100000000000,
                                1000000000000,
                                10000000000000,
                                100000000000000,
                                1000000000000000,
                                10000000000000000,
                                100000000000000000,
                                1000000000000000000};

// A number's digits: the integer part (leading zeros do not count) and the
// fraction as written.
struct Digits {
    bool negative = false;
    std::string_view intDigits, fracDigits;
};

// Cents as the XML value "-123.45".
std::string centsText(gen::WideCents cents);

// The value in units of 10^-fraction, rounded half away from zero; nullopt
// when its integer part needs more than total - fraction digits. total is at
// most 18 (the schema's types have at most 13). Never negative zero.
std::optional<long long> scaledValue(const Digits& d, int total, int fraction);

// A scaled value in XML notation: "-" before a negative value, at least one
// integer digit, '.' and `fraction` digits.
void appendScaled(std::string& out, long long v, int fraction);

// A price cell's number, as the other bid files read it: digits and the
// decimal separator count, anything else (thousands separators, currency
// signs) is passed over, '-' first makes it negative, and no digit at all is
// 0. nullopt: no number (a separator without digits, or two separators).
// The digits are views into the text, or into `spare` when they had to be
// picked out of it.
std::optional<Digits> cellNumber(std::string_view text, char decimal, gen::Decimal& spare);

// A MarkLbl as the schema takes it: an integer.
std::optional<long long> markNumber(std::string_view text);

}  // namespace lv::x84
