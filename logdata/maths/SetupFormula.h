#pragma once
// Formulas of logger set-ups: the set-up stores a calculated channel's
// formula as a list of tokens, not as maths text. This is the small second
// expression compiler that parses such a list into a tree of maths opcodes
// and writes the tree out as maths text for a math channel.

#include "framework/core/String.h"
#include "framework/services/parsers/LogMathTables.h"
#include "logdata/maths/MathCompiler.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace yev {

// One token of a set-up formula. Kinds: 0 and below the (-kind)-th input
// channel; 1 to 7 "+ - * / ( ) ,"; the codes of the function table; 24 a
// filler; 255 a number held in value.
struct SetupFormulaToken {
    int32_t kind = 0;
    double value = 0.0;
};

inline constexpr int32_t kSetupFormulaFiller = 24;
inline constexpr int32_t kSetupFormulaNumber = 255;

struct SetupFormulaNode {
    MathOp op = Undefined;
    double value = 0.0;      // a number literal
    int64_t index = 0;       // an input reference: 0 is the first input
    vorn::String name;       // a call
    std::vector<SetupFormulaNode*> children;
    int32_t depth = 1;       // of the subtree, bounded so writing never runs deep
};

// Builds the tree; owns every node until reset.
class SetupFormulaTree {
public:
    SetupFormulaNode* newNode(MathOp op);
    void addLeaf(SetupFormulaNode* node);
    void addNode(SetupFormulaNode* node);
    // Moves the top count entries, in the order they were pushed, under node
    // and pushes node. Fewer entries than count records "Stack underflow".
    void apply(SetupFormulaNode* node, int count);
    // Whether the top node's tree reads no channel or variable.
    bool topIsConstant() const;
    void reset();

    const std::vector<SetupFormulaNode*>& stack() const { return m_stack; }
    const std::vector<MathCompileResult>& errors() const { return m_errors; }
    int64_t highestArgument() const { return m_highestArgument; }
    const std::set<int64_t>& usedArguments() const { return m_usedArguments; }

private:
    std::vector<std::unique_ptr<SetupFormulaNode>> m_nodes;
    std::vector<SetupFormulaNode*> m_stack;
    std::vector<MathCompileResult> m_errors;
    int64_t m_highestArgument = -1;
    std::set<int64_t> m_usedArguments;
};

// Parses the whole list as one expression into tree (reset first). Syntax
// errors throw MathVMException "Syntax Error: ..."; the result carries the
// tree's first recorded error.
MathCompileResult translateFormula(const std::vector<SetupFormulaToken>& tokens, SetupFormulaTree& tree);

// The binding level of an opcode, smaller binding tighter and 0 for
// operands. Throws MathVMException "GetPrecedenceOf: operator not handled"
// for an opcode without one (1, 2, 53 and above).
int precedenceOf(MathOp op);
// How many operands the tree builder takes from its stack for the opcode;
// -1 for the opcodes that carry their own count (calls) or none.
int operandCount(MathOp op);

// Whether a child node is written in parentheses under its parent. Throws
// MathVMException for an opcode without a precedence rule.
bool needsParentheses(MathOp child, MathOp parent);

// The maths text of the roots left on the tree's stack, one after the
// other. An input reference becomes the quoted name of that input when
// inputNames holds one, else "$" and its number. Throws MathVMException for
// a node the maths text cannot express.
vorn::String writeFormula(const SetupFormulaTree& tree, const std::vector<vorn::String>& inputNames = {});

// translateFormula and writeFormula in one; a recorded error throws its
// message as MathVMException.
vorn::String setupFormulaText(const std::vector<SetupFormulaToken>& tokens,
                              const std::vector<vorn::String>& inputNames = {});

}  // namespace yev
