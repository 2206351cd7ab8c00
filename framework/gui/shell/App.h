#pragma once
// The application object's base: the GUI toolkit's application with the
// call-after queue, the hand-off of parameterless signals from any thread to
// the GUI thread, independent of the message delegate server.

#include "framework/core/Signal.h"

#include <wx/app.h>

#include <mutex>
#include <vector>

namespace vorn::gui::wx {

class App : public wxApp {
public:
    App();

    // Queues the signal to be raised on the GUI thread, if it still exists
    // then; queued signals are raised in queue order. Any thread. A burst
    // of calls costs one toolkit event.
    void callAfter(const Signal<>& signal);

private:
    void runCallAfterQueue();

    std::mutex m_queueLock;
    std::vector<SignalProxy<>> m_queue;
    bool m_queuePending = false;
};

}  // namespace vorn::gui::wx
