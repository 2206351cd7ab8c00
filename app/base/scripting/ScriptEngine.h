#pragma once
// The V8 engine's process-wide start and stop, the pumping of its
// foreground tasks from the application's idle time, and the isolates every
// script context lives in. One platform serves the process; the GUI thread
// shares one isolate, the main-thread isolate, and a worker thread that
// runs scripts owns a JSIsolate of its own on the same platform.
//
// V8 cannot start again in a process once it was disposed: a start after a
// stop is refused like a second start.

#include "framework/core/String.h"

#include <v8.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace jscript {

// Array buffers of an isolate come from the C heap.
class JSIsolateArrayBufferAllocator : public v8::ArrayBuffer::Allocator {
public:
    void* Allocate(size_t length) override;
    void* AllocateUninitialized(size_t length) override;
    void Free(void* data, size_t length) override;
};

struct IsolateGuard;

class JSIsolate {
public:
    // Throws vorn::InternalException when the platform is not running: V8
    // makes no isolate without one.
    JSIsolate();
    virtual ~JSIsolate();
    JSIsolate(const JSIsolate&) = delete;
    JSIsolate& operator=(const JSIsolate&) = delete;

    v8::Isolate* isolate() const { return m_isolate; }

private:
    // Declared first: the engine uses them until the isolate is disposed.
    JSIsolateArrayBufferAllocator m_allocator;
    std::unique_ptr<IsolateGuard> m_guard;
    v8::Isolate* m_isolate = nullptr;
};

class JSMainThreadIsolate {
public:
    // The GUI thread's isolate, made on the first call. Off the GUI thread
    // std::runtime_error "Can only get JSMainThreadIsolate from the main
    // thread", making nothing.
    static JSIsolate* get();
};

// Starts V8 and makes the main-thread isolate; vorn::InternalException
// "V8 Platform already initialized" on a second call, the first platform
// left running. GUI thread.
void initScriptPlatform();
// Runs at most one queued foreground task of the main-thread isolate,
// without waiting: true when one ran. False before start and after stop.
bool pumpScriptPlatform();
// Disposes the main-thread isolate and the engine; nothing when nothing was
// started. Every context, script and wrapped object must be gone before.
void shutdownScriptPlatform();
// The engine's own version text, as "10.2.154.26-node.37".
const char* engineVersion();
// Whether the platform runs now.
bool scriptPlatformRunning();
// The platform's clock in seconds, the time base of V8's deadlines; 0 when
// it does not run.
double scriptPlatformSeconds();

// ---- keys kept per isolate ----
//
// Property and private keys that members ask for on every call are made
// once per isolate and kept while it lives, so a call pays a table lookup
// instead of making and internalizing the text again. `literal` must be an
// ASCII text of static storage: its address is the key. An isolate not made by
// JSIsolate gets a new handle each time. The isolate's thread only.
v8::Local<v8::String> isolateString(v8::Isolate* isolate, const char* literal);
v8::Local<v8::Private> isolatePrivate(v8::Isolate* isolate, const char* literal);
// The internalized text "<prefix><index>" (index 0 or more), kept per
// isolate for each prefix literal; made anew for a negative index.
v8::Local<v8::String> isolateIndexedString(v8::Isolate* isolate, const char* prefix, int index);

// What a binding keeps for an isolate's life under a literal key, made on
// first use and freed before the isolate (handles it holds with it); null
// for an isolate the engine did not make.
class IsolateKept {
public:
    virtual ~IsolateKept() = default;
};
IsolateKept* isolateKept(v8::Isolate* isolate, const char* literal, std::unique_ptr<IsolateKept> (*make)());

// ---- the limits a script runs under ----
//
// Each isolate has a heap limit: a script that nears it is terminated (the
// limit raised for its unwind, and back once the heap has shrunk), so that a
// script that eats memory ends with "Script stopped: out of memory; its
// global variables were reset" in the error window instead of ending the
// program, and the globals its scripts made are dropped (Context::
// resetScriptGlobals) so that the memory comes back at once. A synchronous run (one the
// user has no Cancel for: grid functions, value and channel scripts, stored
// callbacks) is terminated when it runs past the time limit; asynchronous
// runs have their monitor and Cancel instead.

// The heap limit of isolates made from now on, in megabytes; 0 leaves V8's
// own, which ends the process when reached.
inline constexpr size_t kDefaultScriptHeapLimitMegabytes = 1024;
void setScriptHeapLimit(size_t megabytes);
size_t scriptHeapLimit();

// The user setting that holds the time limit of synchronous runs, in
// seconds; 0 turns the limit off. Read on the GUI thread at the start of
// each outermost run; other threads use the value read last.
inline constexpr const wchar_t* kScriptTimeLimitSetting = L"scripting/time_limit_seconds";
inline constexpr double kDefaultScriptTimeLimitSeconds = 10.0;
double synchronousScriptTimeLimit();

// Why the engine stopped the script of the isolate.
enum class ScriptStop { None, OutOfMemory, TimeLimit };
// The error text of a stop: the out-of-memory text above, or the time
// limit's text naming the limit and its setting; empty for None.
vorn::String scriptStopText(ScriptStop stop, double limitSeconds);
// With a caught termination: the text of the isolate's stop the first time
// it is asked for in that run (true), else false (a cancel, an embedder's
// own termination, a stop already reported).
bool takeScriptStopText(v8::Isolate* isolate, vorn::String& text);

// Around every call from native code into scripts of an isolate made by
// JSIsolate (nothing for another). The outermost call of a synchronous run
// arms the time limit; the end of the outermost call, or of the call that
// armed the limit when it fired, clears the isolate's termination, so the
// next script runs.
class ScriptRunScope {
public:
    explicit ScriptRunScope(v8::Isolate* isolate);
    ~ScriptRunScope();
    ScriptRunScope(const ScriptRunScope&) = delete;
    ScriptRunScope& operator=(const ScriptRunScope&) = delete;

private:
    IsolateGuard* m_guard = nullptr;
    bool m_armed = false;
};

// Around a wait for the user inside a synchronous run (a modal box): the
// time limit stops counting, and counts afresh when the wait is over.
class ScriptWaitScope {
public:
    explicit ScriptWaitScope(v8::Isolate* isolate);
    ~ScriptWaitScope();
    ScriptWaitScope(const ScriptWaitScope&) = delete;
    ScriptWaitScope& operator=(const ScriptWaitScope&) = delete;

private:
    IsolateGuard* m_guard = nullptr;
    double m_seconds = 0.0;
};

}  // namespace jscript
