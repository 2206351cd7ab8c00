#include "app/base/scripting/ScriptEngine.h"
#include "app/base/scripting/AsyncScript.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptValue.h"

#include "framework/core/Exception.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"

#include <libplatform/libplatform.h>
#include <wx/thread.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#ifdef CALVIX_UBSAN_V8_SUPPRESSIONS
// The sanitizer's defaults in every program that loads the engine; options
// given in UBSAN_OPTIONS still take precedence one by one.
extern "C" const char* __ubsan_default_options() { return "suppressions=" CALVIX_UBSAN_V8_SUPPRESSIONS; }
#endif

namespace jscript {

// What the limits keep of one isolate. The stop and the watch are shared
// with the watchdog thread; the rest belongs to the isolate's thread.
struct IsolateGuard {
    v8::Isolate* isolate = nullptr;
    std::atomic<int> stop{int(ScriptStop::None)};
    double stopLimitSeconds = 0.0;  // the time limit that fired, for its text
    bool stopReported = false;
    int depth = 0;
    // The watch of a synchronous run. Runs come a million a second (a
    // callback per grid cell), so arming and disarming take no lock: the
    // watch is the deadline in steady-clock ticks, 0 when none is armed and
    // kWatchFired once the watchdog ended the run (under its lock).
    bool watched = false;  // the isolate's thread only
    // The watchdog whose list holds it: set under that watchdog's lock, read
    // by the isolate's thread to skip the lock on every later arm.
    const void* listedOn = nullptr;
    std::atomic<int64_t> watch{0};
    std::atomic<double> watchSeconds{0.0};
    // Keys kept for the isolate's life (its own thread only); a few dozen
    // at most, so searched in order.
    std::vector<std::pair<const char*, v8::Eternal<v8::String>>> strings;
    std::vector<std::pair<const char*, v8::Eternal<v8::Private>>> privates;
    std::vector<std::pair<const char*, std::vector<v8::Eternal<v8::String>>>> indexedStrings;
    std::vector<std::pair<const char*, std::unique_ptr<IsolateKept>>> kept;
};

namespace {

// The isolate's data slot that holds its guard: the last, away from the
// slots other embedders' code is known to take first.
uint32_t guardSlot() { return v8::Isolate::GetNumberOfDataSlots() - 1; }

std::atomic<size_t> g_heapLimitMegabytes{kDefaultScriptHeapLimitMegabytes};
std::atomic<double> g_timeLimitSeconds{kDefaultScriptTimeLimitSeconds};

IsolateGuard* guardOf(v8::Isolate* isolate) {
    return isolate ? static_cast<IsolateGuard*>(isolate->GetData(guardSlot())) : nullptr;
}

// The engine's call as a script nears the heap limit: the script is ended,
// and the limit raised enough for it to unwind (the engine puts the first
// limit back once the heap has shrunk).
size_t nearHeapLimit(void* data, size_t current, size_t initial) {
    IsolateGuard* guard = static_cast<IsolateGuard*>(data);
    guard->stop.store(int(ScriptStop::OutOfMemory));
    guard->isolate->TerminateExecution();
    return current + std::max(initial / 2, size_t(32) << 20);
}

// One thread for the process ends synchronous runs past their deadline. It
// only terminates the isolate's execution, which V8 allows from any thread.
class Watchdog {
public:
    static Watchdog& instance() {
        if (Watchdog* made = s_instance.load(std::memory_order_acquire)) return *made;
        std::lock_guard lock(s_made);
        // Left alive when the program ends without stopping the engine: its
        // thread only ever waits then.
        Watchdog* made = s_instance.load(std::memory_order_relaxed);
        if (!made) {
            made = new Watchdog;
            s_instance.store(made, std::memory_order_release);
        }
        return *made;
    }
    static void stop() {
        Watchdog* watchdog = nullptr;
        {
            std::lock_guard lock(s_made);
            watchdog = s_instance.exchange(nullptr);
        }
        delete watchdog;
    }

