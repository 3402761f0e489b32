#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "spreadsheet/formula.hpp"

using namespace lv::xl;

namespace {

// A number leaves the text empty and an error leaves the number 0, so that a comparison of whole
// values with EXPECT_EQ matches what the evaluator returns.
Value num(double d) { return Value{ValueType::Number, d, {}}; }
Value err(const char* e) { return Value{ValueType::Error, 0, e}; }

}  // namespace

TEST(ExcelRound, HalfAwayFromZeroWithoutBinaryError) {
    struct Case {
        double v;
        int digits;
        double expected;
    } cases[] = {
        {2.675, 2, 2.68},     {1.005, 2, 1.01},
        {-2.5, 0, -3},        {2.5, 0, 3},
        {0.5, 0, 1},          {-0.5, 0, -1},
        {0.4999999, 0, 0},    {1.234, 2, 1.23},
        {-1.235, 2, -1.24},   {1234.5, -1, 1230},
        {1235, -1, 1240},     {49, -2, 0},
        {50, -2, 100},        {0.0004, 3, 0},
        {0.0005, 3, 0.001},   {123456.785, 2, 123456.79},
        {1e20, 2, 1e20},      {0, 2, 0},
        {4.35 * 100, 0, 435}, {0.1 + 0.2, 1, 0.3},
        {8.345, 2, 8.35},     {10.0 / 3, 3, 3.333},
        {-0.004, 2, 0},
    };
    for (const auto& c : cases) {
        double r = excelRound(c.v, c.digits);
        EXPECT_EQ(r, c.expected) << c.v << " digits " << c.digits;
        EXPECT_FALSE(std::signbit(r) && r == 0) << "negative zero for " << c.v;
    }
}

class FormulaTest : public ::testing::Test {
protected:
    Workbook wb;
    // Bound to the first sheet, counted from 1. It has to be declared after the workbook because
    // members are initialised in declaration order.
    Worksheet& ws = wb.sheet(1);
    // Cell references without a sheet name are looked up on ws.
    Value eval(const char* f) { return evaluate(wb, ws, f); }
};

// D8 and F8 stay empty, so the sum over C8:H8 is 12.5 + 3.1 + 2 + 1.255 = 18.855. The same range
// written backwards must give the same sum, doubled to 37.71.
TEST_F(FormulaTest, ArithmeticAndPrecedence) {
    ws.setNumber(8, 3, 12.5);   // C8
    ws.setNumber(8, 5, 3.1);    // E8
    ws.setNumber(8, 7, 2);      // G8
    ws.setNumber(8, 8, 1.255);  // H8
    struct Case {
        const char* f;
        Value expected;
    } cases[] = {
        {"=1+2*3", num(7)},
        {"=(1+2)*3", num(9)},
        {"=10-4-3", num(3)},
        {"=12/4/3", num(1)},
        {"=-C8+1", num(-11.5)},
        {"=--2", num(2)},
        {"=2*-3", num(-6)},
        {"= 1.5e2 + .5", num(150.5)},
        {"=$C$8*$E$8", num(38.75)},
        {"=c8*e8", num(38.75)},
        {"=ROUND($G$8*$H$8,2)", num(2.51)},
        {"=round( C8*E8 , 1 )", num(38.8)},
        {"=ROUND(2.675,2)", num(2.68)},
        {"=ROUND(1.23456,2.9)", num(1.23)},  // digits are truncated
        {"=SUM(C8:H8)", num(18.855)},
        {"=SUM(C8,1,E8)", num(16.6)},
        {"=SUM($H$8:$C$8)*2", num(37.71)},
        {"=SUM(C:C)", num(12.5)},
        {"=Z99*2", num(0)},  // empty cells count as 0
        {"=TRUE+1", num(2)},
    };
    for (const auto& c : cases) {
        Value v = eval(c.f);
        // The type is checked first because an error carries the number 0 and would otherwise pass
        // where 0 is expected, as for the empty cell Z99.
        ASSERT_EQ(v.type, c.expected.type) << c.f;
        // Sums such as 18.855 are not exact in binary, hence the small tolerance.
        EXPECT_NEAR(v.number, c.expected.number, 1e-12) << c.f;
    }
}

