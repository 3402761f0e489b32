#pragma once
// Price texts as the bid writers read them from the position table and the
// fixed-decimal forms they write. Rounding works on the decimal text itself
// (half away from zero), so a price keeps exactly the digits the bidder typed.
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.hpp"

namespace lv::gen {

// Sums of cents over a whole bill: 128 bits, so that no sum of amounts the
// bid files can hold overflows before it is checked against their limits.
__extension__ typedef __int128 WideCents;
__extension__ typedef unsigned __int128 WideUnsignedCents;

// A number text that cannot be read as a number.
using ConvertError = EConvertError;

// The first `n` characters of a UTF-8 text.
std::string leftChars(std::string_view text, std::size_t n);

// Keeps only the digits 0-9 and the decimal separator.
std::string keepDigits(std::string_view text, char decimal);

// A decimal number split into its digits: integer part without leading zeros
// ("" for zero) and the fractional digits as written.
struct Decimal {
    bool negative = false;
    std::string intDigits;
    std::string fracDigits;
};

// Reads digits with at most one decimal separator (and at least one digit);
// throws ConvertError otherwise.
Decimal parseDecimal(std::string_view text, char decimal);

// The number rounded to `decimals` places (half away from zero), written with
// at least `minInt` integer digits (leading zeros) and the given separator
// between integer and fraction ("" = none). No sign is written.
std::string fixedDigits(const Decimal& d, int minInt, int decimals, std::string_view separator);

// The value as a double (for the running totals).
double toDouble(const Decimal& d);

// A double as the decimal text a spreadsheet shows at full precision
// (15 significant digits, no exponent, no thousands separator).
std::string plainNumber(double v, char decimal);

// A double as a Decimal of 15 significant digits.
Decimal decimalOf(double v);

}  // namespace lv::gen
