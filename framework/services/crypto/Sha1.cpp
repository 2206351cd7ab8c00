#include "framework/services/crypto/Sha1.h"

#include <bit>
#include <algorithm>
#include <cstring>

namespace vorn {
namespace {


} // namespace

void Sha1::init() {
    m_state[0] = 0x67452301;
    m_state[1] = 0xEFCDAB89;
    m_state[2] = 0x98BADCFE;
    m_state[3] = 0x10325476;
    m_state[4] = 0xC3D2E1F0;
    m_lengthLow = 0;
    m_lengthHigh = 0;
    m_index = 0;
}

void Sha1::compress(const uint8_t block[64]) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = uint32_t(block[4 * t]) << 24 | uint32_t(block[4 * t + 1]) << 16 |
               uint32_t(block[4 * t + 2]) << 8 | uint32_t(block[4 * t + 3]);
    for (int t = 16; t < 80; ++t)
        w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
}

void Sha1::update(const void* bytes, std::size_t length) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        std::size_t n = std::min<std::size_t>(length, 64 - m_index);
        std::memcpy(m_block + m_index, in, n);
        m_index = uint8_t(m_index + n);
        in += n;
        length -= n;
        uint64_t bits = (uint64_t(m_lengthHigh) << 32 | m_lengthLow) + uint64_t(n) * 8;
        m_lengthLow = uint32_t(bits);
        m_lengthHigh = uint32_t(bits >> 32);
        if (m_index == 64) {
            compress(m_block);
            m_index = 0;
        }
    }
}

void Sha1::final(uint8_t digest[kDigestSize]) {
    uint32_t low = m_lengthLow, high = m_lengthHigh;
    uint8_t pad = 0x80;
    update(&pad, 1);
    pad = 0;
    while (m_index != 56)
        update(&pad, 1);
    uint8_t length[8];
    for (int i = 0; i < 4; ++i) {
        length[i] = uint8_t(high >> (24 - 8 * i));
        length[4 + i] = uint8_t(low >> (24 - 8 * i));
    }
    update(length, 8);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = uint8_t(m_state[i] >> (24 - 8 * j));
    m_lengthLow = 0;
    m_lengthHigh = 0;
}

void sha1(const void* bytes, std::size_t length, uint8_t digest[Sha1::kDigestSize]) {
    Sha1 state;
    state.update(bytes, length);
    state.final(digest);
}

} // namespace vorn
