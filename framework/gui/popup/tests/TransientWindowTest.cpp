/*
 * Checks where a popup is placed beside its anchor and what makes it close. The placement rule is
 * tested as plain arithmetic first, then on a real window. The other tests open a popup over a
 * frame and hand hand-made events to the application's filter, the focus signal or the popup
 * itself, and a last one uses real clicks. Dismissals are counted through a callback, so a test
 * can tell a popup that closed once from one that reacted again when already hidden.
 */
#include "framework/gui/popup/PlacePopupWindow.h"
#include "framework/gui/popup/TransientWindow.h"

#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// The width is the largest of the window's own, the anchor's and 200. The popup opens below, on
// the anchor's last row, unless it does not fit there and there is more room above; then its
// height is cut to the room on the chosen side.
TEST(PlacePopupWindow, AnchorsNearEachEdgeOfTheWorkArea) {
    const wxRect area(100, 50, 800, 600);  // right edge 899, bottom edge 649
    struct Case {
        const char* name;
        int width, height;
        wxRect anchor;
        wxRect expected;
    } cases[] = {
        {"below, overlapping the anchor's last row", 250, 120, {200, 100, 300, 24}, {200, 123, 300, 120}},
        {"narrow window takes the anchor's width", 100, 120, {200, 100, 300, 24}, {200, 123, 300, 120}},
        {"150 wide becomes 200", 150, 120, {200, 100, 80, 24}, {200, 123, 200, 120}},
        {"exactly 200 stays 200", 200, 50, {200, 100, 80, 24}, {200, 123, 200, 50}},
        {"near the bottom opens above", 250, 120, {200, 600, 80, 24}, {200, 480, 250, 120}},
        {"above, cut to the room above", 250, 900, {200, 600, 80, 24}, {200, 50, 250, 550}},
        {"below, cut to the room below", 250, 900, {200, 80, 80, 24}, {200, 103, 250, 547}},
        {"near the right edge shifts left", 250, 120, {800, 100, 80, 24}, {649, 123, 250, 120}},
        {"near the left edge stays in the area", 250, 120, {60, 100, 80, 24}, {100, 123, 250, 120}},
        {"wider than the area starts at its left", 900, 120, {300, 100, 80, 24}, {100, 123, 900, 120}},
        {"equal room stays below", 250, 700, {200, 338, 80, 25}, {200, 362, 250, 288}},
    };
    // Near the bottom, below would start at 600 + 24 - 1 = 623 with 27 rows left, so the popup
    // goes above at 600 - 120 = 480. At the right, x becomes 899 - 250 = 649. With equal room,
    // both sides have 288 rows (650 - 362 and 338 - 50), and below wins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(popupRectInArea(area, c.width, c.height, c.anchor), c.expected);
    }
}

TEST(PlacePopupWindow, SizesARealWindowInTheDisplaysWorkArea) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(40, 40), wxSize(300, 200));
    frame->Show();
    auto* popup = new TransientWindow(frame);
    popup->SetSize(150, 40);
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxRect anchor(area.x + 10, area.y + 10, 100, 20);
    placePopupWindow(popup, 90, anchor);
    // The top is 10 + 20 - 1 = 29 below the area's, and the window's 150 is raised to 200. The
    // height comes from the argument, not from the window's 40.
    EXPECT_EQ(popup->GetRect(), wxRect(area.x + 10, area.y + 29, 200, 90));
    // An anchor off every display counts against the first display.
    const wxRect off(area.x + area.width + 5000, area.y + 10, 100, 20);
    placePopupWindow(popup, 90, off);
    EXPECT_EQ(popup->GetRect(), popupRectInArea(area, 200, 90, off));
    popup->Destroy();
    frame->Destroy();
    runLoopFor(10ms);
}

// An owner that logs the keys it sees and takes those listed.
class KeyOwner : public wxWindow {
public:
    KeyOwner(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxPoint(0, 150), wxSize(20, 20)) {
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
            log.push_back(event.GetKeyCode());
            // A key not listed in `taken` is skipped, which is how the popup learns that its owner
            // left the key to it.
            event.Skip(std::find(taken.begin(), taken.end(), event.GetKeyCode()) == taken.end());
        });
    }
    std::vector<int> log;
    std::vector<int> taken;
};

