#include "framework/services/parsers/VersionRange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::parsers;
namespace vr = vorn::parsers::lang_version_range;

namespace {

class ListReporter : public Reporter {
public:
    void report(const ErrorRecord& record) override { reports.push_back(record); }
    std::vector<ErrorRecord> reports;
};

struct Lexed {
    int symbol;
    std::string text;
};

std::vector<Lexed> lex(const std::string& pattern) {
    const SourceFile source("", pattern.data(), pattern.data() + pattern.size());
    VersionRangeLexer lexer(source, nullptr);
    std::vector<Lexed> tokens;
    for (lexer.next(); lexer.symbol() != vr::Undefined; lexer.next())
        tokens.push_back({lexer.symbol(), std::string(lexer.token().text())});
    return tokens;
}

}  // namespace

TEST(VersionRangeSymbols, NamesFollowTheNameList) {
    EXPECT_EQ(vr::symbolName(vr::Undefined), "Undefined");
    EXPECT_EQ(vr::symbolName(12), "Le");
    EXPECT_EQ(vr::symbolName(16), "Gt");
    EXPECT_EQ(vr::symbolName(vr::VersionMatcher), "VersionMatcher");
    EXPECT_EQ(vr::symbolName(vr::LAST), "LAST");
    EXPECT_EQ(vr::symbolName(24), "Unknown");
    EXPECT_EQ(vr::symbolName(-1), "Unknown");
}

