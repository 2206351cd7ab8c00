/*
 * Runs formula texts through evaluateFormula with a number for the variable, and checks both the
 * success flag and the result written. Two tables hold accepted and refused texts, and further
 * tests cover IEEE results and very long inputs. The last two tests call nextFormulaToken,
 * parseFormulaNumber and hexDigitValue directly, so a broken token or number rule shows there
 * apart from the evaluation.
 */
#include "framework/services/parsers/FormulaEvaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace vorn;

// The variable is 10 throughout. Other names stand for it too: "value - _1" is 10 - 10 = 0, and
// "Mult" is 10 because the operator is the lower-case "mult".
TEST(FormulaEvaluator, EvaluatesWithPrecedenceBracketsAndTheVariable) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"2+3*4", 14},     {"(2+3)*4", 20},   {"{2+3}*4", 20},   {"(1+2}", 3},
        {"2 mult 3", 6},   {"x*2+1", 21},     {"X/4", 2.5},      {"$FF+x", 265},
        {"value - _1", 0}, {"Mult", 10},      {"-2*3", -6},      {"2*-3", -6},
        {"-(-2)", 2},      {"+2", 2},         {"2*+3", 6},       {"8-2-1", 5},
        {"8/2/2", 2},      {"1.", 1},         {"1.5", 1.5},      {"2*x; anything", 20},
        {"(1+2", 3},       {"1+2)", 3},       {" \t 7 \n", 7},   {"$1000001", 16777216},
        {"$FFFFFFFF", 4294967296.0},          {"((((x))))", 10}, {"-x*-x", 100},
    };
    // Two rows pin single-precision rounding of hex numbers: $1000001 is 16777217, or 2^24 + 1,
    // which a float cannot hold, so 16777216 is expected, and $FFFFFFFF rounds up to 2^32.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double result = -1;
        EXPECT_TRUE(evaluateFormula(result, c.text, 10.0));
        EXPECT_DOUBLE_EQ(result, c.expected);
    }
}

TEST(FormulaEvaluator, FailsOnWhatItCannotReadAndLeavesZero) {
    const char* cases[] = {
        "", "   ", ";", "--2", "*2", "2+*3", "/2", "1+2)*3", "2 3", "2x", "1e3", "$", "$+1", "x y",
        // Characters that start no token end the evaluation instead of looping.
        ".5", "1,5", "2^3", "10%", "x=1", "#", "\xC3\xA9", "1 + @", "(", "-",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // 42 shows that a failure writes the zero itself rather than leaving the caller's value
        // alone.
        double result = 42;
        EXPECT_FALSE(evaluateFormula(result, text, 10.0));
        EXPECT_EQ(result, 0.0);
    }
    double result = 42;
    EXPECT_FALSE(evaluateFormula(result, nullptr, 1.0));
    EXPECT_EQ(result, 0.0);
}

TEST(FormulaEvaluator, ArithmeticFollowsIeeeWithoutErrors) {
    double result = 0;
    ASSERT_TRUE(evaluateFormula(result, "2/0", 0));
    EXPECT_EQ(result, std::numeric_limits<double>::infinity());
    ASSERT_TRUE(evaluateFormula(result, "x/x", 0));
    EXPECT_TRUE(std::isnan(result));
    ASSERT_TRUE(evaluateFormula(result, "-x", 0));
    // -0.0 compares equal to 0.0, so the sign bit has to be tested.
    EXPECT_TRUE(std::signbit(result));
    const std::string huge = "1" + std::string(400, '0');
    // The number has 401 digits, far above the largest double of about 1.8e308.
    ASSERT_TRUE(evaluateFormula(result, huge.c_str(), 0));
    EXPECT_EQ(result, std::numeric_limits<double>::infinity());
}

TEST(FormulaEvaluator, LongInputsNeedNoRecursion) {
    std::string nested(100000, '(');
    nested += "x";
    double result = 0;
    ASSERT_TRUE(evaluateFormula(result, nested.c_str(), 3));
    EXPECT_EQ(result, 3);
    std::string sum = "1";
    for (int i = 0; i < 20000; ++i) sum += "+1";
    ASSERT_TRUE(evaluateFormula(result, sum.c_str(), 0));
    EXPECT_EQ(result, 20001);
}

TEST(FormulaEvaluator, TokenizerKindsAndContinuation) {
    struct Case {
        const char* text;
        int kind;
        int next;  // offset where scanning continues
    } cases[] = {
        {"  ;x", kFormulaEnd, 2},     {"", kFormulaEnd, 0},           {"{", kFormulaOpen, 1},
        {"}", kFormulaClose, 1},      {"$1fz", kFormulaNumber, 3},    {"$z", kFormulaNumber, 1},
        {"12.50+", kFormulaNumber, 5}, {"12.a", kFormulaNumber, 3},   {"mult2", kFormulaIdentifier, 5},
        {" mult(", kFormulaTimes, 5}, {"_a1 ", kFormulaIdentifier, 3}, {"?", kFormulaInvalid, 0},
    };
    // The offset tells what a token consumed: "$1fz" stops at 3 because z is no hex digit, and
    // "12.a" keeps the dot. An invalid character and the ';' are not consumed, so a caller that
    // loops must stop on those kinds itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* next = nullptr;
        EXPECT_EQ(nextFormulaToken(c.text, next), c.kind);
        EXPECT_EQ(next - c.text, c.next);
    }
}

TEST(FormulaEvaluator, NumberConversion) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"", false, 0},       {"   ", true, 0},      {"$", false, 0},       {"$1F", true, 31},
        {" $a", true, 10},    {"-", false, 0},       {"-2.5", true, -2.5},  {"x", false, 0},
        {"12.5xyz", true, 12.5}, {"007", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -1;
        EXPECT_EQ(parseFormulaNumber(value, c.text), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
    EXPECT_EQ(hexDigitValue('7'), 7);
    EXPECT_EQ(hexDigitValue('b'), 11);
    EXPECT_EQ(hexDigitValue('F'), 15);
    // A non-digit gives 0 just as '0' does, so the result alone cannot tell them apart.
    EXPECT_EQ(hexDigitValue('g'), 0);
}
