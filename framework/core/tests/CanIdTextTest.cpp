/*
 * Checks how CAN identifiers turn into text, how typed text turns back into numbers and identifier
 * words, and how a word changes kind. The extended flag travels in the same uint32_t as the
 * identifier, so the formatter picks the width and shift from the word itself, while the parser is
 * told the kind by which method is called. One test closes the loop by parsing what formatCanId()
 * wrote.
 */
#include "framework/core/CanId.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

constexpr uint32_t kExt = CanId::kExtended;
const CanIdFormat kHex;
// Register layout shifts the identifier left, by 5 for a standard one (0x123 becomes 0x2460) and
// by 3 for an extended one (0x12345 becomes 0x91A28).
const CanIdFormat kHexRegister(CanIdFormat::RegisterLayout);
const CanIdFormat kDecimal(CanIdFormat::Decimal);

TEST(CanIdTextTest, FormatsInEachLayout) {
    const struct {
        uint32_t value;
        CanIdFormat format;
        const wchar_t* text;
    } cases[] = {
        {0x123, kHex, L"0x123"},
        {0x123, kHexRegister, L"0x2460"},
        {0x7FF, kHexRegister, L"0xFFE0"},
        {0x00A, kHex, L"0x00A"},
        {0x12345 | kExt, kHex, L"0x00012345"},
        {0x12345 | kExt, kHexRegister, L"0x00091A28"},
        {0x1FFFFFFF | kExt, kHexRegister, L"0xFFFFFFF8"},
        {0x1ABCDEF | kExt, kHex, L"0x01ABCDEF"},
        {0x123, kDecimal, L"291"},
        {0x12345 | kExt, kDecimal, L"74565"},
        // Decimal text is written without the register shift.
        {0x123, CanIdFormat(CanIdFormat::Decimal | CanIdFormat::RegisterLayout), L"291"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value << " format " << c.format.flags());
        EXPECT_EQ(formatCanId(c.value, c.format), String(c.text));
        // The member function must give the same text as the free one.
        EXPECT_EQ(c.format.formatCanId(c.value), String(c.text));
    }
}

