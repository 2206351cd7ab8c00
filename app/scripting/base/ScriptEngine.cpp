#include "app/scripting/base/ScriptEngine.h"
#include "app/scripting/base/ScriptValue.h"

#include "framework/core/Exception.h"

#include <libplatform/libplatform.h>
#include <wx/thread.h>

#include <memory>
#include <stdexcept>

#ifdef CALVIX_UBSAN_V8_SUPPRESSIONS
// The sanitizer's defaults in every program that loads the engine; options
// given in UBSAN_OPTIONS still take precedence one by one.
extern "C" const char* __ubsan_default_options() { return "suppressions=" CALVIX_UBSAN_V8_SUPPRESSIONS; }
#endif

namespace jscript {

namespace {

// Touched on the GUI thread only.
struct EngineState {
    std::unique_ptr<v8::Platform> platform;
    std::unique_ptr<JSIsolate> mainIsolate;
    JSIsolate* pumped = nullptr;
    bool disposed = false;
};

EngineState& engine() {
    static EngineState state;
    return state;
}

}  // namespace

JSIsolate::JSIsolate() {
    if (!engine().platform)
        throw vorn::InternalException(vorn::String(L"The script platform is not running"));
    v8::Isolate::CreateParams params;
    params.array_buffer_allocator = &m_allocator;
    m_isolate = v8::Isolate::New(params);
}

JSIsolate::~JSIsolate() {
    // Its value face holds handles of the isolate.
    vorn::ScriptIsolate::forget(m_isolate);
    if (m_isolate) m_isolate->Dispose();
}

JSIsolate* JSMainThreadIsolate::get() {
    if (!wxThread::IsMain()) throw std::runtime_error("Can only get JSMainThreadIsolate from the main thread");
    EngineState& state = engine();
    if (!state.mainIsolate) state.mainIsolate = std::make_unique<JSIsolate>();
    return state.mainIsolate.get();
}

void initScriptPlatform() {
    EngineState& state = engine();
    // V8 starts once per process: after its disposal it cannot start again.
    if (state.platform || state.disposed)
        throw vorn::InternalException(vorn::String(L"V8 Platform already initialized"));
    state.platform = v8::platform::NewDefaultPlatform(0, v8::platform::IdleTaskSupport::kDisabled,
                                                      v8::platform::InProcessStackDumping::kDisabled, nullptr);
    v8::V8::InitializePlatform(state.platform.get());
    // The headers carry the library's own build configuration; an engine
    // built otherwise stops here with V8's message.
    v8::V8::Initialize();
    state.pumped = JSMainThreadIsolate::get();
}

bool pumpScriptPlatform() {
    EngineState& state = engine();
    if (!state.platform || !state.pumped) return false;
    return v8::platform::PumpMessageLoop(state.platform.get(), state.pumped->isolate(),
                                         v8::platform::MessageLoopBehavior::kDoNotWait);
}

void shutdownScriptPlatform() {
    EngineState& state = engine();
    state.mainIsolate.reset();
    state.pumped = nullptr;
    if (!state.platform) return;
    v8::V8::Dispose();
    // V8 keeps the platform's address until told to forget it.
    v8::V8::DisposePlatform();
    state.platform.reset();
    state.disposed = true;
}

const char* engineVersion() { return v8::V8::GetVersion(); }

bool scriptPlatformRunning() { return engine().platform != nullptr; }

double scriptPlatformSeconds() {
    return engine().platform ? engine().platform->MonotonicallyIncreasingTime() : 0.0;
}

}  // namespace jscript
