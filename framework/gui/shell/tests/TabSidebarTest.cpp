#include "framework/gui/shell/TabSidebar.h"

#include "framework/gui/controls/AppEventFilter.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/PostedWork.h"
#include "framework/testsupport/ProgramToolkitSettings.h"
#include "framework/testsupport/QuickClick.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/ScreenPoints.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

TEST(TabSidebarItemModelTest, RowOperationsAndTraits) {
    TabSidebarItemModel model;
    std::vector<std::string> events;
    model.rowsInserted->connect([&](const ModelIndex&, int a, int b) { events.push_back("ins " + std::to_string(a) + "-" + std::to_string(b)); });
    model.rowsRemoved->connect([&](const ModelIndex&, int a, int b) { events.push_back("rem " + std::to_string(a) + "-" + std::to_string(b)); });
    for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"}) model.append(TabSidebarItem(name, Icon()));
    EXPECT_EQ(events.back(), "ins 3-3");
    model.eraseRows(1, 2);
    EXPECT_EQ(events.back(), "rem 1-2");
    model.eraseRows(3, 2);  // empty range: nothing
    EXPECT_EQ(events.back(), "rem 1-2");
    ASSERT_EQ(model.count(), 2);
    model.replace(1, TabSidebarItem("Omega", Icon()));
    EXPECT_EQ(model.items[1].label, String("Omega"));
    EXPECT_EQ(events.back(), "ins 1-1");
    model.replace(9, TabSidebarItem("Tail", Icon()));
    EXPECT_EQ(model.count(), 3);
    int row = -1;
    EXPECT_TRUE(model.findRow(0, "omega", false, row));
    EXPECT_EQ(row, 1);
    EXPECT_FALSE(model.findRow(0, "omega", true, row));
    // One step up: the first row stops the move.
    EXPECT_FALSE(model.moveRowsBy(ModelSelection(ModelIndex(0, 0)), -1));
    EXPECT_TRUE(model.moveRowsBy(ModelSelection(ModelIndex(2, 0)), -1));
    EXPECT_EQ(model.items[1].label, String("Tail"));

    model.items[0].enabled = false;
    model.items[0].warning = true;
    EXPECT_EQ(model.flags(ModelIndex(0, 0)), 0x41u);
    EXPECT_EQ(model.flags(ModelIndex(1, 0)), 0x05u);
    EXPECT_TRUE(model.data(ModelIndex(0, 0), TabSidebarWarningRole).toBool());
    EXPECT_FALSE(model.data(ModelIndex(1, 0), TabSidebarWarningRole).toBool());
    EXPECT_EQ(model.text(ModelIndex(1, 0), DisplayRole), String("Tail"));
}

class TabSidebarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerGuiResources(resourceCollection()); }
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "sidebar", wxPoint(20, 20), asked);
        widget = new TabSidebarWidget(frame);
        frame->SetSizer(widget);
        sidebar = widget->sidebar();
        for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"}) {
            TabSidebarItem item(name, Icon());
            auto* page = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, name);
            page->Hide();
            item.page = TabPage::ofWindow(page);
            widget->ownModel().append(item);
        }
        runLoopUntil([&] { return !sidebar->isHoverExpanding() && sidebar->grid()->rowCount() == 4; }, 2s);
        frame->Layout();
    }
    void TearDown() override {
        wxTheApp->SetTopWindow(nullptr);
        delete frame;
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const TabSidebarItem& item : widget->ownModel().items) out.push_back(item.label.ToStdString());
        return out;
    }
    // The frame's size, which a window manager gives it a while after it
    // maps it: points on the screen are taken at this size.
    const wxSize asked{500, 400};
    wxFrame* frame;
    TabSidebarWidget* widget;
    TabSidebar* sidebar;
};

TEST_F(TabSidebarTest, ModelChangesCoalesceIntoOneLayoutAndHiddenItemsAreNotListed) {
    const int before = sidebar->layoutCount();
    for (int i = 0; i < 5; ++i) widget->ownModel().notifyAllChanged();
    EXPECT_TRUE(runLoopUntil([&] { return sidebar->layoutCount() > before; })) << "no layout";
    runLoopFor(50ms);  // room for a second one, which must not come
    EXPECT_EQ(sidebar->layoutCount(), before + 1);
    EXPECT_EQ(sidebar->GetMinSize().x, sidebar->rowHeight() + 1);

    widget->ownModel().items[1].visible = false;
    widget->ownModel().notifyAllChanged();
    EXPECT_EQ(sidebar->grid()->rowCount(), 3);
    EXPECT_EQ(sidebar->grid()->cellText(1, 0), String("Gamma"));

    sidebar->setExpanded(true);
    EXPECT_TRUE(runLoopUntil([&] { return sidebar->GetMinSize().x == sidebar->expandedWidth() + 1; }))
        << sidebar->GetMinSize().x;
    EXPECT_GT(sidebar->expandedWidth(), sidebar->rowHeight());
}

