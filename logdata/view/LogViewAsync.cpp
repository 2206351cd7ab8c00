/*
 * Moves plot requests through lists that stand for their state: pending, preparing, plotting and
 * done for traces, and a shorter chain for markers. The GUI thread queues a request and keeps its
 * future, which is also the key that finds the request again. The run loop reads the column times,
 * then passes a trace to a plotting thread or places markers itself. Entries change lists by
 * splicing under m_lock, while file reads and calls into a plotting thread happen without it.
 * Finished results wait in the done lists until the GUI thread, prompted by a posted signal, takes
 * them.
 */
#include "logdata/view/LogViewAsync.h"

#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/platform/CurrentProcess.h"
#include "framework/core/Translator.h"
#include "logdata/files/DistanceMap.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/TimeSegments.h"
#include "logdata/logger/TaskProgress.h"

#include <exception>
#include <stdexcept>
#include <mutex>
#include <string>
#include <utility>

namespace yev {

namespace {

void postToGui(vorn::MessageDelegate* delegate) { vorn::MessageDelegateServer::instance().post(delegate); }

}  // namespace

std::size_t LogViewAsync::defaultPoolSize() { return std::size_t(vorn::platform::processorCount()) * 2; }

// The slots start empty and prepare() fills them as needed; a pool size of 0 becomes 1. m_assigned
// is sized from m_workers, so m_workers has to stay declared before it.
LogViewAsync::LogViewAsync(std::size_t poolSize, SegmentReader reader)
    : vorn::Thread(vorn::String("Log view worker")),
      m_workers(poolSize < 1 ? 1 : poolSize),
      m_assigned(m_workers.size(), false),
      m_reader(reader ? std::move(reader) : SegmentReader(&LogViewAsync::readFileSegments)) {}

LogViewAsync::~LogViewAsync() {
    Thread::requestStop();
    // This thread first, so that it makes no worker after the others stop;
    // the workers then end before the lists they report into go.
    join();
    // No lock is needed to walk the slots, since the thread that fills them has ended.
    for (const auto& worker : m_workers)
        if (worker) worker->stopAndJoin();
}

bool LogViewAsync::readFileSegments(TimeSegmentQuery& request, LogFile* file) {
    if (!file) return false;
    TimeSegmentRequest question;
    // A distance view places the layer by its second and distance offset, a time view by its time
    // offset alone. A request with neither range falls through to a default time range.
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
        // The caller's request is copied and the copy gets the new future, so two equal requests
        // remain separate entries.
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
    // A request that is still queued or already done is not found here, and out keeps what the
    // caller had in it.
    if (it != m_plotting.end()) out = it->result;
}

bool LogViewAsync::takeTrace(const LogTraceFuturePtr& future, TracePlotData& out) {
    bool found = false;
    std::lock_guard<OrderedMutex> hold(m_lock);
    for (auto it = m_done.begin(); it != m_done.end();) {
        // Besides looking for its own result, the loop sweeps the whole list. A reference count of
        // 1 means that only the list entry still holds the future, so nobody is left who could ask
        // for that result.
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
        // A request that is no longer plotting gets neither the snapshot nor a signal.
        if (it == m_plotting.end()) return;
        it->result = snapshot;
    }
    postToGui(new vorn::MessageDelegate1(vorn::SignalProxy<LogTraceFuturePtr>(traceUpdated), future));
}

void LogViewAsync::traceFinished(LogTraceAsync& worker, const LogTraceFuturePtr& future) {
    TracePlotData result;
    // The result is fetched before m_lock is taken, because copyResult takes the worker's own lock
    // and the two must not nest in this order.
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
        // The future is finished under the same lock that moves the entry, so a caller that sees
        // it finished and then calls takeTrace finds the result in the done list.
        if (future) future->finish();
    }
    // The run loop may be asleep with requests queued because all workers were busy; the slot just
    // freed lets it go on.
    m_wake.notify_all();
    postToGui(new vorn::MessageDelegate0(vorn::SignalProxy<>(tracesReady)));
}

