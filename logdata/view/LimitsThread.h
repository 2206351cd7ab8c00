#pragma once
// The workers of the process-wide limits queue: each scans one channel at a
// time, below normal priority, and stores its limits (an interim pair first,
// then at most every 6 s, the final pair at the end), mean, deviation,
// decimal places and peak data (one {centre, half range} per block of 256
// down to 8 samples, at least 1024 entries). Channels are read only through
// the sample reader; a read that fails ends the task with a logged error.

#include "framework/services/threads/Thread.h"
#include "logdata/files/LimitsQueue.h"
#include "logdata/files/LogChannel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace yev {

struct LimitsPair {
    double low = 0.0;
    double high = 0.0;
    friend bool operator==(const LimitsPair&, const LimitsPair&) = default;
};

// The pair (smaller, larger), given a height when both are equal: 5 gives
// 4..6, 0.5 gives 0..1.5, -0.5 gives -1.5..0. A NaN pair stays as it is.
LimitsPair widenLimits(double a, double b);
// Samples per peak entry for a channel of n samples: 256 halved until
// there are at least 1024 entries, 0 (none) below 8 samples an entry.
uint32_t peakBlockSize(uint64_t n);
// The entry of a block whose finite values span lo..hi; {NaN, 0} when lo >
// hi (no finite value).
PeakEntry peakEntry(double lo, double hi);

// One scan of one channel; the thread runs it, tests call it directly.
class LimitsJob {
public:
    // True to stop now (the thread stops or the task was cancelled).
    using Stopped = std::function<bool()>;

    explicit LimitsJob(LogChannelPtr channel) : m_channel(std::move(channel)) {}
    void setStopped(Stopped stopped) { m_stopped = std::move(stopped); }
    // The least time between two interim publications, 6 s.
    void setInterimPeriod(std::chrono::microseconds period) { m_interimPeriod = period; }

    // Runs the scan; exceptions of the channel's reads propagate.
    void run();

    int32_t interimPublications() const { return m_interim; }

private:
    bool stopped() const { return m_stopped && m_stopped(); }

    LogChannelPtr m_channel;
    Stopped m_stopped;
    std::chrono::microseconds m_interimPeriod{6000000};
    int32_t m_interim = 0;
};

class LimitsThread : public vorn::Thread, public LimitsWorker {
public:
    explicit LimitsThread(LimitsQueue& owner);
    ~LimitsThread() override;

    // Has the queue make limits threads from now on.
    static void install(LimitsQueue& queue = LimitsQueue::instance());

    bool isBusy() const override;
    LimitThreadTaskPtr currentTask() const override;
    void assign(const LimitThreadTaskPtr& task) override;
    void cancel() override;
    void stop() override { requestStop(); }
    void waitWhileRunning(const LogChannelSourceHooks& source) override;

    bool isRunningTask(const LogChannel& channel) const;
    bool runsPriorityTask() const;

protected:
    void run() override;
    void stopRequest() override;

private:
    LimitsQueue& m_owner;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    // Signalled when a job returns.
    std::condition_variable m_idle;
    LimitThreadTaskPtr m_task;
    // The source of the channel whose job runs now, null between jobs.
    const LogChannelSourceHooks* m_runningSource = nullptr;
    std::thread::id m_threadId;
    bool m_busy = false;
    std::atomic<int32_t> m_cancel{0};
};

}  // namespace yev
