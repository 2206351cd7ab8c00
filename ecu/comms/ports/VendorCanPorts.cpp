#include "ecu/comms/ports/VendorCanPorts.h"

#include "framework/core/Logger.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace vorn {

namespace {

using VendorClock = std::chrono::steady_clock;

// CANlib constants, from the library's documentation.
constexpr int kCanErrNoMsg = -2;
constexpr int kCanErrTimeout = -7;
constexpr int kCanChannelDataCardType = 4;
constexpr int kCanChannelDataDevDescrUnicode = 25;
constexpr int kCanHwTypeVirtual = 1;
// canOPEN_ACCEPT_VIRTUAL is 0x20 in CANlib's canlib.h (8 is canOPEN_EXCLUSIVE).
constexpr int kCanOpenAcceptVirtual = 0x20;
constexpr unsigned kCanIoCtlGetEventHandle = 14;
constexpr unsigned kCanMsgRtr = 0x01;
constexpr unsigned kCanMsgExt = 0x04;
constexpr unsigned kCanMsgErrorFrame = 0x20;
constexpr unsigned kCanFdMsgFdf = 0x10000;
constexpr unsigned kCanFdMsgBrs = 0x20000;
constexpr unsigned long kCanStatBusOff = 0x02;
constexpr unsigned long kCanStatOverruns = 0x600;
// A blocked read looks for a cancel request this often.
constexpr uint32_t kWaitSliceMs = 10;

// PCAN-Basic parameters and codes.
constexpr uint8_t kPcanApiVersion = 5;
constexpr uint8_t kPcanChannelVersion = 6;
constexpr uint8_t kPcanBusOffAutoReset = 7;
constexpr uint8_t kPcanMessageFilter = 4;
constexpr uint8_t kPcanChannelCondition = 13;
constexpr uint8_t kPcanHardwareName = 14;
constexpr uint32_t kPcanQueueEmpty = 0x20;
constexpr uint8_t kPcanMessageFd = 0x04;
constexpr uint8_t kPcanMessageBrs = 0x08;

String utf16Text(const uint8_t* bytes, std::size_t capacity) {
    std::wstring text;
    for (std::size_t i = 0; i + 1 < capacity; i += 2) {
        const wchar_t c = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        if (c == 0) break;
        text.push_back(c);
    }
    return String(text);
}

String narrowText(const char* bytes, std::size_t capacity) {
    return String(bytes, strnlen(bytes, capacity));
}

uint32_t remainingMs(VendorClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - VendorClock::now()).count();
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

}  // namespace

uint32_t mapCanlibResult(int result) {
    switch (result) {
        case 0: return 0;
        case -1:
        case -43: return can_status::kInvalidParameter;
        case -2:
        case -7: return can_status::kNoMessage;
        case -3:
        case -8:
        case -9:
        case -10:
        case -11:
        case -12:
        case -15:
        case -19:
        case -24: return can_status::kHardwareMissing;
        case -16:
        case -17:
        case -18:
        case -23: return can_status::kNotOpen;
        case -13: return can_status::kTransmitBufferFull;
        case -4:
        case -5: return can_status::kNoResources;
        default: return can_status::kUnknown;
    }
}

String pcanChannelName(uint8_t handle) {
    const int n = handle & 0x0F;
    const std::string number = std::to_string(n);
    if (handle >= 0x21 && handle <= 0x28) return String(("PCAN-ISA interface, channel " + number).c_str());
    if (handle == 0x31) return String("PCAN-Dongle/LPT interface, channel 1");
    if (handle >= 0x41 && handle <= 0x48) return String(("PCAN-PCI interface, channel " + number).c_str());
    if (handle >= 0x51 && handle <= 0x58) return String(("PCAN-USB interface, channel " + number).c_str());
    if (handle == 0x61 || handle == 0x62) return String(("PCAN-PC Card interface, channel " + number).c_str());
    return String();
}