TEST_F(TabSidebarTest, RowsShowIconSquareWarningOverlayAndLabel) {
    wxImage red(16, 16);
    red.SetRGB(wxRect(0, 0, 16, 16), 255, 0, 0);
    auto& items = widget->ownModel().items;
    items[0].icon = Icon(wxBitmap(red, 24));
    items[1].warning = true;  // the overlay alone
    items[2].icon = Icon(wxBitmap(red, 24));
    items[2].warning = true;
    widget->ownModel().notifyAllChanged();
    ASSERT_EQ(sidebar->grid()->rowCount(), 4);

    // Plain colours: the sidebar's own follow preferences this program does not register.
    sidebar->grid()->setBackgroundColour(SmartColour(toRgba(wxColour(250, 250, 250))));
    sidebar->grid()->setTextColour(SmartColour(toRgba(wxColour(0, 0, 0))));
    RCPtr<TabSidebarItemRenderer> renderer(new TabSidebarItemRenderer(&widget->ownModel()));
    ASSERT_TRUE(renderer->warningOverlay().hasSource());
    const int h = renderer->preferredHeight(sidebar->grid());
    ASSERT_GE(h, 16);
    auto row = [&](int index, wxColour& background) {
        wxBitmap bitmap(200, h, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxGREEN_BRUSH);
        dc.Clear();
        dc.SetFont(sidebar->grid()->GetFont());
        GridCellRenderInfo info(sidebar->grid(), &dc, wxRect(0, 0, 200, h), index, 0, 0);
        renderer->render(info);
        background = info.backgroundColour;
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    };
    auto at = [](const wxImage& image, int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    // Pixels of the icon square that are neither background nor icon.
    auto overlayPixels = [&](const wxImage& image, const wxColour& background) {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < h; ++x) n += at(image, x, y) != background && at(image, x, y) != *wxRED;
        return n;
    };
    // The first column right of the square holding anything but background.
    auto labelLeft = [&](const wxImage& image, const wxColour& background) {
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < h; ++y)
                if (at(image, x, y) != background && at(image, x, y) != *wxRED && x >= h) return x;
        return -1;
    };

    wxColour bg;
    const wxImage plainIcon = row(0, bg);
    const int c = (h - 16) / 2;
    EXPECT_EQ(at(plainIcon, c, c), *wxRED);
    EXPECT_EQ(at(plainIcon, c + 15, c + 15), *wxRED);
    EXPECT_EQ(at(plainIcon, c - 1, c - 1), bg);
    EXPECT_EQ(overlayPixels(plainIcon, bg), 0);
    const int left = labelLeft(plainIcon, bg);
    EXPECT_GE(left, h);  // the label starts after the square
    EXPECT_LT(left, h + 8);

    const wxImage overlayOnly = row(1, bg);
    EXPECT_GT(overlayPixels(overlayOnly, bg), 0);
    EXPECT_NE(at(overlayOnly, c + 8, c + 8), *wxRED);

    const wxImage both = row(2, bg);
    EXPECT_GT(overlayPixels(both, bg), 0);
    int redPixels = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < h; ++x) redPixels += at(both, x, y) == *wxRED;
    EXPECT_GT(redPixels, 0);
    EXPECT_LT(redPixels, 256);  // partly covered by the overlay

    const wxImage nothing = row(3, bg);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < h; ++x) ASSERT_EQ(at(nothing, x, y), bg) << x << "," << y;
}

TEST_F(TabSidebarTest, TheExpandButtonPointsTheWayTheSidebarWillGo) {
    const Icon widen = findThemedPng("expand-right");
    const Icon narrow = findThemedPng("collapse-left");
    ASSERT_TRUE(widen.hasSource());
    ASSERT_TRUE(narrow.hasSource());
    EXPECT_TRUE(findThemedPng("warning-overlay").hasSource());
    EXPECT_TRUE(sidebar->lockButton()->icon().hasSource());
    EXPECT_EQ(sidebar->expandButton()->icon(), widen);
    sidebar->setExpanded(true);
    EXPECT_TRUE(runLoopUntil([&] { return sidebar->expandButton()->icon() == narrow; }));
}

TEST(TabSidebarLifetimeTest, TheOverlayMayGoFirst) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "order");
    auto* sidebar = new TabSidebar(frame);
    TabSidebarItemModel model;
    sidebar->setModel(&model);
    delete sidebar->overlay();
    delete sidebar;
    delete frame;
}

