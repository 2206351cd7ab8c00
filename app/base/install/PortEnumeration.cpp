#include "app/base/install/PortEnumeration.h"

#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/TextConversion.h"
#include "framework/platform/DynamicLibrary.h"
#include "framework/platform/HidDevices.h"
#include "framework/services/ports/VSBPort.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace qvcore {

using vorn::String;

namespace {

// Whether the library is on this machine: loaded and freed again at once.
bool libraryPresent(const char* fileName) {
    void* handle = vorn::platform::loadLibrary(fileName);
    if (!handle) return false;
    vorn::platform::freeLibrary(handle);
    return true;
}

// A driver that is not installed lists no device; the log says why.
void reportMissing(const char* driver, const char* fileName, const char* kind) {
    vorn::logging::info(
        String("%1 (%2) not installed: no %3 devices listed.").arg(driver).arg(vorn::fromNativePath(fileName)).arg(kind));
}

bool hasZeravidCanText(const String& description) {
    return description.indexOf(String("Zeravid")) >= 0 && description.indexOf(String("CAN")) >= 0;
}

std::mutex g_runnerLock;
vorn::RunnableThread* g_sharedRunner = nullptr;
std::shared_ptr<const PortDeviceSources> g_defaultSources;

}  // namespace

std::vector<HidProduct> listVornHidProducts() {
    std::vector<vorn::platform::HidDeviceRecord> devices;
    std::vector<HidProduct> products;
    if (!vorn::platform::listHidDevices(devices)) return products;
    for (const vorn::platform::HidDeviceRecord& device : devices) {
        if (device.vendorId != vorn::kVornUsbVendorId) continue;
        vorn::platform::HidHandle* handle = vorn::platform::hidOpen(device.path);
        if (!handle) continue;
        std::wstring product;
        const bool read = vorn::platform::hidProductString(handle, product, 127);
        vorn::platform::hidClose(handle);
        if (read) products.push_back({product, vorn::fromNativePath(device.path).ToStdWstring()});
    }
    return products;
}

std::shared_ptr<const PortDeviceSources> systemPortSources(const vorn::platform::SerialDeviceRoots& roots,
                                                           const PortDriverLibraries& libraries) {
    auto sources = std::make_shared<PortDeviceSources>();
    sources->ftdi = [file = libraries.ftdi] {
        if (!libraryPresent(file.c_str())) {
            reportMissing("FTDI D2XX driver", file.c_str(), "FTDI");
            return std::vector<vorn::FtdiDeviceInfo>();
        }
        try {
            return vorn::enumerateFtdiDevices();
        } catch (const vorn::Exception& e) {
            vorn::logging::warning(e.message());
            return std::vector<vorn::FtdiDeviceInfo>();
        }
    };
    sources->com = [roots] {
        std::vector<vorn::platform::SerialDevice> ports;
        if (!vorn::platform::listSerialDevices(ports, roots)) ports.clear();
        return ports;
    };
    sources->hid = [] { return listVornHidProducts(); };
    sources->libUsb = [file = libraries.libUsb] {
        if (!libraryPresent(file.c_str())) {
            reportMissing("libusb driver", file.c_str(), "libusb");
            return std::vector<vorn::LibUsbDevice>();
        }
        try {
            return vorn::listLibUsbDevices(file.c_str());
        } catch (const vorn::Exception& e) {
            vorn::logging::warning(e.message());
            return std::vector<vorn::LibUsbDevice>();
        }
    };
    sources->vsb = [] { return vorn::VSBPort::listVsbDevices(); };
    sources->pcan = [] { return vorn::listPcanChannels(); };
    sources->kvaser = [] { return vorn::listKvaserChannels(); };
    sources->vector = [] { return vorn::listVectorChannels(); };
    sources->zeravid = [] { return vorn::listZeravidAdapters(); };
    return sources;
}

std::shared_ptr<const PortDeviceSources> defaultPortSources() {
    {
        std::lock_guard<std::mutex> lock(g_runnerLock);
        if (g_defaultSources) return g_defaultSources;
    }
    return systemPortSources();
}

void setDefaultPortSources(std::shared_ptr<const PortDeviceSources> sources) {
    std::lock_guard<std::mutex> lock(g_runnerLock);
    g_defaultSources = std::move(sources);
}

// ---- the port list's listener ----

PortInfoEnumListener::PortInfoEnumListener()
    : m_portFound(std::make_shared<PortFoundSignal>()), m_finished(std::make_shared<FinishedSignal>()) {}

PortInfoEnumListener::~PortInfoEnumListener() {
    // The last reference may go on the worker: the signals, and the slots
    // that hold GUI objects, are released on the GUI thread.
    try {
        vorn::postDelegate([keep = std::move(m_portFound)] { (void)keep; });
        vorn::postDelegate([keep = std::move(m_finished)] { (void)keep; });
    } catch (...) {
        // Without a delegate server (the process is ending) they go here.
    }
}

void PortInfoEnumListener::post(PortInfoPtr port) {
    std::weak_ptr<PortFoundSignal> signal = m_portFound;
    vorn::postDelegate([signal, port] {
        if (auto found = signal.lock()) (*found)(port);
    });
}

// The friendly name is the USB product text followed by the kernel name, as
// the system's own names carry the port ("USB Serial Port (COM3)"): two
// adapters of one make stay apart.
void PortInfoEnumListener::onComPort(const vorn::platform::SerialDevice& port) {
    const String name = vorn::DecodeString(port.name, 65001);
    const String product = vorn::DecodeString(port.description, 65001);
    post(new PortInfoCOM(name, product.isEmpty() ? String() : String("%1 (%2)").arg(product).arg(name)));
}

