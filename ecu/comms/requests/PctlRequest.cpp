#include "ecu/comms/requests/PctlRequest.h"

#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Translator.h"

#include <cmath>

namespace vorncom::comms {

namespace {

constexpr EcuError kNotDefined = 16;
constexpr EcuError kOperationFailed = 17;
constexpr EcuError kBadStep = 14;
constexpr EcuError kTimeout = 0x2000;

// A register without memory behind it cannot be read either.
ChannelDecoder decoderOf(const MetaObject* object) {
    ChannelDecoder d(object);
    if (d.isValid() && d.dataRef().address == kNoEcuAddress) return ChannelDecoder();
    return d;
}

}  // namespace

PctlRequest::PctlRequest(RequestEngine* engine, uint64_t id, const Vyn* definition, const vorn::TickSource* ticks)
    : VornCommsRequest(engine, id), m_ticks(ticks ? ticks : &vorn::TickSource::system()) {
    if (definition) {
        m_pctl = decoderOf(definition->ecuRegister(0));
        m_pack = decoderOf(definition->ecuRegister(1));
        m_hasStatus = definition->findChannel(vorn::String("stat prog ee"), NameMatch()) != nullptr;
    }
}

bool PctlRequest::nextOperation(Operation& op) {
    if (!m_ready || isComplete()) return false;
    m_ready = false;
    if (m_step == 0) m_timeout = m_hasStatus ? kTimeoutWithStatusMs : kTimeoutMs;
    if (!m_pctl.isValid() || !m_pack.isValid()) {
        reportMessage(vorn::tr(m_pctl.isValid() ? "PACK is not defined for this ECU" : "PCTL is not defined for this ECU"),
                      MsgInformation);
        complete(kNotDefined);
        return false;
    }
    op.tag = m_step;
    if (m_step == 0) m_start = m_ticks->milliseconds();
    CommsMessage msg;
    switch (m_step) {
    case 0:
    case 2:
        reportMessage(vorn::tr("Checking PCTL"), MsgStatus);
        msg.type = message_type::kRead;
        msg.dataRef = m_pctl.dataRef();
        op.needsCommsOk = false;
        break;
    case 1: {
        reportMessage(vorn::tr("Writing PCTL"), MsgStatus);
        msg.type = message_type::kWrite;
        msg.dataRef = m_pctl.dataRef();
        const EcuRaw raw = m_pctl.encode(kCommand);
        msg.data.assign(raw.data(), raw.size());
        op.needsCommsOk = true;
        break;
    }
    case 3:
        reportMessage(vorn::tr("Checking PACK"), MsgStatus);
        msg.type = message_type::kRead;
        msg.dataRef = m_pack.dataRef();
        op.needsCommsOk = false;
        break;
    default:
        return false;
    }
    op.message = std::move(msg);
    return true;
}

void PctlRequest::advance() {
    ++m_step;
    reportProgress(m_step * 0.25);
    m_ready = true;
}

void PctlRequest::onReply(Operation& op, bool& retry) {
    retry = false;
    if (isComplete()) return;
    const uint32_t t = elapsed();
    if (op.error != 0) {
        if (t > kFailureLimitMs)
            complete(kNotDefined);
        else
            retry = true;
    } else if (op.tag == 0 || op.tag == 2) {
        if (std::trunc(m_pctl.decode(op.reply)) == 0)
            advance();
        else
            retry = true;
    } else if (op.tag == 1) {
        advance();
    } else if (op.tag == 3) {
        if (m_pack.decode(op.reply) == double(kCommand)) {
            reportProgress(1.0);
            complete(0);
        } else {
            complete(kOperationFailed);
        }
    } else {
        complete(kBadStep);
    }
    if (!isComplete() && t > m_timeout) {
        retry = false;
        complete(kTimeout);
    }
}

}  // namespace vorncom::comms
