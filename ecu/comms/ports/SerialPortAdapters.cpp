#include "ecu/comms/ports/SerialPortAdapters.h"

#include "framework/core/TextConversion.h"
#include "framework/services/ports/PortEnum.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace vorncom::comms {

EcuError convertCommsError(vorn::CommsError flags, EcuError phase) {
    const uint32_t f = flags;
    if (f == 0) return ecu_error::kSuccess;
    EcuError result = phase;
    if (f & (0x1u | 0x2u | 0x100u)) result |= ecu_error::kOverrun;
    if (f & 0x4u) result |= ecu_error::kParity;
    if (f & 0x8u) result |= ecu_error::kFraming;
    if (f & 0x10u) result |= ecu_error::kBreak;
    if (f & 0x400u) result |= ecu_error::kIo;
    if (f & 0x8000u) result |= ecu_error::kMode;
    if (f & 0x01000000u) result |= ecu_error::kTimeout;
    if (f & 0x80000000u) result |= ecu_error::kPartialRead;
    if (f & 0x40000000u) result |= ecu_error::kUnspecified;
    // The port's own verdicts replace the details, in this order.
    if (f & 0x02000000u) result = 3;
    if (f & (0x04000000u | 0x08000000u)) result = (result & 0xFCu) | 3;
    if (f & 0x10000000u) result = (result & 0xFDu) | 2;
    if (f & 0x20000000u) result = (result & 0xFBu) | 4;
    return result;
}

// ---- shared ----

SerialPortAdapterBase::SerialPortAdapterBase(const vorn::SerialPortBase::Settings& settings)
    : m_settings(settings), m_timeout(settings.readTimeoutMs) {}

SerialPortAdapterBase::~SerialPortAdapterBase() = default;

EcuError SerialPortAdapterBase::reopen() { return open(); }

EcuError SerialPortAdapterBase::close() {
    port().close();
    return ecu_error::kSuccess;
}

EcuError SerialPortAdapterBase::read(uint8_t* buffer, uint32_t count, uint32_t& received,
                                     vorn::PortCanRunChecker& canRun) {
    received = 0;
    return convertCommsError(port().readLocked(buffer, count, &received, canRun), ecu_error::kReceive);
}

EcuError SerialPortAdapterBase::readAppend(std::vector<uint8_t>& bytes, uint32_t count,
                                           vorn::PortCanRunChecker& canRun) {
    return convertCommsError(port().readAppendLocked(bytes, count, canRun), ecu_error::kReceive);
}

EcuError SerialPortAdapterBase::write(const std::vector<uint8_t>& bytes) {
    uint32_t written = 0;
    return write(bytes.data(), uint32_t(bytes.size()), written);
}

EcuError SerialPortAdapterBase::write(const uint8_t* buffer, uint32_t count, uint32_t& written) {
    written = 0;
    return convertCommsError(port().writeLocked(buffer, count, &written), ecu_error::kSend);
}

void SerialPortAdapterBase::purge() { port().purge(); }

void SerialPortAdapterBase::drain(uint32_t, bool waitQuiet, vorn::PortCanRunChecker& canRun) {
    port().purge();
    if (waitQuiet) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        uint32_t queued = 0;
        port().status(queued);
        if (canRun.canRun() && queued > 0) port().purge();
    } else {
        port().purge();
    }
}

void SerialPortAdapterBase::setMonitor(std::shared_ptr<vorn::vcap::Sink> sink) { port().setSink(std::move(sink)); }

void SerialPortAdapterBase::setTimeout(uint32_t ms) {
    m_timeout = ms;
    m_settings.readTimeoutMs = ms;
    port().setTimeoutValue(ms);
}

uint32_t SerialPortAdapterBase::timeout() const { return m_timeout; }

int SerialPortAdapterBase::baudRate() const { return int(m_settings.baud); }

void SerialPortAdapterBase::setBaudRate(int rate) {
    m_settings.baud = uint32_t(rate);
    port().setSettings(m_settings);
}

void SerialPortAdapterBase::setTraceCategory(int category) {
    m_traceCategory = category;
    port().setPayloadFormat(uint16_t(category));
}

// ---- COM port ----

PortAdapterSerial::PortAdapterSerial(const vorn::String& portName, const vorn::SerialPortBase::Settings& settings)
    : SerialPortAdapterBase(settings), m_portName(portName), m_port(settings) {
    m_port.setPayloadFormat(uint16_t(m_traceCategory));
}

PortAdapterSerial::~PortAdapterSerial() { m_port.close(); }

EcuError PortAdapterSerial::open() {
    m_port.setSettings(m_settings);
    return convertCommsError(m_port.open(vorn::toUtf8(m_portName)), 0);
}

