#include "logdata/view/LogTraceAsync.h"

#include "framework/core/Logger.h"
#include "logdata/files/LogFile.h"
#include "logdata/logger/TaskProgress.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace yev {

namespace {

// What decides a plot's points: the channel and the state of its samples,
// information and peak data, the columns and the peak setting.
struct PlotKey {
    const LogChannel* channel = nullptr;
    int32_t changes = 0;
    int32_t evaluation = 0;
    uint32_t peakGeneration = 0;
    int32_t columns = 0;
    int32_t usePeakData = 0;
    std::vector<TimeValue> columnTimes;

    friend bool operator==(const PlotKey&, const PlotKey&) = default;
};

PlotKey keyOf(const TracePlotRequest& r) {
    PlotKey key;
    key.channel = r.channel.get();
    key.changes = r.channel->changeCounter();
    key.evaluation = r.channel->evaluationGeneration();
    key.peakGeneration = r.channel->peakDataGeneration();
    key.columns = r.columns;
    key.usePeakData = r.usePeakData;
    key.columnTimes = r.columnTimes;
    return key;
}

// A plot one thread runs for requests of other views that wait for it.
struct SharedPlot {
    enum class State : uint8_t { Running, Done, Abandoned };
    struct Waiter {
        LogTraceOwner* owner;
        LogTraceFuturePtr future;
    };

    PlotKey key;
    LogTraceOwner* leader = nullptr;
    // A waiter's owner lives while it is listed: its thread leaves the list
    // before it can be stopped and joined.
    std::list<Waiter> waiters;
    State state = State::Running;
    TracePlotData result;

    bool involves(const LogTraceOwner* owner) const {
        if (leader == owner) return true;
        for (const Waiter& w : waiters)
            if (w.owner == owner) return true;
        return false;
    }
};

// The plots running now that others may wait for. Its lock is taken with no
// view lock held; under it a plot hands its partial points to the views
// waiting for it (their worker locks).
struct SharedPlots {
    std::mutex lock;
    std::condition_variable wake;
    std::list<std::shared_ptr<SharedPlot>> running;
    std::size_t waiting = 0;

    static SharedPlots& instance() {
        // Never destroyed: plotting threads may still run at exit.
        static SharedPlots* plots = new SharedPlots;
        return *plots;
    }
    std::shared_ptr<SharedPlot> find(const PlotKey& key) {
        for (const auto& plot : running)
            if (plot->state == SharedPlot::State::Running && plot->key == key) return plot;
        return {};
    }
    void wakeWaiters() {
        { std::lock_guard<std::mutex> hold(lock); }
        wake.notify_all();
    }
};

// A waiter looks at its own stop and cancel this often: a cancel is a flag
// that wakes nobody.
constexpr std::chrono::milliseconds kWaiterPoll{20};

}  // namespace

std::size_t LogTraceAsync::sharedPlotWaiters() {
    SharedPlots& shared = SharedPlots::instance();
    std::lock_guard<std::mutex> hold(shared.lock);
    return shared.waiting;
}

LogTraceAsync::LogTraceAsync(LogTraceOwner& owner, const vorn::String& name) : vorn::Thread(name), m_owner(owner) {}

LogTraceAsync::~LogTraceAsync() { stopAndJoin(); }

void LogTraceAsync::submit(const TracePlotRequest& request, const LogTraceFuturePtr& future) {
    std::lock_guard<OrderedMutex> hold(m_lock);
    m_pending = request;
    m_pendingFuture = future;
    m_busy = true;
    m_wake.notify_all();
}

bool LogTraceAsync::isBusy() {
    std::lock_guard<OrderedMutex> hold(m_lock);
    return m_busy;
}

void LogTraceAsync::copyResult(TracePlotData& out) {
    std::lock_guard<OrderedMutex> hold(m_lock);
    out = m_result;
}

void LogTraceAsync::stopRequest() {
    {
        std::lock_guard<OrderedMutex> hold(m_lock);
        m_pendingFuture = LogTraceFuturePtr();
        m_stop.store(1);
        m_wake.notify_all();
    }
    // A thread waiting for another view's plot sees the stop at once.
    SharedPlots::instance().wakeWaiters();
}

