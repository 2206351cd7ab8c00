#pragma once
// Access control of a securable ECU: the security check finds out whether
// the ECU is locked (from its SECSTAT channel or by reading protected
// bytes), and the password writes send six characters one at a time to
// unlock, clear the password or destroy the secure calibration. Neither the
// program nor the definition holds a password: the text comes from the user.

#include "ecu/comms/engine/Gateway.h"
#include "ecu/comms/requests/Request.h"
#include "ecu/definition/EcuRegister.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorncom {

class Vyn;

namespace comms {

class VornComms;

// Filled from the loaded definition; the engine shows `locked` as its
// "secured" status bit.
struct SecurityState {
    bool securable = false;
    bool locked = false;
    ChannelDecoder secstat;
    // Password character 0, then the probe byte.
    std::vector<EcuDataRef> probes;

    void reset();
    void bind(const Vyn& definition);
};

class SecurityRequest : public VornCommsRequest {
public:
    SecurityRequest(RequestEngine* engine, uint64_t id, SecurityState& state);

    bool nextOperation(Operation& op) override;
    void onReply(Operation& op, bool& retry) override;
    bool hasWork() override;

    int step() const { return m_step; }

private:
    void notLocked();

    SecurityState& m_state;
    int m_step = 0;
    std::size_t m_nextProbe = 0;
    int m_outstanding = 0;
};

class WritePasswordRequest : public VornCommsRequest {
public:
    enum class Mode : int { Clear = 0, Write = 1, DestroySecureCalibration = 3 };

    // The password is used in mode Write only; the other modes send 0xFF.
    WritePasswordRequest(RequestEngine* engine, uint64_t id, Vyn* definition, Mode mode, const std::string& password);

    bool nextOperation(Operation& op) override;
    void onReply(Operation& op, bool& retry) override;
    bool hasWork() override { return !isComplete() && m_index < 6; }
    bool wantsExclusive() override { return true; }

    int restarts() const { return m_restarts; }

private:
    Vyn* m_definition;
    Security m_security;
    bool m_securable;
    Mode m_mode;
    std::string m_password;
    int m_index = -1;
    bool m_waiting = false;
    int m_restarts = 0;
};

}  // namespace comms
}  // namespace vorncom
