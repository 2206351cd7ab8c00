/*
 * Feeds short texts to the formula lexer and the C definition lexer and compares the token lists
 * they give. The helper lexAll drives either lexer to its end symbol and returns symbol and text
 * pairs, while a ListReporter collects the errors for the tests that look at them. Many expected
 * symbols are plain numbers, so the tests also pin the order of the enumerations. The remaining
 * tests cover numeric literals, the wording of expectation errors and the block-wise growth of
 * NodePool.
 */
#include "framework/services/parsers/DefinitionLexer.h"
#include "framework/services/parsers/FormulaLexer.h"
#include "framework/services/parsers/NodePool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn::parsers;
namespace fa = vorn::parsers::lang_formula_a2l;
namespace lc = vorn::parsers::lang_c;

namespace {

// Stores the records instead of throwing, so a test can look at what was reported after lexing has
// gone on.
class ListReporter : public Reporter {
public:
    void report(const ErrorRecord& record) override { reports.push_back(record); }
    std::vector<ErrorRecord> reports;
};

struct Lexed {
    int symbol;
    std::string text;
    bool operator==(const Lexed& o) const { return symbol == o.symbol && text == o.text; }
};

// GoogleTest finds this operator by argument type and uses it to print token lists when a
// comparison fails.
std::ostream& operator<<(std::ostream& os, const Lexed& t) { return os << t.symbol << ":'" << t.text << "'"; }

// Collects tokens until the end symbol comes with an empty source range. The symbol alone is not
// enough: the formula lexer also gives Undefined for characters it does not know, such as a single
// "=", and those tokens must stay in the list.
template <class LexerT>
std::vector<Lexed> lexAll(const std::string& text, int endSymbol, ListReporter* reporter = nullptr) {
    const SourceFile source("f", text.data(), text.data() + text.size());
    LexerT lexer(source, reporter);
    std::vector<Lexed> tokens;
    // The bound ends the loop even if a lexer stops moving forward. It exceeds one token per
    // character because tokens without text, such as PreprocessorEnd, count too: "1.2.3" allows 14
    // calls.
    for (std::size_t guard = 0; guard < 2 * text.size() + 4; ++guard) {
        lexer.next();
        const Token& t = lexer.token();
        if (t.symbol == endSymbol && t.begin == t.end) break;
        // The text is copied into a string of its own, since the lexer and the source end with
        // this function.
        tokens.push_back({t.symbol, std::string(t.text())});
    }
    return tokens;
}

}  // namespace

// A symbol inserted into the enumeration shifts the values after it, and these fixed numbers then
// fail. LAST still has a name; the value after it is "Unknown".
TEST(FormulaLexer, SymbolNamesFollowTheNameList) {
    EXPECT_EQ(fa::symbolName(fa::Sysc), "Sysc");
    EXPECT_EQ(fa::Sysc, 36);
    EXPECT_EQ(fa::FunctionCall, 43);
    EXPECT_EQ(fa::Number, 48);
    EXPECT_EQ(fa::Jump, 52);
    EXPECT_EQ(fa::symbolName(53), "LAST");
    EXPECT_EQ(fa::symbolName(54), "Unknown");
}

