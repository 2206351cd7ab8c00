#pragma once
// The VSB port: a device on the maker's VSB bus, reached as a HID device and
// found by its USB serial number. Its I/O runs on a thread of its own that
// hands what arrives to the port's listeners; a process-wide registry shares
// one port per device among all its users.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/ports/Hid.h"
#include "framework/services/ports/SerialPort.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn {

// VSB interfaces are HID devices of this vendor with product 6.
inline constexpr uint16_t kVsbVendorId = 0x16D0;
inline constexpr uint16_t kVsbProductId = 6;

// Gets every input report the device sends, on the VSB thread.
using VSBListener = std::function<void(const uint8_t* data, std::size_t length)>;

class VSBPort;

// The VSB port's I/O thread. It reads the device's input reports and hands
// them to its listeners; the bus protocol on top belongs to the comms layer.
class VSBThread {
public:
    explicit VSBThread(VSBPort& port);
    VSBThread(const VSBThread&) = delete;
    VSBThread& operator=(const VSBThread&) = delete;
    ~VSBThread();

    void addListener(VSBListener listener);
    // ErrorInvalidSettings for baud 0; otherwise accepted (0).
    CommsError configure(const SerialPortBase::Settings& settings);
    // Opens the enumerator's current device and starts reading; 0 on
    // success, ErrorInvalidPort when the device cannot be opened.
    CommsError open(const HidDeviceEnumerator& device);
    void stop();
    // Whether its device is open.
    bool isRunning() const;

private:
    class Reader;
    void readLoop(const std::atomic<bool>& keepGoing);

    VSBPort& m_port;
    HidOverlappedDevice m_device;
    std::atomic<bool> m_deviceOpen{false};
    mutable std::mutex m_listenersMutex;
    std::vector<VSBListener> m_listeners;
    SerialPortBase::Settings m_settings;
    std::unique_ptr<Reader> m_reader;
};

class VSBPort : public MonitoredPort {
public:
    // 38400 baud, eight data bits, no parity, one stop bit, no flow control,
    // 40 ms + 3 ms per byte, no RTS pulse.
    static SerialPortBase::Settings defaultSettings();

    VSBPort();
    explicit VSBPort(const SerialPortBase::Settings& settings);
    ~VSBPort() override;

    // Opens the VSB device with this serial number: ErrorInvalidSettings
    // for baud 0, ErrorInvalidPort when it is not present, else what the
    // thread reports.
    CommsError open(const String& deviceName);
    void close();
    bool isOpen() const;
    bool isRunning() const;
    // Opens with the name of the last successful open.
    CommsError reopen();
    void addListener(VSBListener listener);
    String deviceName() const;

    // An enumerator on the VSB device with this serial number, or at its end.
    static HidDeviceEnumerator findVsbDevice(const String& serial);
    static HidDeviceEnumerator findVsbDevice(const String& serial, RCPtr<HidDeviceInfoList> devices);
    // The serial numbers of the present VSB devices.
    static std::vector<String> listVsbDevices();
    static std::vector<String> listVsbDevices(RCPtr<HidDeviceInfoList> devices);

private:
    mutable std::mutex m_mutex;
    SerialPortBase::Settings m_settings;
    std::vector<VSBListener> m_listeners;
    String m_deviceName;
    std::unique_ptr<VSBThread> m_thread;
};

// The shared port for a device: the one already registered (reopened when
// its thread stopped), or a new one opened with the default settings. Null,
// with the open's flags, when that fails.
RefCountedGuardedPtr<VSBPort> getVsbPort(const String& deviceName, CommsError& flags);

}  // namespace vorn
