#pragma once
// What the main frame's Telemetry commands need of this subsystem: which of
// the CAN telemetry, CAN receive and internal logging set-ups the session's
// ECU has (read from its definition), and the two CAN set-up dialogs.
// Registered at start-up. GUI thread only.

#include "app/mediator/CalibrationTools.h"

namespace vorncom {
class Ecu;
}

// The capabilities of the ECU's definition; an invalid description answers
// false for its set-up.
EcuCapabilitySet canAndLoggingCapabilities(vorncom::Ecu& ecu);
// Installs the capability query and the set-up windows.
void installCanSetupCommands();
