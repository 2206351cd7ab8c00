#include "ecu/comms/requests/RwRequest.h"

#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"

#include <algorithm>
#include <cstring>

namespace vorncom::comms {

RwRequest::RwRequest(RequestEngine* engine, uint64_t id, const CommsMessage& message, int32_t chunkLimit,
                     ProtocolSource protocol)
    : VornCommsRequest(engine, id),
      m_message(message),
      m_chunkLimit(chunkLimit < 0 ? -1 : std::max(chunkLimit, 1)),
      m_protocol(std::move(protocol)) {
    m_result.resize(message.dataRef.size);
    if (m_result.size()) std::memset(m_result.data(), 0, m_result.size());
}

bool RwRequest::hasWork() {
    if (m_message.type == message_type::kRawFrame) return m_offset == 0;
    return m_offset < m_message.dataRef.size;
}

bool RwRequest::nextOperation(Operation& op) {
    if (m_message.type == message_type::kRawFrame) {
        if (m_offset != 0) return false;
        op.message = m_message;
        op.needsCommsOk = false;
        op.offset = 0;
        ++m_outstanding;
        m_offset = 1;
        return true;
    }
    const uint32_t size = m_message.dataRef.size;
    if (m_offset >= size) return false;
    CommsMessage chunk(m_message);
    uint32_t remaining = size - m_offset;
    if (m_chunkLimit >= 0 && remaining > uint32_t(m_chunkLimit)) remaining = uint32_t(m_chunkLimit);
    chunk.dataRef.address = m_message.dataRef.address + m_offset;
    chunk.dataRef.size = remaining;
    const ConnectionProtocol cp = m_protocol ? m_protocol() : ConnectionProtocol::fromCode(0);
    if (cp.protocol) cp.protocol->fitSize(cp, chunk);
    if (chunk.dataRef.size == 0) chunk.dataRef.size = 1;
    if (m_offset == 0) m_partial = chunk.dataRef.size != size;
    if (m_message.data.size()) {
        const uint32_t available = m_message.data.size() > m_offset ? m_message.data.size() - m_offset : 0;
        chunk.data.assign(m_message.data.data() + m_offset, std::min(available, chunk.dataRef.size));
    }
    op.message = std::move(chunk);
    op.offset = m_offset;
    op.needsCommsOk = m_message.type != message_type::kRead;
    m_offset += op.message.dataRef.size;
    ++m_outstanding;
    return true;
}

void RwRequest::onReply(Operation& op, bool& retry) {
    retry = false;
    if (op.error != 0) {
        if (maxRetries < 0 || op.retryCount < uint32_t(maxRetries))
            retry = true;
        else
            complete(op.error);
        return;
    }
    --m_outstanding;
    if (op.reply.size()) {
        if (m_partial) {
            const int64_t end = std::min<int64_t>(m_result.size(), op.offset + int64_t(op.reply.size()));
            const int64_t n = end - op.offset;
            if (n > 0) std::memcpy(m_result.data() + op.offset, op.reply.data(), std::size_t(n));
        } else {
            m_result = op.reply;
        }
    }
    if (m_message.dataRef.size != 0) reportProgress(double(op.offset) / double(m_message.dataRef.size));
    if (!hasWork() && m_outstanding == 0) {
        EcuOperation record;
        record.message = m_message;
        record.reply = m_result;
        record.error = 0;
        record.timeStamp = op.timeStamp;
        reportOperation(record);
        complete(0);
    }
}

void ComokRequest::bind(const Vyn* definition) {
    const MetaObject* channel = nullptr;
    if (definition) channel = definition->findChannel(vorn::String(L"COMOK"), NameMatch());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_decoder = ChannelDecoder(channel);
    m_message = CommsMessage();
    m_message.type = message_type::kRead;
    m_message.dataRef = m_decoder.dataRef();
    if (m_decoder.isValid()) {
        m_ok = 0;
        m_active = 1;
    } else {
        m_ok = 1;
        m_active = 0;
    }
}

void ComokRequest::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = 0;
    m_active = 0;
    m_lastValue = 0;
    m_ok = 1;
    m_decoder = ChannelDecoder();
    m_message.type = 0;
}

void ComokRequest::forceRecheck() {
    if (m_active.load()) m_ok = 0;
}

bool ComokRequest::nextThreadOperation(Operation& op) {
    if (m_active.load() == 0 || m_ok.load() == 1) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_message.type == 0) {
        m_ok = 1;
        return false;
    }
    if (m_pending.load() >= 4) return false;
    op.message = m_message;
    int last = m_lastValue.load();
    if (last == 0) {
        op.tag = -1;
        m_lastValue = 255;
    } else {
        op.tag = last;
    }
    ++m_pending;
    op.offset = 0;
    return true;
}

void ComokRequest::threadNotify(Operation& op, bool& keep, bool&) {
    keep = false;
    if (m_pending.load() > 0) --m_pending;
    if (op.error != 0) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int value = int(m_decoder.decode(op.reply));
    m_lastValue = value;
    if (value == 0) m_ok = 1;
}

}  // namespace vorncom::comms
