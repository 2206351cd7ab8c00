#include "logdata/view/LogViewAsync.h"

#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/platform/CurrentProcess.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/TimeSegments.h"
#include "logdata/logger/TaskProgress.h"

#include <exception>
#include <mutex>
#include <string>
#include <utility>

namespace yev {

namespace {

void postToGui(vorn::MessageDelegate* delegate) { vorn::MessageDelegateServer::instance().post(delegate); }

}  // namespace

std::size_t LogViewAsync::defaultPoolSize() { return std::size_t(vorn::platform::processorCount()) * 2; }

LogViewAsync::LogViewAsync(std::size_t poolSize, SegmentReader reader)
    : vorn::Thread(vorn::String("Log view worker")),
      m_workers(poolSize < 1 ? 1 : poolSize),
      m_assigned(m_workers.size(), false),
      m_reader(reader ? std::move(reader) : SegmentReader(&LogViewAsync::readFileSegments)) {}

LogViewAsync::~LogViewAsync() {
    Thread::requestStop();
    for (const auto& worker : m_workers)
        if (worker) worker->join();
    join();
}

bool LogViewAsync::readFileSegments(TracePlotRequest& request) {
    LogFile* file = request.file.get();
    if (!file) return false;
    TimeSegmentRequest question;
    if (const DistanceRange* d = request.viewRange.distance()) {
        question = TimeSegmentRequest::distanceRange(request.columns, d->start, d->end);
        question.referenceTime = request.layerPlacement.second;
        question.distanceOffset = request.layerPlacement.distanceOffset;
    } else {
        const TimeRange t = request.viewRange.time() ? *request.viewRange.time() : TimeRange();
        question = TimeSegmentRequest::timeRange(request.columns, t.start, t.end);
        question.accumulatedOffset = request.layerPlacement.timeOffset;
    }
    ProgressReporter progress(readTimeSegmentsTitle());
    file->timeSegmentCache().fill(question);
    progress.update(1, 1);
    request.columnTimes = std::move(question.result);
    return true;
}

LogTraceFuturePtr LogViewAsync::requestTrace(const TracePlotRequest& request) {
    LogTraceFuturePtr future(new LogTraceFuture(this));
    {
        std::lock_guard<OrderedMutex> hold(m_lock);
        m_pending.push_back(request);
        m_pending.back().future = future;
    }
    m_wake.notify_all();
    return future;
}

LogViewAsync::List::iterator LogViewAsync::find(List& list, const LogTraceFuturePtr& future) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->future.get() == future.get()) return it;
    return list.end();
}

void LogViewAsync::peekTrace(const LogTraceFuturePtr& future, TracePlotData& out) {
    std::lock_guard<OrderedMutex> hold(m_lock);
    const auto it = find(m_plotting, future);
    if (it != m_plotting.end()) out = it->result;
}

bool LogViewAsync::takeTrace(const LogTraceFuturePtr& future, TracePlotData& out) {
    bool found = false;
    std::lock_guard<OrderedMutex> hold(m_lock);
    for (auto it = m_done.begin(); it != m_done.end();) {
        if (future && it->future.get() == future.get()) {
            std::swap(out, it->result);
            found = true;
            it = m_done.erase(it);
        } else if (!it->future || it->future->refCount() == 1) {
            // Nobody waits for it any more.
            it = m_done.erase(it);
        } else {
            ++it;
        }
    }
    return found;
}

void LogViewAsync::publishPartial(const LogTraceFuturePtr& future, const TracePlotData& snapshot) {
    {
        std::lock_guard<OrderedMutex> hold(m_lock);
        const auto it = find(m_plotting, future);
        if (it == m_plotting.end()) return;
        it->result = snapshot;
    }
    postToGui(new vorn::MessageDelegate1(vorn::SignalProxy<LogTraceFuturePtr>(traceUpdated), future));
}

