#include "ecu/comms/requests/Request.h"

namespace vorncom {

Request::~Request() = default;

bool Request::nextThreadOperation(Operation&) {
    return false;
}

void Request::threadNotify(Operation&, bool&, bool&) {}

EcuError Request::executeCustom(Operation&) {
    return ecu_error::kOperationNotSupported;
}

namespace comms {

void VornCommsRequest::cancel() {
    if (m_completed) return;
    m_engine->dropOperations(*this);
    complete(ecu_error::kAborted);
}

void VornCommsRequest::connectionEnded(EcuError code) {
    if (m_completed) return;
    m_engine->dropOperations(*this);
    complete(code);
}

void VornCommsRequest::attachObserver(const EcuCommsSignals& observer) {
    if (m_completed) return;
    m_signals = observer;
}

void VornCommsRequest::reportOperation(const EcuOperation& op) {
    m_engine->requestOperation(m_id, op);
    (*m_signals.operation)(op, m_signals.observerId);
}

void VornCommsRequest::reportError(EcuError error) {
    m_engine->requestError(m_id, error);
    (*m_signals.error)(error, m_signals.observerId);
}

void VornCommsRequest::reportMessage(const vorn::String& text, CommsMsgLevel level) {
    m_engine->requestMessage(m_id, text, level);
    (*m_signals.message)(text, level, m_signals.observerId);
}

void VornCommsRequest::reportProgress(double fraction) {
    m_engine->requestProgress(m_id, fraction);
    (*m_signals.progress)(fraction, m_signals.observerId);
}

void VornCommsRequest::complete(EcuError error) {
    if (m_completed) return;
    m_completed = true;
    m_engine->requestFinished(m_id, error);
    (*m_signals.finished)(error, m_signals.observerId);
}

}  // namespace comms
}  // namespace vorncom