    void arm(IsolateGuard& guard, double seconds) {
        const int64_t deadline =
            std::chrono::steady_clock::now().time_since_epoch().count() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::microseconds(int64_t(seconds * 1e6)))
                .count();
        guard.watched = true;
        guard.watchSeconds.store(seconds, std::memory_order_relaxed);
        if (guard.listedOn != this) {
            std::lock_guard lock(m_mutex);
            m_watched.push_back(&guard);
            guard.listedOn = this;
        }
        guard.watch.store(deadline);
        // The thread is woken only for a deadline before the one it waits
        // for (see body).
        if (deadline < m_wakeAt.load()) {
            std::lock_guard lock(m_mutex);
            m_wake.notify_all();
        }
    }
    // Takes the guard off the list when a watchdog runs.
    static void forget(IsolateGuard& guard) {
        std::lock_guard lock(s_made);
        if (Watchdog* watchdog = s_instance.load()) watchdog->remove(guard);
    }
    // The watch's limit when it was armed and had not fired (then disarmed).
    double suspend(IsolateGuard& guard) {
        if (!guard.watched) return 0.0;
        int64_t armed = guard.watch.load();
        // A watch that fired stays so for the disarm to report.
        if (armed <= 0 || !guard.watch.compare_exchange_strong(armed, 0)) return 0.0;
        guard.watched = false;
        return guard.watchSeconds.load(std::memory_order_relaxed);
    }
    // True when the deadline had passed and the run was terminated.
    bool disarm(IsolateGuard& guard) {
        guard.watched = false;
        if (guard.watch.exchange(0) != kWatchFired) return false;
        // The thread ends the run under its lock: once taken, it is done.
        std::lock_guard lock(m_mutex);
        return true;
    }

private:
    static constexpr int64_t kWatchFired = -1;
    static constexpr int64_t kNever = INT64_MAX;

    void remove(IsolateGuard& guard) {
        std::lock_guard lock(m_mutex);
        m_watched.erase(std::remove(m_watched.begin(), m_watched.end(), &guard), m_watched.end());
        guard.listedOn = nullptr;
        guard.watched = false;
        guard.watch.store(0);
    }

    static inline std::mutex s_made;
    static inline std::atomic<Watchdog*> s_instance{nullptr};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<IsolateGuard*> m_watched;
    // What the thread waits for, in steady-clock ticks: the earliest
    // deadline, or for ever.
    std::atomic<int64_t> m_wakeAt{kNever};
    bool m_running = true;
    std::thread m_thread{[this] { body(); }};  // last: it starts once the rest is built

    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
            // A later watchdog may be made at this address: its guards must
            // be listed on it anew.
            for (IsolateGuard* guard : m_watched) guard->listedOn = nullptr;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void body() {
        using Clock = std::chrono::steady_clock;
        std::unique_lock lock(m_mutex);
        while (m_running) {
            // Said before the watches are read: an arm that stores its
            // deadline after they were read then sees a time later than its
            // own and wakes the thread (its lock waits for the wait).
            m_wakeAt.store(kNever);
            int64_t wakeAt = kNever;
            for (IsolateGuard* guard : m_watched) {
                const int64_t armed = guard->watch.load();
                if (armed > 0) wakeAt = std::min(wakeAt, armed);
            }
            m_wakeAt.store(wakeAt);
            if (wakeAt == kNever) {
                m_wake.wait(lock);
                continue;
            }
            m_wake.wait_until(lock, Clock::time_point(Clock::duration(wakeAt)));
            const int64_t now = Clock::now().time_since_epoch().count();
            for (IsolateGuard* guard : m_watched) {
                int64_t armed = guard->watch.load();
                if (armed <= 0 || armed > now) continue;
                // A disarm in between wins: its run is over.
                if (!guard->watch.compare_exchange_strong(armed, kWatchFired)) continue;
                guard->stopLimitSeconds = guard->watchSeconds.load(std::memory_order_relaxed);
                guard->stop.store(int(ScriptStop::TimeLimit));
                guard->isolate->TerminateExecution();
            }
        }
    }
};

}  // namespace

void setScriptHeapLimit(size_t megabytes) { g_heapLimitMegabytes.store(megabytes); }