void LogViewAsync::traceFinished(LogTraceAsync& worker, const LogTraceFuturePtr& future) {
    TracePlotData result;
    worker.copyResult(result);
    {
        std::lock_guard<OrderedMutex> hold(m_lock);
        for (std::size_t i = 0; i < m_workers.size(); ++i)
            if (m_workers[i].get() == &worker) m_assigned[i] = false;
        const auto it = find(m_plotting, future);
        if (it != m_plotting.end()) {
            std::swap(it->result, result);
            m_done.splice(m_done.end(), m_plotting, it);
        }
        if (future) future->finish();
    }
    m_wake.notify_all();
    postToGui(new vorn::MessageDelegate0(vorn::SignalProxy<>(tracesReady)));
}

LogViewAsync::Counts LogViewAsync::counts() {
    std::lock_guard<OrderedMutex> hold(m_lock);
    Counts c;
    c.pending = m_pending.size();
    c.preparing = m_preparing.size();
    c.plotting = m_plotting.size();
    c.done = m_done.size();
    for (const auto& worker : m_workers)
        if (worker) ++c.workers;
    return c;
}

bool LogViewAsync::allWorkersBusy() {
    for (std::size_t i = 0; i < m_workers.size(); ++i)
        if (!m_workers[i] || !m_assigned[i]) return false;
    return true;
}

void LogViewAsync::stopRequest() {
    std::vector<std::shared_ptr<LogTraceAsync>> workers;
    {
        std::lock_guard<OrderedMutex> hold(m_lock);
        workers = m_workers;
    }
    for (const auto& worker : workers)
        if (worker) worker->requestStop();
    m_wake.notify_all();
}

void LogViewAsync::run() {
    try {
        while (isRunning()) {
            {
                std::unique_lock<OrderedMutex> hold(m_lock);
                if (m_pending.empty() || allWorkersBusy()) m_wake.wait(hold);
                if (!isRunning()) return;
                while (!m_pending.empty() && m_pending.front().future && m_pending.front().future->isCancelled())
                    m_pending.pop_front();
                if (!m_pending.empty() && !allWorkersBusy())
                    m_preparing.splice(m_preparing.end(), m_pending, m_pending.begin());
            }
            if (!m_preparing.empty()) prepare();
        }
    } catch (const std::exception& e) {
        // Requests still queued stay unanswered; the view keeps its plots.
        vorn::logging::error(vorn::String("Log view worker stopped: ") + vorn::String(e.what()));
    }
}

void LogViewAsync::prepare() {
    // Only this thread touches the preparing list's requests.
    TracePlotRequest& request = m_preparing.front();
    ViewLockOrder::expectNoneHeld();
    bool read = false;
    try {
        read = m_reader(request);
    } catch (const std::exception& e) {
        vorn::logging::error(vorn::String("Reading the column times failed: ") + vorn::String(e.what()));
        request.columnTimes.clear();
        read = true;  // the worker answers an empty plot
    }
    if (!read) {
        std::lock_guard<OrderedMutex> hold(m_lock);
        if (request.future) request.future->finish();
        m_done.splice(m_done.end(), m_preparing, m_preparing.begin());
        return;
    }
    std::size_t chosen = m_workers.size();
    bool create = false;
    TracePlotRequest copy;
    {
        std::lock_guard<OrderedMutex> hold(m_lock);
        for (std::size_t i = 0; i < m_workers.size(); ++i) {
            if (!m_workers[i] || !m_assigned[i]) {
                chosen = i;
                create = !m_workers[i];
                break;
            }
        }
        if (chosen == m_workers.size()) {
            m_pending.splice(m_pending.begin(), m_preparing, m_preparing.begin());
            return;
        }
        m_assigned[chosen] = true;
        copy = request;
        m_plotting.splice(m_plotting.end(), m_preparing, m_preparing.begin());
    }
    std::shared_ptr<LogTraceAsync> worker;
    if (create) {
        worker = std::make_shared<LogTraceAsync>(*this, vorn::String(("Trace plot " + std::to_string(chosen)).c_str()));
        worker->setPartialPeriod(m_partialPeriod);
        {
            std::lock_guard<OrderedMutex> hold(m_lock);
            m_workers[chosen] = worker;
        }
        worker->start();
    } else {
        std::lock_guard<OrderedMutex> hold(m_lock);
        worker = m_workers[chosen];
    }
    // Neither lock is held while the worker takes the request.
    worker->submit(copy, copy.future);
}

}  // namespace yev
