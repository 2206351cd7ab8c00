/*
 * Keeps export jobs referenced until they finish. Each tracked job's finished signal triggers a
 * sweep of the whole list, and destruction waits for whatever is left, so no connection outlives
 * the list it captures.
 */
#include "app/core/LoggingCommands.h"

#include "framework/core/MessageDelegate.h"

#include <algorithm>
#include <utility>

// ---- export jobs -------------------------------------------------------------------

ExportJobList::~ExportJobList() { waitForAll(); }

void ExportJobList::track(const vorn::RefCountedGuardedPtr<PcLogExportJob>& job) {
    if (!job.get()) return;
    Entry entry;
    entry.job = job;
    entry.connection = job->finished.connect([this] { sweep(); });
    m_entries.push_back(std::move(entry));
}

bool ExportJobList::contains(const PcLogExportJob* job) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [job](const Entry& entry) { return entry.job.get() == job; });
}

void ExportJobList::sweep() {
    // Shared so that the posted delegate can own the references after this function has returned.
    auto done = std::make_shared<std::vector<vorn::RefCountedGuardedPtr<PcLogExportJob>>>();
    std::vector<Entry> kept;
    for (Entry& entry : m_entries) {
        PcLogExportJob* job = entry.job.get();
        if (job && !job->isFinished()) {
            kept.push_back(std::move(entry));
            continue;
        }
        // A job that no longer exists is dropped here too, but there is nothing to wait for.
        entry.connection.disconnect();
        if (job) done->push_back(std::move(entry.job));
    }
    m_entries = std::move(kept);
    for (const auto& job : *done) job->wait();
    // The sweep runs inside a job's finished signal: that job must outlive
    // the emission, so the last references go a turn of the loop later.
    if (!done->empty() && !vorn::postDelegate([done] { done->clear(); })) done->clear();
}

void ExportJobList::waitForAll() {
    // The list is emptied and each job disconnected before its wait, so a job finishing meanwhile
    // does not start a sweep over entries being walked here.
    std::vector<Entry> taken = std::exchange(m_entries, {});
    for (Entry& entry : taken) {
        entry.connection.disconnect();
        if (PcLogExportJob* job = entry.job.get()) job->wait();
    }
}
