// Port enumeration: the fixed order of the kinds, the cancellation points,
// the HID marker and the Zeravid split of the FTDI list, serial ports and
// missing driver libraries on a fake system, and many enumerations in a row
// with their listeners let go on either thread.

#include "app/base/install/PortEnumeration.h"

#include "framework/core/Logger.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/RunnableGate.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qvcore {
namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
namespace fs = std::filesystem;

// One device of every kind; the FTDI list holds a Zeravid CAN adapter and
// the HID list a device without the marker.
std::shared_ptr<PortDeviceSources> oneOfEach() {
    auto s = std::make_shared<PortDeviceSources>();
    s->ftdi = [] {
        return std::vector<vorn::FtdiDeviceInfo>{{0, String("Zeravid USB-CAN"), "Z1"},
                                                 {1, String("FT232R USB UART"), "A1"}};
    };
    s->com = [] { return std::vector<vorn::platform::SerialDevice>{{"ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART"}}; };
    s->hid = [] {
        return std::vector<HidProduct>{{L"Keyboard", L"/dev/hidraw0"}, {L"Vorn [QV] Link", L"/dev/hidraw1"},
                                       {L"Vorn [qv] Link", L"/dev/hidraw2"}};
    };
    s->libUsb = [] {
        vorn::LibUsbDevice d;
        d.productName = String("QV USB");
        return std::vector<vorn::LibUsbDevice>{d};
    };
    s->vsb = [] { return std::vector<String>{String("12345")}; };
    s->pcan = [] { return std::vector<vorn::PcanChannel>{{0x51, String("PCAN-USB 1")}}; };
    s->kvaser = [] { return std::vector<vorn::KvaserChannel>{{0, String("Kvaser Leaf"), false}}; };
    s->vector = [] {
        vorn::VectorChannel c;
        c.name = String("VN1630A");
        return std::vector<vorn::VectorChannel>{c};
    };
    s->zeravid = [] { return std::vector<vorn::ZeravidAdapter>{{0, String("Zeravid USB-CAN"), "Z1"}}; };
    return s;
}

// Records the calls on the worker; may cancel the token at a given call.
class RecordingListener : public PortEnumListener {
public:
    void onComPort(const vorn::platform::SerialDevice& p) override { note("COM " + p.name); }
    void onLibUsbDevice(const vorn::LibUsbDevice& d) override { note("USB " + d.productName.utf8_string()); }
    void onVsbDevice(const String& s) override { note("VSB " + s.utf8_string()); }
    void onFtdiDevice(const vorn::FtdiDeviceInfo& d) override { note("FTDI " + d.serialNumber); }
    void onHidDevice(const std::wstring& product, const std::wstring&) override {
        note("HID " + String(product).utf8_string());
    }
    void onPcanChannel(const vorn::PcanChannel& c) override { note("PCAN " + c.name.utf8_string()); }
    void onZeravidDevice(const vorn::ZeravidAdapter& a) override { note("Zeravid " + a.serialNumber); }
    void onKvaserChannel(const vorn::KvaserChannel& c) override { note("Kvaser " + c.name.utf8_string()); }
    void onVectorChannel(const vorn::VectorChannel& c) override { note("Vector " + c.name.utf8_string()); }
    void onFinished(bool cancelled) override { calls.push_back(cancelled ? "finished(true)" : "finished(false)"); }

    void note(const std::string& call) {
        calls.push_back(call);
        if (token && int(calls.size()) == cancelAt) token->cancel();
    }

    std::vector<std::string> calls;
    vorn::RCPtr<vorn::Cancellation> token;
    int cancelAt = -1;
};

std::vector<std::string> runRequest(const std::vector<int>& kinds, std::shared_ptr<const PortDeviceSources> sources,
                                    int cancelAt = -1, bool cancelFirst = false) {
    vorn::RCPtr<RecordingListener> listener(new RecordingListener);
    vorn::RCPtr<vorn::Cancellation> token(new vorn::Cancellation);
    listener->token = token;
    listener->cancelAt = cancelAt;
    if (cancelFirst) token->cancel();
    PortEnumRequest request(vorn::RCPtr<PortEnumListener>(listener.get()), kinds, token, std::move(sources));
    request.run();
    return listener->calls;
}

