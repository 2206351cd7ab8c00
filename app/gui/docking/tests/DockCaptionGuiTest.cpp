// Captions and resize handles in real windows: the active colours following
// the keyboard focus, buttons clicked with the mouse (and a press that
// leaves the button), the caption's own close and pin buttons, the minimum
// font size, and a handle window resizing its target by a handle, with Alt,
// and asking for deletion.
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/ResizeHandle.h"
#include "app/gui/docking/tests/DockGuiTestSupport.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/settings.h>
#include <wx/uiaction.h>

#include <vector>

namespace vorn {
namespace {

using docking_test::dockView;
using docking_test::HostPanel;
using docking_test::makeView;
using testing_support::focusAndWait;
using testing_support::runLoopUntil;
using testing_support::TestFrame;

// Taken once the frame is where a window manager keeps it.
wxPoint screenCentre(wxWindow* window, const wxRect& rect) {
    return testing_support::screenPoint(window, wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
}

// Lets the windows hear the input already queued.
void handlePending() {
    // Stops after 50 events, so events that keep producing new ones cannot hold the test here for
    // ever.
    for (int i = 0; i < 50 && wxTheApp->Pending(); ++i) wxTheApp->Dispatch();
}

// Simulated input arrives with a delay. The pointer must be reported at the point before the queue
// is worked off, or the next press could be handled at the old place. A failed wait leaves this
// helper, not the test.
void moveTo(wxUIActionSimulator& input, const wxPoint& point) {
    input.MouseMove(point);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == point; }));
    handlePending();
}

// One caption of 200 pixels with a plain button and a toggle, whose callbacks count clicks and
// record states. They capture this, so the fixture has to stay where it was constructed.
struct CaptionFixture {
    CaptionFixture() : frame("caption", wxSize(400, 200)) {
        wxTheApp->SetTopWindow(frame.frame);
        panel = new wxPanel(frame.frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 100));
        caption = new DockCaption(panel, String("A caption title"), nullptr);
        caption->SetSize(0, 0, 200, caption->GetMinSize().y);
        first = caption->addButton(gui::wx::Icon(), [this] { ++clicks; }, String("First"));
        second = caption->addToggleButton(gui::wx::Icon(), gui::wx::Icon(), false,
                                          [this](bool on) { toggles.push_back(on); }, String("Second"));
        // Needed after the buttons are added and the caption is sized: it works out the rectangles
        // that the tests aim the mouse at.
        caption->placeButtons();
        // The outcome is kept in a field because a constructor cannot use ASSERT; the test that
        // needs the caption on screen asserts it.
        shown = runLoopUntil([&] { return caption->IsShownOnScreen(); });
    }
    // The body runs before the frame member is destroyed, so the application is not left with a
    // pointer to a dead top window.
    ~CaptionFixture() { wxTheApp->SetTopWindow(nullptr); }

    TestFrame frame;
    wxPanel* panel;
    DockCaption* caption;
    DockButton* first;
    DockButton* second;
    int clicks = 0;
    std::vector<bool> toggles;
    bool shown = false;
};

TEST(DockCaptionButtons, StandAtTheRightAndClickOnlyWhenReleasedOnThem) {
    CaptionFixture f;
    ASSERT_TRUE(f.shown);
    const int y = f.first->rect().y;
    // The button added first stands furthest right. The next is 16 pixels of button and 2 of gap
    // further left, 181 - 18 = 163.
    EXPECT_EQ(f.first->rect(), wxRect(181, y, 16, 16));
    EXPECT_EQ(f.second->rect(), wxRect(163, y, 16, 16));
    wxUIActionSimulator input;
    const wxPoint onFirst = screenCentre(f.caption, f.first->rect());
    // At x 60 the point is on the caption but well left of the first button at 163, so a release
    // there is heard by the caption and belongs to no button.
    const wxPoint offButtons = testing_support::screenPoint(f.caption, wxPoint(60, f.caption->GetSize().y / 2));

    moveTo(input, onFirst);
    ASSERT_TRUE(runLoopUntil([&] { return f.first->isHovered(); })) << "the caption hears the pointer";
    input.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return f.clicks == 1; }));

    // Pressed, moved off and released there: no click.
    input.MouseDown();
    // The press has to be seen by the button before the pointer leaves, or the test would not
    // cover a press that is given up.
    ASSERT_TRUE(runLoopUntil([&] { return f.first->isPressed(); }));
    moveTo(input, offButtons);
    input.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return !f.first->isPressed(); }));
    // Checked after the button has let go of its pressed state, so the release has been handled
    // and the count is final.
    EXPECT_EQ(f.clicks, 1);

    // Pressed, moved off and back before the release: a click.
    moveTo(input, onFirst);
    input.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return f.first->isPressed(); }));
    moveTo(input, offButtons);
    moveTo(input, onFirst);
    input.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return f.clicks == 2; }));

    // The toggle flips and says so.
    moveTo(input, screenCentre(f.caption, f.second->rect()));
    input.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return f.toggles.size() == 1; }));
    EXPECT_TRUE(f.toggles[0]);
    EXPECT_TRUE(f.second->isChecked());
}

