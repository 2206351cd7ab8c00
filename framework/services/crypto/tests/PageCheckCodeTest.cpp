/*
 * Tests a three-byte check code over 256-byte blocks that locates and repairs one flipped bit and
 * reports heavier damage. A slow reference implementation derives the code straight from its
 * definition, and computeCheckBytes has to agree with it on random blocks. The remaining tests
 * damage data or stored codes on purpose and look at both the returned status and the data
 * afterwards, because a block that cannot be repaired must stay as it was. Random input comes from
 * generators with fixed seeds, so failures repeat.
 */
#include "framework/services/crypto/PageCheckCode.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <random>
#include <stdexcept>
#include <vector>

namespace vorn {
namespace {

using Block = std::array<uint8_t, 256>;
using Code = std::array<uint8_t, 3>;

// The check bytes worked out byte by byte, as the code is defined: row
// parities accumulated from the index of every odd byte, column parities from
// the bits of all bytes XORed together.
Code referenceCheckBytes(const Block& block) {
    // Here l and m collect row parities from byte indexes, and e and f column parities from bit
    // positions. Each pair holds an index and its complement, so a single flipped data bit changes
    // exactly one bit of every pair, which tells it apart from other damage.
    unsigned colXor = 0, l = 0, m = 0, e = 0, f = 0;
    for (unsigned i = 0; i < 256; ++i) {
        colXor ^= block[i];
        // Bytes with an even number of set bits do not change any row parity and are passed over.
        if (std::popcount(unsigned(block[i])) & 1) {
            l ^= i;
            m ^= ~i & 0xFF;
        }
    }
    for (unsigned j = 0; j < 8; ++j)
        if (colXor & (1u << j)) {
            // For three-bit numbers 7 - j is the complement of j, as ~i & 0xFF is for the
            // eight-bit row index.
            e ^= 7 - j;
            f ^= j;
        }
    auto bit = [](unsigned v, unsigned n) { return (v >> n) & 1u; };
    // The six column bits fill bits 7 to 2 in the order f2 e2 f1 e1 f0 e0. Bits 1 and 0 stay clear
    // and read as ones after the inversion below.
    const unsigned a = bit(f, 2) << 7 | bit(e, 2) << 6 | bit(f, 1) << 5 | bit(e, 1) << 4 | bit(f, 0) << 3 | bit(e, 0) << 2;
    unsigned b = 0, c = 0;
    for (int k = 3; k >= 0; --k) {
        // Each turn appends one pair, so b ends as l3 m3 l2 m2 l1 m1 l0 m0, and c holds the same
        // for the upper four index bits.
        b = b << 2 | bit(l, k) << 1 | bit(m, k);
        c = c << 2 | bit(l, k + 4) << 1 | bit(m, k + 4);
    }
    // With only bit 0 of byte 0 set, l = 0, m = 0xFF, e = 7 and f = 0. That makes c = b = 0x55 and
    // a = 0x54, and inverted the code is AA AA AB.
    return {uint8_t(~c), uint8_t(~b), uint8_t(~a)};
}

Block randomBlock(std::mt19937& rng) {
    Block block;
    for (uint8_t& byte : block) byte = static_cast<uint8_t>(rng());
    return block;
}

TEST(PageCheckCodeTest, KnownBlocks) {
    Block zeros{};
    EXPECT_EQ(computeCheckBytes(zeros.data()), (Code{0xFF, 0xFF, 0xFF}));
    Block one{};
    one[0] = 0x01;
    EXPECT_EQ(computeCheckBytes(one.data()), (Code{0xAA, 0xAA, 0xAB}));
    Block last{};
    // The highest bit of the highest byte is the opposite corner: l = 0xFF, m = 0, e = 0, f = 7,
    // which gives 55 55 57.
    last[255] = 0x80;
    EXPECT_EQ(computeCheckBytes(last.data()), referenceCheckBytes(last));
}

TEST(PageCheckCodeTest, MatchesTheByteByByteDefinition) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 2000; ++round) {
        Block block = randomBlock(rng);
        if (round % 3 == 0)  // sparse blocks too, where single bits decide
            for (uint8_t& byte : block) byte &= static_cast<uint8_t>(rng() & rng() & rng());
        ASSERT_EQ(computeCheckBytes(block.data()), referenceCheckBytes(block)) << "round " << round;
    }
}

