// The front end over tables of maths text: what the builder is told, and
// the exact error with its offset and length.

#include "logdata/maths/MathCompiler.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace yev {
namespace {

// Writes every builder call as a short text: "real 10", "op 6", "ch RPM@0".
class RecordingBuilder : public IMathProgramBuilder {
public:
    // The source text is kept apart from the call list, so the expected strings hold just the
    // calls that build the program.
    void setSource(const vorn::String& text) override { source = vorn::toUtf8(text); }
    // No expected list contains "reset", so a compile that reset the builder itself would fail the
    // comparison.
    void reset() override { calls.push_back("reset"); }
    // Operations are recorded by number, so renumbering MathOp changes the expected strings. 53 is
    // EndOfProgram, 6 is Add and 8 is Multiply.
    void emit(MathOp op) override { calls.push_back("op " + std::to_string(int(op))); }
    void pushInteger(int64_t v) override { calls.push_back("int " + std::to_string(v)); }
    void pushUnsigned(uint64_t v) override { calls.push_back("uint " + std::to_string(v)); }
    // Seventeen significant digits tell any two different doubles apart, so a literal that is
    // converted one bit off shows up as a different text.
    void pushReal(double v) override {
        char text[64];
        std::snprintf(text, sizeof text, "real %.17g", v);
        calls.push_back(text);
    }
    // The catalogue argument is ignored here and below: the recorder notes the name as the front
    // end passes it and resolves nothing. The offset is that of the opening quote, so 'RPM' at the
    // start gives @0.
    void channel(const vorn::String& name, int32_t offset, const MathInfoPtr&) override {
        calls.push_back("ch " + vorn::toUtf8(name) + "@" + std::to_string(offset));
    }
    // The offset is that of the opening bracket: in "2 * 'x' [km]" the bracket stands at 8, giving
    // "units km@8".
    void units(const vorn::String& text, int32_t offset, const MathInfoPtr&) override {
        calls.push_back("units " + vorn::toUtf8(text) + "@" + std::to_string(offset));
    }
    void variable(const vorn::String& name, int32_t offset, const MathInfoPtr&) override {
        calls.push_back("var " + vorn::toUtf8(name) + "@" + std::to_string(offset));
    }
    // The index arrives counted from zero while the source counts from one: $3 gives 2. The
    // letters x and w give 0 and 3. The offset is not recorded, so these cases do not check it.
    void inputVariable(const vorn::String& text, int64_t index, int32_t, const MathInfoPtr&) override {
        calls.push_back("in " + vorn::toUtf8(text) + " " + std::to_string(index));
    }
    // The arguments have been emitted by the time the call arrives, so their number has to travel
    // with it: "f(1, 'b' + 2)" ends in "call f/2@0", where 0 is the offset of the name.
    void call(const vorn::String& name, int32_t count, int32_t offset, const MathInfoPtr&) override {
        calls.push_back("call " + vorn::toUtf8(name) + "/" + std::to_string(count) + "@" + std::to_string(offset));
    }
    void constant(const vorn::String& name, int32_t offset, const MathInfoPtr&) override {
        calls.push_back("const " + vorn::toUtf8(name) + "@" + std::to_string(offset));
    }

