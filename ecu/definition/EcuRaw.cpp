/*
 * Packs up to eight element bytes into a little-endian 64-bit number and converts that number to
 * and from a value payload. The codec's constructor fixes the byte map, mask, sign bit and shift,
 * so decoding and encoding only apply them. Decoding permutes, shifts, masks and then
 * sign-extends; encoding masks, shifts the other way and permutes last.
 */
#include "ecu/definition/EcuRaw.h"

#include <stdexcept>

namespace vorncom {

EcuRaw::EcuRaw(uint64_t value, int length) {
    // Checked before the narrowing below, where a length of 256 would otherwise become 0.
    if (length < 0 || length > kMaxSize) throw std::domain_error("Invalid size for vorncom::EcuRaw");
    m_length = static_cast<uint8_t>(length);
    for (int i = 0; i < length; ++i) m_bytes[std::size_t(i)] = static_cast<uint8_t>(value >> (8 * i));
}

EcuRaw EcuRaw::fromBytes(const uint8_t* bytes, int length) {
    if (length < 0 || length > kMaxSize) throw std::domain_error("Invalid size for vorncom::EcuRaw");
    EcuRaw raw;
    raw.m_length = static_cast<uint8_t>(length);
    for (int i = 0; i < length; ++i) raw.m_bytes[std::size_t(i)] = bytes[i];
    return raw;
}

uint64_t EcuRaw::value() const {
    uint64_t v = 0;
    // Reads all eight bytes whatever the length, so it relies on the unused ones being 0.
    for (int i = 0; i < kMaxSize; ++i) v |= uint64_t(m_bytes[std::size_t(i)]) << (8 * i);
    return v;
}

namespace {

constexpr uint8_t kZeroByte = 0x80;

// Entry i names the source byte of result byte i. Each order's map is its own inverse, which lets
// encode and decode share it; an order without that property would need a second map.
std::array<uint8_t, 8> permutationFor(int byteOrder, int n) {
    std::array<uint8_t, 8> map{};
    for (int i = 0; i < 8; ++i) map[std::size_t(i)] = kZeroByte;
    for (int i = 0; i < n; ++i) {
        int source = i;
        switch (byteOrder) {
        case kByteOrderBig: source = n - 1 - i; break;
        case kByteOrderWordSwapped: source = i ^ 1; break;
        case kByteOrderWordsReversed: {
            const int words = n / 2;
            // Four bytes give the sources 2, 3, 0, 1.
            source = (words - 1 - i / 2) * 2 + (i % 2);
            break;
        }
        default: break;
        }
        // An odd element in a word order has a place without a partner byte.
        map[std::size_t(i)] = (source >= 0 && source < n) ? static_cast<uint8_t>(source) : kZeroByte;
    }
    return map;
}

}  // namespace

ByteCodec::ByteCodec() {
    for (int i = 0; i < 8; ++i) m_permutation[std::size_t(i)] = static_cast<uint8_t>(i);
}

ByteCodec::ByteCodec(int byteOrder, int size, uint64_t mask, bool isSigned, int bitShift) {
    if (size < 0) size = 0;
    if (size > 8) size = 8;
    m_size = size;
    m_permutation = permutationFor(byteOrder, size);
    // Size 8 is split off because shifting a 64-bit value by 64 is undefined.
    const uint64_t elementBits = size >= 8 ? ~uint64_t(0) : ((uint64_t(1) << (8 * size)) - 1);
    m_mask = mask != 0 ? mask : elementBits;
    // The sign is the mask's highest set bit: mask 0x0FFF gives 0x800. An empty mask is skipped
    // because __builtin_clzll(0) is undefined.
    if (isSigned && m_mask != 0) m_signBit = uint64_t(1) << (63 - __builtin_clzll(m_mask));
    const int magnitude = bitShift < 0 ? -bitShift : bitShift;
    // Capped so that a shift of 256 can't wrap to 0; anything from 64 up clears the value anyway.
    const uint8_t count = static_cast<uint8_t>(magnitude > 255 ? 255 : magnitude);
    if (bitShift > 0) m_leftShift = count;
    if (bitShift < 0) m_rightShift = count;
}

uint64_t ByteCodec::permute(const std::array<uint8_t, 8>& map, uint64_t bytes) {
    uint64_t out = 0;
    for (int i = 0; i < 8; ++i) {
        const uint8_t source = map[std::size_t(i)];
        if (source & kZeroByte) continue;
        out |= ((bytes >> (8 * source)) & 0xFF) << (8 * i);
    }
    return out;
}

namespace {
uint64_t shl(uint64_t v, int n) { return n >= 64 ? 0 : v << n; }
uint64_t shr(uint64_t v, int n) { return n >= 64 ? 0 : v >> n; }
}  // namespace

uint64_t ByteCodec::maskAndExtend(uint64_t payload) const {
    uint64_t v = payload & m_mask;
    // With sign bit 0x800, 0xFFE gains all bits from 12 up and becomes -2. For bit 63 the left
    // shift wraps to 0 and nothing is added.
    if (m_signBit != 0 && (v & m_signBit) != 0) v |= ~((m_signBit << 1) - 1);
    return v;
}

uint64_t ByteCodec::decode(uint64_t memory) const {
    uint64_t v = permute(m_permutation, memory);
    v = shl(v, m_leftShift);
    v = shr(v, m_rightShift);
    return maskAndExtend(v);
}

uint64_t ByteCodec::encode(uint64_t payload) const {
    // The mask applies to the shifted payload, not to memory bits, so it comes before the shift
    // here and after it in decode. Bits shifted out are not restored: with shift -4, 0x1234
    // decodes to 0x123 and encodes to 0x1230.
    uint64_t v = payload & m_mask;
    v = shl(v, m_rightShift);
    v = shr(v, m_leftShift);
    return permute(m_permutation, v);
}

}  // namespace vorncom
