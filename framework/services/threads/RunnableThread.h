#pragma once
// A worker thread that runs queued tasks one after another, in the order
// they were queued. The application keeps one for small background jobs (the
// update check, port enumeration); tasks hand any GUI work to the GUI thread
// themselves.
//
// A stop (stopAndJoin, requestStop, or destruction) ends the worker after
// the task it is running; the tasks still queued are never run, and those
// flagged deleteAfterRun are deleted when the queue is cleared or destroyed.

#include "framework/services/threads/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace vorn {

class Runnable {
public:
    // Takes over tasks whose companion wants them: when query answers true,
    // the worker gives the task to handle instead of calling run.
    class Companion {
    public:
        virtual ~Companion() = default;
        virtual bool query() = 0;
        virtual void handle(Runnable* task) = 0;
    };

    virtual ~Runnable() = default;
    virtual void run() = 0;

    // The worker deletes the task after running it (or when it is dropped
    // unrun from a cleared queue).
    bool deleteAfterRun = false;
    // Not owned; must outlive the task's turn.
    Companion* companion = nullptr;
};

class RunnableThread : public Thread {
public:
    // More pending tasks than this is a runaway producer.
    static constexpr std::size_t kPendingLimit = 0x15555555;

    // pendingLimit lowers the limit (for tests); the default is kPendingLimit.
    explicit RunnableThread(std::size_t pendingLimit = kPendingLimit);
    // Clears the pending tasks, stops and joins the worker, then clears
    // whatever was queued meanwhile.
    ~RunnableThread() override;

    // Appends the task and wakes the worker; any thread. Throws
    // std::length_error "list too long" when the limit is reached (the task
    // is not queued and stays the caller's). A task queued after a stop is
    // never run.
    void enqueue(Runnable* task);
    // Ends the worker loop after its current task; any thread.
    void requestStop();
    // Drops every task not yet started, deleting those flagged
    // deleteAfterRun; any thread.
    void clearPending();

protected:
    void run() override;
    void stopRequest() override { requestStop(); }

private:
    // Waits until no thread is inside the worker loop.
    void waitForWorker();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Runnable*> m_pending;
    Runnable* m_running = nullptr;
    std::atomic<int> m_active{1};
    std::atomic<int> m_busy{0};
    const std::size_t m_pendingLimit;
};

}  // namespace vorn
