#include "framework/gui/popup/ScrolledMenu.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// An owner frame with a text field holding the focus, and a menu of
// entries "entry 0".. whose actions log their index; entries listed in
// `inert` have no action.
struct MenuFixture {
    explicit MenuFixture(int count, std::vector<int> inert = {}) {
        owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(40, 40), wxSize(400, 200));
        // A panel between: a frame's only child would fill the frame.
        auto* panel = new wxPanel(owner);
        field = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(10, 10), wxSize(200, 28));
        owner->Show();
        owner->Raise();
        // The focus settles first: a late focus event must not meet the menu.
        EXPECT_TRUE(vorn::testing_support::focusAndWait(field));
        menu = new ScrolledMenu(owner);
        for (int i = 0; i < count; ++i) {
            std::function<void()> action;
            if (std::find(inert.begin(), inert.end(), i) == inert.end()) action = [this, i] { ran.push_back(i); };
            menu->addEntry(String(wxString::Format("entry %d", i)), wxBitmap(), action);
        }
        menu->closed.connect([this](TransientFrame*) { ++closedCount; });
    }
    ~MenuFixture() {
        // Gone before the next test's menu opens: the focus leaving them
        // would close it.
        if (menu.get()) menu->Destroy();
        vorn::testing_support::destroyAndWait(owner);
    }
    void popup() {
        menu->popupAt(field->GetScreenRect());
        menu->Show();
        runLoopUntil([this] { return menu->IsShownOnScreen(); }, 2s);
        runLoopFor(50ms);
    }
    // A key as the toolkit hands it to the focused field.
    int key(int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(field);
        return App::instance().FilterEvent(event);
    }
    // A mouse event of the panel at a row's centre.
    int mouse(wxEventType type, int row) {
        ScrolledMenuPanel* panel = menu->panel();
        wxMouseEvent event(type);
        event.SetEventObject(panel);
        int x = 0, y = 0;
        panel->CalcScrolledPosition(20, row * panel->rowHeight() + panel->rowHeight() / 2, &x, &y);
        event.m_x = x;
        event.m_y = y;
        return App::instance().FilterEvent(event);
    }
    wxFrame* owner;
    wxTextCtrl* field;
    GuardedPtr<ScrolledMenu> menu;
    std::vector<int> ran;
    int closedCount = 0;
};

TEST(ScrolledMenu, FifteenEntriesShowTwelveRowsUnderTheAnchor) {
    MenuFixture f(15);
    f.popup();
    ScrolledMenuPanel* panel = f.menu->panel();
    const int row = panel->rowHeight();
    EXPECT_EQ(row, 24 * dpiScalePercent(panel) / 100);
    EXPECT_EQ(f.menu->GetSize().y, 12 * row + 2);
    EXPECT_EQ(panel->GetClientSize().y, 12 * row);
    EXPECT_EQ(panel->contentHeight(), 15 * row);
    EXPECT_EQ(panel->GetVirtualSize().y, 15 * row);
    EXPECT_TRUE(panel->HasScrollbar(wxVERTICAL));
    // Under the field, overlapping its last pixel row; the width is the
    // panel's preferred one (the short labels give the minimum).
    const wxRect anchor = f.field->GetScreenRect();
    EXPECT_EQ(f.menu->GetPosition(), wxPoint(anchor.x, anchor.GetBottom()));
    EXPECT_EQ(f.menu->GetSize().x, panel->preferredWidth());
    EXPECT_GE(panel->preferredWidth(), 268 * dpiScalePercent(panel) / 100);

    // Few entries: as many rows as entries.
    MenuFixture few(3);
    few.popup();
    EXPECT_EQ(few.menu->GetSize().y, 3 * row + 2);
}

