#include "framework/services/system/DeviceNotifier.h"

#include "framework/core/Exception.h"
#include "framework/core/Logger.h"

#include <gtest/gtest.h>

#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using platform::DeviceAction;
using platform::DeviceEvent;
using platform::NativeFile;

// Events a test queues; the pipe is readable while one waits, as the
// device manager's socket is.
class QueuedEvents : public IDeviceEventSource {
public:
    QueuedEvents() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            m_read = fds[0];
            m_write = fds[1];
        }
    }
    ~QueuedEvents() override {
        ::close(m_read);
        ::close(m_write);
    }
    int descriptor() const override { return m_read; }
    bool next(DeviceEvent& event) override {
        char byte = 0;
        if (m_events.empty() || ::read(m_read, &byte, 1) != 1) return false;
        event = m_events.front();
        m_events.pop_front();
        return true;
    }
    void push(const DeviceEvent& event) {
        m_events.push_back(event);
        const char byte = 1;
        ASSERT_EQ(::write(m_write, &byte, 1), 1);
    }

private:
    std::deque<DeviceEvent> m_events;
    int m_read = -1;
    int m_write = -1;
};

// A notifier on a queue the test fills, with every signal written down.
struct Fixture {
    QueuedEvents* events = nullptr;
    DeviceNotifier notifier{[this] {
        auto queue = std::make_unique<QueuedEvents>();
        events = queue.get();
        return queue;
    }};
    std::vector<std::string> trace;

    Fixture() {
        auto ids = [](const char* what, unsigned short v, unsigned short p, const String& id) {
            char text[64];
            std::snprintf(text, sizeof text, "%s %04x:%04x ", what, unsigned(v), unsigned(p));
            return std::string(text) + toStdString(id);
        };
        notifier.devicesChanged.connect([this] { trace.push_back("changed"); });
        notifier.deviceArrived.connect([this] { trace.push_back("arrived"); });
        notifier.removePending.connect([this] { trace.push_back("pending"); });
        notifier.usbDeviceArrived.connect([this, ids](unsigned short v, unsigned short p, const String& id) {
            trace.push_back(ids("usb arrived", v, p, id));
        });
        notifier.usbDeviceRemoved.connect([this, ids](unsigned short v, unsigned short p, const String& id) {
            trace.push_back(ids("usb removed", v, p, id));
        });
        notifier.handleRemoved.connect([this](NativeFile handle) {
            trace.push_back("handle removed " + std::to_string(handle.descriptor()));
        });
        notifier.volumeArrived.connect([this](char letter) { trace.push_back(std::string("volume ") + letter); });
        notifier.volumeRemoved.connect([this](char letter) { trace.push_back(std::string("volume ") + letter); });
        notifier.soundDeviceChanged.connect([this] { trace.push_back("sound"); });
    }

    void pumpAll() {
        while (notifier.pumpMessages()) {
        }
    }
};

DeviceEvent usbDevice(DeviceAction action, const char* serial = "A1B2C3") {
    DeviceEvent event;
    event.action = action;
    event.subsystem = "usb";
    event.deviceType = "usb_device";
    event.sysName = "1-1.2";
    event.deviceNode = "/dev/bus/usb/001/007";
    event.deviceNumber = 0xBD06;
    event.hasUsbIds = true;
    event.vendorId = 0x0403;
    event.productId = 0x6001;
    event.serial = serial;
    return event;
}

DeviceEvent soundCard(DeviceAction action) {
    DeviceEvent e;
    e.action = action;
    e.subsystem = "sound";
    e.sysName = "card1";
    return e;
}

DeviceEvent serialPort(DeviceAction action, uint64_t deviceNumber) {
    DeviceEvent event;
    event.action = action;
    event.subsystem = "tty";
    event.sysName = "ttyUSB0";
    event.deviceNode = "/dev/ttyUSB0";
    event.deviceNumber = deviceNumber;
    return event;
}

// Collects the error lines of the diagnostic log while it lives.
class LogLines {
public:
    LogLines() {
        auto policy = std::make_unique<Policy>(m_lines);
        logging::Logger::install(std::make_unique<logging::Logger>(std::move(policy)));
    }
    ~LogLines() { logging::Logger::install(nullptr); }
    std::string all() const {
        std::string text;
        for (const std::string& line : m_lines) text += line;
        return text;
    }

private:
    class Policy : public logging::LoggerPolicy {
    public:
        explicit Policy(std::vector<std::string>& lines) : m_lines(lines) {}
        void write(const std::string& line) override { m_lines.push_back(line); }
        void flush() override {}

    private:
        std::vector<std::string>& m_lines;
    };
    std::vector<std::string> m_lines;
};

