#include "ecu/comms/requests/TransferRateSwitchRequest.h"

namespace vorncom::comms {

TransferRateSwitchRequest::TransferRateSwitchRequest(RequestEngine* engine, uint64_t id, const EcuDataRef& reference,
                                                     const SmallBuffer& data, int32_t rate, int32_t effectiveRate,
                                                     RateChanger changeRate)
    : VornCommsRequest(engine, id),
      m_reference(reference),
      m_data(data),
      m_rate(rate),
      m_effectiveRate(effectiveRate),
      m_changeRate(std::move(changeRate)) {}

bool TransferRateSwitchRequest::nextThreadOperation(Operation& op) {
    // Once judged, no further write goes out while the GUI side completes.
    if (m_waiting.load() || isComplete() || m_succeeded.load() || m_failed.load()) return false;
    CommsMessage msg;
    msg.type = message_type::kWrite;
    msg.dataRef = m_reference;
    msg.data = m_data;
    op.message = std::move(msg);
    m_waiting = true;
    return true;
}

void TransferRateSwitchRequest::threadNotify(Operation& op, bool& keep, bool& flush) {
    if (m_attempts < kAttempts) {
        keep = true;
        if (m_attempts == 0) {
            // The write went out at the old rate; the ECU now listens at the
            // new one.
            if (m_changeRate) m_changeRate(unsigned(m_cycles % 2 == 0 ? m_rate : m_effectiveRate));
        } else if (op.error == 0) {
            m_succeeded = true;
            m_waiting = false;
            keep = false;
        }
        ++m_attempts;
        return;
    }
    keep = false;
    if (m_cycles < kCycles) {
        if (m_changeRate) m_changeRate(0);
        ++m_cycles;
        m_attempts = 0;
        m_waiting = false;
    } else {
        flush = true;
        m_failed = true;
        m_waiting = false;
    }
}

void TransferRateSwitchRequest::onReply(Operation&, bool& retry) {
    retry = false;
    if (isComplete()) return;
    if (m_succeeded.load())
        complete(0);
    else if (m_failed.load())
        complete(17);  // Operation failed
}

}  // namespace vorncom::comms
