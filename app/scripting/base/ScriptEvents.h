#pragma once
// Script subscriptions to events of the application's objects ("on",
// "removeListener", "removeAllListeners" and a view's "callListener").
//
// Two mechanisms carry them:
// - the listener registry of a script context (ScriptEventRegistry), for
//   events of views and wizards, which are named by the objects' script
//   IDs; the objects keep, per event, the registries that listen
//   (ScriptEventSource) and dispatch to them;
// - the connections from native signals to script functions
//   (ScriptSignalConnections), for the events of the ECU object.
//
// The script engine is reached only through the narrow interface below:
// persistent handles to script values and functions (ScriptHandle,
// ScriptFunction) and the context's way to give an object's script value
// (IScriptContext). The scripting layer implements it; nothing here knows
// the engine. A handle whose context is gone answers isAlive() false, and
// nothing here calls a function that is not alive.
//
// Lists of listeners are shared and copied before they change while shared,
// so a listener may add or remove listeners during a dispatch: the dispatch
// goes on over its own copy. GUI thread only, inside the context's scope.

#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn::script {

// A persistent handle to one script value.
class ScriptHandle {
public:
    virtual ~ScriptHandle() = default;
    // False once the value's context is gone.
    virtual bool isAlive() const { return true; }
    // The engine's identity: both handles name the same value.
    virtual bool sameAs(const ScriptHandle& other) const = 0;
};
using ScriptHandlePtr = std::shared_ptr<ScriptHandle>;
using ScriptArguments = std::vector<ScriptHandlePtr>;

// A persistent handle to one script function.
class ScriptFunction : public ScriptHandle {
public:
    // Calls the function in its context, receiver as "this" (may be null).
    virtual void call(const ScriptHandle* receiver, const ScriptArguments& arguments) = 0;
};
using ScriptFunctionPtr = std::shared_ptr<ScriptFunction>;

class ScriptEventSource;

// What the registry needs of its script context.
class IScriptContext {
public:
    virtual ~IScriptContext() = default;
    // A persistent handle to the object's script value.
    virtual ScriptHandlePtr scriptValueOf(ScriptEventSource& object) = 0;
};

// A registry operation whose checks failed; the bindings raise the message
// (already translated) as a script exception.
class ScriptEventError : public Exception {
public:
    using Exception::Exception;
};

// The listener registry of one script context, owned by it.
class ScriptEventRegistry : public GuardedObject {
public:
    explicit ScriptEventRegistry(IScriptContext& context);
    ~ScriptEventRegistry() override;
    ScriptEventRegistry(const ScriptEventRegistry&) = delete;
    ScriptEventRegistry& operator=(const ScriptEventRegistry&) = delete;

    // Each checks, in order: "View object is null", "Object has no script
    // ID", "Event name is empty" (where an event is named); ScriptEventError.

    // Appends the function to the event's listeners unless the same
    // function is there already; the object dispatches the event here.
    void addListener(ScriptEventSource* object, const std::string& event, ScriptFunctionPtr function);
    // Removes that function; with the last one gone, the object no longer
    // dispatches the event here.
    void removeListener(ScriptEventSource* object, const std::string& event, const ScriptHandle& function);
    void removeAllListeners(ScriptEventSource* object, const std::string& event);
    void removeAllListeners(ScriptEventSource* object);
    // Calls the event's listeners in the order they were added, over a copy
    // of the list; nothing when the object the record was made for is gone.
    void emit(ScriptEventSource* object, const std::string& event, const ScriptArguments& arguments);

    // The listeners of the object's event (0 without a record).
    std::size_t listenerCount(ScriptEventSource* object, const std::string& event) const;
    std::size_t objectCount() const { return m_objects.size(); }
    IScriptContext& context() const { return m_context; }

private:
    using FunctionList = std::vector<ScriptFunctionPtr>;
    struct ObjectRecord;

    // The record of a live object with that script ID, made when asked.
    ObjectRecord* record(ScriptEventSource& object, bool create);
    const String& checkedId(ScriptEventSource* object) const;

    IScriptContext& m_context;
    std::map<String, std::unique_ptr<ObjectRecord>> m_objects;
};

// The object side, mixed into scriptable views and wizards.
class ScriptEventSource {
public:
    ScriptEventSource();
    virtual ~ScriptEventSource();
    ScriptEventSource(const ScriptEventSource&) = delete;
    ScriptEventSource& operator=(const ScriptEventSource&) = delete;

    // The object's script ID, asked of the owner (fetchScriptId) until it
    // gives one, then kept; empty when the object has none.
    const String& scriptId();

    void addScriptListener(const std::string& event, ScriptEventRegistry* registry);
    void removeScriptListener(const std::string& event, ScriptEventRegistry* registry);
    void removeScriptListeners(ScriptEventRegistry* registry);
    // Whether the registry listens to the event here.
    bool hasScriptListener(const std::string& event, const ScriptEventRegistry* registry) const;

    // Raises a script event: emit on every live registry listening to it,
    // dead registries removed afterwards.
    void dispatchScriptEvent(const std::string& event, const ScriptArguments& arguments);

protected:
    // The ID the object's owner gives it; empty: none (yet).
    virtual String fetchScriptId() { return String(); }

private:
    friend class ScriptEventRegistry;
    // What the registry's records point at: guarded, and gone with the object.
    struct Life : GuardedObject {
        explicit Life(ScriptEventSource* o) : owner(o) {}
        ScriptEventSource* owner;
    };
    using RegistryList = std::vector<GuardedPtr<ScriptEventRegistry>>;

    // The event's list, copied first when a dispatch shares it.
    RegistryList* ownList(const std::string& event);

    Life m_life{this};
    String m_scriptId;
    std::map<std::string, std::shared_ptr<RegistryList>> m_listening;
};

// The connections of native signals to script functions of the ECU object:
// one entry per subscription, made by the bindings' signal connectors.
class ScriptSignalConnections {
public:
    struct Entry {
        ScriptHandlePtr object;
        std::string event;
        SignalConnection connection;
        ScriptFunctionPtr function;
    };

    void addConnection(ScriptHandlePtr object, std::string event, SignalConnection connection,
                       ScriptFunctionPtr function);
    // Erase every entry matching all the given parts (object and function
    // by identity, the event as text), and every entry whose handles have
    // expired; an erased entry's connection ends with it.
    void removeConnections(const ScriptHandle& object);
    void removeConnections(const ScriptHandle& object, const std::string& event);
    void removeConnections(const ScriptHandle& object, const std::string& event, const ScriptHandle& function);

    std::size_t size() const { return m_entries.size(); }
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    void erase(const std::function<bool(const Entry&)>& matches);

    std::vector<Entry> m_entries;
};

// Connects a native signal to a script function: each emission converts
// the signal's arguments (convert: the arguments to ScriptArguments) and
// calls the function with receiver as "this", as long as both are alive.
// The slot lives as long as the returned connection.
template <class... A, class Convert>
SignalConnection connectSignalToScript(Signal<A...>& signal, ScriptHandlePtr receiver, ScriptFunctionPtr function,
                                       Convert convert) {
    return SignalConnection(signal.connect([receiver, function, convert](A... args) {
        if (!function->isAlive() || (receiver && !receiver->isAlive())) return;
        function->call(receiver.get(), convert(args...));
    }));
}

}  // namespace vorn::script
