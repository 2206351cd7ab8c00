#include "logdata/view/LogTraceAsync.h"

#include "framework/core/Logger.h"
#include "logdata/files/LogFile.h"
#include "logdata/logger/TaskProgress.h"

#include <exception>
#include <mutex>
#include <utility>

namespace yev {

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
    std::lock_guard<OrderedMutex> hold(m_lock);
    m_pendingFuture = LogTraceFuturePtr();
    m_stop.store(1);
    m_wake.notify_all();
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
    if (!plotTrace(m_current, m_working, control)) return false;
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

}  // namespace yev
