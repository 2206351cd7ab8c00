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
#include <atomic>
#include <condition_variable>
#include <deque>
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

// One turn or button change of a rotary encoder on the device.
struct VSBRotaryEncoder {
    VSBPort* owner = nullptr;
    int index = 0;
    int delta = 0;   // signed steps
    int button = 0;  // 1 while pressed
    uint64_t timeUs = 0;
};
using VSBEncoderCallback = std::function<void(const VSBRotaryEncoder&)>;

// Status bits of the VSB thread's operations.
namespace vsb_status {
inline constexpr uint32_t kNotOpen = 0x10000000;
inline constexpr uint32_t kFailed = 0x40000000;
inline constexpr uint32_t kTimeout = 0x1000000;
inline constexpr uint32_t kShort = 0x80000000;
inline constexpr uint32_t kSettings = 0x4000000;
inline constexpr uint32_t kClosed = 0x40800000;  // added to requests a close releases
}  // namespace vsb_status

// Report kinds at offset 1 of every report.
namespace vsb_kind {
inline constexpr uint8_t kBoot = 0;
inline constexpr uint8_t kCommand = 1;
inline constexpr uint8_t kSerial = 3;
inline constexpr uint8_t kInput = 5;
inline constexpr uint8_t kAny = 255;
}  // namespace vsb_kind

// The device's serial-bus divisor code for a baud rate; -1 for rates it
// cannot run.
int vsbBaudDivisor(uint32_t baud);
// A HID open or transfer result as a VSB status word.
uint32_t vsbStatusOfHid(HidResult result);

// The report I/O of a VSB device. The thread reads with a short time-out
// so that queued writes go out promptly (the stand-in for overlapped I/O).
class VSBDeviceIo {
public:
    virtual ~VSBDeviceIo() = default;
    virtual HidResult open(const String& path) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual uint32_t inputReportLength() const = 0;
    virtual uint32_t outputReportLength() const = 0;
    virtual void flushInput() = 0;
    virtual HidResult readReport(std::vector<uint8_t>& report, uint32_t timeoutMs) = 0;
    virtual HidResult writeReport(const std::vector<uint8_t>& report) = 0;
};

// The device through the system's HID layer.
std::unique_ptr<VSBDeviceIo> makeHidVsbDevice();

// The VSB port's I/O thread: writes queued requests' reports, reads the
// device's reports, hands them to listeners, matches replies to waiting
// requests, turns input-state reports into encoder events, and performs the
// open handshake (restarting a device found in its boot mode).
class VSBThread {
public:
    explicit VSBThread(VSBPort& port, std::unique_ptr<VSBDeviceIo> device = makeHidVsbDevice());
    VSBThread(const VSBThread&) = delete;
    VSBThread& operator=(const VSBThread&) = delete;
    ~VSBThread();

    void addListener(VSBListener listener);
    void setEncoderCallback(VSBEncoderCallback callback);
    // Stores the settings: kSettings for a baud rate without a divisor; on
    // a running device also sends the baud command and returns its reply's
    // status.
    uint32_t setSerialSettings(const SerialPortBase::Settings& settings);
    // The old name of setSerialSettings for a thread not yet open.
    CommsError configure(const SerialPortBase::Settings& settings);
    // Opens the device, starts the thread and runs the handshake; 0 or the
    // status bits of what failed (the device is then closed).
    uint32_t open(const String& devicePath);
    CommsError open(const HidDeviceEnumerator& device);
    // Stops the thread, closes the device and releases every waiting
    // caller with kClosed.
    void close();
    void stop() { close(); }
    bool isOpen() const;
    bool isRunning() const;
    String devicePath() const;

    // Queues the reports of one message and waits until they are written
    // (at most 5 s).
    uint32_t send(uint8_t kind, const uint8_t* data, std::size_t length);
    // Waits for a report of that kind (kAny: any but input state) and
    // copies up to length payload bytes; kShort when fewer came.
    uint32_t readReply(uint8_t kind, uint8_t* buffer, std::size_t length, uint8_t* kindReceived,
                       std::size_t* lengthReceived);

private:
    class Reader;
    struct Request;
    void readLoop(const std::atomic<bool>& keepGoing);
    void dispatchLocked();
    void releaseAllLocked(uint32_t status);
    void startThread();
    void stopThread();
    uint32_t handshake(const String& path);
    uint32_t sendBaudCommand();

    VSBPort& m_port;
    std::unique_ptr<VSBDeviceIo> m_device;
    std::atomic<bool> m_deviceOpen{false};
    mutable std::mutex m_listenersMutex;
    std::vector<VSBListener> m_listeners;
    SerialPortBase::Settings m_settings;
    std::unique_ptr<Reader> m_reader;

    mutable std::mutex m_lock;
    std::condition_variable m_sendDone;
    std::condition_variable m_replyDone;
    std::deque<std::shared_ptr<Request>> m_pending;
    std::deque<std::shared_ptr<Request>> m_waiting;
    std::deque<std::vector<uint8_t>> m_received;
    VSBEncoderCallback m_encoderCallback;
    std::vector<uint8_t> m_encoderStates;
    String m_devicePath;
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
    // Encoder events of the device, on the VSB thread.
    void setEncoderCallback(VSBEncoderCallback callback);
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
    VSBEncoderCallback m_encoderCallback;
    String m_deviceName;
    std::unique_ptr<VSBThread> m_thread;
};

// The shared port for a device: the one already registered (reopened when
// its thread stopped), or a new one opened with the default settings. Null,
// with the open's flags, when that fails.
RefCountedGuardedPtr<VSBPort> getVsbPort(const String& deviceName, CommsError& flags);

}  // namespace vorn
