// Asynchronous scripts under Xvfb with the real toolkit and V8: a script
// that loops shows "Running script..." while a timer-driven window goes on
// repainting, the window's Cancel clicked as a user would ends the script
// with no error, and sleep returns after its time with timers firing
// meanwhile.
#include "app/base/scripting/AsyncScript.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/gui/scripting/AsyncScriptCancelDialog.h"

#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>

namespace {

using jscript::AsyncScript;
using vorn::String;
using vorn::testing_support::runLoopUntil;

// A window that paints itself red or blue, swapping on every tick of its
// timer, as a live display of the program would.
class BlinkingFrame : public wxFrame {
public:
    // Both handlers are bound before the frame is shown and the timer started, so the first paint
    // and the first tick are counted too. The timer fires every 20 ms.
    BlinkingFrame() : wxFrame(nullptr, wxID_ANY, wxT("blinking"), wxPoint(20, 20), wxSize(160, 120)) {
        m_panel = new wxPanel(this);
        m_panel->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(m_panel);
            dc.SetBrush(wxBrush(m_red ? *wxRED : *wxBLUE));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(wxPoint(0, 0), m_panel->GetClientSize());
            ++paints;
        });
        // Refresh only marks the panel as stale; the paint comes later from the event loop. So
        // ticks and paints rise separately, and several ticks can end in one paint. The hook runs
        // last and sees the new tick count.
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            ++ticks;
            m_red = !m_red;
            m_panel->Refresh();
            if (onTick) onTick();
        });
        Show();
        m_timer.Start(20);
    }
    // Stopped before the members go, so that no tick reaches a handler using a frame that is being
    // torn down.
    ~BlinkingFrame() override { m_timer.Stop(); }
    wxPanel* panel() const { return m_panel; }

    int paints = 0;
    int ticks = 0;
    std::function<void()> onTick;

private:
    wxPanel* m_panel = nullptr;
    wxTimer m_timer;
    bool m_red = false;
};

class AsyncScriptWindow : public ::testing::Test {
protected:
    void SetUp() override {
        jscript::setContextMaker(jscript::applicationContextMaker());
        jscript::takePendingScriptErrors();
        jscript::installAsyncScriptPauseHost();
        frame = new BlinkingFrame;
        // Waits for a real paint as well as visibility, so a test that samples the panel's pixels
        // finds the frame's own colour there.
        ASSERT_TRUE(runLoopUntil([this] { return frame->IsShownOnScreen() && frame->paints > 0; }));
    }
    void TearDown() override {
        // The hook captures locals of the test body by reference, and those are gone by now. It is
        // cleared first because the timer can still tick while the frame waits to be destroyed.
        frame->onTick = nullptr;
        vorn::testing_support::destroyAndWait(frame);
        jscript::setAsyncScriptPauseHost({});
        jscript::takePendingScriptErrors();
    }
    // Posts the script and runs the loop until it has finished.
    int postAndWait(AsyncScript& script, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        // -1 means not finished yet and is also what a run past the limit returns. The signal is
        // connected before the script is posted, so that its end cannot be missed.
        int code = -1;
        vorn::SignalConnection connection =
            script.finished.connect([&code](int finished, const vorn::Variant&) { code = finished; });
        script.post();
        runLoopUntil([&code] { return code != -1; }, limit);
        return code;
    }

    BlinkingFrame* frame = nullptr;
};