bool PortAdapterSerial::isPresent() {
    const std::string name = vorn::toUtf8(m_portName);
    try {
        for (const vorn::SerialEnum::PortEntry& entry : vorn::SerialEnum::enumerate()) {
            const std::string path = vorn::toUtf8(entry.path);
            if (path == name || std::filesystem::path(path).filename() == name) return true;
        }
    } catch (const vorn::SerialEnumException&) {
        // No list: the device path below still answers.
    }
    std::error_code error;
    return name.find('/') != std::string::npos && std::filesystem::exists(name, error);
}

// ---- FTDI ----

PortAdapterFtdi::PortAdapterFtdi(const std::string& serialNumber, const vorn::SerialPortBase::Settings& settings)
    : SerialPortAdapterBase(settings), m_serialNumber(serialNumber), m_port(settings) {
    m_port.setPayloadFormat(uint16_t(m_traceCategory));
}

PortAdapterFtdi::~PortAdapterFtdi() { m_port.close(); }

EcuError PortAdapterFtdi::open() {
    std::vector<vorn::FtdiDeviceInfo> devices;
    try {
        devices = vorn::enumerateFtdiDevices();
    } catch (const vorn::FtdiEnumException&) {
        return 2;
    }
    for (const vorn::FtdiDeviceInfo& device : devices) {
        if (device.serialNumber != m_serialNumber) continue;
        m_port.setSettings(m_settings);
        return convertCommsError(m_port.open(device.index), 0);
    }
    return 2;
}

EcuError PortAdapterFtdi::reopen() {
    const EcuError result = open();
    if (result == ecu_error::kSuccess) {
        m_countdown = 2;
        return result;
    }
    if (m_countdown == 0) {
        m_port.reloadDriver();
        m_countdown = 20;
    }
    --m_countdown;
    return result;
}

EcuError PortAdapterFtdi::write(const uint8_t* buffer, uint32_t count, uint32_t& written) {
    if (m_port.receiveQueueCount() > 0) m_port.purge();
    return SerialPortAdapterBase::write(buffer, count, written);
}

EcuError PortAdapterFtdi::write(const std::vector<uint8_t>& bytes) {
    uint32_t written = 0;
    return write(bytes.data(), uint32_t(bytes.size()), written);
}

bool PortAdapterFtdi::isPresent() {
    if (m_port.isDevicePresent()) return true;
    m_port.reloadDriver();
    return m_port.isDevicePresent();
}

// ---- factories ----

namespace {

vorn::SerialPortBase::Settings factorySettings(uint32_t baud, uint32_t readPerByte) {
    vorn::SerialPortBase::Settings s;
    s.baud = baud;
    s.dataBits = vorn::SerialPortBase::DataBits::Eight;
    s.parity = vorn::SerialPortBase::Parity::Odd;
    s.stopBits = vorn::SerialPortBase::StopBits::One;
    s.flowControl = vorn::SerialPortBase::FlowControl::None;
    s.readTimeoutMs = 150;
    s.readTimeoutPerByteMs = readPerByte;
    s.pulseRts = 0;
    return s;
}

}  // namespace

SerialPortFactory::SerialPortFactory(const vorn::String& portName, uint32_t baud, double timeoutMultiplier)
    : m_portName(portName), m_baud(baud), m_multiplier(timeoutMultiplier) {}

vorn::SerialPortBase::Settings SerialPortFactory::portSettings(uint32_t baud) { return factorySettings(baud, 10); }

std::unique_ptr<Port> SerialPortFactory::createPort() {
    vorn::SerialPortBase::Settings settings = portSettings(m_baud);
    settings.pulseRts = m_pulseRts ? 1 : 0;
    return std::make_unique<PortAdapterSerial>(m_portName, settings);
}

FtdiPortFactory::FtdiPortFactory(const std::string& serialNumber, uint32_t baud, double timeoutMultiplier)
    : m_serialNumber(serialNumber), m_baud(baud), m_multiplier(timeoutMultiplier) {}

vorn::String FtdiPortFactory::portName() const { return vorn::String(m_serialNumber.c_str()); }

vorn::SerialPortBase::Settings FtdiPortFactory::portSettings(uint32_t baud) {
    vorn::SerialPortBase::Settings s = factorySettings(baud, 3);
    s.writeTimeoutMs = 2000;
    return s;
}

std::unique_ptr<Port> FtdiPortFactory::createPort() {
    return std::make_unique<PortAdapterFtdi>(m_serialNumber, portSettings(m_baud));
}

}  // namespace vorncom::comms
