#pragma once
// Hexadecimal arguments of the calibration reader's messages about address
// ranges, where a range end is a 64-bit position: the address extension in
// the top 16 bits and the address in the low 32.

#include "framework/core/String.h"

#include <cstdint>

namespace vorncom {

// Replaces the next placeholder of text (the lowest-numbered, every place it
// stands; the others are left as they are) by the value in upper-case
// hexadecimal, zero-filled to 2 digits below 0x100, 4 below 0x10000, 8 below
// 2^32 and 16 above; returns text.
vorn::String& hexArg(vorn::String& text, uint64_t value);

}  // namespace vorncom
