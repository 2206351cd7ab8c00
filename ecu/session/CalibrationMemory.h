#pragma once
// The sparse byte store of a calibration's volatile memory (ECU memory
// outside the regions a calibration file holds) and of the simulated ECU's
// image: 4096-byte blocks kept by (address extension, block number), each
// with its data bytes and a flag byte per data byte. Flag bit 0x40 marks a
// byte that was never set.

#include "framework/services/records/EcuValueRecords.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>

namespace vorncom {

class CalibrationMemory {
public:
    static constexpr uint32_t kBlockSize = 4096;
    static constexpr uint8_t kNeverSet = 0x40;

    struct Block {
        Block();
        std::array<uint8_t, kBlockSize> data;
        std::array<uint8_t, kBlockSize> flags;
    };

    // Copies the range into data (and its flags into flags when given);
    // bytes of blocks that do not exist read as 0 with flag 0x40. True when
    // no copied byte has flag 0x40.
    bool read(const EcuDataRef& ref, uint8_t* data, uint8_t* flags) const;
    // Copies the bytes in, and the flags when given; without flags the
    // written bytes lose flag 0x40 and keep their other flag bits.
    void write(const EcuDataRef& ref, const uint8_t* data, const uint8_t* flags);
    // Whether the stored bytes of the range equal the bytes.
    bool equal(const EcuDataRef& ref, const uint8_t* bytes) const;
    void clear() { m_blocks.clear(); }
    bool empty() const { return m_blocks.empty(); }
    // The block holding the address, made zero-filled (every flag 0x40)
    // when missing.
    Block* block(uint16_t extension, uint32_t address);
    const Block* findBlock(uint16_t extension, uint32_t address) const;

    // Calls visit(extension, blockAddress, block) for every block in key order.
    template <class Visit>
    void forEachBlock(Visit visit) const {
        for (const auto& [key, block] : m_blocks)
            visit(uint16_t(key >> 32), uint32_t(key & 0xFFFFFFFFu) * kBlockSize, *block);
    }

private:
    static uint64_t keyOf(uint16_t extension, uint32_t address) {
        return (uint64_t(extension) << 32) | (address / kBlockSize);
    }
    std::map<uint64_t, std::unique_ptr<Block>> m_blocks;
};

}  // namespace vorncom
