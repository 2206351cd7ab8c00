#include "ecu/comms/ports/FtdiPort.h"

#include "framework/services/ports/PortEnum.h"
#include "framework/services/system/DllHandler.h"

#include <memory>
#include <mutex>

namespace vorn {

namespace {

using Handle = void*;
using Status = uint32_t;

// The driver's EEPROM record: the fields read here lead it, and the room
// behind them is more than any version of the record needs.
struct FtProgramData {
    uint32_t signature1 = 0;
    uint32_t signature2 = 0xFFFFFFFFu;
    uint32_t version = 4;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    char* manufacturer = nullptr;
    char* manufacturerId = nullptr;
    char* description = nullptr;
    char* serialNumber = nullptr;
    uint8_t rest[1024] = {};
};

// The D2XX calls, bound by name once per process.
struct D2xx {
    DllHandler library;
    Status (*openByIndex)(int, Handle*) = nullptr;
    Status (*openEx)(void*, uint32_t, Handle*) = nullptr;
    Status (*close)(Handle) = nullptr;
    Status (*read)(Handle, void*, uint32_t, uint32_t*) = nullptr;
    Status (*write)(Handle, void*, uint32_t, uint32_t*) = nullptr;
    Status (*setBaudRate)(Handle, uint32_t) = nullptr;
    Status (*setDataCharacteristics)(Handle, uint8_t, uint8_t, uint8_t) = nullptr;
    Status (*setFlowControl)(Handle, uint16_t, uint8_t, uint8_t) = nullptr;
    Status (*setDtr)(Handle) = nullptr;
    Status (*clrDtr)(Handle) = nullptr;
    Status (*setRts)(Handle) = nullptr;
    Status (*clrRts)(Handle) = nullptr;
    Status (*getModemStatus)(Handle, uint32_t*) = nullptr;
    Status (*purge)(Handle, uint32_t) = nullptr;
    Status (*setTimeouts)(Handle, uint32_t, uint32_t) = nullptr;
    Status (*getQueueStatus)(Handle, uint32_t*) = nullptr;
    Status (*getStatus)(Handle, uint32_t*, uint32_t*, uint32_t*) = nullptr;
    Status (*setBreakOn)(Handle) = nullptr;
    Status (*setBreakOff)(Handle) = nullptr;
    Status (*setLatencyTimer)(Handle, uint8_t) = nullptr;
    Status (*setUsbParameters)(Handle, uint32_t, uint32_t) = nullptr;
    Status (*eeRead)(Handle, FtProgramData*) = nullptr;
    Status (*getDeviceInfo)(Handle, uint32_t*, uint32_t*, char*, char*, void*) = nullptr;
    // Absent from some builds of the library.
    Status (*reload)(uint16_t, uint16_t) = nullptr;

