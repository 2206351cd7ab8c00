#pragma once
// The crash reporter's layer. Worker threads announce themselves with the
// per-thread install and uninstall calls, which are only recorded. The
// process-wide install hooks the fatal signals: when one arrives, the flush
// hook runs once (the diagnostic log above this layer registers it) and the
// signal then takes its default course, ending the process.

#include <string>

namespace vorn::platform::crashreporter {

using FlushHook = void (*)();

// The hook run on a fatal signal; null removes it.
void setFlushHook(FlushHook hook);

// Hooks SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT; a second call does
// nothing. uninstall puts the previous handlers back.
void install();
void uninstall();
bool isInstalled();

// Files a crash report would attach, by name ("Log File"); a name given
// again replaces its path. No report is sent here: the files are the
// report, left in place when the process dies.
void addFile(const std::string& name, const std::string& path);
// Empty when no file of that name was added.
std::string attachedFile(const std::string& name);

// Per-thread registration; flags are accepted for the callers' sake and
// ignored. Both calls are safe on every thread, in any order.
void installThread(unsigned flags);
void uninstallThread();
bool isThreadInstalled();
// The number of threads installed at present.
int installedThreadCount();

}  // namespace vorn::platform::crashreporter