TEST(PortEnumRequest, KindsRunInTheFixedOrderAndUnknownCodesAreIgnored) {
    const std::vector<std::string> all{"FTDI A1",          "COM ttyUSB0",    "HID Vorn [QV] Link", "USB QV USB",
                                       "VSB 12345",        "PCAN PCAN-USB 1", "Kvaser Kvaser Leaf", "Vector VN1630A",
                                       "Zeravid Z1",       "finished(false)"};
    struct Case {
        const char* what;
        std::vector<int> kinds;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"nothing asked", {}, {"finished(false)"}},
        {"every kind, backwards, with codes of no kind", {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1}, all},
        {"COM before FTDI in the list", {0, 4}, {"FTDI A1", "COM ttyUSB0", "finished(false)"}},
        {"the simulator and Ethernet are no enumerated kinds", {3, 7}, {"finished(false)"}},
        {"a kind named twice runs once", {0, 0}, {"COM ttyUSB0", "finished(false)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(runRequest(c.kinds, oneOfEach()), c.calls) << c.what;
}

TEST(PortEnumRequest, TheTokenIsLookedAtBeforeEachKindAndAfterEachEntry) {
    auto sources = oneOfEach();
    sources->com = [] {
        return std::vector<vorn::platform::SerialDevice>{
            {"ttyUSB0", "/dev/ttyUSB0", ""}, {"ttyUSB1", "/dev/ttyUSB1", ""}, {"ttyUSB2", "/dev/ttyUSB2", ""}};
    };
    const std::vector<int> kinds{4, 0, 1};
    EXPECT_EQ(runRequest(kinds, sources, -1, true), std::vector<std::string>{"finished(true)"});
    EXPECT_EQ(runRequest(kinds, sources, 1), (std::vector<std::string>{"FTDI A1", "finished(true)"}));
    EXPECT_EQ(runRequest(kinds, sources, 2), (std::vector<std::string>{"FTDI A1", "COM ttyUSB0", "finished(true)"}));
    EXPECT_EQ(runRequest(kinds, sources, 4),
              (std::vector<std::string>{"FTDI A1", "COM ttyUSB0", "COM ttyUSB1", "COM ttyUSB2", "finished(true)"}));
}

TEST(PortEnumRequest, OnlyHidProductsCarryingTheMarkerExactlyAreListed) {
    EXPECT_EQ(runRequest({5}, oneOfEach()), (std::vector<std::string>{"HID Vorn [QV] Link", "finished(false)"}));
}

TEST(PortEnumRequest, KindsWithoutASourceContributeNothing) {
    EXPECT_EQ(runRequest({4, 0, 5, 2, 1, 6, 11, 15, 8}, std::make_shared<PortDeviceSources>()),
              std::vector<std::string>{"finished(false)"});
}

// ---- the enumerator and the GUI thread ----

struct Seen {
    std::vector<std::string> ports;  // name and type text
    std::vector<bool> finished;
};

void watch(PortEnumerator& enumerator, Seen& seen) {
    enumerator.listener().portFound().connect(
        [&seen](PortInfoPtr port) { seen.ports.push_back(port->name.utf8_string() + " / " + portTypeText(*port).utf8_string()); });
    enumerator.listener().finished().connect([&seen](bool cancelled) { seen.finished.push_back(cancelled); });
}


TEST(PortEnumerator, PortsArriveOnTheGuiThreadAsRecords) {
    vorn::RunnableThread runner;
    runner.start();
    PortEnumerator enumerator(oneOfEach());
    Seen seen;
    watch(enumerator, seen);
    enumerator.enumerate({0, 4, 8}, &runner);
    ASSERT_TRUE(runLoopUntil([&] { return !seen.finished.empty(); }));
    EXPECT_EQ(seen.ports, (std::vector<std::string>{"FT232R USB UART (A1) / FTDI", "FT232R USB UART (ttyUSB0) / COM",
                                                    "Zeravid USB-CAN / ZeravidCAN"}));
    EXPECT_EQ(seen.finished, std::vector<bool>{false});
}

TEST(PortEnumerator, ASecondEnumerationCancelsTheFirstWhoseEndStillArrives) {
    vorn::RunnableThread runner;
    runner.start();
    vorn::testing_support::RunnableGate gate;
    runner.enqueue(&gate);
    PortEnumerator enumerator(oneOfEach());
    Seen seen;
    watch(enumerator, seen);
    enumerator.enumerate({0}, &runner);
    enumerator.enumerate({0}, &runner);
    gate.open();
    ASSERT_TRUE(runLoopUntil([&] { return seen.finished.size() == 2; }));
    EXPECT_EQ(seen.finished, (std::vector<bool>{true, false}));
    EXPECT_EQ(seen.ports, std::vector<std::string>{"FT232R USB UART (ttyUSB0) / COM"});
}

TEST(PortEnumerator, ManyEnumerationsDeliverEveryEndWhicheverThreadLetsTheListenerGo) {
    vorn::RunnableThread runner;
    runner.start();
    auto sources = oneOfEach();
    constexpr int kRounds = 1000;
    int finished = 0;
    int ports = 0;
    std::unique_ptr<PortEnumerator> enumerator;
    for (int i = 0; i < kRounds; ++i) {
        // Every third round starts a new list: the old one goes while its
        // request may still be queued, so the worker lets its listener go.
        if (!enumerator || i % 3 == 0) {
            enumerator = std::make_unique<PortEnumerator>(sources);
            enumerator->listener().portFound().connect([&ports](PortInfoPtr) { ++ports; });
            enumerator->listener().finished().connect([&finished](bool) { ++finished; });
        }
        enumerator->enumerate({0, 4, 5}, &runner);
        // Now and then the GUI thread catches up, so that it holds the last
        // reference of some listeners.
        if (i % 50 == 0) runLoopUntil([&] { return finished == i + 1; });
    }
    enumerator.reset();
    ASSERT_TRUE(runLoopUntil([&] { return finished == kRounds; }, 60s)) << finished;
    EXPECT_LE(ports, kRounds * 3);
    // The listeners' last signals are released by delegates still queued.
    runLoopUntil([] { return false; }, 50ms);
}

// ---- the system's devices ----

class LinePolicy : public vorn::logging::LoggerPolicy {
public:
    explicit LinePolicy(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line.substr(line.find("> ~ ") + 4)); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

TEST(SystemPortSources, SerialPortsOfTheSysfsTreeAndMissingDriversSaidPlainly) {
    vorn::testing_support::TempFolder folder("port-sysfs");
    const std::string root = folder.str();
    fs::create_directories(root + "/class/tty");
    fs::create_directories(root + "/dev");
    auto addTty = [&](const std::string& name, const std::string& usbDevice, const std::string& product) {
        fs::create_directories(root + "/class/tty/" + name);
        const std::string device = root + "/devices/" + usbDevice + "/" + usbDevice + ":1.0/" + name;
        fs::create_directories(device);
        fs::create_symlink(device, root + "/class/tty/" + name + "/device");
        if (!product.empty()) std::ofstream(root + "/devices/" + usbDevice + "/product") << product << "\n";
    };
    addTty("ttyUSB0", "1-1", "FT232R USB UART");
    addTty("ttyACM0", "1-2", "");
    vorn::platform::SerialDeviceRoots roots;
    roots.sysfsClass = root + "/class/tty";
    roots.dev = root + "/dev";
    PortDriverLibraries libraries;
    libraries.ftdi = "libcalvix-missing-ftd2xx.so";
    libraries.libUsb = "libcalvix-missing-usb.so";

    std::vector<std::string> lines;
    vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<LinePolicy>(lines)));
    vorn::RunnableThread runner;
    runner.start();
    PortEnumerator enumerator(systemPortSources(roots, libraries));
    Seen seen;
    watch(enumerator, seen);
    enumerator.enumerate({4, 0, 2}, &runner);
    const bool ended = runLoopUntil([&] { return !seen.finished.empty(); });
    vorn::logging::Logger::install(nullptr);
    ASSERT_TRUE(ended);
    EXPECT_EQ(seen.ports, (std::vector<std::string>{"ttyACM0 / COM", "FT232R USB UART (ttyUSB0) / COM"}));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "<Info> :FTDI D2XX driver (libcalvix-missing-ftd2xx.so) not installed: no FTDI devices listed.",
                         "<Info> :libusb driver (libcalvix-missing-usb.so) not installed: no libusb devices listed."}));
}

}  // namespace
}  // namespace qvcore
