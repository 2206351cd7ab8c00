#pragma once
// The user script a control view can take its value from. ValueScript
// compiles and runs it in a private script context, calls its handler
// functions ("onGetValue", "onSetValue", "onGetMin", "onGetMax",
// "onProgramButton") for the view, and re-reads the value whenever ECU
// memory the script touched changes: every access the script makes while
// it runs is reported to the installed address snoop, reads get a live-data
// watch and, with writes, are matched against the ECU object's change
// reports. A handler that fails is not tried again until the script or the
// session is set again (programButton excepted). GUI thread only.

#include "app/base/scripting/AddrSnoop.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/Scriptable.h"
#include "ecu/definition/DataListeners.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ObjectModelSession;

namespace vorncom {
class Ecu;
}  // namespace vorncom


// The session a control's script works in, followed through its guard: a
// control may outlive the session it was given, and then sees none. Every
// session is a guarded object; one that is not is taken as it is.
class FollowedSession {
public:
    FollowedSession() = default;
    explicit FollowedSession(ObjectModelSession* session);

    // Null once the session is gone.
    ObjectModelSession* get() const { return (m_unguarded || m_guard.isAlive()) ? m_session : nullptr; }

private:
    ObjectModelSession* m_session = nullptr;
    vorn::GuardedPtr<vorn::GuardedObject> m_guard;
    bool m_unguarded = false;
};

// What a value script asks of the view that owns it.
class IValueScript : public jscript::ErrorSink {
public:
    // The view's value as scripts see it (onSetValue's argument).
    virtual jscript::ScriptValue valueForScript() const = 0;
    // A value onGetValue returned.
    virtual void takeScriptValue(const jscript::ScriptValue& value) = 0;
    // Whether the view shows a number: onGetValue answering anything else
    // is then an error, and the view is not given it.
    virtual bool takesNumbers() const { return false; }
    virtual void scriptLoaded() = 0;
    virtual void scriptUnloaded() = 0;
};

class ValueScript : public vorn::GuardedObject, public IAddrSnoop {
public:
    enum Handler { kGetValue = 0, kSetValue = 1, kGetMin = 2, kGetMax = 3, kProgramButton = 4 };

    // view: the view itself, exposed to the script as "window" and "view"
    // (may be null).
    ValueScript(IValueScript* owner, vorn::GuardedObject* view);
    ~ValueScript() override;
    ValueScript(const ValueScript&) = delete;
    ValueScript& operator=(const ValueScript&) = delete;

    // A text set while a file whose scripts may not run is read (the script
    // trust gate) is kept and behaves as an empty script.
    void setScript(const vorn::String& text);
    const vorn::String& script() const { return m_text; }
    // Followed: once the session is gone the script runs nothing and
    // touches nothing of it.
    void setSession(ObjectModelSession* session);
    ObjectModelSession* session() const { return m_session.get(); }

    void getValue();
    // Calls onSetValue with the value. A write the handler made that was
    // refused is reported as the handler's error, and the value is read
    // back, so that the view shows what the data holds.
    void setValue(const jscript::ScriptValue& value);
    // (valid, value).
    std::pair<bool, double> getMin();
    std::pair<bool, double> getMax();
    // Whether the handler was called.
    bool programButton();
    // Calls a global function of the script that none of the handlers
    // above is (a control's "onClick"): false when there is none or no
    // script runs. A failure is reported every time and never disables it.
    bool callOptional(const vorn::String& functionName, const std::vector<jscript::ScriptValue>& arguments);
    // Runs a native callback inside the context with the snoop installed;
    // an exception is queued as "Error in <name> function".
    void callInContext(const vorn::String& functionName, const std::function<void()>& callback);
    jscript::Context* context() const { return m_context.get(); }
    // A further global naming the view (a button's "button"), bound beside
    // "view" from the next run of the script on.
    void addViewGlobal(const vorn::String& name) { m_viewGlobals.push_back(name); }

    const vorn::String& errorText() const { return m_errorText; }
    bool isLatched(Handler handler) const { return handler < 4 && m_latched[handler]; }
    bool hasHandler(Handler handler) const { return m_handles[handler]; }
    int readReferenceCount() const { return int(m_read.size()); }
    int writtenReferenceCount() const { return int(m_written.size()); }
    int watchCount() const { return int(m_watches.size()); }
    bool isRereadPending() const { return m_rereadPending; }

