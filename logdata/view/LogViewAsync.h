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

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace yev {

class LogViewAsync : public vorn::Thread, public LogTraceOwner {
public:
    // Fills the request's column times; false when there is nothing to read
    // them from (no log file), which finishes the request at once.
    using SegmentReader = std::function<bool(TracePlotRequest& request)>;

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

    // From the plotting threads.
    void publishPartial(const LogTraceFuturePtr& future, const TracePlotData& snapshot) override;
    void traceFinished(LogTraceAsync& worker, const LogTraceFuturePtr& future) override;

    // Emitted on the GUI thread only.
    vorn::Signal<> tracesReady;
    vorn::Signal<LogTraceFuturePtr> traceUpdated;

    // For tests and the benchmark: the sizes of the lists and the pool.
    struct Counts {
        std::size_t pending = 0, preparing = 0, plotting = 0, done = 0, workers = 0;
    };
    Counts counts();
    std::size_t poolSize() const { return m_workers.size(); }
    // Each new plotting thread takes it (tests shorten the partial period).
    void setPartialPeriod(int64_t microseconds) { m_partialPeriod = microseconds; }

    // Reads the column times from the request's log file.
    static bool readFileSegments(TracePlotRequest& request);

protected:
    void run() override;
    void stopRequest() override;

private:
    using List = std::list<TracePlotRequest>;

    // Under the lock: every slot holds a worker and each is busy.
    bool allWorkersBusy();
    void prepare();
    static List::iterator find(List& list, const LogTraceFuturePtr& future);

    OrderedMutex m_lock{ViewLockLevel::ViewWorker};
    std::condition_variable_any m_wake;
    std::vector<std::shared_ptr<LogTraceAsync>> m_workers;
    // Set when a request is handed to the slot's worker, cleared when it
    // reports back: the worker's own lock is never taken under this one.
    std::vector<bool> m_assigned;
    List m_pending, m_preparing, m_plotting, m_done;
    SegmentReader m_reader;
    int64_t m_partialPeriod = 1000000;
};

}  // namespace yev
