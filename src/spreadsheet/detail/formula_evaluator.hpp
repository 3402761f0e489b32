#pragma once
// The evaluator of the formulas the workbook computes itself (arithmetic,
// references, SUM, ROUND, SUMIF with a text criterion, ...): a recursive
// descent over the formula text. The functions are in formula_functions.cpp.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/number_text.hpp"
#include "spreadsheet/detail/workbook_impl.hpp"
#include "spreadsheet/formula.hpp"

namespace lv::xl::detail {

// Formula text is read by ASCII rules: a locale's letters and digits are no
// part of a reference, a name or a number.
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The formula is outside what we compute (or part of a cycle): no result.
struct Unsupported {};
// Evaluation went too deep; the cell is evaluated on its own first.
struct TooDeep {
    Worksheet::Impl* sheet;
    std::uint32_t formula;
};

constexpr int kMaxCellDepth = 200;
constexpr int kMaxNesting = 64;        // within one formula
constexpr int kMaxTotalNesting = 400;  // over the chain of formulas being evaluated

struct EV {
    ValueType type = ValueType::Empty;
    double num = 0;
    std::string_view str;  // Text, Error (arena, literal, or formula text)
    static EV number(double d) {
        EV e;
        if (!std::isfinite(d)) return error("#NUM!");
        e.type = ValueType::Number;
        e.num = d;
        return e;
    }
    static EV error(std::string_view code) {
        EV e;
        e.type = ValueType::Error;
        e.str = code;
        return e;
    }
};

struct RangeRef {
    const Worksheet::Impl* sheet = nullptr;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
};

// An operand: a scalar, or a reference (which may be a single cell).
struct Operand {
    bool isRef = false;
    EV v;
    RangeRef ref;
};

class Evaluator {
public:
    explicit Evaluator(const Workbook& wb) : wb_(wb) {}

    // Result of the formula record of a cell; evaluates it when needed.
    EV formulaResult(Worksheet::Impl& ws, std::uint32_t idx) {
        Formula& f = ws.formulas[idx];
        if (f.state == EvalState::Done) {
            if (!f.hasResult) throw Unsupported{};
            return fromSmall(f.result);
        }
        if (f.state == EvalState::Running) {
            // a cycle: no result for the cells on it
            throw Unsupported{};
        }
        // a referenced cell past the depth budget is evaluated on its own first
        if (depth_ >= kMaxCellDepth || frame_.base + frame_.nesting > kMaxTotalNesting) throw TooDeep{&ws, idx};
        f.state = EvalState::Running;
        ++depth_;
        try {
            const std::string_view text = StringArena::view(f.text);
            EV r;
            if (!evalProduct(ws, text, r)) r = evalText(ws, text);
            --depth_;
            f.result = toSmallEV(r, ws);
            f.hasResult = true;
            f.state = EvalState::Done;
            return r;
        } catch (const Unsupported&) {
            --depth_;
            f.state = EvalState::Done;  // keeps a result read from a file, if any
            throw;
        } catch (const TooDeep&) {
            --depth_;
            f.state = EvalState::Fresh;
            throw;
        }
    }

    // Evaluates a formula cell completely, however long its chain of references.
    void evaluateTop(Worksheet::Impl& ws, std::uint32_t idx) {
        if (ws.formulas[idx].state == EvalState::Done) return;
        // The usual short chain settles at the first try, without a work list.
        std::vector<TooDeep> pending;
        depth_ = 0;
        try {
            formulaResult(ws, idx);
            return;
        } catch (const Unsupported&) {
            return;
        } catch (const TooDeep& deeper) {
            pending.push_back({&ws, idx});
            if (deeper.sheet == &ws && deeper.formula == idx) {
                ws.formulas[idx].state = EvalState::Done;  // as a long cycle below
                return;
            }
            pending.push_back(deeper);
        }
        while (!pending.empty()) {
            TooDeep cur = pending.back();
            Formula& f = cur.sheet->formulas[cur.formula];
            if (f.state == EvalState::Done) {
                pending.pop_back();
                continue;
            }
            depth_ = 0;
            try {
                formulaResult(*cur.sheet, cur.formula);
                pending.pop_back();
            } catch (const Unsupported&) {
                pending.pop_back();
            } catch (const TooDeep& deeper) {
                bool seen = std::any_of(pending.begin(), pending.end(), [&](const TooDeep& p) {
                    return p.sheet == deeper.sheet && p.formula == deeper.formula;
                });
                if (seen) {
                    // a long cycle: give up on the cell where it closed
                    cur.sheet->formulas[cur.formula].state = EvalState::Done;
                    deeper.sheet->formulas[deeper.formula].state = EvalState::Done;
                    pending.pop_back();
                } else {
                    pending.push_back(deeper);
                }
            }
        }
    }

