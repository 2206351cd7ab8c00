#include "ecu/comms/requests/SecurityRequest.h"

#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Translator.h"

namespace vorncom::comms {

namespace {

constexpr uint32_t kPage = 256;

bool overlaps(const EcuDataRef& a, const EcuDataRef& b) {
    if (a.extension != b.extension) return false;
    const uint64_t aEnd = uint64_t(a.address) + std::max<uint32_t>(a.size, 1);
    const uint64_t bEnd = uint64_t(b.address) + std::max<uint32_t>(b.size, 1);
    return a.address < bEnd && b.address < aEnd;
}

// The first byte of the region outside every unsecure page; none when the
// pages cover it all.
bool firstSecureByte(const Vyn& definition, const Region& region, uint32_t& address) {
    const uint32_t start = region.start().address;
    const uint64_t end = uint64_t(start) + region.length();
    uint64_t at = start;
    while (at < end) {
        if (!definition.isInUnsecurePage(uint32_t(at))) {
            address = uint32_t(at);
            return true;
        }
        at = (at / kPage + 1) * kPage;  // the next page
    }
    return false;
}

}  // namespace

void SecurityState::reset() {
    securable = false;
    secstat = ChannelDecoder();
    probes.clear();
}

void SecurityState::bind(const Vyn& definition) {
    secstat = ChannelDecoder(definition.findChannel(vorn::String(L"SECSTAT"), NameMatch()));
    SecurityChar* first = definition.securityChar(0);
    const EcuDataRef firstRef = first ? first->baseDataRef() : EcuDataRef{kNoEcuAddress, 1, 0};
    if (firstRef.address != kNoEcuAddress) probes.push_back(firstRef);

    std::vector<const Region*> candidates;
    if (firstRef.address != kNoEcuAddress) {
        const int at = definition.regionIndexContaining(firstRef.address);
        if (at >= 0) candidates.push_back(definition.region(at));
    }
    for (int i = 0; Region* r = definition.region(i); ++i)
        if (std::find(candidates.begin(), candidates.end(), r) == candidates.end()) candidates.push_back(r);
    for (const Region* region : candidates) {
        uint32_t address = 0;
        if (!region || !firstSecureByte(definition, *region, address)) continue;
        probes.push_back(EcuDataRef{address, 1, region->start().extension});
        break;
    }
    if (secstat.isValid())
        for (const EcuDataRef& probe : probes)
            if (overlaps(secstat.dataRef(), probe)) {
                secstat = ChannelDecoder();
                break;
            }
    locked = false;
    securable = definition.isSecurable();
}

// ---- security check ----

SecurityRequest::SecurityRequest(RequestEngine* engine, uint64_t id, SecurityState& state)
    : VornCommsRequest(engine, id), m_state(state) {}

bool SecurityRequest::hasWork() {
    if (isComplete()) return false;
    return m_step == 0 || m_step == 1 || (m_step == 3 && m_nextProbe < m_state.probes.size());
}

void SecurityRequest::notLocked() {
    m_state.locked = false;
    m_step = 4;
    reportMessage(vorn::tr("ECU is not locked."), CommsMsgLevel(0));
    complete(0);
}

bool SecurityRequest::nextOperation(Operation& op) {
    if (isComplete()) return false;
    if (!m_state.securable) {
        m_step = 4;
        complete(0);
        return false;
    }
    if (!m_state.secstat.isValid() && !m_state.probes.empty()) {
        m_state.locked = false;
        m_step = 4;
        complete(0);
        return false;
    }
    if (m_step == 0) {
        m_step = (m_state.secstat.isValid() && m_state.probes.empty()) ? 1 : 3;
        m_nextProbe = 0;
        m_outstanding = 0;
        reportMessage(vorn::tr("Checking Security..."), CommsMsgLevel(0));
        if (m_step == 3 && m_state.probes.empty()) {
            notLocked();
            return false;
        }
    }
    if (m_step == 1) {
        m_step = 2;
        op.message.type = message_type::kRead;
        op.message.dataRef = m_state.secstat.dataRef();
        op.needsCommsOk = false;
        return true;
    }
    if (m_step == 3 && m_nextProbe < m_state.probes.size()) {
        op.message.type = message_type::kRead;
        op.message.dataRef = m_state.probes[m_nextProbe];
        op.needsCommsOk = false;
        op.tag = int32_t(m_nextProbe);
        ++m_nextProbe;
        ++m_outstanding;
        return true;
    }
    return false;
}

void SecurityRequest::onReply(Operation& op, bool& retry) {
    retry = false;
    if (isComplete()) return;
    if (m_step == 2) {
        if (op.error != 0) {
            if (op.retryCount <= 3) {
                retry = true;
                return;
            }
            m_step = 3;
        } else {
            const uint64_t value = uint64_t(int64_t(m_state.secstat.decode(op.reply)));
            if (value & 0x80) {
                m_state.locked = true;
                m_step = 4;
                complete(9);
                return;
            }
            m_step = 3;
        }
        // The check goes on with the probes; none at all means unlocked.
        if (m_nextProbe >= m_state.probes.size() && m_outstanding == 0) notLocked();
        return;
    }
    if (m_step != 3) return;
    if (op.error != 0) {
        if (op.retryCount <= 12) {
            retry = true;
            return;
        }
        // Unreadable after its attempts: the ECU guards the byte.
        if (--m_outstanding == 0) {
            m_state.locked = true;
            m_step = 4;
            complete(9);
        }
        return;
    }
    if (m_outstanding > 0) --m_outstanding;
    if (m_outstanding == 0 && m_nextProbe >= m_state.probes.size()) notLocked();
}

// ---- password writes ----

WritePasswordRequest::WritePasswordRequest(RequestEngine* engine, uint64_t id, Vyn* definition, Mode mode,
                                           const std::string& password)
    : VornCommsRequest(engine, id), m_definition(definition),
      m_security(definition ? definition->security() : Security()),
      m_securable(definition && definition->isSecurable()), m_mode(mode),
      m_password(mode == Mode::Write ? password : std::string(6, char(0xFF))) {}

bool WritePasswordRequest::nextOperation(Operation& op) {
    if (isComplete()) return false;
    if (!m_securable) {
        reportMessage(vorn::tr("ECU is not securable."), CommsMsgLevel(0));
        complete(0);
        return false;
    }
    if (m_waiting || m_index >= 6) return false;
    if (m_index == -1) {
        m_index = 0;
        const char* start = m_mode == Mode::Clear   ? "Clearing password..."
                            : m_mode == Mode::Write ? "Setting password..."
                                                    : "Destroying secure calibration...";
        reportMessage(vorn::tr(start), CommsMsgLevel(0));
    }
    SecurityChar* c = m_security.character(m_index);
    const uint8_t byte = std::size_t(m_index) < m_password.size() ? uint8_t(m_password[std::size_t(m_index)]) : 0x14;
    op.message.type = message_type::kWrite;
    op.message.dataRef = c ? c->baseDataRef() : EcuDataRef{kNoEcuAddress, 1, 0};
    op.message.dataRef.size = 1;
    op.message.data.assign(&byte, 1);
    op.message.flags = uint8_t(op.message.flags & ~CommsMessage::kBatchable);
    op.needsCommsOk = true;
    // Destroying the secure calibration keeps the ECU busy on the last one.
    op.timeout = (m_mode == Mode::DestroySecureCalibration && m_index == 5) ? 2000 : 0;
    op.tag = m_index;
    ++m_index;
    m_waiting = true;
    return true;
}

void WritePasswordRequest::onReply(Operation& op, bool& retry) {
    retry = false;
    m_waiting = false;
    if (isComplete()) return;
    const int n = op.tag + 1;
    if (op.error == 0) {
        reportProgress(double(n) / 6.0);
        ICalibration* cal = m_definition ? m_definition->calibration() : nullptr;
        if (m_mode != Mode::DestroySecureCalibration && cal && op.message.data.size() == 1) {
            if (SecurityChar* c = m_security.character(op.tag)) {
                const Var raw = c->fromEcuRaw(EcuRaw::fromBytes(op.message.data.data(), 1));
                c->setRaw(raw, SiteIndex::empty(), 0, cal);
            }
        }
        if (n == 6) {
            const char* end = m_mode == Mode::Clear   ? "Cleared password."
                              : m_mode == Mode::Write ? "Written password."
                                                      : "Destroyed secure calibration.";
            reportMessage(vorn::tr(end), CommsMsgLevel(0));
            complete(0);
        }
        return;
    }
    if (m_mode == Mode::DestroySecureCalibration && n == 6 && (op.error & ecu_error::kTimeout)) {
        // The ECU does not answer the last write while it wipes itself.
        reportMessage(vorn::tr("Clear secure calibration timed out on last character."), CommsMsgLevel(0));
        complete(0);
        return;
    }
    if (m_restarts < 8) {
        m_index = 0;
        ++m_restarts;
        reportProgress(0);
        return;
    }
    complete(18);
}

}  // namespace vorncom::comms
