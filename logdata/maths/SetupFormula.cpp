/*
 * Turns a setup formula given as numeric tokens into a tree of operator nodes, and turns such a
 * tree into maths text. The recursive-descent parser drives SetupFormulaTree like a postfix
 * machine: operands are pushed on its stack, and each operator or call takes its operands from the
 * top and is pushed in their place. The writer then walks the nodes left on that stack, adding
 * parentheses wherever the grouping would otherwise depend on precedence. Syntax errors are thrown
 * as MathVMException, while a stack underflow is recorded in the tree and returned by
 * translateFormula().
 */
#include "logdata/maths/SetupFormula.h"

#include "logdata/maths/MathMessages.h"
#include "logdata/maths/MathProgram.h"

#include <algorithm>
#include <cstddef>

namespace yev {

namespace {

// The least and most argument counts also choose the call syntax: call() lets functions with
// exactly one argument go without parentheses.
struct FormulaFunction {
    const char* name;
    int32_t code;
    int least;
    int most;
};

// These codes are token kinds and must stay clear of the operator and punctuation kinds 1 to 7.
// The name is both what error messages show and what the writer looks up.
constexpr FormulaFunction kFunctions[] = {
    {"acos", 10, 1, 1},       {"asin", 11, 1, 1},      {"atan", 12, 1, 1},
    {"cos", 13, 1, 1},        {"exp", 14, 1, 1},       {"ln", 15, 1, 1},
    {"log10", 16, 1, 1},      {"PI", 17, 0, 0},        {"pow", 18, 2, 2},
    {"sin", 19, 1, 1},        {"sqr", 20, 1, 1},       {"sqrt", 21, 1, 1},
    {"tan", 22, 1, 1},        {"abs", 23, 1, 1},       {"min", 25, 2, 99},
    {"max", 26, 2, 99},       {"derivative", 40, 1, 2}, {"integrate", 41, 1, 2},
    {"integrate_lap", 42, 1, 2}, {"filter_avg", 43, 1, 2},
};

constexpr int32_t kPlus = 1, kMinus = 2, kTimes = 3, kOver = 4, kOpen = 5, kClose = 6, kComma = 7;
// Kind 18 has two readings: after an operand it is the infix power, and where an operand is
// expected it is the function pow with two arguments.
constexpr int32_t kPi = 17, kPow = 18;

// Parentheses and signs nest the parser; long operator chains deepen the
// tree the writer walks. Both stop well before the native stack is at risk.
constexpr int kMaxParseNesting = kMaxMathNesting;
constexpr int32_t kMaxTreeDepth = 1024;

const FormulaFunction* functionOfCode(int32_t code) {
    for (const FormulaFunction& f : kFunctions)
        if (f.code == code) return &f;
    return nullptr;
}

const FormulaFunction* functionOfName(const vorn::String& name) {
    for (const FormulaFunction& f : kFunctions)
        if (name == f.name) return &f;
    return nullptr;
}

// Arguments of these are stored value-first and written channel-first.
bool takesReversedArguments(int32_t code) { return code >= 40 && code <= 43; }

vorn::String kindName(int32_t kind) {
    // Indexed by token kind, so the order must match the constants kPlus to kComma, with 0
    // standing for a channel.
    static const char* const names[] = {"'channel'", "'+'", "'-'", "'*'", "'/'", "'('", "')'", "','"};
    if (kind >= 0 && kind <= 7) return names[kind];
    if (const FormulaFunction* f = functionOfCode(kind)) return f->name;
    return vorn::String();
}

[[noreturn]] void syntaxError(const vorn::String& message) {
    throw MathVMException(mathtext::fill("Syntax Error: %0", message));
}

[[noreturn]] void syntaxErrorAtEnd() { throw MathVMException("Syntax Error"); }

// Each parsing method that returns true has left exactly one new operand on the tree's stack.
// False means the current token cannot start an operand, and nothing has been pushed.
class FormulaParser {
public:
    FormulaParser(const std::vector<SetupFormulaToken>& tokens, SetupFormulaTree& tree) : m_tokens(tokens), m_tree(tree) {}

