// Runs one test program on an X server and in folders of its own.
//
//   gui_test_launcher [--screen WxHxD] [--no-leak-check] [--no-display] [--] program [args...]
//
// Starts Xvfb on a display it picks itself (-displayfd), with a fresh
// authorisation cookie, gives the program a temporary HOME, XDG folders and
// TMPDIR of its own, runs it, then ends the server and removes the folders.
// With --no-display the program gets the folders and no X server: test
// programs without windows run through it too, so that no test meets the
// files, sockets or settings another leaves in the user's folders or /tmp. The status
// is the program's (128 + signal when a signal ended it); a server that
// cannot start is a failure with a message of its own, status 125, and never
// a hang.
//
// Tests that take the keyboard focus, keep a popup open or read the screen
// back then never disturb each other, so every GUI test can run beside the
// rest. The server is "Xvfb" from the PATH unless CALVIX_XVFB names another;
// CALVIX_XVFB_TIMEOUT (seconds, default 30) bounds the wait for it.
//
// CALVIX_WINDOW_MANAGER names a window manager ("openbox") to run on the
// server first: the program starts once the manager has announced itself on
// the root window, so that focus, stacking and placement are the manager's,
// as on a user's desktop.
//
// CALVIX_TEST_STACK_AFTER (seconds) bounds a program's run: one still
// running after it gets a stack of each of its threads printed on the
// launcher's standard error (gdb's "thread apply all bt"), once, and runs
// on; what ends it stays the caller's time-out. A test that outlives every
// wait of its own is stuck, and the stacks say where.

#include "tools/guitest/LeadingOptions.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kServerFailed = 125;
const char* const kName = "gui_test_launcher";

volatile sig_atomic_t g_signal = 0;
pid_t g_child = -1;

void onSignal(int signal) {
    g_signal = signal;
    if (g_child > 0) ::kill(g_child, signal);
}

int fail(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kName, text.c_str());
    return kServerFailed;
}

std::string errorText(int error) { return std::strerror(error); }

// A cookie from the kernel's random source, in an authority file whose one
// entry fits any display number of any host (family FamilyWild, empty
// number): the server reads it with -auth, the program through XAUTHORITY.
bool writeAuthority(const std::string& path, std::string& problem) {
    unsigned char cookie[16];
    std::ifstream random("/dev/urandom", std::ios::binary);
    if (!random.read(reinterpret_cast<char*>(cookie), sizeof cookie)) {
        problem = "cannot read /dev/urandom";
        return false;
    }
    std::string entry;
    auto field = [&](const void* data, std::size_t size) {
        entry += static_cast<char>((size >> 8) & 0xFF);
        entry += static_cast<char>(size & 0xFF);
        entry.append(static_cast<const char*>(data), size);
    };
    entry += '\xFF';
    entry += '\xFF';  // FamilyWild
    field("", 0);     // address
    field("", 0);     // display number
    static const char kScheme[] = "MIT-MAGIC-COOKIE-1";
    field(kScheme, sizeof kScheme - 1);
    field(cookie, sizeof cookie);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        problem = "cannot create " + path + ": " + errorText(errno);
        return false;
    }
    const bool written = ::write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
    ::close(fd);
    if (!written) problem = "cannot write " + path;
    return written;
}

// Reads the display number Xvfb writes, a line on the pipe, until the
// server dies or the time runs out.
bool readDisplay(int fd, pid_t server, int timeoutSeconds, std::string& display, std::string& problem) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    std::string text;
    for (;;) {
        if (const auto end = text.find('\n'); end != std::string::npos) {
            display = ":" + text.substr(0, end);
            return end > 0;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            problem = "the X server wrote no display number within " + std::to_string(timeoutSeconds) + " s";
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 200)));
        if (ready < 0 && errno != EINTR) {
            problem = "waiting for the X server: " + errorText(errno);
            return false;
        }
        if (g_signal) {
            problem = "stopped by signal " + std::to_string(g_signal) + " while the X server started";
            return false;
        }
        if (ready > 0) {
            char buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) {
                int status = 0;
                problem = ::waitpid(server, &status, 0) == server && WIFEXITED(status)
                              ? "the X server ended with status " + std::to_string(WEXITSTATUS(status)) +
                                    " before it took a display"
                              : "the X server ended before it took a display";
                return false;
            }
        }
    }
}

pid_t startServer(const std::string& program, const std::string& screen, const std::string& authority,
                  int displayPipe, const std::string& logPath) {
    const pid_t pid = ::fork();
    if (pid > 0) ::setpgid(pid, pid);  // as the child does: whichever runs first
    if (pid != 0) return pid;
    // The server goes with the launcher, however the launcher ends; a group
    // of its own lets a wrapper script be ended with whatever it started.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::setpgid(0, 0);
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
    }
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    const std::string fd = std::to_string(displayPipe);
    std::vector<const char*> argv = {program.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                                     "-nolisten", "tcp", "-auth", authority.c_str(), "-noreset", nullptr};
    ::execvp(argv[0], const_cast<char* const*>(argv.data()));
    std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    ::_exit(127);
}

