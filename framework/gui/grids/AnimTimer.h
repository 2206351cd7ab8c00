#pragma once
// The shared beat of the GUI's animations (busy indicators, fades, delayed
// tool tips). A worker thread asks the GUI thread for one tick, waits until
// that tick has run, then sleeps a period: a busy GUI thread gets one tick
// request at a time and a slower beat instead of a flooded queue. A tick
// that reaches nobody parks the worker until the next connection, so that
// an idle program is not woken at the animation rate.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/services/threads/Thread.h"
#include "framework/services/threads/Timer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

namespace vorn::gui::wx {

class AnimTimerThread : public Thread {
public:
    AnimTimerThread();
    ~AnimTimerThread() override;

    // Any thread; wakes a waiting worker so that the change counts before
    // its next sleep.
    void setPeriodMs(int64_t milliseconds);
    void setPeriodUs(int64_t microseconds);
    // Run on the GUI thread once per tick while the object lives.
    void setCallback(const GuardedObject* object, std::function<void()> callback);

    // The period as requested, in microseconds, and the sleep the worker
    // derived from it last.
    int64_t periodMicros() const;
    int64_t sleepMs() const;
    // Ticks requested from the GUI thread so far.
    int postedTicks() const { return m_posted.load(); }
    // The bound of the wait for the GUI thread (10 s); tests shorten it.
    void setWaitLimitMs(int milliseconds) { m_waitLimitMs = milliseconds; }

    // The GUI side of a tick: the callback, then up to 100 rounds of the
    // application's pending events, then the worker is released.
    void onTick();

    // Parked, the worker asks for no tick until unparked. Any thread.
    void park();
    void unpark();
    bool parked() const { return m_parked.load(); }

protected:
    void run() override;
    void stopRequest() override;

private:
    void setEvent();
    void resetEvent();
    bool waitForTick();

    Signal<> m_tickSignal;
    GuardedPtr<const GuardedObject> m_callbackObject;
    std::function<void()> m_callback;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_event = true;  // manual reset, created signalled
    // 100 ns units, negative for a relative period.
    int64_t m_requestedPeriod = 200000;
    int64_t m_sleepMs = 200000;
    std::atomic<int> m_posted{0};
    std::atomic<int> m_waitLimitMs{10000};
    std::atomic<bool> m_parked{false};
};

// The tick signal of an AnimTimer: every connection wakes a parked worker.
class AnimTickSignal : public Signal<> {
public:
    explicit AnimTickSignal(AnimTimerThread& thread) : m_thread(thread) {}

    template <class... A>
    SignalConnectionTemporary connect(A&&... arguments) const {
        SignalConnectionTemporary connection = Signal<>::connect(std::forward<A>(arguments)...);
        m_thread.unpark();
        return connection;
    }

private:
    AnimTimerThread& m_thread;
};

class AnimTimer : public RefCountedGuardedObject {
public:
    // frames per second; negative follows the process default rate.
    explicit AnimTimer(int framesPerSecond);
    ~AnimTimer() override;

    // The default-rate timer and the 60 frames per second one, created on
    // first use and again after the last one died.
    static RefCountedGuardedPtr<AnimTimer> instance();
    static RefCountedGuardedPtr<AnimTimer> fastInstance();
    // The process default rate (24 until the settings change it); the
    // default-rate timer follows at once.
    static int defaultFramesPerSecond();
    static void setDefaultFramesPerSecond(int framesPerSecond);
    // Stops both timers' threads and lets go of them; run when the
    // application exits (its exit signal), before the application goes.
    static void shutdownAll();

    // Raised once per frame on the GUI thread while connected; the first
    // tick that finds no live connection parks the worker.
    AnimTickSignal tick{m_thread};

    void restartInterval();
    // The thread's target: raises tick, or throttles to 100 ms while the
    // active event loop is on its way out.
    void onThreadTick();

    bool throttled() const { return m_throttled; }
    int framesPerSecond() const { return m_framesPerSecond; }
    AnimTimerThread& thread() { return m_thread; }

private:
    AnimTimerThread m_thread;
    bool m_throttled = false;
    int m_framesPerSecond;
};

// A time-based animation on the default-rate clock: from start it reports
// its progress (0 to 1, exactly 1.0 at the end) once per tick, then starts
// the animation chained after it. Shared by reference count; a destroyed
// animation is simply no longer ticked.
class Animation : public RefCountedGuardedObject {
public:
    explicit Animation(uint64_t durationMs = 0, const TickSource& clock = TickSource::system());
    ~Animation() override;

    // Does nothing while running; a completed animation runs again from 0.
    void start();
    void stop();
    bool isRunning() const { return m_ticker.isAlive(); }
    // One tick: the progress, then the next animation once this one is done.
    void step();

    void setDuration(uint64_t durationMs) { m_durationMs = durationMs; }
    uint64_t duration() const { return m_durationMs; }
    void setOnProgress(std::function<void(double)> onProgress) { m_onProgress = std::move(onProgress); }
    void setNext(Animation* next) { m_next = next; }
    Animation* next() const { return m_next.get(); }
    double progress() const { return m_progress; }

private:
    GuardedPtr<AnimTimer> m_ticker;
    MonotonicMs m_clock;
    uint64_t m_startTime = 0;
    uint64_t m_durationMs;
    double m_progress = 0;
    std::function<void(double)> m_onProgress;
    GuardedPtr<Animation> m_next;
};

}  // namespace vorn::gui::wx
