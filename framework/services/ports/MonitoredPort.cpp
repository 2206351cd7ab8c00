#include "framework/services/ports/MonitoredPort.h"

#include "framework/core/TextConversion.h"

#include <chrono>
#include <string>

namespace vorn {

namespace {
const char kErrorText[] = "ERROR";
}

void MonitoredPort::setSink(std::shared_ptr<vcap::Sink> sink) {
    Mutex::Lock lock(m_traceLock);
    m_sink = std::move(sink);
}

std::shared_ptr<vcap::Sink> MonitoredPort::sink() const {
    Mutex::Lock lock(m_traceLock);
    return m_sink;
}

void MonitoredPort::setFixedTime(std::optional<uint64_t> micros) {
    Mutex::Lock lock(m_traceLock);
    m_fixedTime = micros;
}

uint64_t MonitoredPort::stamp() const {
    if (m_fixedTime) return *m_fixedTime;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

void MonitoredPort::emit(const vcap::RecordHeader& header, const void* data, std::size_t length) {
    Mutex::Lock lock(m_traceLock);
    if (!m_sink || !m_sink->isActive()) return;
    vcap::RecordHeader stamped = header;
    stamped.time = stamp();
    const vcap::PayloadSpan span{data, length};
    m_sink->write(stamped, &span, 1);
}

void MonitoredPort::traceData(Direction direction, const void* data, std::size_t length, uint32_t errorFlags) {
    vcap::RecordHeader header;
    if (errorFlags != 0) {
        header.type = direction == Transmit ? vcap::RecordTxError : vcap::RecordRxError;
        header.format = vcap::kFormatText;
        header.hasExtra = true;
        header.extra = errorFlags;
        emit(header, kErrorText, sizeof kErrorText - 1);
        return;
    }
    header.type = direction == Transmit ? vcap::RecordTx : vcap::RecordRx;
    header.format = m_payloadFormat;
    emit(header, data, length);
}

void MonitoredPort::traceEvent(uint32_t errorFlags) {
    vcap::RecordHeader header;
    header.type = vcap::RecordError;
    header.format = vcap::kFormatText;
    header.hasExtra = true;
    header.extra = errorFlags;
    emit(header, kErrorText, sizeof kErrorText - 1);
}

void MonitoredPort::traceText(const String& text, bool isError) {
    vcap::RecordHeader header;
    header.type = isError ? vcap::RecordError : vcap::RecordInfo;
    header.format = vcap::kFormatText;
    const std::string utf8 = toUtf8(text);
    emit(header, utf8.data(), utf8.size());
}

}  // namespace vorn
