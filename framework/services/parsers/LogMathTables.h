#pragma once
// The symbol tables of the two expression languages of log maths: the
// operators and keyword of the maths lexer, the built-in constants, and the
// function names of the second, smaller maths compiler. Built once on first
// use and read-only afterwards, so lexers on any thread may share them.

#include "framework/services/parsers/Lexer.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace yev {

// The symbol numbering of log maths, shared by the maths lexer (token
// kinds), its parser (what a report says was expected) and compiled maths
// programs (opcodes). The enumerator names are ours; the names messages show
// come from mathOpName.
enum MathOp : int32_t {
    Undefined = 0,
    DeferredError = 1,
    StopProgram = 2,
    Negate = 3,
    LogicalNot = 4,
    BitNot = 5,
    Add = 6,
    Subtract = 7,
    Multiply = 8,
    Divide = 9,
    ShiftLeft = 10,
    ShiftRight = 11,
    Modulo = 12,
    Power = 13,
    BitAnd = 14,
    BitOr = 15,
    BitXor = 16,
    LogicalAnd = 17,
    LogicalOr = 18,
    Equal = 19,
    NotEqual = 20,
    Greater = 21,
    Less = 22,
    GreaterEqual = 23,
    LessEqual = 24,
    IntegerLiteral = 25,
    UnsignedLiteral = 26,
    RealLiteral = 27,
    ChannelByName = 28,
    BoundChannel = 29,
    UnitsRequest = 30,
    VariableRef = 31,
    InputVariableRef = 32,
    FunctionCall = 33,
    MultiplyByConstant = 34,
    AddConstant = 35,
    ConstantMinus = 36,
    ConstantDivide = 37,
    Assign = 38,
    AddAssign = 39,
    SubtractAssign = 40,
    MultiplyAssign = 41,
    DivideAssign = 42,
    ShiftLeftAssign = 43,
    ShiftRightAssign = 44,
    ModuloAssign = 45,
    BitAndAssign = 46,
    BitOrAssign = 47,
    BitXorAssign = 48,
    UnitConversion = 49,
    LayerUnitConversion = 50,
    Layer = 51,
    LayerEnd = 52,
    EndOfProgram = 53,
    ExpressionSymbol = 63,
    LeftParen = 64,
    RightParen = 65,
    Comma = 66,
    CommentToken = 67,
    IdentifierToken = 68,
    SingleQuotedString = 69,
    DoubleQuotedString = 70,
    Colon = 71,
    Semicolon = 72,
    Question = 73,
    ArgumentListSymbol = 74,
    MarkerToken = 75,
};

// The name messages show for a symbol ("Real Number", ")", "Expression");
// "Symbol" for a value that has no name of its own.
const char* mathOpName(MathOp op);

}  // namespace yev

namespace vorn::parsers::lang_logmath {

// The operator table (38 entries), matched longest first.
const OperatorTrie& operators();
// The longest operator at [p, end) and its length; Undefined (length 0) when
// none starts there.
yev::MathOp matchOperator(const char* p, const char* end, std::size_t& length);
// The keyword a whole word names: Layer for "layer" (case-sensitive),
// Undefined for any other word, which is then an identifier.
yev::MathOp keyword(std::string_view word);

// A built-in constant: a name, a floating-point or integer value and a
// second text (empty for all of them).
struct MathConstant {
    std::string_view name;
    bool integer;
    double real;
    int64_t whole;
    std::string_view text;
};
// "PI", "PHI", "E", "true", "false", in the order the maths compiler offers
// them.
const MathConstant* builtInConstants(std::size_t& count);
// The constant of that name (case-sensitive), or null.
const MathConstant* findConstant(std::string_view name);

// The second maths compiler's functions, name to operation number.
const std::map<std::string, int>& simpleCompilerFunctions();
// How that compiler names a token in a message: 0 to 7 are "'channel'",
// "'+'", "'-'", "'*'", "'/'", "'('", "')'" and "','"; any other number is
// the first function name (in key order) with that number, else empty.
std::string simpleCompilerTokenName(int number);

}  // namespace vorn::parsers::lang_logmath