TEST_F(FormulaTest, ErrorsAndTexts) {
    ws.setNumber(1, 1, 5);
    ws.setText(1, 2, "Stück");
    ws.setText(1, 3, "7");
    ws.setFormula(1, 4, "=A1/0");
    EXPECT_EQ(eval("=A1/0"), err("#DIV/0!"));
    EXPECT_EQ(eval("=A1/Z9"), err("#DIV/0!"));  // empty divisor
    EXPECT_EQ(eval("=B1*2"), err("#VALUE!"));
    EXPECT_EQ(eval("=C1*2"), num(14));         // a number stored as text converts
    EXPECT_EQ(eval("=D1+1"), err("#DIV/0!"));  // errors propagate
    EXPECT_EQ(eval("=ROUND(D1,2)"), err("#DIV/0!"));
    EXPECT_EQ(eval("=SUM(A1:D1)"), err("#DIV/0!"));
    EXPECT_EQ(eval("=B1/0"), err("#VALUE!"));  // the left operand's error first
    EXPECT_EQ(eval("=SUM(A1:C1)"), num(5));    // ranges skip texts
    EXPECT_EQ(eval("=Gibtsnicht!A1+1"), err("#REF!"));
    EXPECT_EQ(eval("=\"abc\""), (Value{ValueType::Text, 0, "abc"}));
}

TEST_F(FormulaTest, UnsupportedFormulasHaveNoResult) {
    ws.setNumber(1, 1, 5);
    for (const char* f : {"=A1^2",       "=A1&\"x\"", "=IF(A1>1,1,2)", "=A1>1",     "=MAX(A1,2)", "=(1+2",  "=1+",
                          "=",           "1+2",       "=A1:A3+1",      "=ROUND(1)", "=SUM()",     "=50%",   "=A1 A1",
                          "=\"a\"\"b\"", "=A",        "=7:7",          "=ABCD1",    "=#REF!",     "=1)+(2", "=Sheet!"})
        EXPECT_EQ(eval(f).type, ValueType::Empty) << f;
    std::string deep = "=" + std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_EQ(eval(deep.c_str()).type, ValueType::Empty);
    std::string minus = "=" + std::string(5000, '-') + "1";
    EXPECT_EQ(eval(minus.c_str()).type, ValueType::Empty);
}

