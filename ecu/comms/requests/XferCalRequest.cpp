#include "ecu/comms/requests/XferCalRequest.h"

#include "ecu/comms/engine/VornComms.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cstdio>

namespace vorncom::comms {

namespace {

// "The memory location is not accessible"
constexpr EcuError kMemoryNotAccessible = 38;

vorn::String hex8(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", unsigned(value));
    return vorn::String(text);
}

// Identity flags byte: high nibble 9 marks a valid block; bit 0 calibration
// block transfer; bit 1 CRC-16 block checks.
bool identityFlag(const std::optional<IdentityBlock>& block, uint8_t bit) {
    if (!block) return false;
    const uint8_t flags = (*block)[kIdentityFlagsByte];
    return (flags >> 4) == 9 && (flags & bit) != 0;
}

struct KindTexts {
    const char* start;
    const char* completed;
    const char* aborted;
    const char* failed;
};

const KindTexts* textsFor(int kind) {
    static const KindTexts kWrite{"Writing calibration...", "Write calibration completed.",
                                  "Write calibration aborted.", "Write calibration completed with error code %0."};
    static const KindTexts kRead{"Reading calibration...", "Read calibration completed.", "Read calibration aborted.",
                                 "Read calibration completed with error code %0."};
    static const KindTexts kClear{"Clearing calibration...", "Clear calibration completed.",
                                  "Clear calibration aborted.", "Clear calibration completed with error code %0."};
    switch (kind) {
        case XferCalRequest::kWrite: return &kWrite;
        case XferCalRequest::kRead: return &kRead;
        case XferCalRequest::kClear:
        case XferCalRequest::kWriteAfterClear: return &kClear;
        default: return nullptr;
    }
}

}  // namespace

// ---- calibration transfer ----

XferCalRequest::XferCalRequest(VornComms* engine, uint64_t id, vorn::RefCountedGuardedPtr<ICalibration> calibration,
                               int kind)
    : VornCommsRequest(engine, id),
      m_comms(engine),
      m_kind(kind),
      m_isWrite(kind == kWrite || kind == kClear || kind == kWriteAfterClear),
      m_stream(std::move(calibration)) {
    m_total = uint32_t(m_stream.size());
}

XferCalRequest::~XferCalRequest() = default;

bool XferCalRequest::blockMode() const { return m_comms && identityFlag(m_comms->identityBlock(), 0x01); }

void XferCalRequest::reportStart() {
    if (const KindTexts* t = textsFor(m_kind)) reportMessage(vorn::tr(t->start), MsgInformation);
}

void XferCalRequest::cancel() {
    if (m_threadHandler.load(std::memory_order_acquire)) {
        m_handler.cancel();  // the handler aborts on the ECU and completes us
        return;
    }
    if (isComplete()) return;
    engine()->dropOperations(*this);
    m_outstanding = 0;
    completeTransfer(ecu_error::kAborted);
}

void XferCalRequest::connectionEnded(EcuError code) {
    if (isComplete()) return;
    engine()->dropOperations(*this);
    m_outstanding = 0;
    completeTransfer(code);
}

bool XferCalRequest::hasWork() {
    if (isComplete()) return false;
    if (m_total == 0) return true;
    if (m_threadHandler.load(std::memory_order_acquire) || (!m_started && blockMode())) return m_handler.hasWork();
    // Pieces left to hand out, or answers still to come.
    return m_stream.wantsMore() || m_outstanding > 0;
}

bool XferCalRequest::nextOperation(Operation& op) {
    if (m_total == 0) {
        if (!isComplete()) completeTransfer(0);
        return false;
    }
    if (m_threadHandler.load(std::memory_order_acquire) || (!m_started && blockMode())) {
        if (!m_threadHandler.load(std::memory_order_acquire)) {
            m_started = true;
            reportStart();
            const uint8_t checksum = identityFlag(m_comms->identityBlock(), 0x02) ? 3 : 2;
            m_handler.setIdentityBlock(m_comms->identityBlock());
            if (m_isWrite) {
                // The blocks are read on the comms thread: from a copy taken
                // here, never from the calibration the user may be editing.
                m_stream.snapshot();
                m_handler.setup(&m_stream, 6, checksum, false, *m_comms);
            }
            else
                m_handler.setup(&m_stream, 5, checksum, m_comms->supportsStreaming(), *m_comms);
            m_threadHandler.store(&m_handler, std::memory_order_release);
        }
        return m_handler.nextOperation(op, *m_comms, *this);
    }
    if (!m_started) {
        m_started = true;
        reportStart();
        // Read and write frames carry only the protocol's address bits: a
        // region beyond them would alias lower memory, so nothing is sent.
        const ConnectionProtocol cp = m_comms->protocol();
        if (cp.protocol && m_stream.lastAddress() > int64_t(cp.protocol->maxAddress())) {
            reportMessage(vorn::tr("Calibration memory up to address 0x%0 is beyond the protocol's reach (0x%1)")
                              .arg(hex8(uint32_t(m_stream.lastAddress())))
                              .arg(hex8(cp.protocol->maxAddress())),
                          MsgError);
            reportError(kMemoryNotAccessible);
            completeTransfer(kMemoryNotAccessible);
            return false;
        }
    }
    EcuDataRef piece;
    if (!m_stream.nextPiece(piece)) return false;
    op.message = CommsMessage();
    op.message.type = m_isWrite ? message_type::kWrite : message_type::kRead;
    op.message.dataRef = piece;
    const ConnectionProtocol cp = m_comms->protocol();
    if (cp.protocol) cp.protocol->fitSize(cp, op.message);
    if (op.message.dataRef.size == 0) op.message.dataRef.size = 1;
    op.tag = int32_t(m_stream.offset());
    m_stream.consume(op.message.dataRef.size);
    if (m_isWrite) {
        std::vector<uint8_t> bytes(op.message.dataRef.size, 0);
        m_stream.calibration()->rawData(op.message.dataRef, bytes.data(), nullptr);
        op.message.data.assign(bytes.data(), uint32_t(bytes.size()));
    }
    ++m_outstanding;
    m_stream.advance();
    return true;
}

void XferCalRequest::onReply(Operation& op, bool& retry) {
    if (m_threadHandler.load(std::memory_order_acquire)) {
        retry = false;
        m_handler.onReply(op, *m_comms, retry, *this);
        return;
    }
    retry = false;
    if (isComplete()) return;
    if (op.error != 0) {
        retry = true;  // the same chunk again until it goes through
        return;
    }
    --m_outstanding;
    m_done += op.message.dataRef.size;
    if (!m_isWrite && op.reply.size()) {
        const uint32_t n = std::min(op.reply.size(), op.message.dataRef.size);
        m_stream.calibration()->storeEcuData(
            EcuDataRef{op.message.dataRef.address, n, op.message.dataRef.extension}, op.reply.data(), kStateKeep, 0);
    }
    reportProgress(double(m_done) / double(m_total));
    reportMessage(vorn::tr("%1 of %2 bytes").arg(m_done).arg(m_total), MsgStatus);
    if (m_done >= m_total && m_outstanding <= 0) {
        completeTransfer(0);
        m_comms->releaseExclusive();
    }
}

bool XferCalRequest::nextThreadOperation(Operation& op) {
    BlockXferHandler* h = m_threadHandler.load(std::memory_order_acquire);
    return h ? h->nextThreadOperation(op, *m_comms) : false;
}

void XferCalRequest::threadNotify(Operation& op, bool& keep, bool& flush) {
    if (BlockXferHandler* h = m_threadHandler.load(std::memory_order_acquire)) h->threadNotify(op, *m_comms, keep, flush);
}

bool XferCalRequest::hasThreadWork() {
    BlockXferHandler* h = m_threadHandler.load(std::memory_order_acquire);
    return h ? h->hasThreadWork(*m_comms) : false;
}

bool XferCalRequest::suspendsPolling() {
    BlockXferHandler* h = m_threadHandler.load(std::memory_order_acquire);
    return h ? h->suspendsPolling(*m_comms) : false;
}

void XferCalRequest::completeTransfer(EcuError code) {
    if (isComplete()) return;
    m_stream.finish();
    if (const KindTexts* t = textsFor(m_kind)) {
        vorn::String text;
        if (code == 0)
            text = vorn::tr(t->completed);
        else if ((code & ecu_error::kAborted) || (code & 0xFF) == ecu_error::kAbortedByUser)
            text = vorn::tr(t->aborted);
        else {
            text = vorn::tr(t->failed);
            text.Replace("%0", hex8(code));
        }
        reportMessage(text, MsgInformation);
    }
    complete(code);
}

// ---- unsecure data ----

void mergeUnsecureRanges(std::vector<EcuDataRef>& ranges) {
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const EcuDataRef& a, const EcuDataRef& b) { return a.address < b.address; });
    // From the back, so that a chain of touching ranges collapses into its
    // first one.
    for (std::size_t i = ranges.size(); i-- > 1;) {
        EcuDataRef& low = ranges[i - 1];
        const EcuDataRef& high = ranges[i];
        const uint64_t lowEnd = uint64_t(low.address) + low.size;
        if (lowEnd < high.address) continue;
        const uint64_t end = std::max(lowEnd, uint64_t(high.address) + high.size);
        low.size = uint32_t(end - low.address);
        ranges.erase(ranges.begin() + std::ptrdiff_t(i));
    }
}

