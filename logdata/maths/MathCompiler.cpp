/*
 * Compiles maths text in one pass, without a syntax tree: a recursive-descent parser pulls tokens
 * from the lexer and calls the builder in postfix order, operands before their operator. Every
 * parse method expects the current token to be loaded already and leaves the first token it did
 * not use. Lexer and parser report mistakes through the same reporter, and the first record
 * becomes the result's message and position. EndOfProgram is emitted only when nothing was
 * reported, so after a failure the builder holds a partial program. The parser can also fill a
 * token list; a separate entry point lists raw tokens without parsing.
 */
#include "logdata/maths/MathCompiler.h"

#include "framework/core/Exception.h"
#include "framework/core/SourceText.h"
#include "framework/core/TextConversion.h"
#include "framework/services/parsers/CharClasses.h"
#include "framework/services/parsers/Lexer.h"
#include "framework/services/parsers/ListReporter.h"
#include "framework/services/parsers/ParseError.h"
#include "framework/services/parsers/SourceFiles.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace yev {

namespace {

using vorn::parsers::ErrorRecord;
using vorn::parsers::isDigit;
using vorn::parsers::isLetter;

// Text from the maths' UTF-8; a broken sequence reads as U+FFFD rather than
// emptying the whole text (a message must never lose its words).
vorn::String fromUtf8Text(std::string_view utf8) {
    const wxString whole = wxString::FromUTF8(utf8.data(), utf8.size());
    // FromUTF8 gives an empty string for malformed input, so an empty result from non-empty bytes
    // means the conversion failed and the slow path below is needed.
    if (!whole.empty() || utf8.empty()) return vorn::String(whole);
    std::string clean;
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        if (*p == '\0') {
            clean.push_back('\0');
            ++p;
            continue;
        }
        // The decoder has to move p forward itself; nothing else in this branch does, and the loop
        // ends only when p reaches end.
        vorn::parsers::appendUtf8(clean, vorn::parsers::utf8Decode(p, end));
    }
    return vorn::String(wxString::FromUTF8(clean.data(), clean.size()));
}

