#pragma once
// The prices of the position rows, checked before any bid file is written:
// every format gets the same answer for the same workbook.
#include <optional>
#include <string>
#include <string_view>

#include "generator/numbers.hpp"
#include "generator/position_table.hpp"
#include "ui/dialogs.hpp"

namespace lv::gen {

// Decimals a bid file carries for a unit price (every format has three).
inline constexpr int kUnitPriceDecimals = 3;

// A cell text as a number: an optional minus, digits with optional
// thousands separators, an optional decimal part. Blanks around it are
// allowed; anything else ("abc", "12,5 €") is no number.
std::optional<Decimal> readPriceNumber(std::string_view text, char decimal, char thousands);

// What the price check found.
struct PriceCheckResult {
    bool refused = false;  // the error has been shown: no bid may be written
    bool warned = false;   // a warning has been shown: the bid is written, exit 1
};

// Checks every position row from table row `first` on (a position number in
// column A and a quantity in C, or a price): a price cell must hold a
// number, a unit price at most kUnitPriceDecimals decimals, and the total
// must be quantity × unit price rounded to the cent, as the workbook's
// formula computes it. A fault of any row refuses the bid (one error naming
// every such row); a negative unit price or total warns.
PriceCheckResult checkPrices(const PositionTable& table, int first, char decimal, char thousands, Dialogs& dialogs);

// The decimal separator a CSV file's numbers are written with, found from
// the quantities and prices of its position rows; `regional` when they hold
// no separator at all. Empty (with `why` set to the German reason) when the
// numbers mix both or none tells which it is.
std::optional<char> csvDecimal(const PositionTable& table, char regional, std::string& why);

}  // namespace lv::gen
