#include "framework/platform/TerminationRequests.h"

#include "framework/platform/ErrorText.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

// Only write(2) is safe inside a signal handler: the signal number travels
// through a pipe to the thread that calls the handler.
int g_pipe[2] = {-1, -1};
std::mutex g_mutex;
TerminationHandler g_handler;
std::thread g_thread;
struct sigaction g_previousTerm, g_previousInt;

// Lock-free, so that the signal handler may count.
std::atomic<uint64_t> g_requests{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free);

void onSignal(int signal) {
    const int saved = errno;
    g_requests.fetch_add(1);
    unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void serve(int readEnd) {
    unsigned char byte;
    for (;;) {
        ssize_t n = ::read(readEnd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || byte == 0) return;  // 0: uninstall asked the thread to end
        TerminationHandler handler;
        {
            std::lock_guard lock(g_mutex);
            handler = g_handler;
        }
        if (handler) handler(byte);
    }
}

}  // namespace

bool installTerminationHandler(TerminationHandler handler) {
    std::lock_guard lock(g_mutex);
    g_handler = std::move(handler);
    if (g_pipe[0] >= 0) return true;
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
        setLastErrorFromErrno();
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    g_thread = std::thread(serve, g_pipe[0]);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &g_previousTerm);
    sigaction(SIGINT, &action, &g_previousInt);
    return true;
}

void uninstallTerminationHandler() {
    std::thread thread;
    {
        std::lock_guard lock(g_mutex);
        if (g_pipe[0] < 0) return;
        sigaction(SIGTERM, &g_previousTerm, nullptr);
        sigaction(SIGINT, &g_previousInt, nullptr);
        unsigned char stop = 0;
        [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &stop, 1);
        thread = std::move(g_thread);
        g_handler = nullptr;
    }
    if (thread.joinable()) thread.join();
    std::lock_guard lock(g_mutex);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

uint64_t terminationRequests() { return g_requests.load(); }

void noteTerminationRequest() { g_requests.fetch_add(1); }

}  // namespace vorn::platform
