/*
 * Encrypts and decrypts 16-byte blocks in CBC mode, with S-boxes computed at compile time from
 * field arithmetic. setKey must come first: it fills the round keys and the chain. Decryption also
 * needs one prepareDecrypt call, after which the context no longer suits encryptCbc. Both
 * directions keep the last cipher block in the context, so a long message can go through in
 * several calls of whole blocks. randomBytes is independent of the cipher.
 */
#include "framework/services/crypto/Aes.h"

#include "framework/platform/SystemRandom.h"

#include <array>
#include <cstring>
#include <random>

namespace vorn {
namespace {

// Multiplies by x in GF(2^8): when the top bit is shifted out, 0x1B folds it back, so 0x80 gives
// 0x1B.
constexpr uint8_t xtime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

// XORs together the doublings of a that the bits of b select: 3 times 7 is 3 ^ 6 ^ 12 = 9.
constexpr uint8_t gmul(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    while (b) {
        if (b & 1) product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr uint8_t rotl8(uint8_t x, int n) { return static_cast<uint8_t>((x << n) | (x >> (8 - n))); }

// The S-box from its definition: the multiplicative inverse in GF(2^8)
// followed by the affine map.
constexpr std::array<uint8_t, 256> makeSBox() {
    std::array<uint8_t, 256> box{};
    for (int x = 0; x < 256; ++x) {
        uint8_t inverse = 0;
        // Zero has no inverse; it stays 0 and the affine map turns it into 0x63.
        if (x != 0) {
            uint8_t power = static_cast<uint8_t>(x);  // x^254 = x^-1
            uint8_t result = 1;
            for (int e = 254; e; e >>= 1) {
                if (e & 1) result = gmul(result, power);
                power = gmul(power, power);
            }
            inverse = result;
        }
        box[x] = static_cast<uint8_t>(inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3) ^
                                      rotl8(inverse, 4) ^ 0x63);
    }
    return box;
}

constexpr std::array<uint8_t, 256> makeInverse(const std::array<uint8_t, 256>& box) {
    std::array<uint8_t, 256> inverse{};
    // The S-box is a permutation, so each slot of the inverse is written exactly once.
    for (int x = 0; x < 256; ++x) inverse[box[x]] = static_cast<uint8_t>(x);
    return inverse;
}

constexpr std::array<uint8_t, 256> kSBox = makeSBox();
constexpr std::array<uint8_t, 256> kInvSBox = makeInverse(kSBox);
static_assert(kSBox[0x00] == 0x63 && kSBox[0x53] == 0xED && kInvSBox[0x63] == 0x00);

constexpr uint8_t kRcon[11] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

uint32_t subWord(uint32_t w) {
    return uint32_t(kSBox[w >> 24]) << 24 | uint32_t(kSBox[(w >> 16) & 0xFF]) << 16 |
           uint32_t(kSBox[(w >> 8) & 0xFF]) << 8 | uint32_t(kSBox[w & 0xFF]);
}

// State bytes column by column: s[4c + r] is row r of column c.
void addRoundKey(uint8_t s[16], const uint32_t* key) {
    for (int c = 0; c < 4; ++c) {
        s[4 * c] ^= uint8_t(key[c] >> 24);
        s[4 * c + 1] ^= uint8_t(key[c] >> 16);
        s[4 * c + 2] ^= uint8_t(key[c] >> 8);
        s[4 * c + 3] ^= uint8_t(key[c]);
    }
}

// Substitution and row shift in one pass: row r of column c comes from column c + r, so s[5] lands
// in t[1]. The copy t is needed because writing in place would overwrite bytes still to be read.
void subShift(uint8_t s[16]) {
    uint8_t t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) t[4 * c + r] = kSBox[s[4 * ((c + r) % 4) + r]];
    std::memcpy(s, t, 16);
}

void invSubShift(uint8_t s[16]) {
    uint8_t t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) t[4 * ((c + r) % 4) + r] = kInvSBox[s[4 * c + r]];
    std::memcpy(s, t, 16);
}

void mixColumn(uint8_t* col) {
    // col[0] must become 2*a0 ^ 3*a1 ^ a2 ^ a3: a0 ^ all leaves a1 ^ a2 ^ a3, and xtime adds 2*(a0
    // ^ a1). The column DB 13 53 45 gives 8E as its first byte.
    const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    const uint8_t all = a0 ^ a1 ^ a2 ^ a3;
    col[0] = a0 ^ all ^ xtime(a0 ^ a1);
    col[1] = a1 ^ all ^ xtime(a1 ^ a2);
    col[2] = a2 ^ all ^ xtime(a2 ^ a3);
    col[3] = a3 ^ all ^ xtime(a3 ^ a0);
}

void invMixColumn(uint8_t* col) {
    const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    col[0] = gmul(a0, 14) ^ gmul(a1, 11) ^ gmul(a2, 13) ^ gmul(a3, 9);
    col[1] = gmul(a0, 9) ^ gmul(a1, 14) ^ gmul(a2, 11) ^ gmul(a3, 13);
    col[2] = gmul(a0, 13) ^ gmul(a1, 9) ^ gmul(a2, 14) ^ gmul(a3, 11);
    col[3] = gmul(a0, 11) ^ gmul(a1, 13) ^ gmul(a2, 9) ^ gmul(a3, 14);
}

}  // namespace