TEST(PageCheckCodeTest, EverySingleBitFlipIsFoundAndRepaired) {
    std::mt19937 rng(7);
    for (int round = 0; round < 8; ++round) {
        const Block original = randomBlock(rng);
        const Code code = computeCheckBytes(original.data());
        // The check may write to its data, so it gets a copy and the original stays available for
        // comparison.
        Block clean = original;
        ASSERT_EQ(checkBlock(clean.data(), code.data()), PageCheckClean);

        // Bits are numbered through the block: bit 2047 is the top bit of byte 255.
        for (unsigned bit = 0; bit < 256 * 8; ++bit) {
            Block damaged = original;
            damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            ASSERT_EQ(checkBlock(damaged.data(), code.data()), PageCheckCorrected) << "bit " << bit;
            ASSERT_EQ(damaged, original) << "bit " << bit;
        }
        // This covers all 24 bits of the stored code, including the two in the third byte that
        // carry no parity. The data must not be touched, since the fault lies in the code.
        for (unsigned bit = 0; bit < 24; ++bit) {
            Code stored = code;
            stored[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            Block data = original;
            ASSERT_EQ(checkBlock(data.data(), stored.data()), PageCheckCodeDamaged) << "check bit " << bit;
            ASSERT_EQ(data, original);
        }
    }
}

TEST(PageCheckCodeTest, MoreDamageIsReportedAndTheDataLeftAlone) {
    std::mt19937 rng(99);
    const Block original = randomBlock(rng);
    const Code code = computeCheckBytes(original.data());
    for (int round = 0; round < 500; ++round) {
        Block damaged = original;
        const unsigned first = rng() % 2048;
        unsigned second = rng() % 2048;
        // Flipping the same bit twice would restore the block, so the second position moves on by
        // one, wrapping at 2048.
        if (second == first) second = (second + 1) % 2048;
        damaged[first / 8] ^= static_cast<uint8_t>(1u << (first % 8));
        damaged[second / 8] ^= static_cast<uint8_t>(1u << (second % 8));
        const Block before = damaged;
        ASSERT_EQ(checkBlock(damaged.data(), code.data()), PageCheckUncorrectable);
        ASSERT_EQ(damaged, before);
    }
    // An 11-bit syndrome that no single data bit makes: a data error, with
    // one check pair turned to both set and another to both clear. Counting
    // bits alone would "repair" some byte with it.
    Block damaged = original;
    damaged[0xA5] ^= 0x08;
    const Code computed = computeCheckBytes(damaged.data());
    // Byte 0xA5 gives a first syndrome byte of 0x99, with pairs 10 01 10 01. The change below XORs
    // it with 0x50, making 0xC9 with pairs 11 00 10 01: still four bits set, but no longer one in
    // each pair.
    const unsigned syndrome0 = code[0] ^ computed[0];
    Code stored = code;
    stored[0] ^= static_cast<uint8_t>(((syndrome0 & 0x80) ? 0x40 : 0x80) | ((syndrome0 & 0x20) ? 0x20 : 0x10));
    const Block before = damaged;
    EXPECT_EQ(checkBlock(damaged.data(), stored.data()), PageCheckUncorrectable);
    EXPECT_EQ(damaged, before);
    // A stored code of zeros (an unwritten check area) on zero data.
    Block zeros{};
    // Zero data has the code FF FF FF, so this one differs in every bit.
    const uint8_t blank[3] = {0, 0, 0};
    EXPECT_EQ(checkBlock(zeros.data(), blank), PageCheckUncorrectable);
    EXPECT_EQ(zeros, Block{});
}

TEST(PageCheckCodeTest, FlippedBitOfByteA5IsRestored) {
    Block block{};
    for (unsigned i = 0; i < 256; ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    block[0x40] = 0xA5;
    const Code code = computeCheckBytes(block.data());
    Block damaged = block;
    damaged[0x40] ^= 0x08;
    EXPECT_EQ(checkBlock(damaged.data(), code.data()), PageCheckCorrected);
    EXPECT_EQ(damaged[0x40], 0xA5);
}

TEST(PageCheckCodeTest, CheckBlocksWalksAPageAndStopsAtTheFirstBadBlock) {
    std::mt19937 rng(3);
    std::vector<uint8_t> page(4 * 256);
    for (uint8_t& byte : page) byte = static_cast<uint8_t>(rng());
    std::vector<uint8_t> codes;
    // The codes lie one after another, three bytes per block, in the order of the blocks.
    for (std::size_t i = 0; i < 4; ++i) {
        const Code code = computeCheckBytes(page.data() + i * 256);
        codes.insert(codes.end(), code.begin(), code.end());
    }
    const std::vector<uint8_t> original = page;
    EXPECT_EQ(checkBlocks(page.size(), page.data(), codes.data()), PageCheckClean);
    // A length of zero is valid and finds nothing wrong, without needing either pointer.
    EXPECT_EQ(checkBlocks(0, nullptr, nullptr), PageCheckClean);

    page[300] ^= 0x10;   // block 1
    page[1000] ^= 0x01;  // block 3
    // Two errors in one page are both repaired because each block has its own code. The result
    // reports the repair although blocks 0 and 2 were sound.
    EXPECT_EQ(checkBlocks(page.size(), page.data(), codes.data()), PageCheckCorrected);
    EXPECT_EQ(page, original);

    // Block 1 uncorrectable: block 2's single error stays unrepaired behind it.
    page[256] ^= 0x03;
    page[600] ^= 0x20;
    EXPECT_EQ(checkBlocks(page.size(), page.data(), codes.data()), PageCheckUncorrectable);
    EXPECT_EQ(page[600], original[600] ^ 0x20);
    // Blocks 1 and 2 are still damaged from the step above and would hide the case tested next.
    page = original;
    std::vector<uint8_t> badCode = codes;
    badCode[3 * 2 + 1] ^= 0x40;  // block 2's check bytes
    EXPECT_EQ(checkBlocks(page.size(), page.data(), badCode.data()), PageCheckCodeDamaged);
}

TEST(PageCheckCodeTest, PartialBlocksAreRefusedBeforeReading) {
    // Null data: any read would crash, so refusing first is what is tested.
    for (std::size_t length : {std::size_t(1), std::size_t(255), std::size_t(257), std::size_t(1000)})
        EXPECT_THROW(checkBlocks(length, nullptr, nullptr), std::invalid_argument) << length;
}

}  // namespace
}  // namespace vorn