TEST(DockCaptionTitle, KeepsRoomOnlyWhileThereIsAPixelLeft) {
    CaptionFixture f;
    struct Case {
        int width;
        int room;
    };
    // Two 16-pixel buttons with margins of 2 take 36 from the right edge,
    // the title begins at 2.
    for (const Case& c : {Case{200, 161}, Case{40, 1}, Case{38, -1}}) {
        f.caption->SetSize(c.width, f.caption->GetSize().y);
        // A new width alone is not enough here; the buttons are placed again before the room is
        // read, since it depends on where they stand.
        f.caption->placeButtons();
        EXPECT_EQ(f.caption->titleRoom(), c.room) << c.width;
    }
}

TEST(DockCaptionFont, GrowsToTheMinimumPointSize) {
    CaptionFixture f;
    const double gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize();
    const int before = f.caption->GetMinSize().y;
    EXPECT_DOUBLE_EQ(f.caption->GetFont().GetFractionalPointSize(), gui);
    UserSettings& user = ::appSettings().user;
    // The settings are shared by the whole process, so the former value is kept and put back at
    // the end for the tests that follow.
    const double saved = user.minFontPointSize();
    user.setMinFontPointSize(gui + 12);
    gui::wx::SettingsChangedEvent changed;
    // The event goes straight to the caption's handler and is processed before the call returns,
    // so the font can be checked at once.
    f.caption->GetEventHandler()->ProcessEvent(changed);
    EXPECT_DOUBLE_EQ(f.caption->GetFont().GetFractionalPointSize(), gui + 12);
    EXPECT_GT(f.caption->GetMinSize().y, before + 8);
    // Equal minimum and maximum pin the height, so a sizer can neither stretch nor squeeze the
    // caption.
    EXPECT_EQ(f.caption->GetMinSize().y, f.caption->GetMaxSize().y);
    // A minimum below the GUI font leaves the GUI font.
    user.setMinFontPointSize(gui - 3);
    f.caption->GetEventHandler()->ProcessEvent(changed);
    EXPECT_DOUBLE_EQ(f.caption->GetFont().GetFractionalPointSize(), gui);
    EXPECT_EQ(f.caption->GetMinSize().y, before);
    user.setMinFontPointSize(saved);
}

// Two docked windows, red and blue, side by side in a box sizer that is the content of a dock
// area. The kind of area can be chosen, since the pin button depends on it.
struct PairFixture {
    explicit PairFixture(int kind = DockArea::Workspace) : frame("captions", wxSize(500, 250)) {
        wxTheApp->SetTopWindow(frame.frame);
        host = new HostPanel(frame.frame, kind, wxRect(0, 0, 400, 150));
        sizer = RefCountedGuardedPtr<DockBoxSizer>(new DockHBoxSizer);
        for (const wxColour& colour : {*wxRED, *wxBLUE}) {
            views.push_back(makeView(host, colour));
            windows.push_back(dockView(views.back(), colour == *wxRED ? "Red" : "Blue"));
            sizer->appendChild(windows.back());
        }
        host->area->setContent(sizer);
        // Waits for a shown frame and a settled layout, so the captions have their final sizes
        // when a test starts.
        runLoopUntil([&] { return frame.frame->IsShownOnScreen() && docking_test::layoutSettled(host->area); });
    }
    ~PairFixture() { wxTheApp->SetTopWindow(nullptr); }

    TestFrame frame;
    HostPanel* host;
    RefCountedGuardedPtr<DockBoxSizer> sizer;
    std::vector<wxWindow*> views;
    // These references keep the windows alive. A test that wants to see a window destroyed has to
    // release its entry first.
    std::vector<RefCountedGuardedPtr<DockedWindow>> windows;
};