TEST_F(FormulaTest, ConverterFormulasAcrossSheets) {
    // The shapes the converter writes: position rows and a subtotal sheet.
    ws.setName("Positionsteil");
    for (int r = 8; r <= 10; ++r) {
        ws.setNumber(r, 3, r - 5);  // quantity 3, 4, 5
        ws.setNumber(r, 7, 1.115);  // base price
        ws.setNumber(r, 8, 2);      // factor
        // For row 8 the unit price is 1.115 * 2 = 2.23 and the total 3 * 2.23 = 6.69; rows 9 and
        // 10 give 8.92 and 11.15.
        ws.setFormula(r, 5, "=ROUND($G$" + std::to_string(r) + "*$H$" + std::to_string(r) + ",2)");
        ws.setFormula(r, 6, "=ROUND($C$" + std::to_string(r) + "*$E$" + std::to_string(r) + ",2)");
    }
    // ws is used again further down, so the reference has to survive the adding of a sheet.
    Worksheet& sums = wb.addSheet();
    sums.setName("Teilsummen");
    sums.setFormula(2, 2, "=SUM(Positionsteil!$F$8:$F$9)");
    sums.setFormula(3, 2, "=SUM('Positionsteil'!$F$10:$F$10)");
    // Without a sheet name the range means this sheet: 15.61 + 11.15 = 26.76, available only once
    // both subtotals are computed.
    sums.setFormula(5, 2, "=ROUND(SUM($B$2:$B$3),2)");
    // phase 84: the quantity from total and unit price
    ws.setNumber(12, 5, 3);
    ws.setNumber(12, 6, 10);
    ws.setFormula(12, 3, "=ROUND($F$12/$E$12,3)");
    // F14 and E14 are empty and count as 0, so this is a division by zero and not a formula
    // without a result.
    ws.setFormula(13, 3, "=ROUND($F$14/$E$14,3)");  // no prices yet
    evaluateFormulas(wb);
    EXPECT_EQ(ws.cell(8, 5).value, num(2.23));
    EXPECT_EQ(ws.cell(8, 6).value, num(6.69));
    EXPECT_EQ(ws.cell(10, 6).value, num(11.15));
    // The subtotal is not rounded, so the expected value is built by the same addition of doubles.
    EXPECT_EQ(sums.cell(2, 2).value, num(6.69 + 8.92));
    EXPECT_EQ(sums.cell(5, 2).value, num(26.76));
    EXPECT_EQ(ws.cell(12, 3).value, num(3.333));
    EXPECT_EQ(ws.cell(13, 3).value, err("#DIV/0!"));
    // formula text is kept as written
    EXPECT_EQ(sums.cell(3, 2).formula, "=SUM('Positionsteil'!$F$10:$F$10)");

    // a changed price shows after the next evaluation
    ws.setNumber(8, 7, 10);
    evaluateFormulas(wb);
    EXPECT_EQ(ws.cell(8, 6).value, num(60));
    // E8 becomes 20 and F8 60, so the total is 60 + 8.92 + 11.15 = 80.07. Results from the first
    // run must not be reused.
    EXPECT_EQ(sums.cell(5, 2).value, num(80.07));
}

TEST_F(FormulaTest, CyclesAndUnsupportedReferencesLeaveNoResult) {
    ws.setFormula(1, 1, "=B1+1");
    ws.setFormula(1, 2, "=A1+1");
    ws.setFormula(1, 3, "=C1");
    ws.setFormula(2, 1, "=A1*2");              // depends on the cycle
    ws.setFormula(3, 1, "=MAX(1,2)");          // unsupported
    ws.setFormula(3, 2, "=A3+1");              // depends on it
    ws.setFormula(4, 1, "=MIN(1,2)", num(1));  // read from a file with its result
    ws.setFormula(4, 2, "=A4+1");
    ws.setNumber(5, 1, 1);
    ws.setFormula(5, 2, "=A5+1");
    evaluateFormulas(wb);
    for (auto [r, c] : {std::pair{1, 1}, {1, 2}, {1, 3}, {2, 1}, {3, 1}, {3, 2}})
        EXPECT_EQ(ws.cell(r, c).value.type, ValueType::Empty) << r << "," << c;
    EXPECT_EQ(ws.cell(4, 1).value, num(1));  // keeps the known result
    EXPECT_EQ(ws.cell(4, 2).value, num(2));
    EXPECT_EQ(ws.cell(5, 2).value, num(2));
}

TEST_F(FormulaTest, LongChainsAndLongCyclesFinish) {
    // each row refers to the next one: far deeper than any stack would allow
    const int n = 20000;
    // A20000 holds 0 and each row above adds 1, so A1 ends at 19999.
    for (int r = 1; r < n; ++r) ws.setFormula(r, 1, "=A" + std::to_string(r + 1) + "+1");
    ws.setNumber(n, 1, 0);
    // a cycle of 5000 cells
    const int m = 5000;
    // The remainder closes the ring: row 4999 refers to B5000, and row 5000 refers back to B1.
    for (int r = 1; r <= m; ++r) ws.setFormula(r, 2, "=B" + std::to_string(r % m + 1) + "+1");
    evaluateFormulas(wb);
    EXPECT_EQ(ws.cell(1, 1).value, num(n - 1));
    EXPECT_EQ(ws.cell(n - 1, 1).value, num(1));
    for (int r : {1, 2, 2500, m}) EXPECT_EQ(ws.cell(r, 2).value.type, ValueType::Empty) << r;
    EXPECT_EQ(evaluate(wb, ws, "=A1*2"), num(2.0 * (n - 1)));
    // a chain of deeply parenthesised formulas: deep within and across cells
    const std::string open(60, '('), close(60, ')');
    // Each step adds 0.5 and rounds up, which makes 1 per row: 0, 1, 2 and so on up to 2999 in C1.
    for (int r = 1; r < 3000; ++r)
        ws.setFormula(r, 3, "=" + open + "ROUND(C" + std::to_string(r + 1) + "+0.5,0)" + close);
    ws.setNumber(3000, 3, 0);
    evaluateFormulas(wb);
    EXPECT_EQ(ws.cell(1, 3).value, num(2999));
}