struct PopupFixture {
    PopupFixture() {
        frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(40, 40), wxSize(400, 300));
        field = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(10, 10), wxSize(150, 28));
        button = new wxButton(frame, wxID_ANY, "other", wxPoint(250, 220), wxSize(120, 30));
        owner = new KeyOwner(frame);
        frame->Show();
        frame->Raise();
        // The focus settles first: its later arrival would close the popup.
        EXPECT_TRUE(vorn::testing_support::focusAndWait(field));
        // The key owner and the parent are different windows here: keys go to `owner`, while the
        // popup belongs to `frame`.
        popup = new TransientWindow(owner, frame);
        inner = new wxWindow(popup.get(), wxID_ANY, wxPoint(5, 5), wxSize(40, 20));
        popup->setOnDismiss([this] { ++dismissed; });
    }
    ~PopupFixture() {
        // Gone before the next test's popup opens: the focus leaving them
        // would close it.
        if (popup.get()) popup->Destroy();
        vorn::testing_support::destroyAndWait(frame);
    }
    void open() {
        placePopupWindow(popup.get(), 100, field->GetScreenRect());
        popup->popup();
        runLoopUntil([this] { return popup->IsShownOnScreen(); }, 2s);
    }
    // Takes a screen point but stores it relative to `window`, as a real mouse event would carry
    // it. A result of -1 means the filter lets the event go on to its target.
    int press(wxWindow* window, const wxPoint& screen) {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetEventObject(window);
        const wxPoint client = window->ScreenToClient(screen);
        event.m_x = client.x;
        event.m_y = client.y;
        return App::instance().FilterEvent(event);
    }
    // Goes straight to the popup's handler, not through the application's filter, but returns the
    // same codes: 1 for a key that was taken, -1 for one passed on.
    int key(int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(popup.get());
        popup->GetEventHandler()->ProcessEvent(event);
        return event.GetSkipped() ? -1 : 1;
    }
    wxFrame* frame;
    wxTextCtrl* field;
    wxButton* button;
    KeyOwner* owner;
    wxWindow* inner;
    GuardedPtr<TransientWindow> popup;
    int dismissed = 0;
};

// A shown popup closes on any focus or activation change, also one that
// another program's window causes: each test program has an X server of
// its own, so nothing else takes the focus.
TEST(TransientWindowInput, PressesInsideKeepItOpenOutsideClose) {
    PopupFixture f;
    f.open();
    EXPECT_TRUE(f.popup->listening());
    const wxRect rect = f.popup->GetScreenRect();
    // Inside, also through a child window: stays; the event goes on.
    EXPECT_EQ(f.press(f.inner, rect.GetTopLeft() + wxPoint(8, 8)), -1);
    // The event belongs to the frame, yet its point lies within the popup: the position on screen
    // decides, not the window that received the press.
    EXPECT_EQ(f.press(f.frame, rect.GetTopLeft() + wxPoint(rect.width - 3, rect.height - 3)), -1);
    EXPECT_TRUE(f.popup->IsShown());
    EXPECT_EQ(f.dismissed, 0);
    // Outside: closes, and the press still goes on to its target.
    EXPECT_EQ(f.press(f.frame, f.button->GetScreenRect().GetTopLeft() + wxPoint(4, 4)), -1);
    EXPECT_FALSE(f.popup->IsShown());
    EXPECT_FALSE(f.popup->listening());
    EXPECT_EQ(f.dismissed, 1);
    // Hidden, it no longer reacts.
    f.press(f.frame, wxPoint(0, 0));
    EXPECT_EQ(f.dismissed, 1);
}

