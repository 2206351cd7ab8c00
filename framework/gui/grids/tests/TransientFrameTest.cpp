/*
 * Drives a transient frame through its event filter, through the application's FilterEvent and, in
 * the last test, with simulated pointer input. A Probe replaces the protected hooks with fixed
 * answers and counters, so a returned number tells which hook was asked, or that the frame decided
 * by itself. The fixture keeps the probe in a guarded pointer because a test may have it deleted,
 * and counts the emissions of closed. Top-level windows are deleted late, so the clean-up runs the
 * event loop for a moment after Destroy().
 */
#include "framework/gui/grids/TransientFrame.h"

#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PointerFocus.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Answers fixed values from the hooks and counts their calls.
class Probe : public TransientFrame {
public:
    explicit Probe(wxWindow* parent) : TransientFrame(parent, wxBORDER_SIMPLE | wxFRAME_TOOL_WINDOW) {}
    int mouseCalls = 0;
    int keyDownCalls = 0;
    int keyUpCalls = 0;

protected:
    // The comma operator counts the call and then yields the answer. The three hooks answer 0, 1
    // and -1, so a test can see that the filter passes on the hook's own result. In wxWidgets, -1
    // lets an event go on, 0 ignores it and 1 marks it as processed.
    int filterMouseEvent(wxMouseEvent&) override { return ++mouseCalls, 0; }
    int filterKeyDown(wxKeyEvent&) override { return ++keyDownCalls, 1; }
    int filterKeyUp(wxKeyEvent&) override { return ++keyUpCalls, -1; }
};

struct TransientFrameTest : ::testing::Test {
    TransientFrameTest() {
        owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(400, 300));
        owner->Show();
        frame = new Probe(owner);
        frame->SetSize(500, 400, 100, 80);
        // Counts on the fixture, so the fixture has to outlive the frame; the destructor destroys
        // the frame while closedCount still exists.
        frame->closed.connect([this](TransientFrame*) { ++closedCount; });
    }
    ~TransientFrameTest() override {
        // DestroyOnClose has already had the frame deleted by now, and the guarded pointer is
        // empty then. The frame goes before the owner it is a child of.
        if (frame.get()) frame->Destroy();
        owner->Destroy();
        runLoopFor(std::chrono::milliseconds(10));
    }
    // A mouse event of the owner frame at a point given in screen pixels.
    wxMouseEvent mouseAt(wxEventType type, const wxPoint& screen) {
        // The filter sees events meant for other windows, with positions relative to those
        // windows. The screen point is therefore converted to the owner's client area, and may lie
        // far outside it, as the probe at (500, 400) does for an owner of 400 by 300.
        wxMouseEvent event(type);
        event.SetEventObject(owner);
        const wxPoint client = owner->ScreenToClient(screen);
        event.m_x = client.x;
        event.m_y = client.y;
        return event;
    }
    wxFrame* owner;
    GuardedPtr<Probe> frame;
    int closedCount = 0;
};

TEST_F(TransientFrameTest, ListensWhileShownAndSaysWhenItCloses) {
    EXPECT_FALSE(frame->listening());
    frame->Show();
    EXPECT_TRUE(frame->listening());
    frame->Hide();
    EXPECT_FALSE(frame->listening());
    EXPECT_EQ(closedCount, 1);
    frame->Hide();  // already hidden: nothing more
    EXPECT_EQ(closedCount, 1);
    // The application asks it through its listener list while shown.
    frame->Show();
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    // Escape is sent through the application rather than straight to filterEvent, which shows that
    // a shown frame is really registered there. The frame answers 1 and hides, without passing the
    // key on.
    escape.m_keyCode = WXK_ESCAPE;
    EXPECT_EQ(App::instance().FilterEvent(escape), 1);
    EXPECT_FALSE(frame->IsShown());
    EXPECT_GE(closedCount, 2);
}

TEST_F(TransientFrameTest, ClicksOutsideCloseMovesDoNot) {
    frame->Show();
    const wxPoint inside = frame->GetScreenRect().GetTopLeft() + wxPoint(10, 10);
    const wxPoint outside(10, 10);
    struct Case {
        wxEventType type;
        wxPoint at;
        int result;
        bool staysShown;
        int mouseCalls;
    } cases[] = {
        {wxEVT_MOTION, outside, 0, true, 1},
        {wxEVT_LEFT_UP, outside, 0, true, 2},
        {wxEVT_LEFT_DOWN, inside, 0, true, 3},
        {wxEVT_RIGHT_DCLICK, inside, 0, true, 4},
        {wxEVT_LEFT_DOWN, outside, -1, false, 4},
    };
    // The cases share one shown frame and build on each other: mouseCalls is a running total, and
    // the case that closes the frame has to stay last. Its total remains 4 because a press outside
    // closes the frame without asking the mouse hook.
    for (const Case& c : cases) {
        wxMouseEvent event = mouseAt(c.type, c.at);
        EXPECT_EQ(frame->filterEvent(event), c.result);
        EXPECT_EQ(frame->IsShown(), c.staysShown);
        EXPECT_EQ(frame->mouseCalls, c.mouseCalls);
    }
    EXPECT_FALSE(frame->listening());
}