LogTraceFuturePtr LogViewAsync::requestMarkers(const MarkerPlotRequest& request) {
    LogTraceFuturePtr future(new LogTraceFuture(this));
    {
        std::lock_guard<OrderedMutex> hold(m_lock);
        m_markerPending.push_back(request);
        m_markerPending.back().future = future;
    }
    m_wake.notify_all();
    return future;
}

bool LogViewAsync::takeMarkers(const LogTraceFuturePtr& future, std::deque<PlottedMarker>& out) {
    bool found = false;
    std::lock_guard<OrderedMutex> hold(m_lock);
    for (auto it = m_markerDone.begin(); it != m_markerDone.end();) {
        if (future && it->future.get() == future.get()) {
            std::swap(out, it->markers);
            found = true;
            it = m_markerDone.erase(it);
        } else if (!it->future || it->future->refCount() == 1) {
            it = m_markerDone.erase(it);
        } else {
            ++it;
        }
    }
    return found;
}

void LogViewAsync::plotMarkers(MarkerPlotRequest& request) {
    request.markers.clear();
    ProgressReporter progress(vorn::tr("Plot Markers"));
    ProgressReporter segments(progress, 2);
    LogFile* file = request.file.get();
    if (!file || !file->isOpen()) return;
    DistanceMap distance;
    const LogChannelPtr distanceChannel = file->distanceChannel();
    if (distanceChannel) distance.setChannel(distanceChannel);
    ViewLockOrder::expectNoneHeld();
    // The reader's answer is not checked: when it could read nothing the column times stay empty,
    // and the test below ends the job without markers.
    m_reader(request, file);
    segments.update(1, 1);
    if (request.columnTimes.empty()) return;
    const vorn::RCPtr<LogDataMarkerInfo> info = file->markerInfo();
    if (!info || info->markers.empty()) return;
    const TimeValue base = request.layerPlacement.timeOffset;
    std::function<double(TimeValue)> distanceAt;
    if (distanceChannel) {
        // Distances are counted from the layer's base time: a marker at 150 with the base at 120
        // is placed at 30. The function refers to the local distance map and so must not outlive
        // this call.
        const double atBase = distance.distanceAtTime(base);
        distanceAt = [&distance, atBase](TimeValue t) { return distance.distanceAtTime(t) - atBase; };
    }
    ProgressReporter placing(progress, 2);
    // Reading the segments was the first of two progress parts; placing the markers is the second.
    placing.setPart(1);
    placeMarkers(info->markers, request.columnTimes, request.columns, distanceAt, request.markers,
                 [&](int64_t done, int64_t total) { placing.update64(done, total); });
}

// ---- the view's markers ----

LogViewMarkers::~LogViewMarkers() {
    if (m_future) m_future->cancel();
}

void LogViewMarkers::update(const vorn::RefCountedGuardedPtr<LogFile>& file, const RangeVariant& range,
                            int32_t columns, bool force, TimeValue layerTimeOffset) {
    // The file and the time offset take no part in this comparison, so a caller that changes only
    // those has to pass force.
    if (!force && columns == m_columns && range == m_viewRange) return;
    if (!m_future || m_future->isFinished()) {
        // While an unfinished request runs, the last complete result stays.
        std::swap(m_columns, m_previousColumns);
        m_previousViewRange = m_viewRange;
        std::swap(m_markers, m_previousMarkers);
    }
    m_columns = columns;
    m_viewRange = range;
    m_markers.clear();
    MarkerPlotRequest request;
    request.columns = columns;
    request.viewRange = range;
    request.layerWord = 0;
    request.layerPlacement = LayerPlacement{layerTimeOffset, TimeValue(), 0.0};
    request.file = file;
    // Cancelling lets the worker drop the old request if it has not started. If it did run,
    // replacing m_future leaves the list as the last holder, and a later take erases the result.
    if (m_future) m_future->cancel();
    m_future = m_async.requestMarkers(request);
}

void LogViewMarkers::collect() {
    if (!m_future || !m_future->isFinished()) return;
    std::deque<PlottedMarker> taken;
    if (!m_async.takeMarkers(m_future, taken)) return;
    std::swap(taken, m_markers);
    // Dropping the future makes further calls return at once until update asks again.
    m_future = LogTraceFuturePtr();
}