int Aes::setKey(Context& context, const uint8_t* key, const uint8_t initialVector[16], int sizeCode) {
    if (sizeCode != Key128 && sizeCode != Key256) return sizeCode - 1;
    const int nk = sizeCode == Key128 ? 4 : 8;
    const int rounds = nk + 6;
    context.rounds = static_cast<uint16_t>(rounds);
    context.keyWords = static_cast<uint16_t>(nk);
    uint32_t* w = context.roundKeys;
    for (int i = 0; i < nk; ++i)
        w[i] = uint32_t(key[4 * i]) << 24 | uint32_t(key[4 * i + 1]) << 16 | uint32_t(key[4 * i + 2]) << 8 |
               uint32_t(key[4 * i + 3]);
    // AES-128 needs 44 words and AES-256 needs 60. The kRcon index i / nk peaks at 10, its last
    // entry, with the shorter key.
    for (int i = nk; i < 4 * (rounds + 1); ++i) {
        uint32_t temp = w[i - 1];
        if (i % nk == 0)
            temp = subWord((temp << 8) | (temp >> 24)) ^ (uint32_t(kRcon[i / nk]) << 24);
        else if (nk > 6 && i % nk == 4)
            temp = subWord(temp);
        w[i] = w[i - nk] ^ temp;
    }
    std::memcpy(context.chain, initialVector, 16);
    return 0;
}

void Aes::prepareDecrypt(Context& context) {
    // The first and last round keys stay as they are, because no column mixing stands beside them
    // in decryption. The others are transformed so that decryptCbc can mix the columns before
    // adding the key. A second call would transform them again and spoil the context.
    for (int i = 4; i < 4 * context.rounds; ++i) {
        uint8_t col[4] = {uint8_t(context.roundKeys[i] >> 24), uint8_t(context.roundKeys[i] >> 16),
                          uint8_t(context.roundKeys[i] >> 8), uint8_t(context.roundKeys[i])};
        invMixColumn(col);
        context.roundKeys[i] = uint32_t(col[0]) << 24 | uint32_t(col[1]) << 16 | uint32_t(col[2]) << 8 | col[3];
    }
}

void Aes::encryptCbc(Context& context, const uint8_t* input, uint8_t* output, std::size_t length) {
    const int rounds = context.rounds;
    for (std::size_t at = 0; at < length; at += 16) {
        uint8_t s[16];
        for (int i = 0; i < 16; ++i) s[i] = input[at + i] ^ context.chain[i];
        addRoundKey(s, context.roundKeys);
        for (int round = 1; round < rounds; ++round) {
            subShift(s);
            for (int c = 0; c < 4; ++c) mixColumn(s + 4 * c);
            addRoundKey(s, context.roundKeys + 4 * round);
        }
        // The last round has no column mixing.
        subShift(s);
        addRoundKey(s, context.roundKeys + 4 * rounds);
        std::memcpy(output + at, s, 16);
        std::memcpy(context.chain, s, 16);
    }
}

void Aes::decryptCbc(Context& context, const uint8_t* input, uint8_t* output, std::size_t length) {
    const int rounds = context.rounds;
    for (std::size_t at = 0; at < length; at += 16) {
        uint8_t cipher[16], s[16];
        // Kept aside because output may overwrite input, and the next block is chained with this
        // cipher text.
        std::memcpy(cipher, input + at, 16);
        std::memcpy(s, cipher, 16);
        addRoundKey(s, context.roundKeys + 4 * rounds);
        for (int round = rounds - 1; round > 0; --round) {
            invSubShift(s);
            for (int c = 0; c < 4; ++c) invMixColumn(s + 4 * c);
            addRoundKey(s, context.roundKeys + 4 * round);
        }
        invSubShift(s);
        addRoundKey(s, context.roundKeys);
        for (int i = 0; i < 16; ++i) output[at + i] = s[i] ^ context.chain[i];
        std::memcpy(context.chain, cipher, 16);
    }
}

void randomBytes(std::vector<uint8_t>& bytes) {
    // An empty vector returns before any generator is asked.
    if (bytes.empty() || platform::systemRandomBytes(bytes.data(), bytes.size())) return;
    std::random_device device;
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(device());
}

}  // namespace vorn
