#include "framework/services/threads/Thread.h"

#include "framework/core/Logger.h"
#include "framework/core/StaticRegistration.h"
#include "framework/platform/CrashReporter.h"
#include "framework/platform/CurrentProcess.h"
#include "framework/platform/LocalTime.h"

#include <exception>

namespace vorn {

namespace crash = platform::crashreporter;

// A fatal signal flushes the diagnostic log before the process goes.
CALVIX_REGISTER(crash::setFlushHook(&logging::flush));

Thread::~Thread() { stopAndJoin(); }

void Thread::start() {
    if (m_running.load())
        stopAndJoin();
    else
        join();
    m_running.store(true);
    m_thread = std::thread([this] { entry(); });
}

void Thread::stopAndJoin() {
    m_running.store(false);
    stopRequest();
    join();
}

void Thread::join() {
    if (m_thread.joinable()) m_thread.join();
    m_running.store(false);
}

void Thread::entry() {
    crash::installThread(0);
    if (!m_name.empty())
        setName(m_name);
    try {
        run();
    } catch (const std::exception& e) {
        if (logging::Logger::isInstalled()) {
            logging::error(String("Unhandled thread exception:") + String(e.what()));
            logging::flush();
        }
        crash::uninstallThread();
        throw;  // out of the thread: the runtime ends the process
    } catch (...) {  // rethrown out of the thread
        crash::uninstallThread();
        throw;
    }
    m_running.store(false);
    crash::uninstallThread();
}

void Thread::setName(const String& name) { platform::setCurrentThreadName(name.toAnsi()); }

timespec Thread::deadlineAfter(uint32_t ms) {
    const int64_t now = platform::nowUnixNanoseconds();
    timespec t{};
    t.tv_sec = static_cast<time_t>(now / 1000000000);
    t.tv_nsec = static_cast<long>(now % 1000000000);
    t.tv_sec += ms / 1000;
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (t.tv_nsec > 999999999L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

}  // namespace vorn