    std::string source;
    std::vector<std::string> calls;
};

std::string joined(const std::vector<std::string>& calls) {
    std::string out;
    for (const std::string& c : calls) out += (out.empty() ? "" : "; ") + c;
    return out;
}

// The rule is a label for failure messages and takes no part in the check.
struct CallCase {
    const char* rule;
    const char* text;
    const char* calls;
};

// Operands come before their operator, so the order of the calls shows how the text was grouped.
// "1 + 2 * 3" gives 1, 2, 3, then op 8 and op 6: the product is formed first and then added to 1.
TEST(MathCompiler, EmitsPostfixBuilderCalls) {
    // Some rows look odd but are meant. In "0x1e+5" the e is a hex digit, so the plus is an
    // addition of 30 and 5, not an exponent. "2 ** 3 ** 2" groups from the left, (2 ** 3) ** 2,
    // and "-2 ** 2" negates before it raises. All sixteen F digits exceed the largest int64, so
    // that literal turns unsigned without a suffix. Lower-case x is an input variable, while X is
    // a named constant.
    const CallCase cases[] = {
        // literals: a plain decimal integer is a real; suffixes and hex pick the kind
        {"number", "10", "real 10; op 53"},
        {"number", "10i", "int 10; op 53"},
        {"number", "10u", "uint 10; op 53"},
        {"number", "0x10u", "uint 16; op 53"},
        {"number", "0xFFFFFFFFFFFFFFFF", "uint 18446744073709551615; op 53"},
        {"number", "0x7FFFFFFFFFFFFFFF", "int 9223372036854775807; op 53"},
        {"number", "0X1F", "int 31; op 53"},
        {"number", "0x1f", "int 31; op 53"},
        {"number", "0xFEED", "int 65261; op 53"},
        {"number", "0x1e+5", "int 30; real 5; op 6; op 53"},
        {"number", "1e5.3", "real 100000; op 53"},
        {"number", "2.5f", "real 2.5; op 53"},
        {"number", "1.5e-3", "real 0.0015; op 53"},
        {"number", "10f", "real 10; op 53"},
        // a number of many digits converts its first 63 characters
        {"number", "1234567890123456789012345678901234567890123456789012345678901234567890",
         "real 1.2345678901234569e+62; op 53"},
        // precedence, loosest to tightest, all left-associative
        {"levels", "1 + 2 * 3", "real 1; real 2; real 3; op 8; op 6; op 53"},
        {"levels", "1 - 2 - 3", "real 1; real 2; op 7; real 3; op 7; op 53"},
        {"levels", "2 ** 3 ** 2", "real 2; real 3; op 13; real 2; op 13; op 53"},
        {"levels", "-2 ** 2", "real 2; op 3; real 2; op 13; op 53"},
        {"levels", "1 << 2 < 3 == 4 & 5 ^ 6 | 7 && 8 || 9",
         "real 1; real 2; op 10; real 3; op 22; real 4; op 19; real 5; op 14; real 6; op 16; real 7; op 15; "
         "real 8; op 17; real 9; op 18; op 53"},
        {"levels", "$a = $b += 2", "var $a@0; var $b@5; op 38; real 2; op 39; op 53"},
        {"levels", "(1 + 2) * 3", "real 1; real 2; op 6; real 3; op 8; op 53"},
        {"unary", "!-~+1", "real 1; op 5; op 3; op 4; op 53"},
        // operands
        {"channel", "'RPM' * 2", "ch RPM@0; real 2; op 8; op 53"},
        {"channel", "'a\\'b'", "ch a'b@0; op 53"},
        {"input", "$3 + x + w", "in $3 2; in x 0; op 6; in w 3; op 6; op 53"},
        {"input", "X", "const X@0; op 53"},
        {"identifier", "Layer + @at", "const Layer@0; const @at@8; op 6; op 53"},
        {"call", "max()", "call max/0@0; op 53"},
        {"call", "f(1, 'b' + 2)", "real 1; ch b@5; real 2; op 6; call f/2@0; op 53"},
        {"units", "2 * 'x' [km]", "real 2; ch x@4; units km@8; op 8; op 53"},
        {"units", "(a+b)[km][m]", "const a@1; const b@3; op 6; units km@5; units m@9; op 53"},
        {"layer", "layer(2) 'RPM'", "real 2; op 51; ch RPM@9; op 52; op 53"},
        {"layer", "layer(1) 'a' + 'b'", "real 1; op 51; ch a@9; ch b@15; op 6; op 52; op 53"},
        // the program: statements, trailing ";", what follows is not read
        {"program", "1; 2;", "real 1; real 2; op 53"},
        {"program", "1 2", "real 1; op 53"},
        {"program", "a ? b : c", "const a@0; op 53"},
        {"program", "1 # note\n+ 2", "real 1; real 2; op 6; op 53"},
        {"program", "1 \"text\"", "real 1; op 53"},
        {"program", "1 \x03 2", "real 1; op 53"},
    };
    // A new builder for each case keeps the calls of one text out of the next.
    for (const CallCase& c : cases) {
        RecordingBuilder builder;
        // No token list and an empty catalogue are enough to compile: unknown names such as Layer
        // or @at go to the builder and are not refused here.
        const MathCompileResult result = compileMathsUtf8(c.text, builder, nullptr, MathInfoPtr());
        EXPECT_TRUE(result.ok) << c.rule << ": " << c.text << " -> " << vorn::toUtf8(result.message);
        EXPECT_EQ(joined(builder.calls), c.calls) << c.rule << ": " << c.text;
        // The builder gets the whole text, including a part the compiler leaves unread, such as
        // the second number in "1 2".
        EXPECT_EQ(builder.source, c.text);
    }
}

// Offset and length count bytes of the UTF-8 input, not characters: the single letter é in the
// last row has length 2.
struct ErrorCase {
    const char* rule;
    const char* text;
    const char* message;
    int32_t offset;
    int32_t length;
};

// An error at the end of the text has length 0 and sits just past the last character: "1 +" gives
// offset 3. A bad literal is marked from its first digit through the offending character, so
// "12ab" gives offset 0 and length 3. An empty quoted string is not named in the message, yet its
// two quotes still make up the length.
TEST(MathCompiler, ReportsTheFirstErrorWithItsPlace) {
    const ErrorCase cases[] = {
        {"program", "", "Expected Expression", 0, 0},
        {"program", "# note", "Expected Expression", 6, 0},
        {"program", ")", "Unexpected symbol: ) \")\". Expected Expression", 0, 1},
        {"binary", "1 + )", "Unexpected symbol: ) \")\". Expected Expression", 4, 1},
        {"binary", "1 +", "Expected Expression", 3, 0},
        {"binary", "1 * * * *", "Unexpected symbol: * \"*\". Expected Expression", 4, 1},
        {"unary", "-", "Expected Expression", 1, 0},
        {"paren", "(1", "Expected )", 2, 0},
        {"paren", "(1 2", "Unexpected symbol: Real Number \"2\". Expected )", 3, 1},
        {"paren", "(1 'ab'", "Unexpected symbol: Single Quoted String \"ab\". Expected )", 3, 4},
        {"paren", "(1 ''", "Expected )", 3, 2},
        {"paren", "(1 \"\"", "Expected )", 3, 2},
        {"call", "f(1,)", "Unexpected symbol: ) \")\". Expected Expression", 4, 1},
        {"call", "f(1", "Expected )", 3, 0},
        {"layer", "layer 2", "Unexpected symbol: Real Number \"2\". Expected (", 6, 1},
        {"layer", "layer(2", "Expected )", 7, 0},
        {"layer", "layer(2)", "Expected Expression", 8, 0},
        {"layer", "layer()", "Unexpected symbol: ) \")\". Expected Expression", 6, 1},
        {"number", "1.5u", "Invalid suffix on floating point number", 0, 3},
        {"number", "12ab", "Invalid character in numeric literal", 0, 3},
        {"number", "1 + 2x", "Invalid character in numeric literal", 4, 2},
        {"units", "[]", "Empty units expression", 0, 2},
        {"units", "1 [", "Empty units expression", 2, 1},
        {"dollar", "$", "Unexpected end of input in variable name / input variable index", 0, 1},
        {"dollar", "1 + $-", "Invalid character in variable name / input variable index", 4, 1},
        {"input", "$0", "Invalid input variable: $0, must be $1 or greater.", 0, 2},
        {"input", "$99999999999", "Invalid input variable: $99999999999", 0, 12},
        {"channel", "''", "Empty channel reference", 0, 2},
        {"invalid", "1 + \xc3\xa9", "Unexpected symbol: INVALID \"\xc3\xa9\". Expected Expression", 4, 2},
    };
    for (const ErrorCase& c : cases) {
        RecordingBuilder builder;
        const MathCompileResult result = compileMathsUtf8(c.text, builder, nullptr, MathInfoPtr());
        EXPECT_FALSE(result.ok) << c.rule << ": " << c.text;
        // The full wording is compared, so a changed message in the compiler needs a changed row
        // here.
        EXPECT_EQ(vorn::toUtf8(result.message), c.message) << c.rule << ": " << c.text;
        EXPECT_EQ(result.errorOffset, c.offset) << c.rule << ": " << c.text;
        EXPECT_EQ(result.errorLength, c.length) << c.rule << ": " << c.text;
        // A failed compile never closes the program.
        for (const std::string& call : builder.calls) EXPECT_NE(call, "op 53") << c.text;
    }
}

// A successful compile may stop before the end of the text, and unreadOffset tells where. It is -1
// when nothing is left; a trailing semicolon or comment counts as read. In "'a' + 1 ? 3" the
// question mark at 8 is the first thing not taken.
TEST(MathCompiler, GivesTheOffsetOfTextLeftUnread) {
    const struct {
        const char* text;
        int32_t unread;
    } cases[] = {{"1 2", 2}, {"'a' + 1 ? 3", 8}, {"1;", -1}, {"1 # all read", -1}, {"f(1) )", 5}};
    for (const auto& c : cases) {
        RecordingBuilder builder;
        const MathCompileResult result = compileMathsUtf8(c.text, builder, nullptr, MathInfoPtr());
        ASSERT_TRUE(result.ok) << c.text;
        EXPECT_EQ(result.unreadOffset, c.unread) << c.text;
    }
}

// Very deep nesting must come back as an ordinary error result instead of exhausting the thread's
// stack.
TEST(MathCompiler, HostileTextsEndInAnError) {
    std::string deepLayers;
    // A layer scope takes the expression that follows it, so these prefixes nest 100000 deep
    // without a pair of brackets around them.
    for (int i = 0; i < 100000; ++i) deepLayers += "layer(1) ";
    deepLayers += "1";
    // Round brackets matter here: with braces the string would be built from an initializer list,
    // not from a count and a character.
    const std::string deepBrackets(100000, '(');
    std::string deepMinus(100000, '-');
    deepMinus.push_back('1');
    const std::string unterminated = "'unterminated";
    // The first four characters are unary operators waiting for an operand, and the * after them
    // cannot start one, so the compile ends there.
    const std::string operators = "!~+-*/<<>>%**&|^&&||==!=><>=<==+=-=*=/=<<=>>=%=&=|=^=(),:;?";
    // Built in place and held by reference: GCC 12 at -O2 warns falsely
    // about long strings joined with + or copied out of an initializer list.
    struct Case {
        const std::string* text;
        // Null marks the one text that is expected to compile.
        const char* message;
    };
    const Case cases[] = {
        {&deepBrackets, "Stack overflow error"},
        {&deepMinus, "Stack overflow error"},
        {&deepLayers, "Stack overflow error"},
        {&unterminated, nullptr},
        {&operators, "Expected Expression"},
    };
    for (const Case& c : cases) {
        RecordingBuilder builder;
        const MathCompileResult result = compileMathsUtf8(*c.text, builder, nullptr, MathInfoPtr());
        if (!c.message) {
            // An unterminated quote runs to the end and names the channel.
            EXPECT_TRUE(result.ok);
            EXPECT_EQ(joined(builder.calls), "ch unterminated@0; op 53");
            continue;
        }
        // The first 20 characters keep a failure report readable when the text is 100000 long.
        EXPECT_FALSE(result.ok) << c.text->substr(0, 20);
        // A substring is enough, as the message may first name the unexpected symbol.
        EXPECT_NE(vorn::toUtf8(result.message).find(c.message), std::string::npos) << vorn::toUtf8(result.message);
    }
    // Nesting up to the bound is fine.
    RecordingBuilder builder;
    // The exact bound is not fixed by this test: 200 brackets must pass and 100000 must fail.
    std::string deep(200, '(');
    deep.push_back('1');
    deep.append(200, ')');
    EXPECT_TRUE(compileMathsUtf8(deep, builder, nullptr, MathInfoPtr()).ok);
}

// The list follows the source, not the builder calls: "max" comes first although its call is
// emitted after its arguments. Plain number literals such as the 2 and 1 of the layer are left
// out, while the named constant PI is listed as a RealLiteral.
TEST(MathCompiler, ListsTheNamedTokensInSourceOrder) {
    RecordingBuilder builder;
    std::vector<MathToken> tokens;
    const vorn::String text("max('a' [km], $v, $2, y, PI) + layer(2) 1");
    ASSERT_TRUE(compileMaths(text, builder, &tokens, MathInfoPtr()).ok);
    struct Expected {
        MathOp kind;
        const char* text;
        // The range is half open and covers the delimiters that the text drops: 'a' spans 4 to 7
        // with its quotes, [km] spans 8 to 12. The value holds the argument count for the call, 5
        // here, and 0 in the other rows.
        int32_t begin, end, value;
    } expected[] = {
        {FunctionCall, "max", 0, 3, 5},   {ChannelByName, "a", 4, 7, 0},    {UnitsRequest, "km", 8, 12, 0},
        {VariableRef, "$v", 14, 16, 0},    {InputVariableRef, "$2", 18, 20, 0}, {InputVariableRef, "y", 22, 23, 0},
        {RealLiteral, "PI", 25, 27, 0},    {Layer, "layer", 31, 36, 0},
    };
    // Stops the test on a wrong count, since the loop below indexes the expected rows by token
    // number.
    ASSERT_EQ(tokens.size(), std::size(expected));
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].kind, expected[i].kind) << i;
        EXPECT_EQ(vorn::toUtf8(tokens[i].text), expected[i].text) << i;
        EXPECT_EQ(tokens[i].begin, expected[i].begin) << i;
        EXPECT_EQ(tokens[i].end, expected[i].end) << i;
        EXPECT_EQ(tokens[i].value, expected[i].value) << i;
    }
}

