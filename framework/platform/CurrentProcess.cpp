#include "framework/platform/CurrentProcess.h"

#include "framework/platform/ErrorText.h"

#include <cstdlib>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vorn::platform {

uint32_t currentProcessId() { return static_cast<uint32_t>(::getpid()); }

std::optional<std::string> environmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

bool setCurrentThreadName(const std::string& name) {
    const std::string cut = name.size() > 15 ? name.substr(0, 15) : name;
    const int rc = ::pthread_setname_np(::pthread_self(), cut.c_str());
    if (rc == 0) return true;
    setLastError(winErrorFromErrno(rc));
    return false;
}

unsigned processorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

bool lowerCurrentThreadPriority() {
    // On Linux a thread id names one thread to setpriority.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    const int now = ::getpriority(PRIO_PROCESS, tid);
    if (now >= 5) return true;
    return ::setpriority(PRIO_PROCESS, tid, 5) == 0;
}

}  // namespace vorn::platform
