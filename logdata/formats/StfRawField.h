#pragma once
// Operations on the raw field of a channel description (where its value lies
// in a stored element: byte order, selected bytes, bit field, shift and
// arithmetic) as the STF documents store it, and the plan of bit operations
// that decodes an element.

#include "framework/core/String.h"
#include "framework/core/Swizzle.h"
#include "logdata/files/LogChannelInfo.h"

#include <cstdint>

namespace yev {

// The stored arithmetic code: Unsigned 1, Signed 0, Float 3 for a 64-bit
// field and 2 otherwise; -1 when not set.
int32_t arithmeticCode(const RawLayout& field);
// 0 Signed, 1 Unsigned, 2 Float of 32 bits (a 16-bit field stays 16),
// 3 Float of 64 bits; any other code changes nothing.
void setArithmeticCode(RawLayout& field, int32_t code);
// The byte mask is the low eight bits of mask; a non-zero mask makes the
// element packed (its size the number of set bits) and, when the swizzle
// given is unset, derives the swizzle from the mask. Otherwise the swizzle
// given is taken.
void setByteMask(RawLayout& field, uint32_t mask, const vorn::Swizzle& swizzle);
// Raw type := 0x8000 + raw size.
void setPackedRawType(RawLayout& field);
// 8 with a byte mask, else the raw size.
int32_t effectiveElementSize(const RawLayout& field);
bool swizzleIsSet(const RawLayout& field);
void clearSwizzle(RawLayout& field);
// The archive form ("3210") and the layout form ("3 2 1 0"); empty when unset.
vorn::String swizzleText(const RawLayout& field);
vorn::String swizzleDisplayText(const RawLayout& field);
// Throws vorn::Exception "Invalid swizzle string" for a character other than
// '0' to '7' and '#', leaving the field as it was.
void setSwizzleText(RawLayout& field, const vorn::String& text);

// How one stored element becomes the value's bits.
struct BitOperations {
    vorn::Swizzle swizzle{0, 1, 2, 3, 4, 5, 6, 7};
    uint64_t mask = ~uint64_t(0);
    uint64_t signBit = 0;  // 0: not signed
    uint8_t leftShift = 0;
    uint8_t rightShift = 0;

    // Permute the bytes (an entry with bit 7 set gives 0), mask, shift left
    // then logically right, and extend the sign bit upwards.
    uint64_t apply(uint64_t element) const;
    friend bool operator==(const BitOperations&, const BitOperations&) = default;
};

// The plan of the field for elements of elementSize bytes (0: the raw size).
BitOperations buildBitOperations(const RawLayout& field, int32_t elementSize = 0);

}  // namespace yev
