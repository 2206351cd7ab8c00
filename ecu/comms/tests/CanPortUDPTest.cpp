/*
 * Tests CAN frames carried in UDP datagrams, first the byte format alone and then real ports on
 * loopback. A datagram is the letters vCAN, a version byte of 0 and a record count, followed by
 * the records. A record is a type, a payload length, a zero byte, the id word, a flags byte if the
 * type is 3, and the data. In the port tests the listener must open first, because the sender is
 * aimed at the port number the system gave it. The listener can answer once it has read a frame.
 */
#include "ecu/comms/ports/CanPortUDP.h"
#include "framework/platform/UdpSocket.h"
#include "framework/testsupport/RecordingSink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Takes ints so that letters and numbers mix in one list; each value is cut to its low 8 bits.
std::vector<uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// The caller must keep data within the size of msg.data, since the copy is not limited here. An
// empty vector skips the copy because its data() may be null.
CanMsg frameOf(uint32_t id, CanMsgType type, std::vector<uint8_t> data, uint8_t flags = 0) {
    CanMsg msg;
    msg.id = id;
    msg.type = type;
    msg.flags = flags;
    msg.len = static_cast<uint8_t>(data.size());
    if (!data.empty()) std::memcpy(msg.data, data.data(), data.size());
    return msg;
}

TEST(CanUdpDatagramTest, ParsesRecordsInOrderAndSkipsUnknownTypes) {
    // Two records: type 2 with 3 data bytes (extended id), unknown type 9 of
    // 5 bytes, type 3 with 12 data bytes and its flags byte.
    std::vector<uint8_t> d = bytes({'v', 'C', 'A', 'N', 0, 3,
                                    2, 7, 0, 0x45, 0x23, 0x01, 0x80, 1, 2, 3,
                                    9, 5, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                                    3, 17, 0, 0x23, 0x01, 0, 0x60, 0x03});
    for (int i = 0; i < 12; ++i) d.push_back(static_cast<uint8_t>(0x10 + i));
    std::deque<CanMsg> out;
    // The count byte says 3 but two frames come out: the length of the unknown record lets the
    // parser step over its 5 bytes, and the result is still true.
    ASSERT_TRUE(parseCanUdpDatagram(d.data(), d.size(), out));
    ASSERT_EQ(out.size(), 2u);
    // The id word on the wire is 0x80012345, low byte first. Bit 31 says extended and is taken off
    // the id.
    EXPECT_EQ(out[0].id, 0x12345u);
    EXPECT_EQ(out[0].type, CanMsgExtended);
    EXPECT_EQ(out[0].len, 3);
    EXPECT_EQ(out[0].data[2], 3);
    EXPECT_EQ(out[0].flags, 0);
    // Bit 30 (remote) wins over bit 29 (error, dropped).
    EXPECT_EQ(out[1].id, 0x123u);
    EXPECT_EQ(out[1].type, CanMsgRtr);
    EXPECT_EQ(out[1].flags, 3);
    EXPECT_EQ(out[1].len, 12);
    EXPECT_EQ(out[1].data[11], 0x1B);
}

