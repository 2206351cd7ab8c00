#pragma once
// Finding the ports off the GUI thread. A request runs on a runnable thread,
// walks the port kinds asked for in a fixed order and hands each device to a
// listener; the listener of the port list turns each into a PortInfo and
// posts it to the GUI thread, where its signals are emitted. Posted work
// holds the signals weakly, so a list that has gone is never reached.
//
// Where the devices come from is a set of functions, so that tests and the
// headless checks give their own devices; the default set asks the drivers.

#include "app/base/install/PortInfo.h"
#include "framework/core/Cancellation.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/platform/SerialDevices.h"
#include "framework/services/threads/RunnableThread.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qvcore {

// The kinds in the order a request walks them; codes not here are ignored.
inline constexpr int kPortEnumerationOrder[] = {4, 0, 5, 2, 1, 6, 11, 15, 8};

// The marker in the product string of the maker's HID interfaces.
inline constexpr const wchar_t* kHidProductMarker = L"[QV]";

struct HidProduct {
    std::wstring product;
    std::wstring path;
};

// Each function lists the present devices of one kind. An empty function,
// a missing driver or a failing list gives no device.
struct PortDeviceSources {
    std::function<std::vector<vorn::FtdiDeviceInfo>()> ftdi;
    std::function<std::vector<vorn::platform::SerialDevice>()> com;
    // The maker's HID devices that could be opened, with their product
    // strings; the marker test is the request's.
    std::function<std::vector<HidProduct>()> hid;
    std::function<std::vector<vorn::LibUsbDevice>()> libUsb;
    std::function<std::vector<vorn::String>()> vsb;
    std::function<std::vector<vorn::PcanChannel>()> pcan;
    std::function<std::vector<vorn::KvaserChannel>()> kvaser;
    std::function<std::vector<vorn::VectorChannel>()> vector;
    std::function<std::vector<vorn::ZeravidAdapter>()> zeravid;
};

// The driver libraries loaded on demand, by file name.
struct PortDriverLibraries {
    std::string ftdi = vorn::kFtdiLibrary;
    std::string libUsb = vorn::kLibUsbLibrary;
};

// The drivers' lists; serial ports come from sysfs below roots. The FTDI
// and libusb libraries are loaded to see whether they are there first; one
// that does not load lists nothing and the log says so.
std::shared_ptr<const PortDeviceSources> systemPortSources(const vorn::platform::SerialDeviceRoots& roots = {},
                                                           const PortDriverLibraries& libraries = {});

// What enumerators without sources of their own list: the system's
// devices, unless another set is given (the tests' machines). null returns
// to the system's.
std::shared_ptr<const PortDeviceSources> defaultPortSources();
void setDefaultPortSources(std::shared_ptr<const PortDeviceSources> sources);

// The maker's HID devices (vendor kVornUsbVendorId) that open, each opened
// and closed again before the next, with their product strings.
std::vector<HidProduct> listVornHidProducts();

// What an enumeration reports, called on the worker thread.
class PortEnumListener : public vorn::RCObject {
public:
    virtual void onComPort(const vorn::platform::SerialDevice& port) = 0;
    virtual void onLibUsbDevice(const vorn::LibUsbDevice& device) = 0;
    virtual void onVsbDevice(const vorn::String& serial) = 0;
    virtual void onFtdiDevice(const vorn::FtdiDeviceInfo& device) = 0;
    virtual void onHidDevice(const std::wstring& product, const std::wstring& path) = 0;
    virtual void onPcanChannel(const vorn::PcanChannel& channel) = 0;
    virtual void onZeravidDevice(const vorn::ZeravidAdapter& adapter) = 0;
    virtual void onKvaserChannel(const vorn::KvaserChannel& channel) = 0;
    virtual void onVectorChannel(const vorn::VectorChannel& channel) = 0;
    virtual void onFinished(bool cancelled) = 0;
};

// Posts every port and the end to the GUI thread as signals. May be
// destroyed on the worker: its destructor hands the signals to the GUI
// thread, where they and their slots are released.
class PortInfoEnumListener : public PortEnumListener {
public:
    using PortFoundSignal = vorn::Signal1<PortInfoPtr>;
    using FinishedSignal = vorn::Signal1<bool>;

    PortInfoEnumListener();
    ~PortInfoEnumListener() override;

    void onComPort(const vorn::platform::SerialDevice& port) override;
    void onLibUsbDevice(const vorn::LibUsbDevice& device) override;
    void onVsbDevice(const vorn::String& serial) override;
    void onFtdiDevice(const vorn::FtdiDeviceInfo& device) override;
    void onHidDevice(const std::wstring& product, const std::wstring& path) override;
    void onPcanChannel(const vorn::PcanChannel& channel) override;
    void onZeravidDevice(const vorn::ZeravidAdapter& adapter) override;
    void onKvaserChannel(const vorn::KvaserChannel& channel) override;
    void onVectorChannel(const vorn::VectorChannel& channel) override;
    void onFinished(bool cancelled) override;

    // Connect on the GUI thread only.
    const PortFoundSignal& portFound() const { return *m_portFound; }
    const FinishedSignal& finished() const { return *m_finished; }

private:
    void post(PortInfoPtr port);

    std::shared_ptr<PortFoundSignal> m_portFound;
    std::shared_ptr<FinishedSignal> m_finished;
};

// One enumeration: the listener, the kinds asked for and the token.
class PortEnumRequest : public vorn::Runnable {
public:
    PortEnumRequest(vorn::RCPtr<PortEnumListener> listener, std::vector<int> kinds,
                    vorn::RCPtr<vorn::Cancellation> token, std::shared_ptr<const PortDeviceSources> sources);

    // Walks the kinds, then reports the end with whether it was cancelled.
    void run() override;

private:
    bool enumerateKind(int kind);

    vorn::RCPtr<vorn::Cancellation> m_token;
    vorn::RCPtr<PortEnumListener> m_listener;
    std::vector<int> m_kinds;
    std::shared_ptr<const PortDeviceSources> m_sources;
};

// The runner of enumerations that name none: the application's when one
// has been set, else a thread of this library made on first use.
vorn::RunnableThread& sharedPortRunner();
// Not owned; null returns to the library's own thread.
void setSharedPortRunner(vorn::RunnableThread* runner);

// The port list's handle on its enumerations: its listener and the token of
// the request running now. GUI thread.
class PortEnumerator {
public:
    explicit PortEnumerator(std::shared_ptr<const PortDeviceSources> sources = nullptr);
    ~PortEnumerator();
    PortEnumerator(const PortEnumerator&) = delete;
    PortEnumerator& operator=(const PortEnumerator&) = delete;

    PortInfoEnumListener& listener() { return *m_listener; }
    // Marks the running request cancelled; its end is still reported.
    void cancel();
    // Cancels the running request and queues a new one; returns at once.
    void enumerate(const std::vector<int>& kinds, vorn::RunnableThread* runner = nullptr);

    // null: the default sources.
    void setSources(std::shared_ptr<const PortDeviceSources> sources) { m_sources = std::move(sources); }

private:
    vorn::RCPtr<PortInfoEnumListener> m_listener;
    vorn::RCPtr<vorn::Cancellation> m_token;
    std::shared_ptr<const PortDeviceSources> m_sources;
};

}  // namespace qvcore
