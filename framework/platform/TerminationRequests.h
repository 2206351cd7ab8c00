#pragma once
// The end-of-session request of the desktop. SIGTERM and SIGINT are caught
// and handed, outside signal context, to a handler running on a thread of
// this layer, which passes the request on (the program asks its main window
// to close). Until a handler is installed the signals keep their defaults.
//
// Errors: install answers false, with the thread's last error set
// (ErrorText.h), when the wake-up pipe cannot be made.

#include <cstdint>
#include <functional>

namespace vorn::platform {

// The handler receives the signal number; it runs on the layer's thread.
using TerminationHandler = std::function<void(int signal)>;

// Catches SIGTERM and SIGINT from now on; a second call replaces the handler.
bool installTerminationHandler(TerminationHandler handler);
// Puts the default dispositions back and stops the layer's thread.
void uninstallTerminationHandler();

// How many requests to end the program have come: each SIGTERM or SIGINT
// caught (counted as it arrives, before the handler runs) and each end the
// program asks of itself. A wait that must not hold the program compares
// the count it began with and leaves when it has grown; one that starts
// after a close was refused is not affected. Any thread.
uint64_t terminationRequests();
void noteTerminationRequest();

}  // namespace vorn::platform