    EV evalText(Worksheet::Impl& ws, std::string_view text) {
        // frame of the formula being parsed
        Frame saved = frame_;
        frame_ = Frame{&ws, text, 0, 0, saved.base + saved.nesting};
        struct Restore {
            Evaluator* e;
            Frame f;
            ~Restore() { e->frame_ = f; }
        } restore{this, saved};
        skipSpaces();
        if (peek() != '=') throw Unsupported{};
        ++frame_.pos;
        EV r = scalar(expr());
        skipSpaces();
        if (frame_.pos != frame_.text.size()) throw Unsupported{};
        return r;
    }

    // The shapes the converter writes for every item, "=$G$8*$H$8",
    // "=$F$8/$E$8" and "=ROUND($G$8*$H$8,2)", without the general parser:
    // the same cell lookups at the same nesting, the same arithmetic and
    // rounding. False (nothing evaluated) for any other text.
    bool evalProduct(Worksheet::Impl& ws, std::string_view text, EV& out) {
        const char* p = text.data();
        const char* end = p + text.size();
        if (end - p < 10 || *p++ != '=') return false;
        bool round = false;
        if (*p == 'R') {
            if (end - p < 7 || std::memcmp(p, "ROUND(", 6) != 0) return false;
            p += 6;
            round = true;
        }
        int r1, c1, r2, c2;
        if (!absoluteCell(p, end, r1, c1) || p == end) return false;
        const char op = *p++;
        if (op != '*' && op != '/' && op != '+' && op != '-') return false;
        if (!absoluteCell(p, end, r2, c2)) return false;
        int digits = 0;
        if (round) {
            // ",d)" or ",dd)"
            if (end - p < 3 || *p++ != ',') return false;
            const char* d = p;
            while (p < end && *p >= '0' && *p <= '9' && p - d < 2) digits = digits * 10 + (*p++ - '0');
            if (p == d || p + 1 != end || *p != ')') return false;
        } else if (p != end) {
            return false;
        }
        Frame saved = frame_;
        frame_ = Frame{&ws, text, 0, round ? 2 : 1, saved.base + saved.nesting};
        struct Restore {
            Evaluator* e;
            Frame f;
            ~Restore() { e->frame_ = f; }
        } restore{this, saved};
        Operand lo, ro;
        lo.isRef = ro.isRef = true;
        lo.ref = {&ws, r1, c1, r1, c1};
        ro.ref = {&ws, r2, c2, r2, c2};
        EV v = binary(op, lo, ro).v;
        if (round) {
            double a;
            EV err;
            v = toNumber(v, a, err) ? EV::number(excelRound(a, digits)) : err;
        }
        out = v;
        return true;
    }

    // "$G$8": a column of one to three letters and a sheet row, both fixed.
    static bool absoluteCell(const char*& p, const char* end, int& row, int& col) {
        if (p == end || *p != '$') return false;
        const char* l = ++p;
        while (p < end && *p >= 'A' && *p <= 'Z') ++p;
        if (p == l || p - l > 3 || p == end || *p != '$') return false;
        col = columnNumber(std::string_view(l, static_cast<std::size_t>(p - l)));
        if (col < 1 || col > Worksheet::kMaxCols) return false;
        const char* d = ++p;
        while (p < end && *p >= '0' && *p <= '9') ++p;
        if (p == d) return false;
        row = rowNumber(std::string_view(d, static_cast<std::size_t>(p - d)));
        return row != 0;
    }

    // Makes an EV that outlives the evaluation (texts go into the arena).
    detail::SmallValue toSmallEV(const EV& e, Worksheet::Impl& ws) {
        detail::SmallValue s;
        s.type = e.type;
        if (e.type == ValueType::Text || e.type == ValueType::Error)
            s.str = ws.wb->impl().strings.store(e.str);
        else
            s.num = e.num;
        return s;
    }

private:
    struct Frame {
        Worksheet::Impl* sheet = nullptr;
        std::string_view text;
        std::size_t pos = 0;
        int nesting = 0;
        int base = 0;  // nesting of the formulas that refer to this one
    };
    const Workbook& wb_;
    Frame frame_;
    int depth_ = 0;

