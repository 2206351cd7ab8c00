#include "framework/services/ports/VSBPort.h"

#include "framework/services/threads/Thread.h"

namespace vorn {

// How long one read waits, so that stop is noticed soon.
constexpr uint32_t kVsbReadSliceMs = 40;

class VSBThread::Reader : public Thread {
public:
    explicit Reader(VSBThread& owner) : m_owner(owner) {}
    ~Reader() override { stopAndJoin(); }

protected:
    void run() override {
        setName("VSBThread");
        m_keepGoing = true;
        m_owner.readLoop(m_keepGoing);
    }
    void stopRequest() override { m_keepGoing = false; }

private:
    VSBThread& m_owner;
    std::atomic<bool> m_keepGoing{true};
};

VSBThread::VSBThread(VSBPort& port) : m_port(port) {}

VSBThread::~VSBThread() { stop(); }

void VSBThread::addListener(VSBListener listener) {
    std::lock_guard<std::mutex> lock(m_listenersMutex);
    m_listeners.push_back(std::move(listener));
}

CommsError VSBThread::configure(const SerialPortBase::Settings& settings) {
    if (settings.baud == 0) return ErrorInvalidSettings;
    m_settings = settings;
    return ErrorNone;
}

CommsError VSBThread::open(const HidDeviceEnumerator& device) {
    stop();
    if (m_device.open(device) != HidOk) return ErrorInvalidPort;
    m_deviceOpen = true;
    m_reader = std::make_unique<Reader>(*this);
    m_reader->start();
    return ErrorNone;
}

void VSBThread::stop() {
    m_reader.reset();  // stops and joins
    m_device.close();
    m_deviceOpen = false;
}

bool VSBThread::isRunning() const { return m_deviceOpen; }

void VSBThread::readLoop(const std::atomic<bool>& keepGoing) {
    std::vector<uint8_t> report;
    while (keepGoing) {
        const HidResult result = m_device.readReport(report, kVsbReadSliceMs);
        if (result == HidTimeout) continue;
        if (result != HidOk) {
            // The device went away: the registry reopens the port on next use.
            m_port.traceEvent(ErrorIo);
            m_deviceOpen = false;
            return;
        }
        m_port.traceData(MonitoredPort::Receive, report.data(), report.size(), 0);
        std::vector<VSBListener> listeners;
        {
            std::lock_guard<std::mutex> lock(m_listenersMutex);
            listeners = m_listeners;
        }
        for (const VSBListener& listener : listeners) listener(report.data(), report.size());
    }
}

SerialPortBase::Settings VSBPort::defaultSettings() {
    SerialPortBase::Settings settings;
    settings.baud = 38400;
    return settings;
}

VSBPort::VSBPort() : m_settings(defaultSettings()) {}

VSBPort::VSBPort(const SerialPortBase::Settings& settings) : m_settings(settings) {}

VSBPort::~VSBPort() { close(); }

CommsError VSBPort::open(const String& deviceName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_thread.reset();
    if (m_settings.baud == 0) return ErrorInvalidSettings;
    const HidDeviceEnumerator device = findVsbDevice(deviceName);
    if (!device.isValid()) return ErrorInvalidPort;
    auto thread = std::make_unique<VSBThread>(*this);
    for (const VSBListener& listener : m_listeners) thread->addListener(listener);
    CommsError flags = thread->configure(m_settings);
    if (flags != ErrorNone) return flags;
    flags = thread->open(device);
    if (flags != ErrorNone) return flags;
    m_thread = std::move(thread);
    m_deviceName = deviceName;
    return ErrorNone;
}

void VSBPort::close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_thread.reset();
}

bool VSBPort::isOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread != nullptr;
}

bool VSBPort::isRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread && m_thread->isRunning();
}

CommsError VSBPort::reopen() {
    String name;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        name = m_deviceName;
    }
    return open(name);
}

void VSBPort::addListener(VSBListener listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.push_back(listener);
    if (m_thread) m_thread->addListener(std::move(listener));
}

String VSBPort::deviceName() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deviceName;
}

HidDeviceEnumerator VSBPort::findVsbDevice(const String& serial) {
    return findVsbDevice(serial, RCPtr<HidDeviceInfoList>(new HidDeviceInfoList));
}

HidDeviceEnumerator VSBPort::findVsbDevice(const String& serial, RCPtr<HidDeviceInfoList> devices) {
    HidDeviceEnumerator enumerator(kVsbVendorId, kVsbProductId, std::move(devices));
    while (enumerator.next())
        if (enumerator.serialNumber() == serial) break;
    return enumerator;
}

std::vector<String> VSBPort::listVsbDevices() { return listVsbDevices(RCPtr<HidDeviceInfoList>(new HidDeviceInfoList)); }

std::vector<String> VSBPort::listVsbDevices(RCPtr<HidDeviceInfoList> devices) {
    std::vector<String> serials;
    HidDeviceEnumerator enumerator(kVsbVendorId, kVsbProductId, std::move(devices));
    while (enumerator.next()) serials.push_back(enumerator.serialNumber());
    return serials;
}

namespace {

struct VsbRegistry {
    std::mutex mutex;
    std::vector<RefCountedGuardedPtr<VSBPort>> ports;

    // Entries that only the registry still holds.
    void dropUnused() {
        std::erase_if(ports, [](const RefCountedGuardedPtr<VSBPort>& port) {
            return !port || port->refCount() <= 1;
        });
    }
};

VsbRegistry& registry() {
    static VsbRegistry* instance = new VsbRegistry;  // outlives every user at exit
    return *instance;
}

}  // namespace

RefCountedGuardedPtr<VSBPort> getVsbPort(const String& deviceName, CommsError& flags) {
    VsbRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    flags = ErrorNone;
    // A port that only the registry still holds is closed and replaced.
    r.dropUnused();
    RefCountedGuardedPtr<VSBPort> found;
    for (const auto& port : r.ports)
        if (port->deviceName() == deviceName) {
            found = port;
            break;
        }
    if (!found) {
        RefCountedGuardedPtr<VSBPort> port(new VSBPort);
        flags = port->open(deviceName);
        if (flags != ErrorNone) return {};
        r.ports.push_back(port);
        return port;
    }
    if (!found->isRunning()) flags = found->reopen();
    return found;
}

}  // namespace vorn
