/*
 * Drives animations from a worker thread whose ticks run on the GUI thread. The worker posts
 * m_tickSignal through the application and waits; onTick runs the callback and sets the event that
 * lets the worker go on to its sleep. For an AnimTimer that callback raises tick, to which each
 * running Animation has connected its step. Period, callback and event are shared under m_lock,
 * and the waits of the worker all use m_wake, so every wait has its own predicate. A timer's
 * worker must be joined before the timer goes.
 */
#include "framework/gui/grids/AnimTimer.h"

#include "framework/gui/shell/App.h"

#include <wx/evtloop.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace vorn::gui::wx {

// ----------------------------------------------------------- AnimTimerThread

AnimTimerThread::AnimTimerThread() { m_tickSignal.connect(this, &AnimTimerThread::onTick); }

// Joins while the lock, the condition variable and this class's run() still exist; the base
// destructor would be too late.
AnimTimerThread::~AnimTimerThread() { stopAndJoin(); }

void AnimTimerThread::setPeriodMs(int64_t milliseconds) { setPeriodUs(milliseconds * 1000); }

void AnimTimerThread::setPeriodUs(int64_t microseconds) {
    {
        std::lock_guard lock(m_lock);
        m_requestedPeriod = microseconds * 10;
        if (m_requestedPeriod > 0) m_requestedPeriod = -m_requestedPeriod;
    }
    // Outside the block above because setEvent takes the same non-recursive mutex and would
    // deadlock under it.
    setEvent();
}

void AnimTimerThread::setCallback(const GuardedObject* object, std::function<void()> callback) {
    {
        std::lock_guard lock(m_lock);
        m_callbackObject = object;
        m_callback = std::move(callback);
    }
    setEvent();
}

int64_t AnimTimerThread::periodMicros() const {
    std::lock_guard lock(m_lock);
    return std::llabs(m_requestedPeriod) / 10;
}

int64_t AnimTimerThread::sleepMs() const {
    std::lock_guard lock(m_lock);
    return m_sleepMs;
}

void AnimTimerThread::setEvent() {
    {
        std::lock_guard lock(m_lock);
        m_event = true;
    }
    m_wake.notify_all();
}

void AnimTimerThread::resetEvent() {
    std::lock_guard lock(m_lock);
    m_event = false;
}

bool AnimTimerThread::waitForTick() {
    std::unique_lock lock(m_lock);
    // False means that the limit passed without a tick being finished. run() ignores the result
    // and goes on to its sleep, so a GUI thread blocked for longer is asked again.
    return m_wake.wait_for(lock, std::chrono::milliseconds(m_waitLimitMs.load()), [this] { return m_event; });
}

void AnimTimerThread::stopRequest() { setEvent(); }

void AnimTimerThread::park() { m_parked.store(true); }

void AnimTimerThread::unpark() {
    {
        std::lock_guard lock(m_lock);
        // Changed under the lock so that the worker cannot test m_parked, miss the notification
        // and then block for good.
        m_parked.store(false);
    }
    m_wake.notify_all();
}

void AnimTimerThread::run() {
    setName(L"AnimTimer");
    while (isRunning()) {
        // Must come before the post: a quick GUI thread could finish the tick first, and a later
        // reset would erase its event and leave the worker waiting for the full limit.
        resetEvent();
        // Without an application there is nobody to tick; the worker only
        // waits for its stop.
        if (App* app = App::instancePointer()) {
            app->callAfter(m_tickSignal);
            ++m_posted;
        }
        waitForTick();
        if (!isRunning()) break;
        // Derived after the wait, so that a period set meanwhile (which
        // ends the wait) counts for this sleep already.
        std::unique_lock lock(m_lock);
        // From 100 ns units to whole milliseconds, rounded down: 41666 us is stored as -416660 and
        // sleeps 41 ms. A period of 0 does not stop the worker but gives the 1 ms minimum.
        m_sleepMs = std::llabs(m_requestedPeriod) / 10000;
        if (m_sleepMs <= 0) m_sleepMs = 1;
        // The sleep ends early only for a stop.
        m_wake.wait_for(lock, std::chrono::milliseconds(m_sleepMs), [this] { return !isRunning(); });
        // Nobody listens: no tick until a connection wakes the worker.
        m_wake.wait(lock, [this] { return !m_parked.load() || !isRunning(); });
    }
}

void AnimTimerThread::onTick() {
    GuardedPtr<AnimTimerThread> self(this);
    std::function<void()> callback;
    {
        std::lock_guard lock(m_lock);
        // Copied under the lock but called without it, since the callback itself may set the
        // period or park, which lock m_lock again.
        if (m_callbackObject.isAlive()) callback = m_callback;
    }
    if (callback) callback();
    // Work off what the tick queued before the worker sleeps.
    for (int round = 0; round < 100 && self.isAlive() && wxTheApp && wxTheApp->Pending(); ++round)
        wxTheApp->ProcessPendingEvents();
    // Last, so the worker's sleep begins after the tick's work; skipped if that work destroyed
    // this object.
    if (AnimTimerThread* thread = self.get()) thread->setEvent();
}

// ----------------------------------------------------------------- AnimTimer

