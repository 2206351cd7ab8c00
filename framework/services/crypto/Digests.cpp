/*
 * Computes SHA-256, HMAC-SHA-256, a keyed SHA-256 form with stored states, and the GOST R 34.11-94
 * hash. The streaming SHA-256 functions compress through sha256Blocks, which picks the processor's
 * instructions or the portable loop. A message passes through an init, any number of updates and
 * one final: updates gather bytes until a whole block is ready, and final handles the remainder.
 * Final does not restore the starting state, so a context needs its init, or reset for GOST,
 * before the next message.
 */
#include "framework/services/crypto/Digests.h"

#include "framework/core/String.h"
#include "framework/platform/ProcessorFeatures.h"

#include <bit>
#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <stdexcept>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VORN_SHA256_HARDWARE 1
#endif

namespace vorn {
namespace {

// ---- SHA-256 ----

constexpr uint32_t kSha256Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr uint32_t kSha256Rounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};


uint32_t loadBig32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void storeBig32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void compressPortable(uint32_t H[8], const uint8_t block[64]) {
    uint32_t w[64];
    for (int t = 0; t < 16; ++t) w[t] = loadBig32(block + 4 * t);
    for (int t = 16; t < 64; ++t) {
        const uint32_t s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = H[0], b = H[1], c = H[2], d = H[3], e = H[4], f = H[5], g = H[6], h = H[7];
    for (int t = 0; t < 64; ++t) {
        const uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ((e & f) ^ (~e & g)) + kSha256Rounds[t] + w[t];
        const uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The order matters: each variable is copied to its neighbour before it is overwritten,
        // and e takes the old d before d becomes c.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The state from before the rounds is added in, so H must stay untouched until here.
    H[0] += a;
    H[1] += b;
    H[2] += c;
    H[3] += d;
    H[4] += e;
    H[5] += f;
    H[6] += g;
    H[7] += h;
}

#ifdef VORN_SHA256_HARDWARE
// The processor's SHA-256 instructions over whole blocks: the state travels
// as the ABEF and CDGH halves the round instruction takes, and the message
// schedule is four words a step.
__attribute__((target("sha,sse4.1,ssse3"))) void compressHardware(uint32_t H[8], const uint8_t* blocks,
                                                                  std::size_t count) {
    // Reverses the bytes in each 32-bit lane, as message words are big-endian and x86 loads are
    // little-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // Vector names read from the highest lane down: H[0], which is a, sits in the lowest lane of
    // dcba. The shuffles regroup the words into a, b, e, f and c, d, g, h without changing a
    // value.
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(H));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(H + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i w[4];
        // Sixteen groups of four rounds. w is a ring in which slot g & 3 still holds the words of
        // group g - 4, those 16 rounds back, until it is replaced.
        for (int g = 0; g < 16; ++g) {
            __m128i& words = w[g & 3];
            if (g < 4) {
                words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)), byteSwap);
            } else {
                // W[t-16] + s0(W[t-15]) + W[t-7], then the s1 terms.
                const __m128i& last = w[(g - 1) & 3];
                __m128i next = _mm_sha256msg1_epu32(words, w[(g - 3) & 3]);
                // Shifting the two previous groups by one word yields W[t-7] to W[t-4].
                next = _mm_add_epi32(next, _mm_alignr_epi8(last, w[(g - 2) & 3], 4));
                words = _mm_sha256msg2_epu32(next, last);
            }
            __m128i k = _mm_add_epi32(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256Rounds + 4 * g)));
            // Two rounds use the low two lanes of k. The result is the new ABEF while the old ABEF
            // becomes the new CDGH, so the variables swap roles here and the second call swaps
            // them back.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
            k = _mm_shuffle_epi32(k, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, k);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Undoes the regrouping, so that H is again a to h in memory order.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(H), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(H + 4), hgfe);
}

// All three features are required, because compressHardware is compiled for them and would hit an
// illegal instruction on a processor that lacks one.
bool detectHardware() {
    const auto words = platform::processorFeatures();
    return platform::hasShaExtensions(words) && platform::hasSse41(words) && platform::hasSsse3(words);
}
#endif

