/*
 * Turns JSON or JSONX text into a JsonValue tree by two routes. JsonValue::parse() first tries
 * JsonxDirectReader, a single fast pass that gives up without a reason at anything it does not
 * take; the same text then goes to parseByPullParser(), which walks it with JsonxParser::next()
 * and yields the error report. Whatever the direct reader accepts has to give the tree the pull
 * parser would build, so a change to tokens, escapes, numbers or structure concerns both.
 * JsonxParser can also be driven by hand through its accept, expect and skip calls, which decide
 * on a current token and one lookahead token.
 */
#include "framework/services/json/JsonxParser.h"

#include "framework/core/Translator.h"
#include "framework/core/JsonNumber.h"
#include "framework/core/TextConversion.h"
#include "framework/services/parsers/CharClasses.h"
#include "framework/core/SourceText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace vorn::parsers {

namespace lang_jsonx {

const std::string& symbolName(Symbol symbol) {
    // Split once, on first use: each comma starts a new name and spaces are dropped, so names[0]
    // is "Undefined" and names[1] is "EndInclude". The symbol's numeric value is the index, so the
    // list has to keep the order of the enumerators, range markers such as OPERATOR_MIN included.
    // A value past the end gives the empty string.
    static const std::vector<std::string> names = [] {
        const std::string all =
            "Undefined, EndInclude, Comment, IntegerLiteral, DoubleLiteral, StringLiteral, Identifier, "
            "OPERATOR_MIN, BeginObject, EndObject, BeginArray, EndArray, Comma, Colon, OPERATOR_MAX, "
            "KEYWORD_MIN, True, False, Null, KEYWORD_MAX, Key, NumericLiteral, StringLiteralOrNumber, "
            "ObjectOrArray, Value, LAST";
        std::vector<std::string> out(1);
        for (char c : all) {
            if (c == ',')
                out.emplace_back();
            else if (c != ' ')
                out.back() += c;
        }
        return out;
    }();
    static const std::string unknown;
    const auto i = static_cast<std::size_t>(symbol);
    return i < names.size() ? names[i] : unknown;
}

}  // namespace lang_jsonx

using namespace lang_jsonx;

namespace {

bool isWordStart(uint32_t c) { return isLetter(c) || c == '_' || c == '$'; }
bool isWordPart(uint32_t c) { return isWordStart(c) || isDigit(c) || c == '-' || c == '.'; }

std::string utf8Of(uint32_t cp) {
    std::vector<char> bytes;
    // Surrogates and values above 10FFFF have no UTF-8 form; they become U+FFFD, the bytes EF BF
    // BD.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    utf8Encode(cp, bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::string trUtf8(const char* message) { return toUtf8(tr(message)); }

}  // namespace

// Tells whether the bytes have the form of one bare word: a letter, _ or $ first, then digits, -
// and . as well. "a-1.b" passes, "1a" and an empty range do not. The words true, false and null
// pass too, so a caller that writes strings bare has to exclude them itself.
bool isIdentifier(const char* begin, const char* end) {
    if (begin >= end) return false;
    // Where char is signed, a byte beyond ASCII is negative; it is refused before the cast could
    // turn it into a huge code point.
    auto letter = [](char c) { return c >= 0 && isLetter(static_cast<uint32_t>(c)); };
    auto start = [&](char c) { return letter(c) || c == '_' || c == '$'; };
    if (!start(*begin)) return false;
    for (const char* p = begin + 1; p < end; ++p)
        if (!(start(*p) || (*p >= '0' && *p <= '9') || *p == '-' || *p == '.')) return false;
    return true;
}

// Without a reporter errors are thrown. parseByPullParser() passes none either, but switches
// throwing off and reads lastReport() afterwards.
JsonxParser::JsonxParser(const char* begin, const char* end, Reporter* reporter, const String& sourceName)
    : m_source(toUtf8(sourceName), begin, end), m_view(m_source), m_throwing(reporter == nullptr), m_reporter(reporter) {}

// ---- errors --------------------------------------------------------------

void JsonxParser::reportError(int code, const char* p, std::size_t length, const std::string& utf8Message) {
    // Only the first error is kept. From then on tokenize() yields nothing but end tokens and
    // match() refuses, so errors that merely follow from the first cannot replace its report.
    if (!m_ok) return;
    m_ok = false;
    m_view.stop();
    m_lastReport = ErrorRecord{code, m_source.location(p, p + length), utf8Message};
    if (m_reporter) m_reporter->report(m_lastReport);
    // The symbol errors are thrown by the caller, which knows the symbols.
    if (m_throwing && code != kSymbolError) throwErrorRecord(m_lastReport);
}

void JsonxParser::syntaxError(const char* p, std::size_t length, const char* message) {
    reportError(kSyntaxError, p, length, trUtf8(message));
}

void JsonxParser::unexpectedSymbol() {
    const Token& t = m_current;
    reportError(kSymbolError, t.begin, static_cast<std::size_t>(t.end - t.begin),
                "Unexpected symbol: " + symbolName(t.symbol) + " \"" + t.text + "\".");
    if (m_throwing) throw UnexpectedSymbolError<Symbol>(m_lastReport.location, t.symbol, t.text);
}

// Turns a refused accept call into an error. The argument is evaluated before this runs, so an
// accept call that failed with an error of its own has already cleared m_ok, and its more precise
// report stays.
bool JsonxParser::expected(bool done, Symbol expectedSymbol) {
    if (done || !m_ok) return done;
    const Token& t = m_current;
    std::string message;
    // Undefined stands for the end of the input, where there is no symbol to quote.
    if (t.symbol == Undefined)
        message = "Expected " + symbolName(expectedSymbol);
    else
        message = "Unexpected symbol: " + symbolName(t.symbol) + " \"" + t.text + "\". Expected " +
                  symbolName(expectedSymbol);
    reportError(kSymbolError, t.begin, static_cast<std::size_t>(t.end - t.begin), message);
    if (m_throwing) throw ExpectedSymbolError<Symbol>(m_lastReport.location, expectedSymbol, t.symbol, t.symbol == Undefined ? std::string() : t.text);
    return false;
}

// ---- tokenizer -----------------------------------------------------------

bool JsonxParser::skipSpaceAndComments() {
    // Spaces and comments may alternate in any number, hence the loop. It ends with the cursor on
    // the first character of a token, or with false at the end of the input.
    for (;;) {
        while (!m_view.atEnd() && (isWhiteSpace(m_view.current()) || m_view.current() == 0x200B)) m_view.advance();
        if (m_view.atEnd()) return false;
        const uint32_t c = m_view.current();
        const char* after = m_view.currentEnd();
        // The character after a slash is looked at as a raw byte without moving the cursor. A
        // slash that opens no comment is therefore left in place, and tokenize() reports it as
        // unexpected.
        const bool hasNext = after < m_source.end();
        if (c == '#' || (c == '/' && hasNext && *after == '/')) {
            while (!m_view.atEnd() && m_view.current() != '\n') m_view.advance();
            continue;
        }
        if (c == '/' && hasNext && *after == '*') {
            m_view.advance();
            m_view.advance();
            // The end of the input ends an open block comment.
            while (!m_view.atEnd()) {
                if (m_view.current() == '*' && m_view.currentEnd() < m_source.end() && *m_view.currentEnd() == '/') {
                    m_view.advance();
                    m_view.advance();
                    break;
                }
                m_view.advance();
            }
            continue;
        }
        return true;
    }
}

void JsonxParser::appendUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else
        out += utf8Of(cp);
}

