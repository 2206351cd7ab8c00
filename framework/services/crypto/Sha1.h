#pragma once
// SHA-1 message digests (FIPS 180-4), used as content hashes. Plain C++ with
// no other dependency, so that the store library can compile it as well.

#include <cstddef>
#include <cstdint>

namespace vorn {

class Sha1 {
public:
    static constexpr std::size_t kDigestSize = 20;

    Sha1() { init(); }

    void init();
    void update(const void* bytes, std::size_t length);
    // Pads, writes the digest and zeroes the length; the chaining words stay
    // as they are, so init() must come before the object is used again.
    void final(uint8_t digest[kDigestSize]);

private:
    void compress(const uint8_t block[64]);

    uint32_t m_state[5];
    uint32_t m_lengthLow;  // message length in bits, low word
    uint32_t m_lengthHigh; // and high word
    uint8_t m_index;       // next free byte of m_block
    uint8_t m_block[64];
};

// The digest of one buffer.
void sha1(const void* bytes, std::size_t length, uint8_t digest[Sha1::kDigestSize]);

} // namespace vorn
