// The Zeravid CAN port on a scripted FTDI device of the stand-in D2XX
// library: the frames it writes, the frames it takes, and its recovery.

#include "ecu/comms/ports/ZeravidCanPort.h"
#include "framework/platform/ftdi_standin/FtdiStandIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes receivedFrame(uint32_t word, uint8_t lenAndFlags, std::initializer_list<uint8_t> data) {
    Bytes f(15, 0);
    f[0] = 0xC1;
    f[1] = lenAndFlags;
    for (int i = 0; i < 4; ++i) f[2 + i] = static_cast<uint8_t>(word >> (8 * i));
    int i = 6;
    for (uint8_t b : data) f[i++] = b;
    f[14] = zeravidChecksum(f.data(), 14);
    return f;
}

Bytes statusFrame(uint8_t major, uint8_t minor, uint8_t errA, uint8_t errB, uint32_t timeMs) {
    Bytes f(15, 0);
    f[0] = 0xC2;
    f[1] = major;
    f[2] = minor;
    f[3] = errA;
    f[4] = errB;
    for (int i = 0; i < 4; ++i) f[6 + i] = static_cast<uint8_t>(timeMs >> (8 * i));
    f[14] = zeravidChecksum(f.data(), 14);
    return f;
}

class ZeravidCanPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ftStandInReset();
        ftStandInAddDevice("FT0001", "USB Serial", 0x0403, 0x6001);
        device = ftStandInAddDevice("ZV1234", "Zeravid CAN adapter", 0x0403, 0x6015);
    }
    void TearDown() override { ftStandInReset(); }

    void peerSend(const Bytes& bytes) { ftStandInPeerSend(device, bytes.data(), bytes.size()); }
    Bytes written() {
        Bytes out(4096);
        out.resize(ftStandInPeerTake(device, out.data(), out.size()));
        return out;
    }
    void openAt500k() {
        ASSERT_EQ(port.open({500000, 500000}), 0u);
        written();
    }

    int device = 0;
    ZeravidCanPort port{1};
};

TEST_F(ZeravidCanPortTest, ListsOnlyZeravidAdapters) {
    const auto adapters = listZeravidAdapters();
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].deviceIndex, 1);
    EXPECT_EQ(adapters[0].serialNumber, "ZV1234");
}

TEST_F(ZeravidCanPortTest, OpenSendsTheStartConfiguration) {
    EXPECT_EQ(port.status(), can_status::kNotOpen);
    ASSERT_EQ(port.open({400000, 0}), 0u);
    EXPECT_EQ(port.status(), 0u);
    EXPECT_EQ(written(), (Bytes{0xCE, 0x07, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0xD6, 0, 0, 0, 0}));
    EXPECT_EQ(port.supportedBitRates({2000000, 0}), (CanBitRates{1000000, 1000000}));

    ZeravidCanPort missing(7);
    EXPECT_EQ(missing.open({500000, 0}), can_status::kHardwareInUse);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.read(nullptr, nullptr, 0), can_status::kHardwareMissing);
    EXPECT_EQ(missing.write(CanMsg()), can_status::kHardwareMissing);
}

TEST_F(ZeravidCanPortTest, WritesTransmitFramesAndKeepsTheAdapterAlive) {
    openAt500k();
    CanMsg msg;
    msg.id = 0x1234567;
    msg.type = CanMsgExtended;
    msg.len = 3;
    msg.data[0] = 0xA1;
    msg.data[2] = 0xA3;
    ASSERT_EQ(port.write(msg), 0u);
    Bytes expected{0xCF, 3, 0, 0, 0, 0, 0x67, 0x45, 0x23, 0x21, 0xA1, 0, 0xA3, 0, 0, 0, 0, 0, 0};
    expected[18] = zeravidChecksum(expected.data(), 18);
    EXPECT_EQ(written(), expected);
    // After a second of silence the next write first repeats the
    // configuration, without the start flag.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(port.write(msg), 0u);
    const Bytes both = written();
    ASSERT_EQ(both.size(), 38u);
    EXPECT_EQ(Bytes(both.begin(), both.begin() + 19), Bytes({0xCE, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD5, 0, 0, 0, 0}));
    EXPECT_EQ(both[19], 0xCF);
}

