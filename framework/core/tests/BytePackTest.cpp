/*
 * Checks the text form of a byte selection in both directions: a mask with a size gives a text,
 * and a text read back changes a mask. Tables of rows drive most of the checks, each row traced so
 * that a failure names it. The last test joins both directions by feeding text() into fromText().
 */
#include "framework/core/BytePack.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn {
namespace {

// The same mask reads differently by size: 0b1000 is MSB at size 4 but B3 at size 8. Bits outside
// the size count for nothing, so 0b0110 at size 2 leaves only bit 1, the top byte.
TEST(BytePackTest, TextOfEachSelectionShape) {
    const struct {
        uint8_t mask, size;
        const wchar_t* text;
        unsigned count;
        bool all, contiguous;
    } cases[] = {
        {0b0001, 1, L"LSB", 1, true, true},      // the LSB test comes first
        {0b0001, 4, L"LSB", 1, false, true},
        {0b1000, 4, L"MSB", 1, false, true},
        {0b1000, 8, L"B3", 1, false, true},
        {0b1111, 4, L"B0-B3", 4, true, true},
        {0b0110, 4, L"B1-B2", 2, false, true},
        {0b1001, 4, L"B{0,3}", 2, false, false},
        {0b0101, 4, L"B{0,2}", 2, false, false},
        {0b0110, 2, L"MSB", 1, false, true},     // bit 2 lies outside the size
        {0xF0, 4, L"B4-B3", 0, false, true},     // nothing counted: the empty form
        {0x00, 4, L"B4-B3", 0, false, true},
        {0xFF, 8, L"B0-B7", 8, true, true},
        {0b10100101, 8, L"B{0,2,5,7}", 4, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << int(c.mask) << " size " << int(c.size));
        const BytePack pack(c.mask, c.size);
        EXPECT_EQ(pack.text(), String(c.text));
        EXPECT_EQ(pack.count(), c.count);
        EXPECT_EQ(pack.isAll(), c.all);
        EXPECT_EQ(pack.isContiguous(), c.contiguous);
    }
}

// With size 2 the set bit 3 lies past the end, so the result is cut to 2; an empty mask gives the
// size too. A result equal to the size therefore means that no byte within it is selected.
TEST(BytePackTest, FirstIndexScansTheWholeMaskButStopsAtTheSize) {
    EXPECT_EQ(BytePack(0b0100, 8).firstIndex(), 2);
    EXPECT_EQ(BytePack(0b1000, 2).firstIndex(), 2);
    EXPECT_EQ(BytePack(0, 5).firstIndex(), 5);
}

TEST(BytePackTest, SetSizeAboveEightThrowsAndKeepsThePack) {
    BytePack pack(0b11, 2);
    try {
        pack.setSize(9);
        ADD_FAILURE() << "size 9 accepted";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "vorn::BytePack::setSize: size must be <= 8.");
    }
    EXPECT_EQ(pack.size(), 2);
    EXPECT_EQ(pack.mask(), 0b11);
    pack.setSize(8);
    EXPECT_EQ(pack.mask(), 0b11);  // the mask is not adjusted
}

// LSB and MSB replace the mask, while a B list adds to it: B{0,2} on 0b1000 gives 0b1101.
// Unrecognised text such as lsb or C3 leaves the mask as it was.
TEST(BytePackTest, FromTextReplacesOrAddsBits) {
    const struct {
        const wchar_t* text;
        uint8_t before, size, after;
    } cases[] = {
        {L"LSB", 0b1100, 4, 0b0001},
        {L"MSB", 0b0001, 4, 0b1000},
        {L"MSB", 0b0001, 0, 0},            // no bytes, no most significant one
        {L"B{1,x,3}", 0, 4, 0b0010},       // the list ends at its first non-number
        {L"B{0,2}", 0b1000, 4, 0b1101},    // adds to the mask
        {L"B{1,3", 0, 4, 0b1010},          // the end of the text ends the list
        {L"B{9,2}", 0, 8, 0b0100},         // bit 9 has no place in the mask
        {L"B{}", 0b1, 4, 0b1},
        {L"B5", 0, 8, 0b100000},
        {L"B0x3", 0, 8, 0b1000},
        {L"B1-B2", 0, 4, 0b0110},
        {L"B0-B7", 0, 8, 0xFF},
        {L"B6-B9", 0, 8, 0xC0},
        {L"B4-B3", 0b1, 4, 0b1},           // the empty selection reads back empty
        {L"Bx", 0b1, 4, 0b1},
        {L"lsb", 0b10, 4, 0b10},
        {L"", 0b10, 4, 0b10},
        {L"C3", 0b10, 4, 0b10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.text));
        BytePack pack(c.before, c.size);
        pack.fromText(String(c.text));
        EXPECT_EQ(int(pack.mask()), int(c.after));
    }
}

TEST(BytePackTest, EveryMaskReadsBackFromItsText) {
    for (unsigned size = 1; size <= 8; ++size) {
        // The counter is wider than a byte because the limit for size 8 is 256, which a uint8_t
        // could never reach.
        for (unsigned mask = 0; mask < (1u << size); ++mask) {
            const BytePack pack(static_cast<uint8_t>(mask), static_cast<uint8_t>(size));
            // Starts empty because a B list adds bits, and takes the same size because MSB depends
            // on it.
            BytePack read(0, static_cast<uint8_t>(size));
            read.fromText(pack.text());
            ASSERT_EQ(int(read.mask()), int(mask)) << pack.text() << " size " << size;
        }
    }
}

}  // namespace
}  // namespace vorn
