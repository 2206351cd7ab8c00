#include "ecu/comms/ports/ZeravidCanPort.h"

#include "framework/core/Exception.h"
#include "framework/services/ports/PortEnum.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vorn {

namespace {

constexpr uint8_t kFrameConfig = 0xCE;
constexpr uint8_t kFrameTransmit = 0xCF;
constexpr uint8_t kFrameReceive = 0xC1;
constexpr uint8_t kFrameStatus = 0xC2;
constexpr std::size_t kReceiveFrameSize = 15;
constexpr uint64_t kKeepAliveMs = 1000;
constexpr uint32_t kFtdiNotOpen = 0x10000000;

uint32_t zeravidLe32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

std::size_t filterSlot(CanMsgType type) {
    switch (type) {
        case CanMsgStandard: return 0;
        case CanMsgRtr: return 1;
        case CanMsgExtended: return 2;
        case CanMsgStatus: return 3;
    }
    return 4;
}

}  // namespace

uint8_t zeravidChecksum(const uint8_t* bytes, std::size_t count) {
    uint8_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

std::array<uint8_t, 19> zeravidConfigFrame(uint8_t rateCode, bool start) {
    std::array<uint8_t, 19> f{};
    f[0] = kFrameConfig;
    f[1] = rateCode;
    f[8] = start ? 1 : 0;
    f[14] = zeravidChecksum(f.data(), 18);
    return f;
}

std::array<uint8_t, 19> zeravidTransmitFrame(const CanMsg& msg) {
    std::array<uint8_t, 19> f{};
    f[0] = kFrameTransmit;
    f[1] = msg.len % 16;
    uint32_t word = msg.id & 0x1FFFFFFFu;
    if (msg.type == CanMsgExtended) word |= 0x20000000u;
    for (int i = 0; i < 4; ++i) f[6 + i] = static_cast<uint8_t>(word >> (8 * i));
    std::memcpy(&f[10], msg.data, 8);
    f[18] = zeravidChecksum(f.data(), 18);
    return f;
}

std::vector<ZeravidAdapter> listZeravidAdapters() {
    std::vector<ZeravidAdapter> adapters;
    if (!isFtdiAvailable()) return adapters;
    try {
        for (const FtdiDeviceInfo& device : enumerateFtdiDevices()) {
            if (!device.description.Contains("Zeravid") || !device.description.Contains("CAN")) continue;
            adapters.push_back({static_cast<int32_t>(device.index), device.description, device.serialNumber});
        }
    } catch (const Exception&) {
        adapters.clear();
    }
    return adapters;
}

// ---- ZeravidReader ----

void ZeravidReader::reset() {
    lastStatus.fill(0);
    lastStatus[0] = kFrameStatus;
    busOffFlushWanted = false;
    m_have = 0;
}

bool ZeravidReader::pass(const Source& source, CanMsg& msg, uint64_t& timeNs, uint32_t& accumulated, bool& stop) {
    stop = false;
    const uint32_t result = source(m_buffer.data() + m_have, static_cast<uint32_t>(kReceiveFrameSize - m_have));
    if (result != 0) {
        if (result & 0x100) accumulated |= 0x81;
        if (result & 0x3) accumulated |= 0x42;
        m_have = 0;
        stop = true;
        return false;
    }
    m_have = 0;
    const uint8_t* f = m_buffer.data();
    const bool checked = zeravidChecksum(f, 14) == f[14];
    if (f[0] == kFrameReceive && checked) {
        uint32_t word = zeravidLe32(f + 2);
        // Adapters before firmware 2.7 set the remote bit on data frames.
        if (lastStatus[1] < 2 && lastStatus[2] < 7) word &= ~0x40000000u;
        const CanMsgType type = (word & 0x20000000u)   ? CanMsgExtended
                                : (word & 0x40000000u) ? CanMsgRtr
                                : (word & 0x80000000u) ? CanMsgStatus
                                                       : CanMsgStandard;
        if ((f[1] & 0x10) == 0) return false;
        const uint32_t id = word & 0x1FFFFFFFu;
        if (filtering) {
            const auto& ranges = filters[filterSlot(type)];
            const bool inside =
                std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) { return r.first <= id && id <= r.second; });
            if (!inside) return false;
        }
        msg = CanMsg();
        msg.type = type;
        msg.id = id;
        // A classic frame carries at most 8 bytes, whatever the length code.
        msg.len = std::min<uint8_t>(f[1] & 0x0F, 8);
        std::memcpy(msg.data, f + 6, 8);
        timeNs = uint64_t(zeravidLe32(lastStatus.data() + 6)) * 1000000u;
        return true;
    }
    if (f[0] == kFrameStatus && checked) {
        std::copy(f, f + 15, lastStatus.begin());
        const int8_t a = static_cast<int8_t>(f[3]);
        const int8_t b = static_cast<int8_t>(f[4]);
        statusWord &= ~uint32_t(can_status::kBusOff | can_status::kBusWarning | can_status::kBusPassive);
        if (a == -1 || b == -1) statusWord |= can_status::kBusOff;
        if (a > 96 || b > 96) statusWord |= can_status::kBusWarning;
        if (a < -1 || b < -1) statusWord |= can_status::kBusPassive;
        if (flushOnBusOff && (statusWord & can_status::kBusOff)) busOffFlushWanted = true;
        accumulated |= statusWord;
        return false;
    }
    if (f[0] == kFrameTransmit || f[0] == kFrameConfig) {
        uint8_t rest[4];
        if (source(rest, 4) != 0) stop = true;
        return false;
    }
    // Garbage or a broken frame: start again at the next frame start seen.
    for (std::size_t k = 1; k < kReceiveFrameSize; ++k)
        if (f[k] == kFrameReceive || f[k] == kFrameStatus) {
            std::memmove(m_buffer.data(), f + k, kReceiveFrameSize - k);
            m_have = kReceiveFrameSize - k;
            break;
        }
    return false;
}

