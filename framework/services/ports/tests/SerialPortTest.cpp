#include "framework/services/ports/SerialPort.h"

#include "framework/services/crypto/Crc16.h"

#include "framework/testsupport/PtyPair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace {

using testing_support::PtyPair;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Record {
    uint8_t type;
    uint16_t format;
    std::string payload;
    uint32_t extra;
};

class RecordingSink : public vcap::Sink {
public:
    bool isActive() const override { return true; }
    void write(const vcap::RecordHeader& header, const vcap::PayloadSpan* spans, std::size_t count) override {
        std::string payload;
        for (std::size_t i = 0; i < count; ++i)
            payload.append(static_cast<const char*>(spans[i].data), spans[i].length);
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back({header.type, header.format, payload, header.hasExtra ? header.extra : 0});
    }
    std::mutex mutex;
    std::vector<Record> records;
};

// Waits until the port's input queue holds n bytes.
uint32_t waitQueued(SerialPort& port, uint32_t n) {
    uint32_t queued = 0;
    const auto end = Clock::now() + 1s;
    while (Clock::now() < end) {
        port.status(queued);
        if (queued >= n) break;
        std::this_thread::sleep_for(1ms);
    }
    return queued;
}

class SerialPortTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(pty.slave.empty());
        SerialPortBase::Settings settings;
        settings.baud = 9600;
        port = new SerialPort(settings);
        holder = port;
        holder->setPayloadFormat(10);
        holder->setSink(sink);
        ASSERT_EQ(port->open(pty.slave), ErrorNone);
    }

    PtyPair pty;
    SerialPort* port = nullptr;
    RefCountedGuardedPtr<SerialPort> holder;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    PortCanRunCheckerAlways always;
};

TEST_F(SerialPortTest, ReadsAndWritesAreTracedWithThePortsFormat) {
    pty.send("ECU!");
    uint8_t buf[4] = {};
    uint32_t received = 0;
    EXPECT_EQ(port->readLocked(buf, 4, &received, always), ErrorNone);
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "ECU!");

    const std::vector<uint8_t> out{'p', 'i', 'n', 'g'};
    EXPECT_EQ(port->writeAll(out), ErrorNone);
    EXPECT_EQ(pty.receive(4), "ping");
    EXPECT_EQ(port->writeAll({}), ErrorNone);

    ASSERT_EQ(sink->records.size(), 3u);
    EXPECT_EQ(sink->records[0].type, vcap::RecordRx);
    EXPECT_EQ(sink->records[0].format, 10);
    EXPECT_EQ(sink->records[0].payload, "ECU!");
    EXPECT_EQ(sink->records[1].type, vcap::RecordTx);
    EXPECT_EQ(sink->records[1].payload, "ping");
    EXPECT_EQ(sink->records[2].payload, "");
}

TEST_F(SerialPortTest, ATimedOutReadReportsAndKeepsTheBytesThatCame) {
    holder->setTimeoutValue(30);
    pty.send("abcd");
    ASSERT_EQ(waitQueued(*port, 4), 4u);
    uint8_t buf[10] = {};
    uint32_t received = 99;
    const auto start = Clock::now();
    const CommsError flags = port->readLocked(buf, 10, &received, always);
    EXPECT_GE(Clock::now() - start, 30ms);
    EXPECT_EQ(uint32_t(flags), 0x81000000u);  // ErrorTimeout | ErrorIncomplete
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "abcd");

    ASSERT_EQ(sink->records.size(), 2u);
    EXPECT_EQ(sink->records[0].type, vcap::RecordError);
    EXPECT_EQ(sink->records[0].extra, 0x81000000u);
    EXPECT_EQ(sink->records[1].type, vcap::RecordRx);
    EXPECT_EQ(sink->records[1].payload, "abcd");

    // Nothing arrived at all: a timeout without ErrorIncomplete.
    EXPECT_EQ(port->readLocked(buf, 2, &received, always), ErrorTimeout);
    EXPECT_EQ(received, 0u);
}

