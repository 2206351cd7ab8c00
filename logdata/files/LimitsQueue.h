#pragma once
// The process-wide queue of channels waiting for their limits and peak data,
// and the small pool of workers that compute them. One task waits per
// channel; requests with the limits-requested flag go first, and while one
// of them runs no ordinary task starts. The workers themselves come from a
// factory that the log view's limits thread registers; without one, tasks
// wait.

#include "framework/core/Mutex.h"
#include "logdata/files/LogDataSource.h"

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace yev {

// One request to compute a channel's limits.
struct LimitThreadTask {
    explicit LimitThreadTask(LogChannelPtr c) : channel(std::move(c)) {}
    LogChannelPtr channel;
};
using LimitThreadTaskPtr = std::shared_ptr<LimitThreadTask>;

class LimitsQueue;

// What the queue asks of a worker; the worker guards its own state.
class LimitsWorker {
public:
    virtual ~LimitsWorker() = default;
    virtual bool isBusy() const = 0;
    // The task it runs, or null.
    virtual LimitThreadTaskPtr currentTask() const = 0;
    // Sets the task, clears the cancel flag, marks itself busy and wakes.
    virtual void assign(const LimitThreadTaskPtr& task) = 0;
    // Sets the cancel flag, drops the task and wakes.
    virtual void cancel() = 0;
    // Clears the running flag and asks the thread to end; the queue then
    // destroys the worker, which joins it.
    virtual void stop() = 0;
    // Returns once the worker runs no job of a channel of this source (at
    // once when called on the worker's own thread).
    virtual void waitWhileRunning(const LogChannelSourceHooks& source) = 0;
};

// Makes and starts a worker bound to the queue.
using LimitsWorkerMaker = std::function<std::shared_ptr<LimitsWorker>(LimitsQueue& queue)>;

class LimitsQueue : public LogLimitsQueue {
public:
    // Worker slots: twice the hardware threads, 2 when that is unknown.
    static std::size_t defaultSlotCount();
    static LimitsQueue& instance();

    explicit LimitsQueue(std::size_t slots = defaultSlotCount());
    ~LimitsQueue() override;
    LimitsQueue(const LimitsQueue&) = delete;
    LimitsQueue& operator=(const LimitsQueue&) = delete;

    void setWorkerMaker(LimitsWorkerMaker maker);

    void enqueue(const LogChannelPtr& channel) override;
    // A whole log's channels under one hold, the workers assigned once at
    // the end: the queue's lock is otherwise taken in turn with every worker
    // ending a task, once per channel.
    void enqueueAll(const std::vector<LogChannelPtr>& channels) override;
    void withdraw(LogChannel& channel) override;
    void prioritise(LogChannel& channel) override;
    void waitUntilIdle(const LogChannelSourceHooks& source) override;
    void cancelRunning(LogChannel& channel);
    // A worker calls it when it finished a task.
    void scheduleLocked();
    // At exit: stops and destroys the workers; the queue does nothing after.
    void shutdown();

    // The channels of the waiting tasks, in the order they will run.
    std::vector<LogChannel*> waitingChannels() const;
    std::size_t slotCount() const;
    bool isEnabled() const;

private:
    void schedule();
    static bool isPriority(const LimitThreadTask& task);

    // A waiting task under the channel it was queued for, which keys it in
    // the index whatever becomes of the task's own pointer.
    struct Waiting {
        const LogChannel* key;
        LimitThreadTaskPtr task;
    };
    using WaitingList = std::list<Waiting>;
    void dropWaiting(WaitingList::iterator at);
    void queueTask(const LogChannelPtr& channel);
    void popWaiting();

    mutable vorn::Mutex m_lock;
    std::vector<std::shared_ptr<LimitsWorker>> m_workers;
    // A log of tens of thousands of channels queues each of them: the index
    // finds a channel's waiting task without a walk of the queue.
    WaitingList m_tasks;
    std::unordered_map<const LogChannel*, WaitingList::iterator> m_waitingOf;
    LimitsWorkerMaker m_maker;
    bool m_enabled = true;
};

}  // namespace yev
