/*
 * A scan starts on the GUI thread: start joins any earlier worker, clears the state and builds the
 * private snapshot before the new thread runs. The worker lists candidates by file pattern, loads
 * them one after another against the snapshot, and posts each match and the closing list back as
 * delegates. Progress and the flags are atomics so that they can be polled meanwhile; the
 * candidate list and the snapshot have no lock and rely on that join.
 */
#include "app/base/conversion/CalScanner.h"

#include "app/base/conversion/CalibrationComparer.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/TaggedExtension.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/Exception.h"
#include "framework/core/FolderScan.h"
#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vorncom {

CalScanner::CalScanner() : vorn::Thread(vorn::String(L"CalScanner")) { m_self = this; }

CalScanner::~CalScanner() {
    // The join comes first because run still reads the snapshot. The snapshot then goes before the
    // definition it was created on.
    stopAndJoin();
    m_snapshot.reset();
    m_snapshotDefinition.reset();
}

void CalScanner::reset() {
    m_matches.clear();
    m_delivered.clear();
    m_candidates.clear();
    m_next = 0;
    m_snapshot.reset();
    m_snapshotDefinition.reset();
    m_progress.store(0);
    m_done.store(false);
    m_cancel.store(false);
}

void CalScanner::start(const vorn::String& folder, bool recursive,
                       const vorn::RefCountedGuardedPtr<ICalibration>& match) {
    stopAndJoin();
    reset();
    // Raised after the join, since a running worker reads the number without a lock when it posts.
    ++m_generation;
    Calibration* source = match ? match->storage() : nullptr;
    if (!source || !source->vyn()) {
        finish();
        return;
    }
    // The copy of the definition is the worker's own: loading files for it
    // binds calibrations to it, which must never happen to the live one.
    m_snapshotDefinition = new Vyn(*source->vyn());
    m_snapshot = Calibration::create(m_snapshotDefinition.get());
    m_snapshot->copyFrom(*source);
    m_folder = folder;
    m_recursive = recursive;
    vorn::Thread::start();
}

// A stopped run returns without calling finish and leaves m_done false, so the flags are set here
// by hand.
void CalScanner::abandon() {
    stopAndJoin();
    m_candidates.clear();
    m_scanning.store(false);
    m_done.store(true);
}

double CalScanner::progressFraction() const {
    // Loaded once, so that the tests and the division see the same value while the worker moves
    // on.
    const int32_t value = m_progress.load();
    if (value < 0) return -1.0;
    if (value == kProgressDone) return 1.0;
    return double(value) / double(kProgressDone);
}

void CalScanner::run() {
    const vorn::String pattern =
        L"*." + taggedExtensionFor(definitionIdentity(m_snapshotDefinition.get()), vorn::String(L"ZolTune"));
    m_progress.store(-1);
    m_scanning.store(true);

    vorn::StringList listed;
    vorn::ScanOptions options;
    options.recursive = m_recursive;
    // stopRequest sets this flag, which lets a stop reach the listing before any file is examined.
    options.cancel = &m_cancel;
    const bool searched = vorn::scanFolder(listed, m_folder, pattern, options);
    if (!isRunning()) {
        m_scanning.store(false);
        return;
    }
    // A failed listing and an empty one end alike: finished is posted with no files.
    if (!searched || listed.empty()) {
        m_candidates.clear();
        finish();
        return;
    }

    m_progress.store(0);
    m_candidates.assign(listed.begin(), listed.end());
    while (isRunning()) {
        if (m_next >= m_candidates.size()) {
            finish();
            break;
        }
        const vorn::String path = m_candidates[m_next];
        if (examine(path)) {
            m_matches.push_back(path);
            vorn::postDelegate(
                [generation = m_generation](vorn::GuardedPtr<CalScanner> self, vorn::String file) {
                    if (!self || self->m_generation != generation) return;
                    self->m_delivered.push_back(file);
                    self->found(file);
                },
                m_self, path);
        }
        ++m_next;
        // The product needs 64 bits: after 2 of 3 files it is 4294967294, beyond int32_t, and the
        // stored value is 1431655764. The last file already gives kProgressDone, shortly before
        // finish sets m_done.
        m_progress.store(int32_t(int64_t(m_next) * kProgressDone / int64_t(m_candidates.size())));
        if (afterEachFile) afterEachFile();
    }
    m_scanning.store(false);
}

bool CalScanner::examine(const vorn::String& path) {
    // Only a regular file can be a calibration: a named pipe or a device
    // named like one would hold the worker in its open, and the stop with it.
    std::error_code error;
    if (!std::filesystem::is_regular_file(vorn::toFsPath(path), error)) return false;
    vorn::RefCountedGuardedPtr<Calibration> loaded;
    try {
        CalibrationMessages messages;
        loaded = Calibration::loadIntoVyn(path, m_snapshotDefinition.get(), messages);
    } catch (const vorn::Exception&) {
        return false;
    } catch (const std::exception&) {
        // A file too large for memory, or one the reader cannot make sense
        // of in another way: not a match either.
        return false;
    }
    return loaded && CalibrationComparer::compareRegionData(loaded.get(), m_snapshot.get());
}

void CalScanner::finish() {
    m_progress.store(kProgressDone);
    // The list holds the examined candidates, not just the matches. m_done is set before the post,
    // so a handler of finished already sees the scan as done.
    vorn::StringList all(m_candidates.begin(), m_candidates.end());
    m_scanning.store(false);
    m_done.store(true);
    vorn::postDelegate(
        [generation = m_generation](vorn::GuardedPtr<CalScanner> self, vorn::StringList files) {
            if (self && self->m_generation == generation) self->finished(files);
        },
        m_self, std::move(all));
}

}  // namespace vorncom
