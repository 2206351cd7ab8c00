#pragma once
// AES (FIPS 197) in cipher-block-chaining mode for the entries of ECU
// definition archives, and random bytes for their initialisation vectors.
// Keys and vectors come from the callers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn {

class Aes {
public:
    // 500 bytes, zero-filled by its owner before use.
    struct Context {
        uint16_t rounds;      // 10 for AES-128, 14 for AES-256
        uint16_t keyWords;    // 4 or 8
        uint32_t roundKeys[120];  // big-endian words, 4 x (rounds + 1) used
        uint8_t chain[16];    // the vector, then the last cipher block
    };

    enum SizeCode : int { Key128 = 0, Key256 = 1 };

    // Expands a 16-byte (code 0) or 32-byte (code 1) key and takes the
    // vector. Any other code returns code - 1 and leaves the context alone.
    static int setKey(Context& context, const uint8_t* key, const uint8_t initialVector[16], int sizeCode);
    // Turns an encryption context into a decryption context, once.
    static void prepareDecrypt(Context& context);
    // ceil(length / 16) whole blocks; input and output may be the same and
    // must both hold the rounded-up length. The chain continues across calls.
    static void encryptCbc(Context& context, const uint8_t* input, uint8_t* output, std::size_t length);
    static void decryptCbc(Context& context, const uint8_t* input, uint8_t* output, std::size_t length);
};

// Fills every byte from the system's generator (the standard library's
// random device should that fail).
void randomBytes(std::vector<uint8_t>& bytes);

}  // namespace vorn
