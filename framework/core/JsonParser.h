#pragma once
// The character-driven JSON parser: fed one character at a time, it keeps a
// small state and reports what it recognises as events. Its dialect is JSON
// with unquoted keys, comments, hexadecimal integers, a trailing comma in
// objects and at most 64 nested containers. The variant readers, the pull
// reader JsonTokenReader and the container scanner are built on it.

#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>

namespace vorn {

class JsonParser {
public:
    enum Event { StartObject = 0, EndObject = 1, StartArray = 2, EndArray = 3, Key = 4, Value = 5 };
    enum ValueKind { NoValue = 0, StringValue = 1, NumberValue = 2, TrueValue = 3, FalseValue = 4, NullValue = 5 };
    // Why a parse failed.
    enum class Error {
        None,
        UnexpectedCharacter,
        TooDeep,
        UnknownEscape,
        UnpairedSurrogate,
        UnterminatedString,
        UnexpectedEnd,
        Stopped,
    };

    static constexpr int kMaxDepth = 64;

    // depth is the depth before the container opened (start events only).
    using Callback = void (*)(Event event, JsonParser& parser, int depth, void* userData);

    explicit JsonParser(Callback callback = nullptr, void* userData = nullptr, std::size_t tokenLimit = 0);

    // Steps one byte of UTF-8 text; 0 to go on, 1 on error. Once an error is
    // set every later step fails at once.
    int step(unsigned char ch);
    // The end of the input: a pending value completes; a string, key or
    // container left open is an error.
    int finish();

    bool failed() const { return m_error != Error::None; }
    Error error() const { return m_error; }
    // For callbacks: stops the parse at the next character.
    void stop() { fail(Error::Stopped); }

    int depth() const { return m_depth; }
    const std::string& token() const { return m_token; }
    ValueKind valueKind() const { return m_valueKind; }

    // Set by the driver before each character, for callbacks to read.
    std::size_t offset = 0;
    int line = 1;
    int column = 0;

private:
    int process(unsigned char ch);
    int fail(Error error);
    int open(bool array);
    int close(bool array, ValueKind pending);
    int valueEnd(ValueKind pending, unsigned char ch);
    int escape(unsigned char ch, int doneState);
    void raise(Event event, int depth = 0);
    void append(unsigned char ch);
    void appendCodePoint(uint32_t cp);
    bool innermostIsArray() const { return m_depth > 0 && ((m_kinds >> (m_depth - 1)) & 1u) != 0; }

    enum Comment { NoComment, Slash, LineComment, BlockComment, Star };

    int m_state = 0;
    int m_depth = 0;
    uint64_t m_kinds = 0;
    int m_escape = 0;
    uint32_t m_code = 0;
    uint32_t m_highSurrogate = 0;
    Comment m_comment = NoComment;
    Error m_error = Error::None;
    std::string m_token;
    std::size_t m_tokenLimit;
    ValueKind m_valueKind = NoValue;
    Callback m_callback;
    void* m_userData;
};

// The outcome of running a parser over a whole text: at an error, the line
// (from 1) and column (from 0) of the offending character and why.
struct JsonParseResult {
    bool error = false;
    int line = 1;
    int column = 0;
    JsonParser::Error reason = JsonParser::Error::None;
    // The reason as a translated message; empty without an error.
    String message() const;
};

// Steps every character and then the end of input. Wide text is stepped as
// its UTF-8 bytes, one position per character.
JsonParseResult runJsonParser(JsonParser& parser, const char* begin, const char* end);
JsonParseResult runJsonParser(JsonParser& parser, const wchar_t* begin, const wchar_t* end);

// Where the JSON container that starts at begin ends (one past its closing
// bracket), or null when no complete container starts there.
const char* findJsonContainerEnd(const char* begin, const char* end);

// An expect of the pull reader that failed; not logged.
class JsonParserException : public std::runtime_error {
public:
    JsonParserException(const std::string& message, int code, int line, int column)
        : std::runtime_error(message), m_code(code), m_line(line), m_column(column) {}
    int code() const { return m_code; }
    int line() const { return m_line; }
    int column() const { return m_column; }

private:
    int m_code;
    int m_line;
    int m_column;
};

// A pull reader over narrow JSON text, walked token by token. The text must
// end after the last container: no end-of-input step is made. The text is
// not copied and must outlive the reader.
class JsonTokenReader {
public:
    // Token kinds: the parser's events, and End when there is no token.
    static constexpr int End = 6;

    JsonTokenReader(const char* begin, const char* end);
    explicit JsonTokenReader(const std::string& text) : JsonTokenReader(text.data(), text.data() + text.size()) {}
    // The reader would outlive a temporary text.
    explicit JsonTokenReader(std::string&& text) = delete;
    JsonTokenReader(const JsonTokenReader&) = delete;
    JsonTokenReader& operator=(const JsonTokenReader&) = delete;

    // Drops the current token and reads the next; false at the end or after
    // an error.
    bool next();
    int kind() const { return m_queue.empty() ? End : m_queue.front().kind; }
    const std::string& text() const;
    JsonParser::ValueKind valueKind() const {
        return m_queue.empty() ? JsonParser::NoValue : m_queue.front().valueKind;
    }
    const std::string& lastKey() const { return m_lastKey; }

    bool accept(int kind);
    // accept, or the error "expect: unexpected symbol": thrown as
    // JsonParserException in throwing mode, else false.
    bool expect(int kind);
    bool skipValue();
    bool skipObject();
    bool skipArray();

    void setThrowing(bool throwing) { m_throwing = throwing; }
    const std::string& errorText() const { return m_error; }
    // 1 when the parser failed, 0 otherwise.
    int lastResult() const { return m_lastResult; }
    // Of the last character stepped, both counted from 0.
    int line() const { return m_line; }
    int column() const { return m_column; }

private:
    struct Token {
        int kind;
        std::string text;
        JsonParser::ValueKind valueKind;
    };
    static void onEvent(JsonParser::Event event, JsonParser& parser, int depth, void* self);

    const char* m_pos;
    const char* m_end;
    JsonParser m_parser;
    std::deque<Token> m_queue;
    std::string m_error;
    std::string m_lastKey;
    bool m_throwing = true;
    int m_lastResult = 0;
    int m_line = 0;
    int m_column = 0;
};

}  // namespace vorn
