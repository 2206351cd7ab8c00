#pragma once
// The Blowfish block cipher (Schneier, 1993) for short secrets and records in
// the program's own files: 64-bit blocks, block by block (electronic code
// book), plus a salted form that hides the length of short texts. Keys come
// from the callers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn {

class String;

class Blowfish {
public:
    static constexpr std::size_t kBlockSize = 8;
    static constexpr std::size_t kMaxKeyLength = 56;

    Blowfish();

    // The standard key schedule; keys longer than 56 bytes count with their
    // first 56. Throws std::length_error "Incorrect key length" for an empty
    // key. The vector is kept but not used by the operations here.
    void setKey(const void* key, std::size_t length, const uint8_t initialVector[8]);

    // One block: two big-endian 32-bit words, left first.
    void encryptBlock(uint8_t block[8]) const;
    void decryptBlock(uint8_t block[8]) const;

    // length / 8 blocks from source to destination. Throw std::length_error
    // "Incorrect buffer length" when length is 0 or not a multiple of 8.
    void encrypt(const void* source, void* destination, std::size_t length) const;
    void decrypt(const void* source, void* destination, std::size_t length) const;
    void encryptInPlace(void* buffer, std::size_t length) const;
    void decryptInPlace(void* buffer, std::size_t length) const;

    // The data followed by 32 random bytes and up to 7 more, the last byte
    // counting the bytes beyond the 32, so the plaintext fills whole blocks.
    std::vector<uint8_t> encryptSalted(const std::vector<uint8_t>& data) const;
    // The data back; empty for an empty input or a trailer that does not fit.
    std::vector<uint8_t> decryptSalted(const std::vector<uint8_t>& cipher) const;

    // Text forms: the UTF-8 bytes and a terminating NUL are enciphered.
    void encryptSalted(const String& text, std::vector<uint8_t>& out) const;
    void decryptSalted(const std::vector<uint8_t>& cipher, String& out) const;

private:
    uint32_t f(uint32_t x) const;
    void encryptWords(uint32_t& left, uint32_t& right) const;
    void decryptWords(uint32_t& left, uint32_t& right) const;

    uint8_t m_initialVector[8];
    uint8_t m_initialVectorCopy[8];
    uint32_t m_p[18];
    uint32_t m_s[4][256];
};

}  // namespace vorn