std::string tail(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > 2000) text = "..." + text.substr(text.size() - 2000);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

void stopServer(pid_t server) {
    if (server <= 0) return;
    ::kill(-server, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(server, nullptr, WNOHANG) == server) return;
        ::usleep(20000);
    }
    ::kill(-server, SIGKILL);
    ::waitpid(server, nullptr, 0);
}

pid_t startWindowManager(const std::string& program, const std::string& logPath) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
    }
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    ::execlp(program.c_str(), program.c_str(), "--sm-disable", static_cast<char*>(nullptr));
    std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    ::_exit(127);
}

// A manager has taken the display once the root window names its check
// window (the EWMH announcement), which it sets after it has selected the
// root window's redirect events.
bool waitForWindowManager(pid_t& manager, int timeoutSeconds, std::string& problem) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        problem = "cannot open the display for the window manager's check";
        return false;
    }
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool ready = false;
    while (!ready) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &items, &after, &data) == Success &&
            data) {
            ready = items == 1;
            XFree(data);
        }
        if (ready) break;
        if (::waitpid(manager, nullptr, WNOHANG) == manager) {
            manager = -1;
            problem = "the window manager ended before it took the display";
            break;
        }
        if (std::chrono::steady_clock::now() > deadline || g_signal) {
            problem = "the window manager did not take the display within " + std::to_string(timeoutSeconds) + " s";
            break;
        }
        ::usleep(20000);
    }
    XCloseDisplay(display);
    return ready;
}

void stopWindowManager(pid_t manager) {
    if (manager <= 0) return;
    ::kill(manager, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(manager, nullptr, WNOHANG) == manager) return;
        ::usleep(20000);
    }
    ::kill(manager, SIGKILL);
    ::waitpid(manager, nullptr, 0);
}

// CALVIX_TEST_STACK_AFTER in seconds; 0 when unset or not a number above 0.
int stackBound() {
    const char* text = std::getenv("CALVIX_TEST_STACK_AFTER");
    return text ? std::max(0, std::atoi(text)) : 0;
}

// Whether the process ends within the time, without reaping it: a poll on
// its pidfd, which wakes as it ends. A process that is no longer there has
// ended.
bool endsWithin(pid_t pid, std::chrono::milliseconds timeout) {
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;
    const auto end = std::chrono::steady_clock::now() + timeout;
    bool ended = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::max<long long>(0, left.count())));
        if (ready > 0) ended = true;
        if (ready >= 0 || errno != EINTR) break;
    }
    ::close(fd);
    return ended;
}

// Prints a stack of each thread of the process on standard error through
// gdb, which gets at most a minute: a debugger that cannot attach or hangs
// costs the run nothing more.
void printStacks(pid_t pid, const char* program) {
    std::fprintf(stderr, "%s: %s (pid %d) still runs after %d s; the stacks of its threads:\n", kName, program,
                 int(pid), stackBound());
    std::fflush(stderr);
    const pid_t debugger = ::fork();
    if (debugger == 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        const std::string target = std::to_string(pid);
        ::execlp("gdb", "gdb", "-batch", "-nx", "-p", target.c_str(), "-ex", "thread apply all bt", nullptr);
        std::fprintf(stderr, "%s: cannot run gdb: %s\n", kName, std::strerror(errno));
        ::_exit(127);
    }
    if (debugger < 0) {
        std::fprintf(stderr, "%s: cannot run gdb: %s\n", kName, std::strerror(errno));
        return;
    }
    if (!endsWithin(debugger, std::chrono::seconds(60))) {
        ::kill(debugger, SIGKILL);
        std::fprintf(stderr, "%s: gdb took more than 60 s and was stopped\n", kName);
    }
    while (::waitpid(debugger, nullptr, 0) < 0 && errno == EINTR) {
    }
    std::fflush(stderr);
}

// Waits for the child, printing its threads' stacks once it has run for
// bound seconds. False when there is no bound (the plain wait is the
// caller's) or the wait failed.
bool waitOrPrintStacks(pid_t child, int bound, const char* program, int& status) {
    if (bound <= 0) return false;
    if (!endsWithin(child, std::chrono::seconds(bound))) printStacks(child, program);
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, 0);
        if (ended == child) return true;
        if (ended < 0 && errno != EINTR) return false;
    }
}