    static EV fromSmall(const detail::SmallValue& s) {
        EV e;
        e.type = s.type;
        if (s.type == ValueType::Text || s.type == ValueType::Error)
            e.str = StringArena::view(s.str);
        else
            e.num = s.num;
        return e;
    }

    char peek() const { return frame_.pos < frame_.text.size() ? frame_.text[frame_.pos] : '\0'; }
    void skipSpaces() {
        while (frame_.pos < frame_.text.size() && (frame_.text[frame_.pos] == ' ' || frame_.text[frame_.pos] == '\n' ||
                                                   frame_.text[frame_.pos] == '\r' || frame_.text[frame_.pos] == '\t'))
            ++frame_.pos;
    }

    // ---- values of cells

    EV cellValue(const Worksheet::Impl& ws, int row, int col) {
        const Cell* c = ws.find(row, col);
        if (!c) return {};
        if (c->isFormula()) return formulaResult(const_cast<Worksheet::Impl&>(ws), c->formula);
        EV e;
        e.type = c->type;
        if (c->type == ValueType::Text || c->type == ValueType::Error)
            e.str = StringArena::view(c->str);
        else
            e.num = c->num;
        return e;
    }

    EV scalar(const Operand& o) {
        if (!o.isRef) return o.v;
        if (o.ref.r1 != o.ref.r2 || o.ref.c1 != o.ref.c2) throw Unsupported{};  // implicit intersection
        return cellValue(*o.ref.sheet, o.ref.r1, o.ref.c1);
    }

    // A number for arithmetic; text that is a plain number converts, other
    // text is #VALUE!.
    static bool toNumber(const EV& e, double& out, EV& err) {
        switch (e.type) {
        case ValueType::Empty: out = 0; return true;
        case ValueType::Number:
        case ValueType::Bool: out = e.num; return true;
        case ValueType::Error: err = e; return false;
        case ValueType::Text: {
            std::string s(e.str);
            auto b = s.find_first_not_of(' ');
            auto en = s.find_last_not_of(' ');
            if (b == std::string::npos) break;
            s = s.substr(b, en - b + 1);
            // a plain number as a file writes it; the process locale plays no part
            const std::optional<double> d = s.find_first_not_of("0123456789.+-eE") == std::string::npos &&
                                                    (isDigit(s[0]) || s[0] == '.' || s[0] == '-' || s[0] == '+')
                                                ? decimalNumber(s)
                                                : std::nullopt;
            if (d && std::isfinite(*d)) {
                out = *d;
                return true;
            }
            break;
        }
        }
        err = EV::error("#VALUE!");
        return false;
    }

    // ---- grammar: expr := term (('+'|'-') term)*; term := unary (('*'|'/') unary)*

    Operand expr() {
        if (++frame_.nesting > kMaxNesting) throw Unsupported{};
        Operand left = term();
        for (;;) {
            skipSpaces();
            char op = peek();
            if (op != '+' && op != '-') break;
            ++frame_.pos;
            Operand right = term();
            left = binary(op, left, right);
        }
        --frame_.nesting;
        return left;
    }

    Operand term() {
        Operand left = unary();
        for (;;) {
            skipSpaces();
            char op = peek();
            if (op != '*' && op != '/') break;
            ++frame_.pos;
            Operand right = unary();
            left = binary(op, left, right);
        }
        return left;
    }

    Operand binary(char op, const Operand& lo, const Operand& ro) {
        EV l = scalar(lo), r = scalar(ro);
        Operand res;
        double a, b;
        EV err;
        if (!toNumber(l, a, err) || !toNumber(r, b, err)) {
            // the left operand's error wins
            EV le;
            double dummy;
            if (!toNumber(l, dummy, le)) err = le;
            res.v = err;
            return res;
        }
        switch (op) {
        case '+': res.v = EV::number(a + b); break;
        case '-': res.v = EV::number(a - b); break;
        case '*': res.v = EV::number(a * b); break;
        case '/': res.v = b == 0 ? EV::error("#DIV/0!") : EV::number(a / b); break;
        }
        return res;
    }