bool useHardware() {
#ifdef VORN_SHA256_HARDWARE
    static const bool available = detectHardware();
    return available;
#else
    return false;
#endif
}

void sha256Blocks(uint32_t H[8], const uint8_t* blocks, std::size_t count) {
#ifdef VORN_SHA256_HARDWARE
    if (useHardware()) {
        compressHardware(H, blocks, count);
        return;
    }
#endif
    for (; count > 0; --count, blocks += 64) compressPortable(H, blocks);
}

void sha256Compress(uint32_t H[8], const uint8_t block[64]) { sha256Blocks(H, block, 1); }

// The chaining value after compressing one 64-byte block from the start.
void chainAfterBlock(const uint8_t block[64], uint8_t saved[32]) {
    // No padding or length is added, so saved is an intermediate state from which hashing can go
    // on, not a digest.
    uint32_t H[8];
    std::memcpy(H, kSha256Initial, sizeof H);
    sha256Compress(H, block);
    for (int i = 0; i < 8; ++i) storeBig32(saved + 4 * i, H[i]);
}

// ---- GOST R 34.11-94 ----

// The test parameter set; S-box 0 acts on the lowest nibble.
constexpr uint8_t kGostSBoxes[8][16] = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};


// Table k substitutes byte k of a word through S-boxes 2k and 2k + 1 and
// leaves the result where the round's rotation by 11 puts it, so one round
// is four look-ups. Built at compile time, so no thread ever sees it half made.
using GostTables = std::array<std::array<uint32_t, 256>, 4>;

constexpr GostTables makeGostTables() {
    GostTables tables{};
    for (int k = 0; k < 4; ++k)
        for (uint32_t b = 0; b < 256; ++b) {
            // The low nibble of b goes through box 2k and the high nibble through box 2k + 1; the
            // byte then returns to position k before the rotation.
            const uint32_t value = uint32_t(kGostSBoxes[2 * k][b & 15]) | uint32_t(kGostSBoxes[2 * k + 1][b >> 4]) << 4;
            tables[k][b] = std::rotl(value << (8 * k), 11);
        }
    return tables;
}

constexpr GostTables kGostTables = makeGostTables();

inline uint32_t gostRound(uint32_t x) {
    return kGostTables[0][x & 0xFF] ^ kGostTables[1][(x >> 8) & 0xFF] ^ kGostTables[2][(x >> 16) & 0xFF] ^
           kGostTables[3][x >> 24];
}

// GOST 28147-89 encryption of one 64-bit block (low word first).
void gostEncrypt(const uint32_t key[8], uint32_t& low, uint32_t& high) {
    // Two rounds per turn let l and r alternate without a swap. Three passes use key words 0 to 7
    // and the last loop 7 down to 0, 32 rounds in all.
    uint32_t r = low, l = high;
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < 8; i += 2) {
            l ^= gostRound(key[i] + r);
            r ^= gostRound(key[i + 1] + l);
        }
    for (int i = 7; i > 0; i -= 2) {
        l ^= gostRound(key[i] + r);
        r ^= gostRound(key[i - 1] + l);
    }
    low = l;
    high = r;
}

// The linear mixing psi on sixteen 16-bit words (word 0 the lowest).
void gostPsi(uint16_t y[16]) {
    // Taken before the move, which overwrites y[0].
    const uint16_t top = y[0] ^ y[1] ^ y[2] ^ y[3] ^ y[12] ^ y[15];
    std::memmove(y, y + 1, 15 * sizeof(uint16_t));
    y[15] = top;
}

void toHalfWords(const uint32_t in[8], uint16_t out[16]) {
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = uint16_t(in[i]);
        out[2 * i + 1] = uint16_t(in[i] >> 16);
    }
}

