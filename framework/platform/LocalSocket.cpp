#include "framework/platform/LocalSocket.h"

#include "framework/platform/ErrorText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

constexpr uint32_t kErrorFilenameTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE

bool socketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        setLastError(kErrorFilenameTooLong);
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

int newSocket() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) setLastErrorFromErrno();
    return fd;
}

}  // namespace

std::string localSocketPath(const std::string& pipeName) {
    static const std::string prefix = "\\\\.\\pipe\\";
    std::string name = pipeName.compare(0, prefix.size(), prefix) == 0 ? pipeName.substr(prefix.size()) : pipeName;
    // A pipe name may hold backslashes; a file name may not hold slashes.
    for (char& c : name)
        if (c == '/') c = '\\';
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? runtime : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder + name;
}

int listenLocalSocket(const std::string& path) {
    sockaddr_un address;
    if (!socketAddress(path, address)) return -1;
    const int fd = newSocket();
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int err = errno;
        ::close(fd);
        setLastError(err == EADDRINUSE ? kErrorPipeBusy : winErrorFromErrno(err));
        return -1;
    }
    if (::listen(fd, 1) != 0) {
        setLastErrorFromErrno();
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

int acceptLocalSocket(int listener) {
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != EINTR) {
            setLastErrorFromErrno();
            return -1;
        }
    }
}

int connectLocalSocket(const std::string& path) {
    sockaddr_un address;
    if (!socketAddress(path, address)) return -1;
    const int fd = newSocket();
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        setLastErrorFromErrno();
        ::close(fd);
        return -1;
    }
    return fd;
}

bool shutdownReading(int fd) {
    if (::shutdown(fd, SHUT_RD) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

bool shutdownWriting(int fd) {
    if (::shutdown(fd, SHUT_WR) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

void removeLocalSocket(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace vorn::platform
