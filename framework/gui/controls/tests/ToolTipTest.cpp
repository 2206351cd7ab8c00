#include "framework/gui/controls/ToolTip.h"

#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/testsupport/ToolkitTips.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <string>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

class FakeTicks : public TickSource {
public:
    uint32_t milliseconds() const override { return now; }
    LocalTimeOfDay localTime() const override { return {}; }
    uint32_t now = 1000;
};

TEST(ToolTip, PagesForPlainAndHtmlTexts) {
    const String plain = ToolTip::pageFor(L"a<b & c\nsecond line");
    EXPECT_NE(plain.Find(L"<p>a&lt;b &amp; c<br/>second line</p>"), wxNOT_FOUND) << plain;
    const String html = ToolTip::pageFor(L"<!--html--><b>bold</b> & raw");
    EXPECT_NE(html.Find(L"<!--html--><b>bold</b> & raw"), wxNOT_FOUND) << html;
    EXPECT_EQ(html.Find(L"<p>"), wxNOT_FOUND);
    // The theme's window colour as the background.
    EXPECT_NE(plain.Find(L"bgcolor="), wxNOT_FOUND);
}

TEST(ToolTip, PlacementInsideTheDisplay) {
    const wxRect display(0, 0, 1000, 800);
    struct Case {
        const char* name;
        wxRect window;
        wxSize preferred;
        wxPoint mouse;
        wxRect expected;
    } cases[] = {
        {"single line, room below", {100, 100, 80, 20}, {150, 40}, {120, 110}, {120, 119, 150, 40}},
        {"near the right edge", {900, 100, 80, 20}, {200, 40}, {950, 110}, {799, 119, 200, 40}},
        {"near the bottom: above", {100, 770, 80, 20}, {150, 50}, {120, 780}, {120, 720, 150, 50}},
        {"large window: under the mouse", {100, 100, 400, 300}, {150, 40}, {300, 200}, {300, 224, 150, 40}},
        {"narrow text: at least 64", {100, 100, 80, 20}, {30, 20}, {120, 110}, {120, 119, 64, 20}},
        {"taller than the room", {100, 100, 80, 20}, {150, 900}, {120, 110}, {120, 119, 150, 681}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeToolTipRect(display, c.window, c.preferred, c.mouse.x, c.mouse.y, 100, 14), c.expected);
    }
    // Never left of the display.
    const wxRect left(100, 0, 1000, 800);
    EXPECT_EQ(placeToolTipRect(left, {100, 100, 80, 20}, {150, 40}, 50, 110, 100, 14).x, 100);
}

struct ToolTipServiceTest : ::testing::Test {
    ToolTipServiceTest() : service(ticks) {
        frame = new wxFrame(nullptr, wxID_ANY, "tips", wxPoint(20, 20), wxSize(400, 300));
        panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
        child = new wxWindow(panel, wxID_ANY, wxPoint(10, 10), wxSize(100, 20));
        other = new wxWindow(panel, wxID_ANY, wxPoint(10, 50), wxSize(100, 20));
        panel->SetToolTip(L"Panel text");
        other->SetToolTip(L"Other text");
        frame->Show();
    }
    ~ToolTipServiceTest() override {
        frame->Destroy();
        runLoopFor(10ms);
    }
    void move(wxWindow* window, wxEventType type = wxEVT_MOTION) {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.m_x = 5;
        event.m_y = 5;
        EXPECT_EQ(service.filterEvent(event), -1);
    }
    void wait(uint32_t ms) {
        ticks.now += ms;
        service.onTick();
    }
    bool shown() const { return service.tip() && service.tip()->IsShown(); }

    FakeTicks ticks;
    ToolTipService service;
    wxFrame* frame;
    wxPanel* panel;
    wxWindow* child;
    wxWindow* other;
};

