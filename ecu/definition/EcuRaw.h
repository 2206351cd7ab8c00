#pragma once
// The raw bytes of one ECU element as they lie in memory, and the codec that
// turns them into the 64-bit payload of a value and back: byte order, bit
// shift, value mask and sign extension.

#include <array>
#include <cstdint>

namespace vorncom {

// Up to eight bytes with a length; bytes beyond the length are 0.
class EcuRaw {
public:
    static constexpr int kMaxSize = 8;

    EcuRaw() = default;
    // The low length bytes of value, lowest first; throws std::domain_error
    // "Invalid size for vorncom::EcuRaw" above 8.
    EcuRaw(uint64_t value, int length);
    // A copy of length bytes; the same error above 8.
    static EcuRaw fromBytes(const uint8_t* bytes, int length);

    int length() const { return m_length; }
    // RawBytes and other byte containers read an EcuRaw through these.
    uint32_t size() const { return m_length; }
    const uint8_t* data() const { return m_bytes.data(); }
    uint8_t* data() { return m_bytes.data(); }
    uint8_t operator[](int i) const { return m_bytes[std::size_t(i)]; }
    // The eight bytes as a little-endian number.
    uint64_t value() const;
    bool isEmpty() const { return m_length == 0; }
    bool operator==(const EcuRaw& other) const = default;

private:
    std::array<uint8_t, kMaxSize> m_bytes{};
    uint8_t m_length = 0;
};

// Byte orders of ECU memory: 1 little-endian, 2 big-endian, 3 16-bit words
// little-endian with each word big-endian, 4 16-bit words big-endian with
// each word little-endian; 0 means "not set" where a setting can inherit.
enum ByteOrder : int {
    kByteOrderInherit = 0,
    kByteOrderLittle = 1,
    kByteOrderBig = 2,
    kByteOrderWordSwapped = 3,
    kByteOrderWordsReversed = 4,
};

class ByteCodec {
public:
    // The identity over eight bytes, all-ones mask, unsigned, no shift.
    ByteCodec();
    // A codec for elements of size bytes (0 to 8) in a byte order, with a
    // value mask (0: all bits of the element), signedness and a bit shift
    // (positive: the stored value is shifted left when decoded).
    ByteCodec(int byteOrder, int size, uint64_t mask = 0, bool isSigned = false, int bitShift = 0);

    // The element's bytes (read as a little-endian number) to a payload.
    uint64_t decode(uint64_t memory) const;
    uint64_t decode(const EcuRaw& raw) const { return decode(raw.value()); }
    // A payload to the element's bytes (as a little-endian number).
    uint64_t encode(uint64_t payload) const;
    // payload AND the value mask, sign-extended from the sign bit.
    uint64_t maskAndExtend(uint64_t payload) const;

    int size() const { return m_size; }
    uint64_t valueMask() const { return m_mask; }
    uint64_t signBit() const { return m_signBit; }

private:
    static uint64_t permute(const std::array<uint8_t, 8>& map, uint64_t bytes);

    std::array<uint8_t, 8> m_permutation{};  // index 0x80: the byte is 0
    uint64_t m_mask = ~uint64_t(0);
    uint64_t m_signBit = 0;
    uint8_t m_leftShift = 0;
    uint8_t m_rightShift = 0;
    int m_size = 8;
};

}  // namespace vorncom
