#pragma once
// The V8 engine's process-wide start and stop, the pumping of its
// foreground tasks from the application's idle time, and the isolates every
// script context lives in. One platform serves the process; the GUI thread
// shares one isolate, the main-thread isolate, and a worker thread that
// runs scripts owns a JSIsolate of its own on the same platform.
//
// V8 cannot start again in a process once it was disposed: a start after a
// stop is refused like a second start.

#include <v8.h>

#include <cstddef>

namespace jscript {

// Array buffers of an isolate come from the C heap.
class JSIsolateArrayBufferAllocator : public v8::ArrayBuffer::Allocator {
public:
    void* Allocate(size_t length) override;
    void* AllocateUninitialized(size_t length) override;
    void Free(void* data, size_t length) override;
};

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
    // Declared first: the engine uses it until the isolate is disposed.
    JSIsolateArrayBufferAllocator m_allocator;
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

}  // namespace jscript
