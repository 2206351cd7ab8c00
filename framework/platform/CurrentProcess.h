#pragma once
// The running process and the calling thread as the system knows them: the
// process id and the thread's name for debuggers. Nothing here fails in a way
// a caller must handle: setting a name answers false when the system refused
// it (the thread's last error then holds the code, ErrorText.h).

#include <cstdint>
#include <string>

namespace vorn::platform {

// The process id (getpid).
uint32_t currentProcessId();

// Names the calling thread. The system keeps 15 bytes and refuses longer
// names outright, so the name is cut to 15 bytes first.
bool setCurrentThreadName(const std::string& name);

}  // namespace vorn::platform
