#include "framework/services/crypto/PageCheckCode.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <stdexcept>

namespace vorn {

namespace {

// Bit k of l and m (k = 3..0 of the nibble starting at `from`) interleaved
// as l m l m ... from bit 7 down.
constexpr uint8_t interleave(unsigned l, unsigned m, unsigned from) {
    unsigned out = 0;
    for (int k = 3; k >= 0; --k) {
        out = (out << 1) | ((l >> (from + k)) & 1u);
        out = (out << 1) | ((m >> (from + k)) & 1u);
    }
    return static_cast<uint8_t>(out);
}

// Each byte value with its bits in reverse order.
constexpr std::array<uint8_t, 256> kReverse = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v)
        for (unsigned k = 0; k < 8; ++k)
            if (v >> k & 1) t[v] |= uint8_t(0x80u >> k);
    return t;
}();

// The parity of each byte value.
constexpr std::array<uint8_t, 256> kParity = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) t[v] = uint8_t(std::popcount(v) & 1);
    return t;
}();

// For a byte whose bit k stands for byte index k (or bit index k): the
// parities of the indexes with bit 0, 1 and 2 set, as bits 0-2.
constexpr std::array<uint8_t, 256> kIndexParities = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v)
        t[v] = uint8_t((std::popcount(v & 0xAAu) & 1) | (std::popcount(v & 0xCCu) & 1) << 1 |
                       (std::popcount(v & 0xF0u) & 1) << 2);
    return t;
}();

// The third check byte from the column parities f (bits 0-2) and the odd
// flag (bit 3): each parity beside its complement's, e = 7 - f when odd.
constexpr std::array<uint8_t, 16> kColumnByte = [] {
    std::array<uint8_t, 16> t{};
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned f = i & 7, e = f ^ ((i & 8) ? 7u : 0u);
        t[i] = uint8_t(((f >> 2 & 1) << 7) | ((e >> 2 & 1) << 6) | ((f >> 1 & 1) << 5) | ((e >> 1 & 1) << 4) |
                       ((f & 1) << 3) | ((e & 1) << 2));
    }
    return t;
}();

// A nibble of row parities (bits 0-3) and the odd flag (bit 4) interleaved
// with the nibble's complement when odd, as interleave lays them out.
constexpr std::array<uint8_t, 32> kRowByte = [] {
    std::array<uint8_t, 32> t{};
    for (unsigned i = 0; i < 32; ++i) {
        const unsigned l = i & 0xF, m = l ^ ((i & 16) ? 0xFu : 0u);
        t[i] = interleave(l, m, 0);
    }
    return t;
}();

// The XOR of the word's eight bytes.
inline unsigned foldBytes(uint64_t v) {
    v ^= v >> 32;
    v ^= v >> 16;
    v ^= v >> 8;
    return unsigned(v & 0xFF);
}

// Bit 7 - k: the parity of byte k of the word. Each byte's parity bit moves
// to bit 63 - k of the product without carries (the terms 8k + 9j are all
// different).
inline unsigned reversedByteParities(uint64_t v) {
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    v &= 0x0101010101010101ull;
    return unsigned((v * 0x8040201008040201ull) >> 56);
}

// kIndexParities of the byte given in reverse bit order.
constexpr std::array<uint8_t, 256> kReversedIndexParities = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) t[v] = kIndexParities[kReverse[v]];
    return t;
}();

}  // namespace

std::array<uint8_t, 3> computeCheckBytes(const uint8_t* block) {
    // Parity is linear over XOR, so the row parities (which byte indexes
    // hold an odd byte) follow from XORs of whole 64-bit words: byte i sits
    // in word i / 8 at lane i % 8. Bits 0-2 of an index pick lanes, bits 3-7
    // pick words.
    uint64_t all = 0;
    uint64_t words[5] = {0, 0, 0, 0, 0};
#if defined(__SSE2__)
    // Two words a register: pair i holds words 2i and 2i + 1, so the odd
    // words are the high halves and bits 1-4 of a word's index are bits 0-3
    // of its pair's.
    __m128i pairs = _mm_setzero_si128();
    __m128i sets[4] = {pairs, pairs, pairs, pairs};
#pragma GCC unroll 16
    for (unsigned i = 0; i < 16; ++i) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        pairs = _mm_xor_si128(pairs, x);
        if (i & 1) sets[0] = _mm_xor_si128(sets[0], x);
        if (i & 2) sets[1] = _mm_xor_si128(sets[1], x);
        if (i & 4) sets[2] = _mm_xor_si128(sets[2], x);
        if (i & 8) sets[3] = _mm_xor_si128(sets[3], x);
    }
    const auto low = [](__m128i v) { return uint64_t(_mm_cvtsi128_si64(v)); };
    const auto high = [](__m128i v) { return uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))); };
    words[0] = high(pairs);
    all = low(pairs) ^ words[0];
    for (unsigned b = 0; b < 4; ++b) words[b + 1] = low(sets[b]) ^ high(sets[b]);
#else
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
#endif
    // The parities come from tables over bytes: without a population-count
    // instruction in the baseline, a parity per mask cost more than the XORs.
    const unsigned column = foldBytes(all);  // bit j: parity of bit j over all bytes
    const unsigned odd = kParity[column];    // an odd number of odd bytes
    unsigned l = kReversedIndexParities[reversedByteParities(all)];
    for (unsigned b = 0; b < 5; ++b) l |= unsigned(kParity[foldBytes(words[b])]) << (3 + b);
    const unsigned f = kIndexParities[column];
    const uint8_t a = kColumnByte[f | odd << 3];
    const uint8_t b = kRowByte[(l & 0xF) | odd << 4];
    const uint8_t c = kRowByte[(l >> 4) | odd << 4];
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
