#pragma once
// Byte permutations of a raw value of up to eight bytes ("swizzles"): entry
// k names the source byte (0 to 7) of value byte k; 0xFF is unset, and all
// entries unset means no permutation. Their text forms write one character
// per entry, the highest used entry first: a digit, or '#' for unset.

#include <array>
#include <cstdint>
#include <string>

namespace vorn {

using Swizzle = std::array<uint8_t, 8>;

inline constexpr Swizzle kSwizzleUnset{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Entry k is, when mask bit k is set, the number of set mask bits below k;
// otherwise unset.
Swizzle swizzleFromMask(uint8_t mask);
// The entries from the highest used one down to entry 0; empty when all are
// unset.
std::string swizzleArchiveText(const Swizzle& swizzle);
// The same characters separated by single blanks.
std::string swizzleDisplayText(const Swizzle& swizzle);
// The reverse of swizzleArchiveText; vorn::Exception "Invalid swizzle string"
// for a character other than '0' to '7' and '#'.
Swizzle swizzleFromText(const std::string& text);

}  // namespace vorn
