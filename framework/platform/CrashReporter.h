#pragma once
// The crash reporter's layer. Worker threads announce themselves with the
// per-thread install and uninstall calls, which are only recorded. The
// process-wide install hooks the fatal signals: when one arrives, the flush
// hook runs once (the diagnostic log above this layer registers it) and the
// signal then takes its default course, ending the process.

namespace vorn::platform::crashreporter {

using FlushHook = void (*)();

// The hook run on a fatal signal; null removes it.
void setFlushHook(FlushHook hook);

// Hooks SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT; a second call does
// nothing. uninstall puts the previous handlers back.
void install();
void uninstall();
bool isInstalled();

// Per-thread registration; flags are accepted for the callers' sake and
// ignored. Both calls are safe on every thread, in any order.
void installThread(unsigned flags);
void uninstallThread();
bool isThreadInstalled();
// The number of threads installed at present.
int installedThreadCount();

}  // namespace vorn::platform::crashreporter
