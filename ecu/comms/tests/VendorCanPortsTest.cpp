// The Kvaser, PCAN and Vector ports against the stand-in driver libraries
// (libcanlib.so and libpcanbasic.so, linked into this program so that the
// loader finds them by name), which log every call.

#include "ecu/comms/ports/CanDriverLibraries.h"
#include "ecu/comms/ports/VendorCanPorts.h"
#include "framework/platform/can_standin/CanStandIn.h"
#include "framework/platform/ftdi_standin/FtdiStandIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// Empty text gives an empty list, and a newline at the end adds no empty last line, so a call log
// compares directly with a list of expected calls.
std::vector<std::string> linesOf(const char* text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class KvaserCanPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        loadCanDriverLibraries();
        canStandInReset();
    }
    void TearDown() override { canStandInReset(); }
};

TEST_F(KvaserCanPortTest, LibraryIsLoadedAndInitialisedOnce) {
    loadCanDriverLibraries();
    EXPECT_TRUE(canlibLibrary().isAvailable());
    // The count is still 1 after the reset in SetUp and a second load, so it covers the whole
    // program run, not one test.
    EXPECT_EQ(canStandInInitializeCount(), 1);
    EXPECT_FALSE(isVectorXLAvailable());
    EXPECT_TRUE(listVectorChannels().empty());

    // Without the library nothing is listed and no call is made.
    CanlibLibrary absent;
    EXPECT_FALSE(absent.load(String("libcanlib-absent.so")));
    // With a channel present, the empty list below can come only from the library that failed to
    // load.
    canStandInAddChannel("Leaf", 0);
    EXPECT_TRUE(listKvaserChannels(absent).empty());
    KvaserCanPort port(0, absent);
    EXPECT_EQ(port.open({500000, 0}), can_status::kNotOpen);
    EXPECT_STREQ(canStandInCalls(), "");
}

TEST_F(KvaserCanPortTest, ListsChannelsWithNamesAndVirtualFlag) {
    canStandInAddChannel("Kvaser Leaf Light v2", 48);
    // An empty name makes the listing build one from the channel's index plus one: index 1 becomes
    // port 2. The second argument carries the capability bits; 1 marks a virtual channel, while 48
    // has that bit clear.
    canStandInAddChannel("", 1);
    const auto channels = listKvaserChannels();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].name, String("Kvaser Leaf Light v2"));
    EXPECT_FALSE(channels[0].isVirtual);
    EXPECT_EQ(channels[1].name, String("Kvaser CAN Port 2"));
    EXPECT_TRUE(channels[1].isVirtual);
    // A failing channel count yields an empty list, not an error.
    canStandInResult("canGetNumberOfChannels", -3, 1);
    EXPECT_TRUE(listKvaserChannels().empty());
}

TEST_F(KvaserCanPortTest, OpenCallOrderAndClose) {
    canStandInAddChannel("Leaf", 0);
    canStandInAddChannel("Leaf 2", 0);
    KvaserCanPort port(1);
    ASSERT_EQ(port.open({1000, 0}), 0u);
    EXPECT_TRUE(port.isOpen());
    port.close();
    EXPECT_FALSE(port.isOpen());
    // Handles are 100 plus the channel, hence 101. A rate of 1000 is sent as -9, canlib's
    // predefined code for 10 kbit/s. The two filter calls, for extended and then standard
    // identifiers, have mask 0 and so let every identifier through. The channel leaves the bus
    // before it is closed.
    const std::vector<std::string> expected{
        "canOpenChannel 1 32", "canIoCtl 101 14", "canSetBusParams 101 -9", "canBusOn 101",
        "canSetAcceptanceFilter 101 0 0 1", "canSetAcceptanceFilter 101 0 0 0", "canBusOff 101", "canClose 101"};
    EXPECT_EQ(linesOf(canStandInCalls()), expected);

    // A negative channel is refused as a bad parameter, whereas channel 5, beyond the two that
    // exist, is reported as one that cannot be opened.
    KvaserCanPort none(-1);
    EXPECT_EQ(none.open({500000, 0}), can_status::kInvalidParameter);
    KvaserCanPort gone(5);
    EXPECT_EQ(gone.open({500000, 0}), can_status::kCannotOpen);
}

