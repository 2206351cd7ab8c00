#pragma once
// Scripts that run on the GUI thread as the user's pages, buttons, check
// boxes and sequencer steps ask: an AsyncScript has its own application
// context, compiles its source on first use with the application's globals
// (app, ecu, vyn, def from the registered providers) and runs either posted
// through the call-after queue (ending with finished) or synchronously.
//
// A watchdog keeps the program usable while such a script runs long: one
// process-wide monitor thread wakes every 100 ms of a monitored run and asks
// the engine to interrupt the script; the interrupted script then pauses
// for 50 ms, with the event loop running under the pause host (the GUI
// layer shows a "Running script..." window whose Cancel ends the script).
// The global sleep uses the same pause. The monitor thread only sets flags
// and requests the engine's interrupt; everything else is GUI thread.

#include "app/base/scripting/ScriptContext.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vorn {
class TickSource;
}

namespace jscript {

class AsyncScript;
class AsyncScriptMonitorThread;

// What a pause does above the engine. Any member left empty does nothing
// (a program without windows pauses without showing or yielding).
struct AsyncScriptPauseHost {
    // Shows the script's cancel window unless it has one; its Cancel calls
    // AsyncScript::requestCancel.
    std::function<void(AsyncScript& script)> showCancelWindow;
    // Destroys the script's cancel window, if any.
    std::function<void(AsyncScript& script)> destroyCancelWindow;
    // Processes the pending events with every top-level window but the
    // cancel window disabled.
    std::function<void(AsyncScript& script)> yield;
};
void setAsyncScriptPauseHost(AsyncScriptPauseHost host);
// The clock pauses measure on; null: the system's tick.
void setAsyncScriptTickSource(const vorn::TickSource* source);

class AsyncScript : public vorn::GuardedObject {
public:
    enum ErrorCode { Success = 0, CompileFailed = 1, RunFailed = 2, FunctionNotFound = 3, CallFailed = 4, Cancelled = 5 };

    // The owner is the owner of every error the script reports; not owned.
    explicit AsyncScript(const void* owner = nullptr);
    ~AsyncScript() override;
    AsyncScript(const AsyncScript&) = delete;
    AsyncScript& operator=(const AsyncScript&) = delete;

    const void* owner() const { return m_owner; }
    const vorn::String& name() const { return m_name; }
    void setName(const vorn::String& name) { m_name = name; }
    const vorn::String& source() const { return m_source; }
    // Drops the compiled script, so the next run compiles again and makes
    // the globals afresh.
    void setSource(const vorn::String& source);

    // Runs later on the GUI thread, monitored, then raises finished.
    void post();
    // The synchronous run: compiles when needed, then runs the top level.
    virtual ErrorCode run(vorn::Variant& result);
    // Calls a global function of the script with no arguments, within the
    // caller's monitor scope.
    ErrorCode callFunction(const vorn::String& name, vorn::Variant& result);
    // The posted run's body, callable directly: a monitor scope around run.
    ErrorCode runMonitored(vorn::Variant& result);
    // Asks a running script to end at its next pause; forgotten by the
    // next run.
    void requestCancel();
    bool cancelRequested() const { return m_cancel.load() != 0; }
    bool compiled() const { return m_script != nullptr; }
    bool running() const { return m_runDepth > 0; }

    // Destroys the script now, or, while it runs, once its outermost run
    // has returned: events handled during a pause may close its owner.
    static void destroy(std::unique_ptr<AsyncScript> script);

    Context* context() const { return m_context.get(); }
    // Off: a compilation adds none of the program's globals ("app", "ecu",
    // ...), only those of addGlobals and the caller's own.
    void setProgramGlobals(bool on) { m_programGlobals = on; }
    // On: a run's result is its completion value as the engine's string
    // conversion writes it ("Infinity", "undefined", ...).
    void setResultAsText(bool on) { m_resultAsText = on; }

    const vorn::Signal<int, const vorn::Variant&> finished;

protected:
    // A hook for derived scripts to add globals after a compilation.
    virtual void addGlobals(Context& context);

private:
    friend class AsyncScriptMonitorScope;
    struct RunDepth;

    const void* m_owner;
    vorn::String m_name;
    vorn::String m_source;
    std::unique_ptr<Context> m_context;
    bool m_programGlobals = true;
    bool m_resultAsText = false;
    std::unique_ptr<Script> m_script;
    std::shared_ptr<AsyncScriptMonitorThread> m_monitor;
    std::atomic<uint32_t> m_cancel{0};
    vorn::Signal<> m_runRequest;
    int m_runDepth = 0;
    bool m_destroyWhenDone = false;

    bool ensureCompiled();
    void dropScript();
    void destroyCancelWindow();
    void onPostedRun();
};

// One monitored call in progress on the GUI thread; scopes nest.
class AsyncScriptMonitorScope {
public:
    explicit AsyncScriptMonitorScope(AsyncScript& script);
    ~AsyncScriptMonitorScope();
    AsyncScriptMonitorScope(const AsyncScriptMonitorScope&) = delete;
    AsyncScriptMonitorScope& operator=(const AsyncScriptMonitorScope&) = delete;

    static AsyncScriptMonitorScope* current();
    // Pauses the script for that many milliseconds with the event loop
    // running; false when it threw into the script or cancelled it.
    bool pause(uint32_t milliseconds);
    bool timedOut() const { return m_timeout.load() != 0; }
    uint64_t id() const { return m_id; }

private:
    friend class AsyncScriptMonitorThread;
    vorn::GuardedPtr<AsyncScript> m_script;
    uint64_t m_id;
    std::atomic<uint32_t> m_timeout{0};
    std::shared_ptr<AsyncScriptMonitorThread> m_monitor;
    v8::Isolate* m_isolate;

    void onTimeout();
    void cancelScript();
    void endTimeout();
};

// Counts for tests and diagnostics: interrupts taken by scripts, pauses
// begun and the monitor's timeouts.
struct AsyncScriptCounters {
    uint64_t interrupts = 0;
    uint64_t pauses = 0;
    uint64_t timeouts = 0;
};
AsyncScriptCounters asyncScriptCounters();

// Called at the end of every global function: when the current monitor
// scope's time is up, the script pauses there for 50 ms. Nothing outside a
// monitored run.
void asyncScriptCheckpoint();

// Whether a monitored run has the GUI thread's engine now and is not
// paused: what runs inside it is watched by its monitor, not by the time
// limit of synchronous runs.
bool asyncScriptInControl();

// "Can't sleep in a script whilst another script is already sleeping."
vorn::String nestedSleepText();

}  // namespace jscript