TEST_F(TabSidebarTest, PagesAreMadeOnFirstActivation) {
    int made = 0;
    wxPanel* lazy = nullptr;
    TabSidebarItem item("Lazy", Icon());
    item.pageFactory = [&] {
        ++made;
        lazy = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "Lazy");
        return TabPage::ofWindow(lazy);
    };
    widget->ownModel().append(item);
    std::vector<TabPage> shown;
    widget->pageShown.connect([&](TabPage p) { shown.push_back(p); });
    TabSidebarItem* stored = &widget->ownModel().items.back();
    widget->showItem(stored);
    widget->showItem(stored);
    EXPECT_EQ(made, 1);
    ASSERT_NE(lazy, nullptr);
    EXPECT_TRUE(lazy->IsShown());
    EXPECT_EQ(sidebar->currentPage(), TabPage::ofWindow(lazy));
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_FALSE(widget->blankPanel()->IsShown());

    widget->showPage(widget->ownModel().items[0].page);
    EXPECT_FALSE(lazy->IsShown());
    EXPECT_TRUE(widget->ownModel().items[0].page.window()->IsShown());
    widget->setPageEnabled(TabPage::ofWindow(lazy), false);
    EXPECT_FALSE(lazy->IsEnabled());
    EXPECT_FALSE(widget->ownModel().items.back().enabled);
}

TEST_F(TabSidebarTest, HoverWidensAfterTheDelayWithASlowStart) {
    frame->Show();
    runLoopUntil([&] { return sidebar->IsShownOnScreen(); });
    runLoopFor(50ms);
    wxPoint pointer = sidebar->GetScreenPosition() + wxPoint(3, 3);
    sidebar->setPointerSource([&] { return pointer; });
    const int narrow = sidebar->overlay()->GetSize().x;
    const int full = sidebar->expandedWidth() + 1;
    sidebar->onPointerMotion();
    ASSERT_TRUE(sidebar->isAnimating());
    sidebar->onExpandStep(0.5);  // 75 ms: still waiting
    EXPECT_EQ(sidebar->overlay()->GetSize().x, narrow);
    EXPECT_FALSE(sidebar->isHoverExpanding());
    sidebar->onExpandStep(2.0 / 3 + 1.0 / 6);  // half-way through the widening: a quarter of the way
    const int quarter = sidebar->overlay()->GetSize().x;
    EXPECT_NEAR(quarter, sidebar->GetRect().width + 1 + (full - sidebar->GetRect().width - 1) / 4, 1);
    EXPECT_TRUE(sidebar->isHoverExpanding());
    sidebar->onExpandStep(1.0);
    EXPECT_EQ(sidebar->overlay()->GetSize().x, full);

    // The pointer leaves: the overlay collapses.
    pointer = frame->GetScreenPosition() + wxPoint(450, 300);
    sidebar->onExpandStep(1.0);
    EXPECT_FALSE(sidebar->isHoverExpanding());
    EXPECT_EQ(sidebar->overlay()->GetSize().x, narrow);

    // Locked or expanded: no hover widening; locking collapses.
    pointer = sidebar->GetScreenPosition() + wxPoint(3, 3);
    sidebar->onPointerMotion();
    sidebar->onExpandStep(1.0);
    ASSERT_TRUE(sidebar->isHoverExpanding());
    sidebar->setLocked(true);
    EXPECT_FALSE(sidebar->isHoverExpanding());
    sidebar->onPointerMotion();
    EXPECT_FALSE(sidebar->isAnimating());
    sidebar->setLocked(false);
    sidebar->setExpanded(true);
    sidebar->onPointerMotion();
    EXPECT_FALSE(sidebar->isAnimating());
}

// Through the X server.
class TabSidebarInput : public TabSidebarTest {};

TEST_F(TabSidebarInput, HoverWaitsThenWidens) {
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    ASSERT_TRUE(testing_support::waitUntilPlaced(sidebar->grid()->viewport(), asked));
    const int narrow = sidebar->overlay()->GetSize().x;
    wxUIActionSimulator sim;
    const wxPoint target = sidebar->grid()->viewport()->GetScreenPosition() + wxPoint(4, 6);
    // Timed from before the pointer arrives: the simulated moves take a
    // varying share of the delay themselves.
    wxStopWatch sincePointer;
    sim.MouseMove(target - wxPoint(0, 2));
    runLoopFor(20ms);
    sim.MouseMove(target);
    ASSERT_TRUE(runLoopUntil([&] { return sidebar->isAnimating() || sidebar->isHoverExpanding(); }, 30s));
    long widenedAfter = -1;
    ASSERT_TRUE(runLoopUntil(
        [&] {
            const int width = sidebar->overlay()->GetSize().x;
            if (widenedAfter < 0 && width != narrow) widenedAfter = sincePointer.Time();
            return width == sidebar->expandedWidth() + 1;
        },
        2s));
    EXPECT_GE(widenedAfter, TabSidebar::kExpandDelayMs);
    sim.MouseMove(frame->GetScreenPosition() + wxPoint(450, 300));
    EXPECT_TRUE(runLoopUntil([&] { return !sidebar->isHoverExpanding(); }, 30s));
}

