#pragma once
// Switches the link to a new transfer rate: writes the rate into the ECU's
// "QVBaudEx" channel, switches the port to it and looks for an answer at
// the new rate; cycles fall back to the definition's rate between tries and
// alternate between the requested rate and the rate the channel can hold.
// The frames are handed out and judged on the comms thread.

#include "ecu/comms/requests/Request.h"

#include <atomic>
#include <functional>

namespace vorncom::comms {

class TransferRateSwitchRequest : public VornCommsRequest {
public:
    static constexpr uint32_t kAttempts = 4;
    static constexpr uint32_t kCycles = 4;

    // Comms thread: switches the port at once (0: the definition's rate).
    using RateChanger = std::function<void(unsigned)>;

    TransferRateSwitchRequest(RequestEngine* engine, uint64_t id, const EcuDataRef& reference, const SmallBuffer& data,
                              int32_t rate, int32_t effectiveRate, RateChanger changeRate);

    bool nextOperation(Operation&) override { return false; }
    void onReply(Operation& op, bool& retry) override;
    bool hasWork() override { return !m_waiting.load(); }
    bool blocksQueue() override { return true; }
    bool wantsExclusive() override { return true; }
    bool hasThreadWork() override { return !isComplete(); }
    bool nextThreadOperation(Operation& op) override;
    void threadNotify(Operation& op, bool& keep, bool& flush) override;

    bool succeeded() const { return m_succeeded.load(); }
    bool failed() const { return m_failed.load(); }

private:
    EcuDataRef m_reference;
    SmallBuffer m_data;
    int32_t m_rate;
    int32_t m_effectiveRate;
    RateChanger m_changeRate;
    uint32_t m_attempts = 0;  // comms thread only
    uint32_t m_cycles = 0;    // comms thread only
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_succeeded{false};
    std::atomic<bool> m_failed{false};
};

}  // namespace vorncom::comms
