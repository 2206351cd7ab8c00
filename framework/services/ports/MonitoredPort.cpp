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
    // The sink writes under its own lock; holding ours meanwhile would keep
    // every other recorder of this port waiting on a file.
    std::shared_ptr<vcap::Sink> sink;
    vcap::RecordHeader stamped = header;
    {
        Mutex::Lock lock(m_traceLock);
        if (!m_sink) return;
        sink = m_sink;
        stamped.time = stamp();
    }
    if (!sink->isActive()) return;
    const vcap::PayloadSpan span{data, length};
    sink->write(stamped, &span, 1);
}

void MonitoredPort::recordFrame(uint16_t tag, uint32_t idWord, bool received, const void* data, std::size_t length,
                                uint32_t errorFlags) {
    vcap::RecordHeader header;
    header.hasExtra = true;
    header.extra = idWord;
    if (errorFlags != 0) {
        header.type = received ? vcap::RecordRxError : vcap::RecordTxError;
        header.format = vcap::kFormatText;
        emit(header, kErrorText, sizeof kErrorText - 1);
        return;
    }
    header.type = received ? vcap::RecordRx : vcap::RecordTx;
    header.format = tag;
    emit(header, data, length);
}

void MonitoredPort::recordBytes(uint16_t tag, bool received, const void* data, std::size_t length,
                                uint32_t errorFlags) {
    vcap::RecordHeader header;
    if (errorFlags != 0) {
        header.type = received ? vcap::RecordRxError : vcap::RecordTxError;
        header.format = vcap::kFormatText;
        header.hasExtra = true;
        header.extra = errorFlags;
        emit(header, kErrorText, sizeof kErrorText - 1);
        return;
    }
    header.type = received ? vcap::RecordRx : vcap::RecordTx;
    header.format = tag;
    emit(header, data, length);
}

void MonitoredPort::recordText(const String& text, uint32_t flags) {
    {
        // Without a sink the text is not even converted.
        Mutex::Lock lock(m_traceLock);
        if (!m_sink) return;
    }
    vcap::RecordHeader header;
    header.type = flags != 0 ? vcap::RecordError : vcap::RecordInfo;
    header.format = vcap::kFormatText;
    const std::string utf8 = toUtf8(text);
    emit(header, utf8.data(), utf8.size());
}

void MonitoredPort::traceData(Direction direction, const void* data, std::size_t length, uint32_t errorFlags) {
    recordBytes(m_payloadFormat, direction == Receive, data, length, errorFlags);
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
    recordText(text, isError ? 1 : 0);
}

}  // namespace vorn