// ---- ZeravidCanPort ----

ZeravidCanPort::ZeravidCanPort(int32_t deviceIndex) : m_deviceIndex(deviceIndex) {
    m_reader.statusWord = can_status::kNotOpen;
}

ZeravidCanPort::~ZeravidCanPort() { close(); }

bool ZeravidCanPort::isOpen() const {
    std::lock_guard lock(m_lock);
    return static_cast<bool>(m_ftdi);
}

CanBitRates ZeravidCanPort::supportedBitRates(const CanBitRates& wanted) const {
    return nearestTableRates(zeravidRateTable(), wanted);
}

uint32_t ZeravidCanPort::open(const CanBitRates& rates) {
    std::lock_guard lock(m_lock);
    return openLocked(static_cast<uint8_t>(nearestCanRate(zeravidRateTable(), rates.nominal).code));
}

uint32_t ZeravidCanPort::openDevice(int32_t deviceIndex, uint8_t rateCode) {
    std::lock_guard lock(m_lock);
    m_deviceIndex = deviceIndex;
    return openLocked(rateCode);
}

uint32_t ZeravidCanPort::openLocked(uint8_t rateCode) {
    closeLocked();
    SerialPortBase::Settings settings;
    settings.baud = 2000000;
    RefCountedGuardedPtr<FtdiPort> ftdi(new FtdiPort(settings));
    if (m_deviceIndex < 0 || ftdi->open(static_cast<uint32_t>(m_deviceIndex)) != ErrorNone) {
        traceText(String("Zeravid CAN adapter could not be opened."), true);
        return can_status::kHardwareInUse;
    }
    m_ftdi = ftdi;
    m_config = zeravidConfigFrame(rateCode, false);
    // A fresh link starts its second now: the start frame below is all the
    // adapter needs.
    m_keepAliveStart = m_clock.now();
    keepAlive();
    if (sendFrame(zeravidConfigFrame(rateCode, true)) != 0) {
        m_reader.statusWord = can_status::kHardwareMissing;
        closeLocked();
        return can_status::kHardwareMissing;
    }
    m_reader.statusWord = 0;
    m_reader.reset();
    m_keepAliveStart = m_clock.now();
    return 0;
}

void ZeravidCanPort::close() {
    std::lock_guard lock(m_lock);
    closeLocked();
}

void ZeravidCanPort::closeLocked() {
    if (m_ftdi) m_ftdi->close();
    m_ftdi.reset();
}

uint32_t ZeravidCanPort::sendFrame(std::array<uint8_t, 19> frame) {
    if (!m_ftdi) return kFtdiNotOpen;
    uint32_t written = 0;
    return m_ftdi->write(frame.data(), static_cast<uint32_t>(frame.size()), &written);
}

