#pragma once
// Tokens of the definition formula language (A2L conversion formulas and the
// formulas of definition texts): C operators, numbers, quoted names,
// keywords, positional inputs X, X1, X2... and comments.

#include "framework/services/parsers/Lexer.h"

#include <string_view>

namespace vorn::parsers {

namespace lang_formula_a2l {

enum Symbol : int32_t {
    Undefined, EndInclude, Comment, IntLiteral, DoubleLiteral, StringLiteral, Identifier,
    OPERATOR_MIN, BRACKET_OPERATOR_MIN, LeftParen, RightParen, BRACKET_OPERATOR_MAX,
    ShiftRight, ShiftLeft, LogicalAnd, LogicalOr, LeOp, GeOp, EqOp, NeOp, Comma, Colon, And, Bang,
    Minus, Plus, Star, Slash, Percent, LtOp, GtOp, Xor, BitOr, Question, OPERATOR_MAX,
    KEYWORD_MIN, Sysc, OptionReference, TableReference, MapReference, ChannelReference, Exists, KEYWORD_MAX,
    FunctionCall, InputVariable, ObjectReference, Negate, LogicalNot, Number, Expression, ArgumentList,
    JumpIfZero, Jump, LAST
};

// The name of symbol n as messages show it; "Unknown" outside the enumeration.
std::string_view symbolName(int n);

}  // namespace lang_formula_a2l

class FormulaLexer : public Lexer {
public:
    FormulaLexer(const SourceFile& source, Reporter* reporter) : Lexer(source, reporter) {}

    // Reads the next token, comments included; Undefined with an empty span
    // at the end and once the lexer has failed.
    void next();

private:
    void readNumber();
    void readIdentifier();
};

}  // namespace vorn::parsers
