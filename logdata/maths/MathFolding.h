#pragma once
// The constant folder of compiled maths: before a linked program runs, it
// simulates the value stack over the instructions, evaluates every
// operation whose operands are known, and puts one constant push in place
// of the operation and its operand pushes. An addition, subtraction,
// multiplication or division with one known operand becomes an operation
// with an immediate operand. Channels that hold a single value count as
// constants; calls of functions that read no context fold when all their
// arguments are constant.
//
// Folded code computes bit for bit what the code it replaces computes:
// constants are evaluated by the machine itself, and a rewrite that could
// round differently (a division by a constant whose reciprocal is not
// exact) is not made.

#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"

#include <cstdint>
#include <vector>

namespace yev {

class MathOptimiser {
public:
    // Folds code[0, count) in place; returns the number of instructions
    // left (the end instruction included). Throws MathVMException
    // ("Unresolved Units.", "Unhandled Instruction.", ...).
    int32_t optimise(MathInstruction* code, int32_t count);

    // A number as a double; "Optimizer internal error" for anything else.
    static double toDouble(const MathValue& value);

private:
    struct Entry {
        MathValue value;  // kind Empty: not known before the program runs
        // A single-valued channel, read only when an operation folds it.
        const MathChannelInput* channel = nullptr;
    };

    bool isConstant(const Entry& entry) const;
    MathValue constantOf(const Entry& entry) const;
    // Turns the pushes of the top n entries into value pushes (channels
    // are read now).
    void materialise(int32_t n);
    // Replaces the n instructions before the cursor and the one at it by a
    // push of value.
    void fold(int32_t n, const MathValue& value);
    void erase(int32_t index);
    // The first instruction of the operand that ends at index.
    int32_t operandStart(int32_t index) const;
    MathValue evaluate(int32_t first, int32_t count);

    void unary();
    void binary(int32_t op);
    void call();
    void scale();
    void scaleByTable();

    Entry& top(int32_t depth = 0);
    void pop(int32_t n = 1);
    void pushUnknown();

    MathInstruction* m_code = nullptr;
    int32_t m_count = 0;
    int32_t m_cursor = 0;
    std::vector<Entry> m_stack;
    MathVM m_vm;
};

}  // namespace yev
