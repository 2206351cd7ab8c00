/*
 * Checks how the first byte of a frame fixes the length of the request and of its reply, and how
 * that byte is sorted into commands, reads, writes and block transfers. Lengths of 0 both ways
 * mean that the byte starts no known frame.
 */
#include "ecu/protocol/CommsFrameView.h"

#include <gtest/gtest.h>

#include <vector>

using vorncom::CommsFrameView;

namespace {

struct FrameCase {
    std::vector<uint8_t> bytes;
    uint32_t sent;
    uint32_t received;
};

}  // namespace

TEST(CommsFrameView, FixedPartLengthsByCommandByteAndDirection) {
    // In a block transfer the low four bits are the exponent of the size, and 4 bytes go around
    // the data: 0x23 sends 8 + 4 = 12.
    const FrameCase cases[] = {
        {{0xC5, 0x12}, 2, 4},           // read: address out, value back
        {{0x23}, 12, 4},                // block write of 2^3 bytes, acknowledged
        {{0x34}, 3, 20},                // block read request, 2^4 bytes back
        {{}, 1, 0},                     // empty
        {{0x58}, 4, 1},                 // ISP
        {{0x65}, 1, 0},                 // group 6 is sent only
        {{0x85, 0, 0, 0}, 4, 4},        // write
        {{0x3F}, 3, 32768 + 4},         // largest block
        {{0x05}, 0, 0},                 // below the command range
        {{0x10}, 0, 0},                 // a command, but of no known kind
        {{0x40}, 0, 0},
    };
    for (const FrameCase& c : cases) {
        const CommsFrameView view(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        // -1 marks the empty frame in a failure text, since 0 to 255 could each be a real first
        // byte.
        const int first = c.bytes.empty() ? -1 : c.bytes[0];
        EXPECT_EQ(view.requestLength(), c.sent) << "first byte " << first;
        EXPECT_EQ(view.replyLength(), c.received) << "first byte " << first;
    }
}

TEST(CommsFrameView, ByteClassesReadTheFirstByteOnlyWhenThereIsOne) {
    const uint8_t read[] = {0xC1};
    // The byte 0xC1 is there but the length is 0, so a view that skipped the length check would
    // report a command.
    const CommsFrameView empty(read, 0);
    EXPECT_EQ(empty.firstByte(), 0);
    EXPECT_EQ(empty.blockSize(), 1u);
    EXPECT_FALSE(empty.isCommand());
    EXPECT_FALSE(empty.isRead());
    EXPECT_EQ(empty.topBits(), 0);

    const CommsFrameView one(read, 1);
    EXPECT_TRUE(one.isCommand());
    EXPECT_TRUE(one.isRead());
    EXPECT_FALSE(one.isWrite());
    EXPECT_TRUE(one.isTopBitsSet());
    EXPECT_EQ(one.blockSize(), 2u);

    EXPECT_TRUE(vorncom::isBlockTransferByte(0x20));
    EXPECT_TRUE(vorncom::isBlockTransferByte(0x3F));
    EXPECT_FALSE(vorncom::isBlockTransferByte(0x40));
    // 0x2A is a block transfer byte and still not a command byte.
    EXPECT_FALSE(vorncom::isCommandByte(0x2A));
    EXPECT_TRUE(vorncom::isCommandByte(0x58));
    EXPECT_FALSE(vorncom::isCommandByte(0x0F));
}