TEST_F(TabSidebarInput, DroppedOnTheUpperHalfGoesBeforeOnTheLowerHalfAfter) {
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    ASSERT_TRUE(testing_support::waitUntilPlaced(sidebar->grid()->viewport(), asked));
    wxWindow* viewport = sidebar->grid()->viewport();
    auto rowPoint = [&](int row, double fraction) {
        const wxRect r = sidebar->grid()->clientCellRect(row, 0);
        return viewport->ClientToScreen(wxPoint(r.x + 3, r.y + int(r.height * fraction)));
    };
    DragEventHandler& tracker = DragEventHandler::instance();
    auto drag = [&](int from, int to, double fraction) {
        startDrag(sidebar, 1, rowPoint(from, 0.5), sidebar);
        ASSERT_EQ(tracker.handler(), sidebar);
        tracker.addElapsedForTest(300);
        for (const wxPoint& p : {rowPoint(from, 0.5) + wxPoint(0, 8), rowPoint(to, fraction)}) {
            wxMouseEvent motion(wxEVT_MOTION);
            motion.SetPosition(frame->ScreenToClient(p));
            tracker.ProcessEvent(motion);
        }
        EXPECT_EQ(sidebar->insertBefore(), fraction < 0.5);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(frame->ScreenToClient(rowPoint(to, fraction)));
        tracker.ProcessEvent(up);
    };
    drag(0, 2, 0.2);  // Alpha before Gamma
    EXPECT_EQ(labels(), (std::vector<std::string>{"Beta", "Alpha", "Gamma", "Delta"}));
    EXPECT_EQ(sidebar->currentItem()->label, String("Alpha"));
    drag(0, 2, 0.8);  // Beta after Gamma
    EXPECT_EQ(labels(), (std::vector<std::string>{"Alpha", "Gamma", "Beta", "Delta"}));
    // Escape leaves the order alone.
    startDrag(sidebar, 1, rowPoint(0, 0.5), sidebar);
    tracker.addElapsedForTest(300);
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(frame->ScreenToClient(rowPoint(3, 0.8)));
    tracker.ProcessEvent(motion);
    tracker.finishDrag(true);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Alpha", "Gamma", "Beta", "Delta"}));
}

// A click on a tab, then one on the tab's page: the page takes the second
// click and the tab stays current. The tab's press begins the reordering
// drag while the sidebar's grid holds the pointer from that press.
TEST_F(TabSidebarInput, AfterAClickOnATabTheNextClickGoesToThePage) {
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    ASSERT_TRUE(testing_support::waitUntilPlaced(sidebar->grid()->viewport(), asked));
    wxWindow* viewport = sidebar->grid()->viewport();
    wxUIActionSimulator sim;
    auto clickAt = [&](const wxPoint& point) {
        sim.MouseMove(point);
        runLoopUntil([&] { return wxGetMousePosition() == point; }, 2s);
        sim.MouseClick();
    };
    const wxRect beta = sidebar->grid()->clientCellRect(1, 0);
    clickAt(viewport->ClientToScreen(wxPoint(beta.x + 3, beta.y + beta.height / 2)));
    ASSERT_TRUE(runLoopUntil([&] { return sidebar->currentItem() && sidebar->currentItem()->label == "Beta"; }, 30s));
    wxWindow* page = sidebar->currentItem()->page.window();
    ASSERT_TRUE(runLoopUntil([&] { return page->IsShownOnScreen() && !DragEventHandler::instance().handler(); }, 30s));
    int pagePresses = 0;
    page->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
        ++pagePresses;
        event.Skip();
    });
    runLoopFor(50ms);
    const wxRect area = page->GetScreenRect();
    clickAt(wxPoint(area.GetRight() - 20, area.GetBottom() - 20));
    EXPECT_TRUE(runLoopUntil([&] { return pagePresses == 1; }, 30s)) << "the page hears its click";
    runLoopFor(100ms);
    EXPECT_EQ(sidebar->currentItem()->label, String("Beta")) << "no other tab was chosen";
}

