#pragma once
// Collects the user's edits made while connected and sends them as ordinary
// writes: writes to the same or neighbouring bytes merge so that only the
// newest bytes go out, and a flush starts a new generation that is sent only
// after everything before it was confirmed or given up. The engine owns the
// cache and serves it after its normal list; all of it runs on the GUI
// thread.
//
// Blocks are keyed by the address extension (bits 48 to 63) and the address
// (bits 0 to 31), so ranges of different extensions never merge, each write
// carries its own extension, and isPending answers per extension.

#include "ecu/protocol/IProtocol.h"
#include "ecu/comms/requests/Request.h"
#include "framework/core/Signal.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace vorncom::comms {

class ComokRequest;

class WriteCache : public VornCommsRequest {
public:
    using ProtocolSource = std::function<ConnectionProtocol()>;
    // Told of a piece given up after its attempts (the engine tells the
    // mediator).
    using OperationErrorSink = std::function<void(const Operation&)>;

    // Error of a piece given up after six attempts.
    static constexpr EcuError kWriteGivenUp = 0x04000012;
    static constexpr uint32_t kMaxRetries = 4;

    WriteCache(RequestEngine* engine, ComokRequest* comok, ProtocolSource protocol, OperationErrorSink operationError);

    // ---- engine API (GUI thread) ----
    void write(const EcuDataRef& ref, const uint8_t* bytes);
    void flush();
    bool isPending(const EcuDataRef& ref) const;
    bool isEmpty() const { return m_current.empty() && m_inFlight.empty() && m_later.empty(); }
    void setEnabled(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled; }
    double progress() const { return m_progress; }
    uint32_t pendingBytes() const { return m_pendingBytes; }
    uint32_t confirmedBytes() const { return m_confirmedBytes; }

    // ---- request ----
    void cancel() override {}
    bool isComplete() override { return false; }
    bool hasWork() override { return !m_current.empty(); }
    bool nextOperation(Operation& op) override;
    void onReply(Operation& op, bool& retry) override;
    // The link is gone and every operation of it was answered or returned:
    // a piece still in flight has no reply to wait for and an edit not yet
    // sent has no link to go out on, so each is given up and reported as a
    // piece that failed its attempts is. Nothing stays pending on a link
    // that is gone; the session keeps the edited bytes.
    void connectionEnded();

    // Each confirmed piece: its range (extension kept) and the bytes the ECU
    // confirmed, null when the reply carried none.
    vorn::Signal<const EcuDataRef&, const uint8_t*> written;

    // key -> bytes; sorted by key, blocks of one list never overlap or touch
    // (in-flight pieces may touch).
    using BlockList = std::map<uint64_t, std::vector<uint8_t>>;
    static uint64_t keyOf(const EcuDataRef& ref) { return (uint64_t(ref.extension) << 48) | ref.address; }

    // For tests: the blocks waiting in the current generation.
    const BlockList& currentGeneration() const { return m_current; }
    std::size_t laterGenerations() const { return m_later.size(); }

private:
    void advance();
    // Reports the operation's piece as given up (op.error becomes
    // kWriteGivenUp).
    void reportGivenUp(Operation& op);
    uint32_t totalBytes() const;

    ComokRequest* m_comok;
    ProtocolSource m_protocol;
    OperationErrorSink m_operationError;

    BlockList m_current;
    std::deque<BlockList> m_later;
    BlockList m_inFlight;
    uint32_t m_pendingBytes = 0;
    uint32_t m_confirmedBytes = 0;
    double m_progress = 0;
    SmallBuffer m_scratch;
    bool m_enabled = true;
};

}  // namespace vorncom::comms
