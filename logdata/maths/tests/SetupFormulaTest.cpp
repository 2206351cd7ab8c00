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

// The value travels only with a number token. The other two helpers leave it at 0.0.
SetupFormulaToken n(double v) { return {kSetupFormulaNumber, v}; }
SetupFormulaToken k(int32_t kind) { return {kind, 0.0}; }
// The input channel references: the first input is kind 0, the second -1.
SetupFormulaToken in(int32_t index) { return {-index, 0.0}; }

// Kinds of the structural tokens: plus, minus, times, divide, open, close, comma and filler. Plus
// and minus also serve as signs where a term is expected. Functions are written by bare number in
// the tables, such as 18 for pow and 21 for sqrt.
constexpr int32_t P = 1, M = 2, T = 3, D = 4, O = 5, C = 6, CM = 7, F = 24;

// The text, or the message of the exception.
std::string outcome(const Tokens& tokens, const std::vector<vorn::String>& names = {}) {
    try {
        return vorn::toUtf8(setupFormulaText(tokens, names));
    } catch (const MathVMException& e) {
        // The leading exclamation mark keeps a message apart from a text, so one string comparison
        // also tells whether the translation was refused.
        return "!" + vorn::toUtf8(e.message());
    }
}

TEST(SetupFormula, TokenListsBecomeMathsText) {
    struct Case {
        const char* what;
        Tokens tokens;
        const char* text;
    };
    // Only two names for three inputs: in(2) has none and falls back to its number counted from
    // one, $3.
    const std::vector<vorn::String> names = {"RPM", "Throttle"};
    // The same kind can be read in two ways by position: 18 after a term is the infix operator,
    // while at the start of a term it is a call that needs parentheses. An exponent is written in
    // parentheses even when it is a single number, and a unary plus leaves no trace in the text.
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
        {"infix power", {in(0), k(18), n(2), k(P), n(1)}, "('RPM' ** (2)) + 1"},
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
    // Each list has a value that the usual precedence would change or that a lost pair of
    // parentheses would. For example 1 + 2 pow 3 is (1 + 2) cubed, 27 and not 9, and 2 pow 3 pow 2
    // is 8 squared, 64 and not 512.
    const struct {
        const char* what;
        Tokens tokens;
        double value;
    } cases[] = {
        {"1 + 2 * 3", {n(1), k(P), n(2), k(T), n(3)}, 9},
        {"2 * 3 pow 2", {n(2), k(T), n(3), k(18), n(2)}, 36},
        {"2 pow 3 * 2", {n(2), k(18), n(3), k(T), n(2)}, 16},
        {"2 pow 3 pow 2", {n(2), k(18), n(3), k(18), n(2)}, 64},
        {"2 * (3 pow 2)", {n(2), k(T), k(O), n(3), k(18), n(2), k(C)}, 18},
        {"2 pow (3 * 2)", {n(2), k(18), k(O), n(3), k(T), n(2), k(C)}, 64},
        {"1 + 2 pow 3", {n(1), k(P), n(2), k(18), n(3)}, 27},
        {"8 - (2 - 1)", {n(8), k(M), k(O), n(2), k(M), n(1), k(C)}, 7},
        {"8 / (2 * 4)", {n(8), k(D), k(O), n(2), k(T), n(4), k(C)}, 1},
        {"12 / 2 / 3", {n(12), k(D), n(2), k(D), n(3)}, 2},
        {"- (1 + 2) * 4", {k(M), k(O), n(1), k(P), n(2), k(C), k(T), n(4)}, -12},
        {"2 - -3", {n(2), k(M), k(M), n(3)}, 5},
        {"(1 - -2) pow 2, the -2 a stored number", {n(1), k(M), n(-2), k(18), n(2)}, 9},
    };
    for (const auto& c : cases) {
        const std::string text = outcome(c.tokens);
        // A refused list would otherwise reach the compiler as a message. Being an assertion, this
        // ends the whole test at the first such case.
        ASSERT_NE(text.front(), '!') << c.what << ": " << text;
        MathVM vm;
        // The formulas hold no inputs, so the program needs no channel data and the first lane
        // carries the answer.
        const MathValueBlock block = vm.run(*mathtest::program(text), 1);
        EXPECT_DOUBLE_EQ(block.lanes[0].real(), c.value) << c.what << ": " << text;
    }
}