class OpenFile {
public:
    explicit OpenFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() { ::close(m_fd); }
    NativeFile handle() const { return NativeFile(m_fd); }
    uint64_t deviceNumber() const {
        struct stat info {};
        ::fstat(m_fd, &info);
        return info.st_rdev;
    }

private:
    int m_fd;
};

}  // namespace

TEST(DeviceNotifier, RegistrationRules) {
    Fixture f;
    OpenFile null("/dev/null");
    OpenFile zero("/dev/zero");
    EXPECT_FALSE(f.notifier.registerAllInterfaces()) << "not created";
    EXPECT_FALSE(f.notifier.registerHandle(null.handle()));
    EXPECT_FALSE(f.notifier.pumpMessages());

    f.notifier.create();
    ASSERT_TRUE(f.notifier.isCreated());
    EXPECT_TRUE(f.notifier.registerAllInterfaces());
    EXPECT_FALSE(f.notifier.registerAllInterfaces());
    EXPECT_TRUE(f.notifier.registerHandle(null.handle()));
    EXPECT_FALSE(f.notifier.registerHandle(zero.handle())) << "one handle at a time; the first stays";
    f.events->push(serialPort(DeviceAction::Remove, null.deviceNumber()));
    f.pumpAll();
    EXPECT_EQ(f.trace, (std::vector<std::string>{"changed", "handle removed " + std::to_string(null.handle().descriptor()),
                                                 "handle removed -1"}));
    f.notifier.unregisterHandle();
    EXPECT_TRUE(f.notifier.registerHandle(zero.handle()));

    // Starting over drops every registration, so they can be made again.
    f.notifier.create();
    EXPECT_TRUE(f.notifier.registerAllInterfaces());
    EXPECT_TRUE(f.notifier.registerHandle(null.handle()));
    f.notifier.destroy();
    EXPECT_FALSE(f.notifier.isCreated());
    EXPECT_FALSE(f.notifier.pumpMessages());
}

TEST(DeviceNotifier, AHandleThatIsNoDeviceIsRefusedAndLogged) {
    testing_support::TempFolder folder;
    folder.put("plain", "x");
    OpenFile plain(folder.file("plain"));
    Fixture f;
    f.notifier.create();
    LogLines log;
    EXPECT_FALSE(f.notifier.registerHandle(plain.handle()));
    EXPECT_NE(log.all().find("<Error> :registerNotifyHandle: RegisterDeviceNotification failed: "), std::string::npos)
        << log.all();
    EXPECT_FALSE(f.notifier.registerHandle(platform::kInvalidFile));
}