TEST(TransientWindowInput, ActivationCaptureSizingAndFocusClose) {
    PopupFixture f;
    struct Case {
        const char* name;
        std::function<void()> send;
        bool closes;
    } cases[] = {
        {"application activated", [] { wxActivateEvent e(wxEVT_ACTIVATE_APP, true); App::instance().FilterEvent(e); },
         false},
        {"application deactivated",
         [] { wxActivateEvent e(wxEVT_ACTIVATE_APP, false); App::instance().FilterEvent(e); }, true},
        {"capture inside",
         [&f] {
             wxMouseCaptureChangedEvent e(f.inner->GetId(), nullptr);
             e.SetEventObject(f.inner);
             App::instance().FilterEvent(e);
         },
         false},
        {"capture elsewhere",
         [&f] {
             wxMouseCaptureChangedEvent e(f.button->GetId(), nullptr);
             e.SetEventObject(f.button);
             App::instance().FilterEvent(e);
         },
         true},
        {"another window sized",
         [&f] {
             wxSizeEvent e(wxSize(10, 10));
             // The constructor makes a wxEVT_SIZE event, so the type has to be changed to the one
             // sent during interactive resizing.
             e.SetEventType(wxEVT_SIZING);
             e.SetEventObject(f.frame);
             App::instance().FilterEvent(e);
         },
         true},
        {"focus inside", [&f] { App::instance().focusChanged(f.field, f.inner); }, false},
        {"focus to nothing", [&f] { App::instance().focusChanged(f.field, nullptr); }, false},
        {"focus elsewhere", [&f] { App::instance().focusChanged(f.field, f.button); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that does not close the popup leaves it shown, so this may open one that is
        // already open. The count is therefore compared with its value just before the event.
        f.open();
        const int before = f.dismissed;
        c.send();
        EXPECT_EQ(!f.popup->IsShown(), c.closes);
        EXPECT_EQ(f.dismissed - before, c.closes ? 1 : 0);
    }
    // After a dismissal the focus signal no longer reaches it.
    f.popup->dismiss();
    // Read after dismiss(), so the check concerns the focus change alone and not whether that call
    // counted.
    const int before = f.dismissed;
    App::instance().focusChanged(f.field, f.button);
    EXPECT_EQ(f.dismissed, before);
}

// The owner sees each key first, and the popup acts on Escape when the owner has skipped it. The
// log holds 'B' as well, which was seen but not taken.
TEST(TransientWindowInput, KeysGoToTheOwnerEscapeClosesWhenLeft) {
    PopupFixture f;
    f.open();
    f.owner->taken = {'A', WXK_ESCAPE};
    EXPECT_EQ(f.key('A'), 1);
    EXPECT_EQ(f.key('B'), -1);
    EXPECT_EQ(f.key(WXK_ESCAPE), 1);  // the owner took it: stays open
    EXPECT_TRUE(f.popup->IsShown());
    EXPECT_EQ(f.owner->log, (std::vector<int>{'A', 'B', WXK_ESCAPE}));
    f.owner->taken.clear();
    // Also 1, though the owner left it: the popup used the key itself, so it goes no further.
    EXPECT_EQ(f.key(WXK_ESCAPE), 1);  // left to the popup: it closes
    EXPECT_FALSE(f.popup->IsShown());
    EXPECT_EQ(f.dismissed, 1);

    // Without an owner Escape closes it straight away.
    auto* plain = new TransientWindow(f.frame);
    int plainDismissed = 0;
    plain->setOnDismiss([&] { ++plainDismissed; });
    plain->popup();
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    plain->GetEventHandler()->ProcessEvent(escape);
    EXPECT_FALSE(plain->IsShown());
    EXPECT_EQ(plainDismissed, 1);
    plain->Destroy();
}

TEST(TransientWindowInput, DestroyedWhileShownStopsListening) {
    PopupFixture f;
    f.open();
    f.popup->Destroy();
    // The guard is empty right after Destroy(), before the event loop has run, so the fixture's
    // destructor will not destroy the popup again.
    EXPECT_FALSE(f.popup.isAlive());
    // Nothing of it is asked any more (what the X server did while it was
    // shown may already have counted).
    const int before = f.dismissed;
    wxActivateEvent e(wxEVT_ACTIVATE_APP, false);
    App::instance().FilterEvent(e);
    // Both of these close a shown popup, as the table of cases above has it; here they must find
    // no listener left.
    App::instance().focusChanged(f.field, f.button);
    EXPECT_EQ(f.dismissed, before);
}

// Real clicks through the X server.
TEST(TransientWindowInput, ClickOutsideClosesAndReachesTheButton) {
    PopupFixture f;
    int clicks = 0;
    f.button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; });
    f.open();
    wxUIActionSimulator sim;
    const wxRect inside = f.popup->GetScreenRect();
    sim.MouseMove(inside.x + inside.width / 2, inside.y + inside.height / 2);
    runLoopFor(30ms);
    sim.MouseClick();
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a wrong
    // dismissal time to show.
    runLoopFor(150ms);
    EXPECT_TRUE(f.popup->IsShown());
    const wxRect target = f.button->GetScreenRect();
    sim.MouseMove(target.x + target.width / 2, target.y + target.height / 2);
    runLoopFor(30ms);
    sim.MouseClick();
    // Waits for both, because the popup closes on the press while the button reports its click on
    // the release.
    ASSERT_TRUE(runLoopUntil([&] { return !f.popup->IsShown() && clicks == 1; }, 30s));
    EXPECT_EQ(f.dismissed, 1);
}

}  // namespace
}  // namespace vorn::gui::wx
