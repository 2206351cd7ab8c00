#include "ecu/comms/requests/IdentifyRequest.h"

#include "ecu/comms/engine/VornComms.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <mutex>

namespace vorncom {

namespace {

std::mutex g_rateLock;
std::vector<uint32_t> g_permittedRates;

// The block's bytes as text: ASCII up to the first NUL, other bytes dropped.
vorn::String blockText(const comms::IdentityBlock& block, std::size_t from, std::size_t count) {
    std::string text;
    for (std::size_t i = from; i < from + count; ++i) {
        const uint8_t b = block[i];
        if (b == 0) break;
        if (b >= 0x20 && b < 0x7F) text.push_back(char(b));
    }
    return vorn::String(text.c_str());
}

}  // namespace

void setPermittedBaudRates(const std::vector<uint32_t>& rates) {
    std::lock_guard<std::mutex> lock(g_rateLock);
    g_permittedRates = rates;
}

void addPermittedBaudRate(uint32_t rate) {
    std::lock_guard<std::mutex> lock(g_rateLock);
    if (std::find(g_permittedRates.begin(), g_permittedRates.end(), rate) == g_permittedRates.end())
        g_permittedRates.push_back(rate);
}

bool isBaudRatePermitted(uint32_t rate) {
    std::lock_guard<std::mutex> lock(g_rateLock);
    return g_permittedRates.empty() ||
           std::find(g_permittedRates.begin(), g_permittedRates.end(), rate) != g_permittedRates.end();
}

namespace comms {

IdentifyRequest::IdentifyRequest(VornComms* engine, uint64_t id, ResultHook hook)
    : VornCommsRequest(engine, id), m_comms(engine), m_hook(std::move(hook)) {}

void IdentifyRequest::cancel() {
    m_cancelled = true;
    VornCommsRequest::cancel();
}

bool IdentifyRequest::hasWork() { return !isComplete() && m_requested < 21; }

uint32_t IdentifyRequest::elapsedMs() const {
    return uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started).count());
}

bool IdentifyRequest::nextOperation(Operation& op) {
    if (m_cancelled) return false;
    if (m_requested == 0 && m_outstanding == 0) {
        reportMessage(vorn::tr("Identifying ECU"), CommsMsgLevel(0));
        m_started = std::chrono::steady_clock::now();
        m_comms->refreshDataListeners();
        if (m_startRate == 0) m_startRate = m_comms->transferRate();
    }
    if (const uint32_t fixed = m_comms->fixedIdentificationRate()) m_tryRate = fixed;
    // The first three bytes go one at a time, later ones may be queued together.
    if (m_requested < 3 && m_outstanding > 0) return false;
    if (m_requested >= 21) return false;
    op.message.type = message_type::kRead;
    op.message.dataRef = EcuDataRef{0x1F00 + uint32_t(m_requested), 1, 0};
    op.message.flags = CommsMessage::kShortForm;
    op.timeout = 20;
    op.needsCommsOk = false;
    op.tag = m_requested;
    op.portState = m_tryRate;
    ++m_requested;
    ++m_outstanding;
    return true;
}

uint32_t IdentifyRequest::nextRate() {
    for (std::size_t i = 0; i < kRates.size(); ++i)
        if (kRates[i] == m_tryRate) m_tried |= 1u << i;
    for (std::size_t i = 0; i < kRates.size(); ++i)
        if (!(m_tried & (1u << i)) && isBaudRatePermitted(kRates[i])) return kRates[i];
    m_tried = 0;
    return m_firstRate;
}

void IdentifyRequest::onReply(Operation& op, bool& retry) {
    retry = false;
    if (op.portState != 0 && op.portState != m_startRate) {
        vorn::String shown = vorn::tr("Baud rate set at %0");
        shown.Replace("%0", vorn::String::Format("%u", op.portState));
        reportMessage(shown, CommsMsgLevel(0));
        reportMessage(shown, CommsMsgLevel(1));
        m_startRate = op.portState;
    }
    const uint32_t fixed = m_comms->fixedIdentificationRate();
    if (fixed) m_tryRate = fixed;
    if (op.error != 0) {
        retry = true;
        if (fixed) {
            op.portState = m_tryRate;
        } else if (m_comms->baudSearch()) {
            if (m_tryRate == 0 || op.retryCount > 2) {
                op.retryCount = 0;
                if (m_tryRate == 0) m_tryRate = m_startRate;
                if (m_firstRate == 0) m_firstRate = m_tryRate;
                if (m_tryRate == m_startRate) m_tryRate = nextRate();
            }
            if (m_tryRate) op.portState = m_tryRate;
        } else if (m_tryRate) {
            op.portState = m_tryRate;
        }
    } else {
        --m_outstanding;
        for (uint32_t i = 0; i < op.reply.size() && op.tag >= 0 && std::size_t(op.tag) + i < m_block.size(); ++i)
            m_block[std::size_t(op.tag) + i] = op.reply.data()[i];
        reportProgress(double(m_requested - m_outstanding) / 21.0);
        if (m_outstanding == 0 && m_requested == 21) {
            // No port here reads ECU files, so the extended identity is not
            // asked for; the block alone identifies the ECU.
            reportMessage(vorn::tr("Identified ECU: ") + blockText(m_block, 0, 13), CommsMsgLevel(0));
            finish(0);
        }
    }
    // Time-outs while the link settles are not errors of the engine.
    if ((op.error & ecu_error::kTimeout) && elapsedMs() < 5000) op.error = 0;
}

void IdentifyRequest::finish(EcuError code) {
    if (code != 0 && code != 12) {
        complete(code);
        return;
    }
    try {
        const vorn::String name = blockText(m_block, 0, 8);
        const vorn::String version = blockText(m_block, 8, 5);
        m_identity.clear();
        m_identity.setName(name);
        m_identity.setVersion(version);
        m_identity.setNumber("LegacyIdentity", 1);
        vorn::String text = vorn::tr("Identified ECU: %0");
        text.Replace("%0", m_identity.displayNameOrUnknown());
        reportMessage(text, CommsMsgLevel(0));
        if (const auto build = m_identity.text("ModelBuildID")) {
            vorn::String b = vorn::tr("Build ID: %0");
            b.Replace("%0", vorn::String::FromUTF8(build->c_str()));
            reportMessage(b, CommsMsgLevel(0));
        }
        m_identity.set("DefinitionType", "vyn");
        const uint8_t flags = m_block[kIdentityFlagsByte];
        m_identity.setHasCalBlockTransfer((flags & 0xF0) == 0x90 && (flags & 0x01));
        if (m_hook) m_hook(m_block, m_identity, m_extended);
    } catch (const std::exception& e) {
        reportMessage(vorn::String::FromUTF8(e.what()), CommsMsgLevel(3));
        complete(ecu_error::kUnspecified | ecu_error::kException);
        return;
    }
    complete(0);
}

}  // namespace comms
}  // namespace vorncom