// Starts on the delimiter and leaves the cursor behind the closing one. token.text receives the
// decoded content, not the source bytes, and the other two delimiters may stand in it unescaped.
// On false the error is already reported, and tokenize() discards what was read.
bool JsonxParser::readString(Token& token) {
    const uint32_t delimiter = m_view.current();
    m_view.advance();
    for (;;) {
        if (m_view.atEnd()) {
            syntaxError(token.begin, static_cast<std::size_t>(m_source.end() - token.begin), "Unterminated string literal.");
            return false;
        }
        const uint32_t c = m_view.current();
        const char* at = m_view.currentStart();
        if (c == delimiter) {
            m_view.advance();
            return true;
        }
        if (c == '\n') {
            if (delimiter != '`') {
                syntaxError(at, 1, "Newline character encountered in non-backtick delimited string.");
                return false;
            }
            token.text += '\n';
            m_view.advance();
            continue;
        }
        if (c == '\r') {
            if (delimiter != '`') {
                syntaxError(at, 1, "Carriage return character encountered in non-backtick delimited string.");
                return false;
            }
            // Dropping the carriage return lets a backtick string give the same text whether its
            // lines end in \r\n or \n.
            m_view.advance();
            continue;
        }
        if (c != '\\') {
            appendUtf8(c, token.text);
            m_view.advance();
            continue;
        }
        m_view.advance();
        const uint32_t e = m_view.current();
        if (m_view.atEnd()) continue;  // reported as an unterminated string
        // A backslash before a line break joins the two lines, whatever the delimiter. For \r\n
        // both characters are passed here; a lone \n is handled in the switch.
        if (e == '\r' && m_view.currentEnd() < m_source.end() && *m_view.currentEnd() == '\n') {
            m_view.advance();
            m_view.advance();
            continue;
        }
        switch (e) {
        case '\n': break;
        case '"': case '/': case '\\': case '`': token.text += static_cast<char>(e); break;
        case 'b': token.text += '\b'; break;
        case 'f': token.text += '\f'; break;
        case 'n': token.text += '\n'; break;
        case 'r': token.text += '\r'; break;
        case 't': token.text += '\t'; break;
        case 'u': {
            uint32_t cp = 0;
            // Each round advances before it reads, so the loop ends with the cursor on the fourth
            // digit, and the advance() after the switch steps past it.
            for (int i = 0; i < 4; ++i) {
                m_view.advance();
                const int v = hexValue(m_view.current());
                if (v < 0 || m_view.atEnd()) {
                    syntaxError(at, 2, "Escape sequence \\u expected 4 hexadecimal digits.");
                    return false;
                }
                cp = cp * 16 + static_cast<uint32_t>(v);
            }
            // A character outside the BMP comes as a pair of escapes.
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                const char* next = m_view.currentEnd();
                uint32_t low = 0;
                bool paired = m_source.end() - next >= 6 && next[0] == '\\' && next[1] == 'u';
                for (int i = 2; paired && i < 6; ++i) {
                    const int v = hexValue(static_cast<unsigned char>(next[i]));
                    paired = v >= 0;
                    low = low * 16 + static_cast<uint32_t>(v);
                }
                if (paired && low >= 0xDC00 && low <= 0xDFFF) {
                    for (int i = 0; i < 6; ++i) m_view.advance();
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                syntaxError(at, 6, "Can't UTF8 encode a UTF16 surrogate character");
                return false;
            }
            appendUtf8(cp, token.text);
            break;
        }
        default: {
            const String message = String(tr("Unknown escape sequence \\%0.")).arg(String(wxString(wxUniChar(e))));
            reportError(kSyntaxError, at, 2, toUtf8(message));
            return false;
        }
        }
        m_view.advance();
    }
}

// Digits, - and . continue a word, so a-b.c is one token. The keywords are compared by exact case:
// True is an ordinary Identifier. Their own symbols are what keeps bare keywords from being taken
// as keys in acceptKey().
void JsonxParser::readWord(Token& token) {
    while (!m_view.atEnd() && isWordPart(m_view.current())) {
        token.text += static_cast<char>(m_view.current());
        m_view.advance();
    }
    if (token.text == "true")
        token.symbol = True;
    else if (token.text == "false")
        token.symbol = False;
    else if (token.text == "null")
        token.symbol = Null;
    else
        token.symbol = Identifier;
}

void JsonxParser::readNumber(Token& token) {
    token.text += static_cast<char>(m_view.current());
    m_view.advance();
    while (!m_view.atEnd()) {
        const uint32_t c = m_view.current();
        const char last = token.text.back();
        // Letters and minus signs are taken wherever they stand, so 12abc stays one token whose
        // fate the number conversion decides, rather than falling apart into a number and a word.
        // A plus sign is taken only after an exponent mark, as in 1e+5.
        const bool take = isDigit(c) || isLetter(c) || c == '.' || c == '-' ||
                          (c == '+' && (last == 'e' || last == 'E'));
        if (!take) break;
        token.text += static_cast<char>(c);
        m_view.advance();
    }
    // The prefix outranks the exponent mark because e is also a hexadecimal digit: 0x1E is an
    // IntegerLiteral, 1E3 a DoubleLiteral.
    const bool prefixed = token.text.find_first_of("xXbBoO") != std::string::npos;
    const bool fractional = token.text.find_first_of(".eE") != std::string::npos;
    token.symbol = !prefixed && fractional ? DoubleLiteral : IntegerLiteral;
}

JsonxParser::Token JsonxParser::tokenize() {
    Token token;
    // At the end of the input, and after any error, the token returned is an empty one placed at
    // the end of the source, so callers meet both cases as "no more tokens" and use m_ok to tell
    // them apart.
    token.begin = token.end = m_source.end();
    if (!m_ok || !skipSpaceAndComments()) return token;
    token.begin = m_view.currentStart();
    const uint32_t c = m_view.current();
    switch (c) {
    case '"': case '\'': case '`':
        if (!readString(token)) {
            token = Token{Undefined, m_source.end(), m_source.end(), {}};
            return token;
        }
        token.symbol = StringLiteral;
        break;
    case '{': token.symbol = BeginObject; break;
    case '}': token.symbol = EndObject; break;
    case '[': token.symbol = BeginArray; break;
    case ']': token.symbol = EndArray; break;
    case ',': token.symbol = Comma; break;
    case ':': token.symbol = Colon; break;
    default:
        if (isWordStart(c)) {
            readWord(token);
        } else if (isDigit(c) || isSign(c)) {
            readNumber(token);
        } else {
            const String message = String(tr("Unexpected character %0.")).arg(String(wxString(wxUniChar(c))));
            reportError(kSyntaxError, token.begin, static_cast<std::size_t>(m_view.currentEnd() - token.begin),
                        toUtf8(message));
            return Token{Undefined, m_source.end(), m_source.end(), {}};
        }
        token.end = m_view.currentStart();
        return token;
    }
    // readString() has already passed the closing delimiter. The other tokens that get here are a
    // single character, still to be consumed; its text is kept for error messages.
    if (token.symbol != StringLiteral) {
        token.text.assign(1, static_cast<char>(c));
        m_view.advance();
    }
    token.end = m_view.currentStart();
    return token;
}

