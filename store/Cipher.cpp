/*
 * Derives a 32-bit key from password and salt with SHA-1 and XORs bytes with a keystream computed
 * from that key and the file position, so a range can be processed without those before it.
 */
#include "store/Cipher.h"

namespace corvane {
namespace {

constexpr uint32_t kMultiplier = 57;
constexpr int kShift = 13;
constexpr uint32_t kC1 = 15731;
constexpr uint32_t kC2 = 789221;
constexpr uint32_t kC3 = 1376312589;

} // namespace

const uint8_t kCheckBlock[8] = {'C', 'V', '5', 'K', 0x5A, 0xA5, 0x0F, 0xF0};

uint32_t Cipher::word(uint32_t wordOffset) const {
    uint32_t x = (m_key ^ wordOffset) * kMultiplier;
    x ^= x << kShift;
    x = x * (x * x * kC1 + kC2) + kC3;
    return x & 0x7FFFFFFF;
}

void Cipher::apply(uint64_t offset, uint8_t* bytes, size_t n) const {
    size_t i = 0;
    while (i < n) {
        // A range may start inside a word: at offset 6 the lane is 2, so word(4) supplies its
        // upper two bytes, then word(8) follows.
        uint64_t at = offset + i;
        uint32_t lane = uint32_t(at & 3);
        uint32_t w = word(uint32_t(at - lane));
        for (; lane < 4 && i < n; ++lane, ++i)
            bytes[i] ^= uint8_t(w >> (8 * lane));
    }
}

Encipherment Encipherment::make(const void* password, size_t length) {
    Encipherment e;
    e.password.update(password, length);
    return e;
}

void Encipherment::rekey(std::vector<uint8_t> newSalt) {
    salt = std::move(newSalt);
    // Works on a copy, since password must stay unfinished for the next salt.
    vorn::Sha1 digest = password;
    digest.update(salt.data(), salt.size());
    uint8_t out[vorn::Sha1::kDigestSize];
    digest.final(out);
    cipher = Cipher(uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 |
                    uint32_t(out[3]) << 24);
}

} // namespace corvane