// The key of one step: the byte transposition P of w.
void gostKey(const uint32_t w[8], uint32_t key[8]) {
    // Byte i of key[j] is byte j of w[2i], and key[4 + j] does the same with w[2i + 1]: byte 2 of
    // key[1] is byte 1 of w[4].
    for (int j = 0; j < 4; ++j) {
        uint32_t even = 0, odd = 0;
        for (int i = 0; i < 4; ++i) {
            even |= ((w[2 * i] >> (8 * j)) & 0xFF) << (8 * i);
            odd |= ((w[2 * i + 1] >> (8 * j)) & 0xFF) << (8 * i);
        }
        key[j] = even;
        key[4 + j] = odd;
    }
}

// The step function: the new hash from the hash and one 256-bit block.
void gostCompress(uint32_t hash[8], const uint32_t message[8]) {
    static constexpr uint32_t kC3[8] = {0xff00ff00, 0xff00ff00, 0x00ff00ff, 0x00ff00ff,
                                        0x00ffff00, 0xff0000ff, 0x000000ff, 0xff00ffff};
    uint32_t u[8], v[8], w[8], key[8], s[8];
    std::memcpy(u, hash, sizeof u);
    std::memcpy(v, message, sizeof v);
    // Each of the four passes derives a key from U and V and enciphers one 64-bit part of the old
    // hash. hash itself is not written until the end, because the final mixing needs its old
    // value.
    for (int i = 0; i < 8; i += 2) {
        for (int j = 0; j < 8; ++j) w[j] = u[j] ^ v[j];
        gostKey(w, key);
        s[i] = hash[i];
        s[i + 1] = hash[i + 1];
        gostEncrypt(key, s[i], s[i + 1]);
        if (i == 6) break;
        // U = A(U), with the constant C3 before the third key.
        uint32_t l = u[0] ^ u[2], r = u[1] ^ u[3];
        std::memmove(u, u + 2, 6 * sizeof(uint32_t));
        u[6] = l;
        u[7] = r;
        // i is 2 at the end of the second pass, so the constant enters the key of the third.
        if (i == 2)
            for (int j = 0; j < 8; ++j) u[j] ^= kC3[j];
        // V = A(A(V)).
        for (int twice = 0; twice < 2; ++twice) {
            l = v[0] ^ v[2];
            r = v[1] ^ v[3];
            std::memmove(v, v + 2, 6 * sizeof(uint32_t));
            v[6] = l;
            v[7] = r;
        }
    }
    // hash = psi^61(hash ^ psi(message ^ psi^12(s)))
    uint16_t y[16], m[16], h[16];
    toHalfWords(s, y);
    toHalfWords(message, m);
    toHalfWords(hash, h);
    for (int i = 0; i < 12; ++i) gostPsi(y);
    for (int i = 0; i < 16; ++i) y[i] ^= m[i];
    gostPsi(y);
    for (int i = 0; i < 16; ++i) y[i] ^= h[i];
    for (int i = 0; i < 61; ++i) gostPsi(y);
    for (int i = 0; i < 8; ++i) hash[i] = uint32_t(y[2 * i]) | uint32_t(y[2 * i + 1]) << 16;
}

}  // namespace

// ---- SHA-256 ----

void detail::sha256BlocksPortable(uint32_t H[8], const uint8_t* blocks, std::size_t count) {
    for (; count > 0; --count, blocks += 64) compressPortable(H, blocks);
}

bool detail::sha256BlocksHardware(uint32_t H[8], const uint8_t* blocks, std::size_t count) {
#ifdef VORN_SHA256_HARDWARE
    // Answers false with H untouched, so a caller can tell that nothing was compressed.
    if (!useHardware()) return false;
    compressHardware(H, blocks, count);
    return true;
#else
    (void)H, (void)blocks, (void)count;
    return false;
#endif
}

void sha256Init(Sha256Context& context) {
    std::memcpy(context.H, kSha256Initial, sizeof context.H);
    context.compressedBytes = 0;
    context.buffered = 0;
}