TEST_F(FormulaTest, ItemFormulaShapesAgreeWithTheGeneralParser) {
    // The shapes written for every item are computed without the general
    // parser; a space after "=" sends the same formula through it.
    struct Operands {
        Value g, h;
        const char* gFormula = nullptr;  // instead of g
    };
    const std::vector<Operands> cases = {
        {num(12.5), num(3.1)},
        {num(2.675), num(1)},
        {num(-1.005), num(1)},
        {num(1e300), num(1e300)},
        {num(7), num(0)},
        {num(0), num(0)},
        {Value{ValueType::Text, 0, " 12.5 "}, num(2)},
        {Value{ValueType::Text, 0, "abc"}, num(2)},
        {num(3), Value{}},
        {Value{ValueType::Bool, 1, {}}, num(4.5)},
        {num(0), num(2), "=1/0"},
        {num(0), Value{ValueType::Text, 0, "x"}, "=1/0"},
        {num(0), num(3), "=$H$20*$H$20"},  // refers to a computed item formula below
        {num(0), num(3), "=$G$21*$H$21"},  // refers to itself: a cycle
    };
    const char* shapes[][2] = {{"=ROUND($G$%d*$H$%d,2)", "= ROUND($G$%d*$H$%d,2)"},
                               {"=$G$%d*$H$%d", "= $G$%d*$H$%d"},
                               {"=$G$%d/$H$%d", "= $G$%d/$H$%d"},
                               {"=ROUND($G$%d/$H$%d,3)", "= ROUND($G$%d/$H$%d,3)"},
                               {"=$G$%d-$H$%d", "= $G$%d-$H$%d"}};
    auto text = [](const char* pattern, int r) {
        char buf[64];
        std::snprintf(buf, sizeof buf, pattern, r, r);
        return std::string(buf);
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int r = 8 + static_cast<int>(i);
        const Operands& c = cases[i];
        auto put = [&](int col, const Value& v) {
            switch (v.type) {
            case ValueType::Number: ws.setNumber(r, col, v.number); break;
            case ValueType::Text: ws.setText(r, col, v.text); break;
            case ValueType::Bool: ws.setBool(r, col, v.number != 0); break;
            default: break;
            }
        };
        if (c.gFormula)
            ws.setFormula(r, 7, c.gFormula);
        else
            put(7, c.g);
        put(8, c.h);
        for (int s = 0; s < 5; ++s) {
            ws.setFormula(r, 10 + 2 * s, text(shapes[s][0], r));
            ws.setFormula(r, 11 + 2 * s, text(shapes[s][1], r));
        }
    }
    // row 20 holds the item formula row 20's G refers to
    ws.setFormula(20, 8, "=ROUND($G$9*$H$9,2)");
    evaluateFormulas(wb);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int r = 8 + static_cast<int>(i);
        for (int s = 0; s < 5; ++s) {
            const Value quick = ws.cell(r, 10 + 2 * s).value, general = ws.cell(r, 11 + 2 * s).value;
            EXPECT_EQ(quick, general) << "row " << r << " shape " << shapes[s][0];
            if (quick.type == ValueType::Number && general.type == ValueType::Number) {
                EXPECT_EQ(std::signbit(quick.number), std::signbit(general.number)) << r;
            }
        }
    }
    EXPECT_EQ(ws.cell(8, 10).value, num(38.75));
    EXPECT_EQ(ws.cell(9, 10).value, num(2.68));
    EXPECT_EQ(ws.cell(12, 14).value, err("#DIV/0!"));
    EXPECT_EQ(ws.cell(21, 10).value.type, ValueType::Empty);  // the cycle has no result
}

