#include "ecu/session/CalibrationMemory.h"

#include <algorithm>
#include <cstring>

namespace vorncom {

CalibrationMemory::Block::Block() {
    data.fill(0);
    flags.fill(kNeverSet);
}

CalibrationMemory::Block* CalibrationMemory::block(uint16_t extension, uint32_t address) {
    auto& slot = m_blocks[keyOf(extension, address)];
    if (!slot) slot = std::make_unique<Block>();
    return slot.get();
}

const CalibrationMemory::Block* CalibrationMemory::findBlock(uint16_t extension, uint32_t address) const {
    const auto it = m_blocks.find(keyOf(extension, address));
    return it == m_blocks.end() ? nullptr : it->second.get();
}

bool CalibrationMemory::read(const EcuDataRef& ref, uint8_t* data, uint8_t* flags) const {
    bool allSet = true;
    uint64_t address = ref.address;
    const uint64_t end = uint64_t(ref.address) + ref.size;
    uint32_t done = 0;
    while (address < end) {
        const uint32_t offset = uint32_t(address % kBlockSize);
        const uint32_t n = uint32_t(std::min<uint64_t>(kBlockSize - offset, end - address));
        const Block* b = findBlock(ref.extension, uint32_t(address));
        if (b) {
            if (data) std::memcpy(data + done, b->data.data() + offset, n);
            if (flags) std::memcpy(flags + done, b->flags.data() + offset, n);
            for (uint32_t i = 0; i < n && allSet; ++i)
                if (b->flags[offset + i] & kNeverSet) allSet = false;
        } else {
            if (data) std::memset(data + done, 0, n);
            if (flags) std::memset(flags + done, kNeverSet, n);
            allSet = false;
        }
        done += n;
        address += n;
    }
    return allSet;
}

void CalibrationMemory::write(const EcuDataRef& ref, const uint8_t* data, const uint8_t* flags) {
    uint64_t address = ref.address;
    const uint64_t end = uint64_t(ref.address) + ref.size;
    uint32_t done = 0;
    while (address < end) {
        const uint32_t offset = uint32_t(address % kBlockSize);
        const uint32_t n = uint32_t(std::min<uint64_t>(kBlockSize - offset, end - address));
        Block* b = block(ref.extension, uint32_t(address));
        if (data) std::memcpy(b->data.data() + offset, data + done, n);
        if (flags)
            std::memcpy(b->flags.data() + offset, flags + done, n);
        else
            for (uint32_t i = 0; i < n; ++i) b->flags[offset + i] &= uint8_t(~kNeverSet);
        done += n;
        address += n;
    }
}

bool CalibrationMemory::equal(const EcuDataRef& ref, const uint8_t* bytes) const {
    uint64_t address = ref.address;
    const uint64_t end = uint64_t(ref.address) + ref.size;
    uint32_t done = 0;
    while (address < end) {
        const uint32_t offset = uint32_t(address % kBlockSize);
        const uint32_t n = uint32_t(std::min<uint64_t>(kBlockSize - offset, end - address));
        const Block* b = findBlock(ref.extension, uint32_t(address));
        if (b) {
            if (std::memcmp(b->data.data() + offset, bytes + done, n) != 0) return false;
        } else {
            for (uint32_t i = 0; i < n; ++i)
                if (bytes[done + i] != 0) return false;
        }
        done += n;
        address += n;
    }
    return true;
}

}  // namespace vorncom