// A click on the column below its last row, narrow and widened, chooses
// no tab and leaves the chosen one selected.
TEST_F(TabSidebarInput, AClickBelowTheRowsChoosesNoTab) {
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    wxWindow* viewport = sidebar->grid()->viewport();
    wxUIActionSimulator sim;
    // A point of the column, taken once the frame is where it stays.
    auto at = [&](const wxPoint& client) { return testing_support::screenPoint(viewport, client, asked); };
    auto moveTo = [&](const wxPoint& point) { return testing_support::pointerTo(point); };
    auto current = [&] { return sidebar->currentItem() ? sidebar->currentItem()->label.ToStdString() : std::string(); };
    // The release goes to whichever window holds the pointer: the grid, or
    // the reordering drag that a press on a row begins.
    int releases = 0;
    AppEventFilter releaseWatch([&](wxEvent& event) {
        if (event.GetEventType() == wxEVT_LEFT_UP) ++releases;
        return -1;
    });
    auto clickAndSettle = [&] {
        const int before = releases;
        sim.MouseClick();
        ASSERT_TRUE(runLoopUntil([&] { return releases > before && !DragEventHandler::instance().handler(); }, 30s));
        ASSERT_TRUE(testing_support::runPostedDelegates());
    };

    ASSERT_TRUE(testing_support::waitUntilPlaced(viewport, asked)) << "the frame is placed at its size";
    const wxRect beta = sidebar->grid()->clientCellRect(1, 0);
    ASSERT_TRUE(moveTo(at(wxPoint(beta.x + 3, beta.y + beta.height / 2))));
    clickAndSettle();
    ASSERT_EQ(current(), "Beta");

    const wxRect last = sidebar->grid()->clientCellRect(3, 0);
    const wxPoint below = at(wxPoint(last.x + 3, last.GetBottom() + 12));
    ASSERT_TRUE(viewport->GetScreenRect().Contains(below));
    ASSERT_EQ(wxFindWindowAtPoint(below), viewport) << "nothing else is drawn there";

    // Narrow: the pointer has only just come, the column has not widened.
    sidebar->setLocked(true);
    ASSERT_TRUE(moveTo(below));
    clickAndSettle();
    EXPECT_EQ(current(), "Beta") << "narrow";
    EXPECT_EQ(sidebar->grid()->currentRow(), 1);
    sidebar->setLocked(false);

    // Widened: the pointer rests on the column until it lies over the page.
    const int full = sidebar->expandedWidth() + 1;
    ASSERT_TRUE(moveTo(below + wxPoint(1, 0)));
    ASSERT_TRUE(runLoopUntil([&] { return sidebar->isHoverExpanding() && sidebar->overlay()->GetSize().x == full; }, 30s));
    clickAndSettle();
    EXPECT_EQ(current(), "Beta") << "widened";
    EXPECT_EQ(sidebar->grid()->currentRow(), 1);

    // A row still takes its click.
    const wxRect gamma = sidebar->grid()->clientCellRect(2, 0);
    ASSERT_TRUE(moveTo(at(wxPoint(gamma.x + 3, gamma.y + gamma.height / 2))));
    clickAndSettle();
    EXPECT_EQ(current(), "Gamma");
}

// A right-click on a tab's icon, the column narrow or widened by the
// pointer resting on it: the column is narrow while the menu is open, so
// that the column's own window, which the X server stacks with the menu's,
// lies nowhere over the menu. The column widens again once the menu has
// closed.
TEST_F(TabSidebarInput, ARightClickOnATabOpensItsMenuOverANarrowColumn) {
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    // A window manager maps, places and sizes the frame on its own time: the
    // tab's point on the screen is known once it has.
    ASSERT_TRUE(testing_support::waitUntilPlaced(sidebar->grid()->viewport(), asked));
    ASSERT_TRUE(runLoopUntil(
        [&] {
            return sidebar->GetSize().y == frame->GetClientSize().y && sidebar->GetSize().x > 10 &&
                   sidebar->overlay()->GetSize().x >= sidebar->GetSize().x;
        },
        30s));
    wxWindow* viewport = sidebar->grid()->viewport();
    wxUIActionSimulator sim;
    const int narrow = sidebar->overlay()->GetSize().x;
    bool opened = false, widenedUnderMenu = false, widenedAtOpen = false, menuOnTop = false, columnOnTop = false;
    // A point of the menu, which opens at the pointer, that the narrow
    // column's part of the screen holds too.
    wxPoint inMenu;
    wxStopWatch sinceOpen;
    wxTimer watch;
    int escapes = 0;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (sidebar->isHoverExpanding() || sidebar->overlay()->GetSize().x != narrow)
            widenedUnderMenu = true;
        // The X server's topmost window there: the menu's own, neither the
        // widened column's nor the frame (a manager's frame around it
        // included) that holds the narrow column.
        const wxRect top = testing_support::topWindowRectAt(inMenu);
        if (top == sidebar->overlay()->GetScreenRect())
            columnOnTop = true;
        else if (!top.IsEmpty() && top.Contains(inMenu) && !top.Contains(frame->GetScreenRect()))
            menuOnTop = true;
        // Once the menu shows, long past the delay and the widening it would
        // have taken; then Escape closes the menu, again should the key come
        // too early. A menu that never shows is closed all the same.
        const long sinceDue = sinceOpen.Time() - (TabSidebar::kExpandDelayMs + TabSidebar::kExpandMs) * 4;
        if ((menuOnTop || sinceDue > 20000) && sinceDue > 1000 * escapes) {
            ++escapes;
            sim.Char(WXK_ESCAPE);
        }
    });
    SignalConnection menuConnection = sidebar->contextMenuRequested.connect(
        [&](wxContextMenuEvent&) {
            opened = true;
            widenedAtOpen = sidebar->isHoverExpanding() || sidebar->overlay()->GetSize().x != narrow;
            wxMenu menu;
            menu.Append(wxID_ANY, "Close Tab");
            inMenu = wxGetMousePosition() + wxPoint(12, 8);
            sinceOpen.Start();
            watch.Start(20);
            sidebar->PopupMenu(&menu);
            watch.Stop();
        });
    const wxRect beta = sidebar->grid()->clientCellRect(1, 0);
    const wxPoint icon = testing_support::screenPoint(viewport, wxPoint(beta.x + 6, beta.y + beta.height / 2), asked);
    const int full = sidebar->expandedWidth() + 1;
    for (const bool widened : {false, true}) {
        SCOPED_TRACE(widened ? "widened" : "as the pointer comes");
        opened = widenedUnderMenu = menuOnTop = columnOnTop = false;
        escapes = 0;
        sim.MouseMove(icon + wxPoint(0, widened ? 2 : 0));
        if (widened) {
            ASSERT_TRUE(runLoopUntil(
                [&] { return sidebar->isHoverExpanding() && sidebar->overlay()->GetSize().x == full; }, 30s));
        }
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(runLoopUntil([&] { return opened && !watch.IsRunning(); }, 60s)) << "the menu opened and closed";
        EXPECT_FALSE(widenedAtOpen) << "the column is narrow as the menu opens";
        EXPECT_FALSE(widenedUnderMenu) << "and stays so while it is open";
        EXPECT_TRUE(menuOnTop) << "the menu shows at the pointer";
        EXPECT_FALSE(columnOnTop) << "with nothing of the column over it";
        // Closed, the menu leaves the column to the pointer again.
        sim.MouseMove(icon + wxPoint(0, widened ? 0 : 2));
        EXPECT_TRUE(runLoopUntil([&] { return sidebar->isHoverExpanding(); }, 30s));
        sim.MouseMove(frame->GetScreenPosition() + wxPoint(450, 300));
        ASSERT_TRUE(runLoopUntil([&] { return !sidebar->isHoverExpanding() && !sidebar->isAnimating(); }, 30s));
    }
    menuConnection.disconnect();
}

