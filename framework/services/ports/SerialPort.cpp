#include "framework/services/ports/SerialPort.h"

#include <algorithm>

namespace vorn {

namespace {

platform::SerialLineSettings lineSettings(const SerialPortBase::Settings& s) {
    using P = SerialPortBase::Parity;
    platform::SerialLineSettings line;
    line.baud = s.baud;
    switch (s.dataBits) {
    case SerialPortBase::DataBits::Five: line.dataBits = 5; break;
    case SerialPortBase::DataBits::Six: line.dataBits = 6; break;
    case SerialPortBase::DataBits::Seven: line.dataBits = 7; break;
    default: line.dataBits = 8; break;
    }
    switch (s.parity) {
    case P::Odd: line.parity = platform::SerialParity::Odd; break;
    case P::Even: line.parity = platform::SerialParity::Even; break;
    case P::Mark: line.parity = platform::SerialParity::Mark; break;
    case P::Space:
    case P::SpaceNoCheck: line.parity = platform::SerialParity::Space; break;
    default: line.parity = platform::SerialParity::None; break;
    }
    line.checkParity = s.parity != P::SpaceNoCheck;
    switch (s.stopBits) {
    case SerialPortBase::StopBits::OnePointFive: line.stopBits = platform::SerialStopBits::OnePointFive; break;
    case SerialPortBase::StopBits::Two: line.stopBits = platform::SerialStopBits::Two; break;
    default: line.stopBits = platform::SerialStopBits::One; break;
    }
    switch (s.flowControl) {
    case SerialPortBase::FlowControl::Hardware: line.flowControl = platform::SerialFlowControl::Hardware; break;
    case SerialPortBase::FlowControl::Software: line.flowControl = platform::SerialFlowControl::Software; break;
    default: line.flowControl = platform::SerialFlowControl::None; break;
    }
    return line;
}

uint32_t totalTimeout(uint32_t constantMs, uint32_t perByteMs, uint32_t count) {
    const uint64_t total = uint64_t(perByteMs) * count + constantMs;
    return static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu));
}

}  // namespace

SerialPortBase::SerialPortBase() = default;

void SerialPortBase::setSettings(const Settings& settings) {
    Mutex::Lock lock(m_portLock);
    if (settings == m_settings) return;
    if (isOpen()) configure(settings);
    m_settings = settings;
}

void SerialPortBase::setTimeoutValue(uint32_t ms) {
    Mutex::Lock lock(m_portLock);
    if (ms == m_settings.readTimeoutMs) return;
    m_settings.readTimeoutMs = ms;
    if (isOpen()) setTimeout(ms);
}

SerialPortBase::Settings SerialPortBase::settings() {
    Mutex::Lock lock(m_portLock);
    return m_settings;
}

SerialPort::~SerialPort() {
    Mutex::Lock lock(m_portLock);
    closeDevice();
}

CommsError SerialPort::open(const std::string& deviceName) {
    Mutex::Lock lock(m_portLock);
    closeDevice();
    if (m_settings.baud == 0) return ErrorInvalidSettings;
    platform::SerialOpenFailure failure = platform::SerialOpenFailure::None;
    m_fd = platform::serialOpen(deviceName, failure);
    if (m_fd == platform::kInvalidSerial) {
        const bool held = failure == platform::SerialOpenFailure::InUse ||
                          failure == platform::SerialOpenFailure::AccessDenied;
        return held ? ErrorPortInUse : ErrorInvalidPort;
    }
    m_counters = {};
    platform::serialStatus(m_fd, m_counters);  // the counters start from here
    const CommsError flags = configure(m_settings);
    if (flags != ErrorNone) {
        closeDevice();
        return flags;
    }
    m_pulseRts = m_settings.pulseRts != 0;
    platform::serialPurgeInput(m_fd);
    return ErrorNone;
}

void SerialPort::closeDevice() {
    if (m_fd == platform::kInvalidSerial) return;
    platform::serialClose(m_fd);
    m_fd = platform::kInvalidSerial;
}

bool SerialPort::isOpen() const { return m_fd != platform::kInvalidSerial; }

CommsError SerialPort::errors() {
    uint32_t queued = 0;
    return status(queued);
}

CommsError SerialPort::status(uint32_t& inputQueued) {
    inputQueued = 0;
    if (!isOpen()) return ErrorInvalidPort;
    const platform::SerialStatus s = platform::serialStatus(m_fd, m_counters);
    inputQueued = s.inputQueued;
    return static_cast<CommsError>(s.errors & m_errorMask & 0xFFFFu);
}

void SerialPort::purgeInput() {
    if (isOpen()) platform::serialPurgeInput(m_fd);
}

uint32_t SerialPort::readTimeoutFor(uint32_t count) const {
    return totalTimeout(m_settings.readTimeoutMs, m_settings.readTimeoutPerByteMs, count);
}