size_t scriptHeapLimit() { return g_heapLimitMegabytes.load(); }

double synchronousScriptTimeLimit() {
    if (wxThread::IsMain()) {
        double seconds = kDefaultScriptTimeLimitSeconds;
        if (vorn::ISettings* settings = vorn::appSettings()) {
            const vorn::Variant value = settings->value(vorn::String(kScriptTimeLimitSetting), vorn::Variant());
            bool ok = false;
            const double read = value.toDouble(&ok);
            if (value.type() != vorn::Variant::Null && value.type() != vorn::Variant::Empty && ok) seconds = read;
        }
        // Written only when it changes: this runs before every synchronous run.
        const double limit = seconds > 0.0 ? seconds : 0.0;
        if (g_timeLimitSeconds.load(std::memory_order_relaxed) != limit) g_timeLimitSeconds.store(limit);
    }
    return g_timeLimitSeconds.load();
}

vorn::String scriptStopText(ScriptStop stop, double limitSeconds) {
    switch (stop) {
    case ScriptStop::OutOfMemory: return vorn::tr("Script stopped: out of memory; its global variables were reset");
    case ScriptStop::TimeLimit:
        return vorn::tr("Script stopped: it ran longer than the time limit of %0 seconds (setting \"%1\")")
            .arg(limitSeconds)
            .arg(vorn::String(kScriptTimeLimitSetting));
    case ScriptStop::None: break;
    }
    return vorn::String();
}

bool takeScriptStopText(v8::Isolate* isolate, vorn::String& text) {
    IsolateGuard* guard = guardOf(isolate);
    if (!guard || guard->stopReported) return false;
    const ScriptStop stop = ScriptStop(guard->stop.load());
    if (stop == ScriptStop::None) return false;
    guard->stopReported = true;
    text = scriptStopText(stop, guard->stopLimitSeconds);
    return true;
}

ScriptRunScope::ScriptRunScope(v8::Isolate* isolate) : m_guard(guardOf(isolate)) {
    if (!m_guard) return;
    ++m_guard->depth;
    // A run of its own, unless one is watched already or an asynchronous
    // script that is not paused has the engine (its monitor and Cancel see
    // to it).
    if (m_guard->watched || (wxThread::IsMain() && asyncScriptInControl())) return;
    const double seconds = synchronousScriptTimeLimit();
    if (seconds <= 0.0) return;
    Watchdog::instance().arm(*m_guard, seconds);
    m_armed = true;
}

ScriptRunScope::~ScriptRunScope() {
    if (!m_guard) return;
    const bool fired = m_armed && Watchdog::instance().disarm(*m_guard);
    if (--m_guard->depth == 0 || fired) {
        // Read first: a stop is rare, and the exchange costs more than the read.
        const int stop = m_guard->stop.load() == int(ScriptStop::None) ? int(ScriptStop::None)
                                                                       : m_guard->stop.exchange(int(ScriptStop::None));
        if (stop != int(ScriptStop::None)) m_guard->isolate->CancelTerminateExecution();
        m_guard->stopReported = false;
        // What a script that ran out of memory left in its globals would
        // keep that memory until its context ends: it goes now.
        if (stop == int(ScriptStop::OutOfMemory))
            if (Context* context = Context::current(m_guard->isolate)) context->resetScriptGlobals();
    }
}

ScriptWaitScope::ScriptWaitScope(v8::Isolate* isolate) : m_guard(guardOf(isolate)) {
    if (m_guard) m_seconds = Watchdog::instance().suspend(*m_guard);
}

ScriptWaitScope::~ScriptWaitScope() {
    if (m_guard && m_seconds > 0.0) Watchdog::instance().arm(*m_guard, m_seconds);
}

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