namespace {

int g_defaultFramesPerSecond = 24;
RefCountedGuardedPtr<AnimTimer> g_instance;
RefCountedGuardedPtr<AnimTimer> g_fastInstance;

// The active loop asked to exit: its flag stays set until a loop runs again.
struct LoopExitFlag : wxEventLoopBase {
    static bool of(const wxEventLoopBase& loop) {
        // The member is protected in wxEventLoopBase. Naming it through the derived struct is
        // allowed and yields a pointer to a base member, which can then be applied to any loop.
        constexpr bool wxEventLoopBase::*flag = &LoopExitFlag::m_shouldExit;
        return loop.*flag;
    }
};

bool activeLoopExiting() {
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return loop && LoopExitFlag::of(*loop);
}

void connectShutdown() {
    static bool connected = false;
    // The flag is set only once an application was found, so a timer created earlier leaves the
    // connection to the next creation. One connection serves both timers.
    if (connected) return;
    if (App* app = App::instancePointer()) {
        app->exitSignal.connect([] { AnimTimer::shutdownAll(); });
        connected = true;
    }
}

}  // namespace

AnimTimer::AnimTimer(int framesPerSecond) : m_framesPerSecond(framesPerSecond) {
    restartInterval();
    // Period and callback are in place before the thread starts, so that its first tick already
    // finds them.
    m_thread.setCallback(this, [this] { onThreadTick(); });
    m_thread.start();
}

AnimTimer::~AnimTimer() {
    m_thread.setPeriodMs(0);
    m_thread.stopAndJoin();
}

RefCountedGuardedPtr<AnimTimer> AnimTimer::instance() {
    if (!g_instance.isAlive()) {
        g_instance = new AnimTimer(-1);
        connectShutdown();
    }
    return g_instance;
}

RefCountedGuardedPtr<AnimTimer> AnimTimer::fastInstance() {
    if (!g_fastInstance.isAlive()) {
        g_fastInstance = new AnimTimer(60);
        connectShutdown();
    }
    return g_fastInstance;
}

int AnimTimer::defaultFramesPerSecond() { return g_defaultFramesPerSecond; }

void AnimTimer::setDefaultFramesPerSecond(int framesPerSecond) {
    if (framesPerSecond == 0) return;
    // Read as unsigned, so a negative rate is limited like a huge one.
    constexpr unsigned kLimit = 1000;
    g_defaultFramesPerSecond = int(std::min(static_cast<unsigned>(framesPerSecond), kLimit));
    // The fast timer has a fixed rate of its own and needs no restart.
    if (AnimTimer* timer = g_instance.get()) timer->restartInterval();
}

void AnimTimer::shutdownAll() {
    for (RefCountedGuardedPtr<AnimTimer>* holder : {&g_instance, &g_fastInstance}) {
        if (AnimTimer* timer = holder->get()) {
            // Stopped explicitly because reset() only gives up this reference; another holder
            // could keep the timer and its thread alive.
            timer->m_thread.setPeriodMs(0);
            timer->m_thread.stopAndJoin();
        }
        holder->reset();
    }
}

void AnimTimer::restartInterval() {
    const int rate = m_framesPerSecond < 0 ? g_defaultFramesPerSecond : m_framesPerSecond;
    // Whole microseconds: 60 frames give 16666, which the worker turns into a 16 ms sleep.
    m_thread.setPeriodUs(rate > 0 ? 1000000 / rate : 0);
}

void AnimTimer::onThreadTick() {
    if (activeLoopExiting()) {
        m_thread.setPeriodMs(100);
        m_throttled = true;
        return;
    }
    // The first tick under a loop that is not exiting restores the normal rate; the flag avoids
    // setting the period on every tick.
    if (m_throttled) {
        restartInterval();
        m_throttled = false;
    }
    if (!tick.hasLiveSlots()) {
        m_thread.park();
        return;
    }
    tick();
}

// ----------------------------------------------------------------- Animation

Animation::Animation(uint64_t durationMs, const TickSource& clock) : m_clock(clock), m_durationMs(durationMs) {}

Animation::~Animation() { stop(); }

void Animation::start() {
    // m_ticker doubles as the running flag. It is only a guarded pointer, so the animation also
    // counts as stopped once the timer has died.
    if (m_ticker.isAlive()) return;
    RefCountedGuardedPtr<AnimTimer> timer = AnimTimer::instance();
    m_ticker = timer.get();
    timer->tick.connect(this, &Animation::step);
    m_startTime = m_clock.now();
    m_progress = 0;
}

void Animation::stop() {
    if (AnimTimer* timer = m_ticker.get()) timer->tick.disconnect(this);
    m_ticker.reset();
}

void Animation::step() {
    // The progress callback may drop the last reference to this animation.
    GuardedPtr<Animation> self(this);
    const uint64_t elapsed = m_clock.now() - m_startTime;
    // Stopped before the callback runs, which may therefore call start() again. A duration of 0
    // ends here on the first tick, so the division below never sees it; with 200 ms, 50 ms elapsed
    // gives 0.25.
    if (elapsed >= m_durationMs) {
        m_progress = 1.0;
        stop();
    }
    if (m_onProgress) {
        if (isRunning()) m_progress = double(elapsed) / double(m_durationMs);
        const double progress = m_progress;
        // A copy, because the callback may replace m_onProgress or destroy the animation while it
        // is running.
        std::function<void(double)> onProgress = m_onProgress;
        onProgress(progress);
    }
    // A restart from the callback has set the progress back to 0, so the chained animation then
    // waits for the new run to end.
    if (self.isAlive() && m_progress == 1.0)
        if (Animation* next = m_next.get()) next->start();
}

}  // namespace vorn::gui::wx
