#pragma once
// Tokens of the version-range language: numbers, texts (bare or quoted),
// relations, and, or, not, parentheses, "?" and "*".

#include "framework/services/parsers/Lexer.h"

#include <string_view>

namespace vorn::parsers {

namespace lang_version_range {

enum Symbol : int32_t {
    Undefined,
    EndInclude,
    StringLiteral,
    IntLiteral,
    Text,
    LeftParen,
    RightParen,
    LOGICAL_BEGIN,
    And,
    Or,
    LOGICAL_END,
    COMPARISON_BEGIN,
    Le,
    Ge,
    Eq,
    Lt,
    Gt,
    COMPARISON_END,
    Not,
    Optional,
    Wild,
    Expression,
    VersionMatcher,
    LAST
};

// The name of symbol n as messages show it; "Unknown" outside the enumeration.
std::string_view symbolName(int n);

constexpr bool isComparison(int s) { return s > COMPARISON_BEGIN && s < COMPARISON_END; }

}  // namespace lang_version_range

class VersionRangeLexer : public Lexer {
public:
    VersionRangeLexer(const SourceFile& source, Reporter* reporter) : Lexer(source, reporter) {}

    // Reads the next token; at the end, or once failed, Undefined.
    void next();

    // Consumes the current token when it is s; otherwise records the failed
    // expectation (thrown without a reporter) and returns false.
    bool expect(lang_version_range::Symbol s);
    // Records that s was expected at the current token.
    void expected(lang_version_range::Symbol s);

private:
    void readQuoted(char quote);
};

}  // namespace vorn::parsers
