#pragma once
// The worker that looks through a folder tree for the calibration files
// whose content matches a calibration: those named for the same definition
// name and version whose compared regions hold the same bytes. It works on
// a private copy of the calibration and its definition, so the live ones
// are never touched off the GUI thread. Files on disk are untrusted: each
// goes through the calibration file reader, and one that fails to load is
// skipped.
//
// Owned and driven on the GUI thread; found and finished are emitted there,
// in the order the worker produced them.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorncom {

class Calibration;
class ICalibration;
class Vyn;

class CalScanner : public vorn::Thread {
public:
    // The progress value of a finished scan.
    static constexpr int32_t kProgressDone = 2147483647;

    CalScanner();
    ~CalScanner() override;

    // Stops a running scan, then scans folder (and its subfolders when
    // recursive) for files matching the calibration. A calibration that is
    // gone finishes at once with no candidates.
    void start(const vorn::String& folder, bool recursive, const vorn::RefCountedGuardedPtr<ICalibration>& match);
    // Stops the worker and waits for it; no finished notification follows.
    void stop() { stopAndJoin(); }
    // Stops the worker, then drops the candidates and marks the scan done;
    // for an owner about to destroy the scanner.
    void abandon();

    // -1.0 while the candidates are being listed, then the share examined,
    // 1.0 when finished.
    double progressFraction() const;
    int32_t progress() const { return m_progress.load(); }
    bool isDone() const { return m_done.load(); }
    bool isScanning() const { return m_scanning.load(); }
    // The matching files so far, in scan order. GUI thread, once found has
    // told of them.
    const vorn::StringList& matches() const { return m_delivered; }

    // One matching file.
    vorn::Signal<vorn::String> found;
    // The end of a scan that was not stopped, with every file listed.
    vorn::Signal<vorn::StringList> finished;

    // Worker thread: called after each examined file, once its progress is
    // stored and before the next file. Set while no scan runs; empty in the
    // program. An owner that must act while a scan is known to be part-way
    // through (a stop) holds the worker here until it has acted.
    std::function<void()> afterEachFile;

private:
    using vorn::Thread::start;
    void run() override;
    void stopRequest() override { m_cancel.store(true); }
    void reset();
    bool examine(const vorn::String& path);
    // Worker or GUI thread: posts the end to the GUI thread.
    void finish();

    vorn::String m_folder;
    bool m_recursive = false;
    std::atomic<int32_t> m_progress{0};
    // Touched by the worker only while it runs.
    vorn::StringList m_matches;
    std::vector<vorn::String> m_candidates;
    std::size_t m_next = 0;
    vorn::RefCountedGuardedPtr<Vyn> m_snapshotDefinition;
    vorn::RefCountedGuardedPtr<Calibration> m_snapshot;
    // The matches as delivered on the GUI thread.
    vorn::StringList m_delivered;
    std::atomic<bool> m_scanning{false};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_cancel{false};
    // Copied by the worker into what it posts; made on the GUI thread.
    vorn::GuardedPtr<CalScanner> m_self;
    // Counts the starts, so that what an earlier scan posted and the GUI
    // thread has not yet run is dropped.
    uint32_t m_generation = 0;
};

}  // namespace vorncom
