#include "framework/platform/SerialPortIo.h"

#include "framework/platform/ErrorText.h"

#include "framework/testsupport/PtyPair.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorn::platform {
namespace {

using vorn::testing_support::PtyPair;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class SerialPortIoTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(pty.slave.empty());
        SerialOpenFailure failure;
        fd = serialOpen(pty.slave, failure);
        ASSERT_NE(fd, kInvalidSerial);
        ASSERT_EQ(serialConfigure(fd, SerialLineSettings{}), SerialConfigureResult::Ok);
    }
    void TearDown() override { serialClose(fd); }

    PtyPair pty;
    int fd = kInvalidSerial;
};

TEST_F(SerialPortIoTest, ConfigurationReadsBackOnTheSlave) {
    struct Case {
        SerialLineSettings settings;
        speed_t speed;
        bool cstopb, crtscts, ixon;
    };
    const Case cases[] = {
        {{9600, 8, SerialParity::None, true, SerialStopBits::One, SerialFlowControl::None}, B9600, false, false, false},
        {{19200, 8, SerialParity::None, true, SerialStopBits::Two, SerialFlowControl::None}, B19200, true, false, false},
        {{115200, 8, SerialParity::None, true, SerialStopBits::One, SerialFlowControl::Hardware}, B115200, false, true, false},
        {{4800, 8, SerialParity::None, true, SerialStopBits::OnePointFive, SerialFlowControl::Software}, B4800, true, false, true},
    };
    const int peer = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.baud);
        ASSERT_EQ(serialConfigure(fd, c.settings), SerialConfigureResult::Ok);
        termios t{};
        ASSERT_EQ(::tcgetattr(peer, &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ(::cfgetispeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(t.c_cflag & PARENB, 0u);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.cstopb);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.crtscts);
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.ixon);
        EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.ixon);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);  // raw
        EXPECT_EQ(serialBaudRate(fd), c.settings.baud);
    }
    ::close(peer);
}

// A pseudo-terminal keeps neither parity nor character sizes other than 8
// bits, like a USB adapter that cannot do them: the read-back finds out, and
// the line keeps its previous settings.
TEST_F(SerialPortIoTest, SettingsTheDriverDropsAreRefusedAndUndone) {
    struct Case {
        SerialLineSettings settings;
        SerialConfigureResult expected;
    };
    const Case cases[] = {
        {{19200, 8, SerialParity::Even, true, SerialStopBits::One, SerialFlowControl::None}, SerialConfigureResult::ParityUnsupported},
        {{19200, 8, SerialParity::Odd, true, SerialStopBits::One, SerialFlowControl::None}, SerialConfigureResult::ParityUnsupported},
        {{19200, 8, SerialParity::Mark, true, SerialStopBits::One, SerialFlowControl::None}, SerialConfigureResult::ParityUnsupported},
        {{19200, 7, SerialParity::None, true, SerialStopBits::One, SerialFlowControl::None}, SerialConfigureResult::Refused},
    };
    SerialLineSettings before;
    before.baud = 2400;
    ASSERT_EQ(serialConfigure(fd, before), SerialConfigureResult::Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.settings.parity));
        EXPECT_EQ(serialConfigure(fd, c.settings), c.expected);
        termios t{};
        ASSERT_EQ(::tcgetattr(fd, &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), speed_t(B2400));
    }
}

TEST_F(SerialPortIoTest, RatesWithoutAConstantGoThroughTermios2AndZeroIsRefused) {
    SerialLineSettings kLine;
    kLine.baud = 10400;
    ASSERT_EQ(serialConfigure(fd, kLine), SerialConfigureResult::Ok);
    EXPECT_EQ(serialBaudRate(fd), 10400u);

    SerialLineSettings zero;
    zero.baud = 0;
    EXPECT_EQ(serialConfigure(fd, zero), SerialConfigureResult::Refused);
    EXPECT_EQ(serialBaudRate(fd), 10400u);  // left as it was
}

TEST_F(SerialPortIoTest, ReadReturnsWhatCameWhenTheTimeRunsOut) {
    ASSERT_EQ(::write(pty.master, "abc", 3), 3);
    char buf[8] = {};
    const auto start = Clock::now();
    const SerialIoResult r = serialRead(fd, buf, 5, 60);
    const auto took = Clock::now() - start;
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.bytes, 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_GE(took, 55ms);
    EXPECT_LT(took, 1s);
}