    bool complete() const {
        return openByIndex && openEx && close && read && write && setBaudRate && setDataCharacteristics &&
               setFlowControl && setDtr && clrDtr && setRts && clrRts && getModemStatus && purge && setTimeouts &&
               getQueueStatus && getStatus && setBreakOn && setBreakOff && setLatencyTimer && setUsbParameters &&
               eeRead && getDeviceInfo;
    }
};

// Null when the library does not load or lacks a call the port needs.
const D2xx* d2xx() {
    static std::unique_ptr<D2xx> calls;
    static std::once_flag once;
    std::call_once(once, [] {
        auto c = std::make_unique<D2xx>();
        if (!c->library.load(String(kFtdiLibrary))) return;
        const DllHandler& l = c->library;
        c->openByIndex = l.procAddress("FT_Open");
        c->openEx = l.procAddress("FT_OpenEx");
        c->close = l.procAddress("FT_Close");
        c->read = l.procAddress("FT_Read");
        c->write = l.procAddress("FT_Write");
        c->setBaudRate = l.procAddress("FT_SetBaudRate");
        c->setDataCharacteristics = l.procAddress("FT_SetDataCharacteristics");
        c->setFlowControl = l.procAddress("FT_SetFlowControl");
        c->setDtr = l.procAddress("FT_SetDtr");
        c->clrDtr = l.procAddress("FT_ClrDtr");
        c->setRts = l.procAddress("FT_SetRts");
        c->clrRts = l.procAddress("FT_ClrRts");
        c->getModemStatus = l.procAddress("FT_GetModemStatus");
        c->purge = l.procAddress("FT_Purge");
        c->setTimeouts = l.procAddress("FT_SetTimeouts");
        c->getQueueStatus = l.procAddress("FT_GetQueueStatus");
        c->getStatus = l.procAddress("FT_GetStatus");
        c->setBreakOn = l.procAddress("FT_SetBreakOn");
        c->setBreakOff = l.procAddress("FT_SetBreakOff");
        c->setLatencyTimer = l.procAddress("FT_SetLatencyTimer");
        c->setUsbParameters = l.procAddress("FT_SetUSBParameters");
        c->eeRead = l.procAddress("FT_EE_Read");
        c->getDeviceInfo = l.procAddress("FT_GetDeviceInfo");
        c->reload = l.procAddress("FT_Reload");
        if (c->complete()) calls = std::move(c);
    });
    return calls.get();
}

constexpr uint32_t kPurgeReceive = 1;
constexpr Status kOk = 0;

}  // namespace

FtdiPort::~FtdiPort() {
    Mutex::Lock lock(m_portLock);
    closeDevice();
}

template <class OpenCall>
CommsError FtdiPort::openWith(OpenCall&& call) {
    Mutex::Lock lock(m_portLock);
    closeDevice();
    if (m_settings.baud == 0) return ErrorInvalidSettings;
    const D2xx* ft = d2xx();
    Handle handle = nullptr;
    if (!ft || call(*ft, &handle) != kOk) return ErrorInvalidPort;
    m_handle = handle;
    m_open = true;
    const CommsError flags = configure(m_settings);
    if (flags != ErrorNone) {
        closeDevice();
        return flags;
    }
    m_pulseRts = m_settings.pulseRts != 0;
    purgeInput();
    FtProgramData data;
    char manufacturer[32] = {}, manufacturerId[16] = {}, description[64] = {}, serial[16] = {};
    data.manufacturer = manufacturer;
    data.manufacturerId = manufacturerId;
    data.description = description;
    data.serialNumber = serial;
    if (ft->eeRead(m_handle, &data) == kOk) {
        m_vendorId = data.vendorId;
        m_productId = data.productId;
    } else {
        m_vendorId = m_productId = 0;
    }
    return ErrorNone;
}

CommsError FtdiPort::open(uint32_t deviceIndex) {
    return openWith([&](const D2xx& ft, Handle* h) { return ft.openByIndex(int(deviceIndex), h); });
}

CommsError FtdiPort::openBySerial(const std::string& serialNumber) {
    std::string text = serialNumber;
    return openWith([&](const D2xx& ft, Handle* h) { return ft.openEx(text.data(), 1, h); });
}

void FtdiPort::closeDevice() {
    if (!m_open) return;
    if (const D2xx* ft = d2xx()) ft->close(m_handle);
    m_open = false;
    m_handle = nullptr;
}

bool FtdiPort::isOpen() const { return m_open; }

CommsError FtdiPort::errors() {
    uint32_t queued = 0;
    return status(queued);
}

CommsError FtdiPort::status(uint32_t& inputQueued) {
    inputQueued = 0;
    if (!m_open) return ErrorInvalidPort;
    uint32_t rx = 0, tx = 0, events = 0;
    if (d2xx()->getStatus(m_handle, &rx, &tx, &events) != kOk) return ErrorFailed;
    inputQueued = rx;
    return ErrorNone;
}

void FtdiPort::purgeInput() {
    if (m_open) d2xx()->purge(m_handle, kPurgeReceive);
}

CommsError FtdiPort::read(uint8_t* buffer, uint32_t count, uint32_t* received, PortCanRunChecker&) {
    if (received) *received = 0;
    if (!m_open) return ErrorInvalidPort;
    uint32_t got = 0;
    const bool failed = d2xx()->read(m_handle, buffer, count, &got) != kOk;
    if (got > count) got = count;
    CommsError flags = errors();
    if (failed) flags |= ErrorFailed;
    uint32_t handed = got;
    if (flags != ErrorNone) {
        purgeInput();
        handed = 0;
    } else if (got == 0 || got < count) {
        flags = got > 0 ? ErrorTimeout | ErrorIncomplete : ErrorTimeout;
        purgeInput();
    }
    if (flags == ErrorNone) {
        traceData(Receive, buffer, got, 0);
    } else {
        traceData(Receive, buffer, got, flags);
    }
    if (received) *received = handed;
    return flags;
}

CommsError FtdiPort::write(const uint8_t* buffer, uint32_t count, uint32_t* written) {
    if (written) *written = 0;
    if (!m_open) return ErrorInvalidPort;
    uint32_t sent = 0;
    CommsError flags = ErrorNone;
    if (d2xx()->write(m_handle, const_cast<uint8_t*>(buffer), count, &sent) != kOk)
        flags = errors() | ErrorFailed;
    else if (sent < count)
        flags = ErrorIncomplete;
    traceData(Transmit, buffer, count, flags);
    // Adapters that key a transmitter see RTS rise and fall after every write.
    if (m_pulseRts && m_settings.flowControl == FlowControl::None) {
        lineControl(5);
        lineControl(2);
    }
    if (written) *written = sent;
    return flags;
}

double FtdiPort::charTimeMs() const {
    if (m_settings.baud == 0) return 0.0;
    uint32_t bits = m_settings.dataBits == DataBits::Seven ? 7 : 8;
    bits += 2;
    if (m_settings.parity != Parity::None) ++bits;
    if (m_settings.stopBits == StopBits::Two) ++bits;
    return static_cast<double>(bits * 1000u / m_settings.baud);
}

CommsError FtdiPort::setTimeout(uint32_t ms) {
    m_settings.readTimeoutMs = ms;
    if (!m_open) return ErrorInvalidPort;
    return d2xx()->setTimeouts(m_handle, ms, m_settings.writeTimeoutMs) == kOk ? ErrorNone : ErrorInvalidTimeouts;
}

uint32_t FtdiPort::timeout() const { return m_settings.readTimeoutMs; }

CommsError FtdiPort::configure(const Settings& s) {
    if (!m_open) return ErrorInvalidPort;
    const D2xx* ft = d2xx();
    ft->setUsbParameters(m_handle, 4096, 0);
    const uint8_t wordLength = s.dataBits == DataBits::Seven ? 7 : 8;
    const uint8_t stopBits = s.stopBits == StopBits::Two ? 2 : 0;
    uint8_t parity = 0;
    switch (s.parity) {
    case Parity::Odd: parity = 1; break;
    case Parity::Even: parity = 2; break;
    case Parity::Mark: parity = 3; break;
    case Parity::Space:
    case Parity::SpaceNoCheck: parity = 4; break;
    default: parity = 0; break;
    }
    if (ft->setDataCharacteristics(m_handle, wordLength, stopBits, parity) != kOk) return ErrorInvalidSettings;
    if (ft->setBaudRate(m_handle, s.baud) != kOk) return ErrorInvalidSettings;
    if (s.flowControl != FlowControl::None) return ErrorInvalidSettings;
    ft->setFlowControl(m_handle, 0, 0, 0);
    ft->setTimeouts(m_handle, s.readTimeoutMs, s.writeTimeoutMs);
    ft->setLatencyTimer(m_handle, 2);
    return ErrorNone;
}

CommsError FtdiPort::lineControl(uint32_t op) {
    if (!m_open) return ErrorInvalidPort;
    const D2xx* ft = d2xx();
    Status result = 1;
    switch (op) {
    case 0: result = ft->setBreakOff(m_handle); break;
    case 1: result = ft->clrDtr(m_handle); break;
    case 2: result = ft->clrRts(m_handle); break;
    case 3: result = ft->setBreakOn(m_handle); break;
    case 4: result = ft->setDtr(m_handle); break;
    case 5: result = ft->setRts(m_handle); break;
    default: break;
    }
    return result == kOk ? ErrorNone : ErrorFailed;
}

uint32_t FtdiPort::modemStatus() {
    Mutex::Lock lock(m_portLock);
    if (!m_open) return 0;
    uint32_t lines = 0;
    if (d2xx()->getModemStatus(m_handle, &lines) != kOk) return 0;
    return lines & 0xF0;
}

uint32_t FtdiPort::receiveQueueCount() {
    if (!m_open) return 0;
    uint32_t rx = 0;
    if (d2xx()->getQueueStatus(m_handle, &rx) != kOk) return 0;
    return rx;
}

bool FtdiPort::isDevicePresent() {
    if (!m_open) return false;
    uint32_t type = 0, id = 0;
    char serial[16] = {}, description[64] = {};
    return d2xx()->getDeviceInfo(m_handle, &type, &id, serial, description, nullptr) == kOk;
}

void FtdiPort::reloadDriver() {
    const D2xx* ft = d2xx();
    if (!ft || !ft->reload || m_vendorId == 0 || m_productId == 0) return;
    ft->reload(m_vendorId, m_productId);
}

}  // namespace vorn
