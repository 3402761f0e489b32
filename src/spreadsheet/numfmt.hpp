#pragma once
// Number formats as a spreadsheet application shows them: the text of a
// number under a format code in file notation ("." decimal, "," thousands),
// rendered with the regional separators.
#include <string>

#include "platform/regional.hpp"

namespace lv::xl {

// The text shown for v under the format code. "" and "General" show up to
// ten significant digits without thousands separators (scientific notation
// for very large or very small magnitudes). Supported: digit placeholders
// 0 # ?, decimal point, thousands separator and scaling commas, percent,
// exponent (E+ E-), quoted and escaped literals, colours and [$...] tokens,
// up to four sections (positive;negative;zero;text), "@" (numbers show as
// General) and date/time codes (d m y h s, AM/PM) on Excel serial dates.
// The built-in short-date code "mm-dd-yy" shows the regional short date.
std::string formatNumber(double v, const std::string& fileFormat, const lv::RegionalSettings& rs);

// The code of a built-in number format id (0..49) as stored in .xlsx files;
// "" for General and for ids without a fixed code.
std::string builtinNumberFormat(int id);

}  // namespace lv::xl
