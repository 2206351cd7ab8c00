// The COM port adapter on the slave side of a pseudo-terminal, the test
// playing the ECU on the master; and the conversion of the framework's
// error flags, which a pty cannot raise for parity, framing or break.

#include "ecu/comms/ports/SerialPortAdapters.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/PtyPair.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorncom;
using namespace vorncom::comms;
using vorn::testing_support::PtyPair;

namespace {

struct ConversionCase {
    uint32_t flags;
    EcuError phase;
    EcuError expected;
};

TEST(CommsErrorConversion, FollowsTheTableIncludingTheOrderOfTheVerdictRows) {
    const ConversionCase cases[] = {
        {0, ecu_error::kReceive, 0},
        {0x1, ecu_error::kReceive, 0x04001000},
        {0x2, ecu_error::kSend, 0x02001000},
        {0x100, 0, 0x1000},
        {0x4, ecu_error::kReceive, 0x04000100},
        {0x8, ecu_error::kReceive, 0x04000200},
        {0x10, ecu_error::kReceive, 0x04000400},
        {0x400, ecu_error::kSend, 0x02000800},
        {0x8000, ecu_error::kReceive, 0x04008000},
        {0x01000000, ecu_error::kReceive, 0x04002000},
        {0x81000000, ecu_error::kReceive, 0x04006000},
        {0x40000000, ecu_error::kSend, 0x12000000},
        {0x0C | 0x01000000, ecu_error::kReceive, 0x04002300},
        // Settings refused: 3, whatever else was set.
        {0x02000000 | 0x4 | 0x01000000, ecu_error::kReceive, 3},
        // Not configured / time-outs refused keep only low bits of the code.
        {0x04000000, 0, 3},
        {0x08000000, ecu_error::kReceive, 3},
        // Cannot open: 2 ("Invalid port"); in use: 4 ("Port in use").
        {0x10000000, 0, 2},
        {0x20000000, 0, 4},
        // The rows apply in order: not configured, then cannot open, then in use.
        {0x04000000 | 0x10000000, 0, 3},
        {0x10000000 | 0x20000000, 0, 6},
        {0x04000000 | 0x20000000, 0, 7},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(convertCommsError(vorn::CommsError(c.flags), c.phase), c.expected) << std::hex << c.flags;
}

TEST(CommsErrorConversion, FactoriesMakeTheirAdaptersWithTheDocumentedRecords) {
    SerialPortFactory serial(vorn::String("/dev/ttyS9"), 57600);
    const auto port = serial.createPort();
    auto* adapter = dynamic_cast<PortAdapterSerial*>(port.get());
    ASSERT_NE(adapter, nullptr);
    const vorn::SerialPortBase::Settings& s = adapter->settings();
    EXPECT_EQ(s.baud, 57600u);
    EXPECT_EQ(uint32_t(s.dataBits), 3u);
    EXPECT_EQ(uint32_t(s.parity), 1u);
    EXPECT_EQ(uint32_t(s.stopBits), 0u);
    EXPECT_EQ(uint32_t(s.flowControl), 0u);
    EXPECT_EQ(s.readTimeoutMs, 150u);
    EXPECT_EQ(s.readTimeoutPerByteMs, 10u);
    EXPECT_EQ(s.writeTimeoutMs, 40u);
    EXPECT_EQ(s.pulseRts, 0u);
    EXPECT_EQ(adapter->typeName(), "COM");
    EXPECT_EQ(adapter->typeCode(), 0);
    EXPECT_EQ(adapter->baudRate(), 57600);
    EXPECT_FALSE(adapter->transportChecksData() || adapter->allowsBatching() || adapter->supportsStreaming());
    EXPECT_EQ(adapter->streamWindow(), 0);
    EXPECT_FALSE(adapter->hasFileReader(9));

    FtdiPortFactory ftdi("FT12345", 115200);
    const auto fport = ftdi.createPort();
    auto* fadapter = dynamic_cast<PortAdapterFtdi*>(fport.get());
    ASSERT_NE(fadapter, nullptr);
    EXPECT_EQ(fadapter->settings().readTimeoutPerByteMs, 3u);
    EXPECT_EQ(fadapter->settings().writeTimeoutMs, 2000u);
    EXPECT_EQ(fadapter->typeName(), "FTDI");
    EXPECT_EQ(fadapter->typeCode(), 4);
    EXPECT_EQ(ftdi.portName(), vorn::String("FT12345"));
}

class SerialPortAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(pty.master, 0);
        ASSERT_FALSE(pty.slave.empty());
        vorn::SerialPortBase::Settings s = SerialPortFactory::portSettings(115200);
        s.readTimeoutMs = 60;
        s.readTimeoutPerByteMs = 0;
        // A pty keeps no parity setting; the link's own parity is a property
        // of the cable, not of what is tested here.
        s.parity = vorn::SerialPortBase::Parity::None;
        settings = s;
        adapter = std::make_unique<PortAdapterSerial>(vorn::fromNativePath(pty.slave), s);
    }