std::vector<EcuDataRef> unsecureDataRanges(const Vyn* definition) {
    std::vector<EcuDataRef> ranges;
    if (!definition) return ranges;
    auto add = [&](const EcuDataRef& ref) {
        if (ref.address != kNoEcuAddress && ref.size != 0) ranges.push_back(ref);
    };
    for (const EcuDataRef& page : const_cast<Vyn*>(definition)->unsecurePages()) add(page);
    for (int i = 0; i < definition->userScalars().count(); ++i) {
        const UserScalar* scalar = definition->userScalar(i);
        if (!scalar) continue;
        for (int type : {2, 3})
            if (const MetaObject* option = scalar->dependency(type)) add(option->dataRef());
    }
    if (const Option* logRate = definition->findOption(vorn::String("log rate"), NameMatch{false, true}))
        add(logRate->dataRef());
    mergeUnsecureRanges(ranges);
    return ranges;
}

DownloadUnsecureDataRequest::DownloadUnsecureDataRequest(RequestEngine* engine, uint64_t id,
                                                         vorn::RefCountedGuardedPtr<ICalibration> calibration,
                                                         std::function<ConnectionProtocol()> protocol,
                                                         std::function<void()> recheck)
    : VornCommsRequest(engine, id),
      m_protocol(std::move(protocol)),
      m_recheck(std::move(recheck)),
      m_calibration(std::move(calibration)) {
    m_ranges = unsecureDataRanges(m_calibration.get() ? m_calibration->vyn() : nullptr);
    for (const EcuDataRef& r : m_ranges) m_total += r.size;
}