void LogTraceAsync::run() {
    while (isRunning()) {
        {
            std::unique_lock<OrderedMutex> hold(m_lock);
            if (!m_pendingFuture) {
                m_busy = false;
                // Read under the lock, which a stop request takes to wake us.
                if (isRunning()) m_wake.wait(hold);
            }
            if (!isRunning()) return;
            if (!m_pendingFuture) continue;
            m_current = std::move(m_pending);
            m_pending = TracePlotRequest();
            m_currentFuture = std::move(m_pendingFuture);
            m_pendingFuture = LogTraceFuturePtr();
            m_stop.store(0);
        }
        bool published = false;
        try {
            published = runJob();
        } catch (const std::exception& e) {
            vorn::logging::error(vorn::String("Trace plot of '") +
                                 (m_current.channel ? m_current.channel->name() : vorn::String()) +
                                 vorn::String("' failed: ") + vorn::String(e.what()));
        }
        if (!published) {
            std::lock_guard<OrderedMutex> hold(m_lock);
            m_result.clear();
            if (m_currentFuture) m_currentFuture->finish();
        }
        LogTraceFuturePtr future;
        {
            std::lock_guard<OrderedMutex> hold(m_lock);
            m_busy = false;
            future = std::move(m_currentFuture);
            m_currentFuture = LogTraceFuturePtr();
        }
        // Released before the owner hears of it: the request's file and
        // channel go with the job.
        m_current = TracePlotRequest();
        if (isRunning()) {
            ViewLockOrder::expectNoneHeld();
            m_owner.traceFinished(*this, future);
        }
    }
}

bool LogTraceAsync::runJob() {
    if (!m_current.channel || m_current.columnTimes.empty()) return false;
    ProgressReporter progress(plotChannelTitle(m_current.channel->name()));
    progress.setFraction(0.0);
    const LogTraceFuturePtr future = m_currentFuture;
    TracePlotControl control;
    control.stopped = [&] { return m_stop.load() != 0 || (future && future->isCancelled()); };
    control.progress = [&](int64_t done, int64_t total) { progress.update64(done, total); };
    control.partialPeriodMicroseconds = m_partialPeriod.load();
    control.partial = [&](const TracePlotData& snapshot) {
        ViewLockOrder::expectNoneHeld();
        m_owner.publishPartial(future, snapshot);
    };
    if (!plotCurrent(control, future)) return false;
    if (control.stopped()) return false;
    {
        std::lock_guard<OrderedMutex> hold(m_lock);
        std::swap(m_working.points, m_result.points);
        m_result.samples = m_working.samples;
        m_result.spare = 0;
        if (future) future->finish();
    }
    progress.setFraction(1.0);
    return true;
}

bool LogTraceAsync::plotCurrent(const TracePlotControl& control, const LogTraceFuturePtr& future) {
    SharedPlots& shared = SharedPlots::instance();
    const PlotKey key = keyOf(m_current);
    std::shared_ptr<SharedPlot> led;
    {
        std::unique_lock<std::mutex> hold(shared.lock);
        for (;;) {
            const std::shared_ptr<SharedPlot> other = shared.find(key);
            if (!other) {
                led = std::make_shared<SharedPlot>();
                led->key = key;
                led->leader = &m_owner;
                shared.running.push_back(led);
                break;
            }
            // This view asked for it already: asked again, it is read again.
            if (other->involves(&m_owner)) break;
            const auto me = other->waiters.insert(other->waiters.end(), SharedPlot::Waiter{&m_owner, future});
            ++shared.waiting;
            while (other->state == SharedPlot::State::Running && !control.stopped())
                shared.wake.wait_for(hold, kWaiterPoll);
            other->waiters.erase(me);
            --shared.waiting;
            if (control.stopped()) return false;
            if (other->state == SharedPlot::State::Done) {
                m_working.points = other->result.points;
                m_working.samples = other->result.samples;
                m_working.spare = 0;
                return true;
            }
            // Stopped or failed there: another look, then this thread plots.
        }
    }
    if (!led) return plotTrace(m_current, m_working, control);

    // Ends the shared plot however this one ends; waiters of a plot that
    // did not finish plot for themselves.
    struct Release {
        SharedPlots& shared;
        const std::shared_ptr<SharedPlot>& plot;
        ~Release() {
            {
                std::lock_guard<std::mutex> hold(shared.lock);
                if (plot->state == SharedPlot::State::Running) {
                    plot->state = SharedPlot::State::Abandoned;
                    shared.running.remove(plot);
                }
            }
            shared.wake.notify_all();
        }
    } release{shared, led};
    TracePlotControl forwarding = control;
    forwarding.partial = [&](const TracePlotData& snapshot) {
        control.partial(snapshot);
        std::lock_guard<std::mutex> hold(shared.lock);
        for (const SharedPlot::Waiter& w : led->waiters)
            w.owner->publishPartial(w.future, snapshot);
    };
    if (!plotTrace(m_current, m_working, forwarding) || control.stopped()) return false;
    // The points and the end in one step: a request that finds the plot
    // after it finds it running.
    std::lock_guard<std::mutex> hold(shared.lock);
    if (!led->waiters.empty()) {
        led->result.points = m_working.points;
        led->result.samples = m_working.samples;
    }
    led->state = SharedPlot::State::Done;
    shared.running.remove(led);
    return true;
}

}  // namespace yev
