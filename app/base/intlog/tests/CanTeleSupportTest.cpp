/*
 * Checks the small helpers for bit placement, hexadecimal text, case-blind text, colours, archives
 * and pointer lists, largely by tables of cases. The two case-folding helpers are compared with
 * String::Lower itself, so they have to agree with it beyond ASCII as well. PayloadBits holds a
 * frame as one 64-bit number, which placeBits fills and byte(i) reads back from byte 0 on.
 */
#include "app/base/intlog/CanTeleSupport.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace qvcore;

namespace {

TEST(CanTeleSupport, LowestBit) {
    // Zero has no set bit and gives 64, one past the highest index. 0x0A0 ends in 1010 0000, so
    // its lowest set bit is 5.
    const std::pair<uint64_t, int> cases[] = {
        {0x8000000000000000ull, 63}, {1, 0}, {0, 64}, {0x0A0, 5}, {0xFFFFFFFFFFFFFFFFull, 0}, {1ull << 32, 32},
    };
    for (auto [value, expected] : cases) EXPECT_EQ(lowestBit(value), expected) << std::hex << value;
}

TEST(CanTeleSupport, StartsWithNoCaseAgreesWithLowering) {
    struct Case {
        const wchar_t* text;
        const wchar_t* prefix;
        bool expected;
    };
    // The prefixes are given in lower case, as the rule folds only the text. "ctele12 m01b1" fails
    // because its 2 stands where the prefix has a space, so a longer number is not taken for a
    // shorter one.
    const Case cases[] = {
        {L"ctele1 m01b1", L"ctele1 m", true},  {L"CTELE1 M01B1", L"ctele1 m", true},
        {L"CTele1 m", L"ctele1 m", true},      {L"ctele1", L"ctele1 m", false},
        {L"ctele12 m01b1", L"ctele1 m", false}, {L"xctele1 m", L"ctele1 m", false},
        {L"", L"can1 rxid", false},            {L"CAN1 RXIDM01", L"can1 rxid", true},
        {L"c\u00e4n1 rxid", L"can1 rxid", false},   {L"anything", L"", true},
    };
    for (const Case& c : cases) {
        const vorn::String text(c.text);
        EXPECT_EQ(startsWithNoCase(text, c.prefix), c.expected) << text;
        EXPECT_EQ(text.Lower().StartsWith(c.prefix), c.expected) << text;  // the rule it stands for
    }
}

// Names lowered into a kept buffer read as String::Lower reads them, in
// and beyond ASCII, and a longer name before leaves nothing behind.
TEST(CanTeleSupport, LowerIntoIsStringLower) {
    std::wstring buffer = L"a name longer than any of the cases below";
    // The signs @ [ ` { are the direct neighbours of the ASCII letter ranges, where a wrong bound
    // would show. U+212A lowers to a plain k in Unicode, so a character beyond ASCII can become an
    // ASCII one.
    for (const wchar_t* text : {L"CTELE1 ID01 B10-0", L"ctele1 m01b1", L"", L"Z@[`{ 09_", L"\u00c4\u00d6\u00dc\u00df",
                                L"\u0130stanbul", L"\u212a\u212b", L"\u03a3\u0391 \u0414\u0416", L"\u00ff\u0178"}) {
        const vorn::String name(text);
        lowerInto(name, buffer);
        EXPECT_EQ(buffer, name.Lower().ToStdWstring()) << name;
    }
}

TEST(CanTeleSupport, ShiftBySignedAmount) {
    EXPECT_EQ(shiftBySignedAmount({0}, 0xABCDu), 0xABCDu);
    EXPECT_EQ(shiftBySignedAmount({4}, 0xABCDu), 0xABCD0u);
    EXPECT_EQ(shiftBySignedAmount({-4}, 0xABCDu), 0xABCu);
    EXPECT_EQ(shiftBySignedAmount({-63}, 0x8000000000000000ull), 1u);  // unsigned: no sign fill
    // C++ leaves a shift of a 64-bit value by 64 undefined, so the helper has to produce the 0
    // itself in both directions.
    EXPECT_EQ(shiftBySignedAmount({64}, 1u), 0u);
    EXPECT_EQ(shiftBySignedAmount({-64}, ~0ull), 0u);
}

TEST(CanTeleSupport, PlaceBitsInBothByteOrders) {
    struct Case {
        uint64_t value;
        uint16_t start;
        uint16_t length;
        bool bigEndian;
        std::vector<uint8_t> bytes;  // the frame, byte 0 first
    };
    // A start bit is byte * 8 + bit. It names the least significant bit of a little-endian value
    // but the most significant of a big-endian one, so 0x12 fills byte 0 from start 0 or from
    // start 7.
    const Case cases[] = {
        {0x12, 0, 8, false, {0x12, 0, 0, 0, 0, 0, 0, 0}},
        {0x12, 7, 8, true, {0x12, 0, 0, 0, 0, 0, 0, 0}},
        {0x1234, 15, 16, true, {0, 0x12, 0x34, 0, 0, 0, 0, 0}},
        {0x1234, 8, 16, false, {0, 0x34, 0x12, 0, 0, 0, 0, 0}},
        // Only the length's lowest bits are kept.
        {0xFFF, 4, 4, false, {0xF0, 0, 0, 0, 0, 0, 0, 0}},
        {0xFFF, 3, 4, true, {0x0F, 0, 0, 0, 0, 0, 0, 0}},
        // Twelve big-endian bits from bit 4 of byte 2 into byte 3.
        {0xABC, 20, 12, true, {0, 0, 0x15, 0x78, 0, 0, 0, 0}},
        // A single bit in the last byte, either order.
        {1, 63, 1, false, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {1, 63, 1, true, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {0x0102030405060708ull, 0, 64, false, {8, 7, 6, 5, 4, 3, 2, 1}},
        {0x0102030405060708ull, 7, 64, true, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        PayloadBits bits{c.value};
        // With 0xABC at start 20, the top five bits 10101 go to bits 4 to 0 of byte 2, giving
        // 0x15; the other seven, 0111100, fill byte 3 from bit 7 down, giving 0x78.
        placeBits(bits, c.start, c.length, c.bigEndian);
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 8; ++i) bytes.push_back(bits.byte(i));
        EXPECT_EQ(bytes, c.bytes) << "start " << c.start << " length " << c.length << " big " << c.bigEndian;
    }
}

TEST(CanTeleSupport, HexArguments) {
    vorn::String pattern(L"ID 0x%1 byte %2 word %3");
    // Each call fills the lowest place left, so the innermost call takes %1. The width is a
    // minimum: 0x1A2 is padded to 01A2, while 0xBEEF keeps four digits at width 2.
    vorn::String text = formatHexArgument(formatHexByte(formatHexArgument(pattern, 0x1A2, 4), 0x0F), 0xBEEF, 2);
    EXPECT_EQ(text, vorn::String(L"ID 0x01A2 byte 0F word BEEF"));
    EXPECT_EQ(hexByteText(0), vorn::String(L"00"));
    EXPECT_EQ(hexText(0, 0), vorn::String(L"0"));
    EXPECT_EQ(hexText(0xFFFFFFFFFFFFFFFFull, 8), vorn::String(L"FFFFFFFFFFFFFFFF"));
}

TEST(CanTeleSupport, MixColours) {
    const uint32_t a = 0x10204080, b = 0x30FF0000;
    EXPECT_EQ(mixColours(a, b, 0.0), a);
    EXPECT_EQ(mixColours(a, b, 1.0), b);
    // Per byte (b - a) * t + a, truncated: 0x80 -> 0x40, 0x40 -> 0x20,
    // 0x20 -> 0x8F (143.5), 0x10 -> 0x20.
    EXPECT_EQ(mixColours(a, b, 0.5), 0x208F2040u);
}

TEST(CanTeleSupport, ArchiveNamedValuesReadAndWrite) {
    vorn::ArchiveXml saving(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(saving, L"r");
        int32_t count = 42;
        double gain = 0.25;
        EXPECT_TRUE(archiveNamedInt(saving, L"count", count));
        EXPECT_TRUE(archiveNamedDouble(saving, L"gain", gain));
    }
    vorn::String xml;
    saving.toString(xml, true);

    vorn::ArchiveXml loading(vorn::Archive::Load);
    loading.fromString(xml);
    vorn::ArchiveElement root(loading, L"r");
    int32_t count = 0;
    double gain = 0;
    int32_t absent = 7;
    EXPECT_TRUE(archiveNamedInt(loading, L"count", count));
    EXPECT_TRUE(archiveNamedDouble(loading, L"gain", gain));
    // A missing name gives false and leaves the variable as it was, so a default can be set
    // beforehand.
    EXPECT_FALSE(archiveNamedInt(loading, L"absent", absent));
    EXPECT_EQ(count, 42);
    EXPECT_EQ(gain, 0.25);
    EXPECT_EQ(absent, 7);
}

TEST(CanTeleSupport, DeleteAllSkipsNulls) {
    // Static because a local class cannot use automatic variables of the function around it.
    static int alive = 0;
    struct Counted {
        Counted() { ++alive; }
        ~Counted() { --alive; }
    };
    std::vector<Counted*> list = {new Counted, nullptr, new Counted};
    ASSERT_EQ(alive, 2);
    deleteAll(list);
    EXPECT_EQ(alive, 0);
}

}  // namespace
