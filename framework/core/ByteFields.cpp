#include "framework/core/ByteFields.h"

#include "framework/core/Utilities.h"

namespace vorn {

void scatterBytes(uint8_t mask, uint8_t* out, uint64_t value) {
    for (unsigned i = 0; i < 8; ++i)
        if (mask & (1u << i)) *out++ = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t gatherBytesBigEndian(uint8_t mask, const uint8_t* buffer) {
    uint64_t value = 0;
    for (unsigned i = 0; i < 8; ++i) {
        value <<= 8;
        if (mask & (1u << i)) value += *buffer++;
    }
    return value;
}

uint64_t gatherBytesLittleEndian(uint8_t mask, const uint8_t* buffer) {
    return __builtin_bswap64(gatherBytesBigEndian(mask, buffer));
}

uint64_t extractBits(unsigned shift, unsigned width, uint64_t value) {
    if (shift >= 64) return 0;
    return (value >> shift) & lowBitsMask64(width < 64 ? width : 64);
}

int64_t signExtend(uint64_t value, unsigned bits) {
    if (bits == 0 || bits >= 64) return static_cast<int64_t>(value);
    const uint64_t sign = uint64_t(1) << (bits - 1);
    const uint64_t field = value & lowBitsMask64(bits);
    return static_cast<int64_t>((field ^ sign) - sign);
}

}  // namespace vorn