    void parse() {
        if (!expression()) syntaxErrorAtEnd();
        // A token that neither continues nor closes anything would otherwise
        // drop the rest of the formula without a word.
        if (m_pos < m_tokens.size()) syntaxError("Unexpected token");
    }

private:
    bool atEnd() const { return m_pos >= m_tokens.size(); }
    int32_t kind() const {
        // Running out of tokens throws at once instead of returning false, so a formula that ends
        // after "a +" reports the plain "Syntax Error", not "Binary op: Expected term".
        if (atEnd()) syntaxErrorAtEnd();
        return m_tokens[m_pos].kind;
    }

    void skipFillers() {
        while (!atEnd() && m_tokens[m_pos].kind == kSetupFormulaFiller) ++m_pos;
    }
    // Moves past the token and any fillers behind it, so the next test sees a meaningful token or
    // the end. At the end it returns false and does not throw, which lets optional tokens be tried
    // freely.
    bool accept(int32_t k) {
        if (atEnd() || m_tokens[m_pos].kind != k) return false;
        ++m_pos;
        skipFillers();
        return true;
    }
    void expect(int32_t k) {
        if (!accept(k)) syntaxError(mathtext::fill("Expected %0", kindName(k)));
    }

    // Counts the live expression() and factor() calls, and the destructor gives the level back on
    // every return path. A pair of parentheses costs two levels, one for each method, and a sign
    // costs one.
    struct Nesting {
        explicit Nesting(int& depth) : m_depth(depth) {
            if (++m_depth > kMaxParseNesting) syntaxError("Stack overflow error");
        }
        ~Nesting() { --m_depth; }
        int& m_depth;
    };

    void applyNew(MathOp op, int count, const vorn::String& name = vorn::String()) {
        SetupFormulaNode* node = m_tree.newNode(op);
        node->name = name;
        m_tree.addNode(node);
        m_tree.apply(node, count);
        // An operator chain is parsed in a loop and escapes the nesting limit, yet each operator
        // puts the tree so far one level deeper. It is therefore the depth of the finished node
        // that is checked.
        if (node->depth > kMaxTreeDepth) syntaxError("Stack overflow error");
    }

    static MathOp binaryOp(int32_t k) {
        switch (k) {
        case kPlus: return Add;
        case kMinus: return Subtract;
        case kTimes: return Multiply;
        case kOver: return Divide;
        case kPow: return Power;
        default: return Undefined;
        }
    }

    // One level for every operator, left to right.
    bool expression() {
        // With a single level, a + b * c becomes Multiply(Add(a, b), c). Only parentheses in the
        // tokens group it differently.
        const Nesting nesting(m_depth);
        if (!factor()) return false;
        while (!atEnd()) {
            const MathOp op = binaryOp(kind());
            // Any other token is left in place for the caller, which either expects it, as with
            // ')' or ',', or reports it.
            if (op == Undefined) break;
            accept(kind());
            if (!factor()) syntaxError("Binary op: Expected term");
            applyNew(op, operandCount(op));
        }
        return true;
    }

    bool factor() {
        const Nesting nesting(m_depth);
        // A leading plus leaves no node in the tree.
        if (accept(kPlus)) {
            if (!factor()) syntaxError("Negation: Expected term");
            return true;
        }
        // The sign takes just the next factor, so - a ** b is parsed as Power(Negate(a), b).
        if (accept(kMinus)) {
            if (!factor()) syntaxError("Negation: Expected term");
            applyNew(Negate, operandCount(Negate));
            return true;
        }
        return primary();
    }

    bool primary() {
        // Copied before accept() moves on, because the number's value is needed afterwards. The
        // bounds check is needed here since kind(), which throws at the end, is called only on the
        // next line.
        const SetupFormulaToken token = m_tokens.size() > m_pos ? m_tokens[m_pos] : SetupFormulaToken{};
        const int32_t k = kind();
        if (k == kSetupFormulaNumber) {
            accept(k);
            SetupFormulaNode* leaf = m_tree.newNode(RealLiteral);
            leaf->value = token.value;
            m_tree.addLeaf(leaf);
            return true;
        }
        if (k <= 0) {
            accept(k);
            SetupFormulaNode* leaf = m_tree.newNode(InputVariableRef);
            // Kinds from 0 downwards are input variables: 0 is index 0 and -3 is index 3. Widening
            // before the negation keeps the lowest 32-bit value from overflowing.
            leaf->index = -static_cast<int64_t>(k);
            m_tree.addLeaf(leaf);
            return true;
        }
        // Parentheses get no node of their own; the shape of the tree holds the grouping and the
        // writer puts them back where needed.
        if (k == kOpen) {
            accept(k);
            if (!expression()) syntaxError("(...): Expected Expression");
            expect(kClose);
            return true;
        }
        if (const FormulaFunction* f = functionOfCode(k)) {
            accept(k);
            call(*f);
            return true;
        }
        return false;
    }