// ---- structure -----------------------------------------------------------

void JsonxParser::requireStarted() const {
    if (!m_started) throw std::logic_error("Must call start() on the JSON parser");
}

// Both tokens are filled at once because keys and values are told apart by the token after the
// current one. An error in the second token is thus reported before the first has been consumed.
// next() calls this by itself; the other calls throw std::logic_error when it has not run.
void JsonxParser::start() {
    m_started = true;
    m_current = tokenize();
    m_lookahead = tokenize();
}

// Moves the current token into m_item, shifts the lookahead up and reads a new one. That last step
// may hit an error, so m_ok can be false although the call returns true: the item is still good,
// and the following call refuses.
bool JsonxParser::match(Symbol symbol) {
    requireStarted();
    if (!m_ok || m_current.symbol != symbol) return false;
    m_item.symbol = m_current.symbol;
    m_item.begin = m_current.begin;
    m_item.end = m_current.end;
    m_item.text = std::move(m_current.text);
    m_current = std::move(m_lookahead);
    m_lookahead = tokenize();
    return true;
}

void JsonxParser::afterValue() {
    m_valueExpected = false;
    // Commas between elements and members are optional, and one may trail.
    if (!m_containers.empty()) {
        // match() overwrites m_item, so the value is saved and put back; the caller has to see the
        // value, not the comma. Only one comma is taken, so in [1,,2] the second one meets the
        // parser as an unexpected symbol. Behind the root none is taken at all.
        Item value = m_item;
        if (match(Comma)) m_item = std::move(value);
    }
}

bool JsonxParser::currentIsScalar() const {
    switch (m_current.symbol) {
    case StringLiteral: case Identifier: case IntegerLiteral: case DoubleLiteral: case True: case False: case Null:
        return true;
    default:
        return false;
    }
}

// The colon in the lookahead is what makes a string or identifier a key. Numbers and bare keywords
// are refused, while "true" in quotes is accepted. Key and colon are consumed together, and the
// key is copied aside because matching the colon overwrites m_item. Until a value follows,
// m_valueExpected keeps the object from being closed.
bool JsonxParser::acceptKey() {
    requireStarted();
    if (!m_ok || m_lookahead.symbol != Colon) return false;
    if (m_current.symbol != StringLiteral && m_current.symbol != Identifier) return false;
    match(m_current.symbol);
    Item key = m_item;
    key.symbol = Key;
    match(Colon);
    m_item = std::move(key);
    m_valueExpected = true;
    return true;
}

// Compares the decoded text, so a quoted and a bare key are equal. On a mismatch nothing is
// consumed, and the caller can try one name after another.
bool JsonxParser::acceptKey(std::string_view name) {
    requireStarted();
    if (m_current.text != name) return false;
    return acceptKey();
}

// Takes a scalar, or just the opening bracket of a container, whose contents the caller then reads
// or skips. A token followed by a colon is refused, since otherwise the key of the next member
// could pass for a value where commas are left out.
bool JsonxParser::acceptValue() {
    requireStarted();
    if (!m_ok || m_lookahead.symbol == Colon) return false;
    if (currentIsScalar()) {
        match(m_current.symbol);
        afterValue();
        return true;
    }
    return beginArray() || beginObject();
}

bool JsonxParser::acceptValue(Symbol symbol) {
    requireStarted();
    if (!m_ok || m_lookahead.symbol == Colon || m_current.symbol != symbol) return false;
    if (symbol == BeginObject) return beginObject();
    if (symbol == BeginArray) return beginArray();
    match(symbol);
    afterValue();
    return true;
}

bool JsonxParser::acceptNumber() { return acceptValue(IntegerLiteral) || acceptValue(DoubleLiteral); }
bool JsonxParser::acceptNull() { return acceptValue(Null); }

bool JsonxParser::open(bool array) {
    requireStarted();
    if (!m_ok || m_current.symbol != (array ? BeginArray : BeginObject)) return false;
    // Checked before the bracket is consumed, so that the report points at it. The limit also
    // bounds the recursion of skipValue().
    if (depth() >= kMaxDepth) {
        const String message = String(tr("Maximum nesting depth of %0 exceeded.")).arg(kMaxDepth);
        reportError(kSyntaxError, m_current.begin, 1, toUtf8(message));
        return false;
    }
    match(m_current.symbol);
    m_containers.push_back(array);
    // The container is itself the value its key was waiting for, and a new container starts
    // without a key.
    m_valueExpected = false;
    return true;
}

bool JsonxParser::close(bool array) {
    requireStarted();
    if (!m_ok) return false;
    // Asking for the wrong kind of end is an error, whereas a current token that is not the
    // closing bracket merely gives false below. That lets callers loop on while (!endArray()).
    if (m_containers.empty() || m_containers.back() != array) {
        syntaxError(m_current.begin, 0,
                    array ? "endArray called when not within array scope" : "endObject called when not within object scope");
        return false;
    }
    const Symbol closing = array ? EndArray : EndObject;
    if (m_current.symbol != closing) return false;
    // A key still waits for its value, as in {a:}, so the bracket is the unexpected symbol.
    if (m_valueExpected) {
        unexpectedSymbol();
        return false;
    }
    match(closing);
    // Popped before afterValue(), which then sees the parent: a comma behind an inner container is
    // taken, one behind the root is not.
    m_containers.pop_back();
    afterValue();
    return true;
}

bool JsonxParser::beginObject() { return open(false); }
bool JsonxParser::beginArray() { return open(true); }
bool JsonxParser::endObject() { return close(false); }
bool JsonxParser::endArray() { return close(true); }

bool JsonxParser::expectValue() { return expected(acceptValue(), Value); }
bool JsonxParser::expectNumber() { return expected(acceptNumber(), NumericLiteral); }
bool JsonxParser::expectKey() { return expected(acceptKey(), Key); }
bool JsonxParser::expectBeginObject() { return expected(beginObject(), BeginObject); }
bool JsonxParser::expectEndObject() { return expected(endObject(), EndObject); }
bool JsonxParser::expectBeginArray() { return expected(beginArray(), BeginArray); }
bool JsonxParser::expectEndArray() { return expected(endArray(), EndArray); }

