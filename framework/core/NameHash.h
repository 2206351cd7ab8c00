#pragma once
// A hash for short names looked up often (command names in shortcut files):
// the characters taken two words at a time in two independent chains (a
// chain of one multiply per character, or the general string hash, was the
// look-ups' slowest loop), folded once at the end.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorn {

inline std::size_t shortNameHash(const wchar_t* p, std::size_t left) {
    constexpr uint64_t kFactor = 0x9E3779B97F4A7C15ull;
    uint64_t a = 0x2545F4914F6CDD1Dull;
    uint64_t b = 0xC2B2AE3D27D4EB4Full ^ uint64_t(left);
    static_assert(sizeof(wchar_t) == 4 || sizeof(wchar_t) == 2);
    constexpr std::size_t kPerWord = 8 / sizeof(wchar_t);
    for (; left >= 2 * kPerWord; left -= 2 * kPerWord, p += 2 * kPerWord) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, p, 8);
        std::memcpy(&y, p + kPerWord, 8);
        a = (a ^ x) * kFactor;
        b = (b ^ y) * kFactor;
    }
    for (; left > 0; --left, ++p) a = (a ^ uint64_t(uint32_t(*p))) * kFactor;
    const uint64_t h = (a ^ ((b << 31) | (b >> 33))) * kFactor;
    return std::size_t(h ^ (h >> 32));
}

}  // namespace vorn
