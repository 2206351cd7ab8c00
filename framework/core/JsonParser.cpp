/*
 * Reads JSON one byte at a time through a state machine that reports containers, keys and values
 * to a callback. step() filters out comments and hands the rest to process(), which moves m_state
 * and gathers text in m_token. A number or literal ends only at the character after it, so
 * finish() supplies an artificial end for the last one. The run functions feed whole buffers and
 * track positions, while JsonTokenReader turns the flow around: its callback queues tokens and
 * next() feeds bytes until one arrives.
 */
#include "framework/core/JsonParser.h"

#include "framework/core/Translator.h"
#include "framework/core/SourceText.h"

#include <vector>

namespace vorn {

namespace {

// The numeric order matters: inQuotedText() tests the range from KeyStart to InKey, so a state
// numbered 7 to 10 is treated as lying inside a key or string.
enum State {
    ExpectRoot = 0,
    ExpectElement = 1,
    ExpectValue = 2,
    AfterValue = 3,
    ExpectFirstKey = 4,
    ExpectKey = 5,
    KeyStart = 7,
    KeyEscape = 8,
    StringEscape = 9,
    InKey = 10,
    AfterKey = 11,
    BareKey = 12,
    Minus = 13,
    Zero = 14,
    Integer = 15,
    Fraction = 16,
    ExponentMark = 17,
    Exponent = 18,
    Hex = 19,
    StringStart = 20,
    InString = 21,
    // Each literal state is named after the letters already read: TRU waits for the final e, TRUE_
    // for the character that ends the word.
    T = 22, TR = 23, TRU = 24, TRUE_ = 25,
    F = 26, FA = 27, FAL = 28, FALS = 29, FALSE_ = 30,
    N = 31, NU = 32, NUL = 33, NULL_ = 34,
    // A number's exponent sign and "0x", each still waiting for its first
    // digit: a number cut short there is no number.
    ExponentSign = 35,
    HexMark = 36,
};

bool isWhite(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isAsciiHex(unsigned char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hexDigit(unsigned char c) {
    if (isAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // a character that is no digit counts as 0
}
bool inQuotedText(int state) { return (state >= KeyStart && state <= InKey) || state == StringStart || state == InString; }

}  // namespace

JsonParser::JsonParser(Callback callback, void* userData, std::size_t tokenLimit)
    : m_tokenLimit(tokenLimit), m_callback(callback), m_userData(userData) {}

int JsonParser::fail(Error error) {
    // The first error is kept, so a later failure cannot hide the original cause.
    if (m_error == Error::None) m_error = error;
    return 1;
}

void JsonParser::raise(Event event, int depth) {
    if (m_callback) m_callback(event, *this, depth, m_userData);
}

void JsonParser::append(unsigned char ch) {
    // Bytes past the limit are dropped without an error and parsing goes on with a shortened
    // token. A limit of 0 means none.
    if (m_tokenLimit == 0 || m_token.size() < m_tokenLimit) m_token.push_back(static_cast<char>(ch));
}

void JsonParser::appendCodePoint(uint32_t cp) {
    std::vector<char> bytes;
    parsers::utf8Encode(cp, bytes);
    for (char b : bytes) append(static_cast<unsigned char>(b));
}

int JsonParser::step(unsigned char ch) {
    if (failed()) return 1;
    // Comments are looked for only outside quotes, so the string "a//b" keeps its slashes.
    if (!inQuotedText(m_state)) {
        switch (m_comment) {
        case NoComment:
            if (ch == '/') {
                m_comment = Slash;
                return 0;
            }
            break;
        case Slash:
            if (ch == '/') {
                m_comment = LineComment;
                return 0;
            }
            if (ch == '*') {
                m_comment = BlockComment;
                // The comment separates the tokens around it.
                return process(' ');
            }
            m_comment = NoComment;
            // The held-back slash opened no comment. No state outside quotes accepts one, so
            // process() rejects it here.
            if (process('/')) return 1;
            break;
        case LineComment:
            if (ch == '\r' || ch == '\n') m_comment = NoComment;
            return 0;
        case BlockComment:
            if (ch == '*') m_comment = Star;
            return 0;
        case Star:
            m_comment = ch == '/' ? NoComment : ch == '*' ? Star : BlockComment;
            return 0;
        }
    }
    return process(ch);
}

int JsonParser::finish() {
    if (failed()) return 1;
    if (m_comment == Slash) {
        m_comment = NoComment;
        if (process('/')) return 1;
    }
    m_comment = NoComment;
    if (inQuotedText(m_state) || m_state == KeyEscape || m_state == StringEscape) return fail(Error::UnterminatedString);
    // The zero byte stands for the end of input and completes a pending number or literal, such as
    // a text that is just 12. A state that still waits for something rejects it, and that
    // rejection is renamed to UnexpectedEnd; empty input ends this way.
    if (process('\0')) {
        if (m_error == Error::UnexpectedCharacter) m_error = Error::UnexpectedEnd;
        return 1;
    }
    // The text [1 gets this far: the zero byte completes the 1, and only the open array shows that
    // the input was cut short.
    if (m_depth != 0) return fail(Error::UnexpectedEnd);
    return failed() ? 1 : 0;
}

// m_kinds holds one bit per nesting level, set for an array and clear for an object, with the root
// container in bit 0. Its 64 bits bound the depth: kMaxDepth must not exceed 64, or the shift
// would be undefined.
int JsonParser::open(bool array) {
    if (m_depth >= kMaxDepth) return fail(Error::TooDeep);
    if (array)
        m_kinds |= uint64_t(1) << m_depth;
    else
        m_kinds &= ~(uint64_t(1) << m_depth);
    // ExpectValue lets a closing bracket follow at once, which is what makes [] valid.
    m_state = array ? ExpectValue : ExpectFirstKey;
    // The callback gets the depth outside the new container, 0 for the root, although m_depth
    // already includes it when the callback runs.
    const int before = m_depth++;
    raise(array ? StartArray : StartObject, before);
    return 0;
}

// Ends the innermost container if its kind matches the bracket. A number or literal that ran right
// up to the bracket comes in as pending and is reported before the end event: in [12] the closing
// bracket raises Value, then EndArray.
int JsonParser::close(bool array, ValueKind pending) {
    if (m_depth == 0 || innermostIsArray() != array) return fail(Error::UnexpectedCharacter);
    if (pending != NoValue) {
        m_valueKind = pending;
        raise(Value);
    }
    --m_depth;
    m_state = AfterValue;
    raise(array ? EndArray : EndObject);
    return 0;
}

// Handles the character after a value, which both ends the value and acts as a delimiter. Numbers
// and literals pass their kind as pending because nothing has reported them yet; NoValue means the
// value was already reported or there is none. The zero byte comes from finish().
int JsonParser::valueEnd(ValueKind pending, unsigned char ch) {
    if (isWhite(ch) || ch == '\0') {
        if (pending != NoValue) {
            m_valueKind = pending;
            raise(Value);
        }
        m_state = AfterValue;
        return 0;
    }
    if (ch == ',') {
        if (pending != NoValue) {
            m_valueKind = pending;
            raise(Value);
        }
        // ExpectElement refuses a closing bracket, so [1,] fails, whereas ExpectKey accepts a
        // closing brace, so {"a":1,} passes.
        m_state = innermostIsArray() ? ExpectElement : ExpectKey;
        return 0;
    }
    if (ch == ']' || ch == '}') return close(ch == ']', pending);
    return fail(Error::UnexpectedCharacter);
}

// Works through an escape one character per call, with m_escape as the position: 0 is the
// character after the backslash, 1 to 4 are the hex digits, and 6 and 7 await the backslash and
// the u of a low surrogate. doneState is the key or string state to return to.
int JsonParser::escape(unsigned char ch, int doneState) {
    if (m_escape == 0) {
        unsigned char out = 0;
        switch (ch) {
        case 'u': m_escape = 1; m_code = 0; return 0;
        case '"': out = '"'; break;
        case '/': out = '/'; break;
        case '\\': out = '\\'; break;
        case 'b': out = 8; break;
        case 'f': out = 12; break;
        case 'n': out = 10; break;
        case 'r': out = 13; break;
        case 't': out = 9; break;
        default: return fail(Error::UnknownEscape);
        }
        append(out);
        m_state = doneState;
        return 0;
    }
    if (m_escape >= 1 && m_escape <= 4) {
        m_code = m_code * 16 + static_cast<uint32_t>(hexDigit(ch));
        if (++m_escape <= 4) return 0;
        const uint32_t unit = m_code;
        if (m_highSurrogate != 0) {
            // Characters outside the BMP come as a pair of \u escapes.
            if (unit < 0xDC00 || unit > 0xDFFF) return fail(Error::UnpairedSurrogate);
            appendCodePoint(0x10000 + ((m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
            m_highSurrogate = 0;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            m_highSurrogate = unit;
            m_escape = 6;
            return 0;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return fail(Error::UnpairedSurrogate);
        } else {
            appendCodePoint(unit);
        }
        m_state = doneState;
        return 0;
    }
    if (m_escape == 6) {
        if (ch != '\\') return fail(Error::UnpairedSurrogate);
        m_escape = 7;
        return 0;
    }
    // m_escape == 7: the "u" of the low surrogate's escape.
    if (ch != 'u') return fail(Error::UnpairedSurrogate);
    m_escape = 1;
    m_code = 0;
    return 0;
}

// Advances the state machine by one character that is not part of a comment. It returns 0 to go on
// and 1 on failure; leaving the switch by break is also a failure.
int JsonParser::process(unsigned char ch) {
    switch (m_state) {
    case ExpectRoot:
    case ExpectElement:
    case ExpectValue:
        if (m_state == ExpectElement && ch == ']') return fail(Error::UnexpectedCharacter);
        // Clearing at the start of a value, not at its end, keeps the text readable during the
        // value's event. Literals append nothing, so their token is empty and only the value kind
        // tells them apart.
        m_token.clear();
        if (ch == '"') {
            m_state = StringStart;
        } else if (ch == '-') {
            m_state = Minus;
            append(ch);
        } else if (ch == '0') {
            m_state = Zero;
            append(ch);
        } else if (ch >= '1' && ch <= '9') {
            m_state = Integer;
            append(ch);
        } else if (ch == '[') {
            return open(true);
        } else if (ch == ']') {
            return close(true, NoValue);
        } else if (ch == 't') {
            m_state = T;
        } else if (ch == 'f') {
            m_state = F;
        } else if (ch == 'n') {
            m_state = N;
        } else if (ch == '{') {
            return open(false);
        } else if (!isWhite(ch)) {
            return fail(Error::UnexpectedCharacter);
        }
        return 0;
    case AfterValue:
        if (isWhite(ch)) return 0;
        return valueEnd(NoValue, ch);
    case ExpectFirstKey:
    case ExpectKey:
        if (ch == '}') return valueEnd(NoValue, ch);
        if (ch == '"') {
            m_state = KeyStart;
            return 0;
        }
        if (isWhite(ch)) return 0;
        // Keys may go without quotes if they start with a letter or underscore, as in {a_1: 2}.
        // This character is already part of the key, so it is stored at once.
        if (isAsciiLetter(ch) || ch == '_') {
            m_token.clear();
            append(ch);
            m_state = BareKey;
            return 0;
        }
        return fail(Error::UnexpectedCharacter);
    case KeyStart:
        // The opening quote is already consumed, so this character is either the key's first or
        // the quote closing an empty key. InKey has to handle it, hence the fall through.
        m_token.clear();
        m_state = InKey;
        [[fallthrough]];
    case InKey:
        if (ch == '"') {
            raise(Key);
            m_state = AfterKey;
        } else if (ch == '\\') {
            m_escape = 0;
            m_state = KeyEscape;
        } else {
            append(ch);
        }
        return 0;
    case KeyEscape: return escape(ch, InKey);
    case StringEscape: return escape(ch, InString);
    case AfterKey:
        if (ch == ':') {
            m_state = ExpectValue;
            return 0;
        }
        if (isWhite(ch)) return 0;
        return fail(Error::UnexpectedCharacter);
    case BareKey:
        if (isAsciiLetter(ch) || isAsciiDigit(ch) || ch == '_') {
            append(ch);
        } else if (ch == ':') {
            raise(Key);
            m_state = ExpectValue;
        } else if (isWhite(ch)) {
            raise(Key);
            m_state = AfterKey;
        } else {
            return fail(Error::UnexpectedCharacter);
        }
        return 0;
    case Minus:
        if (ch == '0') {
            m_state = Zero;
        } else if (ch >= '1' && ch <= '9') {
            m_state = Integer;
        } else {
            return fail(Error::UnexpectedCharacter);
        }
        append(ch);
        return 0;
    // A second digit is not accepted after a leading zero, so 012 fails at the 1. Minus leads here
    // too, which lets -0x1F through; the x must be lower case.
    case Zero:
        if (ch == '.') {
            m_state = Fraction;
        } else if (ch == 'x') {
            m_state = HexMark;
        } else if (ch == 'e' || ch == 'E') {
            // An exponent needs no fraction before it: 0e5, 1E-5.
            m_state = ExponentMark;
        } else {
            return valueEnd(NumberValue, ch);
        }
        append(ch);
        return 0;
    case Integer:
        if (ch == '.')
            m_state = Fraction;
        else if (ch == 'e' || ch == 'E')
            m_state = ExponentMark;
        else if (!isAsciiDigit(ch))
            return valueEnd(NumberValue, ch);
        append(ch);
        return 0;
    // No digit is required after the point: 1. followed by a comma is reported as a number with
    // the text "1.".
    case Fraction:
        if (ch == 'e' || ch == 'E')
            m_state = ExponentMark;
        else if (!isAsciiDigit(ch))
            return valueEnd(NumberValue, ch);
        append(ch);
        return 0;
    case ExponentMark:
        if (ch != '+' && ch != '-' && !isAsciiDigit(ch)) return fail(Error::UnexpectedCharacter);
        m_state = isAsciiDigit(ch) ? Exponent : ExponentSign;
        append(ch);
        return 0;
    case ExponentSign:
        if (!isAsciiDigit(ch)) return fail(Error::UnexpectedCharacter);
        m_state = Exponent;
        append(ch);
        return 0;
    case HexMark:
        if (!isAsciiHex(ch)) return fail(Error::UnexpectedCharacter);
        m_state = Hex;
        append(ch);
        return 0;
    case Exponent:
        if (isWhite(ch) || ch == '\0' || ch == ',' || ch == ']' || ch == '}') return valueEnd(NumberValue, ch);
        if (!isAsciiDigit(ch)) return fail(Error::UnexpectedCharacter);
        append(ch);
        return 0;
    case Hex:
        if (!isAsciiHex(ch)) return valueEnd(NumberValue, ch);
        append(ch);
        return 0;
    case StringStart:
        m_token.clear();
        m_state = InString;
        [[fallthrough]];
    case InString:
        if (ch == '"') {
            // A string ends at its own quote, so its value is reported here; valueEnd() later sees
            // the delimiter with NoValue and does not report it twice.
            m_valueKind = StringValue;
            raise(Value);
            m_state = AfterValue;
        } else if (ch == '\\') {
            m_escape = 0;
            m_state = StringEscape;
        } else {
            append(ch);
        }
        return 0;
    case T: if (ch != 'r') break; m_state = TR; return 0;
    case TR: if (ch != 'u') break; m_state = TRU; return 0;
    case TRU: if (ch != 'e') break; m_state = TRUE_; return 0;
    case TRUE_: return valueEnd(TrueValue, ch);
    case F: if (ch != 'a') break; m_state = FA; return 0;
    case FA: if (ch != 'l') break; m_state = FAL; return 0;
    case FAL: if (ch != 's') break; m_state = FALS; return 0;
    case FALS: if (ch != 'e') break; m_state = FALSE_; return 0;
    case FALSE_: return valueEnd(FalseValue, ch);
    case N: if (ch != 'u') break; m_state = NU; return 0;
    case NU: if (ch != 'l') break; m_state = NUL; return 0;
    case NUL: if (ch != 'l') break; m_state = NULL_; return 0;
    case NULL_: return valueEnd(NullValue, ch);
    default: break;
    }
    return fail(Error::UnexpectedCharacter);
}

// ---- drivers -------------------------------------------------------------

String JsonParseResult::message() const {
    switch (reason) {
    case JsonParser::Error::None: return String();
    case JsonParser::Error::UnexpectedCharacter: return tr("Unexpected character");
    case JsonParser::Error::TooDeep: return tr("JSON nesting deeper than 64 levels");
    case JsonParser::Error::UnknownEscape: return tr("Unknown escape sequence");
    case JsonParser::Error::UnpairedSurrogate: return tr("Unpaired UTF-16 surrogate in \\u escape");
    case JsonParser::Error::UnterminatedString: return tr("Unterminated string");
    case JsonParser::Error::UnexpectedEnd: return tr("Unexpected end of input");
    case JsonParser::Error::Stopped: return tr("Unexpected content after the root value");
    }
    return String();
}

namespace {

// Lines count from 1, columns from 0 in characters: UTF-8 continuation
// bytes and carriage returns do not move the column.
void advancePosition(JsonParseResult& at, unsigned char ch) {
    if (ch == '\n') {
        ++at.line;
        at.column = 0;
    } else if (ch != '\r' && (ch & 0xC0) != 0x80) {
        ++at.column;
    }
}

// Moves the parser's position to the end of the input before finish(), because finishing can still
// raise the last value, and its callback may read that position.
JsonParseResult finishRun(JsonParser& parser, JsonParseResult at, std::size_t offset) {
    parser.offset = offset;
    parser.line = at.line;
    parser.column = at.column;
    if (parser.finish() != 0) {
        at.error = true;
        at.reason = parser.error();
    }
    return at;
}

}  // namespace

// The position is set before each step, so a callback sees the character that triggered the event:
// for a number, the one after its last digit. On failure the result is returned before advancing
// and so points at the offending character.
JsonParseResult runJsonParser(JsonParser& parser, const char* begin, const char* end) {
    JsonParseResult at;
    for (const char* p = begin; p < end; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        parser.offset = static_cast<std::size_t>(p - begin);
        parser.line = at.line;
        parser.column = at.column;
        if (parser.step(ch) != 0) {
            at.error = true;
            at.reason = parser.error();
            return at;
        }
        advancePosition(at, ch);
    }
    return finishRun(parser, at, static_cast<std::size_t>(end - begin));
}

// Treats each wchar_t as a whole code point and feeds its UTF-8 bytes to the parser. Offsets count
// wide characters here, not bytes, and all bytes of one character share one position.
JsonParseResult runJsonParser(JsonParser& parser, const wchar_t* begin, const wchar_t* end) {
    JsonParseResult at;
    std::vector<char> bytes;
    for (const wchar_t* p = begin; p < end; ++p) {
        uint32_t cp = static_cast<uint32_t>(*p);
        bytes.clear();
        if (cp < 0x80) {
            bytes.push_back(static_cast<char>(cp));
        } else {
            // Surrogates and values beyond Unicode have no valid UTF-8 form, so the replacement
            // character goes in instead.
            if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
            parsers::utf8Encode(cp, bytes);
        }
        parser.offset = static_cast<std::size_t>(p - begin);
        parser.line = at.line;
        parser.column = at.column;
        for (char b : bytes) {
            if (parser.step(static_cast<unsigned char>(b)) != 0) {
                at.error = true;
                at.reason = parser.error();
                return at;
            }
        }
        if (cp == '\n') {
            ++at.line;
            at.column = 0;
        } else if (cp != '\r') {
            ++at.column;
        }
    }
    return finishRun(parser, at, static_cast<std::size_t>(end - begin));
}

// Returns the position just past the bracket that closes the container starting at begin: for "[1]
// x" that is begin + 3. The result is null if the text is malformed or ends before the container
// does.
const char* findJsonContainerEnd(const char* begin, const char* end) {
    // Token texts are not needed to find the end: a small bounded buffer.
    JsonParser parser(nullptr, nullptr, 127);
    for (const char* p = begin; p < end; ++p) {
        if (parser.step(static_cast<unsigned char>(*p)) != 0) return nullptr;
        // Depth 0 after the very first character means begin is not on an opening bracket; leading
        // white space counts as that too. From then on, the first return to 0 is the matching
        // close.
        if (parser.depth() == 0) return p == begin ? nullptr : p + 1;
    }
    return nullptr;
}

// ---- pull reader ---------------------------------------------------------

JsonTokenReader::JsonTokenReader(const char* begin, const char* end)
    : m_pos(begin), m_end(end), m_parser(&JsonTokenReader::onEvent, this) {}

// One character can raise two events, as the bracket in [5] does with Value and EndArray, so
// tokens are queued. Each keeps its own text, because the parser reuses its buffer. m_lastKey
// survives after the key's token is popped.
void JsonTokenReader::onEvent(JsonParser::Event event, JsonParser& parser, int, void* self) {
    auto* reader = static_cast<JsonTokenReader*>(self);
    reader->m_queue.push_back(Token{static_cast<int>(event), parser.token(), parser.valueKind()});
    if (event == JsonParser::Key) reader->m_lastKey = parser.token();
}

const std::string& JsonTokenReader::text() const {
    static const std::string none;
    return m_queue.empty() ? none : m_queue.front().text;
}

// Drops the current token and makes the next one current, feeding the parser only when the queue
// has run dry. False means the input ended or the parser failed; after a failure every further
// call returns false too. m_column counts bytes here, unlike advancePosition(), which skips UTF-8
// continuation bytes.
bool JsonTokenReader::next() {
    if (!m_queue.empty()) m_queue.pop_front();
    if (m_lastResult != 0) {
        m_queue.clear();
        return false;
    }
    while (m_queue.empty()) {
        if (m_pos >= m_end) return false;
        const unsigned char ch = static_cast<unsigned char>(*m_pos++);
        if (ch == '\n') {
            ++m_line;
            m_column = 0;
        } else if (ch != '\r') {
            ++m_column;
        }
        if (m_parser.step(ch) != 0) {
            m_lastResult = 1;
            m_queue.clear();
            return false;
        }
    }
    return true;
}

// True says that the current token matched and was consumed, even if next() then found no further
// token. On a mismatch nothing moves, so callers can try one kind after another.
bool JsonTokenReader::accept(int k) {
    if (kind() != k) return false;
    next();
    return true;
}

// Like accept(), but a mismatch is an error: the first message is kept in m_error, and an
// exception follows only when m_throwing is set.
bool JsonTokenReader::expect(int k) {
    if (accept(k)) return true;
    if (m_error.empty()) m_error = "expect: unexpected symbol";
    if (m_throwing) throw JsonParserException("expect: unexpected symbol", m_lastResult, m_line, m_column);
    return false;
}

// Skips one complete value, recursing through nested containers. The parser's depth limit bounds
// the recursion. For [1,{"a":2}] it consumes everything through the outer EndArray.
bool JsonTokenReader::skipValue() {
    if (accept(JsonParser::StartObject)) return skipObject();
    if (accept(JsonParser::StartArray)) return skipArray();
    return expect(JsonParser::Value);
}

// Expects StartObject to be consumed already; each key is followed by exactly one value to skip.
bool JsonTokenReader::skipObject() {
    while (accept(JsonParser::Key))
        if (!skipValue()) return false;
    return expect(JsonParser::EndObject);
}

bool JsonTokenReader::skipArray() {
    // Input that runs out cannot loop here: with no token left, skipValue() fails in expect() and
    // ends the loop.
    while (!accept(JsonParser::EndArray))
        if (!skipValue()) return false;
    return true;
}

}  // namespace vorn