// Passes one whole value, with everything inside a container, by calling itself for each member or
// element. Afterwards item() is the closing bracket, not the opening one. When something inside is
// refused, the expect calls are there to report what was missing; an error reported deeper down is
// kept.
bool JsonxParser::skipValue() {
    if (!acceptValue()) return false;
    if (m_item.symbol == BeginObject) {
        while (acceptKey())
            if (!skipValue()) return expectValue();
        return expectEndObject();
    }
    if (m_item.symbol == BeginArray) {
        // The end is tried before each element, so [] and [1,] both finish here. At the end of the
        // input neither call succeeds, and expectEndArray() reports the missing bracket.
        while (!endArray())
            if (!skipValue()) return expectEndArray();
    }
    return m_ok;
}

// Gives one item per call: {a:[1]} yields BeginObject, Key, BeginArray, IntegerLiteral, EndArray
// and EndObject. false means either the end or an error, which the code of lastReport() tells
// apart.
bool JsonxParser::next() {
    if (!m_started) start();
    if (!m_ok) return false;
    if (m_containers.empty()) {
        if (m_rootDone) {
            if (m_current.symbol != Undefined) unexpectedSymbol();
            return false;
        }
        // A scalar is the root only when nothing follows it; for the text 1 2 the error therefore
        // names the first number. Input without any token falls through to the end of this branch
        // and returns false with no error reported.
        if (currentIsScalar() && m_lookahead.symbol == Undefined) {
            match(m_current.symbol);
            m_rootDone = true;
            return true;
        }
        if (beginObject() || beginArray()) return true;
        if (m_ok && m_current.symbol != Undefined) unexpectedSymbol();
        return false;
    }
    const bool inArray = m_containers.back();
    if (inArray) {
        if (acceptValue() || endArray()) {
            // Becomes true only when the bracket just taken was the outermost one; after that any
            // further token is an error.
            m_rootDone = m_containers.empty();
            return true;
        }
    } else if (m_valueExpected) {
        if (acceptValue()) return true;
    } else if (acceptKey() || endObject()) {
        m_rootDone = m_containers.empty();
        return true;
    }
    if (!m_ok) return false;
    // Nothing is left to quote, so the message names the bracket that the innermost open container
    // lacks.
    if (m_current.symbol == Undefined) {
        syntaxError(m_current.begin, 0,
                    inArray ? "Unexpected end of input, expected ]" : "Unexpected end of input, expected }");
        return false;
    }
    unexpectedSymbol();
    return false;
}

}  // namespace vorn::parsers

// ---- trees ---------------------------------------------------------------

namespace vorn {

using parsers::JsonxParser;
namespace jx = parsers::lang_jsonx;

namespace {

// The values of number literals; false when no number could be read.
bool integerValue(std::string_view t, JsonValue& out) {
    // The length of the sign, so that the prefix is looked for behind it: -0x10 is read in base
    // 16. Only a minus sign leads to a SignedNumber; 5 and +5 both become an UnsignedNumber. out
    // is overwritten even when the text proves invalid.
    const std::size_t digits = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    const bool hex = t.size() >= digits + 2 && t[digits] == '0' && (t[digits + 1] == 'x' || t[digits + 1] == 'X');
    bool valid = false;
    if (!t.empty() && t[0] == '-')
        out = JsonValue(parseCSigned(t, hex ? 16 : 10, &valid));
    else
        out = JsonValue(parseCUnsigned(t, hex ? 16 : 10, &valid));
    return valid;
}

bool doubleValue(std::string_view t, JsonValue& out) {
    bool valid = false;
    out = JsonValue(parseCDouble(t, &valid));
    return valid;
}

// The tree from the pull parser's walk: the path that decides every error.
parsers::ErrorRecord parseByPullParser(std::string_view text, JsonValue& value) {
    using Kind = JsonValue::Kind;
    constexpr Kind Null = JsonValue::Null, Object = JsonValue::Object, Array = JsonValue::Array;
    JsonxParser parser(text.data(), text.data() + text.size());
    parser.setThrowing(false);
    JsonValue result;
    // Holds the values still being filled, the innermost last. The pointers stay valid because an
    // array or object gains an entry only while it is on top itself, when no pointer to one of its
    // children is left on the stack. The stack is empty once the root is complete.
    std::vector<JsonValue*> stack{&result};

    auto pushElementIfArray = [&](std::size_t offset) {
        JsonValue* top = stack.back();
        // An array element gets its place only when its first token arrives. The root and a
        // member's value already have theirs on the stack, put there at the start or by the key.
        if (top->kind() == Array) {
            top->asArray().emplace_back(Null);
            top = &top->asArray().back();
            top->offset = offset;
            stack.push_back(top);
        }
        return top;
    };

    while (parser.next()) {
        const JsonxParser::Item& item = parser.item();
        const std::size_t offset = parser.offsetOf(item.begin);
        if (stack.empty()) break;  // the parser reports content after the root
        switch (item.symbol) {
        case jx::BeginObject:
        case jx::BeginArray: {
            JsonValue* top = pushElementIfArray(offset);
            *top = JsonValue(item.symbol == jx::BeginObject ? Object : Array);
            // The assignment above brought the new value's offset of 0 along, so the offset has to
            // be set after it.
            top->offset = offset;
            break;
        }
        case jx::Key: {
            // A repeated key is appended as a member of its own. The null value is a placeholder,
            // and its offset is that of the key until the value's token replaces both.
            JsonValue& member = stack.back()->asObject().append(item.text, JsonValue(Null));
            member.offset = offset;
            stack.push_back(&member);
            break;
        }
        case jx::EndObject:
        case jx::EndArray: stack.pop_back(); break;
        default: {
            JsonValue* top = pushElementIfArray(offset);
            const std::string& t = item.text;
            switch (item.symbol) {
            case jx::IntegerLiteral: {
                if (!integerValue(t, *top)) {
                    // Reporting makes the next call of next() return false, which ends the loop.
                    // The number left in the tree does not matter, as the tree is handed over only
                    // when the report's code is 0.
                    parser.reportError(parsers::kSyntaxError, item.begin, t.size(),
                                       toUtf8(vorn::String(tr("Failed to parse integer value %0")).arg(t)));
                }
                break;
            }
            case jx::DoubleLiteral: {
                if (!doubleValue(t, *top)) {
                    parser.reportError(parsers::kSyntaxError, item.begin, t.size(),
                                       toUtf8(vorn::String(tr("Failed to parse double value %0")).arg(t)));
                }
                break;
            }
            case jx::StringLiteral:
            case jx::Identifier: *top = JsonValue(t); break;
            case jx::True: *top = JsonValue(true); break;
            case jx::False: *top = JsonValue(false); break;
            case jx::Null: *top = JsonValue(Null); break;
            default: throw JsonUnhandledValueType();
            }
            top->offset = offset;
            stack.pop_back();
            break;
        }
        }
    }
    parsers::ErrorRecord report = parser.lastReport();
    if (report.code == 0) value = std::move(result);
    return report;
}


// ---- the one-pass reader ------------------------------------------------------

constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isWordStartByte(char c) { return isAsciiLetter(c) || c == '_' || c == '$'; }
constexpr bool isWordPartByte(char c) { return isWordStartByte(c) || isAsciiDigit(c) || c == '-' || c == '.'; }
constexpr bool isAsciiSpace(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
int hexDigit(char c) { return parsers::hexValue(static_cast<unsigned char>(c)); }

// What each byte may be to the one-pass tokenizer, looked up once.
enum ByteClass : uint8_t { kSpaceByte = 1, kWordStart = 2, kWordPart = 4, kNumberPart = 8, kNumberStart = 16 };
// Computed at compile time. A byte may be in several classes: e is a word start, a word part and a
// number part, and the token being read decides which of them counts. Bytes from 0x80 up are in
// none, so they end words and numbers and are left to the Unicode branch of the space skipper.
constexpr std::array<uint8_t, 256> kByteClasses = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const char b = static_cast<char>(c);
        uint8_t k = 0;
        if (isAsciiSpace(b)) k |= kSpaceByte;
        if (isWordStartByte(b)) k |= kWordStart;
        if (isWordPartByte(b)) k |= kWordPart;
        // A plus sign belongs to a number only after an exponent mark.
        if (isAsciiDigit(b) || isAsciiLetter(b) || b == '.' || b == '-') k |= kNumberPart;
        if (isAsciiDigit(b) || b == '+' || b == '-') k |= kNumberStart;
        table[static_cast<std::size_t>(c)] = k;
    }
    return table;
}();
inline uint8_t byteClass(char c) { return kByteClasses[static_cast<unsigned char>(c)]; }

// The bytes of an eight-byte word equal to c, as their high bits; a bit may
// also be set above the first equal byte, never below it.
inline uint64_t bytesEqual(uint64_t word, char c) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    // A byte equal to c becomes 00, and subtracting 1 from it sets its high bit. The borrow can
    // mark a 01 just above it: looking for the quote 22 in the bytes 22 23 gives 00 01, and both
    // are marked. Only the lowest mark is exact.
    const uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & kHighs;
}