    void call(const FormulaFunction& f) {
        const vorn::String name = f.name;
        const auto missingTerm = [&] { syntaxError(mathtext::fill("%0 function: Expected term", name)); };
        int count = 0;
        // PI may stand alone or with empty parentheses. Its node is named "pi", the spelling
        // writeCall() tests for.
        if (f.code == kPi) {
            if (accept(kOpen)) expect(kClose);
            applyNew(FunctionCall, 0, "pi");
            return;
        }
        if (takesReversedArguments(f.code)) {
            const bool opened = accept(kOpen);
            if (!factor()) missingTerm();
            count = 1;
            // The first operand decides the count. If it holds no channel it is the extra value
            // and the channel must follow, with no comma between them; otherwise it is the channel
            // itself and the call is complete.
            if (m_tree.topIsConstant()) {
                if (!factor()) missingTerm();
                count = 2;
            }
            if (opened) expect(kClose);
        } else if (f.least == 1 && f.most == 1) {
            // Without parentheses the argument is a single factor, so sin a + b means sin(a) + b.
            if (accept(kOpen)) {
                if (!expression()) missingTerm();
                expect(kClose);
            } else if (!factor()) {
                missingTerm();
            }
            count = 1;
        } else {
            expect(kOpen);
            if (!accept(kClose)) {
                // The count is tested before the comma is accepted. A comma after the last
                // permitted argument therefore stays unread, and expect() reports the missing ')'.
                do {
                    if (!expression()) missingTerm();
                    ++count;
                } while (count < f.most && accept(kComma));
                expect(kClose);
            }
        }
        // Reached with too few arguments when a list is empty or short: min() gives 0 where 2 are
        // needed.
        if (count < f.least)
            syntaxError(mathtext::fill("%0 function: Expected at least %1 arguments", name, mathtext::decimal(f.least)));
        applyNew(FunctionCall, count, name);
    }

    const std::vector<SetupFormulaToken>& m_tokens;
    SetupFormulaTree& m_tree;
    std::size_t m_pos = 0;
    int m_depth = 0;
};

// Each node is written with its parent's operator and its side, which together decide the
// parentheses. Undefined as the parent stands for a place that is already enclosed or outermost.
class FormulaWriter {
public:
    explicit FormulaWriter(const std::vector<vorn::String>& names) : m_names(names) {}

    void write(const SetupFormulaNode& node, MathOp parent, bool rightOperand) {
        // A node without a level cannot be placed inside an operator.
        if (parent != Undefined && parent != FunctionCall) (void)precedenceOf(node.op);
        switch (node.op) {
        case Negate:
            m_out += L'-';
            writeOperand(node, 0, Negate, false);
            return;
        case Add:
        case Subtract:
        case Multiply:
        case Divide: {
            // All four share one level when parsed, so a right operand of the
            // same level keeps its parentheses: a - (b - c) is not a - b - c.
            const bool wrap = needsParentheses(node.op, parent) || (rightOperand && sameLevelAs(parent, node.op));
            if (wrap) m_out += L'(';
            // A left operand of the same level goes without parentheses: (a - b) - c is written a
            // - b - c, which groups the same way from left to right.
            writeOperand(node, 0, node.op, false);
            m_out += node.op == Add ? " + " : node.op == Subtract ? " - " : node.op == Multiply ? " * " : " / ";
            writeOperand(node, 1, node.op, true);
            if (wrap) m_out += L')';
            return;
        }
        case Power: {
            // The exponent is always enclosed, so the text never depends on
            // how a reader binds "**" against a sign or another power.
            const bool wrap = needsParentheses(Power, parent) || (rightOperand && sameLevelAs(parent));
            if (wrap) m_out += L'(';
            writeOperand(node, 0, Power, false);
            m_out += " ** (";
            // Passing Undefined keeps the exponent from adding a second pair inside the
            // parentheses written here.
            writeOperand(node, 1, Undefined, false);
            m_out += L')';
            if (wrap) m_out += L')';
            return;
        }
        case IntegerLiteral:
        case UnsignedLiteral:
        case RealLiteral: m_out += vorn::formatDouble(node.value, 'g', -1); return;
        case InputVariableRef: {
            const std::size_t i = static_cast<std::size_t>(node.index);
            // An input without a name is written by its number, counted from one: index 2 becomes
            // $3.
            if (node.index >= 0 && i < m_names.size())
                m_out += "'" + m_names[i] + "'";
            else
                m_out += "$" + mathtext::decimal(node.index + 1);
            return;
        }
        case FunctionCall: writeCall(node); return;
        case EndOfProgram: return;
        default: throw MathVMException("Instruction not supported");
        }
    }

