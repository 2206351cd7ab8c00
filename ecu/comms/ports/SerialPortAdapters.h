#pragma once
// The comms engine's ports over the framework's serial ports: a COM port
// (termios tty) and an FTDI adapter. Each owns one framework port, passes the
// protocol bytes through unframed and turns the framework's CommsError
// flags into EcuError codes. The factories make them from the user's port
// settings.

#include "ecu/comms/engine/CommsFactory.h"
#include "ecu/comms/ports/FtdiPort.h"
#include "ecu/comms/ports/Port.h"
#include "framework/services/ports/SerialPort.h"

#include <memory>
#include <string>

namespace vorncom::comms {

// The EcuError of a framework result; phase is kReceive, kSend or 0 (open).
EcuError convertCommsError(vorn::CommsError flags, EcuError phase);

// What the two adapters share; the framework port is the derived class's.
class SerialPortAdapterBase : public Port {
public:
    ~SerialPortAdapterBase() override;

    EcuError reopen() override;
    EcuError close() override;
    EcuError read(uint8_t* buffer, uint32_t count, uint32_t& received, vorn::PortCanRunChecker& canRun) override;
    EcuError readAppend(std::vector<uint8_t>& bytes, uint32_t count, vorn::PortCanRunChecker& canRun) override;
    EcuError write(const std::vector<uint8_t>& bytes) override;
    EcuError write(const uint8_t* buffer, uint32_t count, uint32_t& written) override;
    void purge() override;
    void drain(uint32_t ms, bool waitQuiet, vorn::PortCanRunChecker& canRun) override;
    void setMonitor(std::shared_ptr<vorn::vcap::Sink> sink) override;
    void setTimeout(uint32_t ms) override;
    uint32_t timeout() const override;
    bool transportChecksData() const override { return false; }
    bool allowsBatching() const override { return false; }
    bool supportsStreaming() const override { return false; }
    int streamWindow() const override { return 0; }
    int baudRate() const override;
    void setBaudRate(int rate) override;
    int maxPacketSize() const override { return 0; }
    void setTraceCategory(int category) override;

    const vorn::SerialPortBase::Settings& settings() const { return m_settings; }

protected:
    explicit SerialPortAdapterBase(const vorn::SerialPortBase::Settings& settings);
    virtual vorn::SerialPortBase& port() = 0;

    vorn::SerialPortBase::Settings m_settings;
    uint32_t m_timeout = 0;
    int m_traceCategory = kTraceDefault;
};

class PortAdapterSerial : public SerialPortAdapterBase {
public:
    PortAdapterSerial(const vorn::String& portName, const vorn::SerialPortBase::Settings& settings);
    ~PortAdapterSerial() override;

    EcuError open() override;
    // The port is among the system's serial ports, or its device path still
    // exists (pseudo-terminals and links are never listed).
    bool isPresent() override;
    std::string typeName() const override { return "COM"; }
    int typeCode() const override { return port_type::kSerial; }

    vorn::SerialPort& serialPort() { return m_port; }

protected:
    vorn::SerialPortBase& port() override { return m_port; }

private:
    vorn::String m_portName;
    vorn::SerialPort m_port;
};

class PortAdapterFtdi : public SerialPortAdapterBase {
public:
    PortAdapterFtdi(const std::string& serialNumber, const vorn::SerialPortBase::Settings& settings);
    ~PortAdapterFtdi() override;

    EcuError open() override;
    // Opens again; the driver is reloaded on the third failure in a row and
    // on every twentieth after that.
    EcuError reopen() override;
    // Received bytes still waiting are dropped first, so that the reply that
    // follows is not mixed with old data.
    EcuError write(const uint8_t* buffer, uint32_t count, uint32_t& written) override;
    EcuError write(const std::vector<uint8_t>& bytes) override;
    bool isPresent() override;
    std::string typeName() const override { return "FTDI"; }
    int typeCode() const override { return port_type::kFtdi; }

    vorn::FtdiPort& ftdiPort() { return m_port; }
    int reopenCountdown() const { return m_countdown; }

protected:
    vorn::SerialPortBase& port() override { return m_port; }

private:
    std::string m_serialNumber;
    vorn::FtdiPort m_port;
    int m_countdown = 2;
};

// Makes a PortAdapterSerial for a COM port at the given rate.
class SerialPortFactory : public CommsFactory {
public:
    SerialPortFactory(const vorn::String& portName, uint32_t baud, double timeoutMultiplier = 1.0);
    int portType() const override { return port_type::kSerial; }
    double timeoutMultiplier() const override { return m_multiplier; }
    vorn::String portName() const override { return m_portName; }
    std::unique_ptr<Port> createPort() override;
    // The record the ports are made with.
    static vorn::SerialPortBase::Settings portSettings(uint32_t baud);
    // Whether the ports pulse RTS; off until set.
    void setPulseRts(bool on) { m_pulseRts = on; }
    bool pulseRts() const { return m_pulseRts; }

private:
    vorn::String m_portName;
    uint32_t m_baud;
    double m_multiplier;
    bool m_pulseRts = false;
};

// Makes a PortAdapterFtdi for the adapter with the given serial number.
class FtdiPortFactory : public CommsFactory {
public:
    FtdiPortFactory(const std::string& serialNumber, uint32_t baud, double timeoutMultiplier = 1.0);
    int portType() const override { return port_type::kFtdi; }
    double timeoutMultiplier() const override { return m_multiplier; }
    vorn::String portName() const override;
    std::unique_ptr<Port> createPort() override;
    static vorn::SerialPortBase::Settings portSettings(uint32_t baud);

private:
    std::string m_serialNumber;
    uint32_t m_baud;
    double m_multiplier;
};

}  // namespace vorncom::comms
