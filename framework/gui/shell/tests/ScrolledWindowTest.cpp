/*
 * Checks that the scroll bars a scrolled window makes for itself lie along its right and bottom
 * edges, take their room from the client area and drive the scrolling. The tests put a window on a
 * fresh frame, size it and let expectBarsAlongTheEdges work out from the full client size where
 * bars and corner filler belong. They change styles, switch bars off, send scroll events from a
 * bar and squeeze the window below the bars' least length. The last test reads pixels back from a
 * snapshot to find the border.
 */
#include "framework/gui/shell/ScrolledWindow.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/ScrollBar.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/GtkCriticals.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <string>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

struct Frame : vorn::testing_support::TestFrame {
    Frame() : TestFrame("scrolled", wxSize(300, 240), true, wxPoint(30, 30)) {}
};

// A panel made straight through its creation (as wxScrolled does), to see
// the bars a style gives before the scrolled window adds its defaults.
class BarePanel : public ScrolledWindowPanel {
public:
    BarePanel(wxWindow* parent, long style) { Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, "panel"); }
};

// An absent bar counts as zero thickness, so the same sums serve no bar, one bar or two. With a
// full client area of 200x150 and two bars 12 thick, the vertical bar is expected at (188, 0)
// sized 12x138, the horizontal one at (0, 138) sized 188x12, the filler at (188, 138) sized 12x12,
// and the client size is 188x138.
void expectBarsAlongTheEdges(ScrolledWindowPanel* panel, const std::string& where) {
    const wxSize client = panel->fullClientSize();
    WindowScrollBar* v = panel->scrollBar(wxVERTICAL);
    WindowScrollBar* h = panel->scrollBar(wxHORIZONTAL);
    const int b = v ? v->GetSize().x : 0;
    const int a = h ? h->GetSize().y : 0;
    if (v) {
        EXPECT_EQ(v->GetRect(), wxRect(client.x - b, 0, b, client.y - a)) << where;
    }
    if (h) {
        EXPECT_EQ(h->GetRect(), wxRect(0, client.y - a, client.x - b, a)) << where;
    }
    if (v && h) {
        // A failed ASSERT leaves only this helper, before the null filler would be used; the
        // calling test runs on.
        ASSERT_NE(panel->cornerFiller(), nullptr) << where;
        EXPECT_EQ(panel->cornerFiller()->GetRect(), wxRect(client.x - b, client.y - a, b, a)) << where;
    } else {
        EXPECT_EQ(panel->cornerFiller(), nullptr) << where;
    }
    // fullClientSize() counts the room under the bars, while GetClientSize() is what remains for
    // the content.
    EXPECT_EQ(panel->GetClientSize(), wxSize(client.x - b, client.y - a)) << where << ": the bars are outside";
}

TEST(ScrolledWindow, EachStyleCombinationGetsItsBars) {
    Frame f;
    struct Case {
        const char* name;
        bool bare;  // the panel alone, without the scrolled window's defaults
        long style;
        bool vertical;
        bool horizontal;
        bool border;
    };
    // The same style can give different bars in the two kinds of panel: style 0 gives both bars in
    // a ScrolledWindow and none in a BarePanel.
    const Case cases[] = {
        {"no scroll style", false, 0, true, true, false},
        {"vertical", false, wxVSCROLL, true, false, false},
        {"horizontal", false, wxHSCROLL, false, true, false},
        {"both, simple border", false, wxVSCROLL | wxHSCROLL | wxBORDER_SIMPLE, true, true, true},
        {"no border asked", false, wxVSCROLL | wxBORDER_NONE, true, false, false},
        {"always-show alone", true, wxALWAYS_SHOW_SB, true, false, false},
        {"always-show and horizontal", true, wxALWAYS_SHOW_SB | wxHSCROLL, true, true, false},
        {"nothing", true, 0, false, false, false},
    };
    for (const Case& c : cases) {
        // The cast names the base class because the conditional operator finds no common type
        // between pointers to two unrelated derived classes.
        ScrolledWindowPanel* panel = c.bare ? static_cast<ScrolledWindowPanel*>(new BarePanel(f.frame, c.style))
                                            : new ScrolledWindow(f.frame, wxID_ANY, wxDefaultPosition,
                                                                 wxDefaultSize, c.style);
        panel->SetSize(10, 10, 200, 150);
        // Places the bars directly, so the checks below need no run of the event loop.
        panel->layoutScrollBars();
        EXPECT_EQ(panel->scrollBar(wxVERTICAL) != nullptr, c.vertical) << c.name;
        EXPECT_EQ(panel->scrollBar(wxHORIZONTAL) != nullptr, c.horizontal) << c.name;
        EXPECT_EQ(panel->hasBorder(), c.border) << c.name;
        // The size sums both sides: one pixel left and one right make 2 across, and the same holds
        // for top and bottom.
        EXPECT_EQ(panel->GetWindowBorderSize(), c.border ? wxSize(2, 2) : wxSize(0, 0)) << c.name;
        EXPECT_FALSE(panel->HasFlag(wxVSCROLL) || panel->HasFlag(wxHSCROLL)) << c.name << ": no native bars";
        EXPECT_TRUE(panel->HasFlag(wxCLIP_CHILDREN)) << c.name;
        expectBarsAlongTheEdges(panel, c.name);
        delete panel;
    }
}

