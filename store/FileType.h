#pragma once
// The kind of a source, told by its first 19 bytes.

#include <cstdint>

namespace corvane {

class Source;

constexpr uint16_t kFileNative = 0;
constexpr uint16_t kFileEnciphered = 21;
constexpr uint16_t kFileUnknown = 20;

// Reads bytes 0 to 18 of the source (a shorter source throws the read error)
// and returns the type code.
uint16_t detectFileType(Source& source);
// The same for 19 bytes in memory.
uint16_t fileTypeOf(const uint8_t head[19]);

// A 32-bit field of the file, stored little-endian.
inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The signatures the store writes.
extern const uint8_t kPlainSignature[19];
extern const uint8_t kEncipheredSignature[19];

} // namespace corvane