TEST_F(SerialPortTest, AReadStoppedBeforeItStartsLeavesTheInputAlone) {
    pty.send("xyz");
    ASSERT_EQ(waitQueued(*port, 3), 3u);
    std::atomic<bool> run{false};
    PortCanRunCheckerBool stopped(&run);
    uint8_t buf[3] = {};
    uint32_t received = 7;
    EXPECT_EQ(port->readLocked(buf, 3, &received, stopped), ErrorTimeout);
    EXPECT_EQ(received, 0u);
    uint32_t queued = 0;
    port->status(queued);
    EXPECT_EQ(queued, 3u);

    std::vector<uint8_t> data{'>'};
    EXPECT_EQ(port->readAppendLocked(data, 3, stopped), ErrorTimeout);
    EXPECT_EQ(data.size(), 1u);  // nothing appended that did not arrive
    EXPECT_EQ(port->readAppendLocked(data, 3, always), ErrorNone);
    EXPECT_EQ(std::string(data.begin(), data.end()), ">xyz");
}

TEST_F(SerialPortTest, ACancelFlagClearedFromAnotherThreadEndsAWaitingRead) {
    holder->setTimeoutValue(20);
    std::atomic<bool> run{true};
    PortCanRunCheckerBool checker(&run);
    std::thread canceller([&] {
        std::this_thread::sleep_for(30ms);
        run = false;
    });
    uint8_t buf[4];
    uint32_t received = 0;
    // Each device read waits 20 + 3*n ms; the loop asks the flag between them.
    const CommsError flags = port->readLocked(buf, 4, &received, checker);
    canceller.join();
    EXPECT_NE(flags & ErrorTimeout, ErrorNone);
}

TEST_F(SerialPortTest, APeerThatDisappearsIsAnIoErrorAndTheBytesBeforeAreKept) {
    holder->setTimeoutValue(3000);
    uint8_t buf[10] = {};
    uint32_t received = 0;
    CommsError flags = ErrorNone;
    std::thread reader([&] { flags = port->readLocked(buf, 10, &received, always); });
    pty.send("1234");
    const int peer = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    int queued = 1;
    for (int i = 0; i < 1000 && queued != 0; ++i) {
        std::this_thread::sleep_for(1ms);
        ::ioctl(peer, FIONREAD, &queued);
    }
    std::this_thread::sleep_for(10ms);
    const auto start = Clock::now();
    pty.closeMaster();
    reader.join();
    ::close(peer);
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(flags, ErrorIo | ErrorIncomplete);
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "1234");

    // Every later call says so at once.
    EXPECT_EQ(port->readLocked(buf, 1, &received, always), ErrorIo);
    uint32_t written = 0;
    EXPECT_NE(port->writeLocked(buf, 1, &written) & ErrorIo, ErrorNone);
}

TEST_F(SerialPortTest, SettingsReachTheDeviceOnlyWhenTheyChange) {
    const int peer = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    SerialPortBase::Settings s = holder->settings();
    s.baud = 38400;
    s.stopBits = SerialPortBase::StopBits::Two;
    s.flowControl = SerialPortBase::FlowControl::Hardware;
    holder->setSettings(s);
    termios t{};
    ASSERT_EQ(::tcgetattr(peer, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B38400));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);

    // Somebody else changes the line; an identical record is not sent again.
    cfsetospeed(&t, B1200);
    cfsetispeed(&t, B1200);
    ASSERT_EQ(::tcsetattr(peer, TCSANOW, &t), 0);
    holder->setSettings(s);
    ASSERT_EQ(::tcgetattr(peer, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B1200));
    ::close(peer);

    // A refused record is stored all the same and the port stays open.
    s.baud = 0;
    holder->setSettings(s);
    EXPECT_TRUE(port->isOpen());
    EXPECT_EQ(holder->settings().baud, 0u);
    EXPECT_EQ(port->configure(s), ErrorInvalidSettings);
    EXPECT_TRUE(port->isOpen());
}

// A pseudo-terminal cannot keep parity, like a device without parity support.
TEST_F(SerialPortTest, ParityTheDeviceCannotDoClosesThePort) {
    SerialPortBase::Settings s = holder->settings();
    s.parity = SerialPortBase::Parity::Odd;
    EXPECT_EQ(port->configure(s), ErrorUnsupportedSettings);
    EXPECT_FALSE(port->isOpen());

    holder->setSettings(s);
    EXPECT_EQ(port->open(pty.slave), ErrorUnsupportedSettings);
    EXPECT_FALSE(port->isOpen());
}