TEST(ScrolledWindow, SwitchingBarsOffRelayoutsAtOnce) {
    Frame f;
    auto* window = new ScrolledWindow(f.frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    auto* content = new wxWindow(window, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(content, 1, wxEXPAND);
    window->SetSizer(sizer);
    window->SetSize(0, 0, 220, 160);
    window->Layout();
    const wxSize full = window->fullClientSize();
    // Makes sure the vertical bar takes room to begin with; otherwise the later comparisons with
    // the full size would prove nothing.
    ASSERT_LT(content->GetSize().x, full.x);

    // No Layout() call follows this or the next switch, so the content can only reach its new size
    // if the setter itself lays the window out.
    window->setHorizontalAllowed(false);
    EXPECT_EQ(window->scrollBar(wxHORIZONTAL), nullptr);
    EXPECT_NE(window->scrollBar(wxVERTICAL), nullptr);
    EXPECT_EQ(window->cornerFiller(), nullptr);
    expectBarsAlongTheEdges(window, "vertical only");
    EXPECT_EQ(content->GetSize().y, full.y) << "the content took the bar's height back";

    window->setOwnScrollBars(false);
    EXPECT_EQ(window->scrollBar(wxVERTICAL), nullptr);
    EXPECT_EQ(window->GetClientSize(), full);
    EXPECT_EQ(content->GetSize(), full) << "the content took the bars' room back at once";
}

TEST(ScrolledWindow, OwnBarsDriveTheScrollHelper) {
    Frame f;
    auto* window = new ScrolledWindow(f.frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    window->SetSize(0, 0, 200, 100);
    // One vertical scroll unit is 10 pixels, so a virtual height of 1000 gives a range of 100
    // units. The view is 100 high and has no horizontal bar, which makes a page 10 units. The rate
    // of 0 leaves the horizontal direction unscrolled.
    window->SetScrollRate(0, 10);
    window->SetVirtualSize(200, 1000);
    WindowScrollBar* bar = window->scrollBar(wxVERTICAL);
    ASSERT_NE(bar, nullptr);
    const int page = window->GetClientSize().y / 10;
    EXPECT_EQ(bar->GetRange(), 100);
    EXPECT_EQ(bar->GetPageSize(), page);

    window->Scroll(0, 5);
    int x = 0, y = 0;
    window->GetViewStart(&x, &y);
    EXPECT_EQ(y, 5);
    EXPECT_EQ(bar->GetThumbPosition(), 5);
    expectBarsAlongTheEdges(window, "after scrolling");

    // A bar's scroll events come back as scroll-window events; the final
    // "changed" event is passed on as it is.
    int passedOn = 0, changed = 0;
    // Scroll events are command events and climb to the parents until a handler takes them.
    // Handlers on the frame therefore count just what the scrolled window lets through.
    f.frame->Bind(wxEVT_SCROLL_LINEDOWN, [&](wxScrollEvent&) { ++passedOn; });
    f.frame->Bind(wxEVT_SCROLL_CHANGED, [&](wxScrollEvent&) { ++changed; });
    struct Step {
        wxEventType type;
        int position;
        int expected;
    };
    // The steps build on each other, starting from unit 5. Line down gives 6, the thumb track
    // takes the event's own position 40, page up gives 40 - 10 = 30, bottom gives 100 - 10 = 90
    // and top gives 0. Only the thumb track carries a position that matters.
    for (const Step& s : {Step{wxEVT_SCROLL_LINEDOWN, 0, 6}, Step{wxEVT_SCROLL_THUMBTRACK, 40, 40},
                          Step{wxEVT_SCROLL_PAGEUP, 0, 40 - page}, Step{wxEVT_SCROLL_BOTTOM, 0, 100 - page},
                          Step{wxEVT_SCROLL_TOP, 0, 0}}) {
        wxScrollEvent event(s.type, bar->GetId(), s.position, wxVERTICAL);
        // An event built by hand has no source object until one is set.
        event.SetEventObject(bar);
        bar->HandleWindowEvent(event);
        window->GetViewStart(&x, &y);
        EXPECT_EQ(y, s.expected);
        EXPECT_EQ(bar->GetThumbPosition(), s.expected);
    }
    wxScrollEvent done(wxEVT_SCROLL_CHANGED, bar->GetId(), 0, wxVERTICAL);
    done.SetEventObject(bar);
    bar->HandleWindowEvent(done);
    EXPECT_EQ(passedOn, 0) << "translated events go no further";
    EXPECT_EQ(changed, 1);
    expectBarsAlongTheEdges(window, "after the bar's scrolling");
}

// Whether GTK has given the window the size it was given last.
bool allocatedAsSized(wxWindow* window) {
    // GetSize() already reports a new size while GTK hands out its allocation later, from the
    // event loop. Callers therefore poll this rather than ask once.
    GtkAllocation given{};
    gtk_widget_get_allocation(static_cast<GtkWidget*>(window->GetHandle()), &given);
    return wxSize(given.width, given.height) == window->GetSize();
}

// A panel smaller than its bars' own least length (a narrow side column, a
// pane squeezed while its window is laid out) keeps each bar at that length
// along its edge instead of handing GTK a bar it sizes negative.
TEST(ScrolledWindow, BarsKeepTheirLeastLengthInASmallPanel) {
    Frame f;
    // The frame must be on screen first, as GTK allocates real sizes to widgets that are shown.
    ASSERT_TRUE(runLoopUntil([&] { return f.frame->IsShownOnScreen(); }));
    // Stands ready before the window is made, so it is in place while the bars are created and
    // squeezed.
    testing_support::GtkCriticalCount criticals;
    auto* window = new ScrolledWindow(f.frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxHSCROLL);
    WindowScrollBar* v = window->scrollBar(wxVERTICAL);
    WindowScrollBar* h = window->scrollBar(wxHORIZONTAL);
    ASSERT_TRUE(v && h);
    const int least = std::max(v->GetBestSize().y, h->GetBestSize().x);
    // Guarantees that the 20x20 and 1x1 sizes below really are shorter than the bars' least
    // length.
    ASSERT_GT(least, 20);
    for (const wxSize size : {wxSize(35, 400), wxSize(400, 30), wxSize(least, least), wxSize(20, 20), wxSize(1, 1)}) {
        const std::string where = std::to_string(size.x) + "x" + std::to_string(size.y);
        window->SetSize(wxRect(wxPoint(0, 0), size));
        window->layoutScrollBars();
        const wxSize client = window->fullClientSize();
        EXPECT_GE(v->GetSize().y, v->GetBestSize().y) << where;
        EXPECT_GE(h->GetSize().x, h->GetBestSize().x) << where;
        // The bars keep their outer edges on the panel's edges even where they no longer fit. A
        // bar 12 thick in a panel 1 wide belongs at x = 1 - 12 = -11.
        EXPECT_EQ(v->GetPosition(), wxPoint(client.x - v->GetSize().x, 0)) << where;
        EXPECT_EQ(h->GetPosition(), wxPoint(0, client.y - h->GetSize().y)) << where;
        // Waiting at each size makes GTK work through all of them; without it a later size could
        // replace an earlier one before GTK had seen it, and its criticals would go unnoticed.
        EXPECT_TRUE(runLoopUntil([&] { return allocatedAsSized(v) && allocatedAsSized(h); })) << where;
    }
    EXPECT_EQ(criticals.count(), 0);
    // Room enough again: the bars run along the edges as before.
    window->SetSize(0, 0, 240, 180);
    window->layoutScrollBars();
    expectBarsAlongTheEdges(window, "grown back");
}

TEST(ScrolledWindow, ABorderedPanelDrawsAOnePixelFrame) {
    Frame f;
    auto* window = new ScrolledWindow(f.frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxBORDER_SIMPLE);
    window->SetSize(0, 0, 160, 120);
    // A white inside sets the frame's colour apart from the area it encloses.
    window->SetBackgroundColour(*wxWHITE);
    runLoopFor(50ms);
    wxBitmap shot;
    snapshotWindow(window, shot, 24);
    ASSERT_TRUE(shot.IsOk());
    const wxImage image = shot.ConvertToImage();
    const int h = image.GetHeight();
    auto at = [&image](int x, int y) { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); };
    // Samples the left, top and bottom edges and one point inside. x = 20 keeps clear of the
    // corners, and the right edge, where the vertical bar runs, is left out.
    EXPECT_EQ(at(0, h / 2), themeColour(16));
    EXPECT_EQ(at(20, 0), themeColour(16));
    EXPECT_EQ(at(20, h - 1), themeColour(16));
    EXPECT_EQ(at(20, h / 2), *wxWHITE);
}

}  // namespace
}  // namespace vorn::gui::wx
