#pragma once
// Clocks and timers. Time is read from the system's 32-bit millisecond tick,
// which wraps after about 49.7 days: MonotonicMs extends it to 64 bits, the
// frame timers stamp events with the local time of day. The timer service
// gives GUI-thread code one-shot signals after a delay through one shared
// toolkit timer, always set for the earliest pending shot.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

struct LocalTimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Where the clocks read time; tests substitute their own.
class TickSource {
public:
    virtual ~TickSource() = default;
    // Milliseconds on a monotonic counter, wrapping at 2^32.
    virtual uint32_t milliseconds() const = 0;
    virtual LocalTimeOfDay localTime() const = 0;
    // Microseconds on the same kind of counter, and how many counts per
    // second it really resolves; a source without a finer counter offers
    // its milliseconds.
    virtual uint64_t microseconds() const { return uint64_t(milliseconds()) * 1000; }
    virtual uint64_t counterFrequency() const { return 1000; }

    static const TickSource& system();
};

// A 64-bit millisecond count whose low word is the last tick sample. It
// advances by the true elapsed time as long as readings are less than one
// wrap period apart, and never goes back.
class MonotonicMs {
public:
    explicit MonotonicMs(const TickSource& source = TickSource::system()) : m_source(&source) {}
    uint64_t now();

private:
    const TickSource* m_source;
    uint64_t m_count = 0;
};

class Stopwatch {
public:
    explicit Stopwatch(const TickSource& source = TickSource::system());
    uint64_t elapsed() { return m_clock.now() - m_start; }

private:
    MonotonicMs m_clock;
    uint64_t m_start;
};

// The time of day in milliseconds, advanced by the tick; re-synchronised to
// the local time whenever the tick wraps or goes back.
class FrameTimer {
public:
    explicit FrameTimer(const TickSource& source = TickSource::system()) : m_source(&source) {}
    void restart();
    int update();

    int now() const { return m_now; }
    int dayStartMs() const { return m_dayStartMs; }
    uint32_t lastTick() const { return m_lastTick; }
    uint32_t latestTick() const { return m_latestTick; }
    uint32_t startTick() const { return m_startTick; }

private:
    const TickSource* m_source;
    int m_now = 0;
    int m_dayStartMs = 0;
    uint32_t m_lastTick = 0;
    uint32_t m_latestTick = 0;
    uint32_t m_startTick = 0;
};

// Elapsed time in microseconds between a restart and the last update, on the
// monotonic counter; a counter slower than 1 MHz is not trusted and the
// millisecond tick (a FrameTimer) is read instead. A plain value: each user
// keeps its own.
class PrecisionClock {
public:
    explicit PrecisionClock(const TickSource& source = TickSource::system());
    void restart();
    void update();
    // Both read the samples of the last update; they stand still between.
    uint64_t elapsedMicros() const;
    double elapsedMillis() const;
    bool usesTickCount() const { return m_useTickCount; }

private:
    const TickSource* m_source;
    bool m_useTickCount;
    uint64_t m_start = 0;
    uint64_t m_current = 0;
    FrameTimer m_fallback;
};

class FrameTimerWithStart {
public:
    explicit FrameTimerWithStart(const TickSource& source = TickSource::system());
    uint64_t startMicros() const { return m_startMicros; }
    FrameTimer& timer() { return m_timer; }

private:
    uint64_t m_startMicros = 0;
    FrameTimer m_timer;
};

// The time of day in microseconds. Tick samples are the millisecond tick
// times 1000, so they fall back when the tick wraps; update then restarts.
class FrameTimerMicros {
public:
    explicit FrameTimerMicros(const TickSource& source = TickSource::system()) : m_source(&source) {}
    // Leaves now alone; callers follow it with update.
    void restart();
    void update();

    uint64_t now() const { return m_now; }
    uint64_t dayStartMicros() const { return m_dayStartMicros; }
    uint64_t lastTick() const { return m_lastTick; }
    uint64_t latestTick() const { return m_latestTick; }
    uint64_t startTick() const { return m_startTick; }

private:
    uint64_t sample() const { return uint64_t(m_source->milliseconds()) * 1000; }

    const TickSource* m_source;
    uint64_t m_now = 0;
    uint64_t m_dayStartMicros = 0;
    uint64_t m_lastTick = 0;
    uint64_t m_latestTick = 0;
    uint64_t m_startTick = 0;
};

// One scheduled expiry, fired once on the GUI thread.
class TimerSingleShot : public RefCountedGuardedObject {
public:
    explicit TimerSingleShot(uint64_t deadline) : m_deadline(deadline) {}
    uint64_t deadline() const { return m_deadline; }

    Signal<> fired;

private:
    uint64_t m_deadline;
};

class TimerServiceImpl;

// GUI thread only. There is no cancel: a caller that loses interest
// disconnects or lets its receiver die, and the shot is dropped once due.
class TimerService {
public:
    // Created on first use (which needs the application object), destroyed
    // at exit.
    static TimerService& instance();

    uint64_t now();
    // The service holds the shot until it fires; the caller's reference is
    // for connecting to fired.
    RefCountedGuardedPtr<TimerSingleShot> singleShot(uint32_t milliseconds);
    RefCountedGuardedPtr<TimerSingleShot> singleShotAt(uint64_t deadline);

    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;
    ~TimerService();

private:
    TimerService();
    void tick();
    void startTimer(uint64_t deadline, uint64_t now);

    std::unique_ptr<TimerServiceImpl> m_impl;
    std::vector<RefCountedGuardedPtr<TimerSingleShot>> m_pending;
    uint64_t m_nextDeadline = 0;
    MonotonicMs m_clock;
};

}  // namespace vorn
