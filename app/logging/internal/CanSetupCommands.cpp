/*
 * Tells the main frame which CAN and logging set-ups an ECU has and gives it the windows to open
 * for them. Each flag is read from the ECU's definition when the query is called, and a conflict
 * in the internal logging options clears just that flag.
 */
#include "app/logging/internal/CanSetupCommands.h"

#include "app/logging/internal/CanRxSetupView.h"
#include "app/logging/internal/CanTelemetrySetupView.h"
#include "app/logging/internal/base/CanRxModel.h"
#include "app/logging/internal/base/CanTelemetryModel.h"
#include "app/logging/internal/base/InternalLoggingChannel.h"

#include "ecu/session/Ecu.h"
#include "framework/core/StaticRegistration.h"

EcuCapabilitySet canAndLoggingCapabilities(vorncom::Ecu& ecu) {
    EcuCapabilitySet set;
    set.canTelemetry = HasCanTelemetry(&ecu);
    set.canReceive = HasCanRX(&ecu);
    try {
        set.internalLogging = !buildInternalLoggingChannels(ecu.vyn()).empty();
    } catch (const vorn::Exception&) {
        set.internalLogging = false;  // the set-up window reports the conflict
    }
    return set;
}

void installCanSetupCommands() {
    setEcuCapabilityQuery(canAndLoggingCapabilities);
    // The order is fixed: CAN telemetry first, CAN receive second.
    setCanSetupWindows({[](wxWindow* owner, Session* session) { CanTelemetrySetupDialog::open(owner, session); },
                        [](wxWindow* owner, Session* session) { CANRxSetupDialog::open(owner, session); }});
}

CALVIX_REGISTER(installCanSetupCommands());
