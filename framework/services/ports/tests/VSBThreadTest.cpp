// The VSB thread against a scripted device: the open handshake (with the
// restart of a device found in its boot mode), the baud command, replies,
// encoder events and close releasing waiting callers.

#include "framework/services/ports/VSBPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vorn {
namespace {

using Report = std::vector<uint8_t>;

// What the device does, shared with the test after the thread owns the
// device object.
struct DeviceScript {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<Report> input;
    std::vector<Report> written;
    uint32_t inputLength = 65;
    uint32_t outputLength = 65;
    bool bootMode = false;   // answers the first command from its boot loader
    bool silent = false;     // answers nothing
    int failOpens = 0;       // opens that fail before one succeeds (-1: all)
    int opens = 0;
    uint8_t baudAck = 6;

    void push(Report report) {
        report.resize(inputLength, 0);
        std::lock_guard<std::mutex> guard(lock);
        input.push_back(std::move(report));
        arrived.notify_all();
    }

    // The device's side of a written report (lock held).
    void answer(const Report& r) {
        if (silent) return;
        auto reply = [&](Report report) {
            report.resize(inputLength, 0);
            input.push_back(std::move(report));
        };
        if (r[1] == vsb_kind::kCommand && r[2] == 2) reply(bootMode ? Report{0, 0, 0x42} : Report{0, 1, 2, 1, 0});
        if (r[1] == vsb_kind::kBoot && r[2] == 1) bootMode = false;  // restarts into its program
        if (r[1] == vsb_kind::kCommand && r[2] == 6) reply(Report{0, 1, baudAck, 0});
        arrived.notify_all();
    }
};

class ScriptedVsbDevice : public VSBDeviceIo {
public:
    explicit ScriptedVsbDevice(std::shared_ptr<DeviceScript> script) : m_script(std::move(script)) {}

    HidResult open(const String&) override {
        std::lock_guard<std::mutex> guard(m_script->lock);
        ++m_script->opens;
        if (m_script->failOpens != 0) {
            if (m_script->failOpens > 0) --m_script->failOpens;
            return HidOpenFailed;
        }
        m_open = true;
        return HidOk;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    uint32_t inputReportLength() const override { return m_script->inputLength; }
    uint32_t outputReportLength() const override { return m_script->outputLength; }
    void flushInput() override {}
    HidResult readReport(Report& report, uint32_t timeoutMs) override {
        std::unique_lock<std::mutex> guard(m_script->lock);
        if (!m_script->arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                        [&] { return !m_script->input.empty(); }))
            return HidTimeout;
        report = m_script->input.front();
        m_script->input.pop_front();
        return HidOk;
    }
    HidResult writeReport(const Report& report) override {
        std::lock_guard<std::mutex> guard(m_script->lock);
        EXPECT_EQ(report.size(), m_script->outputLength);
        m_script->written.push_back(report);
        m_script->answer(report);
        return HidOk;
    }

private:
    std::shared_ptr<DeviceScript> m_script;
    bool m_open = false;
};

Report padded(Report report) {
    report.resize(65, 0);
    return report;
}

class VSBThreadTest : public ::testing::Test {
protected:
    std::unique_ptr<VSBThread> makeThread() {
        return std::make_unique<VSBThread>(*port, std::make_unique<ScriptedVsbDevice>(script));
    }
    std::vector<Report> written() {
        std::lock_guard<std::mutex> guard(script->lock);
        return script->written;
    }

