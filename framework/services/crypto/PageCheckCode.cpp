#include "framework/services/crypto/PageCheckCode.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace vorn {

namespace {

unsigned parity(uint64_t v) { return static_cast<unsigned>(std::popcount(v) & 1); }

// Bit k of l and m (k = 3..0 of the nibble starting at `from`) interleaved
// as l m l m ... from bit 7 down.
uint8_t interleave(unsigned l, unsigned m, unsigned from) {
    unsigned out = 0;
    for (int k = 3; k >= 0; --k) {
        out = (out << 1) | ((l >> (from + k)) & 1u);
        out = (out << 1) | ((m >> (from + k)) & 1u);
    }
    return static_cast<uint8_t>(out);
}

}  // namespace

std::array<uint8_t, 3> computeCheckBytes(const uint8_t* block) {
    // Parity is linear over XOR, so the row parities (which byte indexes
    // hold an odd byte) follow from XORs of whole 64-bit words: byte i sits
    // in word i / 8 at lane i % 8. Bits 0-2 of an index pick lanes, bits 3-7
    // pick words.
    uint64_t all = 0;
    uint64_t words[5] = {0, 0, 0, 0, 0};
#pragma GCC unroll 32
    for (unsigned w = 0; w < 32; ++w) {
        uint64_t x;
        std::memcpy(&x, block + 8 * w, 8);
        if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
        all ^= x;
        // Unrolled, each of these is a constant test.
        if (w & 1) words[0] ^= x;
        if (w & 2) words[1] ^= x;
        if (w & 4) words[2] ^= x;
        if (w & 8) words[3] ^= x;
        if (w & 16) words[4] ^= x;
    }
    unsigned l = parity(all & 0xFF00FF00FF00FF00ull) | parity(all & 0xFFFF0000FFFF0000ull) << 1 |
                 parity(all & 0xFFFFFFFF00000000ull) << 2;
    for (unsigned b = 0; b < 5; ++b) l |= parity(words[b]) << (3 + b);
    const unsigned odd = parity(all);  // an odd number of odd bytes
    const unsigned m = l ^ (odd ? 0xFFu : 0u);

    uint64_t folded = all ^ (all >> 32);
    folded ^= folded >> 16;
    folded ^= folded >> 8;
    const unsigned column = static_cast<unsigned>(folded & 0xFF);
    const unsigned f = parity(column & 0xAA) | parity(column & 0xCC) << 1 | parity(column & 0xF0) << 2;
    const unsigned e = f ^ (odd ? 7u : 0u);  // 7 - j is j ^ 7

    const unsigned a = ((f >> 2 & 1) << 7) | ((e >> 2 & 1) << 6) | ((f >> 1 & 1) << 5) | ((e >> 1 & 1) << 4) |
                       ((f & 1) << 3) | ((e & 1) << 2);
    const uint8_t b = interleave(l, m, 0);
    const uint8_t c = interleave(l, m, 4);
    return {static_cast<uint8_t>(~c), static_cast<uint8_t>(~b), static_cast<uint8_t>(~a)};
}

int checkBlock(uint8_t* block, const uint8_t* stored) {
    const std::array<uint8_t, 3> computed = computeCheckBytes(block);
    const unsigned d0 = stored[0] ^ computed[0];
    const unsigned d1 = stored[1] ^ computed[1];
    const unsigned d2 = stored[2] ^ computed[2];
    if ((d0 | d1 | d2) == 0) return PageCheckClean;
    const int bits = std::popcount(d0) + std::popcount(d1) + std::popcount(d2);
    // One flipped data bit changes exactly one bit of each of the 11
    // complementary pairs (row and column parities with their inverses).
    const bool singleDataBit = bits == 11 && ((d0 ^ (d0 >> 1)) & 0x55) == 0x55 && ((d1 ^ (d1 >> 1)) & 0x55) == 0x55 &&
                               ((d2 ^ (d2 >> 1)) & 0x54) == 0x54;
    if (singleDataBit) {
        const unsigned address = (d0 >> 7 & 1) << 7 | (d0 >> 5 & 1) << 6 | (d0 >> 3 & 1) << 5 | (d0 >> 1 & 1) << 4 |
                                 (d1 >> 7 & 1) << 3 | (d1 >> 5 & 1) << 2 | (d1 >> 3 & 1) << 1 | (d1 >> 1 & 1);
        const unsigned bit = (d2 >> 7 & 1) << 2 | (d2 >> 5 & 1) << 1 | (d2 >> 3 & 1);
        block[address] ^= static_cast<uint8_t>(1u << bit);
        return PageCheckCorrected;
    }
    if (bits == 1) return PageCheckCodeDamaged;
    return PageCheckUncorrectable;
}

int checkBlocks(std::size_t length, uint8_t* data, const uint8_t* checkBytes) {
    if (length % kPageCheckBlockSize != 0)
        throw std::invalid_argument("checkBlocks: the length is not a whole number of 256-byte blocks");
    int result = PageCheckClean;
    for (std::size_t i = 0; i < length / kPageCheckBlockSize; ++i) {
        const int block = checkBlock(data + i * kPageCheckBlockSize, checkBytes + i * kPageCheckBytes);
        if (block >= PageCheckCodeDamaged) return block;
        if (block == PageCheckCorrected) result = PageCheckCorrected;
    }
    return result;
}

}  // namespace vorn
