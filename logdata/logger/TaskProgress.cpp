/*
 * Keeps the list of running tasks and turns the workers' counts into per-mille progress. A root
 * reporter opens a task in the handler and reports to it; a child scales its values into its slice
 * and hands them up until they reach the root. Every list change or progress report moves a
 * generation counter, which a reader can poll cheaply before fetching the tasks again.
 */
#include "logdata/logger/TaskProgress.h"

#include "framework/core/Translator.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace yev {

namespace {

// Wraps from 0xFFFFFFFF to 1, so a reader that starts with 0 always sees a first change.
uint32_t nextGeneration(uint32_t generation) {
    const uint32_t next = generation + 1;
    return next == 0 ? 1 : next;
}

}  // namespace

TaskProgressHandler& TaskProgressHandler::instance() {
    // Never destroyed: workers may still end tasks while the program exits.
    static TaskProgressHandler* handler = new TaskProgressHandler();
    return *handler;
}

TaskProgressPtr TaskProgressHandler::beginTask(const vorn::String& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    TaskProgressPtr task(new TaskProgressInfo(name, m_nextId++));
    m_tasks.push_back(task);
    m_listGeneration = nextGeneration(m_listGeneration);
    return task;
}

void TaskProgressHandler::endTask(const TaskProgressInfo* task) {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = std::find_if(m_tasks.begin(), m_tasks.end(),
                                 [task](const TaskProgressPtr& t) { return t.get() == task; });
    if (it != m_tasks.end()) m_tasks.erase(it);
    m_listGeneration = nextGeneration(m_listGeneration);
}

void TaskProgressHandler::reportProgress(TaskProgressInfo& task, double fraction) {
    int32_t perMille = -1;
    if (!(fraction < 0)) {
        // NaN reads as unknown too; anything past 2^31 per-mille is clamped.
        const double scaled = std::trunc(fraction * 1000.0);
        perMille = std::isnan(scaled) ? -1 : int32_t(std::min(scaled, 2147483647.0));
    }
    task.m_progress.store(perMille);
    // The progress is stored before the generation moves: a reader that
    // sees the new generation reads the new progress.
    uint32_t seen = m_progressGeneration.load();
    // A failed exchange reloads seen, so concurrent reports each move the counter by a step. A
    // plain atomic increment could not skip 0.
    while (!m_progressGeneration.compare_exchange_weak(seen, nextGeneration(seen))) {
    }
}

uint32_t TaskProgressHandler::listGeneration() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_listGeneration;
}

uint32_t TaskProgressHandler::progressGeneration() const { return m_progressGeneration.load(); }

std::vector<TaskProgressPtr> TaskProgressHandler::tasks() const {
    std::lock_guard<std::mutex> guard(m_lock);
    // The copy is made under the lock, and its references keep the records alive even if a task
    // ends while the caller reads them.
    return m_tasks;
}

vorn::String plotChannelTitle(const vorn::String& channel) {
    return vorn::tr("Plot Channel '%0'").arg(channel);
}

vorn::String calculateLimitsTitle(const vorn::String& channel) {
    return vorn::tr("Calculate Limits: %0").arg(channel);
}

vorn::String readTimeSegmentsTitle() { return vorn::tr("Read Time Segments"); }

namespace {

// done x 1000 / (total x parts) + part x 1000 / parts in integers; in
// 128 bits so that wide counts cannot overflow.
int64_t perMilleOf(int64_t done, int64_t total, int32_t part, int32_t parts) {
    // With 50 of 200 done in part 1 of 4, this gives 50000 / 800 = 62 plus 250, so 312. Both
    // quotients are truncated separately. A zero total gives 0 here, whereas a root's update
    // reports it as complete.
    if (total == 0 || parts == 0) return 0;
    return int64_t(__int128(done) * 1000 / (__int128(total) * parts)) + int64_t(part) * 1000 / parts;
}

}  // namespace

ProgressReporter::ProgressReporter(const vorn::String& name, TaskProgressHandler& handler)
    : m_handler(handler), m_task(handler.beginTask(name)) {
    // Beginning a task does not count a user; each root scope adds itself and takes itself off in
    // the destructor.
    ++m_task->m_users;
}

ProgressReporter::ProgressReporter(const TaskProgressPtr& task, TaskProgressHandler& handler)
    : m_handler(handler), m_task(task) {
    ++m_task->m_users;
}

// A child leaves m_task null, so its destruction never ends the root's task.
ProgressReporter::ProgressReporter(ProgressReporter& parent, int32_t parts)
    : m_handler(parent.m_handler), m_parent(&parent), m_parts(parts) {}

ProgressReporter::~ProgressReporter() {
    if (m_task && --m_task->m_users == 0) m_handler.endTask(m_task.get());
}

void ProgressReporter::update(int32_t done, int32_t total) {
    if (m_forward || m_parent) {
        update64(done, total);
        return;
    }
    // Only done is compared, as a raw count: the same done with a new total reports nothing.
    if (done == m_last) return;
    m_last = done;
    m_handler.reportProgress(*m_task, total == 0 ? 1.0 : double(done) / double(total));
}

void ProgressReporter::update64(int64_t done, int64_t total) {
    if (m_forward) {
        m_forward(done, total);
        return;
    }
    if (m_parent) {
        // Straight into per-mille of the parent, with this child's slice.
        const int64_t t = perMilleOf(done, total, m_part, m_parts);
        m_last = t;
        // The value is already in the parent's per-mille, so it goes to the parent's passUp; this
        // scope's own would apply the slice a second time.
        m_parent->passUp(t);
        return;
    }
    passUp(perMilleOf(done, total, 0, 1));
}

void ProgressReporter::updatePart(int32_t part, int32_t parts, int64_t done, int64_t total) {
    passUp(perMilleOf(done, total, part, parts));
}

void ProgressReporter::passUp(int64_t perMille) {
    if (m_parent) {
        m_last = perMille;
        // Scales this scope's value into its slice: 500 in part 1 of 4 becomes 125 + 250 = 375 for
        // the parent.
        m_parent->passUp(m_parts == 0 ? 0 : perMille / m_parts + int64_t(m_part) * 1000 / m_parts);
        return;
    }
    // Repeats are dropped at the root, which spares the handler's shared counter. As m_last starts
    // at -1, a first 0 is still reported.
    if (perMille == m_last) return;
    m_last = perMille;
    m_handler.reportProgress(*m_task, double(perMille) / 1000.0);
}

void ProgressReporter::setFraction(double fraction) {
    if (m_parent) {
        // The fraction is not scaled to the child's slice: 1 from a child marks the whole task as
        // done.
        m_parent->setFraction(fraction);
        return;
    }
    m_handler.reportProgress(*m_task, fraction);
}

namespace {

// Owning the reporter ties the listed task to this object's lifetime.
class ReporterTrackTask : public TrackProgressTask {
public:
    ReporterTrackTask(const vorn::String& title, TaskProgressHandler& handler) : m_reporter(title, handler) {}
    // A fraction of 0.2567 becomes 256 of 1000, and a repeat of the same step goes no further than
    // the reporter.
    void report(double fraction) override { m_reporter.update64(int64_t(fraction * 1000.0), 1000); }

private:
    ProgressReporter m_reporter;
};

}  // namespace

TrackProgressTasks trackProgressTasks(TaskProgressHandler& handler) {
    // The handler is captured by reference, so it must outlive the returned function and the tasks
    // made through it.
    return [&handler](const vorn::String& title) -> std::unique_ptr<TrackProgressTask> {
        return std::make_unique<ReporterTrackTask>(title, handler);
    };
}

}  // namespace yev