TEST(DockCaptionFocus, IsActiveWhileTheFocusIsInItsWindow) {
    PairFixture f;
    DockCaption* red = f.windows[0]->caption();
    DockCaption* blue = f.windows[1]->caption();
    ASSERT_TRUE(red && blue);
    EXPECT_EQ(red->title(), String("Red"));
    // The focus is set on the view inside the docked window, not on the caption, which must notice
    // it by itself.
    ASSERT_TRUE(focusAndWait(f.views[0]));
    EXPECT_TRUE(red->isActive());
    EXPECT_FALSE(blue->isActive());
    ASSERT_TRUE(focusAndWait(f.views[1]));
    EXPECT_FALSE(red->isActive()) << "no click needed";
    EXPECT_TRUE(blue->isActive());
    wxImage shot;
    // The condition accepts any image, as the picture is wanted for saving and not for comparison.
    docking_test::waitForScreen(f.host, [](const wxImage&) { return true; }, shot);
    docking_test::saveShot(shot, "docking-captions.png");
    // The caption follows the window's title.
    f.windows[1]->setTitle(String("Deep blue"));
    EXPECT_EQ(blue->title(), String("Deep blue"));
}

TEST(DockCaptionButtons, CloseAndPinFollowTheArea) {
    {
        // The block destroys this fixture before the placed one is built. Otherwise its destructor
        // would clear the top window the second one had set.
        PairFixture f;
        DockedWindow* red = f.windows[0].get();
        ASSERT_TRUE(red->closeButton() && red->pinButton());
        EXPECT_TRUE(red->closeButton()->isVisible());
        EXPECT_TRUE(red->pinButton()->isVisible());
        EXPECT_EQ(red->caption()->visibleButtons().size(), 2u);
        for (DockButton* button : red->caption()->visibleButtons())
            EXPECT_TRUE(button->image(red->caption()).IsOk()) << "each button shows its picture";
        // The switches act on windows that are already docked: their buttons hide and show at
        // once, without docking again.
        f.host->area->setCloseAllowed(false);
        EXPECT_FALSE(red->closeButton()->isVisible());
        EXPECT_EQ(red->caption()->visibleButtons().size(), 1u);
        f.host->area->setAutoHideAllowed(false);
        EXPECT_FALSE(red->pinButton()->isVisible());
        // Closing is allowed again because the button must be visible for the click that follows.
        f.host->area->setCloseAllowed(true);

        // A click on the close button closes the view.
        GuardedPtr<DockedWindow> watched(red);
        // Gives up the fixture's reference while the sizer still holds the window, so red stays
        // usable until the click. Closing then drops the last holder and the watch turns null.
        f.windows[0].reset();
        DockCaption* caption = red->caption();
        // The pin has been hidden and the close button shown again, so the rectangles are worked
        // out anew before the mouse aims at one.
        caption->placeButtons();
        wxUIActionSimulator input;
        moveTo(input, screenCentre(caption, red->closeButton()->rect()));
        input.MouseClick();
        ASSERT_TRUE(runLoopUntil([&] { return !watched; }));
        EXPECT_EQ(f.sizer->childCount(), 1);
    }
    // Never a pin on a placed area.
    PairFixture placed(DockArea::Placed);
    EXPECT_FALSE(placed.windows[0]->pinButton()->isVisible());
    EXPECT_TRUE(placed.windows[0]->closeButton()->isVisible());
}

// A target that takes what it is given and remembers the flags.
class RectTarget : public IDragResizable {
public:
    explicit RectTarget(const wxRect& rect) : current(rect) {}
    // Accepts every rectangle without limits, so the test sees exactly what the handle window
    // asked for.
    void resize(int edgeFlags, const wxRect& rect) override {
        flags.push_back(edgeFlags);
        current = rect;
    }
    wxRect rect() override { return current; }
    void resizeEnded() override { ++ended; }
    // Declines to be moved, so a drag can do nothing but resize.
    bool beginMove(int, const wxPoint&) override { return false; }

    wxRect current;
    std::vector<int> flags;
    int ended = 0;
};