TEST_F(ToolTipServiceTest, RestDelayDisplayTimeAndParentFallback) {
    move(child);
    wait(400);
    EXPECT_FALSE(shown());
    wait(200);
    ASSERT_TRUE(shown());
    EXPECT_EQ(service.tip()->text(), L"Panel text");  // the child has none
    EXPECT_EQ(service.tip()->owner(), panel);
    const wxRect tipRect = service.tip()->GetScreenRect();
    EXPECT_TRUE(wxRect(wxPoint(0, 0), wxGetDisplaySize()).Contains(tipRect));
    wait(4000);
    EXPECT_TRUE(shown());
    wait(1000);  // past delay + display time
    EXPECT_FALSE(shown());

    // Another window: the tip goes at once and comes back with its text.
    move(child);
    wait(600);
    ASSERT_TRUE(shown());
    move(other);
    EXPECT_FALSE(shown());
    wait(600);
    ASSERT_TRUE(shown());
    EXPECT_EQ(service.tip()->text(), L"Other text");
}

TEST_F(ToolTipServiceTest, EscapeAndLeavingHide) {
    move(other);
    wait(600);
    ASSERT_TRUE(shown());
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    EXPECT_EQ(service.filterEvent(escape), -1);
    EXPECT_FALSE(shown());

    move(other);
    move(other, wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(service.watchedWindow(), nullptr);
    wait(600);
    EXPECT_FALSE(shown());
}

TEST_F(ToolTipServiceTest, AShownTipGoesWhenTheMouseLeavesItsWindow) {
    move(other);
    wait(600);
    ASSERT_TRUE(shown());
    // Out of the window to where the program gets no more motion (another
    // program's window, the desktop): the tip must not wait for its time.
    move(other, wxEVT_LEAVE_WINDOW);
    EXPECT_FALSE(shown());
    for (int i = 0; i < 25; ++i) wait(200);
    EXPECT_FALSE(shown());
}

TEST_F(ToolTipServiceTest, ZeroDisplayTimeShowsNothing) {
    service.setDisplayTime(0);
    move(other);
    wait(600);
    EXPECT_FALSE(shown());
    other->UnsetToolTip();
    panel->UnsetToolTip();
    service.setDisplayTime(5);
    move(other);
    wait(600);
    EXPECT_FALSE(shown());  // no text up to the frame
}

TEST_F(ToolTipServiceTest, LongTextsWidenTheTip) {
    move(other);
    wait(600);
    ASSERT_TRUE(shown());
    ToolTip& tip = *service.tip();
    tip.setText(L"short");
    const wxSize small = tip.preferredSize();
    EXPECT_LE(small.x, 220);
    EXPECT_LT(small.y, 100);
    String longText;
    for (int i = 0; i < 300; ++i) longText += L"word ";
    tip.setText(longText);
    const wxSize large = tip.preferredSize();
    EXPECT_GT(large.x, 220);
    EXPECT_GT(large.y, small.y);
}

TEST_F(ToolTipServiceTest, TipsWidenThroughTheTrialWidthsBeforeGrowingPastFourHundredPixels) {
    move(other);
    wait(600);
    ASSERT_TRUE(shown());
    ToolTip& tip = *service.tip();
    // At 96 DPI: widths 200, 300, 400, 500 plus a 10-pixel margin; a width
    // below the last trial only with a height of at most 400.
    int previousWidth = 0;
    bool reachedLast = false;
    for (int words : {5, 100, 200, 300, 400, 600, 900, 1400}) {
        SCOPED_TRACE(words);
        String text;
        for (int i = 0; i < words; ++i) text += L"word ";
        tip.setText(text);
        const wxSize size = tip.preferredSize();
        EXPECT_LE(size.x, 510);
        EXPECT_GE(size.x, previousWidth);
        if (size.x <= 410) {
            EXPECT_LE(size.y, 400);
        }
        reachedLast |= size.x > 410;
        previousWidth = size.x;
    }
    EXPECT_TRUE(reachedLast);
    EXPECT_GT(tip.preferredSize().y, 400) << "past the last trial the tip grows taller";
}

using vorn::testing_support::toolkitTipMapped;

// The whole road: the installed service, the shared animation timer and a
// real mouse rest.
TEST(ToolTipService, MouseRestShowsTheTip) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rest", wxPoint(40, 40), wxSize(300, 200));
    auto* button = new wxButton(frame, wxID_ANY, "Button", wxPoint(20, 20), wxSize(120, 40));
    button->SetToolTip(L"Presses <the> button");
    frame->Show();
    runLoopFor(100ms);
    ToolTipService::startService();
    ToolTipService& service = ToolTipService::instance();
    wxUIActionSimulator sim;
    sim.MouseMove(button->GetScreenRect().GetTopLeft() + wxPoint(30, 20));
    runLoopFor(50ms);
    sim.MouseMove(button->GetScreenRect().GetTopLeft() + wxPoint(35, 22));
    EXPECT_TRUE(runLoopUntil([&] { return service.tip() && service.tip()->IsShown(); }, 30s));
    if (service.tip()) {
        EXPECT_EQ(service.tip()->text(), L"Presses <the> button");
        EXPECT_EQ(service.tip()->owner(), button);
        EXPECT_EQ(wxWindow::FindFocus() == service.tip(), false);
    }
    // One tip: the toolkit's own does not come up beside it while the mouse
    // rests (it would within a second of the rest).
    EXPECT_FALSE(runLoopUntil([] { return toolkitTipMapped(); }, 1500ms));
    service.hide();
    frame->Destroy();
    runLoopFor(10ms);
    AnimTimer::shutdownAll();
}

