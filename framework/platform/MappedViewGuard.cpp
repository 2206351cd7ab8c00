#include "framework/platform/MappedViewGuard.h"

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <mutex>

namespace vorn::platform {

namespace {

struct PageGuard {
    const uint8_t* start = nullptr;
    std::size_t length = 0;
    sigjmp_buf jump;
};
thread_local PageGuard* t_guard = nullptr;
struct sigaction g_previousBus;
std::once_flag g_installOnce;

bool inGuardedView(const PageGuard& guard, const void* address) {
    const auto* a = static_cast<const uint8_t*>(address);
    return a >= guard.start && a < guard.start + guard.length;
}

void onBusError(int signal, siginfo_t* info, void* context) {
    PageGuard* guard = t_guard;
    if (guard && inGuardedView(*guard, info->si_addr)) siglongjmp(guard->jump, 1);
    if (g_previousBus.sa_flags & SA_SIGINFO) {
        if (g_previousBus.sa_sigaction) {
            g_previousBus.sa_sigaction(signal, info, context);
            return;
        }
    } else if (g_previousBus.sa_handler != SIG_DFL && g_previousBus.sa_handler != SIG_IGN) {
        g_previousBus.sa_handler(signal);
        return;
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installBusHandler() {
    std::call_once(g_installOnce, [] {
        struct sigaction action {};
        action.sa_sigaction = &onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &g_previousBus);
    });
}

}  // namespace

bool runOverMappedView(const void* view, std::size_t length, void (*work)(void* context), void* context) {
    installBusHandler();
    PageGuard guard;
    guard.start = static_cast<const uint8_t*>(view);
    guard.length = length;
    PageGuard* outer = t_guard;
    // The mask is not saved: the handler runs with SA_NODEFER and no mask of
    // its own, so the jump out of it leaves the mask as it was here, and
    // saving it would cost a system call per guarded run (a compound file
    // guards every block it copies).
    if (sigsetjmp(guard.jump, 0) != 0) {
        t_guard = outer;
        return false;
    }
    t_guard = &guard;
    work(context);
    t_guard = outer;
    return true;
}

}  // namespace vorn::platform
