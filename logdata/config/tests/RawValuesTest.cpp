/*
 * These tests compare the packed integers, signExtend and RawConstant with values worked out by
 * hand. Packed values are mostly built from raw bytes, lowest byte first, so reading is checked
 * without relying on the constructors that write. Shifts, masks and constants then check that the
 * sign survives in the signed forms and that the unsigned ones fill with zeros.
 */
#include "framework/core/ByteFields.h"
#include "logdata/config/RawConstant.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Lays the given bytes over a packed value. The list must hold at least sizeof(P) bytes, since
// that many are copied whatever its length; the assertion rules out padding.
template <class P>
P packedFrom(std::initializer_list<uint8_t> stored) {
    P packed;
    static_assert(sizeof(P) == P::kBits / 8);
    std::memcpy(&packed, stored.begin(), sizeof(P));
    return packed;
}

TEST(RawValuesTest, SignExtensionReadsTheTopStoredBitAsTheSign) {
    struct Case {
        uint64_t value;
        unsigned bits;
        int64_t expected;
    };
    // With 7 bits, 0x7F has its sign bit set and reads 127 - 128 = -1, while 0x3F does not and
    // stays 63. Widths 0 and 64 return the value as it is.
    const Case cases[] = {
        {0x1, 1, -1},           {0x0, 1, 0},
        {0x7F, 7, -1},          {0x3F, 7, 63},
        {0x800000, 24, -8388608}, {0x7FFFFF, 24, 8388607},
        {0xFF123456, 24, 0x123456},  // bits above the width are ignored
        {0x8000000000ull, 40, -549755813888ll},
        {0xFFFFFFFFFFFFFFFFull, 64, -1}, {0x8000, 0, 0x8000},
    };
    for (const Case& c : cases) EXPECT_EQ(vorn::signExtend(c.value, c.bits), c.expected) << c.value << "/" << c.bits;
}

TEST(RawValuesTest, PackedIntegersReadTheirStoredBytesByForm) {
    // High byte 0x80 of a 40-bit value: negative signed, 2^39 plus the low part unsigned.
    const auto s40 = packedFrom<vorn::PackedInt40>({0x01, 0x00, 0x00, 0x00, 0x80});
    const auto u40 = packedFrom<vorn::PackedUInt40>({0x01, 0x00, 0x00, 0x00, 0x80});
    EXPECT_EQ(s40.get(), -(int64_t(1) << 39) + 1);
    EXPECT_EQ(u40.get(), (uint64_t(1) << 39) + 1);
    EXPECT_EQ(packedFrom<vorn::PackedInt24>({0xFE, 0xFF, 0xFF}).get(), -2);
    EXPECT_EQ(packedFrom<vorn::PackedUInt24>({0x56, 0x34, 0x12}).get(), 0x123456u);
    // 0x40 in the top byte leaves bit 47, the sign, clear, so the signed form stays positive.
    EXPECT_EQ(packedFrom<vorn::PackedInt48>({0, 0, 0, 0, 0, 0x40}).get(), int64_t(0x400000000000));
    EXPECT_EQ(packedFrom<vorn::PackedUInt56>({1, 2, 3, 4, 5, 6, 7}).get(), 0x07060504030201u);

    // Writing keeps the low bytes only.
    vorn::PackedUInt48 written(0xAABBCCDDEEFF1122ull);
    const uint8_t expected[] = {0x22, 0x11, 0xFF, 0xEE, 0xDD, 0xCC};
    EXPECT_EQ(std::memcmp(written.bytes(), expected, sizeof expected), 0);
    EXPECT_EQ(vorn::PackedInt24(uint64_t(-5)).get(), -5);
}

TEST(RawValuesTest, PackedShiftsFillBySignednessAndMasksKeepTheWidth) {
    vorn::PackedInt56 s(uint64_t(-1));
    s >>= 4;
    EXPECT_EQ(s.get(), -1);
    vorn::PackedUInt56 u(uint64_t(-1));
    u >>= 4;
    EXPECT_EQ(u.get(), 0x0FFFFFFFFFFFFFu);
    vorn::PackedInt40 big(uint64_t(-256));
    // Shifting a 64-bit integer by 64 or more is undefined in C++, so the packed types must handle
    // such counts themselves: the result is all sign bits, or 0 when unsigned.
    big >>= 64;
    EXPECT_EQ(big.get(), -1);
    vorn::PackedUInt24 gone(0xFFFFFF);
    gone >>= 70;
    EXPECT_EQ(gone.get(), 0u);

    vorn::PackedInt24 masked(0x800001);
    masked &= 0xFFFFFFFFFFFF00FFull;  // keeps the sign byte
    EXPECT_EQ(masked.get(), -8388607);
    // Clears the sign bit, so 0x800001 becomes plain 1.
    masked &= 0x7FFFFF;
    EXPECT_EQ(masked.get(), 1);
}

TEST(RawValuesTest, TypedConstantsCarryTheirTypeCode) {
    struct Case {
        yev::RawConstant constant;
        uint64_t value;
        uint32_t code;
    };
    // In these cases the code is the size in bytes, plus 0x80 for a signed type: int16_t gives
    // 0x82. Negative values are stored sign-extended to 64 bits.
    const Case cases[] = {
        {yev::RawConstant(uint8_t(0xFF)), 0xFF, 1},
        {yev::RawConstant(uint32_t(0x80000000u)), 0x80000000u, 4},
        {yev::RawConstant(uint64_t(0xFFFFFFFFFFFFFFFFull)), 0xFFFFFFFFFFFFFFFFull, 8},
        {yev::RawConstant(int8_t(-1)), 0xFFFFFFFFFFFFFFFFull, 0x81},
        {yev::RawConstant(int16_t(-32768)), 0xFFFFFFFFFFFF8000ull, 0x82},
        {yev::RawConstant(int64_t(-2)), 0xFFFFFFFFFFFFFFFEull, 0x88},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.constant.value, c.value) << c.code;
        EXPECT_EQ(c.constant.typeCode, c.code);
    }
    EXPECT_EQ(yev::RawConstant(int8_t(-1)).signedValue(), -1);
}

}  // namespace
