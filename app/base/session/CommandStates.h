#pragma once
// The enabling rules of the commands that follow the ECU definition: the
// CAN telemetry, CAN receive and internal-logging set-ups by the ECU's
// capabilities, the password commands by the definition's security block,
// and the ECU simulator by the selected port kind. Window-free; the main
// frame applies them to its commands.

namespace vorncom {
class Ecu;
}

struct DefinitionCommandStates {
    bool canTelemetrySetup = false;
    bool canRxSetup = false;
    bool setupInternalLogging = false;
    bool setPassword = false;
    bool clearPassword = false;
    bool ecuSimulator = false;
};

// selectedPortType: the setting "port/selected_type" (-1 when absent); the
// simulator is kind 3.
DefinitionCommandStates definitionCommandStates(vorncom::Ecu* session, int selectedPortType);