TEST_F(AsyncScriptWindow, ALoopingScriptShowsItsWindowWhileTheProgramRepaintsAndCancelEndsIt) {
    AsyncScript script;
    script.setSource(String(L"while (true) {}"));
    // The steps advance one at a time, on ticks of the frame's timer: see the cancel window, see
    // the other window repaint, move the mouse, click. A step whose condition does not hold yet
    // returns and is tried again on the next tick, 20 ms later.
    enum Step { WaitWindow, WaitRepaint, Clicking, Clicked } step = WaitWindow;
    const auto posted = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration untilWindow{};
    wxColour first, second;
    int paintsAtWindow = 0;
    wxPoint target;
    wxUIActionSimulator mouse;
    // The frame's timer fires during the script's pauses: the test acts there.
    frame->onTick = [&] {
        AsyncScriptCancelDialog* window = AsyncScriptCancelDialog::of(script);
        // A run whose window never works out still ends, and fails below.
        if (std::chrono::steady_clock::now() - posted > std::chrono::seconds(10)) script.requestCancel();
        switch (step) {
        case WaitWindow:
            if (!window || !window->IsShownOnScreen()) return;
            untilWindow = std::chrono::steady_clock::now() - posted;
            paintsAtWindow = frame->paints;
            first = vorn::testing_support::ScreenPixels(frame->panel()).centre();
            step = WaitRepaint;
            return;
        case WaitRepaint: {
            // Three more paints show that painting goes on, but not that the colour differs: two
            // swaps between samples give the same colour again. The comparison below therefore
            // waits for a tick on which it has changed.
            if (frame->paints < paintsAtWindow + 3) return;
            wxColour now = vorn::testing_support::ScreenPixels(frame->panel()).centre();
            if (now == first) return;
            second = now;
            target = window->cancelButton()->GetScreenRect().GetPosition() +
                     wxPoint(window->cancelButton()->GetSize().x / 2, window->cancelButton()->GetSize().y / 2);
            // Move and click are split over two ticks. The click waits until the pointer is
            // reported at the target, the centre of the button; sent at once, it could land where
            // the pointer was before.
            mouse.MouseMove(target);
            step = Clicking;
            return;
        }
        case Clicking:
            if (wxGetMousePosition() != target) return;
            mouse.MouseClick();
            step = Clicked;
            return;
        case Clicked:
            return;
        }
    };
    // The source loops forever, so the run can end only by a cancel. The hook requests one itself
    // after 10 seconds, inside the 15 second limit of the wait; the next check tells that case
    // from a real click.
    EXPECT_EQ(postAndWait(script), AsyncScript::Cancelled);
    EXPECT_EQ(step, Clicked);
    // The window must not flash up for a short script, hence a lower bound of 80 ms, and must not
    // keep the user waiting, hence an upper one of 1500 ms.
    EXPECT_GE(untilWindow, std::chrono::milliseconds(80));
    EXPECT_LT(untilWindow, std::chrono::milliseconds(1500));
    EXPECT_TRUE(first.IsOk() && second.IsOk());
    EXPECT_NE(first, second) << "the other window repainted while the script ran";
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty()) << "a cancel is no error";
    // The window may outlast the finished signal a little, so its end is waited for in the event
    // loop rather than checked at once.
    EXPECT_TRUE(runLoopUntil([&script] { return AsyncScriptCancelDialog::of(script) == nullptr; }));
}

TEST_F(AsyncScriptWindow, SleepReturnsAfterItsTimeWithTheProgramRunning) {
    AsyncScript script;
    script.setSource(String(L"sleep(1000); 'woke'"));
    const auto posted = std::chrono::steady_clock::now();
    const int ticksBefore = frame->ticks;
    int ticksWhenFinished = -1;
    // The count is taken in the signal itself, so ticks that arrive after the script has ended are
    // not credited to the sleep.
    vorn::SignalConnection connection =
        script.finished.connect([&](int, const vorn::Variant&) { ticksWhenFinished = frame->ticks; });
    EXPECT_EQ(postAndWait(script), AsyncScript::Success);
    EXPECT_GE(std::chrono::steady_clock::now() - posted, std::chrono::milliseconds(1000));
    // At 20 ms a tick, one second has room for about 50. Asking for more than 5 proves that timers
    // ran and still passes on a slow machine.
    EXPECT_GT(ticksWhenFinished, ticksBefore + 5) << "timers fired during the sleep";
}

}  // namespace
