#pragma once
// The process-wide list of what the log workers are doing, and the handle a
// worker holds while it reports a task's progress. One lock guards the list;
// a task's progress and the progress generation are atomics, so that the
// workers of many views reporting at once do not queue on that lock. The
// user interface compares the two generations with the ones it saw last and
// re-reads what changed.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "logdata/config/Track.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace yev {

class TaskProgressInfo : public vorn::RCObject {
public:
    TaskProgressInfo(const vorn::String& name, uint32_t id) : m_name(name), m_id(id) {}

    const vorn::String& name() const { return m_name; }
    uint32_t id() const { return m_id; }
    // Per-mille done; -1 while unknown.
    int32_t progress() const { return m_progress.load(); }
    int32_t users() const { return m_users.load(); }

private:
    friend class TaskProgressHandler;
    friend class ProgressReporter;

    vorn::String m_name;
    uint32_t m_id;
    std::atomic<int32_t> m_progress{-1};
    std::atomic<int32_t> m_users{0};
};

using TaskProgressPtr = vorn::RCPtr<TaskProgressInfo>;

class TaskProgressHandler : public vorn::GuardedObject {
public:
    // Made on first use, kept until the program ends.
    static TaskProgressHandler& instance();

    TaskProgressHandler() = default;
    TaskProgressHandler(const TaskProgressHandler&) = delete;
    TaskProgressHandler& operator=(const TaskProgressHandler&) = delete;

    TaskProgressPtr beginTask(const vorn::String& name);
    void endTask(const TaskProgressInfo* task);
    // -1 for a negative fraction, else the fraction in per-mille, truncated.
    void reportProgress(TaskProgressInfo& task, double fraction);

    // Neither generation is ever 0.
    uint32_t listGeneration() const;
    uint32_t progressGeneration() const;
    std::vector<TaskProgressPtr> tasks() const;

private:
    mutable std::mutex m_lock;
    std::vector<TaskProgressPtr> m_tasks;
    uint32_t m_listGeneration = 1;
    std::atomic<uint32_t> m_progressGeneration{1};
    uint32_t m_nextId = 0;
};

// The titles of the log workers' tasks, translated; %0 is the channel's name.
vorn::String plotChannelTitle(const vorn::String& channel);
vorn::String calculateLimitsTitle(const vorn::String& channel);
vorn::String readTimeSegmentsTitle();

// What a worker holds for one task. A root (made with a title, or joining a
// root's record) begins the task on construction and ends it when the last
// scope on its record goes. A child covers part `part` of `parts` equal
// parts of its parent's work and only passes its progress up; values are
// kept in per-mille of the scope that holds them.
class ProgressReporter {
public:
    using Forward = std::function<void(int64_t done, int64_t total)>;

    explicit ProgressReporter(const vorn::String& name,
                              TaskProgressHandler& handler = TaskProgressHandler::instance());
    // A second root scope on the record of an open one.
    ProgressReporter(const TaskProgressPtr& task, TaskProgressHandler& handler);
    // A child of the given scope, which must outlive it.
    ProgressReporter(ProgressReporter& parent, int32_t parts);
    ~ProgressReporter();
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

    // With a forwarding callback every update goes to it instead.
    void setForward(Forward forward) { m_forward = std::move(forward); }

    // Reports done / total (1 when total is 0) when done differs from the
    // last value reported; a child passes it up as update64.
    void update(int32_t done, int32_t total);
    // Reports in whole per-mille steps, each step once.
    void update64(int64_t done, int64_t total);
    // done of total within slice part of parts of this scope's own work.
    void updatePart(int32_t part, int32_t parts, int64_t done, int64_t total);
    // Stores the fraction as it is (0 at a job's start, 1 at its end); a
    // child hands it to its root.
    void setFraction(double fraction);

    // A child moves to its next slice after each one; never above parts.
    void setPart(int32_t part) { m_part = part < m_parts ? part : m_parts; }
    int32_t part() const { return m_part; }
    int32_t parts() const { return m_parts; }
    bool isChild() const { return m_parent != nullptr; }

    // The root's record (a child answers its root's).
    TaskProgressInfo& task() const { return m_parent ? m_parent->task() : *m_task; }

private:
    // Takes a value in per-mille of this scope up to the root.
    void passUp(int64_t perMille);

    TaskProgressHandler& m_handler;
    TaskProgressPtr m_task;
    ProgressReporter* m_parent = nullptr;
    int32_t m_part = 0;
    int32_t m_parts = 1;
    int64_t m_last = -1;
    Forward m_forward;
};

// Track builds listed as tasks of the handler, one root task a build.
TrackProgressTasks trackProgressTasks(TaskProgressHandler& handler = TaskProgressHandler::instance());

}  // namespace yev
