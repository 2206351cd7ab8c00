#pragma once
// A trace plotting thread: takes one plot request at a time from its owner,
// reduces the channel over the request's columns (plotTrace) and hands the
// points back, partial ones about once a second and the final ones at the
// end. A read that fails (a file cut under the channel) ends the job with
// an empty, finished result and a logged error; the thread carries on.
// Views of one channel often ask for the same plot at once (lanes that share
// a time axis): a request that matches one another view's thread is plotting
// (same channel in the same state, same columns, same peak setting) waits for
// that plot and takes its points, partial ones included, instead of reading
// the samples again. If that plot stops or fails, the waiters plot for
// themselves. A view's own repeated request is always plotted anew.

#include "framework/services/threads/Thread.h"
#include "logdata/view/TracePlot.h"
#include "logdata/view/ViewLocks.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>

namespace yev {

class LogTraceAsync;

// What a plotting thread calls, from its own thread and holding none of its
// locks.
class LogTraceOwner {
public:
    virtual ~LogTraceOwner() = default;
    virtual void publishPartial(const LogTraceFuturePtr& future, const TracePlotData& snapshot) = 0;
    virtual void traceFinished(LogTraceAsync& worker, const LogTraceFuturePtr& future) = 0;
};

class LogTraceAsync : public vorn::Thread {
public:
    explicit LogTraceAsync(LogTraceOwner& owner, const vorn::String& name = vorn::String("Trace plot"));
    ~LogTraceAsync() override;

    // Replaces any pending request, marks the thread busy and wakes it.
    void submit(const TracePlotRequest& request, const LogTraceFuturePtr& future);
    bool isBusy();
    // The last job's result, under the thread's lock.
    void copyResult(TracePlotData& out);
    // Tests shorten the one-second partial period.
    void setPartialPeriod(int64_t microseconds) { m_partialPeriod.store(microseconds); }
    // For tests: the requests now waiting for another view's plot.
    static std::size_t sharedPlotWaiters();

protected:
    void run() override;
    void stopRequest() override;

private:
    // False when nothing was published (no channel, no columns, stopped).
    bool runJob();
    // The points of the current request into m_working; false when stopped.
    bool plotCurrent(const TracePlotControl& control, const LogTraceFuturePtr& future);

    LogTraceOwner& m_owner;
    OrderedMutex m_lock{ViewLockLevel::PlottingThread};
    std::condition_variable_any m_wake;
    TracePlotRequest m_pending;
    LogTraceFuturePtr m_pendingFuture;
    bool m_busy = false;
    TracePlotData m_result;

    TracePlotRequest m_current;
    LogTraceFuturePtr m_currentFuture;
    std::atomic<int32_t> m_stop{0};
    std::atomic<int64_t> m_partialPeriod{1000000};
    TracePlotData m_working;
};

}  // namespace yev
