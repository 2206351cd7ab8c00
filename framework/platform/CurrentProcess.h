#pragma once
// The running process and the calling thread as the system knows them: the
// process id, its environment and the thread's name for debuggers. Nothing here fails in a way
// a caller must handle: setting a name answers false when the system refused
// it (the thread's last error then holds the code, ErrorText.h).

#include <cstdint>
#include <optional>
#include <string>

namespace vorn::platform {

// The process id (getpid).
uint32_t currentProcessId();

// The value of an environment variable; nothing when it is not set (an empty
// value is a value).
std::optional<std::string> environmentVariable(const std::string& name);

// Names the calling thread. The system keeps 15 bytes and refuses longer
// names outright, so the name is cut to 15 bytes first.
bool setCurrentThreadName(const std::string& name);

// The processors the system reports (std::thread::hardware_concurrency), 1
// when it reports none.
unsigned processorCount();

// Lowers the calling thread below normal priority (nice +5 through
// setpriority on the thread). False when the system refused it.
bool lowerCurrentThreadPriority();

}  // namespace vorn::platform
