#include "framework/gui/shell/App.h"

#include <utility>

namespace vorn::gui::wx {

App::App() = default;

void App::callAfter(const Signal<>& signal) {
    std::lock_guard lock(m_queueLock);
    m_queue.emplace_back(signal);
    if (m_queuePending) return;
    m_queuePending = true;
    CallAfter(&App::runCallAfterQueue);
}

void App::runCallAfterQueue() {
    std::vector<SignalProxy<>> queue;
    {
        std::lock_guard lock(m_queueLock);
        queue.swap(m_queue);
        m_queuePending = false;
    }
    // A signal that queues again from here is raised on a later pass.
    for (const SignalProxy<>& raise : queue) raise();
}

}  // namespace vorn::gui::wx
