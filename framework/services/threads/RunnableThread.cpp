#include "framework/services/threads/RunnableThread.h"

#include <stdexcept>

namespace vorn {

RunnableThread::RunnableThread(std::size_t pendingLimit) : m_pendingLimit(pendingLimit) {}

RunnableThread::~RunnableThread() {
    clearPending();
    stopAndJoin();
    // The queue's own end: nothing can be inside the loop any more, and a
    // task queued while the thread stopped is dropped here.
    requestStop();
    waitForWorker();
    clearPending();
}

void RunnableThread::enqueue(Runnable* task) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_pending.size() >= m_pendingLimit) throw std::length_error("list too long");
        m_pending.push_back(task);
    }
    m_wake.notify_one();
}

void RunnableThread::requestStop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_active.store(0);
    }
    m_wake.notify_all();
}

void RunnableThread::clearPending() {
    std::deque<Runnable*> removed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        removed.swap(m_pending);
    }
    // Deleted outside the lock: a destructor may queue or clear again.
    for (Runnable* task : removed)
        if (task && task->deleteAfterRun) delete task;
}

void RunnableThread::run() {
    struct BusyScope {
        RunnableThread& owner;
        explicit BusyScope(RunnableThread& o) : owner(o) { owner.m_busy.fetch_add(1); }
        ~BusyScope() {
            {
                std::lock_guard<std::mutex> lock(owner.m_lock);
                owner.m_busy.fetch_sub(1);
            }
            owner.m_wake.notify_all();
        }
    } busy(*this);

    while (m_active.load()) {
        Runnable* task = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return !m_active.load() || !m_pending.empty(); });
            if (m_active.load() && !m_pending.empty()) {
                task = m_pending.front();
                m_pending.pop_front();
                m_running = task;
            }
        }
        if (!task) continue;
        if (task->companion && task->companion->query())
            task->companion->handle(task);
        else
            task->run();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_running = nullptr;
        }
        if (task->deleteAfterRun) delete task;
    }
}

void RunnableThread::waitForWorker() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_wake.wait(lock, [this] { return m_busy.load() == 0; });
}

}  // namespace vorn
