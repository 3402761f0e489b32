#pragma once
// Numbers as files hold them: a "." decimal point, no grouping. Read with
// std::from_chars and written with std::to_chars, which never look at the
// process locale: a window or a library may have set it to a desktop's,
// where the C library's conversions take and write "1240,5".
#include <optional>
#include <string>
#include <string_view>

namespace lv {

// A decimal number "[+|-]digits[.digits][(e|E)[+|-]digits]" (at least one
// digit before the exponent; ".5" and "5." count) as the double nearest to
// its text, so 87226.013 reads as the same double as the literal 87226.013.
// Nothing else is taken: no blanks, no "inf", "nan" or hexadecimal forms.
// A value beyond the doubles gives infinity and one too small for them zero,
// each with its sign.
std::optional<double> decimalNumber(std::string_view text);

// The significant digits of a > 0 (finite) rounded to `significant` digits
// (1 to 17), and the power of ten of the first of them: 123.456 with 4
// digits gives "1235" and 2.
struct SignificantDigits {
    std::string digits;
    int exponent = 0;
};
SignificantDigits significantDigits(double a, int significant);

// The value rounded to `decimals` places (0 to 60), written out without an
// exponent: "-12.50" for -12.5 and 2.
std::string fixedNumberText(double v, int decimals);

}  // namespace lv
