#include "framework/platform/NamedMutex.h"

#include "framework/platform/ErrorText.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

std::string runtimeFolder() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir && dir[0] == '/') return dir;
    return "/tmp";
}

int openLockFile(const std::string& name) {
    return ::open(namedMutexPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

std::string namedMutexPath(const std::string& name) { return runtimeFolder() + "/" + name + ".lock"; }

NamedMutex::NamedMutex(const std::string& name) {
    int fd = openLockFile(name);
    if (fd < 0) {
        setLastErrorFromErrno();
        return;
    }
    int rc;
    do rc = ::flock(fd, LOCK_SH);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        setLastErrorFromErrno();
        ::close(fd);
        return;
    }
    m_fd = fd;
}

NamedMutex::~NamedMutex() { close(); }

NamedMutex::NamedMutex(NamedMutex&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void NamedMutex::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool isNamedMutexHeld(const std::string& name) {
    int fd = ::open(namedMutexPath(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace vorn::platform