int pcanFdDlc(uint8_t len) {
    if (len <= 8) return len;
    switch (len) {
        case 12: return 9;
        case 16: return 10;
        case 20: return 11;
        case 24: return 12;
        case 32: return 13;
        case 48: return 14;
        case 64: return 15;
        default: return -1;
    }
}

// ---- enumeration ----

std::vector<KvaserChannel> listKvaserChannels(const CanlibLibrary& library) {
    std::vector<KvaserChannel> channels;
    if (!library.isAvailable()) return channels;
    const CanlibApi& api = library.api();
    int count = 0;
    if (api.canGetNumberOfChannels(&count) != 0 || count < 1 || count > 300) return channels;
    for (int channel = 0; channel < count; ++channel) {
        KvaserChannel row;
        row.channel = channel;
        uint8_t name[512] = {};
        if (api.canGetChannelData(channel, kCanChannelDataDevDescrUnicode, name, sizeof name) == 0)
            row.name = utf16Text(name, sizeof name);
        if (row.name.empty()) row.name = String(("Kvaser CAN Port " + std::to_string(channel + 1)).c_str());
        uint32_t cardType = 0;
        row.isVirtual = api.canGetChannelData(channel, kCanChannelDataCardType, &cardType, sizeof cardType) == 0 &&
                        cardType == kCanHwTypeVirtual;
        channels.push_back(row);
    }
    return channels;
}

std::vector<PcanChannel> listPcanChannels(const char* libraryName) {
    std::vector<PcanChannel> channels;
    PcanLibrary library(libraryName);
    if (!library.isLoaded()) return channels;
    const PcanApi& api = library.api();
    std::vector<uint8_t> handles;
    for (uint8_t h = 0x21; h <= 0x28; ++h) handles.push_back(h);
    handles.push_back(0x31);
    for (uint8_t h = 0x41; h <= 0x48; ++h) handles.push_back(h);
    for (uint8_t h = 0x51; h <= 0x58; ++h) handles.push_back(h);
    handles.push_back(0x61);
    handles.push_back(0x62);
    for (uint8_t handle : handles) {
        uint32_t condition = 0;
        if (api.getValue(handle, kPcanChannelCondition, &condition, sizeof condition) != 0 || condition == 0) continue;
        char name[32] = {};
        String text;
        if (api.getValue(handle, kPcanHardwareName, name, sizeof name) == 0) text = narrowText(name, sizeof name);
        if (text.empty()) text = pcanChannelName(handle);
        channels.push_back({handle, text});
    }
    return channels;
}

std::vector<VectorChannel> listVectorChannels() { return {}; }

// ---- Kvaser ----

KvaserCanPort::KvaserCanPort(int32_t channel, const CanlibLibrary& library) : m_library(library), m_channel(channel) {}

KvaserCanPort::~KvaserCanPort() { close(); }

CanBitRates KvaserCanPort::supportedBitRates(const CanBitRates& wanted) const {
    return nearestTableRates(kvaserRateTable(), wanted);
}

uint32_t KvaserCanPort::open(const CanBitRates& rates) {
    close();
    if (!m_library.isAvailable()) {
        traceText(String("Kvaser CANlib (libcanlib.so) is not installed."), true);
        return can_status::kNotOpen;
    }
    if (m_channel < 0) return can_status::kInvalidParameter;
    const CanlibApi& api = m_library.api();
    const int handle = api.canOpenChannel(m_channel, kCanOpenAcceptVirtual);
    if (handle < 0) return can_status::kCannotOpen;
    m_handle = handle;
    uint32_t driverEvent = 0;
    api.canIoCtl(handle, kCanIoCtlGetEventHandle, &driverEvent, sizeof driverEvent);
    api.canSetBusParams(handle, nearestCanRate(kvaserRateTable(), rates.nominal).code, 0, 0, 0, 0, 0);
    api.canBusOn(handle);
    api.canSetAcceptanceFilter(handle, 0, 0, 1);
    api.canSetAcceptanceFilter(handle, 0, 0, 0);
    m_cancel = false;
    return 0;
}

