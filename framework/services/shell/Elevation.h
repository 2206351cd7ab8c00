#pragma once
// Administrator rights. The process runs elevated when its effective user is
// root. A program is started with raised rights through pkexec, from an
// argument vector; the desktop's agent asks the user and reports a refusal
// itself.

#include "framework/core/String.h"

#include <vector>

namespace vorn {

// True exactly when the effective user is root; false on any failure.
bool isProcessElevated();

// Starts program with the arguments through pkexec, detached. True when
// pkexec started; false, with the reason in error when given, when pkexec is
// not installed or could not be started.
bool runElevated(const String& program, const std::vector<String>& arguments, String* error = nullptr);

}  // namespace vorn