TEST_F(ZeravidCanPortTest, ReadsFramesAndResyncsAfterGarbage) {
    openAt500k();
    // Garbage, a frame with a wrong checksum, an echoed transmit frame, a
    // frame not marked for delivery, then the frame that counts.
    peerSend({0x00, 0x13, 0x37});
    Bytes broken = receivedFrame(0x100, 0x12, {1, 2});
    broken[14] ^= 0xFF;
    peerSend(broken);
    Bytes echo(19, 0);
    echo[0] = 0xCF;
    peerSend(echo);
    peerSend(receivedFrame(0x101, 0x02, {1, 2}));
    peerSend(statusFrame(2, 7, 0, 0, 1500));
    peerSend(receivedFrame(0x20000000 | 0x1ABCDE, 0x13, {7, 8, 9}));
    CanMsg got;
    uint64_t timeNs = 0;
    ASSERT_EQ(port.read(&got, &timeNs, 500), 0u);
    EXPECT_EQ(got.type, CanMsgExtended);
    EXPECT_EQ(got.id, 0x1ABCDEu);
    EXPECT_EQ(got.len, 3);
    EXPECT_EQ(got.data[2], 9);
    EXPECT_EQ(timeNs, 1500u * 1000000u);
    EXPECT_EQ(port.read(&got, nullptr, 50), can_status::kNoMessage);
}

TEST_F(ZeravidCanPortTest, OldFirmwareRemoteBitIsIgnored) {
    openAt500k();
    // Before firmware 2.7 the remote bit means nothing.
    peerSend(statusFrame(1, 6, 0, 0, 0));
    peerSend(receivedFrame(0x40000000 | 0x55, 0x10, {}));
    CanMsg got;
    ASSERT_EQ(port.read(&got, nullptr, 300), 0u);
    EXPECT_EQ(got.type, CanMsgStandard);
    peerSend(statusFrame(2, 7, 0, 0, 0));
    peerSend(receivedFrame(0x40000000 | 0x55, 0x10, {}));
    ASSERT_EQ(port.read(&got, nullptr, 300), 0u);
    EXPECT_EQ(got.type, CanMsgRtr);
}

TEST_F(ZeravidCanPortTest, StatusFramesSetTheBusBits) {
    openAt500k();
    struct Case {
        uint8_t a, b;
        uint32_t bits;
    };
    for (const Case& c : {Case{0xFF, 0, can_status::kBusOff}, Case{0x80, 3, can_status::kBusPassive},
                          Case{0, 97, can_status::kBusWarning}, Case{5, 5, 0u}}) {
        SCOPED_TRACE(int(c.a));
        peerSend(statusFrame(2, 7, c.a, c.b, 0));
        const uint32_t result = port.read(nullptr, nullptr, 30);
        EXPECT_EQ(port.status(), c.bits);
        EXPECT_EQ(result, c.bits | can_status::kNoMessage);
    }
}

TEST_F(ZeravidCanPortTest, BusOffFlushesWhenAsked) {
    openAt500k();
    port.setFlushOnBusOff(true);
    peerSend(statusFrame(2, 7, 0xFF, 0, 0));
    peerSend(receivedFrame(0x123, 0x11, {1}));
    EXPECT_EQ(port.read(nullptr, nullptr, 30) & can_status::kBusOff, can_status::kBusOff);
    EXPECT_EQ(ftStandInPendingReceive(device), 0u);
    EXPECT_EQ(port.read(nullptr, nullptr, 30), can_status::kNoMessage);
    EXPECT_EQ(port.status(), can_status::kBusOff);
    // A received length code above 8 still delivers 8 bytes.
    peerSend(statusFrame(2, 7, 0, 0, 0));
    peerSend(receivedFrame(0x124, 0x1C, {1, 2, 3, 4, 5, 6, 7, 8}));
    CanMsg got;
    ASSERT_EQ(port.read(&got, nullptr, 300), 0u);
    EXPECT_EQ(got.len, 8);
}

TEST_F(ZeravidCanPortTest, FiltersByTypeAndRange) {
    openAt500k();
    port.addReceiveFilter(0x100, 0x1FF, CanMsgStandard);
    port.addReceiveFilter(0x100, 0x1FF, CanMsgStandard);
    peerSend(receivedFrame(0x200, 0x10, {}));
    peerSend(receivedFrame(0x20000000 | 0x150, 0x10, {}));
    peerSend(receivedFrame(0x150, 0x11, {0x77}));
    CanMsg got;
    ASSERT_EQ(port.read(&got, nullptr, 300), 0u);
    EXPECT_EQ(got.id, 0x150u);
    EXPECT_EQ(got.type, CanMsgStandard);
    EXPECT_EQ(port.read(&got, nullptr, 30), can_status::kNoMessage);
    port.clearReceiveFilters();
    peerSend(receivedFrame(0x200, 0x10, {}));
    ASSERT_EQ(port.read(&got, nullptr, 300), 0u);
    EXPECT_EQ(got.id, 0x200u);
}

TEST_F(ZeravidCanPortTest, UnpluggedAdapterGivesStatusNotHang) {
    openAt500k();
    ftStandInSetPresent(device, 0);
    const auto start = std::chrono::steady_clock::now();
    const uint32_t result = port.read(nullptr, nullptr, 100);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_NE(result, 0u);
    EXPECT_EQ(port.write(CanMsg()), 0u);  // transfer results other than a full queue are not reported
    port.close();
    EXPECT_FALSE(port.isOpen());
}

}  // namespace
}  // namespace vorn
