#pragma once
// The worker of one log view: it queues trace plot requests, reads each
// one's column times ("Read Time Segments"), one request at a time, and
// hands it to an idle plotting thread of a pool made on first need (twice
// the processors, at least 2). Results reach the GUI thread only as posted
// signal emissions through the message delegates. A cancelled request is
// dropped only while it waits at the head of the queue; once it runs it
// finishes and waits in the done list until a later take erases it.

#include "framework/core/Signal.h"
#include "framework/services/threads/Thread.h"
#include "logdata/view/LogTraceAsync.h"
#include "logdata/view/TracePlot.h"
#include "logdata/view/ViewLocks.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace yev {

class LogViewAsync : public vorn::Thread, public LogTraceOwner {
public:
    // Fills the query's column times from the file; false when there is
    // nothing to read them from (no log file), which finishes a trace
    // request at once.
    using SegmentReader = std::function<bool(TimeSegmentQuery& query, LogFile* file)>;

    // Twice the processors, at least 2.
    static std::size_t defaultPoolSize();

    explicit LogViewAsync(std::size_t poolSize = defaultPoolSize(), SegmentReader reader = {});
    ~LogViewAsync() override;

    // GUI thread.
    LogTraceFuturePtr requestTrace(const TracePlotRequest& request);
    // The points published so far of a running request.
    void peekTrace(const LogTraceFuturePtr& future, TracePlotData& out);
    // The final result; erases, with it, finished requests nobody waits for.
    bool takeTrace(const LogTraceFuturePtr& future, TracePlotData& out);

    // Marker placement, one request at a time on this thread.
    LogTraceFuturePtr requestMarkers(const MarkerPlotRequest& request);
    // The markers of the keeper's request; erases, with it, finished
    // requests nobody waits for.
    bool takeMarkers(const LogTraceFuturePtr& future, std::deque<PlottedMarker>& out);

    // From the plotting threads.
    void publishPartial(const LogTraceFuturePtr& future, const TracePlotData& snapshot) override;
    void traceFinished(LogTraceAsync& worker, const LogTraceFuturePtr& future) override;

    // Emitted on the GUI thread only.
    vorn::Signal<> tracesReady;
    vorn::Signal<> markersReady;
    vorn::Signal<LogTraceFuturePtr> traceUpdated;

    // For tests and the benchmark: the sizes of the lists and the pool.
    struct Counts {
        std::size_t pending = 0, preparing = 0, plotting = 0, done = 0, workers = 0;
    };
    Counts counts();
    std::size_t poolSize() const { return m_workers.size(); }
    // Each new plotting thread takes it (tests shorten the partial period).
    void setPartialPeriod(int64_t microseconds) { m_partialPeriod.store(microseconds); }

    // Reads the column times from the request's log file.
    static bool readFileSegments(TimeSegmentQuery& query, LogFile* file);

protected:
    void run() override;
    void stopRequest() override;

private:
    using List = std::list<TracePlotRequest>;

    // Under the lock: every slot holds a worker and each is busy.
    bool allWorkersBusy();
    void prepare();
    void plotMarkers(MarkerPlotRequest& request);
    static List::iterator find(List& list, const LogTraceFuturePtr& future);

    OrderedMutex m_lock{ViewLockLevel::ViewWorker};
    std::condition_variable_any m_wake;
    std::vector<std::shared_ptr<LogTraceAsync>> m_workers;
    // Set when a request is handed to the slot's worker, cleared when it
    // reports back: the worker's own lock is never taken under this one.
    std::vector<bool> m_assigned;
    List m_pending, m_preparing, m_plotting, m_done;
    std::list<MarkerPlotRequest> m_markerPending, m_markerPlotting, m_markerDone;
    SegmentReader m_reader;
    std::atomic<int64_t> m_partialPeriod{1000000};
};

// The markers a view shows: the current result and, while a newer request
// runs, the last complete one. GUI thread.
class LogViewMarkers {
public:
    explicit LogViewMarkers(LogViewAsync& async) : m_async(async) {}
    ~LogViewMarkers();
    LogViewMarkers(const LogViewMarkers&) = delete;
    LogViewMarkers& operator=(const LogViewMarkers&) = delete;

    // Asks for the markers of the range unless the range and the width are
    // those asked for last (force asks anyway).
    void update(const vorn::RefCountedGuardedPtr<LogFile>& file, const RangeVariant& range, int32_t columns,
                bool force, TimeValue layerTimeOffset);
    // Takes a finished answer.
    void collect();
    void markers(std::deque<PlottedMarker>& out);

    const std::deque<PlottedMarker>& previousMarkers() const { return m_previousMarkers; }
    const LogTraceFuturePtr& future() const { return m_future; }

private:
    LogViewAsync& m_async;
    LogTraceFuturePtr m_future;
    RangeVariant m_viewRange;
    int32_t m_columns = 0;
    std::deque<PlottedMarker> m_markers;
    RangeVariant m_previousViewRange;
    int32_t m_previousColumns = 0;
    std::deque<PlottedMarker> m_previousMarkers;
};

}  // namespace yev
