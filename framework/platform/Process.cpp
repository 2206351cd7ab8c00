#include "framework/platform/Process.h"

#include "framework/platform/ErrorText.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorn::platform {

bool createPipe(int& readEnd, int& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    readEnd = fds[0];
    writeEnd = fds[1];
    return true;
}

bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

void closeHandle(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

namespace {

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

}  // namespace

int spawnProcess(const SpawnOptions& options) {
    if (options.arguments.empty() || options.arguments.front().empty()) {
        setLastError(87);  // ERROR_INVALID_PARAMETER
        return kNoProcess;
    }
    SpawnSetup setup;
    int error = 0;
    const int standard[3] = {options.input, options.output, options.error};
    for (int target = 0; target < 3 && error == 0; ++target)
        if (standard[target] >= 0) error = posix_spawn_file_actions_adddup2(&setup.actions, standard[target], target);
    // Nothing else of ours reaches the child, whatever its close-on-exec flag.
    if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (error == 0 && !options.workingDirectory.empty())
        error = posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory.c_str());

    // The child starts with default signal handling and nothing blocked,
    // whatever the parent ignores or blocks.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newSession) flags |= POSIX_SPAWN_SETSID;
    if (error == 0) error = posix_spawnattr_setsigmask(&setup.attributes, &none);
    if (error == 0) error = posix_spawnattr_setsigdefault(&setup.attributes, &all);
    if (error == 0) error = posix_spawnattr_setflags(&setup.attributes, flags);

    std::vector<char*> argv;
    argv.reserve(options.arguments.size() + 1);
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (error == 0) error = ::posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    if (error != 0) {
        setLastError(winErrorFromErrno(error));
        return kNoProcess;
    }
    return pid;
}

int processExitHandle(int pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#endif
    (void)pid;
    setLastErrorFromErrno();
    return -1;
}

bool childHasEnded(int pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
    return info.si_pid == pid;
}

bool waitProcess(int pid, ProcessEnd& end) {
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result != pid) {
        setLastErrorFromErrno();
        return false;
    }
    end.signalled = WIFSIGNALED(status);
    end.code = end.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    return true;
}

bool requestTermination(int pid) {
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

bool killProcess(int pid) {
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

bool requestGroupTermination(int group) {
    if (group <= 1 || ::kill(-group, SIGTERM) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

bool killProcessGroup(int group) {
    if (group <= 1 || ::kill(-group, SIGKILL) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

bool processGroupRuns(int group) {
    if (group <= 1) return false;
    // EPERM: a member is there, though not ours to signal.
    if (::kill(-group, 0) != 0 && errno != EPERM) return false;
    // A member that has ended but is not reaped yet (an orphan whose new
    // parent does not reap) still counts for kill: /proc tells it apart.
    DIR* proc = ::opendir("/proc");
    if (!proc) return true;
    bool running = false;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        // "pid (name) state ppid pgrp ...": the name may hold anything but
        // ends at the last ')'.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        char state = 0;
        long parent = 0, processGroup = 0;
        if (!(fields >> state >> parent >> processGroup)) continue;
        if (processGroup == group && state != 'Z' && state != 'X') {
            running = true;
            break;
        }
    }
    ::closedir(proc);
    return running;
}

int64_t readAvailable(int fd, void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, count);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -2;
        setLastErrorFromErrno();
        return -1;
    }
}

bool waitReadable(const int* fds, bool* ready, std::size_t count, int timeoutMs) {
    std::vector<pollfd> polls(count);
    for (std::size_t i = 0; i < count; ++i) {
        polls[i].fd = fds[i];
        polls[i].events = POLLIN;
        polls[i].revents = 0;
        ready[i] = false;
    }
    int result;
    do {
        result = ::poll(polls.data(), polls.size(), timeoutMs);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        setLastErrorFromErrno();
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) ready[i] = fds[i] >= 0 && polls[i].revents != 0;
    return true;
}

}  // namespace vorn::platform
