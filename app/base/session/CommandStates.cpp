/*
 * Turns the given session and the selected port kind into enable flags: the set-up flags come from
 * the registered capability query, the password pair from the definition and the simulator from
 * the port alone.
 */
#include "app/base/session/CommandStates.h"

#include "app/base/session/CalibrationTools.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"

namespace {
constexpr int kSimulatorPort = 3;
}

DefinitionCommandStates definitionCommandStates(vorncom::Ecu* session, int selectedPortType) {
    DefinitionCommandStates states;
    const EcuCapabilitySet capabilities = ecuCapabilities(session);
    states.canTelemetrySetup = capabilities.canTelemetry;
    states.canRxSetup = capabilities.canReceive;
    states.setupInternalLogging = capabilities.internalLogging;
    // A null session or a null definition leaves both password flags false.
    const vorncom::Vyn* definition = session ? session->vyn() : nullptr;
    states.setPassword = states.clearPassword = definition && definition->isSecurable();
    states.ecuSimulator = selectedPortType == kSimulatorPort;
    return states;
}