// A prefix or suffix decides the base before the format does: b101 is binary 5 even in a
// hexadecimal field. The format only settles plain digits, so 123 is 0x123 or 123. Failed reads
// give 0, as does 0x100000000, which is one past the 32-bit range.
TEST(CanIdTextTest, ReadsTypedNumbersByBaseAndFormat) {
    const struct {
        const wchar_t* text;
        CanIdFormat format;
        bool ok;
        uint32_t number;
    } cases[] = {
        {L"123", kHex, true, 0x123},   // plain digits in a hexadecimal field
        {L"123", kDecimal, true, 123},
        {L"0x7FF", kHex, true, 0x7FF},
        {L"0x7ff", kDecimal, true, 0x7FF},  // a marked base holds in any format
        {L"$7FF", kHex, true, 0x7FF},
        {L"7FFh", kDecimal, true, 0x7FF},
        {L"b101", kHex, true, 5},
        {L"0b101", kDecimal, true, 5},
        {L"ABC", kHex, false, 0},      // no digit first, no marker: no base
        {L"", kHex, false, 0},
        {L"hello", kHex, false, 0},
        {L"-1", kDecimal, false, 0},   // identifiers are not negative
        {L"0x100000000", kHex, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.text) << " format " << c.format.flags());
        // Starts as the opposite of the expected result, so a call that never writes the flag
        // fails the row.
        bool ok = !c.ok;
        EXPECT_EQ(c.format.canIdNumberFromText(String(c.text), &ok), c.number);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(CanIdTextTest, NumbersBecomeIdentifierWords) {
    bool ok = false;
    EXPECT_EQ(kHex.parseStandardCanId(String(L"123"), &ok), 0x123u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(kHex.parseStandardCanId(String(L"0x7FF"), &ok), 0x7FFu);
    // The flag reports that a number was read, not that it fitted: 0x800 has only bit 11 set, so 0
    // remains and ok is still true.
    EXPECT_EQ(kHex.parseStandardCanId(String(L"0x800"), &ok), 0u);  // masked to 11 bits
    EXPECT_TRUE(ok);
    EXPECT_EQ(kHexRegister.parseStandardCanId(String(L"0x2460"), &ok), 0x123u);
    EXPECT_EQ(kHex.parseExtendedCanId(String(L"12345"), &ok), 0x12345u | kExt);
    EXPECT_EQ(kHexRegister.parseExtendedCanId(String(L"0x00091A28"), &ok), 0x12345u | kExt);
    EXPECT_EQ(kHex.parseExtendedCanId(String(L"0xFFFFFFFF"), &ok), 0x1FFFFFFFu | kExt);
    EXPECT_EQ(kHex.parseStandardCanId(String(L"nonsense"), &ok), 0u);
    EXPECT_FALSE(ok);
    // A failed extended parse still returns the extended flag with identifier 0, so only ok tells
    // it from a typed 0.
    EXPECT_EQ(kHex.parseExtendedCanId(String(L"nonsense"), &ok), kExt);
    EXPECT_FALSE(ok);
    // The success flag is optional.
    EXPECT_EQ(kHex.parseStandardCanId(String(L"1"), nullptr), 1u);
}

TEST(CanIdTextTest, HexadecimalTextReadsBackInEveryLayout) {
    for (const CanIdFormat format : {kHex, kHexRegister}) {
        for (uint32_t id : {0u, 1u, 0x123u, 0x7FFu}) {
            bool ok = false;
            EXPECT_EQ(format.parseStandardCanId(formatCanId(id, format), &ok), id);
            EXPECT_TRUE(ok);
        }
        for (uint32_t id : {0u, 0x12345u, 0x1FFFFFFFu}) {
            bool ok = false;
            // The flag must be set before formatting, since it selects the extended shift that
            // parseExtendedCanId() reverses.
            EXPECT_EQ(format.parseExtendedCanId(formatCanId(id | kExt, format), &ok), id | kExt);
            EXPECT_TRUE(ok);
        }
    }
}

TEST(CanIdWordTest, MadeWordsKeepTheirKindsBits) {
    const struct {
        uint32_t identifier;
        bool extended;
        uint32_t word;
    } cases[] = {
        {0x123, false, 0x123},
        {0x923, false, 0x123},  // bits above bit 10 dropped
        {0xFFFFFFFF, false, 0x7FF},
        {0x1ABCDEF, true, 0x1ABCDEF | kExt},
        {0x1FFFFFFF, true, 0x1FFFFFFF | kExt},
        {0xE0000123, true, 0x123 | kExt},  // bits 29-31 of the number are not identifier bits
    };
    for (const auto& c : cases) {
        const CanId id = CanId::make(c.identifier, c.extended);
        EXPECT_EQ(id.value(), c.word) << std::hex << c.identifier;
        EXPECT_EQ(id.isExtended(), c.extended) << std::hex << c.identifier;
    }
}

// Going to standard loses bits 11 to 28 for good: 0x1ABCDEF is cut to 0x5EF, and switching back
// yields 0x5EF with the flag, not the old identifier. Only bit 29 marks the kind, so 0xC0000123
// becomes 0xE0000123.
TEST(CanIdWordTest, SwitchingKindsKeepsTheTopBitsAndTrimsAStandardIdentifier) {
    const struct {
        uint32_t word;
        bool extended;
        uint32_t result;
    } cases[] = {
        {0x1ABCDEF | kExt, false, 0x5EF},
        {0x5EF, true, 0x5EF | kExt},
        {CanId::kNone, true, kExt},  // no identifier counts as 0
        {CanId::kNone, false, 0},
        {0xC0000123, true, 0xE0000123},   // bits 30 and 31 stay
        {0xE1ABCDEF, false, 0xC00005EF},  // bits 30 and 31 stay
        {0x123 | kExt, true, 0x123 | kExt},
    };
    for (const auto& c : cases) {
        CanId id(c.word);
        id.setExtended(c.extended);
        EXPECT_EQ(id.value(), c.result) << std::hex << c.word << " " << c.extended;
    }
    // The made word switched back and forth ends as a standard one.
    CanId id = CanId::make(0x1ABCDEF, true);
    id.setExtended(false);
    id.setExtended(true);
    EXPECT_EQ(id, CanId::make(0x5EF, true));
}

}  // namespace
}  // namespace vorn
