/*
 * Supplies the fixed vocabulary of two expression compilers: operator spellings, a keyword,
 * constants, function names and the text messages show for a symbol. Lexers go from text to number
 * through matchOperator, keyword and findConstant, while mathOpName and simpleCompilerTokenName go
 * back from number to text. The operators and functions sit in function-local statics filled from
 * the literals here, so the first caller builds them, even one that runs during static
 * initialisation, and later callers share the same object.
 */
#include "framework/services/parsers/LogMathTables.h"

#include <iterator>
#include <utility>

namespace yev {

// Each string is a literal, so the pointer stays valid for the whole run. For the entries of
// kOperators the result is the exact spelling the lexer matches; the two lists are kept by hand
// and have to be changed together.
const char* mathOpName(MathOp op) {
    switch (op) {
    case Undefined: return "INVALID";
    case LogicalNot: return "!";
    case BitNot: return "~";
    case Add: return "+";
    case Subtract: return "-";
    case Multiply: return "*";
    case Divide: return "/";
    case ShiftLeft: return "<<";
    case ShiftRight: return ">>";
    case Modulo: return "%";
    case Power: return "**";
    case BitAnd: return "&";
    case BitOr: return "|";
    case BitXor: return "^";
    case LogicalAnd: return "&&";
    case LogicalOr: return "||";
    case Equal: return "==";
    case NotEqual: return "!=";
    case Greater: return ">";
    case Less: return "<";
    case GreaterEqual: return ">=";
    case LessEqual: return "<=";
    case IntegerLiteral: return "Integer";
    case UnsignedLiteral: return "Unsigned Integer";
    case RealLiteral: return "Real Number";
    case ChannelByName: return "Channel";
    case VariableRef: return "Variable";
    case InputVariableRef: return "Input Variable";
    case FunctionCall: return "Function Call";
    case Assign: return "=";
    case AddAssign: return "+=";
    case SubtractAssign: return "-=";
    case MultiplyAssign: return "*=";
    case DivideAssign: return "/=";
    case ShiftLeftAssign: return "<<=";
    case ShiftRightAssign: return ">>=";
    case ModuloAssign: return "%=";
    case BitAndAssign: return "&=";
    case BitOrAssign: return "|=";
    case BitXorAssign: return "^=";
    case Layer: return "layer";
    case ExpressionSymbol: return "Expression";
    case LeftParen: return "(";
    case RightParen: return ")";
    case Comma: return ",";
    case CommentToken: return "Comment";
    case IdentifierToken: return "Identifier";
    case SingleQuotedString: return "Single Quoted String";
    case DoubleQuotedString: return "Double Quoted String";
    case Colon: return ":";
    case Semicolon: return ";";
    case Question: return "?";
    case ArgumentListSymbol: return "Argument List";
    // Reached by opcodes without a spelling, such as Negate or EndOfProgram, and by numbers
    // outside the enumeration, so the result is never null.
    default: return "Symbol";
    }
}

}  // namespace yev

