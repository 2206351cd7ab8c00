/*
 * Checks how a RawLayout is filled, described and turned into bit operations. The small functions
 * that translate arithmetic codes, byte masks and swizzle texts are run over tables in both
 * directions, with refused input among them. The layout then has two outlets: layoutText, which
 * names the settings for a reader, and buildBitOperations, whose plan of masks and shifts is
 * compared field by field and applied to a sample element. In a swizzle, entry n tells which
 * stored byte fills value byte n, and 0xFF marks a value byte that none fills.
 */
#include "logdata/formats/StfRawField.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

namespace {

using vorn::String;
using yev::Arithmetic;
using yev::Endian;
using yev::RawLayout;

TEST(StfRawFieldTest, ArithmeticCodesBothWays) {
    // The bit length matters for floats alone: 64 bits give code 3 and other lengths give 2. A
    // layout without arithmetic gives -1 even at 64 bits.
    struct Read {
        Arithmetic arithmetic;
        uint8_t bitLength;
        int32_t code;
    } reads[] = {{Arithmetic::Unsigned, 0, 1}, {Arithmetic::Signed, 12, 0}, {Arithmetic::Float, 64, 3},
                 {Arithmetic::Float, 32, 2},   {Arithmetic::Float, 16, 2},  {Arithmetic::NotSet, 64, -1}};
    for (const Read& r : reads) {
        RawLayout field;
        field.arithmetic = r.arithmetic;
        field.bitLength = r.bitLength;
        EXPECT_EQ(yev::arithmeticCode(field), r.code) << int(r.arithmetic) << "/" << int(r.bitLength);
    }
    // Code 2 keeps a length of 16 and makes any other tried here 32, so 12 becomes 32; code 3
    // forces 64. Integer codes leave the length as it was, and so do codes outside 0 to 3, which
    // clear the arithmetic.
    struct Write {
        int32_t code;
        uint8_t bitLengthBefore;
        Arithmetic arithmetic;
        uint8_t bitLength;
    } writes[] = {{0, 5, Arithmetic::Signed, 5},  {1, 5, Arithmetic::Unsigned, 5}, {2, 16, Arithmetic::Float, 16},
                  {2, 12, Arithmetic::Float, 32}, {3, 16, Arithmetic::Float, 64},  {4, 7, Arithmetic::NotSet, 7},
                  {-1, 7, Arithmetic::NotSet, 7}};
    for (const Write& w : writes) {
        RawLayout field;
        field.bitLength = w.bitLengthBefore;
        yev::setArithmeticCode(field, w.code);
        EXPECT_EQ(field.arithmetic, w.arithmetic) << w.code;
        EXPECT_EQ(field.bitLength, w.bitLength) << w.code;
    }
}

TEST(StfRawFieldTest, ByteMaskPacksTheElementAndDerivesItsSwizzle) {
    RawLayout field;
    // 0x0B has bits 0, 1 and 3 set, so three bytes are stored and the raw type is 0x8000 plus that
    // count. The derived swizzle deals the stored bytes out to the set bits in rising order; value
    // byte 2 stays unfilled and shows as # in the text, which runs from the highest byte down.
    yev::setByteMask(field, 0x10B, vorn::kSwizzleUnset);
    EXPECT_EQ(field.elementKind, 0x0B) << "only the low eight bits count";
    EXPECT_EQ(field.rawSize, 3);
    EXPECT_EQ(field.rawType, 0x8003);
    EXPECT_EQ(field.swizzle, (vorn::Swizzle{0, 1, 0xFF, 2, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(yev::effectiveElementSize(field), 8);
    EXPECT_EQ(yev::swizzleText(field), String("2#10"));
    // The three stored bytes fill value bytes 0, 1 and 3.
    EXPECT_EQ(yev::buildBitOperations(field).apply(0x00CCBBAA), 0xCC00BBAAu);

    const vorn::Swizzle given{2, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // A swizzle passed in takes the place of the derived one. The size still comes from the mask:
    // 0x07 has three bits.
    yev::setByteMask(field, 0x07, given);
    EXPECT_EQ(field.swizzle, given);
    EXPECT_EQ(field.rawSize, 3);

    RawLayout plain;
    plain.rawSize = 2;
    // A mask of zero means no packing: the raw size stays at 2 and the raw type is that size
    // without the 0x8000 mark. The given swizzle is still taken over.
    yev::setByteMask(plain, 0, given);
    EXPECT_EQ(plain.swizzle, given);
    EXPECT_EQ(plain.rawSize, 2);
    EXPECT_EQ(plain.rawType, 2);
    EXPECT_EQ(yev::effectiveElementSize(plain), 2);
    EXPECT_TRUE(yev::swizzleIsSet(plain));
    yev::clearSwizzle(plain);
    EXPECT_FALSE(yev::swizzleIsSet(plain));
    // Five bytes give 0x8005 with no mask involved.
    plain.rawSize = 5;
    yev::setPackedRawType(plain);
    EXPECT_EQ(plain.rawType, 0x8005);
}

// The rightmost character belongs to value byte 0, so in "32#0" byte 1 is the unfilled one.
// Leading # signs are lost on the way back, "##1" becoming "1", because unfilled bytes above the
// highest filled one are not written. An empty text leaves the swizzle unset.
TEST(StfRawFieldTest, SwizzleTexts) {
    struct Case {
        const char* text;
        vorn::Swizzle swizzle;
        const char* archive;
        const char* display;
    } cases[] = {
        {"32#0", {0, 0xFF, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF}, "32#0", "3 2 # 0"},
        {"3210", {0, 1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF}, "3210", "3 2 1 0"},
        {"", vorn::kSwizzleUnset, "", ""},
        {"##1", {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "1", "1"},
        {"76543210", {0, 1, 2, 3, 4, 5, 6, 7}, "76543210", "7 6 5 4 3 2 1 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RawLayout field;
        yev::setSwizzleText(field, String(c.text));
        EXPECT_EQ(field.swizzle, c.swizzle);
        EXPECT_EQ(yev::swizzleText(field), String(c.archive));
        EXPECT_EQ(yev::swizzleDisplayText(field), String(c.display));
    }
    // Stored bytes are numbered 0 to 7, so 8 is refused. So is a space, which means the display
    // form with its spaces cannot be fed back in.
    for (const char* bad : {"8", "3a", "1 0", "-1"}) {
        RawLayout field;
        // A swizzle is set beforehand because "3a" and "1 0" hold digits that are valid in
        // themselves: the text has to be checked to its end before the field is changed.
        field.swizzle = {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        try {
            yev::setSwizzleText(field, String(bad));
            ADD_FAILURE() << bad;
        } catch (const vorn::Exception& e) {
            EXPECT_STREQ(e.what(), "Invalid swizzle string") << bad;
        }
        EXPECT_EQ(field.swizzle[0], 1) << "a refused text leaves the field as it was";
    }
}

// Only settings that differ from the defaults appear. Masks are padded to 2, 4, 8 or 16 hex
// digits, whichever holds them, so 0x1FF reads 0x01FF. The sign of the shift picks the arrow, -3
// giving ">> 3".
TEST(StfRawFieldTest, LayoutTextNamesEachSetting) {
    struct Case {
        const char* what;
        std::function<void(RawLayout&)> set;
        const char* text;
    } cases[] = {
        {"nothing", [](RawLayout&) {}, ""},
        {"signed bit field",
         [](RawLayout& f) {
             f.arithmetic = Arithmetic::Signed;
             // The bytes are listed from the highest value byte down, so this swizzle reads
             // "bytes[0 1]".
             f.swizzle = {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
             f.endian = Endian::Swap;
             f.bitLength = 12;
             f.bitStart = 4;
         },
         " signed, bytes[0 1], swapped, 12 bits, bit offset: 4"},
        {"mask 0x1F", [](RawLayout& f) { f.bitmask = 0x1F; }, ", mask: 0x1F"},
        {"mask 0x1FF", [](RawLayout& f) { f.bitmask = 0x1FF; }, ", mask: 0x01FF"},
        {"mask 0x10000", [](RawLayout& f) { f.bitmask = 0x10000; }, ", mask: 0x00010000"},
        {"mask 0xabc", [](RawLayout& f) { f.bitmask = 0xabc; }, ", mask: 0x0ABC"},
        {"mask high", [](RawLayout& f) { f.bitmask = 0x100000000ull; }, ", mask: 0x0000000100000000"},
        {"shift right", [](RawLayout& f) { f.bitShift = -3; }, ", shift: >> 3"},
        {"shift left, float", [](RawLayout& f) { f.bitShift = 2; f.arithmetic = Arithmetic::Float; }, " float, shift: << 2"},
        {"retain is not shown", [](RawLayout& f) { f.endian = Endian::Retain; f.arithmetic = Arithmetic::Unsigned; }, " unsigned"},
    };
    for (const Case& c : cases) {
        RawLayout field;
        c.set(field);
        EXPECT_EQ(field.layoutText(), String(c.text)) << c.what;
    }
}

TEST(StfRawFieldTest, BitOperationPlans) {
    struct Case {
        const char* what;
        std::function<void(RawLayout&)> set;
        // Zero lets the layout's own raw size decide, which is two bytes in a fresh layout, hence
        // the 0xFFFF masks below. The last case passes 8 and swaps all eight bytes.
        int32_t elementSize;
        // An explicit shift is merged with the one that brings the mask down to bit 0: mask 0xF0
        // needs 4 to the right, a shift of 6 goes left, and the plan holds just 2 to the left.
        // 0xABCD & 0xF0 = 0xC0, and 0xC0 << 2 = 0x300.
        uint64_t mask, signBit;
        int left, right;
        uint64_t element, value;
    } cases[] = {
        {"bitmask 0xF0", [](RawLayout& f) { f.bitmask = 0xF0; }, 0, 0xF0, 0, 0, 4, 0xABCD, 0xC},
        {"bitmask 0xF0, shift 6", [](RawLayout& f) { f.bitmask = 0xF0; f.bitShift = 6; }, 0, 0xF0, 0, 2, 0, 0xABCD, 0x300},
        {"signed two bytes", [](RawLayout& f) { f.arithmetic = Arithmetic::Signed; }, 0, 0xFFFF, 0x8000, 0, 0, 0x12FFFE,
         ~uint64_t(1)},
        {"unsigned plain", [](RawLayout&) {}, 0, ~uint64_t(0), 0, 0, 0, 0x1234, 0x1234},
        {"bit field 4+8", [](RawLayout& f) { f.bitStart = 4; f.bitLength = 8; }, 0, 0xFF0, 0, 0, 4, 0xABCD, 0xBC},
        {"signed bit field 4+8",
         [](RawLayout& f) {
             // 0xABCD & 0xFF0 = 0xBC0, and 4 to the right gives 0xBC. The sign bit 0x80 belongs to
             // the shifted value; it is set here, so all bits above it are filled with ones.
             f.bitStart = 4;
             f.bitLength = 8;
             f.arithmetic = Arithmetic::Signed;
         },
         0, 0xFF0, 0x80, 0, 4, 0xABCD, ~uint64_t(0) << 8 | 0xBC},
        {"swapped two bytes",
         [](RawLayout& f) { f.endian = Endian::Swap; }, 0, ~uint64_t(0), 0, 0, 0, 0x1234, 0x3412},
        {"swapped bit field",
         [](RawLayout& f) {
             // The bytes are swapped before the mask is applied: 0x1234 becomes 0x3412, & 0xF00
             // leaves 0x400, and 8 to the right gives 4. The field starts at bit 0 of the stored
             // order, which is bit 8 after the swap.
             f.endian = Endian::Swap;
             f.bitStart = 0;
             f.bitLength = 4;
         },
         0, 0xF00, 0, 0, 8, 0x1234, 0x4},
        {"shift with raw size mask", [](RawLayout& f) { f.bitShift = 4; }, 0, 0xFFFF, 0, 4, 0, 0x1F234, 0xF2340},
        {"eight-byte swap", [](RawLayout& f) { f.endian = Endian::Swap; }, 8, ~uint64_t(0), 0, 0, 0, 0x0102030405060708ull,
         0x0807060504030201ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawLayout field;
        c.set(field);
        const yev::BitOperations ops = yev::buildBitOperations(field, c.elementSize);
        EXPECT_EQ(ops.mask, c.mask);
        EXPECT_EQ(ops.signBit, c.signBit);
        EXPECT_EQ(ops.leftShift, c.left);
        EXPECT_EQ(ops.rightShift, c.right);
        EXPECT_EQ(ops.apply(c.element), c.value);
    }
    // A hostile raw size or shift builds a plan without reaching past the
    // element.
    RawLayout hostile;
    hostile.rawSize = 200;
    hostile.endian = Endian::Swap;
    hostile.bitShift = -32000;
    hostile.bitLength = 255;
    hostile.bitStart = 255;
    const yev::BitOperations ops = yev::buildBitOperations(hostile);
    // All ones go in so that any bit let through would show. A field starting at bit 255 has none
    // of the element's 64.
    EXPECT_EQ(ops.apply(~uint64_t(0)), 0u);
}

}  // namespace