// Reads well-formed text in one pass over its buffer, building the tree in
// place; false at the first thing it does not take (every error, and a few
// rare forms), after which JsonValue::parse reads the text again with the
// pull parser. Its tokens are the pull parser's, its structure that of the
// tree builder's walk: a value may not be followed by a colon, a comma may
// follow any element or member, keys are strings or identifiers.
class JsonxDirectReader {
public:
    // The two stacks are borrowed and have to outlive the reader, as does the text. After a read
    // that gave up they may still hold entries, which JsonxScratch clears.
    JsonxDirectReader(std::string_view text, std::vector<JsonValue>& elements, std::vector<JsonMember>& members)
        : m_begin(text.data()), m_p(text.data()), m_end(text.data() + text.size()), m_elements(elements), m_members(members) {}

    bool read(JsonValue& root) {
        // A NUL as the very last byte reads as the end of the text: rare,
        // left to the pull parser.
        if (m_p < m_end && m_end[-1] == '\0') return false;
        advance();
        if (m_token == End) return true;  // no value at all
        if (!value(root, 0)) return false;
        // Anything behind the root, a single comma included, makes the read fail, so that the pull
        // parser can report it.
        return m_token == End;
    }

private:
    enum Token { End, Fail, BeginObject, EndObject, BeginArray, EndArray, Comma, Colon, Text, Word, Number };

    std::size_t offset() const { return static_cast<std::size_t>(m_tokenBegin - m_begin); }
    // Makes the value, of kind None still, in place rather than moving one in.
    template <class... Args>
    static void put(JsonValue& out, Args&&... args) {
        // The new value starts with an offset of 0, so callers set out.offset after put(), never
        // before.
        std::destroy_at(&out);
        std::construct_at(&out, std::forward<Args>(args)...);
    }
    std::string takeText() {
        // Has to be called before the next advance(), because another string token replaces both
        // forms of the text.
        if (m_plainBegin) return std::string(m_plainBegin, m_plainEnd);
        return std::move(m_text);
    }
    // The bytes of a word or number token.
    std::string_view tokenText() const { return std::string_view(m_tokenBegin, static_cast<std::size_t>(m_p - m_tokenBegin)); }

    // Like the container methods it hands over to, this starts with the value's first token in
    // m_token and returns with the token behind the value already read. false abandons the whole
    // read, and the partly filled tree is thrown away.
    bool value(JsonValue& out, int depth) {
        switch (m_token) {
        case BeginObject: return object(out, depth);
        case BeginArray: return array(out, depth);
        case Text: put(out, takeText()); break;
        case Word: {
            const std::string_view word = tokenText();
            if (word == "true")
                put(out, true);
            else if (word == "false")
                put(out, false);
            else if (word == "null")
                put(out, JsonValue::Null);
            else
                put(out, std::string(word));
            break;
        }
        case Number:
            if (!number(out)) return false;
            break;
        default: return false;
        }
        // offset() goes by m_tokenBegin, which advance() moves to the next token, hence this
        // order.
        out.offset = offset();
        advance();
        // A scalar followed by a colon is a key where none may stand.
        return m_token != Colon;
    }

    // A member's key and its colon, the value's token read after them.
    bool key(std::string& key) {
        if (m_token == Text) {
            if (m_plainBegin)
                key.assign(m_plainBegin, m_plainEnd);
            else
                key = std::move(m_text);
        } else if (m_token == Word) {
            const std::string_view word = tokenText();
            // Bare keywords are no keys here, as in acceptKey(). In quotes they arrive as Text and
            // are taken above.
            if (word == "true" || word == "false" || word == "null") return false;
            key.assign(word);
        } else {
            return false;
        }
        // The colon straight after the key, as the token it is.
        skipSpace();
        if (m_p == m_end || *m_p != ':') return false;
        ++m_p;
        advance();
        return true;
    }

    // The size of the container last read at a depth, or 0 for none: a
    // document's sibling objects and arrays mostly have one shape, so the
    // next one at that depth is read straight into a block of that size.
    // One that turns out to have another size is fitted to it (its block
    // is still exactly its size) and the next at its depth goes by the stack.
    static constexpr int kHintedDepths = 32;
    uint32_t* hintOf(uint32_t* hints, int depth) { return depth < kHintedDepths ? &hints[depth] : nullptr; }

