/*
 * Cuts a version pattern into tokens, one for each call of next. Blanks before a token are
 * skipped, then its first character selects a quoted text, a number, an operator or a plain text.
 * At the end of the pattern the token stays Undefined, which starts no term, so the parser stops
 * there.
 */
#include "framework/services/parsers/VersionRangeLexer.h"

#include <string>
#include <vector>

namespace vorn::parsers {

namespace lang_version_range {

std::string_view symbolName(int n) {
    // Indexed by symbol number, so the order must follow the Symbol values. The vector is static
    // because the returned views point into its strings.
    static const std::vector<std::string> names = splitSymbolNames(
        "Undefined, EndInclude, StringLiteral, IntLiteral, Text, LeftParen, RightParen, LOGICAL_BEGIN, And, Or, "
        "LOGICAL_END, COMPARISON_BEGIN, Le, Ge, Eq, Lt, Gt, COMPARISON_END, Not, Optional, Wild, Expression, "
        "VersionMatcher, LAST");
    if (n < 0 || static_cast<std::size_t>(n) >= names.size()) return "Unknown";
    return names[static_cast<std::size_t>(n)];
}

}  // namespace lang_version_range

using namespace lang_version_range;

namespace {

const OperatorTrie& operators() {
    static const OperatorTrie trie{{"(", LeftParen}, {")", RightParen}, {"&", And}, {"|", Or},
                                   {"<=", Le},       {">=", Ge},        {"=", Eq},  {"!", Not},
                                   {"<", Lt},        {">", Gt},         {"?", Optional}, {"*", Wild}};
    return trie;
}

bool isBlank(uint32_t c) { return (c >= 9 && c <= 13) || c == ' '; }
bool isDigitChar(uint32_t c) { return c >= '0' && c <= '9'; }
bool isQuote(uint32_t c) { return c == '\'' || c == '"'; }
// Without the range test the cast could fold a wide code point onto an operator: U+013C would
// become "<" (0x3C).
bool isOperatorChar(uint32_t c) { return c < 0x80 && operators().startsEntry(static_cast<char>(c)); }

}  // namespace

void VersionRangeLexer::next() {
    while (!atEnd() && isBlank(current())) advance();
    beginToken(Undefined);
    if (atEnd()) return;
    const uint32_t c = current();
    if (isQuote(c)) {
        readQuoted(static_cast<char>(c));
    } else if (isDigitChar(c)) {
        mutableToken().symbol = IntLiteral;
        while (!atEnd() && isDigitChar(current())) advance();
    } else if (isOperatorChar(c)) {
        readOperator(operators());
    } else {
        // The first character already passed these tests, so at least one is taken. Blanks inside
        // the run belong to it: "rc 1" gives "rc " and then 1.
        mutableToken().symbol = Text;
        while (!atEnd() && !isDigitChar(current()) && !isOperatorChar(current()) && !isQuote(current())) advance();
    }
    endToken();
}

void VersionRangeLexer::readQuoted(char quote) {
    Token& token = mutableToken();
    // Quoted digits are Text too, so they are compared as characters and not by value.
    token.symbol = Text;
    token.quoted = true;
    advance();
    while (!atEnd()) {
        const uint32_t c = current();
        if (c == static_cast<uint32_t>(quote)) {
            advance();
            return;
        }
        if (c == '\\') {
            advance();
            if (atEnd()) return;
            const uint32_t escaped = current();
            if (escaped == '"' || escaped == '\'' || escaped == '\\')
                takeIntoValue();
            else
                advance();  // an unknown escape stands for nothing
            continue;
        }
        takeIntoValue();
    }
}

bool VersionRangeLexer::expect(Symbol s) {
    if (symbol() == s) {
        next();
        return true;
    }
    // The unexpected token is not consumed, so the parser can go on from it.
    expected(s);
    return false;
}

void VersionRangeLexer::expected(Symbol s) {
    reportExpected<Symbol>(*this, s, symbolName(s), symbolName(symbol()));
}

}  // namespace vorn::parsers
