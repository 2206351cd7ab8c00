#include "framework/services/ports/SerialPortAsync.h"

#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PtyPair.h"

#include <gtest/gtest.h>

#include <wx/thread.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::PtyPair;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

SharedBytes bytes(const std::string& text) { return std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end()); }

struct Completion {
    uint32_t count;
    CommsError flags;
};

class SerialPortAsyncTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(pty.slave.empty());
        settings.baud = 19200;
        port->setDataAvailableCallback([this] {
            ++callbacks;
            if (!wxThread::IsMain()) ++offThread;
        });
        port->writeCompleted().connect([this](uint32_t count, SerialPortError error) {
            completions.push_back({count, error.flags()});
            if (!wxThread::IsMain()) ++offThread;
        });
        ASSERT_EQ(port->open(pty.slave, settings), ErrorNone);
    }
    void TearDown() override { port->close(); }

    // Everything queued so far, and the error flags met on the way.
    std::string takeAll(std::vector<CommsError>* errors = nullptr) {
        std::string out;
        for (SerialPortAsync::Item item = port->read(); item.data || item.flags; item = port->read()) {
            if (item.data) out.append(reinterpret_cast<const char*>(item.data), item.size());
            if (item.flags && errors) errors->push_back(item.flags);
        }
        return out;
    }

    PtyPair pty;
    SerialPortBase::Settings settings;
    std::shared_ptr<SerialPortAsync> port = SerialPortAsync::create();
    int callbacks = 0;
    int offThread = 0;
    std::vector<Completion> completions;
};

TEST_F(SerialPortAsyncTest, ReceivedBytesAreQueuedAndAnnouncedOnTheGuiThread) {
    ASSERT_EQ(::write(pty.master, "hello", 5), 5);
    std::string got;
    ASSERT_TRUE(runLoopUntil([&] {
        got += takeAll();
        return got.size() >= 5 && callbacks >= 1;
    }));
    EXPECT_EQ(got, "hello");
    EXPECT_GE(callbacks, 1);
    EXPECT_EQ(offThread, 0);
    const SerialPortAsync::Item empty = port->read();
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.flags, ErrorNone);
}

TEST_F(SerialPortAsyncTest, WritesGoOutInOrderAndEachIsReported) {
    port->write(bytes("ab"));
    port->write(bytes("cde"));
    port->write(bytes("f"));
    std::string out;
    ASSERT_TRUE(runLoopUntil([&] {
        out += pty.drain();
        return completions.size() == 3 && out.size() == 6;
    }));
    EXPECT_EQ(out, "abcdef");
    const uint32_t counts[] = {2, 3, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(completions[i].count, counts[i]);
        EXPECT_EQ(completions[i].flags, ErrorNone);
    }
    EXPECT_EQ(offThread, 0);
}

TEST_F(SerialPortAsyncTest, PurgeCancelsTheWriteUnderWaySilentlyAndDropsThoseWaiting) {
    // Nobody reads the master, so the big write stays under way.
    const std::string big(4 << 20, 'x');
    port->write(bytes(big));
    port->write(bytes("TAIL"));
    std::this_thread::sleep_for(30ms);
    port->purge();
    runLoopFor(50ms);
    std::string out = pty.drain();
    runLoopFor(30ms);
    out += pty.drain();
    EXPECT_TRUE(completions.empty());
    EXPECT_LT(out.size(), big.size());
    EXPECT_EQ(out.find("TAIL"), std::string::npos);

    port->write(bytes("after"));
    ASSERT_TRUE(runLoopUntil([&] {
        out += pty.drain();
        return !completions.empty();
    }));
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].count, 5u);
    EXPECT_EQ(completions[0].flags, ErrorNone);
}

TEST_F(SerialPortAsyncTest, APeerThatDisappearsGivesOneIoErrorAfterTheDataItSent) {
    ASSERT_EQ(::write(pty.master, "last", 4), 4);
    std::string got;
    ASSERT_TRUE(runLoopUntil([&] {
        got += takeAll();
        return got.size() >= 4;
    }));
    pty.closeMaster();
    std::vector<CommsError> errors;
    ASSERT_TRUE(runLoopUntil([&] {
        got += takeAll(&errors);
        return !errors.empty();
    }));
    runLoopFor(100ms);  // a lost device must not keep the reader spinning
    got += takeAll(&errors);
    EXPECT_EQ(got, "last");
    EXPECT_EQ(errors, std::vector<CommsError>{ErrorIo});
    EXPECT_TRUE(port->isOpen());

    port->write(bytes("x"));
    ASSERT_TRUE(runLoopUntil([&] { return !completions.empty(); }));
    EXPECT_EQ(completions[0].flags, ErrorIo);
}

TEST_F(SerialPortAsyncTest, LineSettingsReachTheDevice) {
    const int peer = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(peer, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B19200));

    SerialPortBase::Settings s = settings;
    s.baud = 57600;
    s.parity = SerialPortBase::Parity::Mark;  // no counterpart: no parity
    s.stopBits = SerialPortBase::StopBits::Two;
    s.flowControl = SerialPortBase::FlowControl::Hardware;
    CommsError result = ErrorFailed;
    bool done = false;
    port->reconfigure(s, [&](CommsError flags) {
        result = flags;
        done = true;
    });
    ASSERT_TRUE(runLoopUntil([&] { return done; }));
    EXPECT_EQ(result, ErrorNone);
    ASSERT_EQ(::tcgetattr(peer, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B57600));
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
    ::close(peer);

    s.baud = 12345;  // no such rate for the serial-port object
    EXPECT_EQ(port->configure(s), ErrorInvalidSettings);
    s.baud = 0;
    EXPECT_EQ(port->configure(s), ErrorInvalidSettings);
}

TEST_F(SerialPortAsyncTest, OpenClosesFirstAndCloseTwiceIsHarmless) {
    // The device is held exclusively: reopening works only because open
    // closes the old one first.
    EXPECT_EQ(port->open(pty.slave, settings), ErrorNone);
    EXPECT_TRUE(port->isOpen());
    auto other = SerialPortAsync::create();
    EXPECT_EQ(other->open(pty.slave, settings), ErrorInvalidPort);
    EXPECT_FALSE(other->isOpen());
    port->close();
    port->close();
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(other->open(pty.slave, settings), ErrorNone);
    EXPECT_EQ(other->open("/dev/ttyCalvixMissing5", settings), ErrorInvalidPort);
    EXPECT_FALSE(other->isOpen());
}

TEST(SerialReceiveQueue, KeepsTheLimitThenOneOverrunMarkerThenDrops) {
    SerialReceiveQueue queue;
    for (uint32_t i = 0; i < SerialReceiveQueue::kLimit + 2; ++i) {
        auto array = std::make_shared<const std::vector<uint8_t>>(1, static_cast<uint8_t>(i));
        queue.push({array->data(), array, ErrorNone});
    }
    ASSERT_EQ(queue.size(), SerialReceiveQueue::kLimit + 1);
    for (uint32_t i = 0; i < SerialReceiveQueue::kLimit; ++i) {
        const SerialReceiveQueue::Item item = queue.pop();
        ASSERT_NE(item.data, nullptr);
        ASSERT_EQ(item.data[0], static_cast<uint8_t>(i));
    }
    const SerialReceiveQueue::Item marker = queue.pop();
    EXPECT_EQ(marker.data, nullptr);
    EXPECT_EQ(marker.flags, ErrorOverrun);
    const SerialReceiveQueue::Item none = queue.pop();
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.flags, ErrorNone);
}

}  // namespace
}  // namespace vorn