    bool object(JsonValue& out, int depth) {
        // The limit that JsonxParser::open() applies, with the root container at depth 0. It
        // bounds the recursion here, and the pull parser words the error.
        if (depth >= JsonxParser::kMaxDepth) return false;
        uint32_t* hint = hintOf(m_objectHints, depth);
        // 0 stands for no hint. An empty object also stores 0, so the one after it goes by the
        // stack as well.
        if (hint && *hint) return objectInPlace(out, depth, *hint);
        const std::size_t at = offset();
        advance();
        // Entries from mark on belong to this object, those below it to enclosing objects still
        // being read. In {a:{b:1},c:2} the outer mark is 0 and a takes slot 0; the inner mark is
        // 1, b takes slot 1 and is moved out and erased at the inner end; c then takes slot 1
        // again, and the outer object collects two members.
        const std::size_t mark = m_members.size();
        while (m_token != EndObject) {
            // The member is made on the stack at once, its key in place.
            const std::size_t slot = m_members.size();
            if (!key(m_members.emplace_back().key)) return false;
            if (m_token == BeginObject || m_token == BeginArray) {
                // Read aside: inner containers grow the stack under the slot.
                JsonValue member;
                if (!value(member, depth + 1)) return false;
                // Looked up by its index again, since the inner read may have moved the stack to a
                // larger block and left a reference dangling.
                m_members[slot].value = std::move(member);
            } else if (!value(m_members[slot].value, depth + 1)) {
                return false;
            }
            if (m_token == Comma) advance();
        }
        put(out, JsonValue::Object);
        const auto first = m_members.begin() + static_cast<std::ptrdiff_t>(mark);
        // The number of members is known by now, so the object's vector need not grow step by
        // step. Keys and values are moved out, and the emptied entries are erased to bring the
        // stack back to mark.
        out.asObject().assign(std::make_move_iterator(first), std::make_move_iterator(m_members.end()));
        m_members.erase(first, m_members.end());
        if (hint) *hint = static_cast<uint32_t>(std::min<std::size_t>(out.asObject().size(), UINT32_MAX));
        out.offset = at;
        advance();
        return true;
    }

    // Reads into the object's own vector, reserved to the size of the last object at this depth.
    // hint keeps that size meanwhile, as inner containers use the entry for depth + 1. After an
    // object of 3 members, one of 5 outgrows its block, is trimmed and sets the hint to 0; the one
    // after it goes by the stack and records its own size.
    bool objectInPlace(JsonValue& out, int depth, uint32_t& hint) {
        const std::size_t at = offset();
        advance();
        put(out, JsonValue::Object);
        JsonObject& members = out.asObject();
        members.reserve(hint);
        while (m_token != EndObject) {
            // Inner containers have blocks of their own: the member stays put.
            JsonMember& member = members.emplace_back();
            if (!key(member.key) || !value(member.value, depth + 1)) return false;
            if (m_token == Comma) advance();
        }
        if (members.size() != hint) {
            members.shrink_to_fit();
            hint = 0;
        }
        out.offset = at;
        advance();
        return true;
    }

    bool array(JsonValue& out, int depth) {
        if (depth >= JsonxParser::kMaxDepth) return false;
        uint32_t* hint = hintOf(m_arrayHints, depth);
        if (hint && *hint) return arrayInPlace(out, depth, *hint);
        const std::size_t at = offset();
        advance();
        // Elements wait on one stack shared by all levels, so that each array
        // is allocated once at its final size.
        const std::size_t mark = m_elements.size();
        while (m_token != EndArray) {
            if (m_token == BeginObject || m_token == BeginArray) {
                // Read aside, as inner containers grow the stack.
                JsonValue element;
                if (!value(element, depth + 1)) return false;
                m_elements.push_back(std::move(element));
            } else if (!value(m_elements.emplace_back(), depth + 1)) {
                return false;
            }
            // One comma may follow each element but none has to, so [1 2] and [1,] are both read.
            // In [,1] and [1,,2] a comma reaches value(), which refuses it.
            if (m_token == Comma) advance();
        }
        put(out, JsonValue::Array);
        const auto first = m_elements.begin() + static_cast<std::ptrdiff_t>(mark);
        out.asArray().assign(std::make_move_iterator(first), std::make_move_iterator(m_elements.end()));
        m_elements.erase(first, m_elements.end());
        if (hint) *hint = static_cast<uint32_t>(std::min<std::size_t>(out.asArray().size(), UINT32_MAX));
        out.offset = at;
        advance();
        return true;
    }

    bool arrayInPlace(JsonValue& out, int depth, uint32_t& hint) {
        const std::size_t at = offset();
        advance();
        put(out, JsonValue::Array);
        JsonArray& elements = out.asArray();
        elements.reserve(hint);
        while (m_token != EndArray) {
            // The reference to the new element holds during the nested read because this vector
            // grows only here, between elements.
            if (!value(elements.emplace_back(), depth + 1)) return false;
            if (m_token == Comma) advance();
        }
        if (elements.size() != hint) {
            elements.shrink_to_fit();
            hint = 0;
        }
        out.offset = at;
        advance();
        return true;
    }

    // Plain decimal literals here; every other form through the pull
    // path's own conversions.
    bool number(JsonValue& out) {
        const std::string_view t = tokenText();
        std::size_t i = t[0] == '-' ? 1 : 0;
        const std::size_t digitsStart = i;
        while (i < t.size() && isAsciiDigit(t[i])) ++i;
        // plain stays true for an optional minus, digits, an optional fraction and an exponent
        // with at least one digit, with nothing left over. -1.5e3 passes; +5, 0x10 and 1e do not
        // and take the conversions shared with the pull parser.
        bool plain = i > digitsStart;
        bool fractional = false;
        if (plain && i < t.size() && t[i] == '.') {
            fractional = true;
            ++i;
            while (i < t.size() && isAsciiDigit(t[i])) ++i;
        }
        if (plain && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
            fractional = true;
            ++i;
            if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
            const std::size_t exponent = i;
            while (i < t.size() && isAsciiDigit(t[i])) ++i;
            plain = i > exponent;
        }
        plain = plain && i == t.size();
        if (!plain) {
            // The same split as in readNumber(). If the two differed, a literal could change its
            // number kind with the route that read it.
            const bool prefixed = t.find_first_of("xXbBoO") != std::string_view::npos;
            const bool withFraction = t.find_first_of(".eE") != std::string_view::npos;
            return !prefixed && withFraction ? doubleValue(t, out) : integerValue(t, out);
        }
        if (fractional) {
            double v = 0;
            // For a value out of range, such as 1e999, from_chars() gives an error and no number,
            // so that case is passed on to doubleValue() too.
            const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
            if (r.ec == std::errc() && r.ptr == t.data() + t.size())
                put(out, v);
            else
                return doubleValue(t, out);
            return true;
        }
        // Saturating, as strtoull and strtoll are; 19 digits never overflow.
        uint64_t magnitude = 0;
        bool overflow = false;
        if (t.size() - digitsStart <= 19) {
            for (std::size_t k = digitsStart; k < t.size(); ++k) magnitude = magnitude * 10 + static_cast<uint64_t>(t[k] - '0');
        } else {
            for (std::size_t k = digitsStart; k < t.size(); ++k) {
                const uint64_t d = static_cast<uint64_t>(t[k] - '0');
                // Tests magnitude * 10 + d against the limit without computing it. At the last
                // digit of 18446744073709551615 both sides are 1844674407370955161 and the number
                // fits; with a last digit of 6 the right side drops to 1844674407370955160, and
                // the overflow is noted. The flag stays set although magnitude then wraps around.
                if (magnitude > (UINT64_MAX - d) / 10) overflow = true;
                magnitude = magnitude * 10 + d;
            }
        }
        if (digitsStart == 0) {
            put(out, overflow ? UINT64_MAX : magnitude);
        } else {
            // The start value serves for 2^63 itself, which has no positive int64_t to negate, and
            // for everything further down. A smaller magnitude is negated: -5 has magnitude 5 and
            // gives -5.
            int64_t v = INT64_MIN;
            if (!overflow && magnitude < 0x8000000000000000ull) v = -static_cast<int64_t>(magnitude);
            put(out, v);
        }
        return true;
    }

