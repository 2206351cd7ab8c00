/*
 * Runs scripts on the GUI thread so that a long one can still be paused and cancelled. While a
 * monitor scope is open, a shared background thread counts 100 ms, marks the innermost scope as
 * timed out and asks V8 for an interrupt; back on the GUI thread, the interrupt calls pause, which
 * lets the host handle events and then goes on or cancels. The script function sleep and
 * asyncScriptCheckpoint lead to the same pause. AsyncScript compiles its source on first need and
 * keeps the result until the source changes or a run fails. The monitor's mutex and the scope
 * mutex are not held together.
 */
#include "app/base/scripting/AsyncScript.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptConversion.h"
#include "app/base/scripting/ScriptEngine.h"
#include "app/base/scripting/ScriptGlobals.h"

#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/services/threads/Timer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace jscript {

// ---- the monitor thread ----

class AsyncScriptMonitorThread {
public:
    AsyncScriptMonitorThread() : m_thread([this] { body(); }) {}
    ~AsyncScriptMonitorThread() {
        {
            // The flag changes under the mutex, so the thread cannot test it and then miss the
            // notification that follows.
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_shortWait.notify_all();
        m_longWait.notify_all();
        m_thread.join();
    }
    AsyncScriptMonitorThread(const AsyncScriptMonitorThread&) = delete;
    AsyncScriptMonitorThread& operator=(const AsyncScriptMonitorThread&) = delete;

    // Ends the long wait: a monitored call (re)starts its 100 ms. A fresh
    // outermost call also starts the short wait again, so that a call opened
    // while the monitor still counts for an earlier one runs its whole
    // 100 ms; nested calls do not, so they cannot keep the outer one from
    // ever pausing.
    void kick(bool restart = false) {
        {
            std::lock_guard lock(m_mutex);
            m_kicked = true;
            if (restart) m_restart = true;
        }
        if (restart) m_shortWait.notify_all();
        m_longWait.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_shortWait;
    std::condition_variable m_longWait;
    bool m_running = true;
    // Stays set until body takes it, so a kick that comes during the short wait ends the next long
    // wait at once.
    bool m_kicked = false;
    bool m_restart = false;
    std::thread m_thread;  // last: it starts once the rest is built

    void body();
};

namespace {

std::mutex g_monitorMutex;
// Weak, so the thread lives only as long as a script or scope holds it; the next script after that
// starts a new one.
std::weak_ptr<AsyncScriptMonitorThread> g_monitor;

std::shared_ptr<AsyncScriptMonitorThread> sharedMonitor() {
    std::lock_guard lock(g_monitorMutex);
    std::shared_ptr<AsyncScriptMonitorThread> monitor = g_monitor.lock();
    if (!monitor) {
        monitor = std::make_shared<AsyncScriptMonitorThread>();
        g_monitor = monitor;
    }
    return monitor;
}

// The live monitor scopes, innermost last. Changed on the GUI thread, read
// by the monitor's timeout under the same lock.
std::mutex g_scopeMutex;
std::vector<AsyncScriptMonitorScope*> g_scopes;
// Their number, for the question asked before every synchronous run without
// the lock (set under it).
std::atomic<std::size_t> g_scopeCount{0};
// Ids are not reused as addresses are, so a late interrupt cannot take a new scope for a closed
// one.
std::atomic<uint64_t> g_nextScopeId{1};
// The scope whose time-out was last taken, by id (0: none).
std::atomic<uint64_t> g_interruptedScope{0};
// Above 0 while a pause hands control to the host; a pause that finds it so is nested.
std::atomic<uint32_t> g_sleepCounter{0};

std::atomic<uint64_t> g_interruptCount{0};
std::atomic<uint64_t> g_pauseCount{0};
// Counts each full 100 ms, also when no scope is open.
std::atomic<uint64_t> g_timeoutCount{0};

AsyncScriptPauseHost& pauseHost() {
    static AsyncScriptPauseHost host;
    return host;
}
std::atomic<const vorn::TickSource*> g_tickSource{nullptr};

const vorn::TickSource& pauseClock() {
    const vorn::TickSource* source = g_tickSource.load();
    return source ? *source : vorn::TickSource::system();
}

v8::Isolate* mainIsolate() { return JSMainThreadIsolate::get()->isolate(); }

void throwAsyncScriptText(v8::Isolate* isolate, const vorn::String& text) {
    isolate->ThrowException(v8::Exception::Error(toV8String(isolate, text)));
}

// Whether the GUI thread is inside the engine's interrupt now: the pause
// may not throw there, only terminate.
thread_local int t_interruptDepth = 0;

void asyncScriptInterrupt(v8::Isolate*, void*) {
    ++g_interruptCount;
    uint64_t id = g_interruptedScope.load();
    AsyncScriptMonitorScope* scope = nullptr;
    {
        // Looked up by id, since the scope may have closed between the request and this call. The
        // lock is released before pause, because events handled there may open another scope on
        // this thread, which takes the same non-recursive mutex.
        std::lock_guard lock(g_scopeMutex);
        for (AsyncScriptMonitorScope* live : g_scopes)
            if (id != 0 && live->id() == id) scope = live;
    }
    if (!scope || !scope->timedOut()) return;
    ++t_interruptDepth;
    scope->pause(50);
    --t_interruptDepth;
}

void sleepCallback(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    if (info.Length() < 1) {
        throwAsyncScriptText(isolate, vorn::tr("Invalid number of arguments"));
        return;
    }
    if (!Context::current(isolate)) {
        throwAsyncScriptText(isolate, vorn::tr("Invalid context"));
        return;
    }
    uint32_t milliseconds = 0;
    if (!info[0]->Uint32Value(isolate->GetCurrentContext()).To(&milliseconds)) return;
    // Even sleep(0) gives the host one turn, as pause yields before it looks at the time. With no
    // scope open, sleep returns at once.
    if (AsyncScriptMonitorScope* scope = AsyncScriptMonitorScope::current()) scope->pause(milliseconds);
    info.GetReturnValue().SetUndefined();
}

}  // namespace

void AsyncScriptMonitorThread::body() {
    std::unique_lock lock(m_mutex);
    while (m_running) {
        m_restart = false;
        // 100 ms, counted again from a fresh outermost call's kick.
        while (m_shortWait.wait_for(lock, std::chrono::milliseconds(100), [this] { return !m_running || m_restart; })) {
            if (!m_running) break;
            m_restart = false;
        }
        if (!m_running) break;
        lock.unlock();
        {
            // Held across onTimeout, so the GUI thread cannot destroy the scope meanwhile.
            std::lock_guard scopes(g_scopeMutex);
            ++g_timeoutCount;
            if (!g_scopes.empty()) g_scopes.back()->onTimeout();
        }
        lock.lock();
        if (!m_running) break;
        // The flagged scope needs no new count until its pause ends and kicks; without a kick,
        // counting resumes after 5 s.
        m_longWait.wait_for(lock, std::chrono::seconds(5), [this] { return m_kicked || !m_running; });
        m_kicked = false;
    }
}

void setAsyncScriptPauseHost(AsyncScriptPauseHost host) { pauseHost() = std::move(host); }
void setAsyncScriptTickSource(const vorn::TickSource* source) { g_tickSource.store(source); }

AsyncScriptCounters asyncScriptCounters() {
    return AsyncScriptCounters{g_interruptCount.load(), g_pauseCount.load(), g_timeoutCount.load()};
}

void asyncScriptCheckpoint() {
    AsyncScriptMonitorScope* scope = AsyncScriptMonitorScope::current();
    if (scope && scope->timedOut()) scope->pause(50);
}

bool asyncScriptInControl() {
    // The count is tested first to spare the lock. The answer is false while a pause is handling
    // events.
    return g_scopeCount.load() != 0 && AsyncScriptMonitorScope::current() && g_sleepCounter.load() == 0;
}

vorn::String nestedSleepText() { return vorn::tr("Can't sleep in a script whilst another script is already sleeping."); }

// ---- monitor scopes ----

AsyncScriptMonitorScope::AsyncScriptMonitorScope(AsyncScript& script)
    : m_script(&script), m_id(g_nextScopeId++), m_monitor(script.m_monitor), m_isolate(mainIsolate()) {
    m_timeout.exchange(0);
    bool outermost = false;
    {
        std::lock_guard lock(g_scopeMutex);
        outermost = g_scopes.empty();
    }
    // Kicked before the scope is listed; otherwise a count running for an earlier call could
    // expire in between and time the new scope out early.
    m_monitor->kick(outermost);
    {
        std::lock_guard lock(g_scopeMutex);
        g_scopes.push_back(this);
        g_scopeCount.store(g_scopes.size());
    }
    // A termination asked for an earlier, cancelled script must not hit this one.
    m_isolate->CancelTerminateExecution();
}

AsyncScriptMonitorScope::~AsyncScriptMonitorScope() {
    std::lock_guard lock(g_scopeMutex);
    auto found = std::find(g_scopes.begin(), g_scopes.end(), this);
    if (found != g_scopes.end()) g_scopes.erase(found);
    g_scopeCount.store(g_scopes.size());
    // A copy, because a failed exchange writes the found value back. Another scope's mark is left
    // alone.
    uint64_t id = m_id;
    g_interruptedScope.compare_exchange_strong(id, 0);
}

AsyncScriptMonitorScope* AsyncScriptMonitorScope::current() {
    std::lock_guard lock(g_scopeMutex);
    return g_scopes.empty() ? nullptr : g_scopes.back();
}

// Monitor thread, under the scope lock: flags and the engine's interrupt only.
void AsyncScriptMonitorScope::onTimeout() {
    // One request per time-out: further expiries do nothing until endTimeout clears the flag. The
    // id is stored before the request, so the interrupt can find its scope.
    if (m_timeout.exchange(1) != 0) return;
    g_interruptedScope.store(m_id);
    m_isolate->RequestInterrupt(&asyncScriptInterrupt, nullptr);
}

void AsyncScriptMonitorScope::endTimeout() {
    m_timeout.exchange(0);
    uint64_t id = m_id;
    g_interruptedScope.compare_exchange_strong(id, 0);
    m_monitor->kick();
}

void AsyncScriptMonitorScope::cancelScript() {
    v8::Isolate* isolate = mainIsolate();
    // The marker is swallowed by the error reporter; the termination keeps
    // any catch or finally of the script from going on.
    if (t_interruptDepth == 0) isolate->ThrowException(v8::External::New(isolate, nullptr));
    isolate->TerminateExecution();
    endTimeout();
}

bool AsyncScriptMonitorScope::pause(uint32_t milliseconds) {
    ++g_pauseCount;
    AsyncScript* script = m_script.get();
    if (!script) return true;
    // Tested before yielding as well, so a script already cancelled does not wait out another
    // turn.
    if (script->m_cancel.load() != 0) {
        cancelScript();
        return false;
    }
    vorn::Stopwatch stopwatch(pauseClock());
    // The time is looked at after each turn, so a pause can overrun by part of one: with turns of
    // 50 ms, sleep(120) goes on after 150.
    for (;;) {
        // fetch_add gives the earlier value: 0 makes this the outer pause, and only that one hands
        // control to the host.
        uint32_t before = g_sleepCounter.fetch_add(1);
        if (before == 0) {
            AsyncScriptPauseHost& host = pauseHost();
            if (host.showCancelWindow) host.showCancelWindow(*script);
            if (host.yield)
                host.yield(*script);
            else
                std::this_thread::yield();
        }
        g_sleepCounter.fetch_sub(1);
        if (before != 0) {
            // Started from an event another pause is handling: only this
            // script is told; the outer pause goes on.
            if (t_interruptDepth == 0) throwAsyncScriptText(mainIsolate(), nestedSleepText());
            return false;
        }
        uint64_t elapsed = stopwatch.elapsed();
        // Fetched again, since an event handled during the turn may have destroyed the script.
        script = m_script.get();
        if (!script) return true;
        if (script->m_cancel.load() != 0) {
            cancelScript();
            return false;
        }
        if (elapsed >= milliseconds) {
            endTimeout();
            return true;
        }
    }
}

// ---- scripts ----

struct AsyncScript::RunDepth {
    // Must be the first local of a run method. Locals are destroyed in reverse order, so handles,
    // context and monitor scope are gone before the outermost depth deletes the script. A posted
    // run counts 1, 2, 3 through onPostedRun, runMonitored and run, and only the return to 0
    // deletes.
    explicit RunDepth(AsyncScript& script) : m_script(script) { ++m_script.m_runDepth; }
    ~RunDepth() {
        if (--m_script.m_runDepth == 0 && m_script.m_destroyWhenDone) delete &m_script;
    }
    RunDepth(const RunDepth&) = delete;
    RunDepth& operator=(const RunDepth&) = delete;
    AsyncScript& m_script;
};

AsyncScript::AsyncScript(const void* owner)
    : m_owner(owner), m_name(vorn::String("script")), m_context(makeContext()), m_monitor(sharedMonitor()) {
    v8::HandleScope handles(m_context->isolate());
    ContextScope entered(*m_context);
    // Set once for the context; ensureCompiled deletes only the four names it lists, so sleep
    // outlasts a recompilation.
    m_context->setGlobalFunction("sleep", &sleepCallback);
    m_runRequest.connect(this, &AsyncScript::onPostedRun);
}

AsyncScript::~AsyncScript() {
    destroyCancelWindow();
    // Has to come before the context goes, because dropScript enters it.
    dropScript();
    m_context.reset();
}

void AsyncScript::setSource(const vorn::String& source) {
    m_source = source;
    dropScript();
}

void AsyncScript::dropScript() {
    if (!m_script) return;
    v8::HandleScope handles(m_context->isolate());
    ContextScope entered(*m_context);
    m_script.reset();
}

void AsyncScript::destroyCancelWindow() {
    if (pauseHost().destroyCancelWindow) pauseHost().destroyCancelWindow(*this);
}

void AsyncScript::addGlobals(Context&) {}

void AsyncScript::post() { vorn::callAfter(m_runRequest); }

void AsyncScript::requestCancel() {
    // Only sets a flag, which pause reads on the GUI thread. Each run or call clears it at its
    // start, so a request made while the script is idle has no effect.
    if (m_script) m_cancel.exchange(1);
}

void AsyncScript::destroy(std::unique_ptr<AsyncScript> script) {
    if (!script) return;
    // A running script still has its methods on the stack, so ownership is given up here and the
    // outermost RunDepth deletes it.
    if (script->running())
        script.release()->m_destroyWhenDone = true;
    else
        script.reset();
}

bool AsyncScript::ensureCompiled() {
    if (m_script) return true;
    if (m_source.isEmpty()) return false;
    auto script = std::make_unique<Script>(m_context.get(), m_source, m_owner);
    // A failed compilation stores nothing, so the next run tries again.
    if (!script->compiled()) return false;
    m_script = std::move(script);
    // The globals reflect the session as it is at this compilation.
    for (const char* name : {"app", "ecu", "vyn", "def"}) m_context->deleteGlobal(vorn::String(name));
    if (m_programGlobals) provideGlobals(*m_context);
    addGlobals(*m_context);
    return true;
}

AsyncScript::ErrorCode AsyncScript::run(vorn::Variant& result) {
    RunDepth depth(*this);
    m_cancel.exchange(0);
    v8::Isolate* isolate = m_context->isolate();
    v8::HandleScope handles(isolate);
    ContextScope entered(*m_context);
    ErrorCode code = CompileFailed;
    if (ensureCompiled()) {
        v8::Local<v8::Value> value;
        bool ran = m_script->run(&value, m_owner);
        destroyCancelWindow();
        if (ran) {
            result = m_resultAsText ? vorn::Variant(JSValueToString(isolate->GetCurrentContext(), value))
                                    : valueToVariant(value, isolate);
            code = Success;
        } else {
            // Dropped so that the next run compiles anew and gets fresh globals.
            m_script.reset();
            code = RunFailed;
        }
    }
    // Tested last, because a cancelled script comes back as a failed run; the flag turns that, or
    // even a success, into Cancelled.
    if (m_cancel.load() != 0) code = Cancelled;
    // The script has unwound: a termination it was cancelled with ends here.
    if (code == Cancelled) isolate->CancelTerminateExecution();
    return code;
}

AsyncScript::ErrorCode AsyncScript::callFunction(const vorn::String& name, vorn::Variant& result) {
    RunDepth depth(*this);
    result = vorn::Variant();
    m_cancel.exchange(0);
    // The script's functions exist only after it has run, so it runs once first and its own result
    // is thrown away.
    if (!m_script) {
        ErrorCode code = run(result);
        if (code != Success) return code;
        result = vorn::Variant();
    }
    v8::Isolate* isolate = m_context->isolate();
    v8::HandleScope handles(isolate);
    ContextScope entered(*m_context);
    v8::Local<v8::Value> function = m_context->globalProperty(vorn::toStdString(name).c_str());
    if (function.IsEmpty() || !function->IsFunction()) return FunctionNotFound;
    v8::Local<v8::Value> value;
    m_context->callFunction(&value, m_context->localContext()->Global(), function.As<v8::Function>(), 0, nullptr,
                            m_owner);
    destroyCancelWindow();
    // Tested before the empty value, since a cancelled call returns none either and would be
    // reported as CallFailed. A failed call keeps the compiled script, unlike a failed run.
    if (m_cancel.load() != 0) {
        isolate->CancelTerminateExecution();
        return Cancelled;
    }
    if (value.IsEmpty()) return CallFailed;
    result = valueToVariant(value, isolate);
    return Success;
}

AsyncScript::ErrorCode AsyncScript::runMonitored(vorn::Variant& result) {
    RunDepth depth(*this);
    // Puts the run under the monitor's watch; run alone opens no scope.
    AsyncScriptMonitorScope scope(*this);
    return run(result);
}

void AsyncScript::onPostedRun() {
    // Keeps the script alive through finished; without it, a script destroyed during the run would
    // be deleted when runMonitored returns.
    RunDepth depth(*this);
    vorn::Variant result;
    ErrorCode code = runMonitored(result);
    finished(int(code), result);
}

}  // namespace jscript
