/*
 * Hands channels whose limits must be worked out to a fixed number of worker slots. Waiting tasks
 * sit in a list in running order, with an index from channel to list position, and the two change
 * together under m_lock. Queueing a channel, withdrawing one or ending a job leads to schedule,
 * which gives tasks from the front to workers. After shutdown, requests are ignored.
 */
#include "logdata/files/LimitsQueue.h"

#include <thread>

namespace yev {

// The standard library reports 0 when the number of hardware threads is unknown, and 2 slots are
// used then; 8 threads give 16.
std::size_t LimitsQueue::defaultSlotCount() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 2 : std::size_t(hardware) * 2;
}

LimitsQueue& LimitsQueue::instance() {
    static LimitsQueue queue;
    return queue;
}

// The slots start empty; schedule makes a worker when a task needs one.
LimitsQueue::LimitsQueue(std::size_t slots) : m_workers(slots) {}

LimitsQueue::~LimitsQueue() { shutdown(); }

// Starts nothing by itself: tasks already waiting stay there until the next call that schedules.
void LimitsQueue::setWorkerMaker(LimitsWorkerMaker maker) {
    vorn::Mutex::Lock hold(m_lock);
    m_maker = std::move(maker);
}

// Reads the flag anew on each call, so a task's class can change while it waits.
bool LimitsQueue::isPriority(const LimitThreadTask& task) {
    return task.channel && task.channel->info()->flag(LogChannelInfo::LimitsRequested);
}

void LimitsQueue::dropWaiting(WaitingList::iterator at) {
    // The key lives in the list node, so the index entry has to go first.
    m_waitingOf.erase(at->key);
    m_tasks.erase(at);
}

void LimitsQueue::popWaiting() { dropWaiting(m_tasks.begin()); }

// The caller holds m_lock. Dropping the older entry keeps a channel to one waiting task. A
// priority task goes to the very front, ahead of earlier priority tasks.
void LimitsQueue::queueTask(const LogChannelPtr& channel) {
    if (const auto waiting = m_waitingOf.find(channel.get()); waiting != m_waitingOf.end()) dropWaiting(waiting->second);
    auto task = std::make_shared<LimitThreadTask>(channel);
    const auto at = isPriority(*task) ? m_tasks.insert(m_tasks.begin(), Waiting{channel.get(), task})
                                      : m_tasks.insert(m_tasks.end(), Waiting{channel.get(), task});
    m_waitingOf[channel.get()] = at;
    // This takes m_lock again, so it relies on the mutex being recursive. A job under way for the
    // channel is superseded by the new task.
    cancelRunning(*channel);
}

void LimitsQueue::enqueue(const LogChannelPtr& channel) {
    if (!channel) return;
    vorn::Mutex::Lock hold(m_lock);
    if (!m_enabled) return;
    queueTask(channel);
    schedule();
}

void LimitsQueue::enqueueAll(const std::vector<LogChannelPtr>& channels) {
    vorn::Mutex::Lock hold(m_lock);
    if (!m_enabled) return;
    m_waitingOf.reserve(m_waitingOf.size() + channels.size());
    for (const LogChannelPtr& channel : channels)
        if (channel) queueTask(channel);
    // Scheduled once at the end, so a priority channel late in the vector still goes ahead of the
    // ordinary ones before it.
    schedule();
}

void LimitsQueue::prioritise(LogChannel& channel) {
    vorn::Mutex::Lock hold(m_lock);
    if (!m_enabled) return;
    // Splicing keeps the iterator in m_waitingOf valid. Only the position changes; the flag that
    // isPriority reads is not set here.
    if (const auto waiting = m_waitingOf.find(&channel); waiting != m_waitingOf.end())
        m_tasks.splice(m_tasks.begin(), m_tasks, waiting->second);
    schedule();
}

void LimitsQueue::withdraw(LogChannel& channel) {
    vorn::Mutex::Lock hold(m_lock);
    if (!m_enabled) return;
    if (const auto waiting = m_waitingOf.find(&channel); waiting != m_waitingOf.end()) dropWaiting(waiting->second);
    // Does not wait for the job to end; waitUntilIdle does that.
    cancelRunning(channel);
    schedule();
}

void LimitsQueue::waitUntilIdle(const LogChannelSourceHooks& source) {
    std::vector<std::shared_ptr<LimitsWorker>> workers;
    {
        vorn::Mutex::Lock hold(m_lock);
        // The copied shared pointers keep the workers alive if shutdown runs during the wait.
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

// The caller holds m_lock. Cancelled tasks are dropped from the front only, so one further back
// stays until it gets there.
void LimitsQueue::schedule() {
    if (!m_enabled) return;
    auto dropCancelled = [this] {
        while (!m_tasks.empty() && (!m_tasks.front().task->channel || m_tasks.front().task->channel->isCancelled()))
            popWaiting();
    };
    dropCancelled();
    if (m_tasks.empty()) return;
    if (!isPriority(*m_tasks.front().task)) {
        // Ordinary work waits while priority work runs.
        for (const auto& worker : m_workers) {
            if (!worker || !worker->isBusy()) continue;
            const LimitThreadTaskPtr running = worker->currentTask();
            if (running && isPriority(*running)) return;
        }
    }
    if (m_workers.empty()) return;
    // A round places at most one task, so one round per slot is enough.
    for (std::size_t round = 0; round < m_workers.size(); ++round) {
        // Checked before the search, so that no worker is made for nothing.
        dropCancelled();
        if (m_tasks.empty()) return;
        LimitsWorker* chosen = nullptr;
        // Slots fill in order. The first empty one ends the search, and a worker made there takes
        // the task; with no empty slot, the last idle worker is chosen.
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
        // The task pointer is copied first because popWaiting destroys the list node that holds
        // it.
        const LimitThreadTaskPtr task = m_tasks.front().task;
        popWaiting();
        chosen->assign(task);
    }
}

void LimitsQueue::shutdown() {
    std::vector<std::shared_ptr<LimitsWorker>> workers;
    {
        vorn::Mutex::Lock hold(m_lock);
        // Disabled before the workers stop, so one that ends its job is not given another.
        m_enabled = false;
        for (const auto& worker : m_workers)
            if (worker) worker->stop();
        workers.swap(m_workers);
        m_tasks.clear();
        m_waitingOf.clear();
        m_maker = nullptr;
    }
    // Destroyed outside the lock: a worker ending its task may still call
    // scheduleLocked, which finds the queue disabled.
    workers.clear();
}

// Lists channels in running order, without those already handed to a worker. The pointers own
// nothing, so a channel may be gone once the lock is released.
std::vector<LogChannel*> LimitsQueue::waitingChannels() const {
    vorn::Mutex::Lock hold(m_lock);
    std::vector<LogChannel*> out;
    for (const Waiting& waiting : m_tasks)
        out.push_back(waiting.task->channel.get());
    return out;
}

// Counts empty slots too, and gives 0 after shutdown.
std::size_t LimitsQueue::slotCount() const {
    vorn::Mutex::Lock hold(m_lock);
    return m_workers.size();
}

bool LimitsQueue::isEnabled() const {
    vorn::Mutex::Lock hold(m_lock);
    return m_enabled;
}

}  // namespace yev
