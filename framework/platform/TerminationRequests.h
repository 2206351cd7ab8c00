#pragma once
// The end-of-session request of the desktop. SIGTERM and SIGINT are caught
// and handed, outside signal context, to a handler running on a thread of
// this layer, which passes the request on (the program asks its main window
// to close). Until a handler is installed the signals keep their defaults.
//
// Errors: install answers false, with the thread's last error set
// (ErrorText.h), when the wake-up pipe cannot be made.

#include <functional>

namespace vorn::platform {

// The handler receives the signal number; it runs on the layer's thread.
using TerminationHandler = std::function<void(int signal)>;

// Catches SIGTERM and SIGINT from now on; a second call replaces the handler.
bool installTerminationHandler(TerminationHandler handler);
// Puts the default dispositions back and stops the layer's thread.
void uninstallTerminationHandler();

}  // namespace vorn::platform
