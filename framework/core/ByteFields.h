#pragma once
// Byte fields of logger records: the bytes a mask selects (bit i for byte
// i of a 64-bit value, least significant first), spread into a buffer or
// gathered from one, and bit fields of a value; integers of odd byte
// widths as logger records pack them.

#include <cstdint>
#include <type_traits>

namespace vorn {

// For each set mask bit i, from 0 up, the next buffer byte receives byte i
// of value.
void scatterBytes(uint8_t mask, uint8_t* out, uint64_t value);
// The selected bytes read from the buffer, the byte of the lowest mask bit
// ending up most significant (as if shifted in for all eight positions).
uint64_t gatherBytesBigEndian(uint8_t mask, const uint8_t* buffer);
// The byte-reversed gatherBytesBigEndian: the inverse of scatterBytes.
uint64_t gatherBytesLittleEndian(uint8_t mask, const uint8_t* buffer);
// (value >> shift) masked to width bits; 0 for a shift of 64 or more, all
// bits above for a width of 64 or more.
uint64_t extractBits(unsigned shift, unsigned width, uint64_t value);
// The low bits of value read as a two's-complement number of that width
// (1 to 64; 0 or more than 64 reads all 64 bits).
int64_t signExtend(uint64_t value, unsigned bits);

// An integer of Bytes bytes stored little-endian without padding, in an
// unsigned form (reads zero-extended) and a signed form (reads extended from
// its top stored bit). Every operation keeps the type's width.
template <unsigned Bytes, bool Signed>
class PackedInt {
    static_assert(Bytes >= 1 && Bytes <= 8);

public:
    using Value = std::conditional_t<Signed, int64_t, uint64_t>;
    static constexpr unsigned kBits = 8 * Bytes;

    PackedInt() = default;
    explicit PackedInt(uint64_t value) { set(value); }

    Value get() const {
        uint64_t v = 0;
        for (unsigned i = 0; i < Bytes; ++i) v |= uint64_t(m_bytes[i]) << (8 * i);
        if constexpr (Signed)
            return signExtend(v, kBits);
        else
            return v;
    }
    // Stores the low bytes of value.
    void set(uint64_t value) {
        for (unsigned i = 0; i < Bytes; ++i) m_bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    PackedInt& operator&=(uint64_t mask) {
        set(uint64_t(get()) & mask);
        return *this;
    }
    // Logical for the unsigned form, sign-filling for the signed one.
    PackedInt& operator>>=(unsigned n) {
        const Value v = get();
        if constexpr (Signed)
            set(uint64_t(n >= 64 ? (v < 0 ? -1 : 0) : v >> n));
        else
            set(n >= 64 ? 0 : v >> n);
        return *this;
    }
    const uint8_t* bytes() const { return m_bytes; }

private:
    uint8_t m_bytes[Bytes] = {};
};

using PackedUInt24 = PackedInt<3, false>;
using PackedInt24 = PackedInt<3, true>;
using PackedUInt40 = PackedInt<5, false>;
using PackedInt40 = PackedInt<5, true>;
using PackedUInt48 = PackedInt<6, false>;
using PackedInt48 = PackedInt<6, true>;
using PackedUInt56 = PackedInt<7, false>;
using PackedInt56 = PackedInt<7, true>;
static_assert(sizeof(PackedInt40) == 5 && sizeof(PackedUInt56) == 7);

}  // namespace vorn