void PortInfoEnumListener::onLibUsbDevice(const vorn::LibUsbDevice& device) { post(new PortInfoLibUsb(device)); }
void PortInfoEnumListener::onVsbDevice(const String& serial) { post(new PortInfoVSB(serial)); }
void PortInfoEnumListener::onFtdiDevice(const vorn::FtdiDeviceInfo& device) { post(new PortInfoFTDI(device)); }
void PortInfoEnumListener::onHidDevice(const std::wstring& product, const std::wstring& path) {
    post(new PortInfoHID(product, path));
}
void PortInfoEnumListener::onPcanChannel(const vorn::PcanChannel& channel) { post(new PortInfoPCAN(channel)); }
void PortInfoEnumListener::onZeravidDevice(const vorn::ZeravidAdapter& adapter) {
    post(new PortInfoZeravidCAN(adapter));
}
void PortInfoEnumListener::onKvaserChannel(const vorn::KvaserChannel& channel) {
    post(new PortInfoKvaserCAN(channel));
}
void PortInfoEnumListener::onVectorChannel(const vorn::VectorChannel& channel) {
    post(new PortInfoVectorCAN(channel));
}

void PortInfoEnumListener::onFinished(bool cancelled) {
    std::weak_ptr<FinishedSignal> signal = m_finished;
    vorn::postDelegate([signal, cancelled] {
        if (auto finished = signal.lock()) (*finished)(cancelled);
    });
}

// ---- the request ----

PortEnumRequest::PortEnumRequest(vorn::RCPtr<PortEnumListener> listener, std::vector<int> kinds,
                                 vorn::RCPtr<vorn::Cancellation> token,
                                 std::shared_ptr<const PortDeviceSources> sources)
    : m_token(std::move(token)),
      m_listener(std::move(listener)),
      m_kinds(std::move(kinds)),
      m_sources(std::move(sources)) {
    deleteAfterRun = true;
}

void PortEnumRequest::run() {
    for (int kind : kPortEnumerationOrder) {
        if (m_token->isCancelled()) break;
        if (std::find(m_kinds.begin(), m_kinds.end(), kind) == m_kinds.end()) continue;
        enumerateKind(kind);
    }
    m_listener->onFinished(m_token->isCancelled());
}

// Each entry goes to the listener in list order; the token is looked at
// after every entry. False when it stopped the walk.
bool PortEnumRequest::enumerateKind(int kind) {
    const PortDeviceSources& s = *m_sources;
    auto each = [this](const auto& source, auto report) {
        if (!source) return true;
        for (const auto& entry : source()) {
            report(entry);
            if (m_token->isCancelled()) return false;
        }
        return true;
    };
    PortEnumListener& l = *m_listener;
    switch (kind) {
    case 4: {
        if (!s.ftdi) return true;
        std::vector<vorn::FtdiDeviceInfo> devices = s.ftdi();
        // Zeravid's CAN adapters are FTDI devices too; they are listed as CAN.
        std::erase_if(devices, [](const vorn::FtdiDeviceInfo& d) { return hasZeravidCanText(d.description); });
        for (const vorn::FtdiDeviceInfo& device : devices) {
            l.onFtdiDevice(device);
            if (m_token->isCancelled()) return false;
        }
        return true;
    }
    case 0: return each(s.com, [&l](const vorn::platform::SerialDevice& d) { l.onComPort(d); });
    case 5:
        if (!s.hid) return true;
        for (const HidProduct& device : s.hid()) {
            if (device.product.find(kHidProductMarker) == std::wstring::npos) continue;
            l.onHidDevice(device.product, device.path);
            if (m_token->isCancelled()) return false;
        }
        return true;
    case 2: return each(s.libUsb, [&l](const vorn::LibUsbDevice& d) { l.onLibUsbDevice(d); });
    case 1: return each(s.vsb, [&l](const String& serial) { l.onVsbDevice(serial); });
    case 6: return each(s.pcan, [&l](const vorn::PcanChannel& c) { l.onPcanChannel(c); });
    case 11: return each(s.kvaser, [&l](const vorn::KvaserChannel& c) { l.onKvaserChannel(c); });
    case 15: return each(s.vector, [&l](const vorn::VectorChannel& c) { l.onVectorChannel(c); });
    case 8: return each(s.zeravid, [&l](const vorn::ZeravidAdapter& a) { l.onZeravidDevice(a); });
    default: return true;
    }
}

// ---- the shared runner ----

vorn::RunnableThread& sharedPortRunner() {
    std::lock_guard<std::mutex> lock(g_runnerLock);
    if (g_sharedRunner) return *g_sharedRunner;
    static vorn::RunnableThread* own = [] {
        static vorn::RunnableThread thread;
        thread.start();
        return &thread;
    }();
    return *own;
}

void setSharedPortRunner(vorn::RunnableThread* runner) {
    std::lock_guard<std::mutex> lock(g_runnerLock);
    g_sharedRunner = runner;
}

// ---- the enumerator ----

PortEnumerator::PortEnumerator(std::shared_ptr<const PortDeviceSources> sources)
    : m_listener(new PortInfoEnumListener), m_sources(std::move(sources)) {}

PortEnumerator::~PortEnumerator() { cancel(); }

void PortEnumerator::cancel() {
    if (m_token) m_token->cancel();
}

void PortEnumerator::enumerate(const std::vector<int>& kinds, vorn::RunnableThread* runner) {
    cancel();
    m_token = new vorn::Cancellation;
    vorn::RunnableThread& target = runner ? *runner : sharedPortRunner();
    auto* request = new PortEnumRequest(vorn::RCPtr<PortEnumListener>(m_listener.get()), kinds, m_token,
                                        m_sources ? m_sources : defaultPortSources());
    try {
        target.enqueue(request);
    } catch (...) {
        delete request;
        throw;
    }
}

}  // namespace qvcore
