#pragma once
// The request behind every read and write of ECU memory: cuts the range
// into chunks the connection carries, sends them, collects the replies into
// one buffer, retries failed chunks and reports one operation with the
// whole data. And the comms-OK poll, which reads the definition's "COMOK"
// channel on the comms thread until it reads 0; until then operations that
// need comms OK are held back.

#include "ecu/comms/engine/Gateway.h"
#include "ecu/comms/requests/Request.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace vorncom {
class Vyn;
}

namespace vorncom::comms {

class RwRequest : public VornCommsRequest {
public:
    // protocol: the connection's protocol at the time a chunk is cut.
    using ProtocolSource = std::function<ConnectionProtocol()>;

    RwRequest(RequestEngine* engine, uint64_t id, const CommsMessage& message, int32_t chunkLimit,
              ProtocolSource protocol);

    bool hasWork() override;
    bool nextOperation(Operation& op) override;
    void onReply(Operation& op, bool& retry) override;

    int32_t maxRetries = 16;  // negative: no limit
    int32_t chunkLimit() const { return m_chunkLimit; }
    bool partial() const { return m_partial; }

private:
    CommsMessage m_message;
    int32_t m_chunkLimit;
    uint32_t m_offset = 0;
    SmallBuffer m_result;
    int32_t m_outstanding = 0;
    bool m_partial = false;
    ProtocolSource m_protocol;
};

class ComokRequest : public VornCommsRequest {
public:
    explicit ComokRequest(RequestEngine* engine) : VornCommsRequest(engine, 0) {}

    bool hasWork() override { return ok() == 0 ? true : false; }
    bool nextOperation(Operation&) override { return false; }
    void onReply(Operation&, bool& retry) override { retry = false; }
    bool hasThreadWork() override { return m_active.load() == 1; }
    bool nextThreadOperation(Operation& op) override;
    void threadNotify(Operation& op, bool& keep, bool& flush) override;
    int kind() override { return 2; }

    void bind(const Vyn* definition);
    void reset();
    void forceRecheck();

    int ok() const { return m_ok.load(); }
    bool active() const { return m_active.load() == 1; }
    int lastValue() const { return m_lastValue.load(); }

private:
    std::mutex m_mutex;
    std::atomic<int> m_ok{1};
    std::atomic<int> m_active{0};
    CommsMessage m_message;
    ChannelDecoder m_decoder;
    std::atomic<int> m_lastValue{0};
    std::atomic<int> m_pending{0};
};

}  // namespace vorncom::comms