    Operand unary() {
        skipSpaces();
        char c = peek();
        if (c == '-' || c == '+') {
            ++frame_.pos;
            if (++frame_.nesting > kMaxNesting) throw Unsupported{};
            Operand o = unary();
            --frame_.nesting;
            EV v = scalar(o);
            if (c == '+') return Operand{false, v, {}};
            double d;
            EV err;
            Operand res;
            res.v = toNumber(v, d, err) ? EV::number(d == 0 ? 0.0 : -d) : err;
            return res;
        }
        return primary();
    }

    Operand primary() {
        skipSpaces();
        char c = peek();
        if (c == '(') {
            ++frame_.pos;
            Operand o = expr();
            skipSpaces();
            if (peek() != ')') throw Unsupported{};
            ++frame_.pos;
            return o;
        }
        if (isDigit(c) || c == '.') return numberLiteral();
        if (c == '"') return stringLiteral();
        return referenceOrFunction();
    }

    Operand numberLiteral() {
        std::string_view t = frame_.text;
        std::size_t start = frame_.pos;
        std::size_t p = start;
        while (p < t.size() && isDigit(t[p])) ++p;
        if (p < t.size() && t[p] == '.') {
            ++p;
            while (p < t.size() && isDigit(t[p])) ++p;
        }
        if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
            std::size_t q = p + 1;
            if (q < t.size() && (t[q] == '+' || t[q] == '-')) ++q;
            if (q < t.size() && isDigit(t[q])) {
                while (q < t.size() && isDigit(t[q])) ++q;
                p = q;
            }
        }
        if (p - start == 1 && t[start] == '.') throw Unsupported{};
        double d = 0;
        auto res = std::from_chars(t.data() + start, t.data() + p, d);
        if (res.ec != std::errc() && res.ec != std::errc::result_out_of_range) throw Unsupported{};
        if (res.ec == std::errc::result_out_of_range) d = HUGE_VAL;  // too large: #NUM!
        frame_.pos = p;
        Operand o;
        o.v = EV::number(d);
        return o;
    }

    Operand stringLiteral() {
        // "" inside a literal is one quote; the text lives in the formula
        // text, so only literals without doubled quotes are supported
        std::string_view t = frame_.text;
        std::size_t p = frame_.pos + 1;
        std::size_t start = p;
        while (p < t.size() && t[p] != '"') ++p;
        if (p >= t.size()) throw Unsupported{};
        if (p + 1 < t.size() && t[p + 1] == '"') throw Unsupported{};
        Operand o;
        o.v.type = ValueType::Text;
        o.v.str = t.substr(start, p - start);
        frame_.pos = p + 1;
        return o;
    }

    static bool identChar(char c) {
        return isDigit(c) || isLetter(c) || c == '_' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
    }

    // One end of a reference: $?letters$?digits (or letters / digits alone
    // for whole columns or rows).
    bool refPart(std::size_t& p, int& row, int& col) {
        std::string_view t = frame_.text;
        row = col = 0;
        std::size_t q = p;
        if (q < t.size() && t[q] == '$') ++q;
        std::size_t l = q;
        while (q < t.size() && isLetter(t[q])) ++q;
        if (q > l) {
            if (q - l > 3) return false;
            col = columnNumber(t.substr(l, q - l));
            if (col < 1 || col > Worksheet::kMaxCols) return false;
        }
        std::size_t beforeDollar = q;
        if (q < t.size() && t[q] == '$') ++q;
        std::size_t d = q;
        while (q < t.size() && isDigit(t[q])) ++q;
        if (q > d) {
            row = rowNumber(t.substr(d, q - d));
            if (row == 0) return false;
        } else {
            q = beforeDollar;  // a trailing "$" belongs to nothing
            if (q < t.size() && t[q] == '$') return false;
        }
        if (q < t.size() && identChar(t[q])) return false;  // e.g. a name "ABC1X"
        if (!row && !col) return false;
        p = q;
        return true;
    }