// The hover-widened sidebar is drawn where it takes the clicks: a click
// beside the column lands on the tab drawn there while it is wide, and on
// the page once it has narrowed again.
TEST_F(TabSidebarInput, AClickBesideTheColumnLandsOnWhatIsDrawnThere) {
    for (const TabSidebarItem& item : widget->ownModel().items) item.page.window()->SetBackgroundColour(*wxRED);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    ASSERT_TRUE(testing_support::waitUntilPlaced(sidebar->grid()->viewport(), asked));
    wxWindow* viewport = sidebar->grid()->viewport();
    wxUIActionSimulator sim;
    auto moveTo = [&](const wxPoint& point) {
        sim.MouseMove(point);
        return runLoopUntil([&] { return wxGetMousePosition() == point; }, 2s);
    };
    auto drawnAt = [](const wxPoint& point) { return testing_support::ScreenPixels(wxRect(point, wxSize(1, 1))).at(0, 0); };
    auto current = [&] { return sidebar->currentItem() ? sidebar->currentItem()->label.ToStdString() : std::string(); };

    const wxRect beta = sidebar->grid()->clientCellRect(1, 0);
    ASSERT_TRUE(moveTo(viewport->ClientToScreen(wxPoint(beta.x + 3, beta.y + beta.height / 2))));
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return current() == "Beta"; }, 2s));
    wxWindow* page = sidebar->currentItem()->page.window();
    ASSERT_TRUE(runLoopUntil([&] { return page->IsShownOnScreen() && !DragEventHandler::instance().handler(); }, 2s));

    // The pointer rests on the tab: the column widens over the page, and
    // the page's red no longer shows beside it, on Delta's row.
    const int full = sidebar->expandedWidth() + 1;
    ASSERT_TRUE(runLoopUntil([&] { return sidebar->isHoverExpanding() && sidebar->overlay()->GetSize().x == full; }, 2s));
    const wxRect delta = sidebar->grid()->clientCellRect(3, 0);
    const wxPoint beside(sidebar->GetScreenRect().GetRight() + 40,
                         viewport->ClientToScreen(wxPoint(0, delta.y + delta.height / 2)).y);
    ASSERT_LT(beside.x, sidebar->overlay()->GetScreenRect().GetRight() - 10);
    ASSERT_TRUE(page->GetScreenRect().Contains(beside));
    EXPECT_TRUE(runLoopUntil([&] { return drawnAt(beside) != *wxRED; }, 2s)) << "the widened column is drawn";
    ASSERT_TRUE(moveTo(beside));
    sim.MouseClick();
    EXPECT_TRUE(runLoopUntil([&] { return current() == "Delta"; }, 2s)) << "the click takes the tab drawn there";
    page = sidebar->currentItem()->page.window();
    ASSERT_TRUE(runLoopUntil([&] { return page->IsShownOnScreen() && !DragEventHandler::instance().handler(); }, 2s));

    // The pointer leaves over the page: the column narrows, the page shows
    // beside it again and takes the click there.
    const wxRect area = page->GetScreenRect();
    ASSERT_TRUE(moveTo(wxPoint(area.GetRight() - 20, area.GetBottom() - 20)));
    ASSERT_TRUE(runLoopUntil([&] { return !sidebar->isHoverExpanding() && !sidebar->isAnimating(); }, 2s));
    EXPECT_TRUE(runLoopUntil([&] { return drawnAt(beside) == *wxRED; }, 2s)) << "the page is drawn";
    int pagePresses = 0;
    page->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
        ++pagePresses;
        event.Skip();
    });
    ASSERT_TRUE(moveTo(beside));
    sim.MouseClick();
    EXPECT_TRUE(runLoopUntil([&] { return pagePresses == 1; }, 2s)) << "the page hears its click";
    EXPECT_EQ(current(), "Delta");
}