    vorn::String text() const { return m_out; }

private:
    // The four operators and the power share one level when parsed, left to
    // right, so a right operand of the parent's level keeps its parentheses.
    static bool sameLevelAs(MathOp parent, MathOp op = Power) {
        return parent != Undefined && parent != FunctionCall && precedenceOf(op) == precedenceOf(parent);
    }

    // A missing operand (after a recorded stack underflow) writes nothing.
    void writeOperand(const SetupFormulaNode& node, std::size_t i, MathOp parent, bool right) {
        if (i < node.children.size()) write(*node.children[i], parent, right);
    }

    // The children of the value-first functions are written from last to first: derivative with
    // the children 2 and Speed gives derivative('Speed', 2). A name not found in the table keeps
    // its stored order.
    void writeCall(const SetupFormulaNode& node) {
        if (node.name == "pi") {
            m_out += "PI";
            return;
        }
        const FormulaFunction* f = functionOfName(node.name);
        const bool reversed = f && takesReversedArguments(f->code);
        m_out += node.name + "(";
        const std::size_t n = node.children.size();
        for (std::size_t k = 0; k < n; ++k) {
            if (k) m_out += ", ";
            write(*node.children[reversed ? n - 1 - k : k], FunctionCall, false);
        }
        m_out += L')';
    }

