#pragma once
// The diagnostic log files: one per run in the "log" folder of the user's
// application folder, named by the UTC second it started and a number; old
// and oversized files are removed at start-up; the toolkit's own messages
// are routed into the same log.

#include "framework/core/String.h"

#include <wx/log.h>

#include <functional>

// The current run's log file; empty until logging is set up.
extern vorn::String logFilePath;

// The log folder, created when missing.
vorn::String logFolder();
// A path in the log folder that names no file yet: "<yyyyMMddThhmmss>-<n>.log".
vorn::String newLogFilePath();
// The file name for a stamp and number, as newLogFilePath makes it.
vorn::String logFileName(const vorn::String& stamp, int number);
// Deletes the "*.log" files of folder (not below it) that are 15 days old
// or more, and the younger ones larger than 4 MiB.
void cleanLogFolder(const vorn::String& folder);

// The log level a toolkit message is written at.
int logLevelOfToolkitLevel(wxLogLevel level);

// Forwards every toolkit message into the diagnostic log.
class AppWxLog : public wxLog {
public:
    AppWxLog();

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& message) override;
};

// The start-up's log set-up: a new file and its logger, the file attached
// to crash reports, the toolkit's messages routed here, old files removed.
// systemInfo writes the start-up lines between. The log is flushed when the
// process exits. Throws when the file cannot be opened.
void setUpLogging(const std::function<void()>& systemInfo);

// From now on an exception that nothing caught (on any thread) writes
// "Unhandled thread exception:" and its text, flushes the log, and the
// process ends as it would have (abort, through the crash layer).
void installUnhandledExceptionLogging();
