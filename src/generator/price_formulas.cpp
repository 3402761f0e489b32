#include "generator/price_formulas.hpp"

#include <cmath>

#include "generator/numbers.hpp"
#include "spreadsheet/formula.hpp"

namespace lv::gen {

PriceCells priceCellsOf(const xl::Worksheet& ws) {
    PriceCells cells;
    const int last = ws.lastRow();
    for (int row = 1; row <= last; ++row)
        ws.forEachCell(row, [&](int col, const xl::CellData& cd) {
            if (!PriceCells::wanted(col)) return;
            if (!cd.formula.empty()) {
                const std::string_view text = std::string_view(cd.formula).substr(cd.formula[0] == '=' ? 1 : 0);
                if (PriceCells::isPriceFormula(col, text)) {
                    const bool has = cd.value.type == xl::ValueType::Number;
                    cells.formulas.push_back({row, col, std::string(text), has, has ? cd.value.number : 0});
                    return;
                }
            }
            if (cd.value.type == xl::ValueType::Number) cells.numbers.push_back({row, col, cd.value.number});
        });
    return cells;
}

Recomputed recomputePrices(const PriceCells& cells, const std::function<void(long, int, double)>& put) {
    Recomputed r;
    if (cells.formulas.empty()) return r;
    // The columns the formulas read, in a workbook of their own.
    xl::Workbook wb;
    xl::Worksheet& ws = *wb.findSheet("Tabelle1");
    ws.setName("Positionsteil");
    for (const auto& n : cells.numbers) ws.setNumber(static_cast<int>(n.row), n.col, n.value);
    for (const auto& f : cells.formulas) ws.setFormula(static_cast<int>(f.row), f.col, "=" + f.text);
    xl::evaluateFormulas(wb);
    for (const auto& f : cells.formulas) {
        const xl::Value v = ws.cell(static_cast<int>(f.row), f.col).value;
        if (v.type != xl::ValueType::Number || !std::isfinite(v.number)) continue;  // kept as stored
        ++r.computed;
        if (!f.hasResult)
            ++r.missing;
        else if (std::fabs(f.result - v.number) > 1e-9 * std::max(1.0, std::fabs(v.number)))
            ++r.different;
        put(f.row, f.col, v.number);
    }
    return r;
}

Recomputed recomputePrices(const PriceCells& cells, PositionTable& table, char decimal) {
    return recomputePrices(
        cells, [&](long row, int col, double v) { table.setWorksheetCell(col - 1, row, plainNumber(v, decimal)); });
}

Recomputed recomputePrices(xl::Worksheet& ws) {
    const PriceCells cells = priceCellsOf(ws);
    return recomputePrices(cells, [&](long row, int col, double v) {
        const int r = static_cast<int>(row);
        const std::string formula = ws.cell(r, col).formula;
        ws.setFormula(r, col, formula, xl::Value{xl::ValueType::Number, v, {}});
    });
}

std::string recomputedNotice(const Recomputed& r) {
    if (r.missing == 0 && r.different == 0) return std::string();
    std::string what;
    if (r.missing > 0) what = std::to_string(r.missing) + (r.missing == 1 ? " Ergebnis fehlte" : " Ergebnisse fehlten");
    if (r.different > 0)
        what += (what.empty() ? "" : ", ") + std::to_string(r.different) +
                (r.different == 1 ? " Ergebnis war veraltet" : " Ergebnisse waren veraltet");
    return "Die Mappe wurde ohne Neuberechnung gespeichert: von " + std::to_string(r.computed) +
           " Preisformeln (Spalten C, E, F und G) " + what +
           ".\n\nDas Angebot wird mit den Preisen erstellt, die lvbid aus Mengen und Preisen selbst berechnet hat. "
           "Bitte die Mappe in einem Tabellenprogramm öffnen, neu berechnen und prüfen.";
}

}  // namespace lv::gen
