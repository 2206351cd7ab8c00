// Every token text of the C-syntax, definition formula and log maths tables
// read through its lexer or table gives the symbol number the languages fix.

#include "framework/services/parsers/DefinitionLexer.h"
#include "framework/services/parsers/FormulaLexer.h"
#include "framework/services/parsers/LogMathTables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vorn::parsers;
namespace lm = vorn::parsers::lang_logmath;

namespace {

using Entry = std::pair<const char*, int>;

// The one token the lexer reads from the text, with its symbol.
template <class LexerT>
std::pair<int, std::string> lexOne(const std::string& text) {
    const SourceFile source("t", text.data(), text.data() + text.size());
    LexerT lexer(source, nullptr);
    lexer.next();
    return {lexer.symbol(), std::string(lexer.token().text())};
}

const std::vector<Entry> kCKeywords = {
    {"auto", 70},       {"break", 71},         {"case", 72},           {"char", 73},       {"const", 74},
    {"continue", 75},   {"default", 76},       {"do", 77},             {"double", 78},     {"else", 79},
    {"enum", 80},       {"extern", 81},        {"for", 82},            {"float", 83},      {"goto", 84},
    {"if", 85},         {"int", 86},           {"long", 87},           {"register", 88},   {"return", 89},
    {"short", 90},      {"signed", 91},        {"sizeof", 92},         {"static", 93},     {"struct", 94},
    {"switch", 95},     {"typedef", 96},       {"union", 97},          {"unsigned", 98},   {"void", 99},
    {"volatile", 100},  {"while", 101},        {"inline", 103},        {"restrict", 105},  {"class", 120},
    {"explicit", 121},  {"final", 122},        {"friend", 123},        {"namespace", 124}, {"_Bool", 102},
    {"__func__", 106},  {"_Complex", 107},     {"_Imaginary", 108},    {"_Alignof", 111},  {"_Atomic", 112},
    {"_Generic", 113},  {"_Static_assert", 114}, {"_Thread_local", 115}, {"_Noreturn", 116}, {"alignas", 119},
    {"bool", 125},      {"typename", 126}};

const std::vector<Entry> kCPunctuators = {
    {"{", 18},   {"}", 19},   {"[", 20},   {"]", 21},   {"(", 22},   {")", 23},   {"...", 25}, {">>=", 26},
    {"<<=", 27}, {"+=", 28},  {"-=", 29},  {"*=", 30},  {"/=", 31},  {"%=", 32},  {"&=", 33},  {"^=", 34},
    {"|=", 35},  {">>", 36},  {"<<", 37},  {"++", 38},  {"--", 39},  {"->", 40},  {"&&", 41},  {"||", 42},
    {"<=", 43},  {">=", 44},  {"==", 45},  {"!=", 46},  {";", 47},   {",", 48},   {":", 49},   {"=", 50},
    {".", 51},   {"&", 52},   {"!", 53},   {"~", 54},   {"-", 55},   {"+", 56},   {"*", 57},   {"/", 58},
    {"%", 59},   {"<", 60},   {">", 61},   {"^", 62},   {"|", 63},   {"?", 64},   {"::", 65},  {"->*", 66},
    {".*", 67}};

}  // namespace

TEST(SymbolTables, CKeywordsAndPunctuators) {
    ASSERT_EQ(kCKeywords.size(), 52u);
    ASSERT_EQ(kCPunctuators.size(), 49u);
    std::set<int> keywordSymbols;
    for (const auto& [text, symbol] : kCKeywords) {
        EXPECT_EQ(lexOne<DefinitionLexer>(text).first, symbol) << text;
        keywordSymbols.insert(symbol);
        // Only the whole word is a keyword.
        EXPECT_EQ(lexOne<DefinitionLexer>(std::string(text) + "x").first, lang_c::Identifier) << text;
    }
    // Every keyword symbol between the range markers is reached by exactly
    // one keyword.
    for (int s = lang_c::FirstKeyword; s <= lang_c::LastKeyword; ++s) {
        const std::string name(lang_c::symbolName(s));
        const bool marker = name.find("KEYWORD_") == 0;
        EXPECT_EQ(keywordSymbols.count(s), marker ? 0u : 1u) << name;
    }
    EXPECT_EQ(lexOne<DefinitionLexer>("Bool").first, lang_c::Identifier);
    for (const auto& [text, symbol] : kCPunctuators) {
        const auto [read, token] = lexOne<DefinitionLexer>(std::string(text) + " x");
        EXPECT_EQ(read, symbol) << text;
        EXPECT_EQ(token, text);
    }
}

TEST(SymbolTables, DefinitionFormulaKeywordsAndOperators) {
    const std::vector<Entry> keywords = {{"sysc", 36},    {"option", 37},  {"table", 38},
                                         {"map", 39},     {"channel", 40}, {"exists", 41}};
    for (const auto& [text, symbol] : keywords) {
        EXPECT_EQ(lexOne<FormulaLexer>(text).first, symbol) << text;
        EXPECT_EQ(lexOne<FormulaLexer>(std::string(text) + "s").first, lang_formula_a2l::Identifier) << text;
        EXPECT_EQ(std::string(lang_formula_a2l::symbolName(symbol)).empty(), false);
    }
    const std::vector<Entry> operators = {
        {"(", 9},   {")", 10},  {">>", 12}, {"<<", 13}, {"&&", 14}, {"||", 15}, {"<=", 16}, {">=", 17},
        {"==", 18}, {"!=", 19}, {",", 20},  {":", 21},  {"&", 22},  {"!", 23},  {"-", 24},  {"+", 25},
        {"*", 26},  {"/", 27},  {"%", 28},  {"<", 29},  {">", 30},  {"^", 31},  {"|", 32},  {"?", 33}};
    for (const auto& [text, symbol] : operators) {
        const auto [read, token] = lexOne<FormulaLexer>(std::string(text) + " 1");
        EXPECT_EQ(read, symbol) << text;
        EXPECT_EQ(token, text);
    }
    EXPECT_EQ(lang_formula_a2l::symbolName(36), "Sysc");
    EXPECT_EQ(lang_formula_a2l::symbolName(33), "Question");
}

