/*
 * Holds the table of built-in functions, pairing each name, argument count and help text with the
 * operation that computes it. The computing operations work lane by lane on the machine's top
 * blocks and leave one block of reals in place of their arguments.
 */
#include "logdata/maths/MathBuiltinTable.h"

#include "logdata/maths/MathVM.h"

#include <cmath>

namespace yev {

namespace {

bool absOp(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castF64(b);
    for (uint32_t i = 0; i < b.count; ++i) b.lanes[i] = MathValue::ofReal(std::fabs(b.lanes[i].real()));
    return true;
}

bool sqrtOp(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castF64(b);
    for (uint32_t i = 0; i < b.count; ++i) b.lanes[i] = MathValue::ofReal(std::sqrt(b.lanes[i].real()));
    return true;
}

// Folds the blocks from the top down: max(1, 5, 3) first compares 5 with 3, pops the 3, then
// writes 5 over the 1. Comparisons with NaN are false, so the left operand stays.
template <bool Largest>
bool extremeOp(MathVM& vm) {
    const int32_t n = vm.currentInstruction().count;
    // Without arguments there is no block to reuse, so a 0 is pushed as the result.
    if (n <= 0) {
        vm.pushFilled(MathValue::ofReal(0.0));
        return true;
    }
    for (int32_t k = 1; k < n; ++k) {
        MathValueBlock& right = vm.top();
        MathValueBlock& left = vm.below(1);
        vm.castF64(right);
        vm.castF64(left);
        for (uint32_t i = 0; i < left.count; ++i) {
            const double a = left.lanes[i].real(), b = right.lanes[i].real();
            left.lanes[i] = MathValue::ofReal(Largest ? (b > a ? b : a) : (b < a ? b : a));
        }
        vm.pop();
    }
    // With a single argument the loop does not run, and this is its only cast to real.
    vm.castF64(vm.top());
    return true;
}

bool layerOp(MathVM&) { throw MathVMException("Unhandled Instruction."); }

}  // namespace

const std::vector<BuiltinDescriptor>& builtinDescriptors() {
    static const std::vector<BuiltinDescriptor> table = {
        {&absOp, 1, "abs", "abs(x)", "Returns the absolute value of 'x'.", 0},
        {&sqrtOp, 1, "sqrt", "sqrt(x)", "Returns the square root of 'x'.", 0},
        {&extremeOp<true>, -1, "max", "max(x1 [, x2...,xN])", "Returns the largest of its arguments.", 0},
        {&extremeOp<false>, -1, "min", "min(x1 [, x2...,xN])", "Returns the smallest of its arguments.", 0},
        {&layerOp, 1, "layer", "layer(expr1) expr2",
         "Sets the layer scope to <expr1> for the expression <expr2>.  Allows calculation of differences between "
         "layers.  See the help for more info.  Layer indices are 1-based; layer(1) refers to the main layer.",
         0},
    };
    return table;
}

}  // namespace yev
