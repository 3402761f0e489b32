#pragma once
// Field formatters of the GAEB 90 bid file: every record is 80 single-byte
// characters; numbers carry implied decimals and leading zeros.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "generator/numbers.hpp"
#include "platform/regional.hpp"

namespace lv::d84 {

// Record number, 6 digits with leading zeros.
std::string satzcount(long n);
// The OZ mask of GAEB 90 built from the first position number (9 characters).
std::string oz_schema(std::string_view position);
// The position number without points, first 9 characters, blank-filled to 9.
std::string make_posnr(std::string_view posnr);
// A text field of width w: ANSI characters only, cut or blank-filled to w,
// then in code page 850 (exactly w bytes).
std::string textField(std::string_view value, std::size_t width);
// A date of record 01 as GAEB 90 writes every date: TT.MM.JJ, whatever the
// regional settings.
std::string dateField(std::time_t t);
// A date the workbook shows (D.M.YY, DD.MM.YY, DD.MM.YYYY or DDMMYYYY) as TT.MM.JJ;
// empty when the text is no such date.
std::string billDateField(std::string_view text);
// The currency code of record 08 for the currency's short name: "Euro" and
// "EUR" (any letter case) give "EUR"; any other short name is taken as its own code.
std::string currencyCode(std::string_view shortName);

// A price field of record 23: sign, digits, and the value read.
struct PriceField {
    char sign = ' ';
    std::string digits;                 // the field's digits (or the filtered text after a failure)
    std::optional<gen::Decimal> value;  // the number read, when the general reading was needed
    double amount = 0;                  // the number read, without sign
    bool read = false;                  // whether a number was read
    std::string failure;                // class name + " : " + message when reading failed
};
// Unit price: sign and 11 digits (3 implied decimals).
PriceField unitPriceField(std::string_view cellText, char decimal);
// Total price: 12 digits (2 implied decimals); the sign is the unit price's.
PriceField totalPriceField(std::string_view cellText, char decimal);
// Amount of record 99 (12 characters, 2 implied decimals).
std::string amountField(double v);
// VAT rate in percent times 100, 4 digits.
std::string vatField(int percent);

}  // namespace lv::d84
