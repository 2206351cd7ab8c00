#pragma once
// The processor's feature bits, as the CPUID instruction reports them. On a
// processor without CPUID (or not an x86 one) every word reads 0.

#include <cstdint>

namespace vorn::platform {

struct ProcessorFeatureWords {
    uint32_t ecx = 0;
    uint32_t edx = 0;
    uint32_t extendedEbx = 0;  // leaf 7, subleaf 0
};

// Leaf 1 of CPUID: the standard feature words; leaf 7's EBX word when the
// processor has that leaf.
ProcessorFeatureWords processorFeatures();

// Bits 25 and 26 of the standard EDX word.
inline bool hasSse(const ProcessorFeatureWords& words) { return (words.edx >> 25) & 1u; }
inline bool hasSse2(const ProcessorFeatureWords& words) { return (words.edx >> 26) & 1u; }
// Bits 9 and 19 of the standard ECX word.
inline bool hasSsse3(const ProcessorFeatureWords& words) { return (words.ecx >> 9) & 1u; }
inline bool hasSse41(const ProcessorFeatureWords& words) { return (words.ecx >> 19) & 1u; }
// Bit 29 of leaf 7's EBX word: the SHA-1 and SHA-256 instructions.
inline bool hasShaExtensions(const ProcessorFeatureWords& words) { return (words.extendedEbx >> 29) & 1u; }

}  // namespace vorn::platform
