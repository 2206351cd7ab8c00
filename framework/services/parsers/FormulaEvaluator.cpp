#include "framework/services/parsers/FormulaEvaluator.h"

#include "framework/services/parsers/CharClasses.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace vorn {

namespace {

bool isBlank(char c) { return (c >= 9 && c <= 13) || c == ' '; }
using parsers::isDigit;
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isIdentifierChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

int precedence(int32_t op) {
    switch (op) {
    case FormulaEvaluator::Negate: return 3;
    case FormulaEvaluator::Add:
    case FormulaEvaluator::Subtract: return 1;
    case FormulaEvaluator::Multiply:
    case FormulaEvaluator::Divide: return 2;
    case FormulaEvaluator::Open: return 4;
    case FormulaEvaluator::Close: return 0;
    default: return -1;
    }
}

}  // namespace

int hexDigitValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

int nextFormulaToken(const char* text, const char*& next) {
    const char* p = text;
    while (isBlank(*p)) ++p;
    next = p;
    switch (*p) {
    case '\0':
    case ';': return kFormulaEnd;
    case '(':
    case '{': next = p + 1; return kFormulaOpen;
    case ')':
    case '}': next = p + 1; return kFormulaClose;
    case '*': next = p + 1; return kFormulaTimes;
    case '+': next = p + 1; return kFormulaPlus;
    case '-': next = p + 1; return kFormulaMinus;
    case '/': next = p + 1; return kFormulaDivide;
    case '$':
        ++p;
        while (isHexDigit(*p)) ++p;
        next = p;
        return kFormulaNumber;
    default: break;
    }
    if (isDigit(*p)) {
        while (isDigit(*p)) ++p;
        if (*p == '.') {
            ++p;
            while (isDigit(*p)) ++p;
        }
        next = p;
        return kFormulaNumber;
    }
    const char* start = p;
    while (isIdentifierChar(*p)) ++p;
    // A character that can start no token must not be scanned again forever.
    if (p == start) return kFormulaInvalid;
    next = p;
    return p - start == 4 && std::memcmp(start, "mult", 4) == 0 ? kFormulaTimes : kFormulaIdentifier;
}

bool parseFormulaNumber(double& value, const char* text) {
    value = 0.0;
    if (!text || !*text) return false;
    const char* p = text;
    while (isBlank(*p)) ++p;
    if (!*p) return true;
    if (*p == '$') {
        ++p;
        if (!isHexDigit(*p)) return false;
        // Accumulated in single precision: large literals round as they always did.
        float accumulated = 0.0f;
        while (isHexDigit(*p)) accumulated = accumulated * 16.0f + static_cast<float>(hexDigitValue(*p++));
        value = accumulated;
        return true;
    }
    const char* start = p;
    if (*p == '-') {
        ++p;
        if (!*p) return false;
    }
    const char* q = p;
    bool found = false;
    while (isDigit(*q)) {
        ++q;
        found = true;
    }
    if (*q == '.') {
        ++q;
        found = true;
        while (isDigit(*q)) ++q;
    }
    if (!found) return false;
    // Only the scanned characters, with '.' as the decimal point whatever the locale.
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(start, q, parsed);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // As the C conversion answers: an infinity for a huge value, zero for a tiny one.
        bool huge = false;
        for (const char* d = p; d < q && *d != '.'; ++d) huge = huge || *d != '0';
        parsed = huge ? std::numeric_limits<double>::infinity() : 0.0;
        if (*start == '-') parsed = -parsed;
    } else if (error != std::errc()) {
        parsed = 0.0;
    }
    value = parsed;
    return true;
}

bool FormulaEvaluator::applyTop() {
    const int32_t op = operators.back();
    operators.pop_back();
    switch (op) {
    case Negate:
        if (values.empty()) return false;
        values.back() = -values.back();
        return true;
    case Add:
    case Subtract:
    case Multiply:
    case Divide: {
        if (values.size() < 2) return false;
        const double r = values.back();
        values.pop_back();
        double& l = values.back();
        if (op == Add)
            l = l + r;
        else if (op == Subtract)
            l = l - r;
        else if (op == Multiply)
            l = l * r;
        else
            l = l / r;
        return true;
    }
    default:
        return true;  // brackets are removed with no other effect
    }
}

bool FormulaEvaluator::pushOperator(int32_t op) {
    operandSeen = false;
    while (!operators.empty() && precedence(op) <= precedence(operators.back())) {
        if (operators.back() == Open) {
            if (op == Close) {
                operators.pop_back();
                operandSeen = true;  // the bracket's content is now an operand
                return true;
            }
            break;
        }
        if (!applyTop()) return false;
    }
    operators.push_back(op);
    return true;
}

bool FormulaEvaluator::evaluate(double& result, const char* text) {
    result = 0.0;
    operandSeen = false;
    values.clear();
    operators.clear();
    if (!text) return false;
    const char* p = text;
    for (;;) {
        const char* next = p;
        const int token = nextFormulaToken(p, next);
        switch (token) {
        case kFormulaEnd:
            while (!operators.empty())
                if (!applyTop()) return false;
            if (values.size() != 1) return false;
            result = values.front();
            return true;
        case kFormulaPlus:
            if (operandSeen && !pushOperator(Add)) return false;
            break;
        case kFormulaMinus:
            if (!pushOperator(operandSeen ? Subtract : Negate)) return false;
            break;
        case kFormulaTimes:
        case kFormulaDivide:
            if (!operandSeen || !pushOperator(token == kFormulaTimes ? Multiply : Divide)) return false;
            break;
        case kFormulaNumber: {
            double value = 0.0;
            if (!parseFormulaNumber(value, p)) return false;
            pushValue(value);
            break;
        }
        case kFormulaIdentifier:
            pushValue(variable);
            break;
        case kFormulaOpen:
            if (!pushOperator(Open)) return false;
            break;
        case kFormulaClose:
            if (!pushOperator(Close)) return false;
            break;
        default:
            return false;
        }
        p = next;
    }
}

bool evaluateFormula(double& result, const char* text, double x) {
    FormulaEvaluator evaluator;
    evaluator.setVariable(x);
    return evaluator.evaluate(result, text);
}

}  // namespace vorn
