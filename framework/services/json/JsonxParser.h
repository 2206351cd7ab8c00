#pragma once
// JSONX: the framework's lenient JSON dialect for hand-written files
// (comments, unquoted keys, three string delimiters, optional commas), read
// by a pull parser with one token of lookahead and a small structural layer
// that walks objects and arrays. JsonValue::parse and JsonDocument build
// trees with it.

#include "framework/services/json/JsonValue.h"
#include "framework/services/parsers/ParseError.h"
#include "framework/services/parsers/SourceCursor.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorn::parsers {

namespace lang_jsonx {

enum Symbol : int {
    Undefined = 0,
    EndInclude,
    Comment,
    IntegerLiteral,
    DoubleLiteral,
    StringLiteral,
    Identifier,
    OPERATOR_MIN,
    BeginObject,
    EndObject,
    BeginArray,
    EndArray,
    Comma,
    Colon,
    OPERATOR_MAX,
    KEYWORD_MIN,
    True,
    False,
    Null,
    KEYWORD_MAX,
    Key,
    NumericLiteral,
    StringLiteralOrNumber,
    ObjectOrArray,
    Value,
    LAST,
};

// The symbol's name as messages show it.
const std::string& symbolName(Symbol symbol);

}  // namespace lang_jsonx

// True when the text may be written as an unquoted key: not empty, a letter,
// "_" or "$" first, then those, digits, "-" or ".".
bool isIdentifier(const char* begin, const char* end);

class JsonxParser {
public:
    using Symbol = lang_jsonx::Symbol;

    // Containers nested deeper than this are an error: the trees built from
    // the text are walked recursively.
    static constexpr int kMaxDepth = 512;

    struct Item {
        Symbol symbol = lang_jsonx::Undefined;
        const char* begin = nullptr;
        const char* end = nullptr;
        std::string text;  // UTF-8
    };

    // Reads the UTF-8 text [begin, end), which must outlive the parser.
    // Without a reporter errors are thrown (see setThrowing).
    JsonxParser(const char* begin, const char* end, Reporter* reporter = nullptr, const String& sourceName = String());
    JsonxParser(const JsonxParser&) = delete;
    JsonxParser& operator=(const JsonxParser&) = delete;

    void setThrowing(bool throwing) { m_throwing = throwing; }

    // Reads the first two tokens; the other operations throw
    // std::logic_error before it (next calls it itself).
    void start();
    // One step of a walk over the whole text; the item tells what was read.
    // False at the end or after an error.
    bool next();

    bool acceptKey();
    bool acceptKey(std::string_view name);
    bool acceptValue();
    bool acceptValue(Symbol symbol);
    bool acceptNumber();
    bool acceptNull();
    bool beginObject();
    bool endObject();
    bool beginArray();
    bool endArray();

    bool expectValue();
    bool expectNumber();
    bool expectKey();
    bool expectBeginObject();
    bool expectEndObject();
    bool expectBeginArray();
    bool expectEndArray();

    // Accepts a value, and when it opened a container, everything up to its end.
    bool skipValue();

    // The last accepted item.
    const Item& item() const { return m_item; }
    bool ok() const { return m_ok; }
    int depth() const { return static_cast<int>(m_containers.size()); }
    const ErrorRecord& lastReport() const { return m_lastReport; }
    std::size_t offsetOf(const char* p) const { return static_cast<std::size_t>(p - m_source.begin()); }

    // Records an error at p (the first one stops the parser).
    void reportError(int code, const char* p, std::size_t length, const std::string& utf8Message);
    // The same at the token being examined.
    void reportErrorAtCurrent(int code, const std::string& utf8Message) {
        reportError(code, m_current.begin, static_cast<std::size_t>(m_current.end - m_current.begin), utf8Message);
    }

private:
    struct Token {
        Symbol symbol = lang_jsonx::Undefined;
        const char* begin = nullptr;
        const char* end = nullptr;
        std::string text;
    };

    void requireStarted() const;
    Token tokenize();
    bool skipSpaceAndComments();
    bool readString(Token& token);
    void readWord(Token& token);
    void readNumber(Token& token);
    void appendUtf8(uint32_t cp, std::string& out);
    bool match(Symbol symbol);
    void afterValue();
    bool open(bool array);
    bool close(bool array);
    bool currentIsScalar() const;
    void unexpectedSymbol();
    bool expected(bool done, Symbol expected);
    void syntaxError(const char* p, std::size_t length, const char* message);

    SourceFile m_source;
    SourceCursor m_view;
    Token m_lookahead;
    Token m_current;
    Item m_item;
    bool m_ok = true;
    bool m_started = false;
    bool m_throwing;
    bool m_valueExpected = false;
    bool m_rootDone = false;
    std::vector<bool> m_containers;  // true for an array
    Reporter* m_reporter;
    ErrorRecord m_lastReport;
};

}  // namespace vorn::parsers

namespace vorn {

// A JSON file whose root is an object.
class JsonDocument {
public:
    // Loads the members of the text's root object; errors, including a root
    // that is no object (code 3010), are returned and leave the document
    // empty.
    parsers::ErrorRecord parse(std::string_view text);
    parsers::ErrorRecord parse(const char* begin, const char* end) { return parse(std::string_view(begin, static_cast<std::size_t>(end - begin))); }

    JsonObject members;
};

}  // namespace vorn