namespace vorn::parsers::lang_logmath {

namespace {

using namespace yev;

// Spelling to symbol number. None of the entries maps to Undefined (0) or to a negative number,
// which lets matchOperator tell a hit from a miss.
constexpr std::pair<const char*, int> kOperators[] = {
    {"!", LogicalNot},      {"~", BitNot},          {"+", Add},
    {"-", Subtract},        {"*", Multiply},        {"/", Divide},
    {"<<", ShiftLeft},      {">>", ShiftRight},     {"%", Modulo},
    {"**", Power},          {"&", BitAnd},          {"|", BitOr},
    {"^", BitXor},          {"&&", LogicalAnd},     {"||", LogicalOr},
    {"==", Equal},          {"!=", NotEqual},       {">", Greater},
    {"<", Less},            {">=", GreaterEqual},   {"<=", LessEqual},
    {"=", Assign},          {"+=", AddAssign},      {"-=", SubtractAssign},
    {"*=", MultiplyAssign}, {"/=", DivideAssign},   {"<<=", ShiftLeftAssign},
    {">>=", ShiftRightAssign}, {"%=", ModuloAssign}, {"&=", BitAndAssign},
    {"|=", BitOrAssign},    {"^=", BitXorAssign},   {"(", LeftParen},
    {")", RightParen},      {",", Comma},           {":", Colon},
    {";", Semicolon},       {"?", Question}};
// Stops the build when an entry is added or lost without the stated count being changed too.
static_assert(std::size(kOperators) == 38);

// The integer flag says which value counts: real for the first three, whole for "true" (1) and
// "false" (0). The other number is a zero filler.
constexpr MathConstant kConstants[] = {
    {"PI", false, 3.141592653589793, 0, ""},
    {"PHI", false, 1.618033988749895, 0, ""},
    {"E", false, 2.718281828459045, 0, ""},
    {"true", true, 0.0, 1, ""},
    {"false", true, 0.0, 0, ""},
};

// Built with the other start-up statics.
[[maybe_unused]] const OperatorTrie& g_operators = operators();
[[maybe_unused]] const std::map<std::string, int>& g_functions = simpleCompilerFunctions();

}  // namespace

const OperatorTrie& operators() {
    static const OperatorTrie trie(std::begin(kOperators), std::end(kOperators));
    return trie;
}

// A negative result from the trie means no operator starts at p. For "<<=1" the longest match is
// "<<=", giving ShiftLeftAssign and length 3, not ShiftLeft and 2.
MathOp matchOperator(const char* p, const char* end, std::size_t& length) {
    const int symbol = operators().match(p, end, length);
    if (symbol < 0) {
        // Set here so that a miss reports length 0 whatever match left in it.
        length = 0;
        return Undefined;
    }
    return static_cast<MathOp>(symbol);
}

MathOp keyword(std::string_view word) { return word == "layer" ? Layer : Undefined; }

// Hands out the static table itself, so the caller must not free it; count receives 5.
const MathConstant* builtInConstants(std::size_t& count) {
    count = std::size(kConstants);
    return kConstants;
}

// Compares whole names, so "E" is found but "e" is not. The result points into the static table.
const MathConstant* findConstant(std::string_view name) {
    for (const MathConstant& c : kConstants)
        if (c.name == name) return &c;
    return nullptr;
}

// The numbers have gaps (24 is not used) and do not repeat. They start at 10, above the 0 to 7
// that simpleCompilerTokenName keeps for its fixed tokens; a function numbered below 8 would be
// shown under a token's name.
const std::map<std::string, int>& simpleCompilerFunctions() {
    static const std::map<std::string, int> functions = {
        {"acos", 10},      {"asin", 11},       {"atan", 12},      {"cos", 13},
        {"exp", 14},       {"ln", 15},         {"log10", 16},     {"PI", 17},
        {"pow", 18},       {"sin", 19},        {"sqr", 20},       {"sqrt", 21},
        {"tan", 22},       {"abs", 23},        {"min", 25},       {"max", 26},
        {"derivative", 40}, {"integrate", 41}, {"integrate_lap", 42}, {"filter_avg", 43}};
    return functions;
}

// For example, 5 gives "'('" from the fixed list, 17 gives "PI" from the function map, and 24 is
// in neither and gives an empty string.
std::string simpleCompilerTokenName(int number) {
    static const char* const kFixed[] = {"'channel'", "'+'", "'-'", "'*'", "'/'", "'('", "')'", "','"};
    if (number >= 0 && number < int(std::size(kFixed))) return kFixed[number];
    // The map is keyed by name, so finding a number takes a walk through all entries.
    for (const auto& [name, op] : simpleCompilerFunctions())
        if (op == number) return name;
    return std::string();
}

}  // namespace vorn::parsers::lang_logmath
