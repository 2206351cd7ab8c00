#pragma once
// Small routines shared by the CAN telemetry code: bit arithmetic for placing
// values in an 8-byte CAN payload, hexadecimal arguments for "%N" patterns,
// named archive values and colour mixing.

#include "framework/core/String.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {
class Archive;
}

namespace qvcore {

// Index of the lowest set bit (0 to 63); 64 for the value 0.
int lowestBit(uint64_t value);

struct SignedShift {
    int32_t amount = 0;  // > 0 shifts left, <= 0 shifts right (unsigned)
};
uint64_t shiftBySignedAmount(const SignedShift& shift, uint64_t value);

// A 64-bit image of a CAN payload: stored in memory (little-endian) it gives
// the frame's bytes, byte 0 first.
struct PayloadBits {
    uint64_t value = 0;
    // Byte i of the frame.
    uint8_t byte(int index) const { return static_cast<uint8_t>(value >> (8 * index)); }
};

// Masks the held value to its length lowest bits and moves it to where a
// DBC signal of that start bit, length and byte order lies in the frame;
// for big-endian the start bit numbers the value's most significant bit.
void placeBits(PayloadBits& bits, uint16_t startBit, uint16_t length, bool bigEndian);

// Two upper-case hexadecimal digits, and a value zero-filled to width.
// True when the text begins with the lower-case ASCII prefix, ignoring
// case; reads in place, so a walk over thousands of names copies none.
bool startsWithNoCase(const vorn::String& text, std::wstring_view prefix);
// The text in lower case as String::Lower gives it, into a buffer that
// can be kept from name to name (ASCII letters without a library call).
void lowerInto(const vorn::String& text, std::wstring& out);

vorn::String hexByteText(uint8_t byte);
vorn::String hexText(uint64_t value, int width);

// The byte as the next argument of a "%N" pattern.
inline vorn::StringArg<0> formatHexByte(const vorn::String& pattern, uint8_t byte) {
    return pattern.arg(hexByteText(byte));
}
template <int N>
vorn::StringArg<N + 1> formatHexByte(const vorn::StringArg<N>& chain, uint8_t byte) {
    return chain.arg(hexByteText(byte));
}
inline vorn::StringArg<0> formatHexArgument(const vorn::String& pattern, uint64_t value, int width) {
    return pattern.arg(hexText(value, width));
}
template <int N>
vorn::StringArg<N + 1> formatHexArgument(const vorn::StringArg<N>& chain, uint64_t value, int width) {
    return chain.arg(hexText(value, width));
}

// Transfers the value inside the named child element (read when loading,
// written when saving); false when there is no such element.
bool archiveNamedInt(vorn::Archive& archive, const wchar_t* name, int32_t& value);
bool archiveNamedDouble(vorn::Archive& archive, const wchar_t* name, double& value);

// Each of the four bytes moved from a toward b by t (0 gives a, 1 gives b),
// truncated.
uint32_t mixColours(uint32_t a, uint32_t b, double t);

// Deletes every non-null pointer of the range.
template <class Range>
void deleteAll(Range& range) {
    for (auto* pointer : range) delete pointer;
}

}  // namespace qvcore
