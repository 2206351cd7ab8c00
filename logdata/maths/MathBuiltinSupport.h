#pragma once
// Small helpers the built-in operations share: their argument blocks, the
// removal of all but the first, and probes of the call's arguments at
// other samples.

#include "logdata/maths/MathVM.h"

#include <cstdint>

namespace yev::builtin {

// The block of argument index (0 the first) of a call of count arguments.
inline MathValueBlock& arg(MathVM& vm, uint32_t count, uint32_t index) { return vm.below(count - 1 - index); }

// Leaves the first of count argument blocks on top.
inline bool finish(MathVM& vm, uint32_t count) {
    for (uint32_t i = 1; i < count; ++i) vm.pop();
    return true;
}

inline uint32_t lanes(const MathValueBlock& a, const MathValueBlock& b) { return a.count < b.count ? a.count : b.count; }
inline uint32_t lanes(const MathValueBlock& a, const MathValueBlock& b, const MathValueBlock& c) {
    const uint32_t n = lanes(a, b);
    return n < c.count ? n : c.count;
}

// The number of arguments the executing call passed.
inline uint32_t callArguments(const MathVM& vm) {
    const int32_t n = vm.currentInstruction().count;
    return n < 0 ? 0 : uint32_t(n);
}

// Argument index of the executing call at sample j, cast to real, for one
// lane; false when the argument code stopped the run.
inline bool probeReal(MathVM& vm, uint64_t sample, uint32_t index, double& out) {
    const uint32_t depth = vm.depth();
    if (!vm.probe(sample, 1)) return false;
    MathValueBlock& b = arg(vm, callArguments(vm), index);
    vm.castF64(b);
    out = b.lanes[0].real();
    vm.popTo(depth);
    return true;
}

// Moves the machine back to the block's first sample when it goes out of
// scope, however the operation ends.
class PositionScope {
public:
    explicit PositionScope(MathVM& vm) : m_vm(vm), m_first(vm.sampleIndex()) {}
    ~PositionScope() {
        try {
            m_vm.returnTo(m_first);
        } catch (...) {
            // Already failing; the run ends with the first error.
        }
    }
    PositionScope(const PositionScope&) = delete;
    PositionScope& operator=(const PositionScope&) = delete;
    uint64_t first() const { return m_first; }

private:
    MathVM& m_vm;
    uint64_t m_first;
};

}  // namespace yev::builtin
