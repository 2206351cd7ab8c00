#pragma once
// Serial ports: the settings every serial-like port shares and the
// synchronous RS-232 port over a tty device.

#include "framework/platform/SerialPortIo.h"
#include "framework/services/ports/PortBase.h"

#include <cstdint>
#include <string>

namespace vorn {

class SerialPortBase : public PortBase {
public:
    enum class DataBits : uint32_t { Five = 0, Six = 1, Seven = 2, Eight = 3 };
    // SpaceNoCheck: space parity whose errors are not reported.
    enum class Parity : uint32_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4, SpaceNoCheck = 5 };
    enum class StopBits : uint32_t { One = 0, OnePointFive = 1, Two = 2 };
    enum class FlowControl : uint32_t { None = 0, Hardware = 1, Software = 2 };

    // Ten 32-bit words, compared and copied as a whole.
    struct Settings {
        uint32_t baud = 0;  // 0 is invalid
        DataBits dataBits = DataBits::Eight;
        Parity parity = Parity::None;
        StopBits stopBits = StopBits::One;
        FlowControl flowControl = FlowControl::None;
        // Read and write time-outs: constant + per byte * bytes.
        uint32_t readTimeoutMs = 40;
        uint32_t readTimeoutPerByteMs = 3;
        uint32_t writeTimeoutMs = 40;
        uint32_t writeTimeoutPerByteMs = 3;
        // Pulse RTS after every write (for adapters that key a transmitter).
        uint32_t pulseRts = 0;

        bool operator==(const Settings&) const = default;
    };

    SerialPortBase();
    explicit SerialPortBase(const Settings& settings) : m_settings(settings) {}

    virtual CommsError configure(const Settings& settings) = 0;
    // 0 clear break, 1 clear DTR, 2 clear RTS, 3 set break, 4 set DTR,
    // 5 set RTS, 6 act as if XOFF was received, 7 as if XON was received.
    virtual CommsError lineControl(uint32_t op) = 0;
    // CTS 0x10, DSR 0x20, RING 0x40, RLSD 0x80; 0 when closed.
    virtual uint32_t modemStatus() = 0;

    // Locked: a changed record is applied to an open device and stored, even
    // when the device refused it.
    void setSettings(const Settings& settings);
    void setTimeoutValue(uint32_t ms);
    Settings settings();

protected:
    Settings m_settings;
};

static_assert(sizeof(SerialPortBase::Settings) == 40);

class SerialPort : public SerialPortBase {
public:
    SerialPort() = default;
    explicit SerialPort(const Settings& settings) : SerialPortBase(settings) {}
    ~SerialPort() override;

    // Opens a device by path (/dev/ttyUSB0) or name (ttyUSB0) with the stored
    // settings. ErrorInvalidSettings for baud 0, ErrorPortInUse when another
    // opener holds the device or access is denied, ErrorInvalidPort when
    // there is no such serial device; the thread's last error has the code.
    CommsError open(const std::string& deviceName);

    bool isOpen() const override;
    CommsError errors() override;
    CommsError status(uint32_t& inputQueued) override;
    void purgeInput() override;
    // On failure received holds the bytes that did arrive; they are in buffer.
    CommsError read(uint8_t* buffer, uint32_t count, uint32_t* received, PortCanRunChecker& canRun) override;
    CommsError write(const uint8_t* buffer, uint32_t count, uint32_t* written) override;
    double charTimeMs() const override;
    CommsError setTimeout(uint32_t ms) override;
    uint32_t timeout() const override;

    CommsError configure(const Settings& settings) override;
    CommsError lineControl(uint32_t op) override;
    uint32_t modemStatus() override;

protected:
    void closeDevice() override;

private:
    uint32_t readTimeoutFor(uint32_t count) const;

    int m_fd = platform::kInvalidSerial;
    uint32_t m_errorMask = 0xFFFFFFFFu;
    bool m_pulseRts = false;
    platform::SerialErrorCounters m_counters;
};

}  // namespace vorn
