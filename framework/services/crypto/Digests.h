#pragma once
// Message digests over byte buffers: SHA-256 (FIPS 180-4), RFC 2104
// HMAC-SHA-256, the program's own keyed SHA-256 that guards its stored data,
// and GOST R 34.11-94. Incremental contexts belong to their callers; nothing
// here allocates or locks.

#include <cstddef>
#include <cstdint>

namespace vorn {

class String;

inline constexpr std::size_t kSha256Size = 32;

struct Sha256Context {
    uint32_t H[8];
    uint64_t compressedBytes;  // bytes of the whole blocks compressed so far
    uint8_t buffered;          // bytes waiting in buffer (0 to 63)
    uint8_t buffer[64];
};

void sha256Init(Sha256Context& context);
void sha256Update(Sha256Context& context, const void* bytes, std::size_t length);
// Pads and writes the digest; the context must be initialised again before
// it is used once more.
void sha256Final(Sha256Context& context, uint8_t digest[kSha256Size]);
void sha256(const void* bytes, std::size_t length, uint8_t digest[kSha256Size]);

namespace detail {

// The compression of whole 64-byte blocks into the state H: in portable
// code, and with the processor's SHA instructions (false, H untouched, on a
// processor without them). The digests above use the second where it runs.
void sha256BlocksPortable(uint32_t H[8], const uint8_t* blocks, std::size_t count);
bool sha256BlocksHardware(uint32_t H[8], const uint8_t* blocks, std::size_t count);

}  // namespace detail

// RFC 2104 HMAC with SHA-256: the standard keyed digest (any key length).
void hmacSha256(const void* key, std::size_t keyLength, const void* message, std::size_t messageLength,
                uint8_t digest[kSha256Size]);

// The program's own keyed SHA-256, which its stored definition files and
// data are checked against: SHA-256(K5C || SHA-256(K5C || message)) with K5C
// the key zero-padded to 64 bytes XOR 0x5C. It is not RFC 2104 HMAC (whose
// inner pass starts from the 0x36 block); use hmacSha256 for that.
namespace keyedSha256 {

inline constexpr std::size_t kMaxKeyLength = 64;
inline constexpr std::size_t kSavedSize = 64;

// Prepares context for the message (fed with sha256Update) and fills saved
// with the two chaining values finish needs. Keys longer than 64 bytes throw
// std::length_error.
void init(Sha256Context& context, const void* key, std::size_t keyLength, uint8_t saved[kSavedSize]);
void finish(Sha256Context& context, const uint8_t saved[kSavedSize], uint8_t digest[kSha256Size]);

}  // namespace keyedSha256

// GOST R 34.11-94 with the S-boxes of the test parameter set
// (id-GostR3411-94-TestParamSet) and a zero start hash.
class Gost3411 {
public:
    static constexpr std::size_t kDigestSize = 32;

    Gost3411() { init(); }

    void init();
    // Zeroes the sums, the hash, the length, the buffered input and its count.
    void reset();
    void update(const void* bytes, std::size_t length);
    // Finishes into digest (zeroed first): the hash as little-endian words.
    void final(uint8_t digest[kDigestSize]);

    // The eight words of a digest in upper-case hexadecimal without leading
    // zeros, joined by single blanks.
    static String text(const uint32_t words[8]);

private:
    void processBlock(const uint8_t block[32], std::size_t bits);

    uint32_t m_sum[8];
    uint32_t m_hash[8];
    uint32_t m_len[8];
    uint8_t m_partial[32];
    std::size_t m_count;
};

}  // namespace vorn