    RefCountedGuardedPtr<VSBPort> port{new VSBPort};
    std::shared_ptr<DeviceScript> script = std::make_shared<DeviceScript>();
};

TEST_F(VSBThreadTest, HandshakeAndBaudCommand) {
    auto thread = makeThread();
    ASSERT_EQ(thread->open(String("/dev/hidraw9")), 0u);
    EXPECT_TRUE(thread->isOpen());
    EXPECT_EQ(thread->devicePath(), String("/dev/hidraw9"));
    // The hello, then the baud command for the default 38400 baud.
    EXPECT_EQ(written(), (std::vector<Report>{padded({0, 1, 2}), padded({0, 1, 6, 0x36, 51, 0})}));

    SerialPortBase::Settings settings = VSBPort::defaultSettings();
    settings.baud = 19200;
    EXPECT_EQ(thread->setSerialSettings(settings), 0u);
    EXPECT_EQ(written().back(), padded({0x00, 0x01, 0x06, 0x36, 0x67, 0x00}));
    settings.baud = 4800;
    EXPECT_EQ(thread->setSerialSettings(settings), vsb_status::kSettings);

    script->baudAck = 0x15;
    settings.baud = 9600;
    EXPECT_EQ(thread->setSerialSettings(settings), vsb_status::kFailed);
    thread->close();
    EXPECT_FALSE(thread->isOpen());
}

TEST_F(VSBThreadTest, DeviceInBootModeIsRestartedAndReopened) {
    script->bootMode = true;
    auto thread = makeThread();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(thread->open(String("/dev/hidraw9")), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(script->opens, 2);
    EXPECT_EQ(written(), (std::vector<Report>{padded({0, 1, 2}), padded({0, 0, 1}), padded({0, 1, 6, 0x36, 51, 0})}));
}

TEST_F(VSBThreadTest, OpenFailures) {
    struct Case {
        const char* what;
        int failOpens;
        bool silent;
        uint32_t baud;
        uint32_t status;
    };
    const Case cases[] = {
        {"device does not open", -1, false, 38400, vsb_status::kNotOpen},
        {"device does not answer", 0, true, 38400, vsb_status::kTimeout | vsb_status::kShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script = std::make_shared<DeviceScript>();
        script->failOpens = c.failOpens;
        script->silent = c.silent;
        auto thread = makeThread();
        SerialPortBase::Settings settings = VSBPort::defaultSettings();
        settings.baud = c.baud;
        thread->configure(settings);
        EXPECT_EQ(thread->open(String("/dev/hidraw9")), c.status);
        EXPECT_FALSE(thread->isOpen());
        EXPECT_FALSE(thread->isRunning());
    }
    EXPECT_EQ(vsbStatusOfHid(HidIoError), vsb_status::kFailed);
    EXPECT_EQ(vsbStatusOfHid(HidTimeout), vsb_status::kTimeout);
}

TEST_F(VSBThreadTest, EncoderReportsBecomeEvents) {
    auto thread = makeThread();
    std::mutex eventsLock;
    std::vector<VSBRotaryEncoder> events;
    thread->setEncoderCallback([&](const VSBRotaryEncoder& e) {
        std::lock_guard<std::mutex> guard(eventsLock);
        events.push_back(e);
    });
    ASSERT_EQ(thread->open(String("/dev/hidraw9")), 0u);
    script->push({0, 5, 3, 0x00, 0x00, 0x45});
    script->push({0, 5, 3, 0x00, 0x00, 0x85});
    script->push({0, 5, 3, 0x00, 0x00, 0x85});  // unchanged: no event
    script->push({0, 5, 1, 0x41});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(eventsLock);
            if (events.size() >= 3 || std::chrono::steady_clock::now() > deadline) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> guard(eventsLock);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].owner, port.get());
    EXPECT_EQ(events[0].index, 2);
    EXPECT_EQ(events[0].delta, 5);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[1].index, 2);
    EXPECT_EQ(events[1].delta, -5);
    EXPECT_EQ(events[1].button, 1);
    EXPECT_EQ(events[2].index, 0);
    EXPECT_EQ(events[2].delta, 1);
    EXPECT_LE(events[1].timeUs - events[0].timeUs, 5000000u);
}

TEST_F(VSBThreadTest, RepliesSerialDataAndShortReplies) {
    auto thread = makeThread();
    ASSERT_EQ(thread->open(String("/dev/hidraw9")), 0u);
    // 100 serial bytes go out in pieces of 62.
    std::vector<uint8_t> data(100);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(thread->send(vsb_kind::kSerial, data.data(), data.size()), 0u);
    const auto reports = written();
    ASSERT_GE(reports.size(), 2u);
    const Report& first = reports[reports.size() - 2];
    const Report& second = reports.back();
    EXPECT_EQ(first[1], 3);
    EXPECT_EQ(first[2], 62);
    EXPECT_EQ(first[3 + 61], 61);
    EXPECT_EQ(second[2], 38);
    EXPECT_EQ(second[3], 62);

    // A reply of the wanted kind; other kinds stay queued for later.
    script->push({0, 3, 2, 0xAB, 0xCD});
    script->push({0, 1, 9});
    uint8_t buffer[100] = {};
    uint8_t kind = 0;
    std::size_t got = 0;
    ASSERT_EQ(thread->readReply(vsb_kind::kCommand, buffer, 1, &kind, &got), 0u);
    EXPECT_EQ(buffer[0], 9);
    ASSERT_EQ(thread->readReply(vsb_kind::kAny, buffer, 3, &kind, &got), 0u);
    EXPECT_EQ(kind, vsb_kind::kSerial);
    EXPECT_EQ(buffer[1], 0xAB);
    // More than a report holds.
    script->push({0, 3, 1, 7});
    EXPECT_EQ(thread->readReply(vsb_kind::kSerial, buffer, 80, &kind, &got), vsb_status::kShort);
    EXPECT_EQ(got, 63u);
}

TEST_F(VSBThreadTest, CloseReleasesAWaitingCaller) {
    auto thread = makeThread();
    SerialPortBase::Settings slow = VSBPort::defaultSettings();
    slow.readTimeoutMs = 20000;
    thread->configure(slow);
    ASSERT_EQ(thread->open(String("/dev/hidraw9")), 0u);
    uint32_t status = 0;
    std::thread waiter([&] {
        uint8_t buffer[4];
        status = thread->readReply(vsb_kind::kSerial, buffer, sizeof buffer, nullptr, nullptr);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    thread->close();
    waiter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(status & vsb_status::kClosed, vsb_status::kClosed);
    uint8_t buffer[1];
    EXPECT_EQ(thread->send(vsb_kind::kCommand, buffer, 1), vsb_status::kNotOpen);
}

}  // namespace
}  // namespace vorn
