#include "ecu/comms/ports/PortAdapter.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vorncom::comms {
namespace {

using Clock = std::chrono::steady_clock;

// Waits are cut into slices so that a cleared run flag ends them soon.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

}  // namespace

PortAdapter::PortAdapter() = default;
PortAdapter::~PortAdapter() = default;

EcuError PortAdapter::open() {
    return ecu_error::kSuccess;
}

EcuError PortAdapter::reopen() {
    return ecu_error::kSuccess;
}

EcuError PortAdapter::close() {
    return ecu_error::kSuccess;
}

EcuError PortAdapter::read(uint8_t* buffer, uint32_t count, uint32_t& received, vorn::PortCanRunChecker& canRun) {
    onReceive();
    std::vector<uint8_t> copied;
    std::size_t queued = 0;
    int category = kTraceDefault;
    {
        std::unique_lock lock(m_lock);
        category = m_traceCategory;
        m_expected = count;
        const auto deadline = Clock::now() + std::chrono::milliseconds(uint64_t(count) * kReadWaitPerByteMs);
        while (m_receiveQueue.size() < count && canRun.canRun()) {
            const auto now = Clock::now();
            if (now >= deadline) break;
            m_received.wait_until(lock, std::min(deadline, now + kWaitSlice),
                                  [&] { return m_receiveQueue.size() >= count; });
        }
        queued = m_receiveQueue.size();
        const std::size_t n = std::min<std::size_t>(queued, count);
        copied.assign(m_receiveQueue.begin(), m_receiveQueue.begin() + n);
        m_receiveQueue.erase(m_receiveQueue.begin(), m_receiveQueue.begin() + n);
    }
    std::copy(copied.begin(), copied.end(), buffer);
    if (!copied.empty()) m_trace.recordBytes(uint16_t(category), true, copied.data(), copied.size(), 0);
    received = uint32_t(copied.size());
    if (queued > kQueueLimit) return ecu_error::kOverrun;
    if (received == count) return ecu_error::kSuccess;
    return received > 0 ? ecu_error::kPartialRead : ecu_error::kTimeout;
}

EcuError PortAdapter::readAppend(std::vector<uint8_t>& bytes, uint32_t count, vorn::PortCanRunChecker& canRun) {
    const std::size_t start = bytes.size();
    bytes.resize(start + count);
    uint32_t received = 0;
    const EcuError result = read(bytes.data() + start, count, received, canRun);
    bytes.resize(start + received);
    return result;
}

EcuError PortAdapter::write(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return ecu_error::kSuccess;
    uint32_t written = 0;
    return write(bytes.data(), uint32_t(bytes.size()), written);
}

EcuError PortAdapter::write(const uint8_t* buffer, uint32_t count, uint32_t& written) {
    EcuError result = ecu_error::kSuccess;
    written = 0;
    {
        std::lock_guard lock(m_lock);
        if (m_transmitQueue.size() >= kQueueLimit) {
            result = ecu_error::kOverrun;
        } else {
            const uint32_t room = uint32_t(kQueueLimit - m_transmitQueue.size());
            written = std::min(count, room);
            if (written < count) result = ecu_error::kOverrun;
            m_transmitQueue.insert(m_transmitQueue.end(), buffer, buffer + written);
            if (written > 0) m_trace.recordBytes(uint16_t(m_traceCategory), false, buffer, written, 0);
            m_transmitted.notify_all();
        }
    }
    if (written > 0) onTransmit();
    return result;
}

void PortAdapter::purge() {
    std::lock_guard lock(m_lock);
    m_receiveQueue.clear();
}

void PortAdapter::drain(uint32_t ms, bool waitQuiet, vorn::PortCanRunChecker& canRun) {
    if (!waitQuiet) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (canRun.canRun()) {
            const auto now = Clock::now();
            if (now >= deadline) break;
            std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, kWaitSlice));
        }
    }
    purge();
}

void PortAdapter::setMonitor(std::shared_ptr<vorn::vcap::Sink> sink) {
    m_trace.setSink(std::move(sink));
}

bool PortAdapter::isPresent() {
    return true;
}

void PortAdapter::setTimeout(uint32_t ms) {
    m_timeout = ms;
}

uint32_t PortAdapter::timeout() const {
    return m_timeout;
}

bool PortAdapter::transportChecksData() const {
    return false;
}

bool PortAdapter::allowsBatching() const {
    return false;
}

bool PortAdapter::supportsStreaming() const {
    return false;
}

int PortAdapter::streamWindow() const {
    return 0;
}

int PortAdapter::baudRate() const {
    return 0;
}

void PortAdapter::setBaudRate(int) {}

std::string PortAdapter::typeName() const {
    return "SIM";
}

int PortAdapter::typeCode() const {
    return port_type::kSimulator;
}

int PortAdapter::maxPacketSize() const {
    return 0;
}

void PortAdapter::setTraceCategory(int category) {
    std::lock_guard lock(m_lock);
    m_traceCategory = category;
}

bool PortAdapter::takeTransmitted(std::vector<uint8_t>& bytes, uint32_t count) {
    std::unique_lock lock(m_lock);
    if (m_transmitQueue.empty())
        m_transmitted.wait_for(lock, std::chrono::milliseconds(kTransmitWaitMs),
                               [&] { return !m_transmitQueue.empty(); });
    const std::size_t n = std::min<std::size_t>(m_transmitQueue.size(), count);
    bytes.insert(bytes.end(), m_transmitQueue.begin(), m_transmitQueue.begin() + n);
    m_transmitQueue.erase(m_transmitQueue.begin(), m_transmitQueue.begin() + n);
    return n == count;
}

bool PortAdapter::putReceived(const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(m_lock);
    if (m_receiveQueue.size() > kQueueLimit) return false;
    m_receiveQueue.insert(m_receiveQueue.end(), bytes.begin(), bytes.end());
    if (m_receiveQueue.size() >= m_expected) m_received.notify_all();
    return m_receiveQueue.size() <= kQueueLimit;
}

void PortAdapter::clearTransmitted(uint32_t, bool, vorn::PortCanRunChecker&) {
    std::lock_guard lock(m_lock);
    m_transmitQueue.clear();
}

}  // namespace vorncom::comms
