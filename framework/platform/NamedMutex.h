#pragma once
// Named mutexes that mark a running program for other programs. A named
// mutex is a lock file "<name>.lock" in $XDG_RUNTIME_DIR (or /tmp) on which
// every holder keeps a shared flock for as long as its handle lives, so any
// number of instances hold it together and the lock goes with the last
// holder, also when a holder dies. Another program tests for holders by
// asking for the lock exclusively without waiting.
//
// Errors: a failed open answers the invalid handle with the Windows code
// nearest to errno as the thread's last error (ErrorText.h).

#include <string>

namespace vorn::platform {

class NamedMutex {
public:
    NamedMutex() = default;
    // Opens (creating when missing) and holds the named mutex; check valid().
    explicit NamedMutex(const std::string& name);
    ~NamedMutex();
    NamedMutex(NamedMutex&& other) noexcept;
    NamedMutex& operator=(NamedMutex&& other) noexcept;
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool valid() const { return m_fd >= 0; }
    void close();

private:
    int m_fd = -1;
};

// The lock file behind a named mutex.
std::string namedMutexPath(const std::string& name);

// True while some process holds the named mutex.
bool isNamedMutexHeld(const std::string& name);

}  // namespace vorn::platform