// X followed by nothing but digits is an input variable, so "X12" is one and "Xa" is not. In
// "0x1e+5" the e is a hex digit and not an exponent, which leaves the plus as an operator.
// Operators take the longest match, so "<<=" splits into "<<" and an unknown "=". Escapes are
// already decoded in the token text, and "\x" adds nothing to it.
TEST(FormulaLexer, TokenRules) {
    struct Case {
        const char* text;
        std::vector<Lexed> tokens;
    } cases[] = {
        {"X12 X Xa X0x1", {{fa::InputVariable, "X12"}, {fa::InputVariable, "X"}, {fa::Identifier, "Xa"},
                           {fa::Identifier, "X0x1"}}},
        {"0x1F 0X1f 1e3 1.5E-2 42", {{fa::IntLiteral, "0x1F"}, {fa::IntLiteral, "0X1f"}, {fa::DoubleLiteral, "1e3"},
                                     {fa::DoubleLiteral, "1.5E-2"}, {fa::IntLiteral, "42"}}},
        {"1.2.3", {{fa::DoubleLiteral, "1.2"}, {fa::Undefined, "."}, {fa::IntLiteral, "3"}}},
        {"0x1e+5", {{fa::IntLiteral, "0x1e"}, {fa::Plus, "+"}, {fa::IntLiteral, "5"}}},
        {"table tables map(", {{fa::TableReference, "table"}, {fa::Identifier, "tables"},
                               {fa::MapReference, "map"}, {fa::LeftParen, "("}}},
        {"a=b==c", {{fa::Identifier, "a"}, {fa::Undefined, "="}, {fa::Identifier, "b"}, {fa::EqOp, "=="},
                    {fa::Identifier, "c"}}},
        {"<<=>>!=&&||?:,%^|~", {{fa::ShiftLeft, "<<"}, {fa::Undefined, "="}, {fa::ShiftRight, ">>"}, {fa::NeOp, "!="},
                               {fa::LogicalAnd, "&&"}, {fa::LogicalOr, "||"}, {fa::Question, "?"},
                               {fa::Colon, ":"}, {fa::Comma, ","}, {fa::Percent, "%"}, {fa::Xor, "^"},
                               {fa::BitOr, "|"}, {fa::Undefined, "~"}}},
        {"1/2 // rest\n/* a\nb */3", {{fa::IntLiteral, "1"}, {fa::Slash, "/"}, {fa::IntLiteral, "2"},
                                       {fa::Comment, "// rest"}, {fa::Comment, "/* a\nb */"}, {fa::IntLiteral, "3"}}},
        {"'a\\tb\\x' \"q\\\"\\?\"", {{fa::StringLiteral, "a\tb"}, {fa::StringLiteral, "q\"?"}}},
        {"\"open", {{fa::StringLiteral, "open"}}},
        {"/* never closed", {{fa::Comment, "/* never closed"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ListReporter reporter;
        EXPECT_EQ(lexAll<FormulaLexer>(c.text, fa::Undefined, &reporter), c.tokens);
        // Unknown characters, an unclosed string and an unclosed comment yield tokens without any
        // report.
        EXPECT_TRUE(reporter.reports.empty());
    }
}

TEST(FormulaLexer, LetterInsideANumberIsReportedAndEndsReading) {
    ListReporter reporter;
    const std::string text = "1 + 12ab";
    const std::vector<Lexed> tokens = lexAll<FormulaLexer>(text, fa::Undefined, &reporter);
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].code, kSyntaxError);
    EXPECT_EQ(reporter.reports[0].message, "Invalid character in numeric literal");
    // Column 5 is where the number 12ab starts, not the letter a at column 7.
    EXPECT_EQ(reporter.reports[0].location.column, 5u);
    ASSERT_EQ(tokens.size(), 3u);
    // The failed number still comes back as an Undefined token with a non-empty range, otherwise
    // lexAll would have stopped after two tokens.
    EXPECT_EQ(tokens[2].symbol, fa::Undefined);
}

// Suffixes belong to the number, as in "1.5f" and "08u". A "#" opens a directive, and the end of
// its line or of the text closes it with an empty PreprocessorEnd. A backslash before the line
// break, "\r\n" included, carries the directive on, so the 1 in the second "#define A" row still
// lies inside it. A second "#" within a directive is Undefined.
TEST(DefinitionLexer, TokenRules) {
    struct Case {
        const char* text;
        std::vector<Lexed> tokens;
    } cases[] = {
        {"0x1F 42 1.5 1e5 1.5f 1e+5 08u", {{lc::IntLiteral, "0x1F"}, {lc::IntLiteral, "42"},
                                          {lc::DoubleLiteral, "1.5"}, {lc::DoubleLiteral, "1e5"},
                                          {lc::DoubleLiteral, "1.5f"}, {lc::DoubleLiteral, "1e+5"},
                                          {lc::IntLiteral, "08u"}}},
        {"a->*b ... -> * .*", {{lc::Identifier, "a"}, {66, "->*"}, {lc::Identifier, "b"}, {25, "..."}, {40, "->"},
                               {57, "*"}, {67, ".*"}}},
        {"x>>=1;y::z", {{lc::Identifier, "x"}, {26, ">>="}, {lc::IntLiteral, "1"}, {47, ";"},
                        {lc::Identifier, "y"}, {65, "::"}, {lc::Identifier, "z"}}},
        {"a /= b / c", {{lc::Identifier, "a"}, {31, "/="}, {lc::Identifier, "b"}, {58, "/"}, {lc::Identifier, "c"}}},
        {"class typename int _Bool restrict", {{120, "class"}, {126, "typename"}, {86, "int"}, {102, "_Bool"},
                                               {105, "restrict"}}},
        {"'\\n' \"s\\\\\" @", {{lc::CharLiteral, "\n"}, {lc::StringLiteral, "s\\"}, {lc::Undefined, "@"}}},
        {"# define A 1\nint", {{lc::PreprocessorStart, "#"}, {lc::Identifier, "define"}, {lc::Identifier, "A"},
                              {lc::IntLiteral, "1"}, {lc::PreprocessorEnd, ""}, {86, "int"}}},
        {"#define A \\\r\n 1\nB", {{lc::PreprocessorStart, "#"}, {lc::Identifier, "define"}, {lc::Identifier, "A"},
                                   {lc::IntLiteral, "1"}, {lc::PreprocessorEnd, ""}, {lc::Identifier, "B"}}},
        {"#if X // note\n#endif", {{lc::PreprocessorStart, "#"}, {85, "if"}, {lc::Identifier, "X"},
                                   {lc::Comment, "// note"}, {lc::PreprocessorEnd, ""},
                                   {lc::PreprocessorStart, "#"}, {lc::Identifier, "endif"},
                                   {lc::PreprocessorEnd, ""}}},
        {"# # x", {{lc::PreprocessorStart, "#"}, {lc::Undefined, "#"}, {lc::Identifier, "x"},
                   {lc::PreprocessorEnd, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lexAll<DefinitionLexer>(c.text, lc::EndOfInput), c.tokens);
    }
}

TEST(DefinitionLexer, DeclaredNamesComeBackAsTheirKinds) {
    const std::string text = "T E other";
    const SourceFile source("", text.data(), text.data() + text.size());
    DefinitionLexer lexer(source, nullptr);
    // Names have to be added before the lexer reaches them, because the kind is chosen when the
    // token is read. Without these two calls T and E would read as plain identifiers like "other".
    lexer.addTypedefName("T");
    lexer.addEnumConstant("E");
    lexer.next();
    EXPECT_EQ(lexer.symbol(), lc::TypedefName);
    lexer.next();
    EXPECT_EQ(lexer.symbol(), lc::EnumLiteral);
    lexer.next();
    EXPECT_EQ(lexer.symbol(), lc::Identifier);
    lexer.next();
    EXPECT_EQ(lexer.symbol(), lc::EndOfInput);
    EXPECT_EQ(lc::symbolName(lc::PreprocessorEnd), "PreprocessorEnd");
    EXPECT_EQ(lc::symbolName(66), "MemberSelectPointer");
    EXPECT_EQ(lc::symbolName(lc::Semicolon), "Semicolon");
    EXPECT_EQ(lc::symbolName(244), "LAST");
    EXPECT_EQ(lc::symbolName(245), "Unknown");
    EXPECT_EQ(lc::symbolName(124), "Namespace");
}

TEST(NumericLiteral, ReadsDecimalOrHexAndTellsWhatItConsumed) {
    struct Case {
        const char* text;
        uint64_t value;
        std::size_t consumed;
    } cases[] = {
        {"0x1F", 31, 4}, {"12abc", 12, 2}, {"abc", 0, 0}, {"18446744073709551615", UINT64_MAX, 20},
        {"99999999999999999999", UINT64_MAX, 20}, {"0x", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from 7 shows that the value is written even when nothing is consumed: "abc"
        // must set it to 0. "0x" without digits consumes just the 0, and a number too large stops
        // at UINT64_MAX while its 20 digits are still consumed.
        uint64_t value = 7;
        EXPECT_EQ(numericLiteral(c.text, value), c.consumed);
        EXPECT_EQ(value, c.value);
    }
    // Only the first 63 characters are read.
    std::string longLiteral(62, '0');
    // That makes 64 characters. The 63rd is the 1 and the 2 is left out, so the value is 1 and not
    // 12.
    longLiteral += "12";
    uint64_t value = 0;
    EXPECT_EQ(numericLiteral(longLiteral, value), 63u);
    EXPECT_EQ(value, 1u);
}

// An empty found text drops the whole "Unexpected symbol" part, the symbol's name included.
TEST(ExpectedSymbolMessage, NamesFoundTextOnlyWhenThereIsOne) {
    EXPECT_EQ(expectedSymbolMessage("RightParen", "Text", ""), "Expected RightParen");
    EXPECT_EQ(expectedSymbolMessage("RightParen", "Text", "x"), "Unexpected symbol: Text \"x\". Expected RightParen");
}

TEST(NodePool, GrowsByBlocksAndHandsOutFreshNodes) {
    struct Node {
        int value;
        std::string text;
    };
    NodePool<Node, 4> pool;
    EXPECT_EQ(pool.capacity(), 0u);
    // Blocks hold 4 nodes, so room for 5 takes two blocks, a capacity of 8.
    pool.reserveNodes(5);
    EXPECT_EQ(pool.capacity(), 8u);
    std::vector<Node*> nodes;
    // The ninth node no longer fits the 8 reserved and brings a third block, which gives the
    // capacity of 12 checked below. Node has no initializer for value, so reading 0 shows that the
    // pool value-initializes what it hands out.
    for (int i = 0; i < 9; ++i) {
        Node* n = pool.allocate();
        EXPECT_EQ(n->value, 0);
        EXPECT_TRUE(n->text.empty());
        n->value = i + 1;
        n->text = std::string(40, 'a');  // on the heap: the pool must destroy it
        nodes.push_back(n);
    }
    EXPECT_EQ(pool.capacity(), 12u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(nodes[static_cast<std::size_t>(i)]->value, i + 1);  // nodes never move
}