// Where a message names what was expected, it depends on the token found there. With 1 + and no
// more tokens the result is the plain "Syntax Error", but 1 + followed by a close gives "Binary
// op: Expected term".
TEST(SetupFormula, MalformedListsGiveTheirSyntaxMessages) {
    struct Case {
        const char* what;
        Tokens tokens;
        const char* message;
    };
    // A filler is accepted only behind another token, so a leading one fails. In pow of three, the
    // second comma stands where the closing parenthesis must be. Tokens left over after a complete
    // expression are an error of their own.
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
    // The parentheses are never closed, yet the depth message must win: the nesting limit has to
    // be met on the way down, before the parser reaches the end of the list.
    Tokens opens(100000, k(O));
    EXPECT_EQ(outcome(opens), "!Syntax Error: Stack overflow error");
    // The closing number makes this list well formed, so depth alone is the reason for its
    // refusal.
    Tokens signs(100000, k(M));
    signs.push_back(n(1));
    EXPECT_EQ(outcome(signs), "!Syntax Error: Stack overflow error");
    // A long flat chain is no nesting for the parser but a deep tree.
    Tokens chain = {n(1)};
    for (int i = 0; i < 100000; ++i) {
        chain.push_back(k(P));
        chain.push_back(n(1));
    }
    // Reading left to right puts each sum under the next one, so 100000 additions give a tree
    // about 100000 levels deep, which code that descends it recursively would have to follow.
    EXPECT_EQ(outcome(chain), "!Syntax Error: Stack overflow error");
    // A plausible formula length still translates.
    Tokens fine = {n(1)};
    // 200 additions, 401 tokens in all, must stay below the limit that the chain above exceeds.
    for (int i = 0; i < 200; ++i) {
        fine.push_back(k(P));
        fine.push_back(n(1));
    }
    EXPECT_NO_THROW(setupFormulaText(fine));
}

