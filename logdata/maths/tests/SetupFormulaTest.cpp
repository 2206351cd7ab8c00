// Set-up formulas: token lists turned into maths text, or into their
// syntax messages, and the rules the text writer places parentheses by.

#include "logdata/maths/SetupFormula.h"

#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"
#include "logdata/maths/tests/MathTestLog.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yev {
namespace {

using Tokens = std::vector<SetupFormulaToken>;

SetupFormulaToken n(double v) { return {kSetupFormulaNumber, v}; }
SetupFormulaToken k(int32_t kind) { return {kind, 0.0}; }
// The input channel references: the first input is kind 0, the second -1.
SetupFormulaToken in(int32_t index) { return {-index, 0.0}; }

constexpr int32_t P = 1, M = 2, T = 3, D = 4, O = 5, C = 6, CM = 7, F = 24;

// The text, or the message of the exception.
std::string outcome(const Tokens& tokens, const std::vector<vorn::String>& names = {}) {
    try {
        return vorn::toUtf8(setupFormulaText(tokens, names));
    } catch (const MathVMException& e) {
        return "!" + vorn::toUtf8(e.message());
    }
}

TEST(SetupFormula, TokenListsBecomeMathsText) {
    struct Case {
        const char* what;
        Tokens tokens;
        const char* text;
    };
    const std::vector<vorn::String> names = {"RPM", "Throttle"};
    const Case cases[] = {
        {"2 * (1 + 3)", {n(2), k(T), k(O), n(1), k(P), n(3), k(C)}, "2 * (1 + 3)"},
        // One precedence, left to right.
        {"1 + 2 * 3", {n(1), k(P), n(2), k(T), n(3)}, "(1 + 2) * 3"},
        {"1 * 2 + 3", {n(1), k(T), n(2), k(P), n(3)}, "(1 * 2) + 3"},
        // A right operand of the same level keeps its parentheses.
        {"8 - (2 - 1)", {n(8), k(M), k(O), n(2), k(M), n(1), k(C)}, "8 - (2 - 1)"},
        {"8 / (2 * 4)", {n(8), k(D), k(O), n(2), k(T), n(4), k(C)}, "8 / (2 * 4)"},
        {"inputs by name and by number", {in(0), k(P), in(1), k(P), in(2)}, "'RPM' + 'Throttle' + $3"},
        {"unary signs", {k(M), k(O), in(0), k(P), n(1), k(C), k(T), k(P), n(2)}, "-('RPM' + 1) * 2"},
        {"fillers after tokens", {n(1), k(F), k(F), k(P), k(F), n(2.5)}, "1 + 2.5"},
        {"infix power", {in(0), k(18), n(2), k(P), n(1)}, "'RPM' ** (2) + 1"},
        {"pow call", {k(18), k(O), in(0), k(CM), n(0.5), k(C)}, "pow('RPM', 0.5)"},
        {"sin of a bare number", {k(19), n(1)}, "sin(1)"},
        {"sqrt in parentheses", {k(21), k(O), in(1), k(T), n(2), k(C)}, "sqrt('Throttle' * 2)"},
        {"PI with and without ()", {k(17), k(P), k(17), k(O), k(C)}, "PI + PI"},
        {"max over three", {k(26), k(O), n(1), k(CM), in(0), k(CM), n(3), k(C)}, "max(1, 'RPM', 3)"},
        // Stored value first, written channel first.
        {"derivative of a channel", {k(40), k(O), n(10), in(0), k(C)}, "derivative('RPM', 10)"},
        {"derivative without parentheses", {k(40), in(1)}, "derivative('Throttle')"},
        {"filter_avg", {k(43), n(4), in(0)}, "filter_avg('RPM', 4)"},
        {"call inside an operator", {k(23), in(0), k(M), n(1)}, "abs('RPM') - 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.tokens, names), c.text) << c.what;
}

// The text computes what the tokens meant, read left to right: the
// parentheses the writer places survive the maths compiler's precedence.
TEST(SetupFormula, TheWrittenTextComputesTheLeftToRightValue) {
    const struct {
        const char* what;
        Tokens tokens;
        double value;
    } cases[] = {
        {"1 + 2 * 3", {n(1), k(P), n(2), k(T), n(3)}, 9},
        {"2 * 3 pow 2", {n(2), k(T), n(3), k(18), n(2)}, 36},
        {"2 pow 3 * 2", {n(2), k(18), n(3), k(T), n(2)}, 16},
        {"2 pow 3 pow 2", {n(2), k(18), n(3), k(18), n(2)}, 64},
        {"8 - (2 - 1)", {n(8), k(M), k(O), n(2), k(M), n(1), k(C)}, 7},
        {"8 / (2 * 4)", {n(8), k(D), k(O), n(2), k(T), n(4), k(C)}, 1},
        {"12 / 2 / 3", {n(12), k(D), n(2), k(D), n(3)}, 2},
        {"- (1 + 2) * 4", {k(M), k(O), n(1), k(P), n(2), k(C), k(T), n(4)}, -12},
        {"2 - -3", {n(2), k(M), k(M), n(3)}, 5},
        {"(1 - -2) pow 2, the -2 a stored number", {n(1), k(M), n(-2), k(18), n(2)}, 9},
    };
    for (const auto& c : cases) {
        const std::string text = outcome(c.tokens);
        ASSERT_NE(text.front(), '!') << c.what << ": " << text;
        MathVM vm;
        const MathValueBlock block = vm.run(*mathtest::program(text), 1);
        EXPECT_DOUBLE_EQ(block.lanes[0].real(), c.value) << c.what << ": " << text;
    }
}

TEST(SetupFormula, MalformedListsGiveTheirSyntaxMessages) {
    struct Case {
        const char* what;
        Tokens tokens;
        const char* message;
    };
    const Case cases[] = {
        {"empty", {}, "!Syntax Error"},
        {"operator at the end", {n(1), k(P)}, "!Syntax Error"},
        {"operator without a term", {n(1), k(P), k(C)}, "!Syntax Error: Binary op: Expected term"},
        {"negation without a term", {k(M), k(CM)}, "!Syntax Error: Negation: Expected term"},
        {"empty parentheses", {k(O), k(C)}, "!Syntax Error: (...): Expected Expression"},
        {"unclosed parenthesis", {k(O), n(1), k(CM)}, "!Syntax Error: Expected ')'"},
        {"max of one", {k(26), k(O), n(1), k(C)}, "!Syntax Error: max function: Expected at least 2 arguments"},
        {"min of none", {k(25), k(O), k(C)}, "!Syntax Error: min function: Expected at least 2 arguments"},
        {"pow without parentheses", {k(18), n(1)}, "!Syntax Error: Expected '('"},
        {"pow of three", {k(18), k(O), n(1), k(CM), n(2), k(CM), n(3), k(C)}, "!Syntax Error: Expected ')'"},
        {"sin without a term", {k(19), k(C)}, "!Syntax Error: sin function: Expected term"},
        {"derivative without a term", {k(40), k(O), k(C)}, "!Syntax Error: derivative function: Expected term"},
        {"a leading filler", {k(F), n(1)}, "!Syntax Error"},
        {"unknown kind", {k(99)}, "!Syntax Error"},
        {"a second expression", {n(1), n(2)}, "!Syntax Error: Unexpected token"},
        {"an unmatched close", {n(1), k(C)}, "!Syntax Error: Unexpected token"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.tokens), c.message) << c.what;
}

TEST(SetupFormula, HostileNestingIsRefusedBeforeTheStackIsAtRisk) {
    Tokens opens(100000, k(O));
    EXPECT_EQ(outcome(opens), "!Syntax Error: Stack overflow error");
    Tokens signs(100000, k(M));
    signs.push_back(n(1));
    EXPECT_EQ(outcome(signs), "!Syntax Error: Stack overflow error");
    // A long flat chain is no nesting for the parser but a deep tree.
    Tokens chain = {n(1)};
    for (int i = 0; i < 100000; ++i) {
        chain.push_back(k(P));
        chain.push_back(n(1));
    }
    EXPECT_EQ(outcome(chain), "!Syntax Error: Stack overflow error");
    // A plausible formula length still translates.
    Tokens fine = {n(1)};
    for (int i = 0; i < 200; ++i) {
        fine.push_back(k(P));
        fine.push_back(n(1));
    }
    EXPECT_NO_THROW(setupFormulaText(fine));
}

TEST(SetupFormula, TheTreeRecordsItsInputsAndTheConstantTop) {
    SetupFormulaTree tree;
    const MathCompileResult ok = translateFormula({in(1), k(P), in(3), k(T), n(2)}, tree);
    EXPECT_TRUE(ok.ok);
    ASSERT_EQ(tree.stack().size(), 1u);
    const SetupFormulaNode& root = *tree.stack().front();
    EXPECT_EQ(root.op, Multiply);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0]->op, Add);
    EXPECT_EQ(root.children[0]->children[0]->op, InputVariableRef);
    EXPECT_EQ(root.children[0]->children[0]->index, 1);
    EXPECT_EQ(tree.highestArgument(), 3);
    EXPECT_EQ(tree.usedArguments(), (std::set<int64_t>{1, 3}));
    EXPECT_FALSE(tree.topIsConstant());

    // Too few stack entries for apply: what is there is taken, and the
    // result reports it.
    tree.reset();
    SetupFormulaNode* leaf = tree.newNode(RealLiteral);
    leaf->value = 4;
    tree.addLeaf(leaf);
    EXPECT_TRUE(tree.topIsConstant());
    SetupFormulaNode* add = tree.newNode(Add);
    tree.addNode(add);
    tree.apply(add, 2);
    ASSERT_EQ(tree.errors().size(), 1u);
    EXPECT_EQ(vorn::toUtf8(tree.errors()[0].message), "Stack underflow");
    EXPECT_EQ(tree.errors()[0].errorOffset, -1);
    EXPECT_EQ(tree.errors()[0].errorLength, 0);
    EXPECT_EQ(add->children.size(), 1u);
    EXPECT_EQ(tree.stack().size(), 1u);
}

TEST(SetupFormula, ParenthesesFollowThePrecedenceLevels) {
    struct Case {
        MathOp child, parent;
        bool wrapped;
    };
    const Case cases[] = {
        {Add, Undefined, false},       {Add, FunctionCall, false}, {Add, Multiply, true},
        {Multiply, Add, true},         {Add, Subtract, false},     {Multiply, Divide, false},
        {RealLiteral, Multiply, false}, {InputVariableRef, Negate, false}, {Add, Negate, true},
        {FunctionCall, Add, true},     {LogicalOr, LogicalAnd, true}, {Assign, AddAssign, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(needsParentheses(c.child, c.parent), c.wrapped) << int(c.child) << " under " << int(c.parent);
    EXPECT_THROW(needsParentheses(StopProgram, Add), MathVMException);
    EXPECT_THROW(needsParentheses(Add, Comma), MathVMException);
}

}  // namespace
}  // namespace yev
