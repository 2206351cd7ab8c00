#pragma once
// The keystream of enciphered ("encx") store files. It keeps casual readers
// out and detects a wrong password; it is no protection against anyone who
// tries: the key is 32 bits. Its constants are part of the file format.

#include "framework/services/crypto/Sha1.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

class Cipher {
public:
    explicit Cipher(uint32_t key) : m_key(key) {}
    uint32_t key() const { return m_key; }
    // XORs n bytes that lie at file offset `offset` with the keystream;
    // enciphering and deciphering are the same.
    void apply(uint64_t offset, uint8_t* bytes, size_t n) const;
    // The keystream word of a word offset.
    uint32_t word(uint32_t wordOffset) const;

private:
    uint32_t m_key;
};

// What a session needs to encipher a save: the digest state after the
// password (so that a new salt can be keyed without keeping the password),
// and the salt and cipher of its current file.
struct Encipherment {
    vorn::Sha1 password;
    std::vector<uint8_t> salt;
    Cipher cipher{0};

    static Encipherment make(const void* password, size_t length);
    // Keys the cipher with a new salt.
    void rekey(std::vector<uint8_t> newSalt);
};

// The fixed value of the check block that follows the clear header.
extern const uint8_t kCheckBlock[8];

} // namespace corvane
