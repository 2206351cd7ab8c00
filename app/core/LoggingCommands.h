#pragma once
// The Logging menu's side of PC logging, log playback and PC-log exports.
// The logging machinery itself (the PC-logging frame, the log transport
// panel, the export jobs and the detection of log files) is its own
// subsystem; it offers itself to the main frame through the narrow
// interfaces of app/base/core/PcLoggingServices.h and registers them at
// start-up. Without them the logging commands are left out of the menus
// and no file is taken for a log.
//
// GUI thread only, unless said otherwise.

#include "app/base/core/PcLoggingServices.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class wxWindow;
class AppMainFrame;
class Session;

// The running export jobs the main frame keeps alive, in the order they were
// added.
class ExportJobList {
public:
    ExportJobList() = default;
    ~ExportJobList();
    ExportJobList(const ExportJobList&) = delete;
    ExportJobList& operator=(const ExportJobList&) = delete;

    // Keeps the job until it reports finished; its finished signal sweeps
    // the list.
    void track(const vorn::RefCountedGuardedPtr<PcLogExportJob>& job);
    // Drops every job that is gone or finished (the others keep their
    // order) and waits for those dropped that still exist. The references
    // are let go after the signal that called the sweep has returned.
    void sweep();
    // Takes every job out of the list and waits for each, in order.
    void waitForAll();
    std::size_t size() const { return m_entries.size(); }
    bool contains(const PcLogExportJob* job) const;

private:
    struct Entry {
        vorn::RefCountedGuardedPtr<PcLogExportJob> job;
        vorn::SignalConnection connection;
    };
    std::vector<Entry> m_entries;
};

// ---- the main frame's logging operations ----
// Docks the log transport panel above the documents the first time (made
// by the services and bound to the session), else brings it forward; null
// without the services.
wxWindow* showLogTransportPanel(AppMainFrame& frame);
// The file into the transport panel (dropped log files come here).
void playLogFile(AppMainFrame& frame, const vorn::String& path);
// For scripts: seek to a time in seconds, start or stop the playback.
void playbackSeek(AppMainFrame& frame, double seconds);
void playbackRun(AppMainFrame& frame, bool running);
// While a log file is being handed to the transport panel.
bool playbackSuspended();
// "actions/pcLoggingStart": a recording with the PC-logging frame, else the
// question whether to set logging up now.
void startPcLogging(AppMainFrame& frame);
