#pragma once
// What the main frame's Telemetry commands need of this subsystem: which of
// the CAN telemetry and CAN receive set-ups the session's ECU has (read from
// its definition; the internal logging hooks answer for internal logging),
// the two CAN set-up dialogs and the radio telemetry export of the CAN
// telemetry set-up. Registered at start-up. GUI thread only.

#include "app/base/session/CalibrationTools.h"
#include "app/gui/intlog/RadioTelemetryExport.h"

namespace vorncom {
class Ecu;
}

// The CAN answers of the ECU's definition set into the given set; an
// invalid description answers false for its set-up.
EcuCapabilitySet canCapabilities(vorncom::Ecu& ecu, EcuCapabilitySet set = {});
// The radio telemetry export over the telemetry model; the vehicle's values
// are read through the session, as the set-up shows them.
RadioTelemetryModel radioTelemetryModel();
// Installs the capability query (over the one installed before), the set-up
// windows and the radio telemetry export.
void installCanSetupCommands();
