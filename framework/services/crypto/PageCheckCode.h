#pragma once
// The check code of flash pages that the ECU's logger writes: 3 check bytes
// per 256-byte block, a Hamming code over the block's rows and columns that
// corrects one flipped data bit and tells a damaged check byte from damaged
// data. The ECC page stream of the comms layer reads log pages with it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorn {

inline constexpr std::size_t kPageCheckBlockSize = 256;
inline constexpr std::size_t kPageCheckBytes = 3;

// Results of checking, worst last.
enum PageCheckResult : int {
    PageCheckClean = 0,
    PageCheckCorrected = 1,      // one data bit was wrong and has been flipped back
    PageCheckCodeDamaged = 2,    // one bit of the stored check bytes is wrong; data untouched
    PageCheckUncorrectable = 3,  // more than one bit is wrong; data untouched
};

// The check bytes of one 256-byte block.
std::array<uint8_t, 3> computeCheckBytes(const uint8_t* block);

// Checks a block against its 3 stored check bytes and repairs a single
// flipped data bit in place. Only a syndrome that one flipped data bit can
// produce (11 bits, one in each complementary pair) is corrected; any other
// is reported as uncorrectable, so the data are never "repaired" into
// something else.
int checkBlock(uint8_t* block, const uint8_t* stored);

// Checks length bytes of data block by block, block i against check bytes
// 3i to 3i+2, stopping at the first block whose result is 2 or 3 and
// returning it; else 1 when any block was corrected, 0 when all were clean.
// std::invalid_argument when length is not a whole number of blocks,
// before anything is read.
int checkBlocks(std::size_t length, uint8_t* data, const uint8_t* checkBytes);

}  // namespace vorn