TEST_F(SerialPortIoTest, ReadCollectsPiecesUntilAllArrived) {
    std::thread peer([this] {
        ::write(pty.master, "12", 2);
        std::this_thread::sleep_for(20ms);
        ::write(pty.master, "345", 3);
    });
    char buf[5] = {};
    const SerialIoResult r = serialRead(fd, buf, 5, 2000);
    peer.join();
    EXPECT_EQ(r.error, 0);
    ASSERT_EQ(r.bytes, 5u);
    EXPECT_EQ(std::string(buf, 5), "12345");
}

TEST_F(SerialPortIoTest, WritesReachThePeerAndAFullLineTimesOutPartly) {
    const SerialIoResult r = serialWrite(fd, "hello", 5, 100);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.bytes, 5u);
    EXPECT_EQ(pty.receive(5), "hello");

    // Nobody reads the master: the buffers fill and the time runs out.
    const std::vector<char> big(4 << 20, 'x');
    const auto start = Clock::now();
    const SerialIoResult full = serialWrite(fd, big.data(), big.size(), 50);
    EXPECT_EQ(full.error, 0);
    EXPECT_GT(full.bytes, 0u);
    EXPECT_LT(full.bytes, big.size());
    EXPECT_LT(Clock::now() - start, 1s);
}

TEST_F(SerialPortIoTest, APeerThatHangsUpEndsTheReadKeepingTheBytesBefore) {
    SerialIoResult r;
    char buf[10] = {};
    std::thread reader([&] { r = serialRead(fd, buf, 10, 3000); });
    ASSERT_EQ(::write(pty.master, "abcd", 4), 4);
    // Wait until the reader has taken the bytes out of the queue.
    const auto end = Clock::now() + 2s;
    int queued = 1;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(2ms);
        if (::ioctl(fd, FIONREAD, &queued) == 0 && queued == 0) break;
    }
    std::this_thread::sleep_for(10ms);
    const auto start = Clock::now();
    pty.closeMaster();
    reader.join();
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(r.error, EIO);
    ASSERT_EQ(r.bytes, 4u);
    EXPECT_EQ(std::string(buf, 4), "abcd");

    SerialErrorCounters counters;
    EXPECT_NE(serialStatus(fd, counters).errors & kSerialIoError, 0u);
    EXPECT_EQ(serialWrite(fd, "x", 1, 50).error, EIO);
}

TEST_F(SerialPortIoTest, StatusCountsTheInputQueueAndPurgeEmptiesIt) {
    ASSERT_EQ(::write(pty.master, "12345", 5), 5);
    SerialErrorCounters counters;
    SerialStatus s{};
    for (int i = 0; i < 200 && s.inputQueued < 5; ++i) {
        std::this_thread::sleep_for(1ms);
        s = serialStatus(fd, counters);
    }
    EXPECT_EQ(s.inputQueued, 5u);
    EXPECT_EQ(s.errors, 0u);
    serialPurgeInput(fd);
    EXPECT_EQ(serialStatus(fd, counters).inputQueued, 0u);
}

TEST(SerialPortIo, OpenFailuresSayWhy) {
    PtyPair pty;
    ASSERT_FALSE(pty.slave.empty());
    SerialOpenFailure failure;
    const int first = serialOpen(pty.slave, failure);
    ASSERT_NE(first, kInvalidSerial);
    EXPECT_EQ(serialOpen(pty.slave, failure), kInvalidSerial);
    EXPECT_EQ(failure, SerialOpenFailure::InUse);
    EXPECT_EQ(lastError(), 32u);
    serialClose(first);
    const int again = serialOpen(pty.slave, failure);
    EXPECT_NE(again, kInvalidSerial);
    serialClose(again);

    EXPECT_EQ(serialOpen("/dev/ttyCalvixMissing9", failure), kInvalidSerial);
    EXPECT_EQ(failure, SerialOpenFailure::NotFound);
    EXPECT_EQ(lastError(), 2u);

    const vorn::testing_support::TempFolder folder("calvix-serial");
    folder.put("plain", "");
    EXPECT_EQ(serialOpen(folder.file("plain"), failure), kInvalidSerial);
    EXPECT_EQ(failure, SerialOpenFailure::NotSerial);
}

TEST(SerialPortIo, DeviceNamesMapToDevicePaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"\\\\.\\ttyUSB0", "/dev/ttyUSB0"},
        {"ttyS1", "/dev/ttyS1"},
        {"/dev/pts/3", "/dev/pts/3"},
        {"", ""},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(serialDevicePath(name), path) << name;
}

}  // namespace
}  // namespace vorn::platform
