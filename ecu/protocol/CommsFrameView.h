#pragma once
// A captured frame of the 13-bit protocol, seen by the comms monitor: the
// length of its fixed part follows from the command byte and the direction,
// and the monitor decodes fields only when a frame holds at least that many
// bytes. Everything here reads the first byte only.

#include <cstdint>

namespace vorncom {

// A command byte: 0x10 and above, outside the block-transfer range.
constexpr bool isCommandByte(uint8_t b) {
    return b >= 0x10 && (b & 0xE0) != 0x20;
}
// The block-transfer range 0x20..0x3F.
constexpr bool isBlockTransferByte(uint8_t b) {
    return (b & 0xE0) == 0x20;
}

class CommsFrameView {
public:
    constexpr CommsFrameView(const uint8_t* bytes, uint32_t count) : bytes_(bytes), count_(count) {}

    constexpr uint32_t count() const { return count_; }
    // 0 for an empty frame.
    constexpr uint8_t firstByte() const { return count_ > 0 ? bytes_[0] : 0; }

    constexpr bool isCommand() const { return count_ > 0 && isCommandByte(firstByte()); }
    constexpr bool isWrite() const { return isCommand() && firstByte() >= 0x80 && firstByte() <= 0xBF; }
    constexpr bool isRead() const { return isCommand() && firstByte() >= 0xC0; }
    constexpr bool isGroup2() const { return (firstByte() & 0xF0) == 0x20; }
    constexpr bool isGroup3() const { return (firstByte() & 0xF0) == 0x30; }
    constexpr bool isGroup6() const { return (firstByte() & 0xF0) == 0x60; }
    constexpr bool isIsp() const { return firstByte() == 0x58; }
    // 2 to the power of the low nibble; 1 for an empty frame.
    constexpr uint32_t blockSize() const { return count_ > 0 ? 1u << (firstByte() & 0x0F) : 1u; }
    constexpr uint8_t topBits() const { return firstByte() & 0xC0; }
    constexpr bool isTopBitsSet() const { return topBits() == 0xC0; }

    // The fixed part of a frame received from the ECU; 0: not a frame of
    // this protocol.
    uint32_t replyLength() const;
    // The same for a sent frame (and every direction but receive).
    uint32_t requestLength() const;

private:
    const uint8_t* bytes_;
    uint32_t count_;
};

}  // namespace vorncom