bool DownloadUnsecureDataRequest::hasWork() {
    // With nothing to read the request completes at its first serving.
    return !m_ranges.empty() || (m_total == 0 && !isComplete());
}

bool DownloadUnsecureDataRequest::nextOperation(Operation& op) {
    if (m_ranges.empty()) {
        if (m_total == 0 && !isComplete()) complete(0);
        return false;
    }
    EcuDataRef& range = m_ranges.front();
    op.needsCommsOk = true;
    op.message = CommsMessage();
    op.message.type = message_type::kRead;
    op.message.dataRef = range;
    const ConnectionProtocol cp = m_protocol ? m_protocol() : ConnectionProtocol::fromCode(0);
    if (cp.protocol) cp.protocol->fitSize(cp, op.message);
    const uint32_t n = op.message.dataRef.size;
    if (op.message.dataRef.address != range.address || n > range.size || n == 0) return false;
    if (n == range.size) {
        m_ranges.erase(m_ranges.begin());
    } else {
        range.address += n;
        range.size -= n;
    }
    return true;
}

void DownloadUnsecureDataRequest::onReply(Operation& op, bool& retry) {
    retry = false;
    if (isComplete()) return;
    const double total = m_total ? double(m_total) : 1.0;
    if (op.error == 0) {
        m_done += op.message.dataRef.size;
        reportProgress(m_done / total);
        if (op.reply.size() && m_calibration.get())
            m_calibration->storeEcuData(
                EcuDataRef{op.message.dataRef.address, op.reply.size(), op.message.dataRef.extension},
                op.reply.data(), 0, 0);
    } else {
        if (op.retryCount < 5) {
            retry = true;
        } else {
            reportMessage(vorn::tr("Failed to read address 0x%0, size %1")
                              .arg(hex8(op.message.dataRef.address))
                              .arg(op.message.dataRef.size),
                          MsgError);
            op.error = kReadFailed;
            reportError(kReadFailed);
            reportOperation(EcuOperation(op));
            m_done += op.message.dataRef.size;
            reportProgress(m_done / total);
        }
        if (m_recheck) m_recheck();
    }
    if (m_done >= m_total) complete(0);
}

}  // namespace vorncom::comms