TEST(SetupFormula, TheTreeRecordsItsInputsAndTheConstantTop) {
    SetupFormulaTree tree;
    // The caller's tree receives the result. A complete formula leaves exactly one entry on its
    // stack, the root.
    const MathCompileResult ok = translateFormula({in(1), k(P), in(3), k(T), n(2)}, tree);
    EXPECT_TRUE(ok.ok);
    ASSERT_EQ(tree.stack().size(), 1u);
    const SetupFormulaNode& root = *tree.stack().front();
    // Left to right the list means (in(1) + in(3)) * 2, so the multiplication is on top and the
    // sum is its first child.
    EXPECT_EQ(root.op, Multiply);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0]->op, Add);
    EXPECT_EQ(root.children[0]->children[0]->op, InputVariableRef);
    EXPECT_EQ(root.children[0]->children[0]->index, 1);
    // Input indices are kept counted from zero, and the set holds just those that occur: 1 and 3,
    // without the gap at 2.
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
    // Two operands are asked for but the stack holds one. The sum takes that single leaf as its
    // child and replaces it on the stack, so both sizes are 1 below.
    tree.apply(add, 2);
    ASSERT_EQ(tree.errors().size(), 1u);
    EXPECT_EQ(vorn::toUtf8(tree.errors()[0].message), "Stack underflow");
    // The tree has no source text to point into, so the error carries offset -1 and length 0.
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
    // Differing levels call for parentheses in both directions: Add under Multiply and also
    // Multiply under Add. Operators of one level, such as Add under Subtract, do not, nor do
    // leaves. A right operand of the same level still gets its pair in the written text, as in 8 -
    // (2 - 1), so this answer is not the writer's only rule.
    const Case cases[] = {
        {Add, Undefined, false},       {Add, FunctionCall, false}, {Add, Multiply, true},
        {Multiply, Add, true},         {Add, Subtract, false},     {Multiply, Divide, false},
        {RealLiteral, Multiply, false}, {InputVariableRef, Negate, false}, {Add, Negate, true},
        {FunctionCall, Add, true},     {LogicalOr, LogicalAnd, true}, {Assign, AddAssign, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(needsParentheses(c.child, c.parent), c.wrapped) << int(c.child) << " under " << int(c.parent);
    // An opcode without a level throws in either position, as child or as parent.
    EXPECT_THROW(needsParentheses(StopProgram, Add), MathVMException);
    EXPECT_THROW(needsParentheses(Add, Comma), MathVMException);
}

TEST(SetupFormula, LevelsAndOperandCountsOfEveryOpcode) {
    struct Row {
        std::vector<int> ops;
        int level, operands;
    };
    // The rows cover opcode 0 and each one from 3 to 52. An operand count of -1 means that the
    // opcode gives no fixed count; opcodes 0 and 33 have a level all the same.
    const Row rows[] = {
        {{0}, 0, -1},
        {{25, 26, 27, 28, 29, 31, 32}, 0, 0},
        {{30, 49, 50, 51}, 1, 1},
        {{33}, 1, -1},
        {{52}, 1, 0},
        {{3, 4, 5}, 2, 1},
        {{8, 9, 12, 13}, 3, 2},
        {{34, 37}, 3, 1},
        {{6, 7}, 4, 2},
        {{35, 36}, 4, 1},
        {{10, 11}, 5, 2},
        {{21, 22, 23, 24}, 6, 2},
        {{19, 20}, 7, 2},
        {{14}, 8, 2},
        {{16}, 9, 2},
        {{15}, 10, 2},
        {{17}, 11, 2},
        {{18}, 12, 2},
        {{38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48}, 14, 2},
    };
    for (const Row& r : rows)
        for (int op : r.ops) {
            EXPECT_EQ(precedenceOf(MathOp(op)), r.level) << op;
            EXPECT_EQ(operandCount(MathOp(op)), r.operands) << op;
        }
    // The two functions treat an opcode they don't handle differently: operandCount answers -1,
    // while precedenceOf throws.
    for (int op : {1, 2, 53, 54, 63, 75}) {
        EXPECT_EQ(operandCount(MathOp(op)), -1) << op;
        try {
            precedenceOf(MathOp(op));
            ADD_FAILURE() << op << " has a level";
        } catch (const MathVMException& e) {
            EXPECT_EQ(vorn::toUtf8(e.message()), "GetPrecedenceOf: operator not handled");
        }
    }
}

// Trees built by hand, as a log reader's formula would give them.
class FormulaTrees : public ::testing::Test {
protected:
    SetupFormulaNode* leaf(MathOp op, double value = 0.0, int64_t index = 0) {
        SetupFormulaNode* node = tree.newNode(op);
        node->value = value;
        node->index = index;
        tree.addNode(node);
        tree.addLeaf(node);
        return node;
    }
    SetupFormulaNode* var(int64_t i) { return leaf(InputVariableRef, 0.0, i); }
    // Takes its operands from the top of the stack, so formulas are built in postfix order.
    // Without a count the opcode's own is used; calls pass theirs, since it varies by function: 0
    // for pi, 2 for max.
    void op(MathOp o, int count = -1, const char* name = "") {
        SetupFormulaNode* node = tree.newNode(o);
        node->name = vorn::String(name);
        tree.addNode(node);
        tree.apply(node, count < 0 ? operandCount(o) : count);
    }
    std::string text(const std::vector<vorn::String>& names = {}) {
        try {
            return vorn::toUtf8(writeFormula(tree, names));
        } catch (const MathVMException& e) {
            return "!" + vorn::toUtf8(e.message());
        }
    }
    SetupFormulaTree tree;
};

TEST_F(FormulaTrees, PrintsWithParenthesesOnlyBetweenLevels) {
    // The sum is formed first and becomes the left operand of the product. Each formula starts
    // from a reset tree, as entries left on the stack would mix with the new ones.
    var(0); var(1); op(Add); var(2); op(Multiply);
    EXPECT_EQ(text(), "($1 + $2) * $3");
    tree.reset();
    var(0); var(1); op(Subtract); var(2); op(Subtract);
    EXPECT_EQ(text(), "$1 - $2 - $3");
    tree.reset();
    // With three inputs waiting, Add takes the top two, $2 and $3, and Multiply then joins $1 with
    // that sum.
    var(0); var(1); var(2); op(Add); op(Multiply);
    EXPECT_EQ(text(), "$1 * ($2 + $3)");
    tree.reset();
    leaf(IntegerLiteral, 2); var(0); op(Power);
    EXPECT_EQ(text(), "2 ** ($1)");
    tree.reset();
    var(0); var(1); op(Power); var(2); op(Add);
    EXPECT_EQ(text(), "($1 ** ($2)) + $3");
    tree.reset();
    var(0); var(1); op(Power); var(2); op(Multiply);
    EXPECT_EQ(text(), "$1 ** ($2) * $3");
    tree.reset();
    // A compound exponent shares the pair that an exponent gets anyway, so it is not wrapped
    // twice.
    var(0); var(1); var(2); op(Add); op(Power);
    EXPECT_EQ(text(), "$1 ** ($2 + $3)");
    tree.reset();
    // The inner negation stands bare inside the sum, while the sum under the outer negation must
    // be wrapped, or the sign would apply to $1 alone.
    var(0); op(Negate); var(1); op(Add); op(Negate);
    EXPECT_EQ(text(), "-(-$1 + $2)");
}

TEST_F(FormulaTrees, PrintsLeavesCallsAndNames) {
    leaf(IntegerLiteral, -5);
    EXPECT_EQ(text(), "-5");
    tree.reset();
    leaf(RealLiteral, 0.1);
    EXPECT_EQ(text(), "0.1");
    tree.reset();
    // A call named pi without operands is printed as the constant, with no empty parentheses.
    op(FunctionCall, 0, "pi");
    EXPECT_EQ(text(), "PI");
    tree.reset();
    var(0); var(1); op(FunctionCall, 2, "max");
    EXPECT_EQ(text(), "max($1, $2)");
    tree.reset();
    // The history functions store their operands last first.
    var(0); var(1); op(FunctionCall, 2, "integrate");
    EXPECT_EQ(text(), "integrate($2, $1)");
    tree.reset();
    var(0); var(3); op(Add);
    EXPECT_EQ(text({"Engine Speed", "b"}), "'Engine Speed' + $4");
}

TEST_F(FormulaTrees, UnsupportedNodesStopPrinting) {
    var(0); var(1); op(BitAnd);
    EXPECT_EQ(text(), "!Instruction not supported");
    tree.reset();
    // As an operand the node has its level looked up against its parent, which throws. Alone at
    // the top, as in the last case, it has no parent to compare with and prints as nothing.
    var(0); leaf(EndOfProgram); op(Add);
    EXPECT_EQ(text(), "!GetPrecedenceOf: operator not handled");
    tree.reset();
    leaf(EndOfProgram);
    EXPECT_EQ(text(), "");
}

}  // namespace
}  // namespace yev