TEST_F(SerialPortTest, LineControlRefusesUnknownOperations) {
    EXPECT_EQ(port->lineControl(8), ErrorFailed);
    EXPECT_EQ(port->lineControl(6), ErrorNone);  // act as XOFF: pseudo-terminals can
    EXPECT_EQ(port->lineControl(7), ErrorNone);
    EXPECT_EQ(port->modemStatus() & ~0xF0u, 0u);
    holder->close();
    EXPECT_EQ(port->lineControl(4), ErrorInvalidPort);
    EXPECT_EQ(port->modemStatus(), 0u);
}

TEST(SerialPort, OpenTellsWhyItFailed) {
    PtyPair pty;
    ASSERT_FALSE(pty.slave.empty());
    RefCountedGuardedPtr<SerialPort> unset(new SerialPort);  // baud 0
    EXPECT_EQ(unset->open(pty.slave), ErrorInvalidSettings);
    EXPECT_EQ(unset->open("/dev/ttyCalvixMissing7"), ErrorInvalidSettings);  // the device is not looked at
    EXPECT_FALSE(unset->isOpen());

    SerialPortBase::Settings s;
    s.baud = 115200;
    RefCountedGuardedPtr<SerialPort> first(new SerialPort(s));
    RefCountedGuardedPtr<SerialPort> second(new SerialPort(s));
    EXPECT_EQ(first->open("/dev/ttyCalvixMissing7"), ErrorInvalidPort);
    ASSERT_EQ(first->open(pty.slave), ErrorNone);
    EXPECT_EQ(second->open(pty.slave), ErrorPortInUse);
    first->close();
    EXPECT_EQ(second->open(pty.slave), ErrorNone);

    uint8_t buf[1];
    uint32_t n = 0;
    PortCanRunCheckerAlways always;
    uint32_t queued = 0;
    EXPECT_EQ(first->readLocked(buf, 1, &n, always), ErrorInvalidPort);
    EXPECT_EQ(first->writeLocked(buf, 1, &n), ErrorInvalidPort);
    EXPECT_EQ(first->status(queued), ErrorInvalidPort);
    EXPECT_EQ(first->applyTimeout(10), ErrorInvalidTimeouts);
}

TEST(SerialPort, CharTimeIsWholeMillisecondsPerCharacter) {
    using S = SerialPortBase;
    struct Case {
        uint32_t baud;
        S::DataBits data;
        S::Parity parity;
        S::StopBits stop;
        double expected;
    };
    const Case cases[] = {
        {9600, S::DataBits::Eight, S::Parity::None, S::StopBits::One, 1.0},
        {115200, S::DataBits::Eight, S::Parity::None, S::StopBits::One, 0.0},
        {1200, S::DataBits::Seven, S::Parity::Even, S::StopBits::Two, 9.0},  // 11 bits
        {300, S::DataBits::Five, S::Parity::None, S::StopBits::One, 23.0},   // 7000 / 300
        {0, S::DataBits::Eight, S::Parity::None, S::StopBits::One, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        S::Settings s;
        s.baud = c.baud;
        s.dataBits = c.data;
        s.parity = c.parity;
        s.stopBits = c.stop;
        RefCountedGuardedPtr<SerialPort> port(new SerialPort(s));
        EXPECT_EQ(port->charTimeMs(), c.expected);
    }
}

TEST(Crc16Ccitt, MatchesThePublishedCheckValues) {
    const std::string digits = "123456789";
    const auto* data = reinterpret_cast<const uint8_t*>(digits.data());
    EXPECT_EQ(crc16Ccitt(data, digits.size()), 0x29B1);
    EXPECT_EQ(crc16Ccitt(data, digits.size(), 0x0000), 0x31C3);  // CRC-16/XMODEM
    EXPECT_EQ(crc16Ccitt(data, 0), 0xFFFF);
    // Chaining through the initial value equals one pass.
    EXPECT_EQ(crc16Ccitt(data + 4, 5, crc16Ccitt(data, 4)), 0x29B1);
}

}  // namespace
}  // namespace vorn