    // ---- IAddrSnoop ----
    void snoop(const vorncom::EcuDataRef& reference, bool isWrite) override;
    void writeRefused(const vorn::String& what) override;

private:
    struct Watch {
        std::shared_ptr<vorncom::DataListenerCallback> callback;
        vorncom::DataListener listener;
    };
    class SnoopScope;

    vorncom::Ecu* ecu() const;
    void detach();
    void attach();
    void prepare();
    void releaseHandles();
    void stopWatching();
    void postReread();
    void postPrepare();
    // "Error in <handler> function" under the owner (queued without one).
    void reportFailure(const vorn::String& text);
    // Calls a handler: false when skipped or failed; result its value.
    bool call(Handler handler, const std::vector<jscript::ScriptValue>& arguments, jscript::ScriptValue& result);

    IValueScript* m_owner;
    vorn::GuardedPtr<vorn::GuardedObject> m_view;
    FollowedSession m_session;
    // The ECU whose comms hold the watches, which may outlive the session.
    vorn::GuardedPtr<vorncom::Ecu> m_watchedEcu;
    vorn::String m_text;
    std::vector<vorn::String> m_viewGlobals;
    bool m_blocked = false;
    std::unique_ptr<jscript::Context> m_context;
    std::unique_ptr<jscript::Script> m_compiled;
    bool m_needsPreparing = false;
    bool m_appGlobalsBound = false;
    bool m_handles[5] = {false, false, false, false, false};
    bool m_latched[4] = {false, false, false, false};
    vorn::String m_errorText;
    bool m_rereadPending = false;
    bool m_preparePending = false;
    std::vector<vorncom::EcuDataRef> m_written;
    // The writes refused while onSetValue runs, named as their calls.
    std::vector<vorn::String> m_refused;
    bool m_setting = false;
    std::vector<vorncom::EcuDataRef> m_read;
    std::vector<Watch> m_watches;
    std::vector<vorn::SignalConnection> m_connections;
};

// The value script a control owns, made with the first text it is given
// and told the session the control works in, also one set later. Compile
// and run errors go to the script error window under the owner. GUI
// thread only.
class ValueScriptHolder : public IValueScript {
public:
    // ownerView: the view the script sees as "window" and "view" (may be null).
    explicit ValueScriptHolder(vorn::GuardedObject* ownerView) : m_ownerView(ownerView) {}
    // The script goes first: it calls back into its owner until it is gone.
    ~ValueScriptHolder() override;
    ValueScriptHolder(const ValueScriptHolder&) = delete;
    ValueScriptHolder& operator=(const ValueScriptHolder&) = delete;

    // Makes the value script on the first call; later ones replace its text.
    void setScriptText(const vorn::String& text);
    // Destroys the value script: the control then has none.
    void dropScript();
    // Empty while there is no value script.
    vorn::String scriptText() const;
    bool hasValueScript() const { return m_valueScript != nullptr; }
    ValueScript* valueScript() const { return m_valueScript.get(); }
    // Kept for a script set later; followed, null once it is gone.
    void setScriptSession(ObjectModelSession* session);
    ObjectModelSession* scriptSession() const { return m_session.get(); }
    // The error text of the last compile or run, for the editor.
    vorn::String scriptErrorText() const;
    // The object whose script editor the error window opens for this
    // script's errors (the view that holds it); null: the errors have none.
    void setScriptErrorOwner(const vorn::IScriptable* owner) { m_errorOwner = owner; }

    // ---- IValueScript ----
    void scriptLoaded() override {}
    void scriptUnloaded() override {}
    void scriptError(const jscript::JSError& error) override;

private:
    vorn::GuardedObject* m_ownerView;
    const vorn::IScriptable* m_errorOwner = nullptr;
    FollowedSession m_session;
    std::unique_ptr<ValueScript> m_valueScript;
};

// Posts a value script's error under the owner whose editor opens it.
void postValueScriptError(jscript::JSError error, const vorn::IScriptable* owner);

// Sets the flag for a scope and puts back what it was when the scope ends,
// also when an exception ends it.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_previous; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};