TEST(ScrolledMenu, LongLabelWidensTheMenu) {
    MenuFixture f(2);
    const String longLabel(wxString(wxS('W'), 80));
    f.menu->addEntry(longLabel, wxBitmap(), [] {});
    ScrolledMenuPanel* panel = f.menu->panel();
    wxClientDC dc(panel);
    dc.SetFont(panel->GetFont());
    const int expected = dc.GetTextExtent(longLabel).x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, panel) +
                         42 * dpiScalePercent(panel) / 100;
    EXPECT_EQ(panel->preferredWidth(), expected);
}

TEST(ScrolledMenu, KeysMoveScrollAndActivate) {
    MenuFixture f(15, {3});
    f.popup();
    ScrolledMenuPanel* panel = f.menu->panel();
    struct Step {
        int key;
        int current;
        int viewStart;  // first visible row
    } steps[] = {
        {WXK_UP, 0, 0},         // no current entry: the first
        {WXK_DOWN, 1, 0},
        {WXK_END, 14, 3},       // scrolled just enough to show the last row
        {WXK_DOWN, 14, 3},      // stays on the last
        {WXK_PAGEUP, 2, 2},     // a page is the 12 visible rows
        {WXK_PAGEUP, 0, 0},     // clamped
        {WXK_PAGEDOWN, 12, 1},
        {WXK_HOME, 0, 0},
        {WXK_DOWN, 1, 0},
        {WXK_DOWN, 2, 0},
        {WXK_DOWN, 3, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        EXPECT_EQ(f.key(step.key), 1);
        EXPECT_EQ(panel->current(), step.current);
        EXPECT_EQ(panel->highlighted(), step.current);
        EXPECT_EQ(panel->GetViewStart().y, step.viewStart);
    }
    // Entry 3 has no action: Return leaves the menu open.
    EXPECT_EQ(f.key(WXK_RETURN), 1);
    EXPECT_TRUE(f.menu->IsShown());
    EXPECT_TRUE(f.ran.empty());
    // Other keys pass on; key releases are swallowed.
    EXPECT_EQ(f.key('x'), -1);
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = WXK_DOWN;
    up.SetEventObject(f.field);
    EXPECT_EQ(App::instance().FilterEvent(up), 1);
    EXPECT_EQ(f.key(WXK_DOWN), 1);
    EXPECT_EQ(f.key(WXK_NUMPAD_ENTER), 1);
    EXPECT_EQ(f.ran, std::vector<int>{4});
    EXPECT_FALSE(f.menu->IsShown());
    EXPECT_GE(f.closedCount, 1);
    // Hidden, the menu no longer takes keys.
    EXPECT_EQ(f.key(WXK_DOWN), -1);
}

TEST(ScrolledMenu, TabAndEscapeClose) {
    MenuFixture f(4);
    f.popup();
    EXPECT_EQ(f.key(WXK_TAB), -1);  // passed on to move the focus
    EXPECT_FALSE(f.menu->IsShown());
    f.popup();
    EXPECT_EQ(f.key(WXK_ESCAPE), 1);
    EXPECT_FALSE(f.menu->IsShown());
    EXPECT_TRUE(f.ran.empty());
}

TEST(ScrolledMenu, PressAndReleaseOnTheSameEntryActivates) {
    MenuFixture f(5, {4});
    f.popup();
    ScrolledMenuPanel* panel = f.menu->panel();
    // Press on 1, drag to 2, release: nothing.
    EXPECT_EQ(f.mouse(wxEVT_LEFT_DOWN, 1), 1);
    EXPECT_EQ(panel->pressed(), 1);
    EXPECT_EQ(f.mouse(wxEVT_MOTION, 2), 1);
    EXPECT_EQ(panel->pressed(), -1);
    EXPECT_EQ(panel->hover(), 2);
    EXPECT_EQ(panel->current(), 2);
    EXPECT_EQ(f.mouse(wxEVT_LEFT_UP, 2), 1);
    EXPECT_TRUE(f.ran.empty());
    EXPECT_TRUE(f.menu->IsShown());
    // Leaving clears the hover and highlight, not the keyboard position.
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(panel);
    App::instance().FilterEvent(leave);
    EXPECT_EQ(panel->hover(), -1);
    EXPECT_EQ(panel->highlighted(), -1);
    EXPECT_EQ(panel->current(), 2);
    // The wheel is left to the scrolled window.
    EXPECT_EQ(f.mouse(wxEVT_MOUSEWHEEL, 0), -1);
    // An entry without action highlights but stays open.
    f.mouse(wxEVT_LEFT_DOWN, 4);
    f.mouse(wxEVT_LEFT_UP, 4);
    EXPECT_TRUE(f.menu->IsShown());
    EXPECT_EQ(panel->highlighted(), 4);
    f.mouse(wxEVT_LEFT_DOWN, 3);
    f.mouse(wxEVT_LEFT_UP, 3);
    EXPECT_EQ(f.ran, std::vector<int>{3});
    EXPECT_FALSE(f.menu->IsShown());
}

TEST(ScrolledMenu, ActionThatDestroysTheMenu) {
    MenuFixture f(0);
    f.menu->addEntry(String("gone"), wxBitmap(), [&f] { delete f.menu.get(); });
    f.popup();
    f.mouse(wxEVT_LEFT_DOWN, 0);
    f.mouse(wxEVT_LEFT_UP, 0);
    EXPECT_FALSE(f.menu.isAlive());
}

// The highlight image against the colours it is made of: the outer outline
// on the edges, the inner outline one pixel in, the gradient fill inside,
// all blended over the menu background with their alpha.
struct Rgb {
    int r, g, b;
};
Rgb over(const wxColour& background, Rgb colour, int alpha) {
    auto mix = [alpha](int b, int c) { return b + (c - b) * alpha / 255; };
    return {mix(background.Red(), colour.r), mix(background.Green(), colour.g), mix(background.Blue(), colour.b)};
}
void expectPixel(const wxImage& image, int x, int y, Rgb expected, int tolerance) {
    SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
    EXPECT_LE(std::abs(image.GetRed(x, y) - expected.r), tolerance);
    EXPECT_LE(std::abs(image.GetGreen(x, y) - expected.g), tolerance);
    EXPECT_LE(std::abs(image.GetBlue(x, y) - expected.b), tolerance);
}

void checkHighlight(bool dark) {
    App::instance().setColourThemeMode(dark ? App::DarkColourTheme : App::LightColourTheme);
    MenuFixture f(3);
    f.popup();
    ScrolledMenuPanel* panel = f.menu->panel();
    f.key(WXK_DOWN);
    panel->Update();
    ASSERT_TRUE(runLoopUntil([&] { return panel->highlightRenderCount() == 1; }, 30s));
    const wxImage image = panel->highlightBitmap().ConvertToImage();
    ASSERT_EQ(image.GetWidth(), panel->GetClientSize().x - 4);
    ASSERT_EQ(image.GetHeight(), panel->rowHeight() - 3);
    const int w = image.GetWidth(), h = image.GetHeight();
    const wxColour bg = themeColour(4);
    const Rgb outer = dark ? Rgb{51, 51, 52} : Rgb{118, 163, 219};
    const Rgb innerTop = dark ? Rgb{51, 51, 52} : Rgb{234, 241, 249};
    const Rgb fillTop = dark ? Rgb{51, 51, 52} : Rgb{229, 239, 249};
    const Rgb fillBottom = dark ? Rgb{51, 51, 52} : Rgb{199, 222, 249};
    const Rgb fillMiddle{(fillTop.r + fillBottom.r) / 2, (fillTop.g + fillBottom.g) / 2,
                         (fillTop.b + fillBottom.b) / 2};
    expectPixel(image, w / 2, 0, over(bg, outer, 230), 3);
    expectPixel(image, w / 2, h - 1, over(bg, outer, 230), 3);
    expectPixel(image, 0, h / 2, over(bg, outer, 230), 3);
    expectPixel(image, w - 1, h / 2, over(bg, outer, 230), 3);
    expectPixel(image, w / 2, 1, over(bg, innerTop, 210), 3);
    expectPixel(image, w / 2, h / 2, over(bg, fillMiddle, 210), 8);
    // The rounded corner leaves the corner pixel mostly background.
    const Rgb edge = over(bg, outer, 230);
    const int cornerDistance = std::abs(image.GetRed(0, 0) - bg.Red()) + std::abs(image.GetBlue(0, 0) - bg.Blue());
    const int edgeDistance = std::abs(edge.r - bg.Red()) + std::abs(edge.b - bg.Blue());
    EXPECT_LT(cornerDistance, edgeDistance);

    // On screen the image sits at (2, 1) of the highlighted row.
    wxBitmap shot;
    snapshotWindow(panel, shot, 24);
    const wxImage screen = shot.ConvertToImage();
    ASSERT_EQ(panel->highlighted(), 0);
    const int rowTop = panel->highlighted() * panel->rowHeight();
    for (const wxPoint& p : {wxPoint(w / 2, 0), wxPoint(w / 2, h / 2), wxPoint(0, h / 2)})
        expectPixel(screen, 2 + p.x, rowTop + 1 + p.y,
                    Rgb{image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y)}, 2);

    // Moving the highlight draws no new image; a new width does, once.
    f.key(WXK_DOWN);
    panel->Update();
    runLoopFor(50ms);
    EXPECT_EQ(panel->highlightRenderCount(), 1);
    f.menu->SetSize(f.menu->GetSize().x + 40, f.menu->GetSize().y);
    f.menu->Layout();
    panel->Refresh();
    panel->Update();
    ASSERT_TRUE(runLoopUntil([&] { return panel->highlightRenderCount() == 2; }, 30s));
    runLoopFor(50ms);
    EXPECT_EQ(panel->highlightRenderCount(), 2);
    EXPECT_EQ(panel->highlightBitmap().GetWidth(), panel->GetClientSize().x - 4);
}

