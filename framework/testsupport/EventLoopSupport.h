#pragma once
// Runs a real wxWidgets event loop in tests until a condition holds, so that
// message delegates, timers and queued calls are handled as in the program.

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>

namespace vorn::testing_support {

// Runs the GUI thread's event loop until done() holds or the limit passes;
// returns whether it held. The limit is only a guard against a wait that
// never ends: it is generous, as a machine loaded to twice its cores takes
// seconds for what a quiet one does at once. A condition that held is not asked again: a
// condition that acts (clicks a row once it is there) would act twice, and
// two clicks on one place are a double click. The condition is looked at 2 ms after the last look
// ended, never at a fixed period: a condition that takes longer (a screen
// read on a loaded machine) would otherwise keep the timer always due, and
// GTK, which draws at a lower priority than timers, would never draw.
inline bool runLoopUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    wxEventLoop loop;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    class Watch : public wxTimer {
    public:
        Watch(wxEventLoop& loop, const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline)
            : m_loop(loop), m_done(done), m_deadline(deadline) {}
        void Notify() override {
            // A nested loop (a modal box) may be running: this one can only
            // end once control is back in it.
            if (wxEventLoopBase::GetActive() == &m_loop) {
                held = m_done();
                if (held || std::chrono::steady_clock::now() > m_deadline) {
                    m_loop.Exit();
                    return;
                }
            }
            StartOnce(2);
        }
        bool held = false;

    private:
        wxEventLoop& m_loop;
        const std::function<bool()>& m_done;
        std::chrono::steady_clock::time_point m_deadline;
    } watch(loop, done, deadline);
    watch.StartOnce(2);
    loop.Run();
    watch.Stop();
    return watch.held || done();
}

// Runs the GUI thread's event loop for the given time, so that queued work
// runs. Tests that wait for something use runLoopUntil instead.
inline void runLoopFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    runLoopUntil([end] { return std::chrono::steady_clock::now() >= end; }, time + std::chrono::seconds(1));
}

// Destroys a window as the program does, at the next idle time, and runs
// the loop until that time has come; false when it outlived the limit. A
// test that looks at what the window did on its way out waits so, never for
// a fixed time, which a loaded machine may not keep.
template <class Window>
bool destroyAndWait(Window* window, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    window->Destroy();
    return runLoopUntil([window] { return !wxTheApp->IsScheduledForDestruction(window); }, limit);
}

}  // namespace vorn::testing_support
