#pragma once
// Results of the formulas the system writes, computed as a spreadsheet
// application would, so that every viewer shows correct numbers.
#include <string_view>

#include "spreadsheet/workbook.hpp"

namespace lv::xl {

// Computes and stores the result of every formula cell of the workbook.
// Supported: numbers, relative and $ references, ranges, Sheet! references,
// + - * / (unary minus), parentheses, ROUND (half away from zero), SUM,
// SUMIF with a text criterion ("*" as its only wildcard).
// Division by zero gives "#DIV/0!". A formula outside that set keeps an
// empty result; nothing throws for a bad formula.
void evaluateFormulas(Workbook& wb);

// Evaluates one formula in the context of a sheet (for tests and callers).
Value evaluate(const Workbook& wb, const Worksheet& ws, std::string_view formula);

// Excel's ROUND: half away from zero, with a guard against binary
// representation error (2.675 rounds to 2.68).
double excelRound(double v, int digits);

}  // namespace lv::xl