TEST(CanUdpDatagramTest, RefusesMalformedDatagrams) {
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
        // Frames parsed before the broken record stay in the output although the call returns
        // false, so false does not mean that the queue is empty.
        std::size_t framesKept;
    };
    // The payload length counts the id too. Length 9 with 5 bytes left runs past the end, 13 means
    // 9 data bytes where a classic frame holds at most 8, 2 is shorter than the 4-byte id, and 70
    // in a type 3 record would mean 65 data bytes.
    const Case cases[] = {
        {"three bytes", bytes({'v', 'C', 'A'}), 0},
        {"wrong magic", bytes({'v', 'C', 'A', 'X', 0, 0}), 0},
        {"version 1", bytes({'v', 'C', 'A', 'N', 1, 0}), 0},
        {"count beyond data", bytes({'v', 'C', 'A', 'N', 0, 1}), 0},
        {"payload beyond datagram", bytes({'v', 'C', 'A', 'N', 0, 1, 2, 9, 0, 0, 0, 0, 0, 1}), 0},
        {"classic with 9 bytes", bytes({'v', 'C', 'A', 'N', 0, 1, 2, 13, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 0},
        {"payload shorter than the id", bytes({'v', 'C', 'A', 'N', 0, 1, 2, 2, 0, 0, 0}), 0},
        {"second record broken keeps the first",
         bytes({'v', 'C', 'A', 'N', 0, 2, 2, 4, 0, 1, 0, 0, 0, 3, 70, 0, 0, 0, 0, 0}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::deque<CanMsg> out;
        EXPECT_FALSE(parseCanUdpDatagram(c.datagram.data(), c.datagram.size(), out));
        EXPECT_EQ(out.size(), c.framesKept);
    }
}

TEST(CanUdpDatagramTest, WritesClassicAsType2AndFdAsType3) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(buildCanUdpDatagram(frameOf(0x12345, CanMsgExtended, {1, 2}), out));
    // Length 6 is the 4-byte id word plus 2 data bytes. The next call reuses the vector and is
    // compared whole as well, so a build must replace what the vector held and not append to it.
    EXPECT_EQ(out, bytes({'v', 'C', 'A', 'N', 0, 1, 2, 6, 0, 0x45, 0x23, 0x01, 0x80, 1, 2}));
    ASSERT_TRUE(buildCanUdpDatagram(frameOf(0x7FF, CanMsgRtr, {}), out));
    EXPECT_EQ(out, bytes({'v', 'C', 'A', 'N', 0, 1, 2, 4, 0, 0xFF, 0x07, 0, 0x40}));
    // A CAN FD frame of 20 bytes keeps its flags and length on the wire.
    ASSERT_TRUE(buildCanUdpDatagram(frameOf(0x100, CanMsgStandard, std::vector<uint8_t>(20, 7), 3), out));
    // The sum is 6 header bytes, 3 record bytes, 4 id bytes with 1 flags byte, and 20 data bytes,
    // 34 in all. The length byte is 4 + 1 + 20 = 25, and the flags sit at index 6 + 3 + 4 = 13.
    ASSERT_EQ(out.size(), 6u + 3 + 5 + 20);
    EXPECT_EQ(out[6], 3);
    EXPECT_EQ(out[7], 25);
    EXPECT_EQ(out[13], 3);
    std::deque<CanMsg> back;
    ASSERT_TRUE(parseCanUdpDatagram(out.data(), out.size(), back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].len, 20);
    EXPECT_EQ(back[0].flags, 3);
    // Lengths the frame kind cannot carry.
    EXPECT_FALSE(buildCanUdpDatagram(frameOf(1, CanMsgStandard, std::vector<uint8_t>(9, 0)), out));
    CanMsg tooLong = frameOf(1, CanMsgStandard, {}, CanMsg::FlagFd);
    // The length is set by hand, because frameOf would copy that many bytes into msg.data. 65 is
    // one more than a CAN FD frame can hold.
    tooLong.len = 65;
    EXPECT_FALSE(buildCanUdpDatagram(tooLong, out));
}

// Two ports on loopback with ephemeral ports: a listener with no peer that
// answers whoever wrote last, and a sender aimed at it.
class CanPortUDPTest : public ::testing::Test {
protected:
    // Local port 0 lets the system choose a free one, so test runs side by side do not collide. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(listener.open({}), 0u);
        ASSERT_NE(listener.localPort(), 0);
        sender = std::make_unique<CanPortUDP>("127.0.0.1", listener.localPort(), 0);
        ASSERT_EQ(sender->open({}), 0u);
    }

    // Sends from a third socket with a port of its own, so the datagram comes from a stranger to
    // both ports. 0x7F000001 is 127.0.0.1. A failed ASSERT leaves this helper but not the test
    // that called it.
    void sendRaw(const std::vector<uint8_t>& datagram, uint16_t to) {
        ASSERT_EQ(raw.open(), 0);
        ASSERT_EQ(raw.sendTo(datagram.data(), datagram.size(), 0x7F000001u, to), 0);
    }

    CanPortUDP listener{"", 0, 0};
    std::unique_ptr<CanPortUDP> sender;
    platform::UdpSocket raw;
};

TEST_F(CanPortUDPTest, FramesTravelBothWays) {
    // A null message pointer is accepted, so a test can wait for a frame, or throw one away,
    // without looking at it.
    EXPECT_EQ(listener.read(nullptr, nullptr, 0), can_status::kNoMessage);
    EXPECT_EQ(listener.status(), can_status::kNoMessage);
    ASSERT_EQ(sender->write(frameOf(0x123, CanMsgStandard, {9, 8, 7})), 0u);
    // 48 bytes need the flags value 1 here; with flags 0 a frame of 9 bytes is already refused.
    ASSERT_EQ(sender->write(frameOf(0x1ABCDEF, CanMsgExtended, std::vector<uint8_t>(48, 5), 1)), 0u);
    CanMsg got;
    ASSERT_EQ(listener.read(&got, nullptr, 1000), 0u);
    EXPECT_EQ(got.id, 0x123u);
    EXPECT_EQ(got.len, 3);
    EXPECT_EQ(got.data[2], 7);
    ASSERT_EQ(listener.read(&got, nullptr, 1000), 0u);
    EXPECT_EQ(got.type, CanMsgExtended);
    EXPECT_EQ(got.len, 48);
    EXPECT_EQ(got.flags, 1);
    // The listener has no peer: it answers the last sender.
    ASSERT_EQ(listener.write(frameOf(0x7E8, CanMsgStandard, {0x42})), 0u);
    ASSERT_EQ(sender->read(&got, nullptr, 1000), 0u);
    EXPECT_EQ(got.id, 0x7E8u);
    EXPECT_EQ(got.data[0], 0x42);
}

TEST_F(CanPortUDPTest, BadDatagramsFailTheReadAndTheNextOneIsRead) {
    sendRaw(bytes({'v', 'C', 'A', 'N', 1, 0}), listener.localPort());
    EXPECT_EQ(listener.read(nullptr, nullptr, 1000), can_status::kUnknown);
    // After the letters all bytes are 0, which reads as version 0 with no records, yet a datagram
    // of 600 bytes fails the read.
    std::vector<uint8_t> huge(600, 0);
    std::memcpy(huge.data(), "vCAN", 4);
    sendRaw(huge, listener.localPort());
    EXPECT_EQ(listener.read(nullptr, nullptr, 1000), can_status::kUnknown);
    sendRaw(bytes({'v', 'C', 'A', 'N', 0, 1, 2, 5, 0, 0x10, 0, 0, 0, 0xEE}), listener.localPort());
    CanMsg got;
    // Each bad datagram costs one failed read and leaves nothing behind that could spoil this one.
    ASSERT_EQ(listener.read(&got, nullptr, 1000), 0u);
    EXPECT_EQ(got.id, 0x10u);
    EXPECT_EQ(got.data[0], 0xEE);
}

TEST_F(CanPortUDPTest, OnlyThePeerIsHeard) {
    // A stranger's datagram reaches the sender's port but is not taken.
    sendRaw(bytes({'v', 'C', 'A', 'N', 0, 1, 2, 4, 0, 0x66, 0, 0, 0}), sender->localPort());
    // The sender was given the listener as its peer and drops what comes from elsewhere, so this
    // read runs out its 200 ms.
    EXPECT_EQ(sender->read(nullptr, nullptr, 200), can_status::kNoMessage);
    ASSERT_EQ(listener.write(frameOf(1, CanMsgStandard, {})), can_status::kUnknown);  // no peer heard yet
    ASSERT_EQ(sender->write(frameOf(2, CanMsgStandard, {})), 0u);
    // Reading frame 2 gives the listener an address to answer, which is why a write that failed
    // before now succeeds.
    ASSERT_EQ(listener.read(nullptr, nullptr, 1000), 0u);
    ASSERT_EQ(listener.write(frameOf(3, CanMsgStandard, {})), 0u);
    CanMsg got;
    ASSERT_EQ(sender->read(&got, nullptr, 1000), 0u);
    EXPECT_EQ(got.id, 3u);
}

TEST_F(CanPortUDPTest, FlushDiscardsQueuedFramesAndClosedPortsSayNotOpen) {
    ASSERT_EQ(sender->write(frameOf(1, CanMsgStandard, {})), 0u);
    ASSERT_EQ(sender->write(frameOf(2, CanMsgStandard, {})), 0u);
    // Waits up to a second for the traffic and takes frame 1. Frame 2 is what the flush has to
    // discard.
    ASSERT_EQ(listener.read(nullptr, nullptr, 1000), 0u);
    EXPECT_EQ(listener.flush(), 0u);
    EXPECT_EQ(listener.read(nullptr, nullptr, 50), can_status::kNoMessage);
    listener.close();
    EXPECT_FALSE(listener.isOpen());
    EXPECT_EQ(listener.read(nullptr, nullptr, 0), can_status::kNotOpen);
    EXPECT_EQ(listener.write(CanMsg()), can_status::kNotOpen);
    EXPECT_EQ(listener.flush(), can_status::kNotOpen);
    EXPECT_EQ(listener.status(), can_status::kNotOpen);
}

TEST_F(CanPortUDPTest, TrafficIsTracedUnderTheTag) {
    auto sent = std::make_shared<testing_support::RecordingSink>();
    auto heard = std::make_shared<testing_support::RecordingSink>();
    // The sinks are set after SetUp has opened both ports, so the sender's sink holds exactly one
    // record, the frame sent below.
    sender->setSink(sent);
    sender->setTraceTag(7);
    listener.setSink(heard);
    listener.setTraceTag(9);
    ASSERT_EQ(sender->write(frameOf(0x12345, CanMsgExtended, {0xDE, 0xAD})), 0u);
    ASSERT_EQ(listener.read(nullptr, nullptr, 1000), 0u);
    EXPECT_EQ(listener.write(frameOf(0x100, CanMsgRtr, {})), 0u);
    listener.close();
    CanPortUDP lonely("", 0, 0);
    lonely.setSink(heard);
    ASSERT_EQ(lonely.open({}), 0u);
    EXPECT_EQ(lonely.write(frameOf(0x1, CanMsgStandard, {})), can_status::kUnknown);

    const auto tx = sent->records();
    ASSERT_EQ(tx.size(), 1u);
    EXPECT_EQ(tx[0].header.type, vcap::RecordTx);
    // The tag goes into format and the id word, with its extended or remote bit, into extra. The
    // payload is just the data bytes of the frame.
    EXPECT_EQ(tx[0].header.format, 7);
    EXPECT_EQ(tx[0].header.extra, 0x80012345u);
    EXPECT_EQ(tx[0].payload, "\xDE\xAD");
    const auto rx = heard->records();
    // One read, one write and the two records of the failed send make at least 4. As this is a
    // lower limit, the failure pair is looked up from the end.
    ASSERT_GE(rx.size(), 4u);
    EXPECT_EQ(rx[0].header.type, vcap::RecordRx);
    EXPECT_EQ(rx[0].header.format, 9);
    EXPECT_EQ(rx[0].header.extra, 0x80012345u);
    EXPECT_EQ(rx[1].header.type, vcap::RecordTx);
    EXPECT_EQ(rx[1].header.extra, 0x40000100u);
    // The lonely port says why it could not send.
    EXPECT_EQ(rx[rx.size() - 2].header.type, vcap::RecordError);
    EXPECT_EQ(rx.back().header.type, vcap::RecordTxError);
}

TEST(CanPortUDPOpenTest, OpenFailures) {
    // The ending .invalid is reserved and belongs to no real host, so the lookup fails and open
    // reports it instead of leaving a half-open port.
    CanPortUDP unresolved("no-such-host.invalid", 1, 0);
    EXPECT_EQ(unresolved.open({}), can_status::kIllegalNetwork);
    EXPECT_FALSE(unresolved.isOpen());
    CanPortUDP first("", 0, 0);
    ASSERT_EQ(first.open({}), 0u);
    // Asks for the local port that the first one still holds.
    CanPortUDP second("", 0, first.localPort());
    EXPECT_EQ(second.open({}), can_status::kNetworkInUse);
    EXPECT_FALSE(second.isOpen());
    const CanBitRates rates{123, 456};
    // UDP has no bit rate to match, so even odd values come back as they were given.
    EXPECT_EQ(first.supportedBitRates(rates), rates);
}

}  // namespace
}  // namespace vorn