// Rounds of clicks on every tab's row while the column lies widened over
// the pages, each click showing another page beneath it, and between the
// rounds on the page beside the narrowed column. A button of the page under
// the widened column never hears a click aimed at a row drawn there; one
// beside the column hears the click aimed at it.
TEST_F(TabSidebarInput, EveryRowOfTheWidenedColumnTakesItsClicksRoundAfterRound) {
    const int narrow = sidebar->GetSize().x;
    const int full = sidebar->expandedWidth() + 1;
    struct PageButtons {
        wxButton* under;
        wxButton* beside;
    };
    std::vector<PageButtons> buttons;
    int underPresses = 0;
    int besideClicks = 0;
    for (const TabSidebarItem& item : widget->ownModel().items) {
        wxWindow* page = item.page.window();
        // Under the widened part of the column, and well to its right.
        auto* under = new wxButton(page, wxID_ANY, "Under", wxPoint(2, 0), wxSize(full, 300));
        auto* beside = new wxButton(page, wxID_ANY, "Beside", wxPoint(full + 40, 100), wxSize(120, 60));
        under->Bind(wxEVT_LEFT_DOWN, [&underPresses](wxMouseEvent& event) {
            ++underPresses;
            event.Skip();
        });
        beside->Bind(wxEVT_BUTTON, [&besideClicks](wxCommandEvent&) { ++besideClicks; });
        buttons.push_back({under, beside});
    }
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    ASSERT_TRUE(runLoopUntil([&] { return sidebar->IsShownOnScreen(); }, 30s));
    // The rows' heights below the column's top; the points are taken from
    // where the column is at each use, as a window manager may still move
    // and size the frame it has just shown.
    wxWindow* viewport = sidebar->grid()->viewport();
    const int gridTop = viewport->GetScreenPosition().y - sidebar->overlay()->GetScreenPosition().y;
    std::vector<int> rowY;
    for (int row = 0; row < 4; ++row) {
        const wxRect r = sidebar->grid()->clientCellRect(row, 0);
        rowY.push_back(gridTop + r.y + r.height / 2);
    }
    auto rowPoint = [&](int row, int x) { return sidebar->GetScreenPosition() + wxPoint(x, rowY[size_t(row)]); };
    wxUIActionSimulator sim;
    auto moveTo = [&](const wxPoint& point) {
        sim.MouseMove(point);
        return runLoopUntil([&] { return wxGetMousePosition() == point; }, 30s);
    };
    auto current = [&] { return sidebar->currentItem() ? sidebar->currentItem()->label.ToStdString() : std::string(); };
    auto settled = [&] { return !DragEventHandler::instance().handler() && !wxWindow::GetCapture(); };
    const std::vector<std::string> names = labels();

    ASSERT_TRUE(runLoopUntil([&] { return testing_support::topWindowRectAt(rowPoint(0, 2)).Contains(rowPoint(0, 2)); }, 30s));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The pointer rests on the narrow column: it widens over the page.
        ASSERT_TRUE(moveTo(rowPoint(0, narrow / 2)));
        ASSERT_TRUE(runLoopUntil(
            [&] { return sidebar->isHoverExpanding() && !sidebar->isAnimating() && sidebar->overlay()->GetSize().x == full; },
            30s));
        // Each row in turn, from a different one each round, where the
        // widened column covers the page's button.
        for (int step = 0; step < 4; ++step) {
            const int row = (round + step + 1) % 4;
            SCOPED_TRACE("row " + names[size_t(row)]);
            ASSERT_TRUE(moveTo(rowPoint(row, narrow + 20)));
            ASSERT_TRUE(sidebar->isHoverExpanding()) << "the column stays wide under the pointer";
            sim.MouseClick();
            EXPECT_TRUE(runLoopUntil([&] { return current() == names[size_t(row)]; }, 30s))
                << "the click takes the row drawn there, not " << current();
            ASSERT_TRUE(runLoopUntil([&] { return settled() && sidebar->currentItem()->page.window()->IsShownOnScreen(); }, 30s));
            EXPECT_EQ(underPresses, 0) << "the page's button under the column heard the click";
        }
        // Beside the column: it narrows as the pointer leaves, and the
        // page's button there takes the click.
        wxButton* beside = buttons[size_t(sidebar->indexOf(sidebar->currentPage()))].beside;
        const int before = besideClicks;
        ASSERT_TRUE(moveTo(beside->GetScreenRect().GetPosition() + wxPoint(30, 30)));
        ASSERT_TRUE(runLoopUntil([&] { return !sidebar->isHoverExpanding() && !sidebar->isAnimating(); }, 30s));
        sim.MouseClick();
        EXPECT_TRUE(runLoopUntil([&] { return besideClicks == before + 1; }, 30s)) << "the button beside the column";
        ASSERT_TRUE(runLoopUntil(settled, 30s));
    }
    EXPECT_EQ(underPresses, 0);
}