TEST(ResizeHandleWindow, ResizesItsTargetByTheCornerHandle) {
    TestFrame frame("handles", wxSize(500, 400));
    wxTheApp->SetTopWindow(frame.frame);
    runLoopUntil([&] { return frame.frame->IsShownOnScreen(); });
    const wxPoint origin = frame.frame->GetScreenPosition();
    // Targets report their rectangle in screen coordinates, hence the offset by the frame's
    // position.
    RectTarget target(wxRect(origin.x + 100, origin.y + 100, 150, 100));
    auto* handles = new ResizeHandleWin(frame.frame, nullptr);
    handles->setTarget(&target);
    handles->Show();
    // The handle window reaches 6 pixels beyond its target on each side: 100 - 6 = 94, 150 + 12 =
    // 162 and 100 + 12 = 112.
    EXPECT_EQ(handles->GetScreenRect(), wxRect(origin.x + 94, origin.y + 94, 162, 112));
    ASSERT_TRUE(runLoopUntil([&] { return handles->IsShownOnScreen(); }));

    struct Step {
        bool alt;
        wxSize grown;
    };
    wxUIActionSimulator input;
    int drags = 0;
    // The second step starts from the result of the first: 150 by 100 grows to 170 by 110 and then
    // becomes 140 by 125. Alt is held in the second step alone.
    for (const Step& step : {Step{false, {20, 10}}, Step{true, {-30, 15}}}) {
        SCOPED_TRACE(step.alt);
        const wxRect before = target.current;
        // Five pixels in from the far corner lies within the 6-pixel border, so the press lands on
        // the bottom right handle.
        const wxPoint corner = handles->ClientToScreen(wxPoint(handles->GetClientSize().x - 5,
                                                               handles->GetClientSize().y - 5));
        moveTo(input, corner);
        if (step.alt) input.KeyDown(WXK_ALT);
        input.MouseDown();
        // The drag must have begun before the pointer moves, or the movement would not count
        // toward the size.
        ASSERT_TRUE(runLoopUntil([&] { return handles->tracker().isDragging(); }));
        moveTo(input, corner + wxPoint(step.grown.x, step.grown.y));
        input.MouseUp();
        if (step.alt) input.KeyUp(WXK_ALT);
        // The end of the drag is reported once per step, which tells that the release has been
        // handled and the target has its final size.
        ASSERT_TRUE(runLoopUntil([&] { return target.ended == drags + 1; }));
        ++drags;
        // Dragging the bottom right corner changes the size by the pointer's travel and leaves the
        // top left corner in place.
        EXPECT_EQ(target.current, wxRect(before.GetPosition(), before.GetSize() + step.grown));
        ASSERT_FALSE(target.flags.empty());
        EXPECT_EQ(target.flags.back(), (ResizeBottom | ResizeRight) | (step.alt ? ResizeIgnoreConstraints : 0));
        EXPECT_EQ(handles->GetScreenRect(), wxRect(target.current).Inflate(6)) << "the handles follow";
    }

    // Backspace asks for deletion once someone listens.
    int deletions = 0;
    handles->deleteRequested.connect([&] { ++deletions; });
    // Backspace and Delete both count and the letter does not, which makes two. The events go
    // directly to the handler, so no keyboard focus is needed.
    for (int key : {int(WXK_BACK), int(WXK_DELETE), int('x')}) {
        wxKeyEvent press(wxEVT_KEY_DOWN);
        press.m_keyCode = key;
        handles->GetEventHandler()->ProcessEvent(press);
    }
    EXPECT_EQ(deletions, 2);
    handles->Destroy();
    wxTheApp->SetTopWindow(nullptr);
}

// A target that is a child window: its rectangle is the window's on the
// screen, so it moves with the frame; the queries are counted.
class ChildTarget : public IDragResizable {
public:
    explicit ChildTarget(wxWindow* window) : window(window) {}
    void resize(int, const wxRect& rect) override {
        // The rectangle arrives in screen coordinates, while a child window is placed relative to
        // its parent's client area.
        window->SetSize(wxRect(window->GetParent()->ScreenToClient(rect.GetPosition()), rect.GetSize()));
    }
    wxRect rect() override {
        // Counted so that a test can tell how often an idle tick looks at the target.
        ++queries;
        return window->GetScreenRect();
    }
    void resizeEnded() override {}
    bool beginMove(int, const wxPoint&) override { return false; }

    wxWindow* window;
    int queries = 0;
};

// Sends the handle window one update event by hand, so a test can step its following without
// waiting for the event loop to become idle.
void tick(ResizeHandleWin* handles) {
    wxUpdateUIEvent event(handles->GetId());
    event.SetEventObject(handles);
    handles->GetEventHandler()->ProcessEvent(event);
}