TEST(DeviceNotifier, SignalsOfEachEvent) {
    const std::string usbId = "0403:6001 USB\\VID_0403&PID_6001\\";
    struct Case {
        const char* what;
        bool allInterfaces;
        DeviceEvent event;
        std::vector<std::string> trace;
    } cases[] = {
        {"usb arrival", true, usbDevice(DeviceAction::Add),
         {"changed", "usb arrived " + usbId + "A1B2C3", "arrived"}},
        {"usb arrival without a serial number", true, usbDevice(DeviceAction::Add, ""),
         {"changed", "usb arrived " + usbId + "1-1.2", "arrived"}},
        {"usb arrival unregistered", false, usbDevice(DeviceAction::Add), {"changed"}},
        {"port arrival", true, serialPort(DeviceAction::Add, 0x1234), {"changed", "arrived"}},
        {"usb removal", true, usbDevice(DeviceAction::Remove),
         {"changed", "usb removed " + usbId + "A1B2C3", "handle removed -1"}},
        {"port removal", true, serialPort(DeviceAction::Remove, 0x1234), {"changed", "handle removed -1"}},
        {"port removal unregistered", false, serialPort(DeviceAction::Remove, 0x1234), {"changed"}},
        {"sound card arrival", true, soundCard(DeviceAction::Add), {"changed", "sound", "arrived"}},
        {"sound card removal", true, soundCard(DeviceAction::Remove), {"changed", "sound", "handle removed -1"}},
        {"sound card unregistered", false, soundCard(DeviceAction::Add), {"changed"}},
        {"other action", true, [] {
             DeviceEvent e = usbDevice(DeviceAction::Other);
             return e;
         }(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.notifier.create();
        if (c.allInterfaces) f.notifier.registerAllInterfaces();
        f.events->push(c.event);
        EXPECT_TRUE(f.notifier.pumpMessages());
        EXPECT_FALSE(f.notifier.pumpMessages()) << "one event per call";
        EXPECT_EQ(f.trace, c.trace);
    }
}

TEST(DeviceNotifier, ASlotMayDestroyTheNotifier) {
    QueuedEvents* events = nullptr;
    auto notifier = std::make_unique<DeviceNotifier>([&events] {
        auto queue = std::make_unique<QueuedEvents>();
        events = queue.get();
        return queue;
    });
    notifier->create();
    notifier->registerAllInterfaces();
    int arrivals = 0;
    notifier->devicesChanged.connect([&] { notifier.reset(); });
    notifier->deviceArrived.connect([&] { ++arrivals; });
    events->push(usbDevice(DeviceAction::Add));
    EXPECT_TRUE(notifier->pumpMessages());
    EXPECT_EQ(notifier, nullptr);
    EXPECT_EQ(arrivals, 0);
}

TEST(DeviceNotifier, OnTheGuiThreadTheEventLoopDeliversTheEvents) {
    Fixture f;
    f.notifier.create();
    f.notifier.registerAllInterfaces();
    f.events->push(usbDevice(DeviceAction::Add));
    f.events->push(usbDevice(DeviceAction::Remove));
    EXPECT_TRUE(testing_support::runLoopUntil([&] { return f.trace.size() >= 6; }));
    EXPECT_EQ(f.trace.size(), 6u);

    // After destroy the loop no longer watches the source.
    f.notifier.destroy();
    testing_support::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(f.trace.size(), 6u);
}

TEST(DeviceNotifier, AWorkerThreadPumpsItsOwnNotifier) {
    std::thread::id raisedOn;
    bool arrived = false;
    std::thread worker([&] {
        Fixture f;
        f.notifier.create();
        f.notifier.registerAllInterfaces();
        f.notifier.deviceArrived.connect([&] {
            raisedOn = std::this_thread::get_id();
            arrived = true;
        });
        f.events->push(serialPort(DeviceAction::Add, 1));
        f.pumpAll();
    });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_TRUE(arrived);
    EXPECT_EQ(raisedOn, workerId);
}

TEST(DeviceNotifier, TheDeviceManagerOrAClearFailure) {
    DeviceNotifier notifier;
    try {
        notifier.create();
    } catch (const WinApiException& e) {
        EXPECT_NE(e.message().Find(L"Failed to create DeviceNotifier server window"), wxNOT_FOUND);
        GTEST_SKIP() << "no device manager events here: " << toStdString(e.message());
    }
    EXPECT_TRUE(notifier.isCreated());
    EXPECT_TRUE(notifier.registerAllInterfaces());
    OpenFile null("/dev/null");
    EXPECT_TRUE(notifier.registerHandle(null.handle()));
    notifier.destroy();
}

TEST(UsbIds, FromDeviceInterfaceNames) {
    struct Case {
        const wchar_t* name;
        bool found;
        unsigned short vendor, product;
        const wchar_t* instance;
    } cases[] = {
        {L"\\\\?\\USB#VID_0403&PID_6001#A1B2C3#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", true, 0x0403, 0x6001,
         L"USB\\VID_0403&PID_6001\\A1B2C3"},
        {L"\\\\?\\usb#vid_0403&pid_6001#x#{guid}", true, 0x0403, 0x6001, L"usb\\vid_0403&pid_6001\\x"},
        {L"\\\\?\\USB#PID_6001#A1B2C3#{guid}", false, 0, 0, L""},
        {L"\\\\?\\HID#VID_0403&PID_6001#1#{guid}", false, 0, 0, L""},
        {L"\\\\?\\USB#VID_0403&PID_60", false, 0, 0, L""},
        {L"\\\\?\\USB#VID_ZZ03&PID_6001#1#{guid}", false, 0, 0, L""},
        {L"\\\\?\\USB#VID_0403&PID_6001", true, 0x0403, 0x6001, L""},
        {L"\\USB#VID_0403&PID_6001#S#{g}", true, 0x0403, 0x6001, L"USB\\VID_0403&PID_6001\\S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.name).ToStdString());
        unsigned short vendor = 0, product = 0;
        String instance = L"unchanged";
        ASSERT_EQ(usbIdsFromInterfaceName(String(c.name), vendor, product, instance), c.found);
        if (!c.found) continue;
        EXPECT_EQ(vendor, c.vendor);
        EXPECT_EQ(product, c.product);
        EXPECT_EQ(instance, String(c.instance));
    }
    EXPECT_EQ(usbInstanceId(0x0403, 0x6001, L"A1B2C3"), String(L"USB\\VID_0403&PID_6001\\A1B2C3"));
    EXPECT_EQ(usbInstanceId(0xABCD, 0x000F, L""), String(L"USB\\VID_ABCD&PID_000F\\"));
}

}  // namespace vorn