CommsError SerialPort::read(uint8_t* buffer, uint32_t count, uint32_t* received, PortCanRunChecker& canRun) {
    if (received) *received = 0;
    if (!isOpen()) return ErrorInvalidPort;

    CommsError flags = errors();
    uint32_t got = 0;
    bool discard = false;
    if (flags != ErrorNone) {
        discard = true;
    } else {
        if (count == 0) {
            traceData(Receive, buffer, 0, 0);
            return ErrorNone;
        }
        bool callFailed = false;
        while (got < count) {
            if (!canRun.canRun()) break;
            const platform::SerialIoResult r =
                platform::serialRead(m_fd, buffer + got, count - got, readTimeoutFor(count - got));
            got += static_cast<uint32_t>(r.bytes);
            const CommsError line = errors();
            if (r.error != 0) {
                // A device that went away reports it through its line state
                // (ErrorIo); nothing timed out.
                callFailed = true;
                flags = line;
                if (flags != ErrorNone && got > 0) flags |= ErrorIncomplete;
                break;
            }
            if (r.bytes == 0) {
                flags = line | ErrorTimeout;
                if (got > 0) flags |= ErrorIncomplete;
                discard = true;
                break;
            }
            if (line != ErrorNone) {
                flags = line | ErrorIncomplete;
                discard = true;
                break;
            }
        }
        if (flags == ErrorNone) {
            if (callFailed) {
                flags = ErrorFailed;
                if (got > 0) flags |= ErrorIncomplete;
            } else if (got < count) {
                flags = ErrorTimeout;
                if (got > 0) flags |= ErrorIncomplete;
            } else {
                traceData(Receive, buffer, count, 0);
                if (received) *received = count;
                return ErrorNone;
            }
        }
    }
    if (discard) platform::serialPurgeInput(m_fd);
    traceEvent(flags);
    if (got > 0) traceData(Receive, buffer, got, 0);
    // What arrived stays in the buffer, and the caller learns how much.
    if (received) *received = got;
    return flags;
}

CommsError SerialPort::write(const uint8_t* buffer, uint32_t count, uint32_t* written) {
    if (written) *written = 0;
    if (!isOpen()) return ErrorInvalidPort;
    const platform::SerialIoResult r = platform::serialWrite(
        m_fd, buffer, count, totalTimeout(m_settings.writeTimeoutMs, m_settings.writeTimeoutPerByteMs, count));
    CommsError flags = ErrorNone;
    if (r.error != 0) {
        flags = errors();
        if (flags == ErrorNone) flags = ErrorFailed;
        if (r.bytes > 0) flags |= ErrorIncomplete;
    }
    traceData(Transmit, buffer, count, flags);
    if (m_pulseRts && m_settings.flowControl == FlowControl::None) {
        platform::serialLineControl(m_fd, platform::SerialLineOp::SetRts);
        platform::serialLineControl(m_fd, platform::SerialLineOp::ClearRts);
    }
    if (written) *written = static_cast<uint32_t>(r.bytes);
    return flags;
}

double SerialPort::charTimeMs() const {
    if (m_settings.baud == 0) return 0.0;
    uint32_t bits = 0;
    switch (m_settings.dataBits) {
    case DataBits::Five: bits = 5; break;
    case DataBits::Six: bits = 6; break;
    case DataBits::Seven: bits = 7; break;
    default: bits = 8; break;
    }
    bits += 2;
    if (m_settings.parity != Parity::None) ++bits;
    if (m_settings.stopBits != StopBits::One) ++bits;
    return static_cast<double>(bits * 1000u / m_settings.baud);
}

CommsError SerialPort::setTimeout(uint32_t ms) {
    m_settings.readTimeoutMs = ms;
    // The time-outs are applied by each read and write; a closed port has
    // no device to take them.
    return isOpen() ? ErrorNone : ErrorInvalidTimeouts;
}

uint32_t SerialPort::timeout() const { return m_settings.readTimeoutMs; }

CommsError SerialPort::configure(const Settings& settings) {
    if (!isOpen()) return ErrorInvalidPort;
    m_errorMask = settings.parity == Parity::SpaceNoCheck ? ~uint32_t(ErrorRxParity) : 0xFFFFFFFFu;
    switch (platform::serialConfigure(m_fd, lineSettings(settings))) {
    case platform::SerialConfigureResult::Ok: return ErrorNone;
    case platform::SerialConfigureResult::ParityUnsupported: closeDevice(); return ErrorUnsupportedSettings;
    case platform::SerialConfigureResult::Refused: break;
    }
    return ErrorInvalidSettings;
}

CommsError SerialPort::lineControl(uint32_t op) {
    if (!isOpen()) return ErrorInvalidPort;
    if (op > 7) return ErrorFailed;
    return platform::serialLineControl(m_fd, static_cast<platform::SerialLineOp>(op)) ? ErrorNone : ErrorFailed;
}

uint32_t SerialPort::modemStatus() {
    if (!isOpen()) return 0;
    uint32_t lines = 0;
    if (!platform::serialModemStatus(m_fd, lines)) return 0;
    return lines & 0xF0;
}

}  // namespace vorn
