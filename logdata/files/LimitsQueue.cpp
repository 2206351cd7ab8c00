#include "logdata/files/LimitsQueue.h"

#include <algorithm>
#include <thread>

namespace yev {

std::size_t LimitsQueue::defaultSlotCount() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 2 : std::size_t(hardware) * 2;
}

LimitsQueue& LimitsQueue::instance() {
    static LimitsQueue queue;
    return queue;
}

LimitsQueue::LimitsQueue(std::size_t slots) : m_workers(slots) {}

LimitsQueue::~LimitsQueue() { shutdown(); }

void LimitsQueue::setWorkerMaker(LimitsWorkerMaker maker) {
    vorn::Mutex::Lock hold(m_lock);
    m_maker = std::move(maker);
}

bool LimitsQueue::isPriority(const LimitThreadTask& task) {
    return task.channel && task.channel->info()->flag(LogChannelInfo::LimitsRequested);
}

void LimitsQueue::enqueue(const LogChannelPtr& channel) {
    if (!channel) return;
    vorn::Mutex::Lock hold(m_lock);
    if (!m_enabled) return;
    m_tasks.remove_if([&](const LimitThreadTaskPtr& t) { return t->channel.get() == channel.get(); });
    auto task = std::make_shared<LimitThreadTask>(channel);
    if (isPriority(*task))
        m_tasks.push_front(task);
    else
        m_tasks.push_back(task);
    cancelRunning(*channel);
    schedule();
}

void LimitsQueue::prioritise(LogChannel& channel) {
    vorn::Mutex::Lock hold(m_lock);
    if (!m_enabled) return;
    auto it = std::find_if(m_tasks.begin(), m_tasks.end(),
                           [&](const LimitThreadTaskPtr& t) { return t->channel.get() == &channel; });
    if (it != m_tasks.end() && it != m_tasks.begin()) m_tasks.splice(m_tasks.begin(), m_tasks, it);
    schedule();
}

void LimitsQueue::withdraw(LogChannel& channel) {
    vorn::Mutex::Lock hold(m_lock);
    if (!m_enabled) return;
    m_tasks.remove_if([&](const LimitThreadTaskPtr& t) { return t->channel.get() == &channel; });
    cancelRunning(channel);
    schedule();
}

void LimitsQueue::waitUntilIdle(const LogChannelSourceHooks& source) {
    std::vector<std::shared_ptr<LimitsWorker>> workers;
    {
        vorn::Mutex::Lock hold(m_lock);
        workers = m_workers;
    }
    // Outside the lock: a job ending calls scheduleLocked.
    for (const auto& worker : workers)
        if (worker) worker->waitWhileRunning(source);
}

void LimitsQueue::cancelRunning(LogChannel& channel) {
    vorn::Mutex::Lock hold(m_lock);
    if (!m_enabled) return;
    for (const auto& worker : m_workers) {
        if (!worker) continue;
        const LimitThreadTaskPtr task = worker->currentTask();
        if (task && task->channel.get() == &channel) worker->cancel();
    }
}

void LimitsQueue::scheduleLocked() {
    vorn::Mutex::Lock hold(m_lock);
    schedule();
}

void LimitsQueue::schedule() {
    if (!m_enabled) return;
    auto dropCancelled = [this] {
        while (!m_tasks.empty() && (!m_tasks.front()->channel || m_tasks.front()->channel->isCancelled()))
            m_tasks.pop_front();
    };
    dropCancelled();
    if (m_tasks.empty()) return;
    if (!isPriority(*m_tasks.front())) {
        // Ordinary work waits while priority work runs.
        for (const auto& worker : m_workers) {
            if (!worker || !worker->isBusy()) continue;
            const LimitThreadTaskPtr running = worker->currentTask();
            if (running && isPriority(*running)) return;
        }
    }
    if (m_workers.empty()) return;
    for (std::size_t round = 0; round < m_workers.size(); ++round) {
        // Checked before the search, so that no worker is made for nothing.
        dropCancelled();
        if (m_tasks.empty()) return;
        LimitsWorker* chosen = nullptr;
        for (auto& slot : m_workers) {
            if (!slot) {
                if (m_maker) {
                    slot = m_maker(*this);
                    chosen = slot.get();
                }
                break;
            }
            if (!slot->isBusy()) chosen = slot.get();
        }
        if (!chosen) return;
        const LimitThreadTaskPtr task = m_tasks.front();
        m_tasks.pop_front();
        chosen->assign(task);
    }
}

void LimitsQueue::shutdown() {
    std::vector<std::shared_ptr<LimitsWorker>> workers;
    {
        vorn::Mutex::Lock hold(m_lock);
        m_enabled = false;
        for (const auto& worker : m_workers)
            if (worker) worker->stop();
        workers.swap(m_workers);
        m_tasks.clear();
        m_maker = nullptr;
    }
    // Destroyed outside the lock: a worker ending its task may still call
    // scheduleLocked, which finds the queue disabled.
    workers.clear();
}

std::vector<LogChannel*> LimitsQueue::waitingChannels() const {
    vorn::Mutex::Lock hold(m_lock);
    std::vector<LogChannel*> out;
    for (const auto& task : m_tasks)
        out.push_back(task->channel.get());
    return out;
}

std::size_t LimitsQueue::slotCount() const {
    vorn::Mutex::Lock hold(m_lock);
    return m_workers.size();
}

bool LimitsQueue::isEnabled() const {
    vorn::Mutex::Lock hold(m_lock);
    return m_enabled;
}

}  // namespace yev