// A quick click of each button where no row is drawn, below the rows with
// the column narrow and widened, under the program's toolkit settings:
// left, middle, right and a left double click each choose no tab, begin no
// drag and open no tab's menu.
TEST_F(TabSidebarInput, AQuickClickOfAnyButtonBelowTheRowsChangesNothing) {
    testing_support::ProgramToolkitSettings programSettings;
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    wxWindow* viewport = sidebar->grid()->viewport();
    wxUIActionSimulator sim;
    // A point of the column, taken once the frame is where it stays.
    auto at = [&](const wxPoint& client) { return testing_support::screenPoint(viewport, client, asked); };
    auto moveTo = [&](const wxPoint& point) { return testing_support::pointerTo(point); };
    ASSERT_TRUE(testing_support::waitUntilPlaced(viewport, asked)) << "the frame is placed at its size";
    auto current = [&] { return sidebar->currentItem() ? sidebar->currentItem()->label.ToStdString() : std::string(); };
    int menus = 0;
    SignalConnection menuConnection = sidebar->contextMenuRequested.connect([&](wxContextMenuEvent&) { ++menus; });
    // Every press and release the viewport is sent, so that the wait ends
    // once the whole click has come.
    int releases = 0;
    AppEventFilter releaseWatch([&](wxEvent& event) {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_LEFT_UP || type == wxEVT_MIDDLE_UP || type == wxEVT_RIGHT_UP) ++releases;
        return -1;
    });
    const wxRect beta = sidebar->grid()->clientCellRect(1, 0);
    ASSERT_TRUE(moveTo(at(wxPoint(beta.x + 3, beta.y + beta.height / 2))));
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return current() == "Beta" && !DragEventHandler::instance().handler(); }, 30s));
    ASSERT_TRUE(testing_support::runPostedDelegates());

    const wxRect last = sidebar->grid()->clientCellRect(3, 0);
    const wxPoint below = at(wxPoint(last.x + 3, last.GetBottom() + 12));
    ASSERT_TRUE(viewport->GetScreenRect().Contains(below));
    struct Click {
        const char* what;
        unsigned int button;
        int count;
        int releases;
    };
    const Click clicks[] = {{"left", 1, 1, 1}, {"middle", 2, 1, 1}, {"right", 3, 1, 1}, {"left double", 1, 2, 2}};
    const int full = sidebar->expandedWidth() + 1;
    for (const bool widened : {false, true}) {
        for (const Click& click : clicks) {
            SCOPED_TRACE(std::string(click.what) + (widened ? ", widened" : ", narrow"));
            sidebar->setLocked(!widened);
            ASSERT_TRUE(moveTo(below + wxPoint(widened ? 1 : 0, 0)));
            if (widened) {
                ASSERT_TRUE(runLoopUntil(
                    [&] { return sidebar->isHoverExpanding() && !sidebar->isAnimating() && sidebar->overlay()->GetSize().x == full; },
                    30s));
            }
            ASSERT_EQ(wxFindWindowAtPoint(below), viewport) << "nothing else is drawn there";
            const int before = releases;
            ASSERT_TRUE(testing_support::quickClick(click.button, click.count));
            ASSERT_TRUE(runLoopUntil([&] { return releases >= before + click.releases; }, 30s));
            ASSERT_TRUE(testing_support::runPostedDelegates());
            EXPECT_EQ(current(), "Beta");
            EXPECT_EQ(sidebar->grid()->currentRow(), 1);
            EXPECT_EQ(menus, 0) << "no tab's menu opened";
            EXPECT_EQ(DragEventHandler::instance().handler(), nullptr) << "no drag began";
            // Away and back, so that the next click is no double click of this one.
            ASSERT_TRUE(moveTo(at(wxPoint(last.x + 3, last.GetBottom() + 30))));
        }
    }
    sidebar->setLocked(false);
    menuConnection.disconnect();
}

}  // namespace
}  // namespace vorn::gui::wx