TEST_F(TransientFrameTest, KeysActivationAndCapture) {
    frame->Show();
    wxKeyEvent other(wxEVT_KEY_DOWN);
    other.m_keyCode = 'A';
    // 'A' does not close the frame, so the answer is the one from the key-down hook, 1. The key-up
    // below brings back that hook's -1.
    EXPECT_EQ(frame->filterEvent(other), 1);
    wxKeyEvent up(wxEVT_KEY_UP);
    EXPECT_EQ(frame->filterEvent(up), -1);
    EXPECT_EQ(frame->keyDownCalls, 1);
    EXPECT_EQ(frame->keyUpCalls, 1);

    // A capture change that names the frame itself must not close it; the same event from the
    // owner, sent next, does.
    wxMouseCaptureChangedEvent ownCapture(frame->GetId(), nullptr);
    ownCapture.SetEventObject(frame.get());
    frame->filterEvent(ownCapture);
    EXPECT_TRUE(frame->IsShown());
    wxMouseCaptureChangedEvent otherCapture(owner->GetId(), nullptr);
    otherCapture.SetEventObject(owner);
    frame->filterEvent(otherCapture);
    EXPECT_FALSE(frame->IsShown());

    frame->Show();
    // Activation of the application leaves the frame open, and deactivation closes it.
    wxActivateEvent active(wxEVT_ACTIVATE_APP, true);
    frame->filterEvent(active);
    EXPECT_TRUE(frame->IsShown());
    wxActivateEvent inactive(wxEVT_ACTIVATE_APP, false);
    frame->filterEvent(inactive);
    EXPECT_FALSE(frame->IsShown());
    // Hidden, it lets everything pass.
    EXPECT_EQ(frame->filterEvent(other), -1);
}

TEST_F(TransientFrameTest, DestroyOnClose) {
    frame->setDestroyOnClose();
    frame->Show();
    frame->dismiss();
    // Top-level windows are deleted when the application is idle.
    EXPECT_TRUE(runLoopUntil([this] {
        wxTheApp->ProcessIdle();
        return !frame.isAlive();
    }));
    EXPECT_GE(closedCount, 1);
}

// Real clicks through the X server. GTK
// neither focuses the frame when it maps nor when it is clicked, so the
// field keeps the focus and its frame stays the active one.
TEST(TransientFrameInput, ShowingAndClickingLeaveTheFocusWhereItWas) {
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(40, 40), wxSize(400, 200));
    auto* field = new wxTextCtrl(owner, wxID_ANY, "", wxPoint(10, 10), wxSize(150, 28));
    owner->Show();
    owner->Raise();
    field->SetFocus();
    // The later checks compare against this state, so the test stops here if the field never gets
    // the focus. The long limit allows for a slow window manager.
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == field && owner->IsActive(); }, std::chrono::seconds(30)));
    GuardedPtr<Probe> frame(new Probe(owner));
    // Placed 20 pixels to the right of the owner, so that the two do not overlap and a click in
    // the middle of the frame cannot hit the owner.
    frame->SetSize(owner->GetScreenRect().GetRight() + 20, 60, 120, 80);
    for (bool withoutActivating : {false, true}) {
        SCOPED_TRACE(withoutActivating ? "ShowWithoutActivating" : "Show");
        if (withoutActivating)
            frame->ShowWithoutActivating();
        else
            frame->Show();
        EXPECT_TRUE(frame->listening());
        ASSERT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen(); }, std::chrono::seconds(30)));
        // Leaves time for a focus change to arrive; checked at once, the focus would look
        // unchanged even if it were about to move.
        runLoopFor(std::chrono::milliseconds(150));
        EXPECT_EQ(wxWindow::FindFocus(), field);
        EXPECT_TRUE(owner->IsActive());
        wxUIActionSimulator sim;
        const wxRect rect = frame->GetScreenRect();
        const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
        // A click lands on the frame only once the server shows it there.
        ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::topWindowRectAt(centre) == rect; }));
        sim.MouseMove(centre);
        // Lets the motion reach the frame before the press follows it.
        runLoopFor(std::chrono::milliseconds(30));
        sim.MouseClick();
        EXPECT_TRUE(runLoopUntil([&] { return frame->mouseCalls >= 1; })) << "the click never reached the frame";
        EXPECT_TRUE(frame->IsShown());
        EXPECT_EQ(wxWindow::FindFocus(), field);
        EXPECT_TRUE(owner->IsActive());
        frame->Hide();
    }
    frame->Destroy();
    owner->Destroy();
    runLoopFor(std::chrono::milliseconds(10));
}

}  // namespace
}  // namespace vorn::gui::wx