void KvaserCanPort::close() {
    if (m_handle < 0) return;
    m_library.api().canBusOff(m_handle);
    m_library.api().canClose(m_handle);
    m_handle = -1;
}

uint32_t KvaserCanPort::flush() {
    if (m_handle < 0) return can_status::kNotOpen;
    const CanlibApi& api = m_library.api();
    api.canFlushTransmitQueue(m_handle);
    api.canFlushReceiveQueue(m_handle);
    uint8_t data[64];
    long id = 0;
    unsigned dlc = 0, flags = 0;
    unsigned long time = 0;
    for (int guard = 0; guard < 100000 && api.canRead(m_handle, &id, data, &dlc, &flags, &time) == 0; ++guard) {
    }
    return 0;
}

uint32_t KvaserCanPort::status() {
    if (m_handle < 0) return can_status::kNotOpen;
    const CanlibApi& api = m_library.api();
    unsigned long flags = 0;
    uint32_t result = mapCanlibResult(api.canReadStatus(m_handle, &flags));
    if (flags & kCanStatBusOff) {
        result |= can_status::kBusOff;
        if (m_resetOnBusOff) api.canResetBus(m_handle);
    }
    if (flags & kCanStatOverruns) result |= can_status::kOverrun;
    return result;
}

bool KvaserCanPort::isReady() { return (status() & can_status::kHardwareMissing) == 0 && isOpen(); }

uint32_t KvaserCanPort::read(CanMsg* msg, uint64_t* timeNs, uint32_t timeoutMs) {
    if (m_handle < 0) return can_status::kNotOpen;
    const CanlibApi& api = m_library.api();
    CanMsg frame = msg ? *msg : CanMsg();
    long id = 0;
    unsigned dlc = 0, flags = 0;
    unsigned long time = 0;
    int rc = api.canRead(m_handle, &id, frame.data, &dlc, &flags, &time);
    if (timeoutMs > 0) {
        // The driver's wait in short slices, so that cancelRead is seen.
        const auto deadline = VendorClock::now() + std::chrono::milliseconds(timeoutMs);
        while ((rc == kCanErrNoMsg || rc == kCanErrTimeout) && !m_cancel.exchange(false)) {
            const uint32_t left = remainingMs(deadline);
            if (left == 0) break;
            rc = api.canReadWait(m_handle, &id, frame.data, &dlc, &flags, &time, std::min(left, kWaitSliceMs));
        }
    }
    const uint32_t mapped = mapCanlibResult(rc);
    if (mapped == can_status::kNoMessage) return mapped;
    if (rc == 0 && (flags & kCanMsgErrorFrame)) {
        api.canResetBus(m_handle);
        traceFrameError(true, can_status::kIllegalData);
        return can_status::kIllegalData;
    }
    if (mapped != 0) {
        if (m_resetOnBusOff) status();
        traceFrameError(true, mapped);
        return mapped;
    }
    if (flags & kCanMsgRtr) {
        frame.type = CanMsgRtr;
        frame.id = static_cast<uint32_t>(id) & 0x7FF;
    } else if (flags & kCanMsgExt) {
        frame.type = CanMsgExtended;
        frame.id = static_cast<uint32_t>(id) & 0x1FFFFFFF;
    } else {
        frame.type = CanMsgStandard;
        frame.id = static_cast<uint32_t>(id) & 0x7FF;
    }
    frame.len = static_cast<uint8_t>(std::min(dlc, 64u));
    if (msg) *msg = frame;
    if (timeNs) *timeNs = uint64_t(time) * 1000000u;
    traceFrame(frame, true);
    return 0;
}

