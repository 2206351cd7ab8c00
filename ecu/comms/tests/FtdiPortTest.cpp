// The FTDI port and its comms adapter against the stand-in D2XX library,
// which logs every driver call and plays scripted devices.

#include "ecu/comms/ports/FtdiPort.h"
#include "ecu/comms/ports/SerialPortAdapters.h"
#include "framework/platform/ftdi_standin/FtdiStandIn.h"
#include "framework/services/ports/PortEnum.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vorncom;
using namespace vorncom::comms;

namespace {

std::vector<std::string> calls() {
    std::vector<std::string> lines;
    std::istringstream in(ftStandInCalls());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Matches by prefix: rfind with position 0 can only find the text at the start of the line.
// "FT_Reload" thus counts reloads with whatever arguments, while a fuller text such as "FT_Purge
// 1" narrows the count.
int countOf(const std::string& call) {
    int n = 0;
    for (const std::string& line : calls()) n += line.rfind(call, 0) == 0 ? 1 : 0;
    return n;
}

// The time-outs are short to keep reads that run dry quick, and they differ so that a swapped pair
// would show in the logged FT_SetTimeouts 30 50.
vorn::SerialPortBase::Settings settings(uint32_t baud) {
    vorn::SerialPortBase::Settings s;
    s.baud = baud;
    s.readTimeoutMs = 30;
    s.writeTimeoutMs = 50;
    return s;
}

class FtdiPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ftStandInReset();
        first = ftStandInAddDevice("FTA1", "Cable A", 0x0403, 0x6001);
        second = ftStandInAddDevice("FTB2", "Cable B", 0x0403, 0x6015);
    }
    void TearDown() override { ftStandInReset(); }

