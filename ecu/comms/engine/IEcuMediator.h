#pragma once
// What the comms engine tells the application: request reports tagged with
// their ids, status changes and texts. The ECU transactions extend it with
// their own operations; these are the ones the comms layer calls.

#include "ecu/comms/requests/EcuCommsSignals.h"
#include "ecu/protocol/Operation.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/String.h"
#include "framework/services/capture/CaptureSink.h"

#include <cstdint>
#include <memory>

namespace vorncom {

class Ecu;

class IEcuMediator {
public:
    virtual ~IEcuMediator() = default;

    // The current calibration (the ECU session object), or null.
    virtual Ecu* calibration() { return nullptr; }

    // Sink of the port traffic trace; empty for none.
    virtual std::shared_ptr<vorn::vcap::Sink> trafficMonitor() { return {}; }
    virtual void onRequestOperation(uint64_t id, const EcuOperation& op) {}
    virtual void onRequestProgress(uint64_t id, double progress) {}
    // Id 0 with code 21 announces the end of the connection.
    virtual void onRequestFinished(uint64_t id, EcuError error) {}
    // Level 1 is shown only.
    virtual void statusMessage(uint64_t id, const vorn::String& text, CommsMsgLevel level) {}
    virtual void onRequestError(uint64_t id, EcuError error) {}
    virtual void onOperationError(uint64_t id, const Operation& op) {}
    virtual void onCommsStatusChanged(uint32_t status) {}
    // Process-unique, never 0.
    virtual uint64_t nextRequestId() = 0;
    // 1 yes, 0 no, 2 otherwise.
    virtual int askIgnoreCorruptedData() { return 0; }
    // The diagnostic log: level 3 error, 2 warning, 0 information; 1 is not
    // written.
    virtual void log(const vorn::String& text, CommsMsgLevel level) {}
};

}  // namespace vorncom
