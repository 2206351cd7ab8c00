#pragma once
// The program's side of the crash layer (framework/platform/CrashReporter.h):
// the check and installation at start-up, the callback that completes the
// diagnostic log when the process dies of a fatal signal, and the log file
// a report attaches. Worker threads join and leave the layer through the
// framework's thread entry (framework/services/threads/Thread.h), which also
// logs an exception that escapes a thread's body.

// Whether the crash reporter may be installed. There is no reporter library
// here whose version could be wrong, so this always passes.
bool checkCrashReporterVersion();

// Installs the process-wide crash handling with crashCallback as its flush
// step; true when it is installed. A second call changes nothing.
bool installCrashReporter();

// Run while a crash is being handled, on the thread that crashed: writes out
// the diagnostic log, so that the log file the report keeps is complete.
// Returns 1, as a reporter callback that lets the report go on.
int crashCallback();

// Records the current run's log file (logFilePath, LogFiles.h) as the
// report's "Log File"; nothing when logging is not set up yet.
void attachLogFile();
