#pragma once
// The price formulas of the workbook's own layout (E from the calculation
// columns, F from quantity and unit price, C of a bid read back), computed
// from their inputs instead of trusted: programs that fill in prices
// without recalculating keep old results, or none.
#include <functional>
#include <string>
#include <vector>

#include "generator/position_table.hpp"
#include "spreadsheet/workbook.hpp"

namespace lv::gen {

// The cells of columns C to N of "Positionsteil" that the price formulas
// read or are: numbers as stored, formulas with their stored result.
struct PriceCells {
    struct Number {
        long row;
        int col;
        double value;
    };
    struct Formula {
        long row;
        int col;
        std::string text;  // without "="
        bool hasResult;
        double result;
    };
    std::vector<Number> numbers;
    std::vector<Formula> formulas;

    // C to H, and the unit-price components from I to N.
    static bool wanted(int col) { return col >= 3 && col <= 14; }
    // A price formula: in C, E, F or G (the sum of the components) and on
    // this sheet; a range only in the sum a markup applies to (column C),
    // which adds up totals of the sheet.
    static bool isPriceFormula(int col, std::string_view text) {
        return (col == 3 || col == 5 || col == 6 || col == 7) &&
               (col == 3 || text.find(':') == std::string_view::npos) && text.find('!') == std::string_view::npos;
    }
};

// The cells of a worksheet read in full.
PriceCells priceCellsOf(const xl::Worksheet& ws);

struct Recomputed {
    long computed = 0;   // price formulas computed
    long missing = 0;    // of them without a stored result
    long different = 0;  // of them with a stored result that is not the computed one
};

// Computes every price formula with the formula evaluator and hands each
// computed value to `put` (worksheet row, column, value). A formula the
// evaluator cannot compute keeps its stored result.
Recomputed recomputePrices(const PriceCells& cells, const std::function<void(long, int, double)>& put);
// The same into the table's cells (texts as cellText gives them), and into
// a worksheet read in full (as the formulas' results).
Recomputed recomputePrices(const PriceCells& cells, PositionTable& table, char decimal);
Recomputed recomputePrices(xl::Worksheet& ws);

// Empty when every stored result was the computed one; else the warning.
std::string recomputedNotice(const Recomputed& r);

}  // namespace lv::gen
