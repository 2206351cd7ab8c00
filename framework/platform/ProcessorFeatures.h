#pragma once
// The processor's feature bits, as the CPUID instruction reports them. On a
// processor without CPUID (or not an x86 one) every word reads 0.

#include <cstdint>

namespace vorn::platform {

struct ProcessorFeatureWords {
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// Leaf 1 of CPUID: the standard feature words.
ProcessorFeatureWords processorFeatures();

// Bits 25 and 26 of the standard EDX word.
inline bool hasSse(const ProcessorFeatureWords& words) { return (words.edx >> 25) & 1u; }
inline bool hasSse2(const ProcessorFeatureWords& words) { return (words.edx >> 26) & 1u; }

}  // namespace vorn::platform