// Between calls buffered stays below 64. With 60 bytes waiting and 200 arriving, 4 complete the
// buffer, 192 are compressed straight from the input and 4 wait.
void sha256Update(Sha256Context& context, const void* bytes, std::size_t length) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        if (context.buffered == 0 && length >= 64) {
            // Every whole block left in one call.
            const std::size_t whole = length / 64;
            sha256Blocks(context.H, in, whole);
            context.compressedBytes += 64 * whole;
            in += 64 * whole;
            length -= 64 * whole;
            continue;
        }
        const std::size_t take = std::min<std::size_t>(length, 64 - context.buffered);
        std::memcpy(context.buffer + context.buffered, in, take);
        context.buffered = static_cast<uint8_t>(context.buffered + take);
        if (context.buffered < 64) return;
        sha256Compress(context.H, context.buffer);
        context.buffered = 0;
        context.compressedBytes += 64;
        in += take;
        length -= take;
    }
}

void sha256Final(Sha256Context& context, uint8_t digest[kSha256Size]) {
    // Counted before padding, since the 0x80 and the zeros are not part of the message.
    const uint64_t bits = (context.compressedBytes + context.buffered) * 8;
    uint8_t* block = context.buffer;
    std::size_t at = context.buffered;
    block[at++] = 0x80;
    // The length needs the last 8 bytes. With 55 bytes buffered, at becomes 56 and it fits; with
    // 56 it does not, so this block is closed with zeros and a second one carries the length.
    if (at > 56) {
        std::memset(block + at, 0, 64 - at);
        sha256Compress(context.H, block);
        at = 0;
    }
    std::memset(block + at, 0, 56 - at);
    for (int i = 0; i < 8; ++i) block[56 + i] = uint8_t(bits >> (56 - 8 * i));
    sha256Compress(context.H, block);
    for (int i = 0; i < 8; ++i) storeBig32(digest + 4 * i, context.H[i]);
    context.buffered = 0;
}

void sha256(const void* bytes, std::size_t length, uint8_t digest[kSha256Size]) {
    Sha256Context context;
    sha256Init(context);
    sha256Update(context, bytes, length);
    sha256Final(context, digest);
}

void hmacSha256(const void* key, std::size_t keyLength, const void* message, std::size_t messageLength,
                uint8_t digest[kSha256Size]) {
    uint8_t block[64] = {};
    // A key over 64 bytes is replaced by its 32-byte digest. Zeros fill the rest of the block, so
    // an empty key means a block of zeros.
    if (keyLength > 64)
        sha256(key, keyLength, block);
    else if (keyLength > 0)
        std::memcpy(block, key, keyLength);
    uint8_t pad[64];
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
    Sha256Context context;
    sha256Init(context);
    sha256Update(context, pad, sizeof pad);
    sha256Update(context, message, messageLength);
    uint8_t inner[kSha256Size];
    sha256Final(context, inner);
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5C;
    // The inner digest is already stored, so the same context can start the outer hash.
    sha256Init(context);
    sha256Update(context, pad, sizeof pad);
    sha256Update(context, inner, sizeof inner);
    sha256Final(context, digest);
}

namespace keyedSha256 {

void init(Sha256Context& context, const void* key, std::size_t keyLength, uint8_t saved[kSavedSize]) {
    // Checked first, so a key that is too long leaves context and saved unchanged; it is not
    // hashed down as in hmacSha256.
    if (keyLength > kMaxKeyLength) throw std::length_error("Incorrect key length");
    uint8_t padded[64] = {};
    if (keyLength > 0) std::memcpy(padded, key, keyLength);
    uint8_t block[64];
    // saved receives the state after the 0x36 block in its first 32 bytes and the state after the
    // 0x5C block in the next 32.
    for (int i = 0; i < 64; ++i) block[i] = padded[i] ^ 0x36;
    chainAfterBlock(block, saved);
    for (int i = 0; i < 64; ++i) block[i] = padded[i] ^ 0x5C;
    chainAfterBlock(block, saved + 32);
    // The message pass starts from the 0x5C block, as the stored digests were made.
    for (int i = 0; i < 8; ++i) context.H[i] = loadBig32(saved + 32 + 4 * i);
    // One block is already in the state; counting it makes the length field written by sha256Final
    // cover it.
    context.compressedBytes = 64;
    context.buffered = 0;
}

// Closes the message pass begun by init, then restarts from the saved 0x5C state and hashes that
// digest, giving two nested passes. saved is only read, but the context needs init again before
// another message.
void finish(Sha256Context& context, const uint8_t saved[kSavedSize], uint8_t digest[kSha256Size]) {
    uint8_t inner[kSha256Size];
    sha256Final(context, inner);
    for (int i = 0; i < 8; ++i) context.H[i] = loadBig32(saved + 32 + 4 * i);
    context.compressedBytes = 64;
    context.buffered = 0;
    sha256Update(context, inner, sizeof inner);
    sha256Final(context, digest);
}

}  // namespace keyedSha256