bool isBlank(uint32_t c) { return c == '\t' || c == '\n' || c == 11 || c == 12 || c == '\r' || c == ' '; }
// Covers the letters only; digits are tested with isDigit. Since e and f are in this set, the
// number reader must know it is inside a hex literal before it treats them as an exponent or a
// suffix.
bool isHexLetter(uint32_t c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool hasHexPrefix(std::string_view s) { return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'); }

// The maths tokenizer over the framework lexer base.
class MathLexer : public vorn::parsers::Lexer {
public:
    using Lexer::Lexer;

    MathOp kind() const { return static_cast<MathOp>(symbol()); }
    // All three tests are needed. atEnd() is already true while the last real token is current,
    // and a marker token covers no text either but has its own kind.
    bool atTextEnd() const { return atEnd() && token().begin == token().end && kind() == Undefined; }
    // A token has text unless it is the end or a quoted string whose
    // decoded text is empty.
    bool tokenHasText() const {
        const vorn::parsers::Token& t = token();
        if (t.begin == t.end) return false;
        if ((kind() == SingleQuotedString || kind() == DoubleQuotedString) && t.value.empty()) return false;
        return true;
    }
    // Strings and units return their decoded value even when it is empty, so '' gives empty text
    // and not its two quotes. Other tokens fall back to their source span, which for $name
    // includes the dollar sign.
    std::string_view tokenText() const {
        const vorn::parsers::Token& t = token();
        if (!t.value.empty() || kind() == DoubleQuotedString || kind() == SingleQuotedString ||
            kind() == UnitsRequest)
            return t.value;
        return t.span();
    }
    int32_t tokenOffset() const { return static_cast<int32_t>(token().begin - source().begin()); }

    void next() {
        while (!atEnd() && isBlank(current())) advance();
        // Blanks are skipped first so that the token's offset points at its own text. At the end
        // of the text this leaves an empty Undefined token, which is what atTextEnd looks for.
        beginToken(Undefined);
        if (atEnd()) return;
        const uint32_t c = current();
        if (c == 3) {
            mutableToken().symbol = MarkerToken;
            advance();
            return;  // the marker covers no text
        }
        if (c == '#') {
            // The comment stops before the line break, which the next call skips as a blank.
            // Comments are returned as tokens; the parser drops them, tokenizeMaths keeps them.
            mutableToken().symbol = CommentToken;
            while (!atEnd() && current() != '\r' && current() != '\n') advance();
            endToken();
        } else if (c == '"') {
            readEscapedLiteral(DoubleQuotedString);
        } else if (c == '\'') {
            readEscapedLiteral(SingleQuotedString);
        } else if (c == '[') {
            readUnits();
        } else if (c == '$') {
            readDollar();
        } else if (isLetter(c) || c == '_' || c == '@') {
            readIdentifier();
        } else if (isDigit(c)) {
            readNumber();
        } else {
            std::size_t length = 0;
            const MathOp op = vorn::parsers::lang_logmath::matchOperator(here(), end(), length);
            if (op != Undefined) {
                mutableToken().symbol = op;
                advanceTo(here() + length);
                endToken();
            } else {
                // No error is reported here. The token keeps the kind Undefined, so the parser
                // finds no expression or operator in it, and because it covers text it is not
                // mistaken for the end.
                advanceTo(end());  // the rest of the text is one invalid token
                endToken();
            }
        }
    }

    // The error is placed at the current token, so the read methods call endToken before
    // reporting; otherwise the location would not cover the text just read.
    void report(const std::string& message) {
        fail(ErrorRecord{vorn::parsers::kSyntaxError, tokenLocation(), message});
    }

private:
    void readUnits() {
        mutableToken().symbol = UnitsRequest;
        advance();
        const char* first = here();
        while (!atEnd() && current() != ']') advance();
        // The value is taken before the closing bracket is stepped over, so [km/h] yields km/h.
        // There is no nesting or escaping: the first ] ends the units.
        mutableToken().value.assign(first, static_cast<std::size_t>(here() - first));
        if (!atEnd()) advance();
        endToken();
        if (token().value.empty()) report("Empty units expression");
    }

    // $ and digits make an input reference, $ and a letter or underscore a variable. Digits end at
    // the first other character, so $12ab reads as $12 followed by the identifier ab. The error
    // paths leave the kind Undefined.
    void readDollar() {
        advance();
        if (atEnd()) {
            endToken();
            report("Unexpected end of input in variable name / input variable index");
            return;
        }
        const uint32_t c = current();
        if (isDigit(c)) {
            mutableToken().symbol = InputVariableRef;
            while (!atEnd() && isDigit(current())) advance();
        } else if (isLetter(c) || c == '_') {
            mutableToken().symbol = VariableRef;
            while (!atEnd() && (isLetter(current()) || isDigit(current()) || current() == '_')) advance();
        } else {
            endToken();
            report("Invalid character in variable name / input variable index");
            return;
        }
        endToken();
    }

    void readIdentifier() {
        mutableToken().symbol = IdentifierToken;
        const bool at = current() == '@';
        advance();
        if (at) {
            // An @ may only start a name. Without a letter or underscore after it, the token is
            // the single character @, still of the identifier kind.
            if (atEnd() || !(isLetter(current()) || current() == '_')) {
                endToken();
                return;
            }
        }
        while (!atEnd() && (isLetter(current()) || isDigit(current()) || current() == '_')) advance();
        endToken();
        // The lookup needs the finished span, hence after endToken. It compares the whole word, so
        // layers stays an identifier, as does any word whose keyword is not Layer.
        if (vorn::parsers::lang_logmath::keyword(token().span()) == Layer) mutableToken().symbol = Layer;
    }

    void readNumber() {
        std::string text;
        for (;;) {
            if (atEnd()) break;
            const uint32_t c = current();
            const bool hex = hasHexPrefix(text);
            const bool hasPoint = text.find('.') != std::string::npos;
            const bool hasE = text.find_first_of("eE") != std::string::npos;
            const char last = text.empty() ? '\0' : text.back();
            // A sign belongs to the number only straight after a decimal exponent's e. So 1e-3 is
            // one token, while 0x1e+2 reads as 0x1e, + and 2, because there the e is a hex digit.
            // A second point or a second e ends the literal.
            const bool take = (text.empty() && isDigit(c)) ||
                              ((c == '+' || c == '-') && (last == 'e' || last == 'E') && !hex) || isDigit(c) ||
                              (c == '.' && !hasPoint) || (!hex && (c == 'e' || c == 'E') && !hasE) ||
                              ((c == 'x' || c == 'X') && text == "0") || (isHexLetter(c) && hex);
            if (!take) break;
            text.push_back(static_cast<char>(c));
            advance();
        }
        MathOp kind = RealLiteral;
        const uint32_t c = atEnd() ? 0 : current();
        bool badSuffix = false;
        // Plain digits are real: 5 and 5f are RealLiteral, 5i is an integer and 5u unsigned. Hex
        // literals are integers unless they end in u, and they have no f suffix because f was
        // already taken as a digit. An accepted suffix becomes part of the token's span.
        if (text.find_first_of("xX") != std::string::npos) {
            kind = IntegerLiteral;
            if (c == 'u' || c == 'U') {
                kind = UnsignedLiteral;
                advance();
            } else if (c == 'i' || c == 'I') {
                advance();
            }
        } else if (text.find_first_of(".eE") == std::string::npos) {
            if (c == 'f' || c == 'F') {
                advance();
            } else if (c == 'u' || c == 'U') {
                kind = UnsignedLiteral;
                advance();
            } else if (c == 'i' || c == 'I') {
                kind = IntegerLiteral;
                advance();
            }
        } else if (c == 'f' || c == 'F') {
            advance();
        } else if (c == 'u' || c == 'U' || c == 'i' || c == 'I') {
            // Only noted here, since the report must wait until the token has its kind and its
            // end. For 1.5u the reported token is 1.5.
            badSuffix = true;
        }
        mutableToken().symbol = kind;
        endToken();
        if (badSuffix) {
            report("Invalid suffix on floating point number");
            return;
        }
        // A letter directly after the number or its suffix is an error, as in 12abc. The token is
        // closed a second time to take in that letter, so the reported text is 12a.
        if (!atEnd() && isLetter(current())) {
            advance();
            endToken();
            mutableToken().symbol = Undefined;
            report("Invalid character in numeric literal");
        }
    }
};

// strtod and strtoull in the C locale, whatever the process's locale is.
locale_t cLocale() {
    // Created once on first use and kept for the life of the process. Under a locale with a
    // decimal comma, plain strtod would stop at the point and read 1.5 as 1.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// The first 63 characters of a literal, NUL-terminated.
std::string head63(std::string_view text) { return std::string(text.substr(0, 63)); }

// Succeeds if at least one character was converted, so the suffix in 5f is simply left over. Range
// errors are not failures: 1e999 gives infinity. The caller's errno is put back.
bool convertReal(std::string_view text, double& value) {
    const std::string s = head63(text);
    char* stop = nullptr;
    const int savedErrno = errno;
    value = strtod_l(s.c_str(), &stop, cLocale());
    errno = savedErrno;
    return stop != s.c_str();
}

// The base is chosen explicitly, so a leading zero does not mean octal and 010u is ten. A value
// too large for 64 bits comes back as the largest uint64_t, still as a success.
bool convertUnsigned(std::string_view text, uint64_t& value) {
    const std::string s = head63(text);
    char* stop = nullptr;
    const int savedErrno = errno;
    value = strtoull_l(s.c_str(), &stop, hasHexPrefix(s) ? 16 : 10, cLocale());
    errno = savedErrno;
    return stop != s.c_str();
}

class MathParser {
public:
    // tokens may be null, and then no list is kept. info is held by reference, so the caller's
    // pointer must outlive the parser.
    MathParser(MathLexer& lexer, IMathProgramBuilder& builder, std::vector<MathToken>* tokens, const MathInfoPtr& info)
        : m_lexer(lexer), m_builder(builder), m_tokens(tokens), m_info(info) {}

    void parseProgram() {
        // Loads the first token; the parse methods look at the current token before they advance.
        advance();
        if (!parseExpression()) {
            expected(ExpressionSymbol);
            return;
        }
        while (kind() == Semicolon) {
            advance();
            // A semicolon may end the program, so finding no expression after it is no error.
            // Anything else standing there stays unread and shows up through stoppedBeforeEnd.
            if (!parseExpression()) break;
        }
    }

    // True when parsing ended cleanly but text is left. For "1 2" the parser stops after the 1,
    // without an error, at offset 2.
    bool stoppedBeforeEnd() const { return !m_lexer.failed() && !m_lexer.atTextEnd(); }

private:
    MathOp kind() const { return m_lexer.kind(); }
    // The next token that is not a comment.
    void advance() {
        do m_lexer.next();
        while (kind() == CommentToken);
    }

    // One mistake can pass through here more than once: for "(1 +" the missing operand is reported
    // first, then the missing parenthesis. The first record is the one that describes the cause,
    // and it is the one the compile result uses.
    void expected(MathOp required) {
        std::string message;
        if (m_lexer.tokenHasText())
            message = std::string("Unexpected symbol: ") + mathOpName(kind()) + " \"" +
                      std::string(m_lexer.tokenText()) + "\". Expected " + mathOpName(required);
        else
            message = std::string("Expected ") + mathOpName(required);
        m_lexer.fail(ErrorRecord{vorn::parsers::kSymbolError, m_lexer.tokenLocation(), message});
    }

    bool expect(MathOp required) {
        if (kind() != required) {
            expected(required);
            return false;
        }
        advance();
        return true;
    }

    // Takes the position from the lexer's current token, so it must run before advance(). The text
    // may differ from that span, as with a string without its quotes. Numeric literals are not
    // recorded.
    void addToken(MathOp tokenKind, std::string_view text, int32_t value = 0) {
        if (!m_tokens) return;
        MathToken t;
        t.begin = m_lexer.tokenOffset();
        t.end = t.begin + static_cast<int32_t>(m_lexer.token().end - m_lexer.token().begin);
        t.text = fromUtf8Text(text);
        t.kind = tokenKind;
        t.value = value;
        m_tokens->push_back(std::move(t));
    }

    // The binding level of a binary operator, 0 (assignment) to 10
    // (multiplicative); -1 for any other token.
    static int levelOf(MathOp op) {
        // Power shares the level of Multiply and groups from the left like the rest: 2 Power 3
        // Power 2 is (2 Power 3) Power 2, that is 64.
        switch (op) {
        case Assign: case AddAssign: case SubtractAssign: case MultiplyAssign: case DivideAssign:
        case ShiftLeftAssign: case ShiftRightAssign: case ModuloAssign: case BitAndAssign: case BitOrAssign:
        case BitXorAssign: return 0;
        case LogicalOr: return 1;
        case LogicalAnd: return 2;
        case BitOr: return 3;
        case BitXor: return 4;
        case BitAnd: return 5;
        case Equal: case NotEqual: return 6;
        case Less: case LessEqual: case Greater: case GreaterEqual: return 7;
        case ShiftLeft: case ShiftRight: return 8;
        case Add: case Subtract: return 9;
        case Multiply: case Power: case Divide: case Modulo: return 10;
        default: return -1;
        }
    }

    // The parse methods return false only if no expression starts at the current token; then
    // nothing was consumed and the caller reports it. True means an expression was read or an
    // error has already been reported, so callers that go on must check failed() or the next
    // token.
    bool parseExpression() { return parseBinary(0); }

    // Every level is left-associative: the right operand is parsed one
    // level tighter, and the loop takes the next operator of this level.
    bool parseBinary(int minLevel) {
        // For 1 + 2 * 3 this reads 1, takes + (level 9) and calls itself with 10. That call reads
        // 2, accepts * (level 10), reads 3 and emits Multiply; then Add is emitted here. For 1 - 2
        // - 3 the inner call refuses the second minus, so the first Subtract is emitted before 3
        // is read.
        if (!parseUnary()) return false;
        for (;;) {
            if (m_lexer.failed()) return true;
            const MathOp op = kind();
            const int level = levelOf(op);
            // Tokens that are no binary operator have level -1, below any minLevel, so a closing
            // parenthesis, comma, semicolon or the end stops the loop at every depth.
            if (level < minLevel) return true;
            advance();
            if (!parseBinary(level + 1)) expected(ExpressionSymbol);
            m_builder.emit(op);
        }
    }

    struct Depth {
        // The destructor undoes the count on every return path, so the depth is the number of
        // parseUnary calls now open, not the number made so far.
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
        int& depth;
    };

    bool parseUnary() {
        Depth guard(m_depth);
        // Parentheses, call arguments, layer bodies and chained unary operators all recurse
        // through parseUnary, so this one test bounds the parser's use of the stack.
        if (m_depth > kMaxMathNesting) {
            if (!m_lexer.failed()) m_lexer.report("Stack overflow error");
            return true;  // a report stands; nothing further is read
        }
        MathOp emitted = Undefined;
        switch (kind()) {
        case LogicalNot: emitted = LogicalNot; break;
        // The lexer has one minus symbol for both uses; the builder gets Negate for the
        // one-operand form. The operand is a unary expression, so a sign binds tighter than any
        // binary operator, but units bind tighter still: in -5[m] they apply to the 5 before the
        // negation.
        case Subtract: emitted = Negate; break;
        case BitNot: emitted = BitNot; break;
        case Add: emitted = Add; break;
        default: return parsePostfix();
        }
        advance();
        if (!parseUnary()) {
            expected(ExpressionSymbol);
            return true;
        }
        // A unary plus changes nothing. Add serves above only to show that a sign was consumed,
        // and emitting it would ask for two operands where there is one.
        if (emitted != Add) m_builder.emit(emitted);
        return true;
    }

    bool parsePostfix() {
        if (kind() == LeftParen) {
            advance();
            if (!parseExpression()) expected(ExpressionSymbol);
            else if (kind() != RightParen) expected(RightParen);
            else advance();
        } else if (!parsePrimary()) {
            return false;
        }
        // Units follow the operand they apply to and may be repeated; each is passed to the
        // builder in the order written, after the operand's own code. Parentheses let them apply
        // to a whole expression.
        while (!m_lexer.failed() && kind() == UnitsRequest) {
            const std::string text(m_lexer.tokenText());
            addToken(UnitsRequest, text);
            m_builder.units(fromUtf8Text(text), m_lexer.tokenOffset(), m_info);
            advance();
        }
        return true;
    }

    bool parsePrimary() {
        // Offset and text are copied now because advance() replaces the token they come from.
        const int32_t offset = m_lexer.tokenOffset();
        const std::string text(m_lexer.tokenText());
        switch (kind()) {
        case RealLiteral: {
            double value = 0;
            if (!convertReal(text, value)) {
                m_lexer.report("Invalid number: " + text);
                return true;
            }
            m_builder.pushReal(value);
            advance();
            return true;
        }
        case IntegerLiteral:
        case UnsignedLiteral: {
            uint64_t value = 0;
            if (!convertUnsigned(text, value)) {
                m_lexer.report("Invalid integer: " + text);
                return true;
            }
            const char last = text.empty() ? '\0' : text.back();
            // An integer without a suffix can only be hex here. It is signed while it fits, so
            // 0xFF is signed 255 and 0xFFFFFFFFFFFFFFFF stays unsigned; with an i suffix the same
            // bits are passed as signed -1.
            if (kind() == UnsignedLiteral || last == 'u' || last == 'U')
                m_builder.pushUnsigned(value);
            else if (last == 'i' || last == 'I' || value <= 9223372036854775807ull)
                m_builder.pushInteger(static_cast<int64_t>(value));
            else
                m_builder.pushUnsigned(value);
            advance();
            return true;
        }
        case VariableRef:
            addToken(VariableRef, text);
            m_builder.variable(fromUtf8Text(text), offset, m_info);
            advance();
            return true;
        case InputVariableRef: {
            addToken(InputVariableRef, text);
            // The index must fit what the tables can hold; longer digit
            // runs are refused like any text that is no number.
            uint64_t n = 0;
            const std::string digits = text.substr(1);
            // Ten digits suffice for the largest index, 2147483647, and always fit in 64 bits, so
            // the range test sees the true value and not one capped by the conversion.
            bool converted = !digits.empty() && digits.size() <= 10;
            if (converted) converted = convertUnsigned(digits, n) && n <= 0x7fffffffu;
            if (!converted) {
                m_lexer.report("Invalid input variable: " + text);
                return true;
            }
            if (n == 0) {
                m_lexer.report("Invalid input variable: " + text + ", must be $1 or greater.");
                return true;
            }
            // The script counts from 1 and the builder from 0: $1 is input 0, the same input as
            // the name x.
            m_builder.inputVariable(fromUtf8Text(text), static_cast<int64_t>(n - 1), offset, m_info);
            advance();
            return true;
        }
        case SingleQuotedString:
            if (text.empty()) {
                m_lexer.report("Empty channel reference");
                return true;
            }
            // Recorded as ChannelByName, not as the string kind the lexer gave it. Double-quoted
            // strings have no case here and so cannot begin an expression.
            addToken(ChannelByName, text);
            m_builder.channel(fromUtf8Text(text), offset, m_info);
            advance();
            return true;
        case IdentifierToken: return parseIdentifier(text, offset);
        case Layer: return parseLayer();
        default: return false;
        }
    }

    bool parseIdentifier(const std::string& name, int32_t offset) {
        // The arguments add their own tokens before the call's argument count is known, so the
        // call's place is remembered and its token inserted there afterwards. For f($a, g($b)) the
        // list ends up as f, $a, g, $b, in source order, with counts 2 for f and 1 for g.
        const std::size_t entry = m_tokens ? m_tokens->size() : 0;
        MathToken callToken;
        if (m_tokens) {
            callToken.begin = offset;
            callToken.end = offset + static_cast<int32_t>(m_lexer.token().end - m_lexer.token().begin);
            callToken.text = fromUtf8Text(name);
            callToken.kind = FunctionCall;
        }
        advance();
        if (kind() == LeftParen) {
            advance();
            int32_t count = 0;
            if (kind() == RightParen) {
                advance();
            } else {
                for (;;) {
                    // After a comma an expression is required, so f(1,) is an error, while f() is
                    // a call with count 0.
                    if (!parseExpression()) {
                        expected(ExpressionSymbol);
                        return true;
                    }
                    ++count;
                    if (m_lexer.failed()) return true;
                    if (kind() == Comma) {
                        advance();
                        continue;
                    }
                    if (!expect(RightParen)) return true;
                    break;
                }
            }
            if (m_tokens) {
                callToken.value = count;
                m_tokens->insert(m_tokens->begin() + static_cast<std::ptrdiff_t>(entry), callToken);
            }
            // The arguments' code has been emitted by now, so f(1, 2) reaches the builder as push
            // 1, push 2, call f with count 2.
            m_builder.call(fromUtf8Text(name), count, offset, m_info);
            return true;
        }
        static const char* const kAxes[] = {"x", "y", "z", "w"};
        // Reached only without a parenthesis after the name, so x(1) is still a call. The match is
        // case-sensitive: x to w are inputs 0 to 3, and X is treated as a constant.
        for (int i = 0; i < 4; ++i) {
            if (name == kAxes[i]) {
                if (m_tokens) {
                    callToken.kind = InputVariableRef;
                    m_tokens->insert(m_tokens->begin() + static_cast<std::ptrdiff_t>(entry), callToken);
                }
                m_builder.inputVariable(fromUtf8Text(name), i, offset, m_info);
                return true;
            }
        }
        if (m_tokens) {
            callToken.kind = RealLiteral;
            m_tokens->insert(m_tokens->begin() + static_cast<std::ptrdiff_t>(entry), callToken);
        }
        // The parser does not check that the name exists; it goes to the builder as a constant.
        m_builder.constant(fromUtf8Text(name), offset, m_info);
        return true;
    }

    bool parseLayer() {
        addToken(Layer, "layer");
        advance();
        if (!expect(LeftParen)) return true;
        if (!parseExpression()) {
            expected(ExpressionSymbol);
            return true;
        }
        if (!expect(RightParen)) return true;
        // The index expression must come before Layer, and the body between Layer and LayerEnd.
        // The body is a full expression, so layer(1) $a + $b covers the whole sum: push 1, Layer,
        // $a, $b, Add, LayerEnd. To end it earlier, the layer expression has to be put in
        // parentheses.
        m_builder.emit(Layer);
        if (!parseExpression()) {
            expected(ExpressionSymbol);
            return true;
        }
        m_builder.emit(LayerEnd);
        return true;
    }

    MathLexer& m_lexer;
    IMathProgramBuilder& m_builder;
    std::vector<MathToken>* m_tokens;
    const MathInfoPtr& m_info;
    int m_depth = 0;
};

}  // namespace

MathCompileResult compileMathsUtf8(const std::string& utf8, IMathProgramBuilder& builder,
                                   std::vector<MathToken>* tokens, const MathInfoPtr& info) {
    MathCompileResult result;
    // The builder gets the source text before any other call, and it has it even if parsing fails.
    builder.setSource(fromUtf8Text(utf8));
    try {
        vorn::parsers::SourceFiles sources;
        const auto source = sources.add(utf8, "maths");
        vorn::parsers::ListReporter reporter;
        MathLexer lexer(*source, &reporter);
        MathParser parser(lexer, builder, tokens, info);
        parser.parseProgram();
        if (reporter.ok()) {
            // Unread text does not fail the compile; the caller learns of it only through this
            // offset.
            if (parser.stoppedBeforeEnd()) result.unreadOffset = lexer.tokenOffset();
            builder.emit(EndOfProgram);
        } else {
            result.ok = false;
            if (!reporter.records().empty()) {
                const ErrorRecord& first = reporter.records().front();
                // Offsets and lengths count bytes of the UTF-8 text, not characters.
                result.errorOffset = static_cast<int32_t>(first.location.offset);
                result.errorLength = static_cast<int32_t>(first.location.length);
                result.message = fromUtf8Text(first.message);
            } else {
                result.message = "Unspecified Parse failure";
            }
        }
    } catch (const vorn::Exception& e) {
        // Starts from a fresh result, because unreadOffset may already have been set when emitting
        // EndOfProgram threw. Exceptions of other types pass through to the caller.
        result = MathCompileResult();
        result.ok = false;
        result.message = e.message();
    }
    return result;
}

std::vector<MathToken> tokenizeMaths(const std::string& utf8) {
    std::vector<MathToken> tokens;
    try {
        vorn::parsers::SourceFiles sources;
        const auto source = sources.add(utf8, "maths");
        vorn::parsers::ListReporter reporter;
        MathLexer lexer(*source, &reporter);
        for (;;) {
            lexer.next();
            // Checked before the token is stored, so a token that caused an error is left out and
            // the list ends with the one before it. No error is passed on to the caller.
            if (lexer.failed() || lexer.atTextEnd()) break;
            MathToken t;
            t.begin = lexer.tokenOffset();
            t.end = t.begin + static_cast<int32_t>(lexer.token().end - lexer.token().begin);
            t.kind = lexer.kind();
            // The raw span, so strings keep their quotes and units their brackets, unlike the
            // tokens recorded by the parser.
            t.text = fromUtf8Text(lexer.token().span());
            tokens.push_back(std::move(t));
            if (tokens.back().kind == Undefined) break;
        }
    } catch (const vorn::Exception&) {
        // what was read stands
    }
    return tokens;
}

// The text is converted first, so every offset in the result and the tokens refers to its UTF-8
// form. After an é, which takes two bytes, offsets are no longer character positions in text.
MathCompileResult compileMaths(const vorn::String& text, IMathProgramBuilder& builder, std::vector<MathToken>* tokens,
                               const MathInfoPtr& info) {
    return compileMathsUtf8(vorn::toUtf8(text), builder, tokens, info);
}

}  // namespace yev
