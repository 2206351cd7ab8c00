#pragma once
// The framework lexer base the language lexers build on: a cursor over one
// source text, the current token (kind, span and value), longest-match operator
// tables, and the failed state that ends reading after the first error.

#include "framework/services/parsers/ParseError.h"
#include "framework/services/parsers/SourceCursor.h"
#include "framework/services/parsers/SourceFiles.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::parsers {

// One token. The span is where it stands in the source; the value holds the
// unescaped content of a quoted literal (empty for other tokens).
struct Token {
    int symbol = 0;
    const char* begin = nullptr;
    const char* end = nullptr;
    std::string value;
    bool quoted = false;     // a quoted literal: it has no characters of its own
    bool multiLine = false;  // a block comment

    std::string_view span() const {
        return begin ? std::string_view(begin, static_cast<std::size_t>(end - begin)) : std::string_view();
    }
    // The characters error messages quote: none for quoted literals.
    std::string_view ownText() const { return quoted ? std::string_view() : span(); }
    // What a parser takes as the token's text.
    std::string_view text() const { return quoted || !value.empty() ? std::string_view(value) : span(); }
};

// Operator texts (ASCII) and their symbols, matched longest first.
class OperatorTrie {
public:
    using Entry = std::pair<const char*, int>;
    OperatorTrie(std::initializer_list<Entry> entries) : OperatorTrie(entries.begin(), entries.end()) {}
    OperatorTrie(const Entry* begin, const Entry* end);

    // The symbol of the longest entry that [p, end) starts with, and its
    // length; -1 (length 0) when none does.
    int match(const char* p, const char* end, std::size_t& length) const;
    // Whether c begins some entry.
    bool startsEntry(char c) const;

private:
    struct Node {
        int symbol = -1;
        std::vector<std::pair<char, uint32_t>> next;
    };
    int child(uint32_t node, char c) const;

    std::vector<Node> m_nodes;
};

// The names of a symbol enumeration from its one name text ("A, B, C").
std::vector<std::string> splitSymbolNames(std::string_view list);

// Reads a number as C's strtoull does from at most the first 63 characters of
// [begin, end): base 16 when they begin with "0x", else base 10 (leading
// white space and a sign are accepted, as that conversion accepts them).
// Returns how many characters were consumed (0: nothing read, value 0).
std::size_t readUnsigned64(const char* begin, const char* end, uint64_t& value);

// A literal's value and how much of it was consumed: the whole literal when
// the conversion reached its end, else the prefix it read.
std::size_t numericLiteral(std::string_view literal, uint64_t& value);

class Lexer {
public:
    // The source must outlive the lexer. Without a reporter errors are only
    // recorded (see failed()); the language decides whether to throw them.
    Lexer(const SourceFile& source, Reporter* reporter);
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;
    virtual ~Lexer() = default;

    const Token& token() const { return m_token; }
    int symbol() const { return m_token.symbol; }
    SourceLocation tokenLocation() const;
    const SourceFile& source() const { return m_source; }
    Reporter* reporter() const { return m_reporter; }

    bool failed() const { return m_failed; }
    const ErrorRecord& firstError() const { return m_firstError; }

    // Records an error: the lexer fails and reads nothing more, and the
    // record goes to the reporter. False when there is no reporter to take it.
    bool fail(const ErrorRecord& record);
    // The same at the current token's position.
    bool fail(int code, const std::string& message);

protected:
    bool atEnd() const { return m_view.currentStart() >= m_source.end(); }
    uint32_t current() const { return atEnd() ? 0 : m_view.current(); }
    const char* here() const { return m_view.currentStart(); }
    const char* end() const { return m_source.end(); }
    // The byte at offset from the current character, 0 past the end.
    char peek(std::size_t offset) const {
        return here() + offset < end() ? here()[offset] : '\0';
    }
    void advance() { m_view.advance(); }
    void advanceTo(const char* p) {
        while (!atEnd() && here() < p) m_view.advance();
    }
    // Appends the current code point to the token's value, then advances.
    void takeIntoValue();

    // Starts a new token at the current character.
    void beginToken(int symbol = 0);
    void endToken() { m_token.end = here(); }
    Token& mutableToken() { return m_token; }

    // Reads the longest operator at the current character into the token;
    // false (nothing read) when none starts here.
    bool readOperator(const OperatorTrie& operators);

    // At a "/": reads a "//" comment (up to the line end) or a "/*" comment
    // (through "*/" or to the end) into the token with the symbol given;
    // false, nothing read, when neither starts here.
    bool readComment(int commentSymbol);
    // At a quote: reads the literal up to the same quote (consumed) or the
    // end into the token's value, with the C escapes \" \' \? \\ \a \b
    // \f \n \r \t \v; a backslash before any other character drops both.
    void readEscapedLiteral(int symbol);

private:
    const SourceFile& m_source;
    SourceCursor m_view;
    Reporter* m_reporter;
    Token m_token;
    bool m_failed = false;
    ErrorRecord m_firstError;
};

// Records a failed expectation with the lexer (code 1001, at the current
// token); with no reporter to take it, it is thrown as ExpectedSymbolError.
template <class Symbol>
void reportExpected(Lexer& lexer, Symbol expected, std::string_view expectedName, std::string_view foundName) {
    const Symbol found = static_cast<Symbol>(lexer.symbol());
    const std::string foundText(lexer.token().ownText());
    ErrorRecord record{kSymbolError, lexer.tokenLocation(), expectedSymbolMessage(expectedName, foundName, foundText)};
    if (!lexer.fail(record)) throw ExpectedSymbolError<Symbol>(record.location, expected, found, foundText);
}

// Adds the UTF-8 form of a code point (U+FFFD for one that has none).
void appendUtf8(std::string& out, uint32_t codePoint);

}  // namespace vorn::parsers
