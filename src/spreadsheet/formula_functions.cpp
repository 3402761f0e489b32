// The functions the formula evaluator computes: their arguments, ROUND, SUM,
// SUMIF and its text criteria.
#include <cstring>
#include <string_view>

#include "spreadsheet/detail/formula_evaluator.hpp"

namespace lv::xl::detail {

void Evaluator::arguments(Args& args) {
    skipSpaces();
    if (peek() == ')') {
        ++frame_.pos;
        return;
    }
    for (;;) {
        if (args.n == Args::kMax) throw Unsupported{};
        args.items[args.n++] = expr();
        skipSpaces();
        char c = peek();
        ++frame_.pos;
        if (c == ')') break;
        if (c != ',') throw Unsupported{};
    }
}

Operand Evaluator::function(std::string_view nameIn) {
    if (sameWord(nameIn, "SUMIF")) {
        Args args;
        arguments(args);
        return sumIf(args);
    }
    const bool round = sameWord(nameIn, "ROUND");
    if (!round && !sameWord(nameIn, "SUM")) throw Unsupported{};
    Args args;
    arguments(args);
    Operand res;
    if (round) {
        if (args.size() != 2) throw Unsupported{};
        EV x = scalar(args[0]), n = scalar(args[1]);
        double a, b;
        EV err;
        if (!toNumber(x, a, err) || !toNumber(n, b, err)) {
            EV xe;
            double dummy;
            if (!toNumber(x, dummy, xe)) err = xe;
            res.v = err;
            return res;
        }
        double digits = std::trunc(b);
        if (digits > 400) digits = 400;
        if (digits < -400) digits = -400;
        res.v = EV::number(excelRound(a, static_cast<int>(digits)));
        return res;
    }
    // SUM: references add their numbers and skip texts, truth values and
    // empty cells; direct values count as in arithmetic
    if (args.empty()) throw Unsupported{};
    double sum = 0;
    for (const Operand& o : args) {
        if (o.isRef) {
            EV err;
            if (!sumRange(o.ref, sum, err)) {
                res.v = err;
                return res;
            }
        } else {
            double d;
            EV err;
            if (!toNumber(o.v, d, err)) {
                res.v = err;
                return res;
            }
            sum += d;
        }
    }
    res.v = EV::number(sum);
    return res;
}

Operand Evaluator::sumIf(const Args& args) {
    if (args.size() != 2 && args.size() != 3) throw Unsupported{};
    if (!args[0].isRef || (args.size() == 3 && !args[2].isRef)) throw Unsupported{};
    const RangeRef& range = args[0].ref;
    const RangeRef& sums = args.size() == 3 ? args[2].ref : range;
    if (sums.r2 - sums.r1 != range.r2 - range.r1 || sums.c2 - sums.c1 != range.c2 - range.c1) throw Unsupported{};
    Operand res;
    const EV crit = scalar(args[1]);
    if (crit.type == ValueType::Error) {
        res.v = crit;
        return res;
    }
    if (crit.type != ValueType::Text || !plainTextCriterion(crit.str)) throw Unsupported{};
    const auto& rows = range.sheet->rows;
    const int last = std::min<int>(range.r2, static_cast<int>(rows.size()));
    double sum = 0;
    for (int row = range.r1; row <= last; ++row) {
        const auto& cs = rows[row - 1].cells();
        auto it = std::lower_bound(cs.begin(), cs.end(), range.c1, [](const Cell& x, int k) { return x.col < k; });
        for (; it != cs.end() && it->col <= range.c2; ++it) {
            const EV key = cellValue(*range.sheet, row, it->col);
            if (key.type != ValueType::Text || !wildcardMatch(crit.str, key.str)) continue;
            const EV v = cellValue(*sums.sheet, sums.r1 + (row - range.r1), sums.c1 + (it->col - range.c1));
            if (v.type == ValueType::Error) {
                res.v = v;
                return res;
            }
            if (v.type == ValueType::Number) sum += v.num;
        }
    }
    res.v = EV::number(sum);
    return res;
}

bool Evaluator::plainTextCriterion(std::string_view c) {
    if (c.empty() || c[0] == '=' || c[0] == '<' || c[0] == '>' || c[0] == '#') return false;
    for (char ch : c)
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7E || ch == '?' || ch == '~')
            return false;
    double d;
    EV err;
    if (toNumber(EV{ValueType::Text, 0, c}, d, err)) return false;
    return !(sameWord(c, "TRUE") || sameWord(c, "FALSE"));
}

char Evaluator::foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Evaluator::wildcardMatch(std::string_view pattern, std::string_view text) {
    if (!isAsciiText(text)) {
        static const std::string_view folding[] = {"\xE2\x84\xAA", "\xC5\xBF", "\xC4\xB0", "\xC4\xB1"};
        for (const std::string_view f : folding)
            if (text.find(f) != std::string_view::npos) throw Unsupported{};
    }
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && foldAscii(pattern[p]) == foldAscii(text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool Evaluator::isAsciiText(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool Evaluator::sumRange(const RangeRef& r, double& sum, EV& err) {
    const auto& rows = r.sheet->rows;
    int last = std::min<int>(r.r2, static_cast<int>(rows.size()));
    for (int row = r.r1; row <= last; ++row) {
        const auto& cs = rows[row - 1].cells();
        auto it = std::lower_bound(cs.begin(), cs.end(), r.c1, [](const Cell& x, int k) { return x.col < k; });
        for (; it != cs.end() && it->col <= r.c2; ++it) {
            EV v = cellValue(*r.sheet, row, it->col);
            if (v.type == ValueType::Error) {
                err = v;
                return false;
            }
            if (v.type == ValueType::Number) sum += v.num;
        }
    }
    return true;
}

}  // namespace lv::xl::detail
