#pragma once
// Byte fields of logger records: the bytes a mask selects (bit i for byte
// i of a 64-bit value, least significant first), spread into a buffer or
// gathered from one, and bit fields of a value.

#include <cstdint>

namespace vorn {

// For each set mask bit i, from 0 up, the next buffer byte receives byte i
// of value.
void scatterBytes(uint8_t mask, uint8_t* out, uint64_t value);
// The selected bytes read from the buffer, the byte of the lowest mask bit
// ending up most significant (as if shifted in for all eight positions).
uint64_t gatherBytesBigEndian(uint8_t mask, const uint8_t* buffer);
// The byte-reversed gatherBytesBigEndian: the inverse of scatterBytes.
uint64_t gatherBytesLittleEndian(uint8_t mask, const uint8_t* buffer);
// (value >> shift) masked to width bits; 0 for a shift of 64 or more, all
// bits above for a width of 64 or more.
uint64_t extractBits(unsigned shift, unsigned width, uint64_t value);

}  // namespace vorn
