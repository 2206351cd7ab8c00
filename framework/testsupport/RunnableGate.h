#pragma once
// A runnable that holds the thread running it until the test opens the
// gate: what is queued behind it waits, so a test can act while the worker
// is known to be busy.

#include "framework/services/threads/RunnableThread.h"

#include <condition_variable>
#include <mutex>

namespace vorn::testing_support {

class RunnableGate : public vorn::Runnable {
public:
    void run() override {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_open; });
    }
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_open = false;
};

}  // namespace vorn::testing_support
