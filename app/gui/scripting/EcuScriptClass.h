#pragma once
// The script class Ecu, the class of the scripts' global "ecu": its native
// is the ECU session object (vorncom::Ecu). Through it a script reads the
// comms state, asks for and waits on queued writes, stores the ECU's
// calibration in its non-volatile memory, keeps settings in the calibration
// file, sends raw bytes, clears ECU memory and listens to the session's
// change signals. Every
// member checks its receiver ("Invalid object type, expected class
// vorncom::Ecu"); a property read on a foreign receiver gives null.
//
// The waits never hold the GUI thread in a loop: inside an asynchronous run
// they pause through the run's pause, outside one they run the event loop
// for the pause with the other top-level windows disabled, so the comms
// results that end the wait still arrive. GUI thread.

#include "framework/core/Signal.h"

#include <functional>

class EcuMediator;

namespace vorncom {
class Ecu;
class IEcuTxnMediator;
struct CommsStatus;
}  // namespace vorncom

namespace jscript {

class Context;

// What the Ecu members reach above the session object; the application
// fills it at start-up. An empty member gives what a program without that
// part gives (no mediator: store directly through the comms; no status
// signal: "commsStatusChanged" listens to nothing).
struct EcuScriptHost {
    // The application's ECU session mediator; null: none.
    std::function<EcuMediator*()> mediator;
    // The comms-status signal of the session of that ECU; null: none.
    std::function<const vorn::Signal<const vorncom::CommsStatus&>*(vorncom::Ecu&)> commsStatusSignal;
    // What runs ECU operations on that ECU (its session's mediator); null:
    // none, and such an operation reports "No connection".
    std::function<vorncom::IEcuTxnMediator*(vorncom::Ecu&)> operationRunner;
};
void setEcuScriptHost(EcuScriptHost host);

// Registers the script classes "Ecu" and "EcuDefinition" (idempotent); an
// Ecu object is made around the native given, a vorncom::Ecu. A definition
// given to a context whose "ecu" has that definition is ecu.def itself.
void registerEcuScriptClass();

// Defines the globals "def" and "vyn" of the context, where it lacks them,
// as the definition object of its global "ecu" (the same object as ecu.def);
// nothing without such an ecu or without a loaded definition.
void defineDefinitionGlobals(Context& context);

}  // namespace jscript