    const std::vector<vorn::String>& m_names;
    vorn::String m_out;
};

// Searches the whole subtree, so an operand such as 2 * $1 counts as a channel and only one built
// from constants does not.
bool holdsChannel(const SetupFormulaNode& node) {
    if (node.op == ChannelByName || node.op == BoundChannel || node.op == VariableRef || node.op == InputVariableRef)
        return true;
    return std::any_of(node.children.begin(), node.children.end(),
                       [](const SetupFormulaNode* c) { return holdsChannel(*c); });
}

}  // namespace

SetupFormulaNode* SetupFormulaTree::newNode(MathOp op) {
    // The tree owns its nodes through unique_ptr, so the plain pointers in the stack and in
    // children stay valid while this vector grows, until reset().
    m_nodes.push_back(std::make_unique<SetupFormulaNode>());
    m_nodes.back()->op = op;
    return m_nodes.back().get();
}

void SetupFormulaTree::addLeaf(SetupFormulaNode* node) {
    addNode(node);
    m_stack.push_back(node);
}

// Only records which inputs the formula uses and does not touch the stack. Leaves go through
// addLeaf(), which pushes them, and operators are pushed by apply().
void SetupFormulaTree::addNode(SetupFormulaNode* node) {
    if (node->op == InputVariableRef) {
        m_highestArgument = std::max(m_highestArgument, node->index);
        m_usedArguments.insert(node->index);
    }
}

void SetupFormulaTree::apply(SetupFormulaNode* node, int count) {
    // A negative count, such as operandCount() gives for an operator without a fixed number, takes
    // no operands.
    std::size_t take = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (take > m_stack.size()) {
        MathCompileResult error;
        error.ok = false;
        error.errorOffset = -1;
        error.errorLength = 0;
        error.message = "Stack underflow";
        m_errors.push_back(error);
        // After recording the error the node takes whatever operands there are, so the tree stays
        // well formed and building can go on.
        take = m_stack.size();
    }
    const auto first = m_stack.end() - static_cast<std::ptrdiff_t>(take);
    // Copied in stack order, which makes child 0 the leftmost operand. This must come before the
    // erase, which removes those entries.
    node->children.assign(first, m_stack.end());
    m_stack.erase(first, m_stack.end());
    // The deepest child sets the depth, which applyNew() checks against its limit.
    for (const SetupFormulaNode* c : node->children) node->depth = std::max(node->depth, c->depth + 1);
    m_stack.push_back(node);
}

bool SetupFormulaTree::topIsConstant() const { return !m_stack.empty() && !holdsChannel(*m_stack.back()); }

void SetupFormulaTree::reset() {
    m_nodes.clear();
    m_stack.clear();
    m_errors.clear();
    // -1 means that no input variable has been seen, since index 0 is a real one.
    m_highestArgument = -1;
    m_usedArguments.clear();
}

// The reset lets one tree serve several formulas. If parsing throws, the tree keeps what was built
// so far until the next reset.
MathCompileResult translateFormula(const std::vector<SetupFormulaToken>& tokens, SetupFormulaTree& tree) {
    tree.reset();
    FormulaParser(tokens, tree).parse();
    return tree.errors().empty() ? MathCompileResult{} : tree.errors().front();
}

// The ranges are tied to the numeric values of MathOp, here and in operandCount(), so renumbering
// or adding an operator means revisiting both. This code uses the levels only to test for equality
// and for 0, which marks a node that needs no parentheses.
int precedenceOf(MathOp op) {
    const int v = static_cast<int>(op);
    if (v == 0 || (v >= 25 && v <= 29) || v == 31 || v == 32) return 0;
    if (v == 30 || v == 33 || (v >= 49 && v <= 52)) return 1;
    if (v >= 3 && v <= 5) return 2;
    if (v == 8 || v == 9 || v == 12 || v == 13 || v == 34 || v == 37) return 3;
    if (v == 6 || v == 7 || v == 35 || v == 36) return 4;
    if (v == 10 || v == 11) return 5;
    if (v >= 21 && v <= 24) return 6;
    if (v == 19 || v == 20) return 7;
    if (v == 14) return 8;
    if (v == 16) return 9;
    if (v == 15) return 10;
    if (v == 17) return 11;
    if (v == 18) return 12;
    if (v >= 38 && v <= 48) return 14;
    throw MathVMException("GetPrecedenceOf: operator not handled");
}

// -1 means there is no fixed count; for a function call the parser passes the number of arguments
// it has read.
int operandCount(MathOp op) {
    const int v = static_cast<int>(op);
    if ((v >= 3 && v <= 5) || v == 30 || (v >= 34 && v <= 37) || (v >= 49 && v <= 51)) return 1;
    if ((v >= 6 && v <= 24) || (v >= 38 && v <= 48)) return 2;
    if ((v >= 25 && v <= 29) || v == 31 || v == 32 || v == 52) return 0;
    return -1;
}

bool needsParentheses(MathOp child, MathOp parent) {
    if (parent == Undefined || parent == FunctionCall) return false;
    const int level = precedenceOf(child);
    // Any difference in level adds parentheses, even where the child binds tighter, so the text
    // does not rely on the reader's precedence rules. A child of the same level is left to the
    // writer, which knows on which side it stands.
    return level != 0 && level != precedenceOf(parent);
}

vorn::String writeFormula(const SetupFormulaTree& tree, const std::vector<vorn::String>& inputNames) {
    FormulaWriter writer(inputNames);
    // A parsed formula leaves one root. If a tree holds several, their texts follow one another
    // without a separator, and an empty tree gives an empty string.
    for (const SetupFormulaNode* root : tree.stack()) writer.write(*root, Undefined, false);
    return writer.text();
}

vorn::String setupFormulaText(const std::vector<SetupFormulaToken>& tokens, const std::vector<vorn::String>& inputNames) {
    SetupFormulaTree tree;
    const MathCompileResult result = translateFormula(tokens, tree);
    // Recorded errors are rethrown as the exception type that syntax errors use, so a caller has
    // one kind to catch for both.
    if (!result.ok) throw MathVMException(result.message);
    return writeFormula(tree, inputNames);
}

}  // namespace yev
