#include "spreadsheet/formula.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/number_text.hpp"
#include "spreadsheet/detail/formula_evaluator.hpp"
#include "spreadsheet/detail/workbook_impl.hpp"

namespace lv::xl {

using detail::Cell;
using detail::EV;
using detail::EvalState;
using detail::Evaluator;
using detail::Formula;
using detail::StringArena;
using detail::TooDeep;
using detail::Unsupported;

double excelRound(double v, int digits) {
    if (!std::isfinite(v) || v == 0) return v;
    // Fast path: a scaled value clearly away from a half rounds the same way
    // as its 15-digit decimal form; integer / power of ten is then the
    // correctly rounded double of the decimal result.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    if (digits >= -10 && digits <= 10) {
        const double a = std::fabs(v);
        const double x = digits >= 0 ? a * kPow10[digits] : a / kPow10[-digits];
        if (x < 1e9) {
            const double fl = std::floor(x);
            const double frac = x - fl;
            if (std::fabs(frac - 0.5) > 1e-6) {
                const double n = frac > 0.5 ? fl + 1 : fl;
                double r = digits >= 0 ? n / kPow10[digits] : n * kPow10[-digits];
                r = v < 0 ? -r : r;
                return r == 0 ? 0.0 : r;
            }
        }
    }
    // Round the value as shown with 15 significant digits, the precision a
    // spreadsheet works with, so 2.675 (binary 2.67499999…) rounds up.
    const SignificantDigits shown = significantDigits(v, 15);
    const long long keep = static_cast<long long>(shown.exponent) + 1 + digits;  // significant digits kept
    if (keep >= 15) return v;
    double r;
    if (keep < 0) {
        r = 0;
    } else {
        long long kept = 0;
        for (long long i = 0; i < keep; ++i) kept = kept * 10 + (shown.digits[static_cast<std::size_t>(i)] - '0');
        if (shown.digits[static_cast<std::size_t>(keep)] >= '5') ++kept;
        // kept × 10^(exponent + 1 - keep), as the decimal text it is
        char buf[64];
        char* p = std::to_chars(buf, buf + 24, kept).ptr;
        *p++ = 'e';
        p = std::to_chars(p, buf + sizeof buf, static_cast<long long>(shown.exponent) + 1 - keep).ptr;
        r = decimalNumber(std::string_view(buf, static_cast<std::size_t>(p - buf))).value_or(0);
    }
    r = v < 0 ? -r : r;
    return r == 0 ? 0.0 : r;  // no negative zero
}

namespace {

// Needed before each run, since a record left at Done would hand out its old result after cells
// have changed. Only the state is reset; the result and hasResult stay.
void resetStates(const Workbook& wb) {
    for (int i = 1; i <= wb.sheetCount(); ++i) {
        auto& formulas = const_cast<Worksheet::Impl&>(wb.sheet(i).impl()).formulas;
        for (std::size_t k = 0; k < formulas.size(); ++k) formulas[k].state = EvalState::Fresh;
    }
}

}  // namespace

// The order of sheets and cells does not matter: a formula reached early through a reference is
// Done when the loop comes to it. evaluateTop absorbs Unsupported, so one formula without a result
// does not stop the others.
void evaluateFormulas(Workbook& wb) {
    resetStates(wb);
    Evaluator ev(wb);
    for (int i = 1; i <= wb.sheetCount(); ++i) {
        Worksheet::Impl& ws = wb.sheet(i).impl();
        for (std::size_t r = 0; r < ws.rows.size(); ++r)
            for (const Cell& c : ws.rows[r].cells())
                if (c.isFormula()) ev.evaluateTop(ws, c.formula);
    }
}

Value evaluate(const Workbook& wb, const Worksheet& ws, std::string_view formula) {
    // Results of the formula cells it refers to are computed (and kept) on the way.
    resetStates(wb);
    Evaluator ev(wb);
    auto& impl = const_cast<Worksheet::Impl&>(ws.impl());
    for (;;) {
        try {
            EV r = ev.evalText(impl, formula);
            Value v;
            v.type = r.type;
            if (r.type == ValueType::Text || r.type == ValueType::Error)
                v.text = std::string(r.str);
            else
                v.number = r.num;
            return v;
        } catch (const Unsupported&) {
            return {};
        } catch (const TooDeep& deeper) {
            // settle the deep chain first, then try again
            ev.evaluateTop(*deeper.sheet, deeper.formula);
        }
    }
}

}  // namespace lv::xl