namespace {

v8::Local<v8::String> internalized(v8::Isolate* isolate, const char* text, size_t length) {
    v8::Local<v8::String> made;
    if (!v8::String::NewFromOneByte(isolate, reinterpret_cast<const uint8_t*>(text), v8::NewStringType::kInternalized,
                                    int(length))
             .ToLocal(&made))
        return v8::String::Empty(isolate);
    return made;
}

v8::Local<v8::String> indexedText(v8::Isolate* isolate, const char* prefix, int index) {
    char text[64];
    const size_t prefixLength = std::min(std::strlen(prefix), sizeof text - 16);
    std::memcpy(text, prefix, prefixLength);
    const std::to_chars_result end = std::to_chars(text + prefixLength, text + sizeof text, index);
    return internalized(isolate, text, size_t(end.ptr - text));
}

template <class Value>
Value& keptFor(std::vector<std::pair<const char*, Value>>& kept, const char* literal) {
    for (auto& [key, value] : kept)
        if (key == literal) return value;
    kept.emplace_back(literal, Value());
    return kept.back().second;
}

}  // namespace

v8::Local<v8::String> isolateString(v8::Isolate* isolate, const char* literal) {
    IsolateGuard* guard = guardOf(isolate);
    if (!guard) return internalized(isolate, literal, std::strlen(literal));
    v8::Eternal<v8::String>& kept = keptFor(guard->strings, literal);
    if (kept.IsEmpty()) kept.Set(isolate, internalized(isolate, literal, std::strlen(literal)));
    return kept.Get(isolate);
}

v8::Local<v8::Private> isolatePrivate(v8::Isolate* isolate, const char* literal) {
    IsolateGuard* guard = guardOf(isolate);
    if (!guard) return v8::Private::ForApi(isolate, internalized(isolate, literal, std::strlen(literal)));
    v8::Eternal<v8::Private>& kept = keptFor(guard->privates, literal);
    if (kept.IsEmpty()) kept.Set(isolate, v8::Private::ForApi(isolate, isolateString(isolate, literal)));
    return kept.Get(isolate);
}

v8::Local<v8::String> isolateIndexedString(v8::Isolate* isolate, const char* prefix, int index) {
    IsolateGuard* guard = guardOf(isolate);
    if (!guard || index < 0) return indexedText(isolate, prefix, index);
    std::vector<v8::Eternal<v8::String>>& kept = keptFor(guard->indexedStrings, prefix);
    if (size_t(index) >= kept.size()) kept.resize(size_t(index) + 1);
    v8::Eternal<v8::String>& slot = kept[size_t(index)];
    if (slot.IsEmpty()) slot.Set(isolate, indexedText(isolate, prefix, index));
    return slot.Get(isolate);
}

IsolateKept* isolateKept(v8::Isolate* isolate, const char* literal, std::unique_ptr<IsolateKept> (*make)()) {
    IsolateGuard* guard = guardOf(isolate);
    if (!guard) return nullptr;
    std::unique_ptr<IsolateKept>& kept = keptFor(guard->kept, literal);
    if (!kept) kept = make();
    return kept.get();
}

JSIsolate::JSIsolate() {
    if (!engine().platform)
        throw vorn::InternalException(vorn::String(L"The script platform is not running"));
    v8::Isolate::CreateParams params;
    params.array_buffer_allocator = &m_allocator;
    const size_t megabytes = scriptHeapLimit();
    if (megabytes > 0) params.constraints.ConfigureDefaultsFromHeapSize(0, megabytes << 20);
    m_isolate = v8::Isolate::New(params);
    m_guard = std::make_unique<IsolateGuard>();
    m_guard->isolate = m_isolate;
    m_isolate->SetData(guardSlot(), m_guard.get());
    detail::addReceiverMaps(m_isolate);
    if (megabytes > 0) {
        m_isolate->AddNearHeapLimitCallback(&nearHeapLimit, m_guard.get());
        m_isolate->AutomaticallyRestoreInitialHeapLimit(0.5);
    }
}

JSIsolate::~JSIsolate() {
    // Its value face holds handles of the isolate.
    vorn::ScriptIsolate::forget(m_isolate);
    if (!m_isolate) return;
    Watchdog::forget(*m_guard);
    m_guard->kept.clear();
    m_isolate->RemoveNearHeapLimitCallback(&nearHeapLimit, 0);
    m_isolate->SetData(guardSlot(), nullptr);
    detail::removeReceiverMaps(m_isolate);
    m_isolate->Dispose();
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
    Watchdog::stop();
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