    // Plays the far end of the cable: these bytes wait in the device until the port reads or
    // purges them.
    void peerSend(int device, const std::string& bytes) {
        ftStandInPeerSend(device, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Takes what the port has written, up to 512 bytes. The explicit length keeps zero bytes in
    // the result.
    std::string peerTake(int device) {
        uint8_t buffer[512];
        const size_t n = ftStandInPeerTake(device, buffer, sizeof buffer);
        return std::string(reinterpret_cast<char*>(buffer), n);
    }

    int first = 0;
    int second = 0;
    vorn::PortCanRunCheckerAlways always;
};

TEST_F(FtdiPortTest, OpenConfiguresInTheDriversOrderAndReadsTheEepromIds) {
    // Picks settings the port has to translate for the driver, so the logged arguments differ from
    // what was asked.
    vorn::SerialPortBase::Settings s = settings(115200);
    s.parity = vorn::SerialPortBase::Parity::SpaceNoCheck;
    s.stopBits = vorn::SerialPortBase::StopBits::OnePointFive;
    s.dataBits = vorn::SerialPortBase::DataBits::Five;
    vorn::FtdiPort port(s);
    ASSERT_EQ(port.open(1), vorn::ErrorNone);
    EXPECT_TRUE(port.isOpen());
    const std::vector<std::string> expected{
        "FT_Open 1",
        "FT_SetUSBParameters 4096 0",
        // Five data bits go as eight, one and a half stop bits as one,
        // space-without-check as space.
        "FT_SetDataCharacteristics 8 0 4",
        "FT_SetBaudRate 115200",
        "FT_SetFlowControl 0 0 0",
        "FT_SetTimeouts 30 50",
        "FT_SetLatencyTimer 2",
        "FT_Purge 1",
        "FT_EE_Read 0 4294967295 4",
    };
    // The whole log is compared, so an additional, missing or reordered driver call fails the
    // test.
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(port.vendorId(), 0x0403);
    EXPECT_EQ(port.productId(), 0x6015);

    vorn::FtdiPort bySerial(settings(9600));
    EXPECT_EQ(bySerial.openBySerial("FTA1"), vorn::ErrorNone);
    EXPECT_EQ(bySerial.productId(), 0x6001);
    vorn::FtdiPort unknown(settings(9600));
    // A serial number not in the list gives the same error as a port that is not open.
    EXPECT_EQ(unknown.openBySerial("NOPE"), vorn::ErrorInvalidPort);
}

TEST_F(FtdiPortTest, RefusedSettingsLeaveTheDeviceClosed) {
    vorn::FtdiPort noRate(settings(0));
    EXPECT_EQ(noRate.open(0), vorn::ErrorInvalidSettings);
    // A rate of 0 is refused before the driver is touched, so there is nothing to close.
    EXPECT_EQ(countOf("FT_Open"), 0);

    // Flow control is refused only after the device has been opened. The port must therefore close
    // it again, exactly once, and must never pass the setting on to the driver.
    for (const auto flow : {vorn::SerialPortBase::FlowControl::Hardware, vorn::SerialPortBase::FlowControl::Software}) {
        vorn::SerialPortBase::Settings s = settings(9600);
        s.flowControl = flow;
        vorn::FtdiPort port(s);
        ftStandInClearCalls();
        EXPECT_EQ(port.open(0), vorn::ErrorInvalidSettings);
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(countOf("FT_Close"), 1);
        EXPECT_EQ(countOf("FT_SetFlowControl"), 0);
    }

    vorn::FtdiPort badRate(settings(9600));
    // Makes the next call of that name fail once; later calls work again.
    ftStandInFail("FT_SetBaudRate", 1);
    EXPECT_EQ(badRate.open(0), vorn::ErrorInvalidSettings);
    EXPECT_FALSE(badRate.isOpen());
}

TEST_F(FtdiPortTest, ReadsHandOverWhatCameAndPurgeAfterAShortfall) {
    vorn::FtdiPort port(settings(9600));
    ASSERT_EQ(port.open(0), vorn::ErrorNone);
    uint8_t buffer[16] = {};
    uint32_t received = 0;

    peerSend(first, "0123456789");
    EXPECT_EQ(port.read(buffer, 10, &received, always), vorn::ErrorNone);
    EXPECT_EQ(received, 10u);

    peerSend(first, "abcd");
    ftStandInClearCalls();
    // Four of ten bytes came: the caller still gets them and their count, together with an error
    // code, and the receive side is purged so that late bytes can't be taken for the next reply.
    EXPECT_EQ(uint32_t(port.read(buffer, 10, &received, always)), 0x81000000u);
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "abcd");
    EXPECT_EQ(countOf("FT_Purge 1"), 1);

    // Nothing at all gives a code of its own, different from that of a partial read.
    EXPECT_EQ(uint32_t(port.read(buffer, 3, &received, always)), 0x01000000u);
    EXPECT_EQ(received, 0u);

    // A failing driver call drops what came.
    peerSend(first, "xyz");
    ftStandInFail("FT_Read", 1);
    // Unlike a shortfall, a driver failure reports a count of 0, and the three waiting bytes are
    // gone afterwards.
    EXPECT_EQ(uint32_t(port.read(buffer, 3, &received, always)), 0x40000000u);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(ftStandInPendingReceive(first), 0u);

    port.close();
    EXPECT_EQ(port.read(buffer, 1, &received, always), vorn::ErrorInvalidPort);
    EXPECT_EQ(port.write(buffer, 1, &received), vorn::ErrorInvalidPort);
}

TEST_F(FtdiPortTest, WritesPulseRtsAndReportShortOrFailedCalls) {
    vorn::SerialPortBase::Settings s = settings(9600);
    s.pulseRts = 1;
    vorn::FtdiPort port(s);
    ASSERT_EQ(port.open(0), vorn::ErrorNone);
    ftStandInClearCalls();
    const uint8_t data[3] = {1, 2, 3};
    uint32_t written = 0;
    EXPECT_EQ(port.write(data, 3, &written), vorn::ErrorNone);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(peerTake(first), std::string("\x01\x02\x03", 3));
    ftStandInFail("FT_Write", 1);
    EXPECT_EQ(uint32_t(port.write(data, 3, &written)), 0x40000000u);
    // RTS is set and cleared after each write, the failed one included. Only the failed write asks
    // for the status, and it does so before the pulse.
    const std::vector<std::string> expected{"FT_Write 3", "FT_SetRts", "FT_ClrRts", "FT_Write 3", "FT_GetStatus",
                                            "FT_SetRts", "FT_ClrRts"};
    EXPECT_EQ(calls(), expected);
}

TEST_F(FtdiPortTest, LineControlStatusAndTimeouts) {
    vorn::FtdiPort port(settings(9600));
    // On a closed port the queries answer with zero or false, while line control reports an error.
    EXPECT_EQ(port.lineControl(5), vorn::ErrorInvalidPort);
    EXPECT_EQ(port.modemStatus(), 0u);
    EXPECT_EQ(port.receiveQueueCount(), 0u);
    EXPECT_FALSE(port.isDevicePresent());
    ASSERT_EQ(port.open(0), vorn::ErrorNone);
    ftStandInClearCalls();
    // Operations 0 to 5 map in this order to the calls listed below. Operation 6 is refused
    // without a driver call, which the comparison of the full log proves.
    for (uint32_t op = 0; op <= 5; ++op) EXPECT_EQ(port.lineControl(op), vorn::ErrorNone) << op;
    EXPECT_EQ(port.lineControl(6), vorn::ErrorFailed);
    const std::vector<std::string> expected{"FT_SetBreakOff", "FT_ClrDtr", "FT_ClrRts",
                                            "FT_SetBreakOn",  "FT_SetDtr", "FT_SetRts"};
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(port.modemStatus(), 0x30u);
    EXPECT_EQ(port.setTimeout(70), vorn::ErrorNone);
    EXPECT_EQ(port.timeout(), 70u);
    ftStandInFail("FT_SetTimeouts", 1);
    // The refusal of the driver reaches the caller as a time-out error.
    EXPECT_EQ(port.setTimeout(80), vorn::ErrorInvalidTimeouts);
    peerSend(first, "ab");
    EXPECT_EQ(port.receiveQueueCount(), 2u);
    uint32_t queued = 0;
    EXPECT_EQ(port.status(queued), vorn::ErrorNone);
    EXPECT_EQ(queued, 2u);
}

TEST_F(FtdiPortTest, DriverReloadNeedsTheEepromIds) {
    vorn::FtdiPort port(settings(9600));
    // A failed EEPROM read doesn't fail the open, but the IDs stay 0, and without them a reload
    // does nothing.
    ftStandInFail("FT_EE_Read", 1);
    ASSERT_EQ(port.open(0), vorn::ErrorNone);
    EXPECT_EQ(port.vendorId(), 0);
    port.reloadDriver();
    EXPECT_EQ(countOf("FT_Reload"), 0);
    // Opening the same port again reads the EEPROM anew, this time with success.
    ASSERT_EQ(port.open(0), vorn::ErrorNone);
    port.reloadDriver();
    // The log is decimal: 1027 is 0x0403 and 24577 is 0x6001, the IDs of the first device.
    EXPECT_EQ(countOf("FT_Reload 1027 24577"), 1);
}

TEST_F(FtdiPortTest, AdapterOpensTheListedDeviceWithItsSerialNumber) {
    PortAdapterFtdi adapter("FTB2", settings(19200));
    EXPECT_EQ(adapter.open(), 0u);
    // FTB2 was added second, so the adapter must have turned the serial number into index 1.
    EXPECT_EQ(countOf("FT_Open 1"), 1);
    EXPECT_TRUE(adapter.isPresent());
    PortAdapterFtdi missing("ZZZ", settings(19200));
    // The adapter has its own open codes: 2 when the serial number isn't listed, 3 when the
    // settings are refused.
    EXPECT_EQ(missing.open(), 2u);
    PortAdapterFtdi noRate("FTA1", settings(0));
    EXPECT_EQ(noRate.open(), 3u);
}

TEST_F(FtdiPortTest, AdapterReadsAndWritesWithConvertedCodes) {
    PortAdapterFtdi adapter("FTA1", settings(19200));
    ASSERT_EQ(adapter.open(), 0u);
    // Stale bytes are dropped before the request goes out.
    peerSend(first, "old");
    ftStandInClearCalls();
    EXPECT_EQ(adapter.write(std::vector<uint8_t>{0x10, 0x20}), 0u);
    const std::vector<std::string> log = calls();
    // Guards the three index accesses below. Only the start of the log is checked, as further
    // calls may follow the write.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "FT_GetQueueStatus");
    EXPECT_EQ(log[1], "FT_Purge 1");
    EXPECT_EQ(log[2], "FT_Write 2");
    EXPECT_EQ(peerTake(first), std::string("\x10\x20", 2));
    peerSend(first, "R");
    uint8_t buffer[4] = {};
    uint32_t received = 0;
    EXPECT_EQ(adapter.read(buffer, 1, received, always), 0u);
    EXPECT_EQ(buffer[0], 'R');
    peerSend(first, "ab");
    // Two of four bytes came; the read after it gets none and must give a different code.
    EXPECT_EQ(adapter.read(buffer, 4, received, always), 0x04006000u);
    EXPECT_EQ(adapter.read(buffer, 4, received, always), 0x04002000u);
    ftStandInFail("FT_Write", 1);
    EXPECT_EQ(adapter.write(std::vector<uint8_t>{1}), 0x12000000u);
}

TEST_F(FtdiPortTest, FailedReopensReloadTheDriverOnTheThirdThenEveryTwentieth) {
    PortAdapterFtdi adapter("FTA1", settings(19200));
    ASSERT_EQ(adapter.open(), 0u);
    ftStandInSetPresent(first, 0);
    EXPECT_FALSE(adapter.isPresent());
    EXPECT_EQ(countOf("FT_Reload"), 1);  // isPresent tried a reload
    ftStandInClearCalls();
    std::vector<int> reloadsAt;
    // The reload made by isPresent above doesn't shift the count: the first two failed reopens go
    // without, the third reloads, then each twentieth after it. 43 attempts are just enough to see
    // the interval of 20 twice.
    for (int attempt = 1; attempt <= 43; ++attempt) {
        // The log grows over the loop, so a reload is recognised by the count rising during this
        // attempt.
        const int before = countOf("FT_Reload");
        EXPECT_EQ(adapter.reopen(), 2u);
        if (countOf("FT_Reload") > before) reloadsAt.push_back(attempt);
    }
    EXPECT_EQ(reloadsAt, (std::vector<int>{3, 23, 43}));
    ftStandInSetPresent(first, 1);
    EXPECT_EQ(adapter.reopen(), 0u);
    // A successful reopen rewinds the countdown to 2, so the next series of failures again passes
    // two attempts before it reloads.
    EXPECT_EQ(adapter.reopenCountdown(), 2);
}

TEST_F(FtdiPortTest, ListingSeesTheStandInDevices) {
    ASSERT_TRUE(vorn::isFtdiAvailable());
    const std::vector<vorn::FtdiDeviceInfo> devices = vorn::enumerateFtdiDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1].serialNumber, "FTB2");
    EXPECT_EQ(devices[1].description, vorn::String("Cable B"));
}

}  // namespace