void LogViewMarkers::markers(std::deque<PlottedMarker>& out) {
    collect();
    out = m_markers;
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

// An empty slot counts as free: with four slots and two busy workers this is false, and the next
// request makes a third worker.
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
    // The workers are asked to stop from a copy of the list, so that their locks are not taken
    // under m_lock; the shared pointers keep them alive meanwhile.
    for (const auto& worker : workers)
        if (worker) worker->requestStop();
    m_wake.notify_all();
}

void LogViewAsync::run() {
    try {
        while (isRunning()) {
            {
                std::unique_lock<OrderedMutex> hold(m_lock);
                // The running flag is read under the lock: a stop request
                // takes the lock before it wakes this thread.
                if (isRunning() && (m_pending.empty() || allWorkersBusy()) && m_markerPending.empty())
                    m_wake.wait(hold);
                if (!isRunning()) return;
                // Only the head is examined, so a cancelled request behind a live one stays until
                // it gets to the front.
                while (!m_pending.empty() && m_pending.front().future && m_pending.front().future->isCancelled())
                    m_pending.pop_front();
                while (!m_markerPending.empty() && m_markerPending.front().future &&
                       m_markerPending.front().future->isCancelled())
                    m_markerPending.pop_front();
                // One trace at most is moved in a pass, and prepare() always moves it on, so the
                // preparing list never holds more than one.
                if (!m_pending.empty() && !allWorkersBusy())
                    m_preparing.splice(m_preparing.end(), m_pending, m_pending.begin());
                if (!m_markerPending.empty())
                    m_markerPlotting.splice(m_markerPlotting.end(), m_markerPending, m_markerPending.begin());
            }
            if (!m_preparing.empty()) prepare();
            if (!m_markerPlotting.empty()) {
                MarkerPlotRequest& request = m_markerPlotting.front();
                try {
                    plotMarkers(request);
                } catch (const std::runtime_error& e) {
                    // The request still finishes, with the markers placed so far.
                    vorn::logging::error(vorn::String("Placing the markers failed: ") + vorn::String(e.what()));
                }
                {
                    std::lock_guard<OrderedMutex> hold(m_lock);
                    if (request.future) request.future->finish();
                    m_markerDone.splice(m_markerDone.end(), m_markerPlotting, m_markerPlotting.begin());
                }
                // The signal is posted after the entry has reached the done list, so its receiver
                // can take the markers straight away.
                postToGui(new vorn::MessageDelegate0(vorn::SignalProxy<>(markersReady)));
            }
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
        read = m_reader(request, request.file.get());
    } catch (const std::exception& e) {
        vorn::logging::error(vorn::String("Reading the column times failed: ") + vorn::String(e.what()));
        request.columnTimes.clear();
        read = true;  // the worker answers an empty plot
    }
    if (!read) {
        // With nothing to read, the request goes to the done list with the result it has and takes
        // up no worker.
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
            // Slots fill from the front, so an idle worker is reused before a new one is made:
            // with slot 0 busy, 1 idle and 2 empty, slot 1 is chosen.
            if (!m_workers[i] || !m_assigned[i]) {
                chosen = i;
                create = !m_workers[i];
                break;
            }
        }
        if (chosen == m_workers.size()) {
            // The request returns to the head of the queue and so keeps its turn.
            m_pending.splice(m_pending.begin(), m_preparing, m_preparing.begin());
            return;
        }
        // The slot is reserved before the lock is released and stays so until traceFinished clears
        // it.
        m_assigned[chosen] = true;
        // The worker gets its own copy, because once the entry is in the plotting list other
        // threads may write to it or move it. It has to be in that list before submit, or a quick
        // worker would report a result for which no entry is found.
        copy = request;
        m_plotting.splice(m_plotting.end(), m_preparing, m_preparing.begin());
    }
    std::shared_ptr<LogTraceAsync> worker;
    if (create) {
        worker = std::make_shared<LogTraceAsync>(*this, vorn::String(("Trace plot " + std::to_string(chosen)).c_str()));
        worker->setPartialPeriod(m_partialPeriod.load());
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
