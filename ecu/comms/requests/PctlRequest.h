#pragma once
// Commits the ECU's non-volatile storage: waits until the "PCTL" register
// reads 0, writes the command into it, waits until it reads 0 again and
// checks that "PACK" acknowledges with the command. One operation is out at
// a time, and the requests behind it wait.

#include "ecu/comms/engine/Gateway.h"
#include "ecu/comms/requests/Request.h"
#include "framework/services/threads/Timer.h"

namespace vorncom {
class Vyn;
}

namespace vorncom::comms {

class PctlRequest : public VornCommsRequest {
public:
    static constexpr uint32_t kCommand = 0x80;
    // A failing exchange is retried for this long.
    static constexpr uint32_t kFailureLimitMs = 5000;
    // Waiting for the ECU to finish: longer where it reports its progress.
    static constexpr uint32_t kTimeoutWithStatusMs = 30000;
    static constexpr uint32_t kTimeoutMs = 5000;

    // ticks: the stopwatch's clock (null: the system's).
    PctlRequest(RequestEngine* engine, uint64_t id, const Vyn* definition, const vorn::TickSource* ticks = nullptr);

    bool hasWork() override { return m_ready && !isComplete(); }
    bool blocksQueue() override { return true; }
    bool nextOperation(Operation& op) override;
    void onReply(Operation& op, bool& retry) override;

    int step() const { return m_step; }

private:
    void advance();
    uint32_t elapsed() const { return m_ticks->milliseconds() - m_start; }

    const vorn::TickSource* m_ticks;
    bool m_hasStatus = false;
    int m_step = 0;
    bool m_ready = true;
    uint32_t m_start = 0;
    uint32_t m_timeout = kTimeoutWithStatusMs;
    ChannelDecoder m_pctl;
    ChannelDecoder m_pack;
};

}  // namespace vorncom::comms
