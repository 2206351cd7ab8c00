#pragma once
// Runs a real wxWidgets event loop in tests until a condition holds, so that
// message delegates, timers and queued calls are handled as in the program.

#include <wx/evtloop.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>

namespace vorn::testing_support {

// Runs the GUI thread's event loop until done() holds or the limit passes;
// returns done().
inline bool runLoopUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    wxEventLoop loop;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    class Watch : public wxTimer {
    public:
        Watch(wxEventLoop& loop, const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline)
            : m_loop(loop), m_done(done), m_deadline(deadline) {}
        void Notify() override {
            if (m_done() || std::chrono::steady_clock::now() > m_deadline) m_loop.Exit();
        }

    private:
        wxEventLoop& m_loop;
        const std::function<bool()>& m_done;
        std::chrono::steady_clock::time_point m_deadline;
    } watch(loop, done, deadline);
    watch.Start(2);
    loop.Run();
    watch.Stop();
    return done();
}

// Runs the GUI thread's event loop for the given time, so that queued work
// runs. Tests that wait for something use runLoopUntil instead.
inline void runLoopFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    runLoopUntil([end] { return std::chrono::steady_clock::now() >= end; }, time + std::chrono::seconds(1));
}

}  // namespace vorn::testing_support
