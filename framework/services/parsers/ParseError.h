#pragma once
// Error reports of the parsers and the exceptions that carry them.

#include "framework/core/Exception.h"
#include "framework/services/parsers/SourceView.h"

#include <string>

namespace vorn::parsers {

// Codes shared by the parsed languages.
enum ErrorCode : int {
    kSyntaxError = 1000,
    kSymbolError = 1001,
    kNotAnObjectAtRoot = 3010,
    kIllegalIdentifier = 3011,
};

struct Report {
    int code = 0;
    SourcePosition position;
    std::string message;  // UTF-8
};

// Receives every report a parser makes.
class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void report(const Report& report) = 0;
};

// The text is the message, preceded by "name (line,column): " when the
// position has a line and a column.
class ErrorException : public Exception {
public:
    explicit ErrorException(const Report& report);
    ErrorException(const SourcePosition& position, const String& message);
    const Report& report() const { return m_report; }

private:
    Report m_report;
};

class SyntaxError : public ErrorException {
public:
    explicit SyntaxError(const Report& report) : ErrorException(report) {}
};

class IllegalIdentifierError : public ErrorException {
public:
    explicit IllegalIdentifierError(const Report& report) : ErrorException(report) {}
};

template <class Symbol>
class UnexpectedSymbolError : public SyntaxError {
public:
    UnexpectedSymbolError(const Report& report, Symbol symbol) : SyntaxError(report), m_symbol(symbol) {}
    Symbol symbol() const { return m_symbol; }

private:
    Symbol m_symbol;
};

template <class Symbol>
class ExpectedSymbolError : public SyntaxError {
public:
    ExpectedSymbolError(const Report& report, Symbol symbol, Symbol expected, std::string foundText = {})
        : SyntaxError(report), m_symbol(symbol), m_expected(expected), m_foundText(std::move(foundText)) {}
    // The symbol found where another was expected.
    Symbol symbol() const { return m_symbol; }
    Symbol expected() const { return m_expected; }
    // The text of the token found; empty in errors made by the parser itself.
    const std::string& foundText() const { return m_foundText; }

private:
    Symbol m_symbol;
    Symbol m_expected;
    std::string m_foundText;
};

}  // namespace vorn::parsers