    Operand referenceOrFunction() {
        std::string_view t = frame_.text;
        std::size_t p = frame_.pos;
        const Worksheet::Impl* sheet = frame_.sheet;
        // sheet prefix: 'quoted name'! or name!
        if (peek() == '\'') {
            std::string name;
            std::size_t q = p + 1;
            for (;;) {
                if (q >= t.size()) throw Unsupported{};
                if (t[q] == '\'') {
                    if (q + 1 < t.size() && t[q + 1] == '\'') {
                        name += '\'';
                        q += 2;
                        continue;
                    }
                    break;
                }
                name += t[q++];
            }
            if (q + 1 >= t.size() || t[q + 1] != '!') throw Unsupported{};
            p = q + 2;
            sheet = sheetNamed(name);
            if (!sheet) return refError(p);
        } else {
            std::size_t q = p;
            while (q < t.size() && identChar(t[q])) ++q;
            if (q < t.size() && t[q] == '!' && q > p) {
                sheet = sheetNamed(t.substr(p, q - p));
                p = q + 1;
                if (!sheet) return refError(p);
            } else if (q > p) {
                std::size_t r = q;
                while (r < t.size() && t[r] == ' ') ++r;
                if (r < t.size() && t[r] == '(') {
                    frame_.pos = r + 1;
                    return function(t.substr(p, q - p));
                }
                std::string_view word = t.substr(p, q - p);
                if (sameWord(word, "TRUE") || sameWord(word, "FALSE")) {
                    frame_.pos = q;
                    Operand o;
                    o.v.type = ValueType::Bool;
                    o.v.num = sameWord(word, "TRUE");
                    return o;
                }
            }
        }
        int r1, c1;
        if (!refPart(p, r1, c1)) throw Unsupported{};
        int r2 = r1, c2 = c1;
        bool span = p < t.size() && t[p] == ':';
        if (span) {
            ++p;
            if (!refPart(p, r2, c2)) throw Unsupported{};
        }
        bool cols = !r1 && !r2, rows = !c1 && !c2;
        if (!cols && !rows && (!r1 || !c1 || !r2 || !c2)) throw Unsupported{};
        if ((cols || rows) && !span) throw Unsupported{};  // "A" or "7" alone is a name
        if (cols) {
            r1 = 1;
            r2 = Worksheet::kMaxRows;
        }
        if (rows) {
            c1 = 1;
            c2 = Worksheet::kMaxCols;
        }
        frame_.pos = p;
        Operand o;
        o.isRef = true;
        o.ref = {sheet, std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
        return o;
    }

    Operand refError(std::size_t p) {
        // skip the reference after an unknown sheet name
        int r, c;
        if (!refPart(p, r, c)) throw Unsupported{};
        if (p < frame_.text.size() && frame_.text[p] == ':') {
            ++p;
            if (!refPart(p, r, c)) throw Unsupported{};
        }
        frame_.pos = p;
        Operand o;
        o.v = EV::error("#REF!");
        return o;
    }

    const Worksheet::Impl* sheetNamed(std::string_view name) {
        const Worksheet* s = wb_.findSheet(name);
        return s ? &s->impl() : nullptr;
    }

    // Up to a handful of arguments without allocating: the functions we
    // compute take one or two, SUM a few.
    struct Args {
        static constexpr std::size_t kMax = 8;  // more is outside what we compute
        Operand items[kMax];
        std::size_t n = 0;
        std::size_t size() const { return n; }
        bool empty() const { return n == 0; }
        const Operand& operator[](std::size_t i) const { return items[i]; }
        const Operand* begin() const { return items; }
        const Operand* end() const { return items + n; }
    };

    static bool sameWord(std::string_view a, std::string_view upper) {
        if (a.size() != upper.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (upperAscii(a[i]) != upper[i]) return false;
        return true;
    }

    void arguments(Args& args);

    Operand function(std::string_view nameIn);

    // SUMIF(range, criterion[, sum range]) for a text criterion compared
    // with whole texts, letters A-Z without case, "*" for any characters.
    // Other criteria (numbers, comparisons, "?" and "~", letters beyond
    // ASCII) and sum ranges of another shape are outside what we compute.
    Operand sumIf(const Args& args);

    // A criterion that compares as text with nothing but "*" as a wildcard.
    static bool plainTextCriterion(std::string_view c);

    static char foldAscii(char c);

    // Whether the whole text matches the pattern. A few letters beyond ASCII
    // fold to ASCII letters under a spreadsheet's case rules (KELVIN SIGN,
    // LONG S, dotted and dotless I): a text holding one is outside what we
    // compute.
    static bool wildcardMatch(std::string_view pattern, std::string_view text);

    static bool isAsciiText(std::string_view s);

    bool sumRange(const RangeRef& r, double& sum, EV& err);
};

}  // namespace lv::xl::detail