uint32_t KvaserCanPort::write(const CanMsg& msg) {
    if (m_handle < 0) {
        traceFrame(msg, false, can_status::kNotOpen);
        return can_status::kNotOpen;
    }
    unsigned flags = msg.type == CanMsgExtended ? kCanMsgExt : 0;
    if (msg.flags & CanMsg::FlagFd) flags |= kCanFdMsgFdf;
    if (msg.flags & CanMsg::FlagBitRateSwitch) flags |= kCanFdMsgBrs;
    const uint32_t result = mapCanlibResult(
        m_library.api().canWrite(m_handle, static_cast<long>(msg.id), const_cast<uint8_t*>(msg.data), msg.len, flags));
    if (result != 0 && m_resetOnBusOff) status();
    traceFrame(msg, false, result);
    return result;
}

// ---- PCAN ----

PCanPort::PCanPort(int32_t channel, const char* libraryName)
    : m_libraryName(libraryName), m_channel(channel < 0 ? -1 : (channel & 0xFF)) {}

PCanPort::~PCanPort() { close(); }

const PcanApi* PCanPort::api() {
    if (!m_library) m_library = std::make_unique<PcanLibrary>(m_libraryName);
    return m_library->isLoaded() ? &m_library->api() : nullptr;
}

CanBitRates PCanPort::supportedBitRates(const CanBitRates& wanted) const {
    return nearestTableRates(pcanRateTable(), wanted);
}

uint32_t PCanPort::open(const CanBitRates& rates) {
    const PcanApi* pcan = api();
    if (!pcan) {
        traceText(String("PEAK PCAN-Basic (libpcanbasic.so) is not installed."), true);
        return can_status::kNotOpen;
    }
    char version[256] = {};
    if (pcan->getValue(0, kPcanApiVersion, version, sizeof version) == 0) {
        const String text = narrowText(version, sizeof version);
        logging::info(String("PCAN API Version: ") + text);
        traceText(String("API: ") + text);
    }
    close();
    if (m_channel < 0) {
        logging::info(String("PCanPort open: channel is invalid."));
        return can_status::kInvalidParameter;
    }
    const uint16_t channel = static_cast<uint16_t>(m_channel);
    const uint16_t code = static_cast<uint16_t>(nearestCanRate(pcanRateTable(), rates.nominal).code);
    const uint32_t result = pcan->initialize(channel, code, 0, 0, 0);
    logging::info(String(("CAN_Initialize result: " + std::to_string(result)).c_str()));
    if (result == can_status::kCautionOtherRate) {
        traceText(String("CAUTION: Channel has been initialized but at a different bit rate to the requested rate."),
                  true);
    } else if (result != 0) {
        return result;
    }
    m_openHandle = channel;
    std::memset(version, 0, sizeof version);
    if (const uint32_t rc = pcan->getValue(channel, kPcanChannelVersion, version, sizeof version); rc != 0) {
        logging::info(String(("CAN_GetValue(PCAN_CHANNEL_VERSION) failed with code: " + std::to_string(rc)).c_str()));
    } else {
        const String text = narrowText(version, sizeof version);
        logging::info(String("PCAN Driver Version: ") + text);
        traceText(String("Driver: ") + text.BeforeFirst('\n'));
    }
    m_cancel = false;
    pcan->reset(channel);
    uint32_t on = 1;
    pcan->setValue(channel, kPcanBusOffAutoReset, &on, sizeof on);
    pcan->setValue(channel, kPcanMessageFilter, &on, sizeof on);
    return 0;
}

void PCanPort::close() {
    if (m_openHandle == 0) return;
    if (const PcanApi* pcan = api()) pcan->uninitialize(m_openHandle);
    m_openHandle = 0;
}

uint32_t PCanPort::flush() {
    if (m_openHandle == 0) return can_status::kNotOpen;
    return api()->reset(m_openHandle);
}

uint32_t PCanPort::status() {
    if (m_openHandle == 0) return can_status::kNotOpen;
    return api()->getStatus(m_openHandle);
}