    // ---- tokens ----

    // Whitespace (Unicode's too) and comments; false at a byte no token or
    // space starts with.
    void skipSpace() {
        while (m_p < m_end && (byteClass(*m_p) & kSpaceByte)) ++m_p;
        if (m_p < m_end) {
            const char c = *m_p;
            // After ASCII spaces only these bytes can begin more space or a comment, so before
            // most tokens the slower function is not called.
            if (c == '#' || c == '/' || static_cast<unsigned char>(c) >= 0x80) skipSpaceAndComments();
        }
    }

    [[gnu::noinline]] void skipSpaceAndComments() {
        while (m_p < m_end) {
            const char c = *m_p;
            if (isAsciiSpace(c)) {
                ++m_p;
            } else if (c == '#' || (c == '/' && m_end - m_p >= 2 && m_p[1] == '/')) {
                while (m_p < m_end && *m_p != '\n') ++m_p;
            } else if (c == '/' && m_end - m_p >= 2 && m_p[1] == '*') {
                // The end of the text ends an open block comment.
                m_p += 2;
                while (m_p < m_end && !(*m_p == '*' && m_end - m_p >= 2 && m_p[1] == '/')) ++m_p;
                // The search stops on the closing star, and both characters of the closer are
                // passed. Without one it has already reached the end of the text.
                m_p = m_p < m_end ? m_p + 2 : m_end;
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                const char* q = m_p;
                // Decodes from a copy of the position. A character that is no space stays unread,
                // and advance() then finds a byte of no class and sets Fail.
                const uint32_t cp = parsers::utf8Decode(q, m_end);
                if (!parsers::isWhiteSpace(cp) && cp != 0x200B) return;
                m_p = q;
            } else {
                return;
            }
        }
    }

    void advance() {
        skipSpace();
        // The token runs from here to wherever m_p stands after it, the range that tokenText()
        // returns. At the end of the text m_p no longer moves, so further calls keep giving End.
        m_tokenBegin = m_p;
        if (m_p == m_end) {
            m_token = End;
            return;
        }
        const char c = *m_p;
        switch (c) {
        case '{': m_token = BeginObject; ++m_p; return;
        case '}': m_token = EndObject; ++m_p; return;
        case '[': m_token = BeginArray; ++m_p; return;
        case ']': m_token = EndArray; ++m_p; return;
        case ',': m_token = Comma; ++m_p; return;
        case ':': m_token = Colon; ++m_p; return;
        case '"': case '\'': case '`': m_token = text(c) ? Text : Fail; return;
        default: break;
        }
        const uint8_t k = byteClass(c);
        if (k & kWordStart) {
            ++m_p;
            while (m_p < m_end && (byteClass(*m_p) & kWordPart)) ++m_p;
            m_token = Word;
        } else if (k & kNumberStart) {
            // Digits, letters, points and minus signs, and a plus sign
            // after an exponent mark.
            ++m_p;
            while (m_p < m_end) {
                const char d = *m_p;
                // The token's first byte has been passed before the loop, so m_p[-1] always lies
                // within the token.
                if (!((byteClass(d) & kNumberPart) || (d == '+' && (m_p[-1] == 'e' || m_p[-1] == 'E')))) break;
                ++m_p;
            }
            m_token = Number;
        } else {
            m_token = Fail;
        }
    }

    // Past the bytes that stand for themselves in every string: not a
    // delimiter, backslash or line break, and ASCII.
    const char* skipPlain(const char* p) const {
        // Has to name the same bytes as the eight-byte test below. Otherwise it would depend on a
        // byte's distance from the end of the text whether it stops the scan.
        static const auto special = [] {
            std::array<bool, 256> table{};
            for (int c = 0x80; c < 256; ++c) table[static_cast<std::size_t>(c)] = true;
            for (unsigned char c : {'"', '\'', '`', '\\', '\n', '\r'}) table[c] = true;
            return table;
        }();
        // Eight bytes at a time while there are eight, then byte by byte.
        static_assert(std::endian::native == std::endian::little);
        while (m_end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            // Marks bytes beyond ASCII and each of the six special ones. As the lowest mark of
            // every operand is exact, so is the lowest of them all together.
            const uint64_t hits = (word & 0x8080808080808080ull) | bytesEqual(word, '"') | bytesEqual(word, '\'') |
                                  bytesEqual(word, '`') | bytesEqual(word, '\\') | bytesEqual(word, '\n') |
                                  bytesEqual(word, '\r');
            // In a little-endian word the lowest bits hold the first byte. A lowest mark at bit 23
            // gives 23 >> 3 = 2, the third byte.
            if (hits) return p + (std::countr_zero(hits) >> 3);
            p += 8;
        }
        while (p < m_end && !special[static_cast<unsigned char>(*p)]) ++p;
        return p;
    }

    // A string from its delimiter on. Its UTF-8 text is either left in the
    // buffer (m_plainBegin to m_plainEnd) or built in m_text; takeText()
    // gives it either way. Out of line, so that the other tokens' path
    // stays short.
    [[gnu::noinline]] bool text(char quote) {
        // The common case first: plain bytes up to the closing quote, left in
        // the buffer for the caller to take as they are.
        const char* p = skipPlain(m_p + 1);
        if (p < m_end && *p == quote) [[likely]] {
            m_plainBegin = m_p + 1;
            m_plainEnd = p;
            m_p = p + 1;
            return true;
        }
        return escapedText(quote, p);
    }