// A click on a button whose tip shows opens a window (one of its own, or a
// modal dialog) away from the pointer: the tip goes at once and does not
// come back while that window is open and the mouse rests.
TEST(ToolTipService, AClickThatOpensAWindowTakesTheTipAway) {
    ToolTipService::startService();
    ToolTipService& service = ToolTipService::instance();
    const auto tipShown = [&] { return service.tip() && service.tip()->IsShown(); };
    for (const bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "a modal dialog" : "a window of its own");
        auto* frame = new wxFrame(nullptr, wxID_ANY, "tips", wxPoint(40, 40), wxSize(300, 200));
        auto* button = new wxButton(frame, wxID_ANY, "Add Channels...", wxPoint(20, 20), wxSize(160, 40));
        button->SetToolTip(L"Add channels to the log");
        bool tipWhileOpen = false;
        bool opened = false;
        wxFrame* window = nullptr;
        // The dialog's own timer watches the tip inside its modal loop.
        wxTimer watch;
        int ticks = 0;
        wxDialog* dialog = nullptr;
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            tipWhileOpen = tipWhileOpen || tipShown();
            if (++ticks == 40 && dialog) dialog->EndModal(wxID_CANCEL);
        });
        button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
            opened = true;
            if (modal) {
                wxDialog box(frame, wxID_ANY, "Log Channel Selection", wxPoint(500, 400), wxSize(200, 150));
                dialog = &box;
                watch.Start(50);
                box.ShowModal();
                watch.Stop();
                dialog = nullptr;
            } else {
                window = new wxFrame(nullptr, wxID_ANY, "PC Logging", wxPoint(500, 400), wxSize(200, 150));
                window->Show();
            }
        });
        frame->Show();
        ASSERT_TRUE(runLoopUntil([&] { return button->IsShownOnScreen(); }, 30s));
        wxUIActionSimulator sim;
        const wxPoint over = button->GetScreenRect().GetTopLeft() + wxPoint(30, 20);
        sim.MouseMove(over);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == over; }, 30s));
        sim.MouseMove(over + wxPoint(5, 2));
        ASSERT_TRUE(runLoopUntil(tipShown, 30s));
        sim.MouseClick();
        ASSERT_TRUE(runLoopUntil([&] { return opened; }, 30s));
        if (!modal) {
            ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }, 30s));
            EXPECT_TRUE(runLoopUntil([&] { return !tipShown(); }, 30s)) << "the tip stays over the frame";
            // Twice the delay and more: the tip would have come back.
            EXPECT_FALSE(runLoopUntil(tipShown, 1500ms)) << "the tip comes back while the window is open";
            window->Destroy();
        } else {
            EXPECT_FALSE(tipWhileOpen) << "the tip showed while the dialog was open";
        }
        service.hide();
        ASSERT_TRUE(vorn::testing_support::destroyAndWait(frame));
    }
    AnimTimer::shutdownAll();
}

}  // namespace
}  // namespace vorn::gui::wx