TEST(VersionRangeLexer, TokenRules) {
    struct Case {
        const char* pattern;
        std::vector<Lexed> tokens;
    } cases[] = {
        {"1.2.*", {{vr::IntLiteral, "1"}, {vr::Text, "."}, {vr::IntLiteral, "2"}, {vr::Text, "."}, {vr::Wild, "*"}}},
        {">= 3", {{vr::Ge, ">="}, {vr::IntLiteral, "3"}}},
        {"=<", {{vr::Eq, "="}, {vr::Lt, "<"}}},
        {"==&&", {{vr::Eq, "="}, {vr::Eq, "="}, {vr::And, "&"}, {vr::And, "&"}}},
        {"<=!?|()", {{vr::Le, "<="}, {vr::Not, "!"}, {vr::Optional, "?"}, {vr::Or, "|"},
                     {vr::LeftParen, "("}, {vr::RightParen, ")"}}},
        {"  beta 2", {{vr::Text, "beta "}, {vr::IntLiteral, "2"}}},
        {"a b c |", {{vr::Text, "a b c "}, {vr::Or, "|"}}},
        {"'it\\'s'", {{vr::Text, "it's"}}},
        {"\"say \\\"hi\\\"\"", {{vr::Text, "say \"hi\""}}},
        {"'a\\qb\\\\'", {{vr::Text, "ab\\"}}},
        {"'x'7", {{vr::Text, "x"}, {vr::IntLiteral, "7"}}},
        {"'a'b", {{vr::Text, "a"}, {vr::Text, "b"}}},
        {"'open", {{vr::Text, "open"}}},
        {"0x1A", {{vr::IntLiteral, "0"}, {vr::Text, "x"}, {vr::IntLiteral, "1"}, {vr::Text, "A"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::vector<Lexed> tokens = lex(c.pattern);
        ASSERT_EQ(tokens.size(), c.tokens.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].symbol, c.tokens[i].symbol) << i;
            EXPECT_EQ(tokens[i].text, c.tokens[i].text) << i;
        }
    }
}

TEST(VersionRangeExpr, MatchesVersionsByRelationAndPattern) {
    struct Case {
        const char* pattern;
        std::vector<const char*> matching;
        std::vector<const char*> other;
    } cases[] = {
        {"3.10", {"3.10", "  3.10 \t", "3.010"}, {"3.10.1", "3.1", "", "3.10a"}},
        {">=3.10", {"3.11", "4.0", "3.10"}, {"3.10.1", "3.9"}},
        {">=3.10*", {"3.10.1", "3.10"}, {"3.9"}},
        {"<=3.10", {"3.9", "3.10"}, {"3.10.1", "3.11"}},
        {"<3.10", {"3.9"}, {"3.10", "3.11"}},
        {">3.10", {"3.11"}, {"3.10", "3.10.1"}},
        {"<3.*", {"2.5"}, {"3.5"}},
        {"3.*", {"3.5", "3.", "3.x.y"}, {"4.5", "3"}},
        {"<=3.*", {"3.5", "2.0"}, {"4.0"}},
        {">=3.10 <4", {"3.20", "3.10"}, {"4.0", "3.9"}},
        {"3.10 | 3.11", {"3.10", "3.11"}, {"3.12"}},
        {"!3.10", {"3.11", ""}, {"3.10"}},
        {"!(3.08 | 3.09)", {"3.10"}, {"3.08", "3.09"}},
        {"3.1?", {"3.1a", "3.1."}, {"3.1", "3.12"}},
        {"3.1?*", {"3.1a", "3.1abc.7"}, {"3.1"}},
        {"V3.10", {"V3.10"}, {"v3.10"}},
        {"=26", {"0x1A", "26"}, {"0x1B"}},
        {"0x1A", {}, {"0x1A"}},
        {"'beta 'x", {"beta x"}, {"beta y"}},
        {"1 | 2 3", {"1"}, {"2", "3"}},  // 1 | (2 3)
        {"(1 | 2) 3", {}, {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const VersionRangeExpr expr(c.pattern);
        for (const char* v : c.matching) EXPECT_TRUE(expr.match(v)) << v;
        for (const char* v : c.other) EXPECT_FALSE(expr.match(v)) << v;
    }
}

TEST(VersionRangeExpr, VersionStopsAtNulAndLosesSurroundingBlanks) {
    const VersionRangeExpr expr("3.10");
    EXPECT_TRUE(expr.match(std::string_view(" 3.10\0junk", 10)));
    EXPECT_TRUE(expr.match(std::string_view("\n3.10 \0", 7)));
    EXPECT_FALSE(expr.match(std::string_view("3.1\0" "0", 5)));
}

TEST(VersionRangeExpr, NumbersWiderThan32BitsCompareAsTheLiteralWritten) {
    // The pattern keeps the low 32 bits of its number; the version is read in 64 bits.
    const VersionRangeExpr expr("4294967297");  // 2^32 + 1: kept as 1
    EXPECT_TRUE(expr.match("1"));
    EXPECT_FALSE(expr.match("4294967297"));
}

TEST(VersionRangeExpr, EmptyPatternsMatchNothingWithoutMessages) {
    for (const char* pattern : {"", "   ", "*", "&3", ")", "|"}) {
        SCOPED_TRACE(pattern);
        ListReporter reporter;
        const VersionRangeExpr expr(pattern, &reporter);
        EXPECT_TRUE(reporter.reports.empty());
        EXPECT_TRUE(expr.isEmpty());
        EXPECT_FALSE(expr.match("1"));
        EXPECT_FALSE(expr.match(""));
    }
    EXPECT_FALSE(VersionRangeExpr().match("1"));
}

TEST(VersionRangeExpr, LeftoverTokensAreIgnored) {
    ListReporter reporter;
    const VersionRangeExpr expr("3 )", &reporter);
    EXPECT_TRUE(reporter.reports.empty());
    EXPECT_TRUE(expr.match("3"));
}

TEST(VersionRangeExpr, ReportsSyntaxErrorsWithTextAndPosition) {
    struct Case {
        const char* pattern;
        std::vector<std::string> messages;
        uint32_t column;  // of the first message
        bool stillMatches310;
    } cases[] = {
        {"=*", {"Unexpected symbol: Wild \"*\". Expected VersionMatcher"}, 2, false},
        {"(3.10", {"Expected RightParen"}, 6, true},
        {"1 & (", {"Expected Expression", "Expected Expression"}, 6, false},
        {"1 &", {"Expected Expression"}, 4, false},
        {"1 & )", {"Unexpected symbol: RightParen \")\". Expected Expression"}, 5, false},
        {"!", {"Expected Expression"}, 2, false},
        {">", {"Expected VersionMatcher"}, 2, false},
        {"(3.10 <", {"Expected VersionMatcher", "Expected RightParen"}, 8, true},
        {"3.10\n& >", {"Expected VersionMatcher", "Expected Expression"}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        ListReporter reporter;
        const VersionRangeExpr expr(c.pattern, &reporter);
        ASSERT_EQ(reporter.reports.size(), c.messages.size());
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(reporter.reports[i].code, kSymbolError);
            EXPECT_EQ(reporter.reports[i].message, c.messages[i]);
        }
        const SourceLocation& pos = reporter.reports[0].location;
        EXPECT_EQ(pos.column, c.column);
        EXPECT_EQ(pos.line, std::string(c.pattern).find('\n') == std::string::npos ? 1u : 2u);
        EXPECT_EQ(expr.match("3.10"), c.stillMatches310);
    }
}

TEST(VersionRangeExpr, WithoutReporterTheFirstErrorIsThrown) {
    try {
        VersionRangeExpr expr("=*");
        FAIL() << "no exception";
    } catch (const ExpectedSymbolError<vr::Symbol>& e) {
        EXPECT_EQ(e.symbol(), vr::Wild);
        EXPECT_EQ(e.expected(), vr::VersionMatcher);
        EXPECT_EQ(e.foundText(), "*");
        EXPECT_EQ(e.record().code, kSymbolError);
        EXPECT_EQ(e.record().message, "Unexpected symbol: Wild \"*\". Expected VersionMatcher");
        EXPECT_EQ(e.record().location.column, 2u);
    }
    EXPECT_THROW(VersionRangeExpr("(3"), ExpectedSymbolError<vr::Symbol>);
    EXPECT_NO_THROW(VersionRangeExpr("3 | 4"));
}

TEST(VersionRangeExpr, DeepNestingIsAnErrorNotAStackOverflow) {
    const std::string parens(100000, '(');
    ListReporter reporter;
    const VersionRangeExpr expr(parens + "1", &reporter);
    ASSERT_FALSE(reporter.reports.empty());
    EXPECT_EQ(reporter.reports.front().code, kSyntaxError);
    EXPECT_NE(reporter.reports.front().message.find("nested too deeply"), std::string::npos);
    EXPECT_FALSE(expr.match("1"));
    EXPECT_THROW(VersionRangeExpr(std::string(100000, '!') + "1"), SyntaxError);

    // Nesting within the limit works, and so do long flat chains.
    const int depth = VersionRangeExpr::kMaxDepth;
    EXPECT_TRUE(VersionRangeExpr(std::string(depth, '(') + "1" + std::string(depth, ')')).match("1"));
    std::string chain = "1";
    for (int i = 2; i < 50000; ++i) chain += " | " + std::to_string(i);
    const VersionRangeExpr flat(chain);
    EXPECT_TRUE(flat.match("49999"));
    EXPECT_FALSE(flat.match("50000"));
}

TEST(VersionRangeExpr, CopiesShareTheCompiledPattern) {
    VersionRangeExpr copy;
    {
        const std::string pattern = ">=2";
        const VersionRangeExpr original(pattern);
        copy = original;
    }
    EXPECT_TRUE(copy.match("3"));
    EXPECT_FALSE(copy.match("1"));
}
