#pragma once
// A serial port on an FTDI USB adapter, driven through the vendor's D2XX
// library (libftd2xx.so, loaded on first use) instead of a tty device. It
// answers like the framework's serial port, so the comms engine's adapter
// and the Zeravid CAN port treat it as any serial byte pipe. Results are
// CommsError flags; nothing throws.

#include "framework/services/ports/SerialPort.h"

#include <cstdint>
#include <string>

namespace vorn {

class FtdiPort : public SerialPortBase {
public:
    FtdiPort() = default;
    explicit FtdiPort(const Settings& settings) : SerialPortBase(settings) {}
    ~FtdiPort() override;

    // Opens the device at that position of the device list
    // (enumerateFtdiDevices) and configures it with the stored settings.
    CommsError open(uint32_t deviceIndex);
    CommsError openBySerial(const std::string& serialNumber);

    bool isOpen() const override;
    CommsError errors() override;
    CommsError status(uint32_t& inputQueued) override;
    void purgeInput() override;
    // Waits up to the read time-out given to the driver; the predicate is
    // not asked. A short read hands over what came and empties the queue.
    CommsError read(uint8_t* buffer, uint32_t count, uint32_t* received, PortCanRunChecker& canRun) override;
    CommsError write(const uint8_t* buffer, uint32_t count, uint32_t* written) override;
    double charTimeMs() const override;
    CommsError setTimeout(uint32_t ms) override;
    uint32_t timeout() const override;

    CommsError configure(const Settings& settings) override;
    CommsError lineControl(uint32_t op) override;
    uint32_t modemStatus() override;

    // Bytes waiting in the driver's receive queue; 0 when closed.
    uint32_t receiveQueueCount();
    // Whether the open device still answers the driver.
    bool isDevicePresent();
    // Asks the driver to reload for this adapter's USB ids, when the ids
    // were read at open and the library offers the call.
    void reloadDriver();

    uint16_t vendorId() const { return m_vendorId; }
    uint16_t productId() const { return m_productId; }

protected:
    void closeDevice() override;

private:
    template <class OpenCall>
    CommsError openWith(OpenCall&& call);

    void* m_handle = nullptr;
    bool m_open = false;
    bool m_pulseRts = false;
    uint16_t m_vendorId = 0;
    uint16_t m_productId = 0;
};

}  // namespace vorn