    PtyPair pty;
    vorn::SerialPortBase::Settings settings;
    std::unique_ptr<PortAdapterSerial> adapter;
    vorn::PortCanRunCheckerAlways always;
};

TEST_F(SerialPortAdapterTest, OpenErrorsHaveTheirOwnKinds) {
    PortAdapterSerial missing(vorn::String("/dev/calvix-no-such-port"), SerialPortFactory::portSettings(9600));
    EXPECT_EQ(missing.open(), 2u);

    PortAdapterSerial noRate(vorn::fromNativePath(pty.slave), SerialPortFactory::portSettings(0));
    EXPECT_EQ(noRate.open(), 3u);

    ASSERT_EQ(adapter->open(), 0u);
    PortAdapterSerial second(vorn::fromNativePath(pty.slave), adapter->settings());
    EXPECT_EQ(second.open(), 4u);
}

TEST_F(SerialPortAdapterTest, BytesPassUnframedAndShortReadsGiveExactCodes) {
    ASSERT_EQ(adapter->open(), 0u);
    const std::vector<uint8_t> frame{0x02, 0x1F, 0x00, 0x01};
    EXPECT_EQ(adapter->write(frame), 0u);
    EXPECT_EQ(pty.receive(4), std::string("\x02\x1F\x00\x01", 4));

    pty.send("\x41\x42\x43");
    uint8_t buffer[8] = {};
    uint32_t received = 99;
    EXPECT_EQ(adapter->read(buffer, 3, received, always), 0u);
    EXPECT_EQ(received, 3u);
    EXPECT_EQ(buffer[2], 0x43);

    // Nothing comes: the receive phase with Timeout.
    EXPECT_EQ(adapter->read(buffer, 2, received, always), 0x04002000u);
    EXPECT_EQ(received, 0u);

    // Some come: Timeout and Partial read, and the bytes are handed over.
    pty.send("\x55");
    EXPECT_EQ(adapter->read(buffer, 4, received, always), 0x04006000u);
    EXPECT_EQ(received, 1u);
    EXPECT_EQ(buffer[0], 0x55);

    std::vector<uint8_t> appended{0x01};
    pty.send("\x07\x08");
    EXPECT_EQ(adapter->readAppend(appended, 2, always), 0u);
    EXPECT_EQ(appended, (std::vector<uint8_t>{0x01, 0x07, 0x08}));
}

TEST_F(SerialPortAdapterTest, PurgeAndDrainDropStaleBytes) {
    ASSERT_EQ(adapter->open(), 0u);
    uint8_t buffer[4] = {};
    uint32_t received = 0;
    for (const bool waitQuiet : {false, true}) {
        pty.send("stale");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        adapter->drain(0, waitQuiet, always);
        EXPECT_EQ(adapter->read(buffer, 1, received, always), 0x04002000u) << waitQuiet;
    }
    pty.send("old");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    adapter->purge();
    pty.send("N");
    EXPECT_EQ(adapter->read(buffer, 1, received, always), 0u);
    EXPECT_EQ(buffer[0], 'N');
}

TEST_F(SerialPortAdapterTest, TimeoutAndRateReachTheFrameworkPort) {
    ASSERT_EQ(adapter->open(), 0u);
    adapter->setTimeout(25);
    EXPECT_EQ(adapter->timeout(), 25u);
    EXPECT_EQ(adapter->serialPort().timeout(), 25u);
    adapter->setBaudRate(38400);
    EXPECT_EQ(adapter->baudRate(), 38400);
    EXPECT_EQ(adapter->serialPort().settings().baud, 38400u);
    adapter->setTraceCategory(19);
    EXPECT_EQ(adapter->serialPort().payloadFormat(), 19);
}

TEST_F(SerialPortAdapterTest, APeerThatHangsUpFailsTheReadAndReopenFindsThePathGoneOrBack) {
    // The port is reached through a name of its own, which goes with the
    // device as a USB adapter's does. The pseudo-terminal's own path cannot
    // serve: the kernel gives its number to the next pseudo-terminal that
    // any program opens, and a reopen would then take another test's.
    vorn::testing_support::TempFolder folder("hangup");
    const std::string name = folder.file("ttyPeer");
    std::filesystem::create_symlink(pty.slave, name);
    adapter = std::make_unique<PortAdapterSerial>(vorn::fromNativePath(name), settings);
    ASSERT_EQ(adapter->open(), 0u);
    EXPECT_TRUE(adapter->isPresent());
    pty.closeMaster();
    uint8_t buffer[2] = {};
    uint32_t received = 0;
    const EcuError error = adapter->read(buffer, 2, received, always);
    EXPECT_NE(error, 0u);
    EXPECT_EQ(error & 0xFF000000u, ecu_error::kReceive);
    EXPECT_EQ(received, 0u);
    adapter->close();
    std::filesystem::remove(name);
    // The device is gone: the engine sees the port as removed, and
    // reopening names the missing port.
    EXPECT_FALSE(adapter->isPresent());
    EXPECT_EQ(adapter->reopen(), 2u);
}

}  // namespace