// ---- GOST R 34.11-94 ----

void Gost3411::init() { reset(); }

// The hash starts from zero, and so do the checksum and the bit count that final mixes in.
void Gost3411::reset() {
    std::memset(m_sum, 0, sizeof m_sum);
    std::memset(m_hash, 0, sizeof m_hash);
    std::memset(m_len, 0, sizeof m_len);
    std::memset(m_partial, 0, sizeof m_partial);
    m_count = 0;
}

// bits is the number of real message bits, 256 for a full block and fewer for the zero-padded last
// one, while the checksum takes all 32 bytes.
void Gost3411::processBlock(const uint8_t block[32], std::size_t bits) {
    uint32_t words[8];
    // A 256-bit addition, lowest word first; a carry out of the top word is dropped, so the sum is
    // modulo 2^256.
    uint64_t carry = 0;
    for (int i = 0; i < 8; ++i) {
        words[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
                   uint32_t(block[4 * i + 3]) << 24;
        carry += uint64_t(m_sum[i]) + words[i];
        m_sum[i] = uint32_t(carry);
        carry >>= 32;
    }
    gostCompress(m_hash, words);
    const uint32_t before = m_len[0];
    m_len[0] += static_cast<uint32_t>(bits);
    // A result smaller than before means the low word wrapped: 0xFFFFFF00 + 256 gives 0 and
    // carries one.
    if (m_len[0] < before) ++m_len[1];
}

void Gost3411::update(const void* bytes, std::size_t length) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        const std::size_t take = std::min<std::size_t>(length, 32 - m_count);
        std::memcpy(m_partial + m_count, in, take);
        m_count += take;
        in += take;
        length -= take;
        // A full block is processed at once, so m_count is below 32 between calls.
        if (m_count == 32) {
            processBlock(m_partial, 256);
            m_count = 0;
        }
    }
}

void Gost3411::final(uint8_t digest[kDigestSize]) {
    std::memset(digest, 0, kDigestSize);
    // Five bytes left give a zero-padded block counted as 40 bits. An empty message, or one ending
    // on a block boundary, adds no block here.
    if (m_count > 0) {
        std::memset(m_partial + m_count, 0, 32 - m_count);
        processBlock(m_partial, 8 * m_count);
        m_count = 0;
    }
    // The length goes in before the checksum, each as a 256-bit block of its own; swapping them
    // would change the digest.
    gostCompress(m_hash, m_len);
    gostCompress(m_hash, m_sum);
    for (int i = 0; i < 8; ++i) {
        digest[4 * i] = uint8_t(m_hash[i]);
        digest[4 * i + 1] = uint8_t(m_hash[i] >> 8);
        digest[4 * i + 2] = uint8_t(m_hash[i] >> 16);
        digest[4 * i + 3] = uint8_t(m_hash[i] >> 24);
    }
}

String Gost3411::text(const uint32_t words[8]) {
    String out;
    for (int i = 0; i < 8; ++i) {
        if (i > 0) out += L' ';
        wchar_t buffer[16];
        // No leading zeros are written: 0x0000000A prints as A, so widths vary and the spaces are
        // needed to tell the words apart.
        std::swprintf(buffer, 16, L"%X", static_cast<unsigned>(words[i]));
        out += buffer;
    }
    return out;
}

}  // namespace vorn
