/*
 * Splits C and C++ style definition text into tokens, one for each call of next(). A call skips
 * blanks, begins a token and picks a reader by the first character; the reader finds the token's
 * end and sets its symbol. A number sign outside a directive sets m_inDirective, and while that
 * flag is set a line end is no longer a blank but closes the directive with a token of its own.
 * Names are checked against the keywords first and then against the lexer's typedef and enum sets,
 * so what those sets hold at the time of the call decides the symbol.
 */
#include "framework/services/parsers/DefinitionLexer.h"

#include "framework/core/Exception.h"
#include "framework/services/parsers/CharClasses.h"

#include <utility>
#include <vector>

namespace vorn::parsers {

namespace lang_c {

namespace {

// Each number is the position of the symbol's name in kSymbolNames, counted from 0: "{" is 18, and
// entry 18 there is LeftBrace. A new operator therefore needs a matching name at the same
// position, and inserting one shifts the numbers of all later symbols.
constexpr std::pair<const char*, int> kOperators[] = {
    {"{", 18},  {"}", 19},  {"[", 20},  {"]", 21},  {"(", 22},  {")", 23},  {"...", 25}, {">>=", 26},
    {"<<=", 27}, {"+=", 28}, {"-=", 29}, {"*=", 30}, {"/=", 31}, {"%=", 32}, {"&=", 33},  {"^=", 34},
    {"|=", 35}, {">>", 36}, {"<<", 37}, {"++", 38}, {"--", 39}, {"->", 40}, {"&&", 41},  {"||", 42},
    {"<=", 43}, {">=", 44}, {"==", 45}, {"!=", 46}, {";", 47},  {",", 48},  {":", 49},   {"=", 50},
    {".", 51},  {"&", 52},  {"!", 53},  {"~", 54},  {"-", 55},  {"+", 56},  {"*", 57},   {"/", 58},
    {"%", 59},  {"<", 60},  {">", 61},  {"^", 62},  {"|", 63},  {"?", 64},  {"::", 65},  {"->*", 66},
    {".*", 67}};

// Numbered like the operators. The gaps at 104, 109, 110, 117 and 118 belong to the marker names
// that frame the C99, C11 and C++ groups, such as KEYWORD_C99_MIN at 104. "_Bool" and "bool" are
// separate symbols, 102 and 125.
constexpr std::pair<std::string_view, int> kKeywords[] = {
    {"auto", 70},       {"break", 71},        {"case", 72},       {"char", 73},        {"const", 74},
    {"continue", 75},   {"default", 76},      {"do", 77},         {"double", 78},      {"else", 79},
    {"enum", 80},       {"extern", 81},       {"for", 82},        {"float", 83},       {"goto", 84},
    {"if", 85},         {"int", 86},          {"long", 87},       {"register", 88},    {"return", 89},
    {"short", 90},      {"signed", 91},       {"sizeof", 92},     {"static", 93},      {"struct", 94},
    {"switch", 95},     {"typedef", 96},      {"union", 97},      {"unsigned", 98},    {"void", 99},
    {"volatile", 100},  {"while", 101},       {"_Bool", 102},     {"inline", 103},     {"restrict", 105},
    {"__func__", 106},  {"_Complex", 107},    {"_Imaginary", 108}, {"_Alignof", 111},  {"_Atomic", 112},
    {"_Generic", 113},  {"_Static_assert", 114}, {"_Thread_local", 115}, {"_Noreturn", 116},
    {"alignas", 119},   {"class", 120},       {"explicit", 121},  {"final", 122},      {"friend", 123},
    {"namespace", 124}, {"bool", 125},        {"typename", 126}};

// The language's symbol names, in symbol order; they also name symbols in
// parse errors ("Expected Semicolon").
constexpr std::string_view kSymbolNames =
    "Undefined, EndInclude, EndOfInput, StartOfInput, LEXEME_MIN, Comment, PreprocessorStart, "
    "PreprocessorEnd, IntLiteral, FloatLiteral, DoubleLiteral, CharLiteral, EnumLiteral, TypedefName, "
    "Identifier, StringLiteral, OPERATOR_MIN, BRACKET_OPERATOR_MIN, LeftBrace, RightBrace, LeftBracket, "
    "RightBracket, LeftParen, RightParen, BRACKET_OPERATOR_MAX, Ellipsis, ShiftRightAssign, "
    "ShiftLeftAssign, AddAssign, SubAssign, MulAssign, DivAssign, ModAssign, AndAssign, XorAssign, "
    "OrAssign, ShiftRight, ShiftLeft, Increment, Decrement, Arrow, LogicalAnd, LogicalOr, LeOp, GeOp, "
    "EqOp, NeOp, Semicolon, Comma, Colon, Assign, Dot, And, Bang, Tilde, Minus, Plus, Star, Slash, "
    "Percent, LtOp, GtOp, Xor, BitOr, Question, ScopeOp, MemberSelectPointer, MemberSelectStar, "
    "OPERATOR_MAX, KEYWORD_MIN, Auto, Break, Case, Char, Const, Continue, Default, Do, Double, Else, "
    "Enum, Extern, For, Float, Goto, If, Int, Long, Register, Return, Short, Signed, Sizeof, Static, "
    "Struct, Switch, Typedef, Union, Unsigned, Void, Volatile, While, BoolC, Inline, KEYWORD_C99_MIN, "
    "Restrict, FuncName, Complex, Imaginary, KEYWORD_C99_MAX, KEYWORD_C11_MIN, Alignof, Atomic, Generic, "
    "StaticAssert, ThreadLocal, NoReturn, KEYWORD_C11_MAX, KEYWORD_CPP_MIN, Alignas, Class, Explicit, "
    "Final, Friend, Namespace, BoolCpp, TypenameKeyword, KEYWORD_CPP_MAX, KEYWORD_MAX, LEXEME_MAX, "
    "PARSER_SYMBOL_MIN, TranslationUnit, ExternalDeclaration, StorageClassSpecifier, TypeSpecifier, "
    "TypeQualifier, AtomicTypeSpecifier, StructSpecifier, UnionSpecifier, EnumSpecifier, EnumeratorList, "
    "EnumerationConstant, FunctionSpecifier, AlignmentSpecifier, ParameterTypeList, Pointer, "
    "PrimaryExpression, Constant, StringRule, Expression, GenericSelection, PostfixExpression, "
    "UnaryExpression, UnaryOperator, CastExpression, MultiplicativeExpression, AdditiveExpression, "
    "ShiftExpression, RelationalExpression, EqualityExpression, AndExpression, ExclusiveOrExpression, "
    "InclusiveOrExpression, LogicalAndExpression, LogicalOrExpression, ConditionalExpression, "
    "AssignmentOperator, Statement, SelectionStatement, IterationStatement, JumpStatement, "
    "BlockItemList, BlockItem, FunctionDefinition, Declaration, DeclarationList, "
    "StaticAssertDeclaration, InitDeclaratorList, DeclarationSpecifiers, CompoundStatement, "
    "LabeledStatement, ExpressionStatement, Declarator, InitDeclarator, PointerStar, TypeQualifierList, "
    "AssignmentExpression, ConditionalTernary, CommaSeparatedExpressionList, ConstantExpression, "
    "AddressOf, Dereference, Multiply, Divide, Modulo, UnaryPlus, UnaryMinus, BitwiseNot, LogicalNot, "
    "PrefixIncrement, PrefixDecrement, PostfixIncrement, PostfixDecrement, SizeofExpression, SizeofType, "
    "CStyleCast, FunctionCall, ArraySubscript, MemberSelectDot, MemberSelectArrow, CompoundLiteral, "
    "TypeName, AbstractDeclarator, GenericAssocList, GenericAssociation, ParameterList, "
    "ParameterDeclaration, StructDeclarationList, StructDeclaration, StructDeclaratorList, "
    "StructDeclarator, SpecifierQualifierList, Bitfield, Enumerator, IdentifierList, "
    "ArgumentExpressionList, InitializerList, Initializer, Designator, DesignatorList, Designation, "
    "ArrayDesignator, MemberDesignator, PointerDirectDeclarator, DirectDeclarator, "
    "DirectAbstractDeclarator, DirectAbstractDeclaratorList, BracketedDeclarator, InnerDeclarator, "
    "DesignatedInitializer, PARSER_SYMBOL_MAX, N, V, E, LAST";

// Built on the first call and shared by all lexers afterwards.
const OperatorTrie& operators() {
    static const OperatorTrie trie(std::begin(kOperators), std::end(kOperators));
    return trie;
}

}  // namespace

// The list is split once and kept in a static vector, so the returned view stays valid after the
// call. 47 gives "Semicolon"; a negative number or one past the list gives "Unknown".
std::string_view symbolName(int n) {
    static const std::vector<std::string> names = splitSymbolNames(kSymbolNames);
    if (n >= 0 && static_cast<std::size_t>(n) < names.size()) return names[std::size_t(n)];
    return "Unknown";
}

}  // namespace lang_c

using namespace lang_c;

namespace {

// Includes CR and LF, so inside a directive line ends have to be tested before this function is
// asked.
bool isBlank(uint32_t c) { return (c >= 9 && c <= 13) || c == ' '; }

}  // namespace

// Returns true only when it stops at the line end that closes a directive. Outside a directive
// line ends are skipped like spaces. Reaching the end of input returns false even inside a
// directive, so next() has to check for that itself.
bool DefinitionLexer::skipBlanks() {
    while (!atEnd()) {
        const uint32_t c = current();
        if (!m_inDirective) {
            if (!isBlank(c)) return false;
            advance();
            continue;
        }
        // The line end is left unread. Once next() has cleared m_inDirective, the following call
        // skips it as an ordinary blank.
        if (c == '\r' || c == '\n') return true;
        if (c == '\\' && (peek(1) == '\r' || peek(1) == '\n')) {
            // An escaped line end continues the directive; CR LF is one line end.
            advance();
            // Remembered before advancing, because the LF of a CR LF pair would otherwise be seen
            // as a new line end and close the directive.
            const bool cr = current() == '\r';
            advance();
            if (cr && !atEnd() && current() == '\n') advance();
            continue;
        }
        if (!isBlank(c)) return false;
        advance();
    }
    return false;
}

void DefinitionLexer::next() {
    const bool lineEnd = skipBlanks();
    // EndOfInput is the starting symbol, so the early return at the end of the text needs to set
    // nothing more.
    beginToken(EndOfInput);
    // Text that ends inside a directive first gives PreprocessorEnd and only on the next call
    // EndOfInput, so each PreprocessorStart gets its end. For "#a", a line end and "b" the symbols
    // are PreprocessorStart, Identifier, PreprocessorEnd, Identifier.
    if (m_inDirective && (lineEnd || atEnd())) {
        m_inDirective = false;
        mutableToken().symbol = PreprocessorEnd;
        return;
    }
    if (atEnd()) return;
    const uint32_t c = current();
    // A second number sign within a directive does not start another one. It falls through to the
    // operators, where no entry begins with it, and becomes Undefined.
    if (c == '#' && !m_inDirective) {
        mutableToken().symbol = PreprocessorStart;
        m_inDirective = true;
        advance();
        endToken();
    } else if (c == '/') {
        readDivideOrComment();
    } else if (c == '"' || c == '\'') {
        readEscapedLiteral(c == '"' ? StringLiteral : CharLiteral);
    } else if (isLetter(c) || c == '_') {
        readIdentifier();
    } else if (isDigit(c)) {
        readNumber();
    } else if (!readOperator(operators())) {
        // Without the advance below, the following call would stop at the same character again and
        // never get past it.
        mutableToken().symbol = Undefined;
        advance();  // a character that starts no operator is a token of its own
        endToken();
    }
}

void DefinitionLexer::readDivideOrComment() {
    if (current() != '/') throw InternalException(L"readDivideOrComment invalid state");
    // Comments are tried first, since a slash alone would also match as an operator. When no
    // comment starts here, the operator table decides between "/" and "/=".
    if (readComment(Comment)) return;
    // The table contains "/", so a failure here means that the table and this reader no longer
    // agree.
    if (!readOperator(operators())) throw InternalException(L"readDivideOrComment invalid state");
}

void DefinitionLexer::readIdentifier() {
    while (!atEnd() && (isLetter(current()) || isDigit(current()) || current() == '_')) advance();
    // The token is ended before its text is read, as the lookup below needs the complete name.
    endToken();
    const std::string_view text = token().span();
    // Keywords win over registered names, and only an exact match counts: "int" is a keyword,
    // "int8" goes on to the sets.
    for (const auto& [name, symbol] : kKeywords) {
        if (name == text) {
            mutableToken().symbol = symbol;
            return;
        }
    }
    const std::string key(text);
    // A name found in both sets is reported as a typedef name, because that set is asked first.
    if (m_typedefNames.count(key))
        mutableToken().symbol = TypedefName;
    else if (m_enumConstants.count(key))
        mutableToken().symbol = EnumLiteral;
    else
        mutableToken().symbol = Identifier;
}

// Takes in everything that can belong to a number, suffixes included, and does not check that it
// is well formed: "1.5e-3f" is one token, and so is "12abc".
void DefinitionLexer::readNumber() {
    while (!atEnd()) {
        const uint32_t c = current();
        // A sign belongs to the number only directly after an e or E, so "1e-3" is one token while
        // "1-3" ends after the "1". The comparison with the token's begin keeps the look back
        // inside the token.
        const bool afterExponent = here() > token().begin && (here()[-1] == 'e' || here()[-1] == 'E');
        if (isDigit(c) || isLetter(c) || c == '.' || ((c == '+' || c == '-') && afterExponent)) {
            advance();
            continue;
        }
        break;
    }
    endToken();
    const std::string_view text = token().span();
    // The test for x comes first because e is also a hexadecimal digit: "0x1E" must stay an
    // IntLiteral, while "1e5" and "2.0f" become DoubleLiteral. "10UL" has none of these characters
    // and is an IntLiteral.
    if (text.find_first_of("xX") != std::string_view::npos || text.find_first_of(".eE") == std::string_view::npos)
        mutableToken().symbol = IntLiteral;
    else
        mutableToken().symbol = DoubleLiteral;
}

}  // namespace vorn::parsers
