// Checks arbitrary bytes as pages with their check bytes: as many whole
// 256-byte blocks as fit with 3 check bytes each, the data first. Beyond the
// sanitizers' checks (nothing may be read past either buffer) it traps when
// a result is out of range, when clean data change, when a repaired page
// does not check clean afterwards, when checkBlocks disagrees with checking
// block by block, or when a partial block is not refused.

#include "framework/services/crypto/PageCheckCode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::size_t blocks = size / (vorn::kPageCheckBlockSize + vorn::kPageCheckBytes);
    const std::size_t length = blocks * vorn::kPageCheckBlockSize;
    // Exact-size heap copies, so any read past the end is caught.
    std::unique_ptr<uint8_t[]> page(new uint8_t[length ? length : 1]);
    std::unique_ptr<uint8_t[]> codes(new uint8_t[blocks * 3 ? blocks * 3 : 1]);
    std::copy(data, data + length, page.get());
    std::copy(data + length, data + length + blocks * 3, codes.get());
    const std::vector<uint8_t> original(page.get(), page.get() + length);

    std::vector<uint8_t> byBlock = original;
    int expected = vorn::PageCheckClean;
    for (std::size_t i = 0; i < blocks; ++i) {
        const int r = vorn::checkBlock(byBlock.data() + i * 256, codes.get() + i * 3);
        check(r >= vorn::PageCheckClean && r <= vorn::PageCheckUncorrectable);
        if (r >= vorn::PageCheckCodeDamaged) {
            expected = r;
            break;
        }
        if (r == vorn::PageCheckCorrected) expected = r;
    }

    const int result = vorn::checkBlocks(length, page.get(), codes.get());
    check(result == expected);
    check(std::vector<uint8_t>(page.get(), page.get() + length) == byBlock);
    if (result == vorn::PageCheckClean) check(byBlock == original);
    if (result == vorn::PageCheckCorrected) check(vorn::checkBlocks(length, page.get(), codes.get()) == 0);

    // A partial block is refused before anything is read: no buffer at all.
    if (size % vorn::kPageCheckBlockSize != 0) {
        bool refused = false;
        try {
            vorn::checkBlocks(size, nullptr, nullptr);
        } catch (const std::invalid_argument&) {
            refused = true;
        }
        check(refused);
    }
    return 0;
}