int usage() {
    std::fprintf(stderr, "usage: %s [--screen WxHxD] [--no-leak-check] [--no-display] [--] program [args...]\n", kName);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const guitest::LeadingOptions options = guitest::parseLeadingOptions(argc, argv, {"--screen"}, {"--no-leak-check", "--no-display"});
    if (!options.program) return usage();
    const int first = options.program;
    const std::string screen = options.values.count("--screen") ? options.values.at("--screen") : "1280x1024x24";
    const bool noLeakCheck = options.flags.count("--no-leak-check") > 0;
    const bool noDisplay = options.flags.count("--no-display") > 0;

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);

    // The folder is short whatever the caller's TMPDIR: socket paths under
    // it (the runtime folder's) must fit the 107 bytes a local socket's
    // path has, so a long TMPDIR gives way to /tmp.
    constexpr std::size_t kLongestBase = 48;
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    if (error || base.string().size() > kLongestBase) base = "/tmp";
    std::string pattern = base.string() + "/calvix-gui-XXXXXX";
    if (!::mkdtemp(pattern.data())) return fail("cannot make a temporary folder: " + errorText(errno));
    const std::string root = pattern;
    struct Cleanup {
        std::string root;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    } cleanup{root};

    // The program's own folders: settings, caches, runtime and temporary
    // files of one test never meet another's, nor another program's of the
    // same user.
    const std::string home = root + "/home";
    const std::string runtime = root + "/runtime";
    const std::string temporary = root + "/tmp";
    for (const std::string& folder : {home, home + "/.config", home + "/.cache", home + "/.local/share",
                                      home + "/.local/state", runtime, temporary}) {
        std::filesystem::create_directories(folder, error);
        if (error) return fail("cannot make " + folder + ": " + error.message());
    }
    ::chmod(runtime.c_str(), 0700);
    ::chmod(temporary.c_str(), 0700);

    std::string problem;
    int timeout = 30;
    if (const char* t = std::getenv("CALVIX_XVFB_TIMEOUT"); t && std::atoi(t) > 0) timeout = std::atoi(t);
    pid_t serverPid = -1;
    if (noDisplay) {
        ::unsetenv("DISPLAY");
        ::unsetenv("XAUTHORITY");
    } else {
        const std::string authority = root + "/Xauthority";
        if (!writeAuthority(authority, problem)) return fail(problem);

        const char* server = std::getenv("CALVIX_XVFB");
        const std::string serverProgram = server && *server ? server : "Xvfb";

        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return fail("cannot make a pipe: " + errorText(errno));
        ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
        const std::string serverLog = root + "/xserver.log";
        serverPid = startServer(serverProgram, screen, authority, pipeFds[1], serverLog);
        ::close(pipeFds[1]);
        if (serverPid < 0) return fail("cannot start the X server: " + errorText(errno));
        std::string display;
        const bool started = readDisplay(pipeFds[0], serverPid, timeout, display, problem);
        ::close(pipeFds[0]);
        if (!started) {
            stopServer(serverPid);
            const std::string log = tail(serverLog);
            return fail(serverProgram + " did not start: " + problem + (log.empty() ? "" : "\n" + log));
        }
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("XAUTHORITY", authority.c_str(), 1);
        // The launcher's own tests check that the server ends with the
        // program: the display number alone cannot tell, since another
        // launcher may take it the moment it is free.
        ::setenv("CALVIX_XVFB_PID", std::to_string(serverPid).c_str(), 1);
    }
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("TMPDIR", temporary.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // Nothing answers on the accessibility bus here; asking only costs time.
    ::setenv("NO_AT_BRIDGE", "1", 0);
    if (noLeakCheck) {
        // The toolkit's own allocations outlive the programs that open windows.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string options = asan && *asan ? std::string(asan) + ":detect_leaks=0" : "detect_leaks=0";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
    if (const char* asan = std::getenv("ASAN_OPTIONS");
        !noDisplay && asan && std::string_view(asan).find("strict_string_checks=1") != std::string_view::npos) {
        // The toolkit reads its theme's style sheets with string calls that
        // the strict check measures to the end of the sheet, each one: a
        // second of every program's start. Programs without a display keep it.
        ::setenv("ASAN_OPTIONS", (std::string(asan) + ":strict_string_checks=0").c_str(), 1);
    }

    pid_t manager = -1;
    if (const char* wm = std::getenv("CALVIX_WINDOW_MANAGER"); !noDisplay && wm && *wm) {
        const std::string managerLog = root + "/window-manager.log";
        manager = startWindowManager(wm, managerLog);
        if (manager < 0) {
            stopServer(serverPid);
            return fail(std::string("cannot start the window manager ") + wm + ": " + errorText(errno));
        }
        if (!waitForWindowManager(manager, timeout, problem)) {
            stopWindowManager(manager);
            stopServer(serverPid);
            const std::string log = tail(managerLog);
            return fail(std::string(wm) + ": " + problem + (log.empty() ? "" : "\n" + log));
        }
    }

    g_child = ::fork();
    if (g_child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The launcher's gdb is no ancestor of the program: where only those
        // may trace, the program lets it.
        if (stackBound() > 0) ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
        ::execvp(argv[first], argv + first);
        std::fprintf(stderr, "%s: cannot start %s: %s\n", kName, argv[first], std::strerror(errno));
        ::_exit(127);
    }
    if (g_child < 0) {
        stopWindowManager(manager);
        stopServer(serverPid);
        return fail("cannot start " + std::string(argv[first]) + ": " + errorText(errno));
    }
    int status = 0;
    if (!waitOrPrintStacks(g_child, stackBound(), argv[first], status)) {
        while (::waitpid(g_child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    stopWindowManager(manager);
    stopServer(serverPid);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "%s: %s ended by signal %d\n", kName, argv[first], WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return 1;
}
