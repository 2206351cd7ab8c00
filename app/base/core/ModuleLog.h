#pragma once
// The modules of the process in the diagnostic log: the ones loaded when
// logging starts, and each library loaded or released afterwards, so that
// the log of a crash shows the exact set of libraries in the process.

#include "framework/core/String.h"

// Writes "Registered for DLL loader notifications." once the notification
// is in place; from then on "DLL loaded: " and "DLL unloaded: " lines.
void registerModuleNotifications();
// "Listing currently loaded modules...", then "Module: <path>, version:
// <a.b.c.d>" for each of the first 1024 modules ("unknown" for a module
// without a version block); the log is flushed at the end.
void listLoadedModules();
// The version text of a module file, "unknown" without a version block.
vorn::String moduleVersionText(const vorn::String& path);