bool PCanPort::isReady() {
    const PcanApi* pcan = api();
    if (!pcan || m_channel < 0) return false;
    uint32_t condition = 0;
    return pcan->getValue(static_cast<uint16_t>(m_channel), kPcanChannelCondition, &condition, sizeof condition) == 0 &&
           condition != 0;
}

uint32_t PCanPort::setFilter(uint32_t from, uint32_t to, uint8_t mode) {
    if (m_openHandle == 0) return can_status::kNotOpen;
    return api()->filterMessages(m_openHandle, from, to, mode);
}

uint32_t PCanPort::read(CanMsg* msg, uint64_t* timeNs, uint32_t timeoutMs) {
    if (m_openHandle == 0) return can_status::kNotOpen;
    const PcanApi* pcan = api();
    PcanMsg message{};
    PcanTimestamp time{};
    uint32_t result = pcan->read(m_openHandle, &message, &time);
    if (result == kPcanQueueEmpty && timeoutMs > 0) {
        // Stands in for the driver's receive event: poll until a frame
        // comes, the time is up or cancelRead is called.
        const auto deadline = VendorClock::now() + std::chrono::milliseconds(timeoutMs);
        while (result == kPcanQueueEmpty && remainingMs(deadline) > 0 && !m_cancel.exchange(false)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            result = pcan->read(m_openHandle, &message, &time);
        }
    }
    if (result != 0) {
        if (result != kPcanQueueEmpty) traceFrameError(true, result);
        return result;
    }
    CanMsg frame;
    frame.id = message.id;
    frame.type = static_cast<CanMsgType>(message.type);
    frame.len = std::min<uint8_t>(message.len, 8);
    std::memcpy(frame.data, message.data, 8);
    if (msg) *msg = frame;
    if (timeNs)
        *timeNs = ((uint64_t(time.millisOverflow) << 32 | time.millis) * 1000u + time.micros) * 1000u;
    traceFrame(frame, true);
    return 0;
}

uint32_t PCanPort::write(const CanMsg& msg) {
    if (m_openHandle == 0) {
        traceFrame(msg, false, can_status::kNotOpen);
        return can_status::kNotOpen;
    }
    const PcanApi* pcan = api();
    uint32_t result = 0;
    if (msg.flags & CanMsg::FlagFd) {
        const int dlc = pcanFdDlc(msg.len);
        if (dlc < 0) {
            traceFrame(msg, false, can_status::kInvalidParameter);
            return can_status::kInvalidParameter;
        }
        PcanMsgFd fd{};
        fd.id = msg.id;
        // The FD bit marks the record as a CAN FD frame for the driver.
        fd.type = static_cast<uint8_t>(msg.type) | kPcanMessageFd;
        if (msg.flags & CanMsg::FlagBitRateSwitch) fd.type |= kPcanMessageBrs;
        fd.dlc = static_cast<uint8_t>(dlc);
        std::memcpy(fd.data, msg.data, msg.len);
        result = pcan->writeFd(m_openHandle, &fd);
    } else {
        PcanMsg classic{};
        classic.id = msg.id;
        classic.type = static_cast<uint8_t>(msg.type);
        classic.len = std::min<uint8_t>(msg.len, 8);
        std::memcpy(classic.data, msg.data, 8);
        result = pcan->write(m_openHandle, &classic);
    }
    traceFrame(msg, false, result);
    return result;
}

// ---- Vector XL ----

uint32_t CanPortVectorXL::open(const CanBitRates&) {
    traceText(String("The Vector XL driver is not installed."), true);
    return can_status::kNotOpen;
}

uint32_t CanPortVectorXL::read(CanMsg*, uint64_t*, uint32_t) { return can_status::kNotOpen; }

uint32_t CanPortVectorXL::write(const CanMsg& msg) {
    traceFrame(msg, false, can_status::kNotOpen);
    return can_status::kNotOpen;
}

}  // namespace vorn
