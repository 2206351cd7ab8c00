#pragma once
// A small evaluator of arithmetic formulas over one variable: numbers (decimal,
// or hexadecimal after '$'), any identifier as the variable, + - * / ("mult"
// for *), unary minus and plus, and round or curly brackets. Text after ';' is
// not read.

#include <cstdint>
#include <vector>

namespace vorn {

// Token kinds of the formula tokenizer.
enum FormulaToken : int {
    kFormulaInvalid = -1,  // a character that starts no token
    kFormulaEnd = 0,
    kFormulaPlus = 1,
    kFormulaMinus = 2,
    kFormulaTimes = 3,
    kFormulaDivide = 4,
    kFormulaNumber = 5,
    kFormulaIdentifier = 6,
    kFormulaOpen = 7,
    kFormulaClose = 8,
};

class FormulaEvaluator {
public:
    enum Operator : int32_t { Negate = 0, Add = 1, Subtract = 2, Multiply = 3, Divide = 4, Open = 5, Close = 6 };

    FormulaEvaluator() = default;

    void setVariable(double value) { variable = value; }

    // Evaluates text; result is 0.0 unless the evaluation succeeds.
    bool evaluate(double& result, const char* text);

    std::vector<double> values;
    std::vector<int32_t> operators;
    bool operandSeen = false;
    double variable = 0.0;

private:
    bool pushOperator(int32_t op);
    bool applyTop();
    void pushValue(double value) {
        values.push_back(value);
        operandSeen = true;
    }
};

// Evaluates text with x as the variable; false (result 0.0) when the formula
// cannot be read.
bool evaluateFormula(double& result, const char* text, double x);

// The kind of the token at text, and where scanning continues after it.
int nextFormulaToken(const char* text, const char*& next);

// Converts the number at the start of text (leading white space allowed).
bool parseFormulaNumber(double& value, const char* text);

// 0-9 for '0'-'9', 10-15 for 'a'-'f' and 'A'-'F', 0 for anything else.
int hexDigitValue(char c);

}  // namespace vorn