// Operations without wording of their own share "Symbol", among them Negate, the MarkerToken and
// the bare number 58.
TEST(MathCompiler, NamesEverySymbolForMessages) {
    const struct {
        MathOp op;
        const char* name;
    } cases[] = {{Undefined, "INVALID"}, {Negate, "Symbol"},          {RealLiteral, "Real Number"},
                 {UnsignedLiteral, "Unsigned Integer"}, {ChannelByName, "Channel"}, {BoundChannel, "Symbol"},
                 {InputVariableRef, "Input Variable"}, {ShiftRightAssign, ">>="}, {Layer, "layer"},
                 {LayerEnd, "Symbol"}, {ExpressionSymbol, "Expression"}, {SingleQuotedString, "Single Quoted String"},
                 {ArgumentListSymbol, "Argument List"}, {MarkerToken, "Symbol"}, {static_cast<MathOp>(58), "Symbol"}};
    // Compares the characters; a plain comparison of the two pointers would not.
    for (const auto& c : cases) EXPECT_STREQ(mathOpName(c.op), c.name) << int(c.op);
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

// Each stray lead byte becomes one replacement character, three bytes long in the message, and the
// "$" after them survives. The length stays 4 because it counts bytes of the input, not of the
// repaired message.
TEST(MathCompiler, MessagesOverBrokenUtf8KeepTheirWords) {
    RecordingBuilder builder;
    const MathCompileResult result = compileMathsUtf8("1 + \xc7\xc7\xc7$", builder, nullptr, MathInfoPtr());
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(vorn::toUtf8(result.message), "Unexpected symbol: INVALID \"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd$\". Expected Expression");
    EXPECT_EQ(result.errorOffset, 4);
    EXPECT_EQ(result.errorLength, 4);
}

}  // namespace
}  // namespace yev
