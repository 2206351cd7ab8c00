#include "framework/platform/LocalSocket.h"

#include "framework/platform/ErrorText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
    // A full queue makes a non-blocking client's connect fail with EAGAIN
    // while the server is busy with the one before it.
    if (::listen(fd, SOMAXCONN) != 0) {
        setLastErrorFromErrno();
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

int acceptLocalSocket(int listener) { return acceptLocalSocket(listener, nullptr); }

int acceptLocalSocket(int listener, bool* outOfDescriptors) {
    if (outOfDescriptors) *outOfDescriptors = false;
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != EINTR) {
            if (outOfDescriptors) *outOfDescriptors = errno == EMFILE || errno == ENFILE;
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

namespace {

std::string parentFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Reads the queued notifications; false when the folder's own watch ended
// (the folder went), so that it is watched anew.
bool drainNotifications(int queue, int folderWatch) {
    bool folderKept = true;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(queue, buffer, sizeof buffer);
        if (n <= 0) return folderKept;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->wd == folderWatch && (event->mask & IN_IGNORED)) folderKept = false;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

}  // namespace

int connectLocalSocketWhenListening(const std::string& path, int timeoutMs, int stopFd, bool* stopped) {
    using Clock = std::chrono::steady_clock;
    if (stopped) *stopped = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const std::string folder = parentFolder(path);
    const int queue = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int folderWatch = -1;
    for (;;) {
        // Watched before each try, so a change between the try and the wait
        // still wakes the wait.
        if (queue >= 0 && folderWatch < 0) {
            folderWatch = ::inotify_add_watch(queue, folder.c_str(),
                                              IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF);
            // Until the folder is there, its parent tells when it comes.
            if (folderWatch < 0)
                ::inotify_add_watch(queue, parentFolder(folder).c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB);
        }
        const int fd = connectLocalSocket(path);
        if (fd >= 0) {
            if (queue >= 0) ::close(queue);
            return fd;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd waits[2] = {{queue, POLLIN, 0}, {stopFd, POLLIN, 0}};
        // Without notifications (none left for this user) the socket is
        // looked for again now and then.
        const int wait = queue >= 0 ? int(left) : int(std::min<long long>(left, 50));
        const int ready = ::poll(waits, stopFd >= 0 ? 2 : 1, wait);
        if (ready < 0 && errno != EINTR) break;
        if (stopFd >= 0 && waits[1].revents != 0) {
            if (stopped) *stopped = true;
            break;
        }
        if (queue >= 0 && (waits[0].revents & POLLIN) && !drainNotifications(queue, folderWatch)) folderWatch = -1;
    }
    if (queue >= 0) ::close(queue);
    return -1;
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

std::string privateSocketFolder(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        std::string folder = runtime;
        if (folder.back() != '/') folder += '/';
        return folder + name;
    }
    return "/tmp/" + name + "-" + std::to_string(::geteuid());
}

std::size_t localSocketPathLimit() { return sizeof(sockaddr_un::sun_path) - 1; }

std::string privateSocketPath(const std::string& name, const std::string& file) {
    const std::string folder = privateSocketFolder(name);
    const std::string path = folder + "/" + file;
    if (path.size() <= localSocketPathLimit()) return path;
    // A deep runtime folder: the socket goes to a folder of the user's in
    // /tmp named after that runtime folder, so that sessions with runtime
    // folders of their own still keep sockets of their own.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : folder) {
        hash ^= uint8_t(c);
        hash *= 0x100000001B3ull;
    }
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
    return "/tmp/" + name + "-" + std::to_string(::geteuid()) + "-" + digest + "/" + file;
}

std::string userNameOf(uint32_t uid) {
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::string();
}

bool checkPrivateFolder(const std::string& folder, uint32_t ownerUid, std::string& why) {
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) {
        why = "cannot examine " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        why = folder + " is a symbolic link";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = folder + " is not a folder";
        return false;
    }
    if (st.st_uid != ownerUid) {
        const std::string name = userNameOf(st.st_uid);
        why = folder + " belongs to another user (" + std::to_string(st.st_uid) + (name.empty() ? "" : ", " + name) +
              ")";
        return false;
    }
    if ((st.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        why = folder + " has mode " + mode + ", not 0700";
        return false;
    }
    return true;
}

bool pathAbsent(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool securePrivateFolder(const std::string& folder, uint32_t ownerUid, std::string& why) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "cannot create " + folder + ": " + std::strerror(errno);
        return false;
    }
    return checkPrivateFolder(folder, ownerUid, why);
}

int listenPrivateLocalSocket(const std::string& path) {
    // The umask is the process's: binding runs one at a time.
    static std::mutex umaskLock;
    std::lock_guard<std::mutex> lock(umaskLock);
    const mode_t old = ::umask(0177);
    const int fd = listenLocalSocket(path);
    ::umask(old);
    if (fd >= 0 && ::chmod(path.c_str(), 0600) != 0) {
        setLastErrorFromErrno();
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

bool localSocketPeerUid(int fd, uint32_t& uid) {
    struct ucred credentials;
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) {
        setLastErrorFromErrno();
        return false;
    }
    uid = credentials.uid;
    return true;
}

bool localSocketAnswers(const std::string& path) {
    const int fd = connectLocalSocket(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

int fileModeOf(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

}  // namespace vorn::platform

namespace vorn::platform {

bool sendAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::send(fd, bytes + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            setLastErrorFromErrno();
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

int64_t sendAvailable(int fd, const void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        setLastErrorFromErrno();
        return -1;
    }
}

bool waitSockets(std::vector<SocketWait>& sockets, int timeoutMs) {
    std::vector<pollfd> polls(sockets.size());
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        polls[i].fd = sockets[i].read || sockets[i].write || sockets[i].hangUp ? sockets[i].fd : -1;
        polls[i].events = short((sockets[i].read ? POLLIN : 0) | (sockets[i].write ? POLLOUT : 0));
        polls[i].revents = 0;
    }
    int result;
    do {
        result = ::poll(polls.data(), polls.size(), timeoutMs);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        setLastErrorFromErrno();
        return false;
    }
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        const short r = polls[i].revents;
        sockets[i].readable = sockets[i].read && (r & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
        sockets[i].writable = sockets[i].write && (r & (POLLOUT | POLLERR | POLLHUP)) != 0;
        // POLLHUP comes only once the peer has closed both ways (or gone).
        sockets[i].hungUp = sockets[i].hangUp && (r & (POLLHUP | POLLERR)) != 0;
    }
    return true;
}

int64_t receiveSome(int fd, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, size, 0);
        if (n >= 0) return n;
        if (errno != EINTR) {
            setLastErrorFromErrno();
            return -1;
        }
    }
}

void closeLocalSocket(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace vorn::platform