TEST_F(KvaserCanPortTest, ReadWriteAndResultMapping) {
    canStandInAddChannel("Leaf", 0);
    KvaserCanPort port(0);
    ASSERT_EQ(port.open({500000, 0}), 0u);
    const uint8_t data[3] = {1, 2, 3};
    canStandInQueueFrame(0x1FFFFFFF, data, 3, 0x04, 25);
    // A standard frame keeps 11 bits of its identifier, so 0xFFFF is read as 0x7FF. Times are
    // queued in milliseconds and read in nanoseconds: 25 becomes 25000000.
    canStandInQueueFrame(0xFFFF, data, 0, 0x01, 26);
    CanMsg got;
    uint64_t timeNs = 0;
    ASSERT_EQ(port.read(&got, &timeNs, 0), 0u);
    EXPECT_EQ(got.type, CanMsgExtended);
    EXPECT_EQ(got.id, 0x1FFFFFFFu);
    EXPECT_EQ(got.len, 3);
    EXPECT_EQ(got.data[2], 3);
    EXPECT_EQ(timeNs, 25000000u);
    ASSERT_EQ(port.read(&got, nullptr, 0), 0u);
    EXPECT_EQ(got.type, CanMsgRtr);
    EXPECT_EQ(got.id, 0x7FFu);
    EXPECT_EQ(port.read(&got, nullptr, 0), can_status::kNoMessage);
    // Flag 0x20 marks a canlib error frame, which read reports as illegal data instead of
    // delivering it as a message.
    canStandInQueueFrame(5, data, 0, 0x20, 0);
    EXPECT_EQ(port.read(&got, nullptr, 0), can_status::kIllegalData);

    CanMsg fd;
    fd.id = 0x100;
    fd.type = CanMsgExtended;
    fd.flags = CanMsg::FlagFd | CanMsg::FlagBitRateSwitch;
    fd.len = 12;
    ASSERT_EQ(port.write(fd), 0u);
    // The log is decimal: 256 is identifier 0x100, and 196612 is 0x30004, made of 0x10000 for FD,
    // 0x20000 for the bit rate switch and 0x4 for an extended identifier.
    EXPECT_NE(std::string(canStandInCalls()).find("canWrite 100 256 12 196612"), std::string::npos);

    struct Case {
        int code;
        uint32_t status;
    };
    for (const Case& c : {Case{-1, 0x8000u}, Case{-43, 0x8000u}, Case{-7, 0x20u}, Case{-3, 0x1400u},
                          Case{-24, 0x1400u}, Case{-16, 0x200u}, Case{-13, 0x1u}, Case{-4, 0x2000u}, Case{-99, 0x10000u}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(mapCanlibResult(c.code), c.status);
    }
    canStandInResult("canWrite", -13, 1);
    EXPECT_EQ(port.write(fd), can_status::kTransmitBufferFull);

    // Both conditions are reported together. The log must also hold a canResetBus, a call that
    // opening the port does not make.
    canStandInSetStatusFlags(0x02 | 0x200);
    EXPECT_EQ(port.status(), can_status::kBusOff | can_status::kOverrun);
    EXPECT_NE(std::string(canStandInCalls()).find("canResetBus 100"), std::string::npos);
    // An open port whose status cannot be read counts as not ready.
    canStandInResult("canReadStatus", -3, -1);
    EXPECT_FALSE(port.isReady());
}

TEST_F(KvaserCanPortTest, FlushEmptiesTheQueues) {
    canStandInAddChannel("Leaf", 0);
    KvaserCanPort port(0);
    EXPECT_EQ(port.flush(), can_status::kNotOpen);
    ASSERT_EQ(port.open({500000, 0}), 0u);
    const uint8_t data[1] = {1};
    for (int i = 0; i < 3; ++i) canStandInQueueFrame(i, data, 1, 0, 0);
    EXPECT_EQ(port.flush(), 0u);
    EXPECT_EQ(port.read(nullptr, nullptr, 0), can_status::kNoMessage);
    const std::string calls = canStandInCalls();
    // Matching the three lines as one string pins their order and lets no other call come between
    // them. The single canRead belongs to the read after the flush.
    EXPECT_NE(calls.find("canFlushTransmitQueue 100\ncanFlushReceiveQueue 100\ncanRead 100\n"), std::string::npos);
}

TEST_F(KvaserCanPortTest, CancelReadWakesAWaitingRead) {
    canStandInAddChannel("Leaf", 0);
    KvaserCanPort port(0);
    ASSERT_EQ(port.open({500000, 0}), 0u);
    // The delay gives the read time to start waiting. Checks that follow the thread's start must
    // not return early, because destroying a thread that has not been joined ends the program.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        port.cancelRead();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.read(nullptr, nullptr, 10000), can_status::kNoMessage);
    canceller.join();
    // A cancelled read returns the same code as an empty queue, so the elapsed time, far below the
    // 10 seconds asked for, is what shows that the wait was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// No loading step is needed here: the port and the listing take the library's name themselves, as
// the tests with an absent library show.
class PCanPortTest : public ::testing::Test {
protected:
    void SetUp() override { pcanStandInReset(); }
    void TearDown() override { pcanStandInReset(); }
};

TEST_F(PCanPortTest, ListsPresentChannelsWithNames) {
    pcanStandInAddChannel(0x51, "");
    pcanStandInAddChannel(0x52, "PCAN-USB FD");
    pcanStandInAddChannel(0x21, "");
    const auto channels = listPcanChannels();
    ASSERT_EQ(channels.size(), 3u);
    // Channels come out by ascending handle, not in the order they were added.
    EXPECT_EQ(channels[0].handle, 0x21);
    EXPECT_EQ(channels[0].name, String("PCAN-ISA interface, channel 1"));
    EXPECT_EQ(channels[1].name, String("PCAN-USB interface, channel 1"));
    EXPECT_EQ(channels[2].name, String("PCAN-USB FD"));
    EXPECT_TRUE(listPcanChannels("libpcanbasic-absent.so").empty());

    CanPortIDModel model;
    model.hidePcanIsa = true;
    model.enumerate({6, 12});
    // With the ISA channel hidden, two USB channels remain; the third row is of type 12, for which
    // this test adds no device.
    ASSERT_EQ(model.rows().size(), 3u);
    EXPECT_EQ(model.rows()[0].dev, 0x51);
    EXPECT_EQ(model.rows()[2].type, 12);

    // The high digit of a handle selects the interface kind and the low digit is the channel
    // number, so 0x48 is PCI channel 8. An unknown kind such as 0x70 gives an empty name.
    EXPECT_EQ(pcanChannelName(0x31), String("PCAN-Dongle/LPT interface, channel 1"));
    EXPECT_EQ(pcanChannelName(0x48), String("PCAN-PCI interface, channel 8"));
    EXPECT_EQ(pcanChannelName(0x62), String("PCAN-PC Card interface, channel 2"));
    EXPECT_EQ(pcanChannelName(0x70), String());
}

TEST_F(PCanPortTest, OpenCallOrderAndCaution) {
    pcanStandInAddChannel(0x51, "");
    PCanPort port(0x51);
    // 0x2000000 is the driver's caution result: the channel is initialised though not exactly as
    // asked, so open reports success. The later 0x4000000 is a real failure, returned unchanged
    // with the port left closed.
    pcanStandInResult("CAN_Initialize", 0x2000000, 1);
    ASSERT_EQ(port.open({90000, 0}), 0u);
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(port.isReady());
    port.close();
    // 90000 is opened with the register value 0xC34E, which divides 8 MHz by 4 and then by 21,
    // about 95.2 kbit/s: a nearby rate is taken instead of refusing the request.
    const std::vector<std::string> expected{
        "CAN_GetValue 0x0 5", "CAN_Initialize 0x51 0xC34E", "CAN_GetValue 0x51 6", "CAN_Reset 0x51",
        "CAN_SetValue 0x51 7 1", "CAN_SetValue 0x51 4 1", "CAN_Uninitialize 0x51"};
    EXPECT_EQ(linesOf(pcanStandInCalls()), expected);

    pcanStandInResult("CAN_Initialize", 0x4000000, 1);
    EXPECT_EQ(port.open({500000, 0}), 0x4000000u);
    EXPECT_FALSE(port.isOpen());

    PCanPort absent(0x51, "libpcanbasic-absent.so");
    EXPECT_EQ(absent.open({500000, 0}), can_status::kNotOpen);
    EXPECT_FALSE(absent.isReady());
}

TEST_F(PCanPortTest, FrameLengthsAndTimes) {
    pcanStandInAddChannel(0x51, "");
    PCanPort port(0x51);
    ASSERT_EQ(port.open({500000, 0}), 0u);
    CanMsg fd;
    fd.id = 0x321;
    fd.type = CanMsgExtended;
    fd.flags = CanMsg::FlagFd | CanMsg::FlagBitRateSwitch;
    fd.len = 10;
    // CAN FD has no length code for 10 bytes, so the frame is refused, not padded. Twelve bytes
    // are allowed and go out as code 9.
    EXPECT_EQ(port.write(fd), can_status::kInvalidParameter);
    fd.len = 12;
    fd.data[11] = 0x5A;
    ASSERT_EQ(port.write(fd), 0u);
    uint32_t id = 0;
    uint8_t type = 0, code = 0, data[64];
    pcanStandInLastWritten(&id, &type, &code, data);
    EXPECT_EQ(code, 9);
    // The type bits are 0x02 for extended, 0x04 for FD and 0x08 for the bit rate switch.
    EXPECT_EQ(type, 0x02 | 0x04 | 0x08);
    EXPECT_EQ(data[11], 0x5A);
    const int dlcs[][2] = {{8, 8}, {12, 9}, {16, 10}, {20, 11}, {24, 12}, {32, 13}, {48, 14}, {64, 15}, {9, -1}, {63, -1}};
    for (const auto& row : dlcs) EXPECT_EQ(pcanFdDlc(static_cast<uint8_t>(row[0])), row[1]) << row[0];

    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    pcanStandInQueueFrame(0x7E8, 0, 8, bytes, 1234);
    CanMsg got;
    uint64_t timeNs = 0;
    ASSERT_EQ(port.read(&got, &timeNs, 0), 0u);
    EXPECT_EQ(got.id, 0x7E8u);
    EXPECT_EQ(got.len, 8);
    EXPECT_EQ(got.data[7], 8);
    EXPECT_EQ(timeNs, 1234u * 1000000u);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.read(&got, nullptr, 60), 0x20u);
    // The lower bound shows that an empty queue is waited on for the timeout; 5 ms of slack allow
    // for coarse timers.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));
}

TEST(CanPortIDModelTest, ListsEveryKindInOrderAndHidesOnRequest) {
    loadCanDriverLibraries();
    canStandInReset();
    pcanStandInReset();
    ftStandInReset();
    pcanStandInAddChannel(0x51, "");
    pcanStandInAddChannel(0x31, "");
    canStandInAddChannel("Kvaser Leaf", 0);
    canStandInAddChannel("Kvaser Virtual", 1);
    ftStandInAddDevice("FT1", "USB Serial", 0x0403, 0x6001);
    ftStandInAddDevice("ZV1", "Zeravid CAN adapter", 0x0403, 0x6015);
    CanPortIDModel model;
    model.enumerate();
    std::vector<std::pair<int, int>> rows;
    for (const CanPortID& id : model.rows()) rows.emplace_back(id.type, id.dev);
    // The plain FTDI device is left out, yet the adapter after it still has device number 1, its
    // position among all FTDI devices.
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{6, 0x31}, {6, 0x51}, {11, 0}, {11, 1}, {8, 1}, {12, 0}}));
    EXPECT_EQ(model.rows()[4].name, String("Zeravid CAN adapter"));

    model.hidePcanIsa = true;
    model.hideKvaserVirtual = true;
    // The list of types selects but does not order: type 6 still precedes 11. Hiding ISA also
    // removes 0x31, a Dongle/LPT channel.
    model.enumerate({11, 6});
    rows.clear();
    for (const CanPortID& id : model.rows()) rows.emplace_back(id.type, id.dev);
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{6, 0x51}, {11, 0}}));
    canStandInReset();
    pcanStandInReset();
    ftStandInReset();
}

// Every operation on this port must fail with the same code when the driver is absent. The read
// has to return before it touches its null pointers.
TEST(CanPortVectorXLTest, SaysTheDriverIsMissing) {
    CanPortVectorXL port(0);
    EXPECT_EQ(port.open({500000, 2000000}), can_status::kNotOpen);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.isReady());
    EXPECT_EQ(port.write(CanMsg()), can_status::kNotOpen);
    EXPECT_EQ(port.read(nullptr, nullptr, 10), can_status::kNotOpen);
}

}  // namespace
}  // namespace vorn