TEST(ResizeHandleWindow, FollowsItsTargetAndTheWindowHoldingIt) {
    TestFrame frame("follow", wxSize(500, 400));
    wxTheApp->SetTopWindow(frame.frame);
    ASSERT_TRUE(runLoopUntil([&] { return frame.frame->IsShownOnScreen(); }));
    auto* panel = new wxPanel(frame.frame, wxID_ANY, wxPoint(100, 80), wxSize(150, 100));
    ChildTarget target(panel);
    auto* handles = new ResizeHandleWin(frame.frame, nullptr);
    handles->setTarget(&target);
    const wxRect placed = handles->GetScreenRect();
    EXPECT_EQ(placed, wxRect(panel->GetScreenRect()).Inflate(6));

    // Hidden, the handle does not follow.
    panel->SetSize(150, 120);
    tick(handles);
    EXPECT_EQ(handles->GetScreenRect(), placed);
    EXPECT_EQ(handles->lastParentPosition(), wxPoint(0, 0));

    handles->Show();
    ASSERT_TRUE(runLoopUntil([&] { return handles->IsShownOnScreen(); }));
    // The first tick sees the parent for the first time and places.
    tick(handles);
    EXPECT_EQ(handles->lastParentPosition(), frame.frame->GetScreenPosition());
    EXPECT_EQ(handles->GetScreenRect(), wxRect(panel->GetScreenRect()).Inflate(6));

    // Nothing moved: one rectangle query per tick, the window untouched.
    int sizeEvents = 0;
    // Skip() lets the window's own size handling go on; without it the counter would swallow the
    // event.
    handles->Bind(wxEVT_SIZE, [&](wxSizeEvent& e) {
        ++sizeEvents;
        e.Skip();
    });
    target.queries = 0;
    for (int i = 0; i < 3; ++i) tick(handles);
    // Three ticks cost three queries and no size event, so an idle pass over an unchanged target
    // does not resize the window.
    EXPECT_EQ(target.queries, 3);
    EXPECT_EQ(sizeEvents, 0);

    // The target grows while its window stays still.
    panel->SetSize(200, 90);
    tick(handles);
    EXPECT_EQ(handles->GetScreenRect(), wxRect(panel->GetScreenRect()).Inflate(6));

    // The frame moves and the target with it: the idle pass alone follows.
    const wxPoint before = frame.frame->GetScreenPosition();
    frame.frame->Move(frame.frame->GetPosition() + wxPoint(40, 30));
    // A window manager moves a frame some time after the request, so the new position is waited
    // for before it is relied on.
    ASSERT_TRUE(runLoopUntil([&] { return frame.frame->GetScreenPosition() != before; }));
    // No tick is sent here. The running event loop has to bring the handles along, and both the
    // rectangle and the noted position must have caught up.
    ASSERT_TRUE(runLoopUntil([&] {
        return handles->GetScreenRect() == wxRect(panel->GetScreenRect()).Inflate(6) &&
               handles->lastParentPosition() == frame.frame->GetScreenPosition();
    }));

    // The parent moves but the target's rectangle is the one placed (a
    // target that does not move with it): only the position is noted.
    RectTarget still(target.rect());
    handles->setTarget(&still);
    const wxRect stillPlaced = handles->GetScreenRect();
    const wxPoint moved = frame.frame->GetScreenPosition();
    frame.frame->Move(frame.frame->GetPosition() + wxPoint(-20, 10));
    ASSERT_TRUE(runLoopUntil([&] { return frame.frame->GetScreenPosition() != moved; }));
    tick(handles);
    EXPECT_EQ(handles->lastParentPosition(), frame.frame->GetScreenPosition());
    EXPECT_EQ(handles->GetScreenRect(), stillPlaced);

    // Without a target nothing is looked at.
    handles->setTarget(nullptr);
    const wxPoint noted = handles->lastParentPosition();
    frame.frame->Move(frame.frame->GetPosition() + wxPoint(15, 15));
    ASSERT_TRUE(runLoopUntil([&] { return frame.frame->GetScreenPosition() != noted; }));
    // Without a target the tick ends before the parent's position is noted, so the old value
    // remains although the frame has moved.
    tick(handles);
    EXPECT_EQ(handles->lastParentPosition(), noted);
    EXPECT_EQ(handles->GetScreenRect(), stillPlaced);
    handles->Destroy();

    // A handle without a parent window never moves.
    auto* orphan = new ResizeHandleWin(nullptr, nullptr);
    RectTarget away(wxRect(50, 50, 40, 40));
    orphan->setTarget(&away);
    orphan->Show();
    const wxRect orphanRect = orphan->GetScreenRect();
    // The target changes while the handle window is shown, a change that would be followed under a
    // parent. Without one the tick leaves the rectangle as it was.
    away.current = wxRect(60, 60, 80, 80);
    tick(orphan);
    EXPECT_EQ(orphan->GetScreenRect(), orphanRect);
    orphan->Destroy();
    wxTheApp->SetTopWindow(nullptr);
}

}  // namespace
}  // namespace vorn
