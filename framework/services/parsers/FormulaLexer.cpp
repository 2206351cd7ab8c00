#include "framework/services/parsers/FormulaLexer.h"

#include "framework/services/parsers/CharClasses.h"

#include <string>
#include <vector>

namespace vorn::parsers {

namespace lang_formula_a2l {

std::string_view symbolName(int n) {
    static const std::vector<std::string> names = splitSymbolNames(
        "Undefined, EndInclude, Comment, IntLiteral, DoubleLiteral, StringLiteral, Identifier, OPERATOR_MIN, "
        "BRACKET_OPERATOR_MIN, LeftParen, RightParen, BRACKET_OPERATOR_MAX, ShiftRight, ShiftLeft, LogicalAnd, "
        "LogicalOr, LeOp, GeOp, EqOp, NeOp, Comma, Colon, And, Bang, Minus, Plus, Star, Slash, Percent, LtOp, "
        "GtOp, Xor, BitOr, Question, OPERATOR_MAX, KEYWORD_MIN, Sysc, OptionReference, TableReference, "
        "MapReference, ChannelReference, Exists, KEYWORD_MAX, FunctionCall, InputVariable, ObjectReference, "
        "Negate, LogicalNot, Number, Expression, ArgumentList, JumpIfZero, Jump, LAST");
    if (n < 0 || static_cast<std::size_t>(n) >= names.size()) return "Unknown";
    return names[static_cast<std::size_t>(n)];
}

}  // namespace lang_formula_a2l

using namespace lang_formula_a2l;

namespace {

const OperatorTrie& operators() {
    static const OperatorTrie trie{
        {"(", LeftParen}, {")", RightParen}, {">>", ShiftRight}, {"<<", ShiftLeft}, {"&&", LogicalAnd},
        {"||", LogicalOr}, {"<=", LeOp}, {">=", GeOp}, {"==", EqOp}, {"!=", NeOp}, {",", Comma},
        {":", Colon}, {"&", And}, {"!", Bang}, {"-", Minus}, {"+", Plus}, {"*", Star}, {"/", Slash},
        {"%", Percent}, {"<", LtOp}, {">", GtOp}, {"^", Xor}, {"|", BitOr}, {"?", Question}};
    return trie;
}

int keyword(std::string_view text) {
    static const std::pair<std::string_view, int> keywords[] = {
        {"sysc", Sysc},         {"option", OptionReference},   {"table", TableReference},
        {"map", MapReference},  {"channel", ChannelReference}, {"exists", Exists}};
    for (const auto& [name, symbol] : keywords)
        if (name == text) return symbol;
    return -1;
}

bool isBlank(uint32_t c) { return (c >= 9 && c <= 13) || c == ' '; }

}  // namespace

void FormulaLexer::next() {
    while (!atEnd() && isBlank(current())) advance();
    beginToken(Undefined);
    if (atEnd()) return;
    const uint32_t c = current();
    if (c == '/' && readComment(Comment)) return;
    if (c == '"' || c == '\'') {
        readEscapedLiteral(StringLiteral);
    } else if (isLetter(c) || c == '_') {
        readIdentifier();
    } else if (isDigit(c)) {
        readNumber();
    } else if (!readOperator(operators())) {
        advance();  // a character that starts no operator is a token of its own
        endToken();
    }
}

void FormulaLexer::readIdentifier() {
    while (!atEnd() && (isLetter(current()) || isDigit(current()) || current() == '_')) advance();
    endToken();
    const std::string_view text = token().span();
    const int key = keyword(text);
    if (key >= 0) {
        mutableToken().symbol = key;
        return;
    }
    bool input = text[0] == 'X';
    for (std::size_t i = 1; input && i < text.size(); ++i) input = isDigit(static_cast<unsigned char>(text[i]));
    mutableToken().symbol = input ? InputVariable : Identifier;
}

void FormulaLexer::readNumber() {
    const char* start = here();
    bool hex = false, dot = false, exponent = false;
    advance();
    for (;;) {
        const uint32_t c = current();
        if (atEnd()) break;
        const std::size_t length = static_cast<std::size_t>(here() - start);
        if (isDigit(c)) {
        } else if (hex && isHexDigit(c)) {
        } else if ((c == 'x' || c == 'X') && length == 1 && *start == '0') {
            hex = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else if ((c == 'e' || c == 'E') && !exponent) {
            exponent = true;
        } else if ((c == '+' || c == '-') && !hex && (here()[-1] == 'e' || here()[-1] == 'E')) {
        } else {
            break;
        }
        advance();
    }
    endToken();
    if (!atEnd() && isLetter(current())) {
        mutableToken().symbol = Undefined;
        fail(kSyntaxError, "Invalid character in numeric literal");
        return;
    }
    const std::string_view text = token().span();
    if (text.find_first_of("xX") != std::string_view::npos)
        mutableToken().symbol = IntLiteral;
    else if (text.find_first_of(".eE") != std::string_view::npos)
        mutableToken().symbol = DoubleLiteral;
    else
        mutableToken().symbol = IntLiteral;
}

}  // namespace vorn::parsers
