#pragma once
// Finds out which ECU is on the port: reads its 21-byte identity block at
// 0x1F00 byte by byte, searching the baud rate while the ECU stays silent
// when the engine is set to, and builds the ECU identity from it. It runs
// alone (exclusive) until it completes; the engine takes the block and the
// identities through the result hook.

#include "ecu/comms/protocol/BlockXfer.h"
#include "ecu/comms/requests/Request.h"
#include "ecu/session/base/EcuIdentity.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorncom {

// The process-wide list of baud rates the user allows; an empty list allows
// every rate. The session mediator fills it.
void setPermittedBaudRates(const std::vector<uint32_t>& rates);
// Adds the rate unless it is listed already.
void addPermittedBaudRate(uint32_t rate);
bool isBaudRatePermitted(uint32_t rate);

namespace comms {

class VornComms;

class IdentifyRequest : public VornCommsRequest {
public:
    using ResultHook =
        std::function<void(const IdentityBlock& block, const EcuIdentity& identity, const EcuIdentity& extended)>;

    // The search order of the baud-rate search.
    static constexpr std::array<uint32_t, 7> kRates = {9600, 38400, 115200, 57600, 14400, 19200, 28800};

    IdentifyRequest(VornComms* engine, uint64_t id, ResultHook hook);

    void cancel() override;
    bool nextOperation(Operation& op) override;
    void onReply(Operation& op, bool& retry) override;
    bool hasWork() override;
    bool wantsExclusive() override { return true; }
    bool allowsPolling() override { return m_requested > 7 && !suspendsPolling(); }
    int kind() override { return 0; }

    // Builds the identity for 0 and 12 (the extended identity missing) and
    // completes with 0; other codes complete as they are.
    void finish(EcuError code);

    const IdentityBlock& identityBlock() const { return m_block; }
    const EcuIdentity& identity() const { return m_identity; }

private:
    uint32_t nextRate();
    uint32_t elapsedMs() const;

    VornComms* m_comms;
    ResultHook m_hook;
    int32_t m_requested = 0;
    int32_t m_outstanding = 0;
    IdentityBlock m_block{};
    EcuIdentity m_identity;
    EcuIdentity m_extended;
    uint32_t m_startRate = 0;
    uint32_t m_tryRate = 0;
    uint32_t m_firstRate = 0;
    uint32_t m_tried = 0;
    bool m_cancelled = false;
    std::chrono::steady_clock::time_point m_started;
};

}  // namespace comms
}  // namespace vorncom