    // The rest of a string whose plain bytes run from after its delimiter
    // (m_p) up to p, built in m_text.
    [[gnu::noinline]] bool escapedText(char quote, const char* p) {
        // Null tells takeText() and key() that the text is in m_text. It has to be reset here,
        // since an earlier plain string may have left its range behind.
        m_plainBegin = m_plainEnd = nullptr;
        m_text.assign(m_p + 1, p);
        for (;;) {
            // Plain bytes in one piece.
            const char* run = p;
            p = skipPlain(p);
            m_text.append(run, p);
            if (p == m_end) return false;
            const char c = *p;
            if (c == quote) {
                m_p = p + 1;
                return true;
            }
            if (c == '"' || c == '\'' || c == '`') {
                // Another delimiter: a plain byte here.
                m_text += c;
                ++p;
                continue;
            }
            if (c == '\n' || c == '\r') {
                // Line breaks belong to backtick strings only, which drop
                // the carriage returns.
                if (quote != '`') return false;
                if (c == '\n') m_text += '\n';
                ++p;
                continue;
            }
            if (c != '\\') {
                // Beyond ASCII: the character as decoded, malformed bytes as
                // U+FFFD.
                const uint32_t cp = parsers::utf8Decode(p, m_end);
                // utf8Decode() has already moved p past the character, so the loop goes on without
                // stepping p itself.
                appendUtf8(cp);
                continue;
            }
            ++p;
            if (p == m_end) return false;
            const char e = *p;
            if (e == '\r' && m_end - p >= 2 && p[1] == '\n') {
                p += 2;
                continue;
            }
            switch (e) {
            case '\n': break;
            case '"': case '/': case '\\': case '`': m_text += e; break;
            case 'b': m_text += '\b'; break;
            case 'f': m_text += '\f'; break;
            case 'n': m_text += '\n'; break;
            case 'r': m_text += '\r'; break;
            case 't': m_text += '\t'; break;
            case 'u': {
                uint32_t cp = 0;
                // p stands on the u, which together with its four digits makes five bytes.
                if (m_end - p < 5) return false;
                for (int i = 1; i <= 4; ++i) {
                    const int v = hexDigit(p[i]);
                    if (v < 0) return false;
                    cp = cp * 16 + static_cast<uint32_t>(v);
                }
                // p is left on the last digit; the step after the switch passes it.
                p += 4;
                // A character outside the BMP comes as a pair of escapes.
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    uint32_t low = 0;
                    // Seen from the last digit, the partner fills p[1] to p[6]: a backslash, a u
                    // and four digits. A high surrogate without a low one makes the read give up,
                    // and the pull parser reports it.
                    bool paired = m_end - (p + 1) >= 6 && p[1] == '\\' && p[2] == 'u';
                    for (int i = 3; paired && i < 7; ++i) {
                        const int v = hexDigit(p[i]);
                        paired = v >= 0;
                        low = low * 16 + static_cast<uint32_t>(v);
                    }
                    if (!paired || low < 0xDC00 || low > 0xDFFF) return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    p += 6;
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return false;
                }
                appendUtf8(cp);
                break;
            }
            default: return false;
            }
            ++p;
        }
    }

    // Picks the length by range and does not check the value; surrogates from escapes have been
    // turned away before the call. U+20AC takes the three-byte branch and gives E2 82 AC.
    void appendUtf8(uint32_t cp) {
        if (cp < 0x80) {
            m_text += static_cast<char>(cp);
        } else if (cp < 0x800) {
            m_text += static_cast<char>(0xC0 | (cp >> 6));
            m_text += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            m_text += static_cast<char>(0xE0 | (cp >> 12));
            m_text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            m_text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            m_text += static_cast<char>(0xF0 | (cp >> 18));
            m_text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            m_text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            m_text += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    const char* const m_begin;
    const char* m_p;
    const char* const m_end;
    Token m_token = End;
    const char* m_tokenBegin = nullptr;
    std::string m_text;
    const char* m_plainBegin = nullptr;
    const char* m_plainEnd = nullptr;
    std::vector<JsonValue>& m_elements;
    std::vector<JsonMember>& m_members;
    // Indexed by nesting depth, with 0 for no hint. Both tables start empty with each reader, so
    // sizes learnt from one text do not carry over to the next.
    uint32_t m_objectHints[kHintedDepths] = {};
    uint32_t m_arrayHints[kHintedDepths] = {};
};

// The stacks that pending elements and members wait on, kept from one read
// to the next on each thread: a large document then does not grow (and fault
// in) them afresh on every read. What they keep between reads is bounded.
class JsonxScratch {
public:
    JsonxScratch() {
        static thread_local Stacks kept;
        // The kept stacks serve one read at a time. A read that starts while another is under way
        // on the same thread uses the pair inside its own object, so the two never mix their
        // entries.
        m_stacks = kept.busy ? &m_own : &kept;
        m_stacks->busy = true;
    }
    ~JsonxScratch() {
        constexpr std::size_t kKeptBytes = std::size_t{4} << 20;
        // A read that gave up leaves entries behind. clear() destroys them but keeps the memory
        // for the next read; a block above 4 << 20 = 4194304 bytes is then released by swapping it
        // with an empty vector.
        m_stacks->elements.clear();
        m_stacks->members.clear();
        if (m_stacks->elements.capacity() * sizeof(JsonValue) > kKeptBytes) std::vector<JsonValue>().swap(m_stacks->elements);
        if (m_stacks->members.capacity() * sizeof(JsonMember) > kKeptBytes) std::vector<JsonMember>().swap(m_stacks->members);
        m_stacks->busy = false;
    }
    // m_stacks may point at m_own in the same object; a copied pointer would still lead into the
    // original.
    JsonxScratch(const JsonxScratch&) = delete;
    JsonxScratch& operator=(const JsonxScratch&) = delete;

    std::vector<JsonValue>& elements() { return m_stacks->elements; }
    std::vector<JsonMember>& members() { return m_stacks->members; }

private:
    struct Stacks {
        std::vector<JsonValue> elements;
        std::vector<JsonMember> members;
        bool busy = false;
    };
    Stacks m_own;
    Stacks* m_stacks;
};

}  // namespace

parsers::ErrorRecord JsonValue::parse(std::string_view text, JsonValue& value) {
    {
        // The inner block ends before the second attempt, so whatever the direct reader left in
        // result and on the stacks is destroyed before the pull parser builds its own tree.
        JsonValue result;
        JsonxScratch scratch;
        if (JsonxDirectReader(text, scratch.elements(), scratch.members()).read(result)) {
            // Reached only after a complete read, so value never receives part of a tree. Text
            // without any value counts as read, too, and sets value to kind None.
            value = std::move(result);
            return parsers::ErrorRecord();
        }
    }
    return parseByPullParser(text, value);
}

parsers::ErrorRecord JsonDocument::parse(std::string_view text) {
    // Cleared before anything can fail, so after an error the document is empty instead of still
    // holding the members of an earlier text.
    members.clear();
    JsonValue root;
    parsers::ErrorRecord report = JsonValue::parse(text, root);
    if (report.code != 0) return report;
    // A text that holds no value also ends up here: it parses without an error, but its root is of
    // kind None.
    if (root.kind() != JsonValue::Object) {
        report.code = parsers::kNotAnObjectAtRoot;
        report.message = toUtf8(tr("JSON does not specify an object at the document root."));
        return report;
    }
    members = std::move(root.asObject());
    return report;
}

}  // namespace vorn
