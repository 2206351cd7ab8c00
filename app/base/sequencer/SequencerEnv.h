#pragma once
// The run-time environment of one sequencer: its variables, the expansion of
// "$(name)" macros in step fields with the functions @size and @hexstr, the
// serial and CAN ports that steps open and share, and the trace requests of
// step scripts. Variables and ports outlive runs; nothing clears them when a
// run starts or ends. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/services/ports/SerialPort.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class ObjectModelSession;

namespace vorn {

class SerialPortAsync;
class CanPort;
class SeqController;
namespace vcap {
class Sink;
}

class SequencerEnv : public RefCountedGuardedObject {
public:
    SequencerEnv();
    ~SequencerEnv() override;
    SequencerEnv(const SequencerEnv&) = delete;
    SequencerEnv& operator=(const SequencerEnv&) = delete;

    bool hasVariable(const String& name) const;
    // Throws std::runtime_error for an empty or missing name; a name that
    // begins with "@" is a function expression, evaluated strictly.
    Variant variable(const String& name) const;
    // Never throws for a missing name (a null value); a function expression
    // is evaluated leniently, but its syntax errors still throw.
    Variant lookup(const String& name) const;
    void setVariable(const String& name, const Variant& value);
    void removeVariable(const String& name);
    // The name at index in ascending order, empty outside the list.
    String variableName(int index) const;
    int variableCount() const { return static_cast<int>(m_names.size()); }

    // Replaces each "$(name)" by the text of the variable's value. A trailing
    // "$" or an unclosed "$(" gives an empty result with *ok false. Errors of
    // function expressions are thrown as std::runtime_error.
    String expandMacros(const String& text, bool* ok) const;
    // The expansion read as an unsigned number in automatic base; an empty
    // expansion is 0 with *ok true.
    unsigned int expandToInteger(const String& text, bool* ok = nullptr) const;
    // "@name(argument)", argument a variable name or another expression.
    Variant evaluateFunction(const String& expression, bool strict) const;

    // The device name of a serial port, kept as the variable
    // "env.ports.serial<index>.name".
    String serialPortName(int index) const;
    // A new name closes the port that was open under the old one.
    void setSerialPortName(int index, const String& name);
    void setSerialPortSettings(int index, const SerialPortBase::Settings& settings);
    SerialPortBase::Settings serialPortSettings(int index);
    // The port object of index, made unopened when the port has a name;
    // none without a name. A port found closed is replaced.
    std::shared_ptr<SerialPortAsync> serialPort(int index);
    void closeSerialPort(int index);
    // The environment owns the CAN port objects, open or closed, until one
    // is replaced or the environment ends.
    void setCanPort(int index, const RefCountedGuardedPtr<CanPort>& port);
    GuardedPtr<CanPort> canPort(int index);
    // The application's comms monitor, which the owning view takes from its
    // session's ECU link; without a view, the one of the main frame's
    // session's ECU link; none without either.
    void setCommsMonitor(std::shared_ptr<vcap::Sink> sink) { m_commsMonitor = std::move(sink); }
    std::shared_ptr<vcap::Sink> commsMonitor() const;

    void trace(const String& text);
    void clearTrace();

    // The controller that runs this environment's sequence, for the jumps
    // that step scripts ask for; null when none is set or it is gone.
    void setController(SeqController* controller);
    SeqController* controller() const;
    // The view that owns the environment (the window step dialogs sit on);
    // null for none or once it is gone.
    void setOwnerView(GuardedObject* view) { m_ownerView = view; }
    GuardedObject* ownerView() const { return m_ownerView.get(); }
    // The calibration session the object-value steps work on (the owning
    // view's); guard is the object whose end makes it null (the session
    // itself).
    void setSession(ObjectModelSession* session, GuardedObject* guard) {
        m_session = session;
        m_sessionGuard = guard;
    }
    // The session set, while it lives; else, with an owning view, none (the
    // view has none); else the main frame's session.
    ObjectModelSession* session() const;

    // Where an environment without a view finds the main frame's session;
    // the program's windows install it. Unset, there is none.
    using MainSessionSource = std::function<ObjectModelSession*()>;
    static void setMainSessionSource(MainSessionSource source);

    Signal<const String&, const Variant&> variableChanged;
    Signal<> variablesChanged;
    // The text and whether the trace line carries the time.
    Signal<const String&, bool> traceRequested;
    Signal<> clearTraceRequested;

private:
    struct SerialEntry {
        std::shared_ptr<SerialPortAsync> port;
        SerialPortBase::Settings settings;
    };

    Variant evaluate(const String& expression, bool strict, int depth) const;
    Variant resolve(const String& name, bool strict, int depth) const;

    std::map<String, Variant> m_variables;
    std::vector<String> m_names;
    std::map<int, SerialEntry> m_serialPorts;
    std::map<int, RefCountedGuardedPtr<CanPort>> m_canPorts;
    std::shared_ptr<vcap::Sink> m_commsMonitor;
    GuardedPtr<GuardedObject> m_controller;
    GuardedPtr<GuardedObject> m_ownerView;
    ObjectModelSession* m_session = nullptr;
    GuardedPtr<GuardedObject> m_sessionGuard;
};

// The variable that holds the device name of serial port index.
String serialPortNameVariable(int index);

}  // namespace vorn