TEST(ScrolledMenu, HighlightImageLightAndDark) {
    const int mode = App::instance().colourThemeMode();
    {
        SCOPED_TRACE("light");
        checkHighlight(false);
    }
    {
        SCOPED_TRACE("dark");
        checkHighlight(true);
    }
    App::instance().setColourThemeMode(mode);
}

// Real pointer and keys through the X server.
TEST(ScrolledMenuInput, ClicksAndKeysLeaveTheFocusInTheField) {
    MenuFixture f(15);
    f.popup();
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == f.field; }, 30s));
    ScrolledMenuPanel* panel = f.menu->panel();
    wxUIActionSimulator sim;
    // Keys typed into the field steer the menu.
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(runLoopUntil([&] { return panel->current() == 0; }, 30s));
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(runLoopUntil([&] { return panel->current() == 1; }, 30s));
    EXPECT_EQ(f.field->GetValue(), "");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return !f.menu->IsShown(); }, 30s));
    EXPECT_EQ(f.ran, std::vector<int>{1});
    EXPECT_EQ(wxWindow::FindFocus(), f.field);

    // A click on an entry runs it; the focus stays in the field.
    f.popup();
    const wxRect rect = panel->GetScreenRect();
    sim.MouseMove(rect.x + 40, rect.y + 2 * panel->rowHeight() + panel->rowHeight() / 2);
    ASSERT_TRUE(runLoopUntil([&] { return panel->hover() == 2; }, 30s));
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return !f.menu->IsShown(); }, 30s));
    EXPECT_EQ(f.ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(wxWindow::FindFocus(), f.field);

    // A click elsewhere closes the menu and still reaches the field.
    f.popup();
    const wxRect owner = f.owner->GetScreenRect();
    const wxPoint elsewhere(owner.x + owner.width - 30, owner.y + owner.height - 30);
    sim.MouseMove(elsewhere);
    runLoopFor(30ms);
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return !f.menu->IsShown(); }, 30s));
    EXPECT_EQ(f.ran, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace vorn::gui::wx
