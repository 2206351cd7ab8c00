#include "framework/platform/CrashReporter.h"

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>

namespace vorn::platform::crashreporter {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);

std::atomic<FlushHook> g_hook{nullptr};
std::atomic<bool> g_handling{false};
std::atomic<int> g_threadCount{0};
thread_local bool t_installed = false;

std::mutex g_installMutex;
bool g_installed = false;
struct sigaction g_previous[kSignalCount];
std::map<std::string, std::string> g_files;

void onFatalSignal(int signal) {
    // A second fault inside the hook must not run it again.
    if (!g_handling.exchange(true)) {
        if (FlushHook hook = g_hook.load()) hook();
    }
    // SA_RESETHAND restored the default action; SA_NODEFER lets it act now.
    std::raise(signal);
}

}  // namespace

void setFlushHook(FlushHook hook) { g_hook.store(hook); }

void install() {
    std::lock_guard lock(g_installMutex);
    if (g_installed) return;
    struct sigaction action = {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &action, &g_previous[i]);
    g_installed = true;
}

void uninstall() {
    std::lock_guard lock(g_installMutex);
    if (!g_installed) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

bool isInstalled() {
    std::lock_guard lock(g_installMutex);
    return g_installed;
}

void addFile(const std::string& name, const std::string& path) {
    std::lock_guard lock(g_installMutex);
    g_files[name] = path;
}

std::string attachedFile(const std::string& name) {
    std::lock_guard lock(g_installMutex);
    auto it = g_files.find(name);
    return it == g_files.end() ? std::string() : it->second;
}

void installThread(unsigned) {
    if (t_installed) return;
    t_installed = true;
    g_threadCount.fetch_add(1);
}

void uninstallThread() {
    if (!t_installed) return;
    t_installed = false;
    g_threadCount.fetch_sub(1);
}

bool isThreadInstalled() { return t_installed; }

int installedThreadCount() { return g_threadCount.load(); }

}  // namespace vorn::platform::crashreporter