// SUMIF as the subtotals use it: whole texts, letters without case, "*" for
// any characters; other criteria are outside what we compute.
TEST_F(FormulaTest, SumIfWithATextCriterion) {
    Worksheet& other = wb.addSheet();
    other.setName("Positionsteil");
    const char* const markers[] = {"*** Normalposition, Typ NNN",      "*** Alternativposition, Typ ANN",
                                   "*** ALTERNATIVPOSITION, Typ ann",  "Text *** Alternativposition, Typ ANN",
                                   "*** Alternativposition, Typ ANNX", "*** Alternativposition, Typ ANN"};
    for (int i = 0; i < 6; ++i) {
        other.setText(8 + i, 2, markers[i]);
        other.setNumber(8 + i, 6, 1 << i);  // 1, 2, 4, ...
    }
    other.setText(14, 2, "*** Alternativposition, Typ ANN");  // a text row: nothing in F
    other.setText(15, 2, "*** Alternativposition, Typ ANN");
    other.setText(15, 6, "kein Preis");  // text in F adds nothing
    struct Case {
        const char* f;
        Value expected;
    } cases[] = {
        // "*" matches the marker's own stars and anything before them
        {"=SUMIF(Positionsteil!$B$8:$B$15,\"*** Alternativposition, Typ ANN\",Positionsteil!$F$8:$F$15)",
         num(2 + 4 + 8 + 32)},
        {"=SUMIF(Positionsteil!B8:B15,\"Alternativposition, Typ ANN\",Positionsteil!F8:F15)", num(0)},
        {"=SUMIF(Positionsteil!B8:B15,\"*typ nnn\",Positionsteil!F8:F15)", num(1)},
        {"=SUMIF(Positionsteil!B8:B15,\"*Typ*\",Positionsteil!F8:F15)", num(63)},
        {"=SUMIF(Positionsteil!B8:B9,\"*\",Positionsteil!F8:F9)", num(3)},
        {"=SUMIF(Positionsteil!F8:F13,\"x\")", num(0)},  // numbers never match a text
        {"=SUM(Positionsteil!$F$8:$F$15)-SUMIF(Positionsteil!$B$8:$B$15,\"*** Alternativposition, Typ "
         "ANN\",Positionsteil!$F$8:$F$15)",
         num(1 + 16)},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.f), c.expected) << c.f;

    // an error in a matching sum cell is the result; one in a cell not taken is not
    other.setFormula(13, 6, "=1/0");
    EXPECT_EQ(eval("=SUMIF(Positionsteil!B8:B13,\"*ANN\",Positionsteil!F8:F13)"), err("#DIV/0!"));
    EXPECT_EQ(eval("=SUMIF(Positionsteil!B8:B12,\"*ANN\",Positionsteil!F8:F12)"), num(2 + 4 + 8));
    // a letter that folds to ASCII beyond ASCII, a number, a comparison, other
    // wildcards, another shape: no result
    other.setText(16, 2, "\xE2\x84\xAA");  // KELVIN SIGN
    for (const char* f :
         {"=SUMIF(Positionsteil!B8:B16,\"k\",Positionsteil!F8:F16)", "=SUMIF(B1:B3,\"1\")", "=SUMIF(B1:B3,\">1\")",
          "=SUMIF(B1:B3,\"a?c\")", "=SUMIF(B1:B3,\"a~*\")", "=SUMIF(B1:B3,\"TRUE\")", "=SUMIF(B1:B3,\"x\",F1:F2)",
          "=SUMIF(B1:B3,5)", "=SUMIF(B1:B3)", "=SUMIF(\"a\",\"a\")", "=SUMIF(B1:B3,\"\xC3\xA4\")"})
        EXPECT_EQ(eval(f).type, ValueType::Empty) << f;
}
