#pragma once
// The exceptions text readers throw, the reporter that turns records into
// them, and the rule by which a reader without a reporter throws.

#include "framework/core/Exception.h"
#include "framework/services/parsers/ErrorRecord.h"

#include <string>
#include <string_view>

namespace vorn::parsers {

// "Unexpected symbol: <name> "<text>"."
std::string unexpectedSymbolMessage(std::string_view name, std::string_view text);
// "Unexpected symbol: <found> "<text>". Expected <expected>", or
// "Expected <expected>" when no text was found.
std::string expectedSymbolMessage(std::string_view expected, std::string_view found, std::string_view foundText);

// An error of a reader; its text is the record's located message.
class ErrorException : public Exception {
public:
    explicit ErrorException(const ErrorRecord& record);
    ErrorException(const SourceLocation& location, const std::string& message, int32_t code);

    const ErrorRecord& record() const { return m_record; }
    int32_t code() const { return m_record.code; }
    const SourceLocation& location() const { return m_record.location; }

protected:
    // The record as given; the exception's text is shown in its place.
    ErrorException(const ErrorRecord& record, const std::string& shownText);

private:
    ErrorRecord m_record;
};

// Text: located "SyntaxError: " and the message.
class SyntaxError : public ErrorException {
public:
    SyntaxError(const SourceLocation& location, const std::string& message, int32_t code = kSyntaxError);
};

// Text: located "SyntaxError: Illegal Identifier: "<identifier>""; code 3011.
class IllegalIdentifierError : public SyntaxError {
public:
    IllegalIdentifierError(const SourceLocation& location, const std::string& identifier);
    const std::string& identifier() const { return m_identifier; }

private:
    std::string m_identifier;
};

// An include that could not be opened (3000) or read (3001). Text: located
// "including file: "<name>"".
class IncludeError : public ErrorException {
public:
    IncludeError(const SourceLocation& location, int32_t code, const std::string& fileName);
    const std::string& fileName() const { return m_fileName; }

    static std::string messageFor(const std::string& fileName);

private:
    std::string m_fileName;
};

// The name of a language's symbol, found next to the symbol type.
template <class Symbol>
std::string nameOfSymbol(Symbol symbol) {
    return std::string(symbolName(symbol));
}

// Code 1001. Text: located "SyntaxError: Unexpected symbol: <name> "<text>".".
template <class Symbol>
class UnexpectedSymbolError : public SyntaxError {
public:
    UnexpectedSymbolError(const SourceLocation& location, Symbol symbol, const std::string& text)
        : SyntaxError(location, unexpectedSymbolMessage(nameOfSymbol(symbol), text), kSymbolError),
          m_symbol(symbol) {}
    Symbol symbol() const { return m_symbol; }

private:
    Symbol m_symbol;
};

// Code 1001. Text: located "SyntaxError: " and expectedSymbolMessage.
template <class Symbol>
class ExpectedSymbolError : public SyntaxError {
public:
    ExpectedSymbolError(const SourceLocation& location, Symbol expected, Symbol found, std::string foundText)
        : SyntaxError(location, expectedSymbolMessage(nameOfSymbol(expected), nameOfSymbol(found), foundText),
                      kSymbolError),
          m_expected(expected),
          m_symbol(found),
          m_foundText(std::move(foundText)) {}
    Symbol expected() const { return m_expected; }
    // The symbol found where the other was expected, and its text.
    Symbol symbol() const { return m_symbol; }
    const std::string& foundText() const { return m_foundText; }

private:
    Symbol m_expected;
    Symbol m_symbol;
    std::string m_foundText;
};

// What a throwing reporter throws. Text: located "<code name>: <message>".
class ReporterError : public ErrorException {
public:
    explicit ReporterError(const ErrorRecord& record);
};

// Throws ReporterError for every record with a code other than 0 and below
// 4000; lets warnings and code 0 pass.
class ThrowingReporter : public Reporter {
public:
    void report(const ErrorRecord& record) override;
};

// The rule of a reader that has no reporter: code 1000 throws SyntaxError,
// 3011 IllegalIdentifierError (the message being the identifier), any other
// code ErrorException.
[[noreturn]] void throwErrorRecord(const ErrorRecord& record);

}  // namespace vorn::parsers