void ZeravidCanPort::keepAlive() {
    const uint64_t now = m_clock.now();
    if (now - m_keepAliveStart <= kKeepAliveMs) return;
    m_keepAliveStart = now;
    sendFrame(m_config);
}

uint32_t ZeravidCanPort::flush() {
    std::lock_guard lock(m_lock);
    return flushLocked();
}

uint32_t ZeravidCanPort::flushLocked() {
    if (!m_ftdi) return can_status::kHardwareMissing;
    uint32_t waiting = m_ftdi->receiveQueueCount();
    uint8_t scratch[64];
    PortCanRunCheckerAlways always;
    while (waiting > 0) {
        const uint32_t piece = std::min<uint32_t>(waiting, sizeof scratch);
        uint32_t got = 0;
        m_ftdi->read(scratch, piece, &got, always);
        if (got == 0) break;
        waiting -= std::min(waiting, got);
    }
    return 0;
}

uint32_t ZeravidCanPort::status() {
    std::lock_guard lock(m_lock);
    return m_reader.statusWord;
}

uint32_t ZeravidCanPort::read(CanMsg* msg, uint64_t* timeNs, uint32_t timeoutMs) {
    std::lock_guard lock(m_lock);
    if (!m_ftdi) return can_status::kHardwareMissing;
    const auto start = std::chrono::steady_clock::now();
    PortCanRunCheckerAlways always;
    const ZeravidReader::Source source = [&](uint8_t* buffer, uint32_t count) -> uint32_t {
        uint32_t got = 0;
        return m_ftdi->read(buffer, count, &got, always);
    };
    uint32_t accumulated = 0;
    bool got = false;
    CanMsg frame;
    uint64_t frameTime = 0;
    do {
        bool stop = false;
        got = m_reader.pass(source, frame, frameTime, accumulated, stop);
        if (m_reader.busOffFlushWanted) {
            m_reader.busOffFlushWanted = false;
            flushLocked();
        }
    } while (!got && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs));
    keepAlive();
    uint32_t result = accumulated | (got ? 0 : can_status::kNoMessage);
    if (got) {
        if (msg) *msg = frame;
        if (timeNs) *timeNs = frameTime;
    }
    if (result == 0) {
        traceFrame(frame, true);
        return 0;
    }
    traceFrameError(true, result);
    if ((result & (0x42 | 0x1C00 | can_status::kNoMessage)) == 0) result |= can_status::kUnknown;
    return result;
}

uint32_t ZeravidCanPort::write(const CanMsg& msg) {
    std::lock_guard lock(m_lock);
    if (!m_ftdi) {
        traceFrame(msg, false, can_status::kHardwareMissing);
        return can_status::kHardwareMissing;
    }
    keepAlive();
    const std::array<uint8_t, 19> frame = zeravidTransmitFrame(msg);
    const uint32_t result = sendFrame(frame);
    CanMsg traced = msg;
    traced.len = frame[1] & 0x0F;
    traceFrame(traced, false, result);
    return (result & ErrorTxFull) ? can_status::kTransmitQueueFull : 0;
}

uint32_t ZeravidCanPort::resync() {
    std::lock_guard lock(m_lock);
    if (!m_ftdi) return can_status::kHardwareMissing;
    keepAlive();
    std::array<uint8_t, 19> start = m_config;
    start[8] = 1;
    start[14] = 0;
    start[14] = zeravidChecksum(start.data(), 18);
    sendFrame(start);
    return 0;
}

void ZeravidCanPort::addReceiveFilter(uint32_t low, uint32_t high, CanMsgType type) {
    std::lock_guard lock(m_lock);
    auto& list = m_reader.filters[filterSlot(type)];
    if (std::find(list.begin(), list.end(), std::make_pair(low, high)) == list.end()) list.emplace_back(low, high);
    m_reader.filtering = true;
}

void ZeravidCanPort::clearReceiveFilters() {
    std::lock_guard lock(m_lock);
    m_reader.filtering = false;
    for (auto& list : m_reader.filters) list.clear();
}

void ZeravidCanPort::setFlushOnBusOff(bool on) {
    std::lock_guard lock(m_lock);
    m_reader.flushOnBusOff = on;
}

}  // namespace vorn