TEST(SymbolTables, LogMathOperatorsTakeTheLongestMatch) {
    const std::vector<Entry> operators = {
        {"!", 4},    {"~", 5},    {"+", 6},    {"-", 7},    {"*", 8},    {"/", 9},    {"<<", 10}, {">>", 11},
        {"%", 12},   {"**", 13},  {"&", 14},   {"|", 15},   {"^", 16},   {"&&", 17},  {"||", 18}, {"==", 19},
        {"!=", 20},  {">", 21},   {"<", 22},   {">=", 23},  {"<=", 24},  {"=", 38},   {"+=", 39}, {"-=", 40},
        {"*=", 41},  {"/=", 42},  {"<<=", 43}, {">>=", 44}, {"%=", 45},  {"&=", 46},  {"|=", 47}, {"^=", 48},
        {"(", 64},   {")", 65},   {",", 66},   {":", 71},   {";", 72},   {"?", 73}};
    ASSERT_EQ(operators.size(), 38u);
    for (const auto& [text, symbol] : operators) {
        const std::string input = std::string(text) + " a";
        std::size_t length = 99;
        EXPECT_EQ(lm::matchOperator(input.data(), input.data() + input.size(), length), symbol) << text;
        EXPECT_EQ(length, std::string(text).size()) << text;
    }
    struct Case {
        const char* input;
        std::vector<int> symbols;
    } cases[] = {
        {"**", {13}}, {"* *", {8, 8}}, {">>=", {44}}, {">> =", {11, 38}}, {"<=<", {24, 22}}, {"**=", {13, 38}},
    };
    for (const Case& c : cases) {
        std::vector<int> read;
        const std::string text = c.input;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            if (*p == ' ') {
                ++p;
                continue;
            }
            std::size_t length = 0;
            read.push_back(lm::matchOperator(p, end, length));
            ASSERT_GT(length, 0u) << c.input;
            p += length;
        }
        EXPECT_EQ(read, c.symbols) << c.input;
    }
    std::size_t length = 7;
    const std::string letter = "a+";
    EXPECT_EQ(lm::matchOperator(letter.data(), letter.data() + letter.size(), length), yev::Undefined);
    EXPECT_EQ(length, 0u) << "nothing read where no operator starts";
}

TEST(SymbolTables, LogMathKeywordConstantsAndFunctionNames) {
    EXPECT_EQ(lm::keyword("layer"), 51);
    for (const char* word : {"Layer", "layers", "laye", "LAYER"}) EXPECT_EQ(lm::keyword(word), yev::Undefined) << word;

    std::size_t count = 0;
    const lm::MathConstant* constants = lm::builtInConstants(count);
    ASSERT_EQ(count, 5u);
    const char* const names[] = {"PI", "PHI", "E", "true", "false"};
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(constants[i].name, names[i]);
        EXPECT_TRUE(constants[i].text.empty());
        EXPECT_EQ(lm::findConstant(names[i]), &constants[i]);
    }
    EXPECT_DOUBLE_EQ(constants[0].real, 3.141592653589793);
    EXPECT_DOUBLE_EQ(constants[1].real, 1.618033988749895);
    EXPECT_DOUBLE_EQ(constants[2].real, 2.718281828459045);
    EXPECT_FALSE(constants[0].integer);
    EXPECT_TRUE(constants[3].integer);
    EXPECT_EQ(constants[3].whole, 1);
    EXPECT_EQ(constants[4].whole, 0);
    EXPECT_EQ(lm::findConstant("pi"), nullptr);

    const auto& functions = lm::simpleCompilerFunctions();
    const std::vector<Entry> expected = {
        {"acos", 10}, {"asin", 11}, {"atan", 12}, {"cos", 13}, {"exp", 14}, {"ln", 15}, {"log10", 16},
        {"PI", 17},   {"pow", 18},  {"sin", 19},  {"sqr", 20}, {"sqrt", 21}, {"tan", 22}, {"abs", 23},
        {"min", 25},  {"max", 26},  {"derivative", 40}, {"integrate", 41}, {"integrate_lap", 42},
        {"filter_avg", 43}};
    ASSERT_EQ(functions.size(), expected.size());
    for (const auto& [name, op] : expected) EXPECT_EQ(functions.at(name), op) << name;
    EXPECT_EQ(functions.count("SIN"), 0u);

    const std::pair<int, const char*> tokenNames[] = {
        {0, "'channel'"}, {1, "'+'"}, {2, "'-'"}, {3, "'*'"}, {4, "'/'"}, {5, "'('"}, {6, "')'"}, {7, "','"},
        {17, "PI"},       {43, "filter_avg"}, {10, "acos"}, {24, ""}, {8, ""}, {-1, ""}};
    for (const auto& [number, name] : tokenNames) EXPECT_EQ(lm::simpleCompilerTokenName(number), name) << number;
}
