// Work pages with real windows under a virtual display: new views go to free
// space, the lock comes from the page menu, windows are copied and pasted
// through the clipboard, a page read from a layout runs its script with its
// globals in order, pages kept only as archives keep their content and
// titles, and hidden pages are unloaded past the twelfth.
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/ScriptTrust.h"
#include "app/base/session/Session.h"
#include "app/base/workspace/WorkPageLayout.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockLayoutArchive.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/docking/DockSplitter.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Logger.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/AppEventFilter.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/Stacking.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PostedWork.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"
#include "framework/testsupport/TopLevelMapWatch.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopUntil;
using testing_support::TestFrame;

// A view whose colour a layout keeps.
class PageView : public AppViewPanel {
public:
    explicit PageView(wxWindow* parent) : AppViewPanel(parent, "PageView") { SetBackgroundColour(*wxBLUE); }
    void serialize(Archive& ar) override {
        AppView::serialize(ar);
        String colour = GetBackgroundColour().GetAsString(wxC2S_HTML_SYNTAX);
        if (archiveStringAttribute(ar, L"colour", colour) && ar.isLoading()) SetBackgroundColour(wxColour(colour));
    }
};

CALVIX_REGISTER(registerView(typeid(PageView), "PageView", [](wxWindow* p) { return new PageView(p); }))

void settle() {
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}

// An ECU session object with a definition and a calibration of it.
struct LoadedEcu {
    LoadedEcu() {
        calibration = vorncom::Calibration::create(definition.get());
        ecu.setVyn(definition.get());
        ecu.setCalibration(calibration.get());
    }
    vorncom::test::Definition definition;
    RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
};

// The page hooks for one test, reset afterwards.
struct Hooks {
    explicit Hooks(Session* session = nullptr) {
        hooks.currentSession = [session] { return session; };
        hooks.pageTitle = [this](const WorkPage& page) {
            for (size_t i = 0; i < titled.size(); ++i)
                if (titled[i] == &page) return String(String::Format("Tab %d", int(i) + 1));
            return String();
        };
    }
    ~Hooks() { setWorkPageHooks(WorkPageHooks()); }
    void install() { setWorkPageHooks(hooks); }

    WorkPageHooks hooks;
    std::vector<const WorkPage*> titled;
};

struct PageFixture {
    explicit PageFixture(wxSize size = wxSize(800, 600)) : frame("work page", size), asked(size) {
        page = new WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        settle();
    }

    // Until the frame is mapped at the size asked for and the page fills it:
    // a window manager sizes the frame on its own time, and a view placed
    // before then is placed on a page of another size.
    bool waitUntilSized() {
        const bool managed = testing_support::windowManagerRuns();
        return runLoopUntil(
            [&] {
                wxFrame* f = frame.frame;
                return frameMap.framed(managed) && f->GetSize() == asked && page->GetSize() == f->GetClientSize() &&
                       testing_support::placedOnScreen(page, asked);
            },
            30s);
    }

    DockedWindow* add(const char* title, const wxColour& colour = *wxBLUE) {
        auto* view = new PageView(page);
        view->SetBackgroundColour(colour);
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String(title), gui::wx::Icon(), 0));
        page->addWindow(docked.get());
        return docked.get();
    }

    TestFrame frame;
    testing_support::TopLevelMapWatch frameMap{frame.frame};
    wxSize asked;
    WorkPage* page;
};

wxRect rectOf(const DockComponent* c) {
    const DockLayoutRecord& r = c->layout();
    return wxRect(r.horz.position, r.vert.position, r.horz.size, r.vert.size);
}

std::vector<DockComponent*> windowsOf(WorkPage& page) {
    std::vector<DockComponent*> out;
    page.dockArea().getChildren(out);
    return out;
}

// The labels of a menu, submenu entries indented, with "-" for separators,
// "[x]" for checked and "(off)" for disabled entries.
void collectLabels(wxMenu& menu, const std::string& indent, std::vector<std::string>& out) {
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            out.push_back(indent + "-");
            continue;
        }
        std::string label = indent + std::string(item->GetItemLabelText().utf8_str());
        if (item->IsCheckable() && item->IsChecked()) label += " [x]";
        if (!item->IsEnabled()) label += " (off)";
        out.push_back(label);
        if (wxMenu* sub = item->GetSubMenu()) collectLabels(*sub, indent + "  ", out);
    }
}

std::vector<std::string> labelsOf(wxMenu& menu) {
    std::vector<std::string> out;
    collectLabels(menu, "", out);
    return out;
}

// Runs the entry of that label (searched in submenus too).
bool choose(wxMenu& menu, const std::string& label) {
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (wxMenu* sub = item->GetSubMenu())
            if (choose(*sub, label)) return true;
        auto* own = dynamic_cast<gui::wx::MenuItem*>(item);
        if (own && std::string(item->GetItemLabelText().utf8_str()) == label && own->callback()) {
            own->callback()();
            return true;
        }
    }
    return false;
}

TEST(WorkPageWindows, ThreeViewsGoToTheFreeSpaceOfThePageInTurn) {
    PageFixture fixture;
    ASSERT_TRUE(fixture.waitUntilSized());
    DockedWindow* first = fixture.add("First");
    DockedWindow* second = fixture.add("Second", *wxRED);
    DockedWindow* third = fixture.add("Third", *wxGREEN);
    settle();
    const wxSize size = rectOf(first).GetSize();
    ASSERT_GT(size.x, 1);
    ASSERT_GT(size.y, 1);
    EXPECT_EQ(rectOf(first), wxRect(wxPoint(0, 0), size));
    // Below the first, from the row past it; then to its right, in the free
    // part above the second, which it fits exactly in height. None covers a
    // pixel of another.
    EXPECT_EQ(rectOf(second), wxRect(wxPoint(0, size.y), size));
    EXPECT_EQ(rectOf(third), wxRect(wxPoint(size.x, 0), size));
    EXPECT_EQ(third->window()->GetRect().GetPosition(),
              fixture.page->dockArea().componentToWindow(rectOf(third)).GetPosition());
    for (DockComponent* c : {first, second, third}) {
        EXPECT_TRUE(c->showBorder());
        EXPECT_TRUE(c->showTitleBar());
    }
}

// On a page that scrolls in neither direction, views too large for the
// free space cascade down from the page's corner instead of landing one
// exactly over the other, and a click on the strip of an earlier one that
// shows goes to that view.
TEST(WorkPageWindows, OnAPageThatDoesNotScrollViewsThatFindNoFreeSpaceCascadeAndAClickReachesTheOneItLandsOn) {
    PageFixture fixture;
    ASSERT_TRUE(fixture.waitUntilSized());
    fixture.page->setEnableScrollX(false);
    fixture.page->setEnableScrollY(false);
    std::vector<DockedWindow*> added;
    std::vector<wxWindow*> views;
    for (const char* title : {"One", "Two", "Three", "Four"}) {
        auto* view = new PageView(fixture.page);
        view->SetMinSize(wxSize(500, 400));
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String(title), gui::wx::Icon(), 0));
        fixture.page->addWindow(docked.get());
        added.push_back(docked.get());
        views.push_back(view);
    }
    settle();
    const wxPoint expected[] = {{0, 0}, {20, 20}, {40, 40}, {60, 60}};
    for (size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rectOf(added[i]).GetPosition(), expected[i]);
        EXPECT_GE(rectOf(added[i]).width, 500);
    }

    // The second view's left strip, left of the third one.
    const wxRect second = testing_support::screenRect(views[1]);
    const wxPoint target(second.x + 4, second.y + second.height / 2);
    ASSERT_FALSE(testing_support::screenRect(added[2]->window()).Contains(target));
    std::vector<int> presses(views.size(), 0);
    for (size_t i = 0; i < views.size(); ++i)
        views[i]->Bind(wxEVT_LEFT_DOWN, [&presses, i](wxMouseEvent& event) {
            ++presses[i];
            event.Skip();
        });
    wxUIActionSimulator input;
    input.MouseMove(target);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == target; }, 5s));
    input.MouseClick();
    EXPECT_TRUE(runLoopUntil([&] { return presses[1] == 1; }, 5s));
    EXPECT_EQ(presses, (std::vector<int>{0, 1, 0, 0}));
}

// On a page that scrolls, views too large for the free space that shows go
// beside or below the others, covering no pixel of them, and the page
// scrolls to each new one: a real click in the middle of it lands on it.
TEST(WorkPageWindows, ViewsThatFindNoFreeSpaceInSightGoClearOfTheOthersAndThePageScrollsToEach) {
    PageFixture fixture;
    ASSERT_TRUE(fixture.waitUntilSized());
    PlacedDockAreaWindow* shown = fixture.page->dockArea().areaWindow();
    std::vector<DockedWindow*> added;
    std::vector<int> presses(4, 0);
    for (const char* title : {"One", "Two", "Three", "Four"}) {
        SCOPED_TRACE(title);
        const size_t index = added.size();
        auto* view = new PageView(fixture.page);
        view->SetMinSize(wxSize(500, 400));
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String(title), gui::wx::Icon(), 0));
        fixture.page->addWindow(docked.get());
        settle();
        const wxRect own = rectOf(docked.get());
        for (DockedWindow* before : added)
            EXPECT_FALSE(own.Intersects(rectOf(before))) << own.x << "," << own.y << " covers " << rectOf(before).x << ","
                                                         << rectOf(before).y;
        const wxRect inSight = fixture.page->dockArea().windowToComponent(wxRect(wxPoint(0, 0), shown->GetClientSize()));
        EXPECT_TRUE(inSight.Contains(own)) << own.x << "," << own.y << " " << own.width << "x" << own.height
                                           << " with the page showing " << inSight.x << "," << inSight.y << " "
                                           << inSight.width << "x" << inSight.height;
        added.push_back(docked.get());
        view->Bind(wxEVT_LEFT_DOWN, [&presses, index](wxMouseEvent& event) {
            ++presses[index];
            event.Skip();
        });
        const std::vector<int> before = presses;
        ASSERT_TRUE(testing_support::clickCentreOf(view));
        EXPECT_TRUE(runLoopUntil([&] { return presses[index] == before[index] + 1; }, 30s))
            << "the click lands on the new view";
        EXPECT_EQ(std::count(presses.begin(), presses.end(), 0), long(3 - index)) << "and on no other";
    }
}

// A view as high as what the page shows goes below the one that fills it,
// its bottom at the page's far edge: the page scrolls to show it whole,
// and at every scroll the bar's position is where the views are drawn, so
// the bar at its top shows the first view's top again.
TEST(WorkPageWindows, AViewWhoseBottomIsAtThePagesEdgeScrollsIntoSightWholeAndTheBarTellsWhereThePageIs) {
    PageFixture fixture(wxSize(500, 260));
    ASSERT_TRUE(fixture.waitUntilSized());
    PlacedDockAreaWindow* shown = fixture.page->dockArea().areaWindow();
    PlacedDockArea& area = fixture.page->dockArea();
    const auto startOf = [&] {
        int ux = 0, uy = 0, sx = 0, sy = 0;
        shown->GetScrollPixelsPerUnit(&ux, &uy);
        shown->GetViewStart(&sx, &sy);
        return wxPoint(sx * ux, sy * uy);
    };
    const auto check = [&](DockedWindow* docked, const char* what) {
        SCOPED_TRACE(what);
        const wxRect own = rectOf(docked);
        const wxRect client(shown->ClientToScreen(wxPoint(0, 0)), shown->GetClientSize());
        const wxRect drawn = testing_support::screenRect(docked->window());
        // Where the view is drawn is its place less the page's scroll.
        EXPECT_EQ(drawn.GetPosition() - client.GetPosition(), own.GetPosition() - startOf());
        // The bar tells the scroll the page is drawn at.
        int ux = 0, uy = 0, sx = 0, sy = 0;
        shown->GetScrollPixelsPerUnit(&ux, &uy);
        shown->GetViewStart(&sx, &sy);
        EXPECT_EQ(shown->GetScrollPos(wxVERTICAL), sy);
        EXPECT_EQ(shown->GetScrollPos(wxHORIZONTAL), sx);
        return std::make_pair(own, client);
    };
    auto* topView = new PageView(fixture.page);
    RefCountedGuardedPtr<DockedWindow> top(new DockedWindow(topView, String("Top"), gui::wx::Icon(), 0));
    topView->SetMinSize(wxSize(100, 50));
    fixture.page->addWindow(top.get());
    settle();
    // The first fills what the page shows, so the next goes below it.
    const wxSize client = shown->GetClientSize();
    ASSERT_GT(client.y, 100);
    top->setGeometry(0, 0, client.x, client.y, 3);
    area.applyGeometry();
    settle();
    auto* lowView = new PageView(fixture.page);
    // The docked window's frame and caption around the view.
    const int chrome = top->window()->GetSize().y - topView->GetSize().y;
    ASSERT_GE(chrome, 0);
    // Its least and best height both, so that it is placed exactly as high
    // as the page shows whatever the frame's decorations leave of the page.
    lowView->SetMinSize(wxSize(client.x / 2, client.y - chrome));
    lowView->setBestSize(wxSize(client.x / 2, client.y - chrome));
    RefCountedGuardedPtr<DockedWindow> low(new DockedWindow(lowView, String("Low"), gui::wx::Icon(), 0));
    fixture.page->addWindow(low.get());
    ASSERT_TRUE(runLoopUntil(
        [&] {
            const wxRect drawn = low->window()->GetScreenRect();
            const wxRect now(shown->ClientToScreen(wxPoint(0, 0)), shown->GetClientSize());
            return now.Contains(drawn);
        },
        10s))
        << "the view shows whole: at " << testing_support::screenRect(low->window()).y << " height "
        << testing_support::screenRect(low->window()).height << " in the page at "
        << shown->ClientToScreen(wxPoint(0, 0)).y << " height " << shown->GetClientSize().y << "; its place "
        << rectOf(low.get()).y << " height " << rectOf(low.get()).height << ", the page scrolled to " << startOf().y
        << " of " << shown->GetVirtualSize().y << ", the bar at " << shown->GetScrollPos(wxVERTICAL) << " of "
        << shown->GetScrollRange(wxVERTICAL) << ", a page " << shown->GetScrollThumb(wxVERTICAL);
    settle();
    const auto [own, shownRect] = check(low.get(), "scrolled to the low view");
    EXPECT_GE(own.y, rectOf(top.get()).GetBottom() + 1);
    EXPECT_LE(startOf().y, own.y);
    EXPECT_GE(startOf().y + shownRect.height, own.GetBottom() + 1) << "the scroll shows its bottom row";
    // Back to the top as the user scrolls there.
    shown->Scroll(0, 0);
    settle();
    check(top.get(), "scrolled to the top");
    EXPECT_EQ(testing_support::screenRect(top->window()).y, shown->ClientToScreen(wxPoint(0, 0)).y);

    // A line step, as the own bar's arrow and the wheel send it (the bare
    // server's bar has no arrows to click), moves the page by a line of
    // several pixels, not by one, and the bar follows; a step back returns.
    for (const wxEventType type : {wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_LINEUP}) {
        wxScrollWinEvent step(type, shown->GetScrollPos(wxVERTICAL), wxVERTICAL);
        step.SetEventObject(shown);
        shown->GetEventHandler()->ProcessEvent(step);
        settle();
        if (type == wxEVT_SCROLLWIN_LINEDOWN) {
            EXPECT_GT(startOf().y, 1);
            EXPECT_LT(startOf().y, shownRect.height);
        } else {
            EXPECT_EQ(startOf().y, 0);
        }
        check(top.get(), type == wxEVT_SCROLLWIN_LINEDOWN ? "a line down" : "a line back up");
    }
}

// A place and a width written through the view's properties (as the
// Properties panel, a client and a script write them) are the view's own,
// as a drag leaves them: the page's next layout keeps them, and a page
// resized and sized back brings them back.
TEST(WorkPageWindows, AGeometryWrittenThroughTheViewsPropertiesIsKeptByTheLayoutsAfterIt) {
    PageFixture fixture;
    ASSERT_TRUE(fixture.waitUntilSized());
    DockedWindow* docked = fixture.add("Written");
    fixture.add("Other", *wxRED);
    settle();
    auto* view = dynamic_cast<AppView*>(docked->windows().infos().front()->window());
    ASSERT_NE(view, nullptr);
    std::shared_ptr<PropertyModel> model = view->propertyModel();
    ASSERT_TRUE(runLoopUntil([&] { return !view->isRedefinePending() && model->findProperty("x"); }, 30s));
    const wxRect start = rectOf(docked);
    model->findProperty("x")->setValue("300");
    model->findProperty("width")->setValue("250");
    model->findProperty("y")->setValue("120");
    const wxRect written(300, 120, 250, start.height);
    ASSERT_EQ(rectOf(docked), written);
    PlacedDockArea& area = fixture.page->dockArea();
    area.applyStretchLayout();
    settle();
    EXPECT_EQ(rectOf(docked), written) << "the next layout keeps what was written";
    EXPECT_EQ(docked->window()->GetRect(), area.componentToWindow(written));

    // Narrower, then back to the size asked for.
    const wxSize asked = fixture.frame.frame->GetSize();
    fixture.frame.frame->SetSize(wxSize(asked.x - 120, asked.y));
    ASSERT_TRUE(runLoopUntil([&] { return rectOf(docked).width < written.width; }, 30s))
        << "the page stretches the view with it";
    fixture.frame.frame->SetSize(asked);
    ASSERT_TRUE(fixture.waitUntilSized());
    EXPECT_TRUE(runLoopUntil([&] {
        const wxRect now = rectOf(docked);
        return std::abs(now.x - written.x) <= 1 && std::abs(now.width - written.width) <= 1 && now.y == written.y;
    }, 30s)) << rectOf(docked).x << "," << rectOf(docked).y << " " << rectOf(docked).width << "x"
             << rectOf(docked).height;
}

// The screen point at the middle of a square of the view that raises it
// and that no other view of the page covers; nothing when there is none.
std::optional<wxPoint> clearSquarePoint(PageFixture& fixture, const std::vector<DockedWindow*>& added, size_t i) {
    const wxRect own = rectOf(added[i]);
    for (const PageRect& square : reachableSquares(PageRect{own.x, own.y, own.width, own.height})) {
        const wxRect r(square.x, square.y, square.width, square.height);
        bool covered = false;
        for (size_t j = 0; j < added.size(); ++j) covered = covered || (j != i && r.Intersects(rectOf(added[j])));
        if (covered) continue;
        const wxRect onScreen = fixture.page->dockArea().componentToWindow(r);
        return testing_support::screenPoint(added[i]->window()->GetParent(),
                                            wxPoint(onScreen.x + onScreen.width / 2, onScreen.y + onScreen.height / 2));
    }
    return std::nullopt;
}

// A smaller view that finds no free space is not laid wholly inside the
// larger one before it: once a click has raised the larger one, a part of
// the smaller one that raises it still shows, a real click there reaches
// it and leaves it open, and then one on the larger one's part does too.
TEST(WorkPageWindows, ASmallerViewThatFindsNoFreeSpaceStaysReachableBesideTheLargerOne) {
    PageFixture fixture(wxSize(700, 500));
    ASSERT_TRUE(fixture.waitUntilSized());
    // Where the page scrolls the smaller view goes clear of the larger one.
    fixture.page->setEnableScrollX(false);
    fixture.page->setEnableScrollY(false);
    std::vector<DockedWindow*> added;
    std::vector<wxWeakRef<wxWindow>> views;
    for (const wxSize size : {wxSize(555, 413), wxSize(450, 361)}) {
        auto* view = new PageView(fixture.page);
        view->SetMinSize(size);
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String("View"), gui::wx::Icon(), 0));
        fixture.page->addWindow(docked.get());
        added.push_back(docked.get());
        views.push_back(view);
    }
    settle();
    const wxRect larger = rectOf(added[0]);
    const wxRect smaller = rectOf(added[1]);
    EXPECT_EQ(larger.GetPosition(), wxPoint(0, 0));
    EXPECT_FALSE(larger.Contains(smaller)) << smaller.x << "," << smaller.y;

    // A press anywhere in a docked window's own windows (its caption or its
    // view) is a press on it.
    std::vector<wxWeakRef<wxWindow>> frames{added[0]->window(), added[1]->window()};
    std::vector<int> presses(frames.size(), 0);
    gui::wx::AppEventFilter pressWatch([&](wxEvent& event) {
        if (event.GetEventType() != wxEVT_LEFT_DOWN) return -1;
        for (auto* w = wxDynamicCast(event.GetEventObject(), wxWindow); w; w = w->GetParent())
            for (size_t i = 0; i < frames.size(); ++i)
                if (frames[i] && w == frames[i].get()) ++presses[i];
        return -1;
    });
    ASSERT_TRUE(runLoopUntil([&] { return views[1]->IsShownOnScreen(); }, 30s));
    wxUIActionSimulator input;
    const auto clickAt = [&](const wxPoint& target) {
        input.MouseMove(target);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == target; }, 30s));
        input.MouseClick();
    };
    // The larger view's left part, beside the smaller one.
    const wxRect largerOnScreen = testing_support::screenRect(views[0]);
    const wxPoint onLarger(largerOnScreen.x + 4, largerOnScreen.y + largerOnScreen.height / 2);
    ASSERT_FALSE(testing_support::screenRect(added[1]->window()).Contains(onLarger));
    clickAt(onLarger);
    ASSERT_TRUE(runLoopUntil([&] { return presses[0] == 1; }, 30s));
    for (const size_t i : {size_t(1), size_t(0)}) {
        SCOPED_TRACE(i);
        const std::optional<wxPoint> point = clearSquarePoint(fixture, added, i);
        ASSERT_TRUE(point.has_value());
        const std::vector<int> before = presses;
        clickAt(*point);
        ASSERT_TRUE(runLoopUntil([&] { return presses[i] == before[i] + 1; }, 30s)) << "the click reaches the view";
        EXPECT_EQ(presses[1 - i], before[1 - i]);
        ASSERT_TRUE(testing_support::runPostedDelegates());
        EXPECT_TRUE(views[i] && views[i]->IsShownOnScreen()) << "the click leaves the view open";
    }
}

// A large view added to a page with no free space for it keeps clear a
// square of each earlier view that raises it, even of a small view it
// would otherwise cover all but a row of: the pointer there lands on that
// view.
TEST(WorkPageWindows, ALargeViewLeavesASquareOfEachEarlierViewShowing) {
    PageFixture fixture(wxSize(1000, 760));
    ASSERT_TRUE(fixture.waitUntilSized());
    std::vector<DockedWindow*> added;
    const auto addView = [&](wxSize size, const wxRect* at) {
        auto* view = new PageView(fixture.page);
        view->SetMinSize(size);
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String("View"), gui::wx::Icon(), 0));
        if (at)
            fixture.page->addWindowAt(docked.get(), *at);
        else
            fixture.page->addWindow(docked.get());
        added.push_back(docked.get());
    };
    const wxSize client = fixture.page->dockArea().areaWindow()->GetClientSize();
    // Two columns leave too narrow a space between them; a small edit
    // sits in it.
    const wxRect left(0, 0, 250, client.y), right(client.x - 250, 0, 250, client.y);
    const wxRect edit(299, 254, 130, 61);
    for (const wxRect* r : {&left, &right, &edit}) addView(r->GetSize(), r);
    // A view asking for 600 x 400 is 610 x 431 with its frame and title.
    addView(wxSize(600, 400), nullptr);
    settle();
    ASSERT_EQ(rectOf(added[2]), edit);
    const wxRect large = rectOf(added[3]);
    EXPECT_GE(large.width, 600);
    EXPECT_GE(large.height, 400);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::optional<wxPoint> clear = clearSquarePoint(fixture, added, i);
        ASSERT_TRUE(clear.has_value()) << "at " << large.x << "," << large.y;
        const wxPoint point = *clear;
        ASSERT_TRUE(runLoopUntil([&] { return added[i]->window()->IsShownOnScreen(); }, 30s));
        wxWindow* hit = wxFindWindowAtPoint(point);
        while (hit && hit != added[i]->window()) hit = hit->GetParent();
        EXPECT_EQ(hit, added[i]->window());
    }
}

// A real click on a part of a view that takes no focus (a status label in
// its bottom-left corner, as the Sequencer has, put there after the view was
// docked) raises the view above the others and makes it the active one, for
// the lower view and then for the other.
TEST(WorkPageWindows, AClickOnAPartOfAViewThatTakesNoFocusRaisesAndActivatesIt) {
    PageFixture fixture;
    ASSERT_TRUE(fixture.waitUntilSized());
    std::vector<DockedWindow*> added;
    std::vector<wxWeakRef<wxWindow>> labels;
    for (const char* title : {"Lower", "Upper"}) {
        auto* view = new PageView(fixture.page);
        view->SetMinSize(wxSize(500, 400));
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String(title), gui::wx::Icon(), 0));
        fixture.page->addWindow(docked.get());
        added.push_back(docked.get());
    }
    settle();
    for (DockedWindow* docked : added) {
        wxWindow* view = docked->activeInfo()->window();
        auto* status = new wxPanel(view);
        auto* label = new gui::wx::Label(status, "Ready");
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(label, 0, wxALL, 4);
        status->SetSizer(row);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->AddStretchSpacer();
        column->Add(status, 0, wxEXPAND);
        view->SetSizer(column);
        view->Layout();
        labels.push_back(label);
    }
    ASSERT_FALSE(rectOf(added[1]).Contains(rectOf(added[0]).GetBottomLeft()));
    ASSERT_TRUE(runLoopUntil([&] { return labels[0]->IsShownOnScreen() && labels[1]->IsShownOnScreen(); }, 30s));
    ASSERT_FALSE(labels[0]->AcceptsFocus());
    // Above the other view (the page's own scroll bars and frames stay above
    // both).
    const auto onTop = [&](DockedWindow* docked) {
        const DockedWindow* other = docked == added[0] ? added[1] : added[0];
        return gui::wx::stackingIndex(docked->window()) > gui::wx::stackingIndex(other->window());
    };
    wxUIActionSimulator input;
    for (const size_t i : {size_t(0), size_t(1), size_t(0)}) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(onTop(added[i]));
        // The label's bottom-left, the part of the view that no other covers.
        const wxRect label = labels[i]->GetScreenRect();
        const wxPoint target(label.x + 3, label.y + label.height - 3);
        ASSERT_TRUE(label.Contains(target));
        ASSERT_FALSE(added[1 - i]->window()->GetScreenRect().Contains(target)) << "the label shows there";
        input.MouseMove(target);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == target; }, 30s));
        input.MouseClick();
        EXPECT_TRUE(runLoopUntil([&] { return onTop(added[i]) && DockComponent::activeComponent() == added[i]; }, 30s))
            << "the click raises and activates the view: on top " << onTop(added[i]) << ", active " << (DockComponent::activeComponent() == added[i]);
    }
}

// A view that finds no room in sight (the page's client area filled by one
// view, as the Fuel grid fills it at a font scale of 1.5) goes to the clear
// space past what the page shows, covering no pixel of the other; once the
// page is scrolled there, the next view goes where the page shows then.
TEST(WorkPageWindows, AViewWithNoRoomInSightGoesClearPastItAndOneAfterAScrollGoesWhereThePageShows) {
    PageFixture fixture;
    ASSERT_TRUE(fixture.waitUntilSized());
    PlacedDockAreaWindow* shown = fixture.page->dockArea().areaWindow();
    const wxSize client = shown->GetClientSize();
    std::vector<DockedWindow*> added;
    const auto addView = [&](wxSize size) {
        auto* view = new PageView(fixture.page);
        view->SetMinSize(size);
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String("View"), gui::wx::Icon(), 0));
        fixture.page->addWindow(docked.get());
        added.push_back(docked.get());
        settle();
        return rectOf(docked.get());
    };
    // The view's frame and title come on top of its least size: it is not
    // squeezed into the page, which scrolls instead.
    const wxRect filling = addView(client);
    ASSERT_EQ(filling.GetPosition(), wxPoint(0, 0));
    ASSERT_GE(filling.width, client.x);
    ASSERT_GE(filling.height, client.y);
    const wxRect past = addView(wxSize(300, 200));
    EXPECT_FALSE(past.Intersects(filling)) << past.x << "," << past.y;
    EXPECT_FALSE(wxRect(wxPoint(0, 0), client).Intersects(past)) << "it lies past the page's first sight";
    // The page has scrolled to it.
    EXPECT_TRUE(fixture.page->dockArea().windowToComponent(wxRect(wxPoint(0, 0), client)).Contains(past))
        << past.x << "," << past.y;

    // Scrolled as far as it goes towards the new view.
    shown->Scroll(past.x >= client.x ? 1000 : 0, past.y >= client.y ? 1000 : 0);
    settle();
    const wxRect inSight = fixture.page->dockArea().windowToComponent(wxRect(wxPoint(0, 0), client));
    ASSERT_NE(inSight.GetPosition(), wxPoint(0, 0));
    const wxRect next = addView(wxSize(300, 200));
    // A square of it that raises it lies in what the page shows now, under
    // neither of the others.
    bool raisable = false;
    for (const PageRect& square : reachableSquares(PageRect{next.x, next.y, next.width, next.height})) {
        const wxRect r(square.x, square.y, square.width, square.height);
        raisable = raisable || (inSight.Contains(r) && !r.Intersects(filling) && !r.Intersects(past));
    }
    EXPECT_TRUE(raisable) << next.x << "," << next.y << " " << next.width << "x" << next.height << " in " << inSight.x
                          << "," << inSight.y;
}

TEST(WorkPageWindows, NewWindowsTakeThePageSwitchesAndNullIsIgnored) {
    PageFixture fixture;
    fixture.page->setShowBorders(false);
    fixture.page->setShowTitleBars(false);
    fixture.page->addWindow(nullptr);
    EXPECT_TRUE(windowsOf(*fixture.page).empty());
    DockedWindow* docked = fixture.add("Plain");
    EXPECT_FALSE(docked->showBorder());
    EXPECT_FALSE(docked->showTitleBar());
}

TEST(WorkPageLock, TheMenuLocksThePageAndTheLockOfAllTabsOverridesIt) {
    PageFixture fixture;
    fixture.add("Gauge");
    WorkPage& page = *fixture.page;
    {
        gui::wx::MenuPopup menu;
        page.addPageMenuItems(menu, MenuStyleOwn, nullptr);
        const std::vector<std::string> labels = labelsOf(menu);
        const std::vector<std::string> own{
                                      "Disable stretchable layout",
                                      "Lock layout (this tab)",
                                      "Frame",
                                      "  Show Borders [x]",
                                      "  Show Titles [x]",
                                      "  Enable Scrolling X [x]",
                                      "  Enable Scrolling Y [x]",
                                      "Edit Script...",
                                      "Layout",
                                      "  Layout Horizontally",
                                      "  Layout Vertically",
                                      "  Split Columns (off)",
                                      "  Split Rows (off)",
                                      "  -",
                                      "  Break Layout (off)",
                                      "-",
                                      "Paste",
                                      "-",
                                      "Add All Channels to PC Logging",
                                  };
        ASSERT_GT(labels.size(), own.size() + 1);
        EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + static_cast<long>(own.size())), own);
        // The page's own entries end where the Add View entries begin.
        EXPECT_EQ(labels[own.size()], "-");
        EXPECT_EQ(labels[own.size() + 1], "Add View");
        ASSERT_TRUE(choose(menu, "Lock layout (this tab)"));
    }
    EXPECT_TRUE(page.isLayoutLocked());
    DockArea& area = page.dockArea();
    EXPECT_FALSE(area.closeAllowed());
    EXPECT_FALSE(area.dragDockingAllowed());
    EXPECT_FALSE(area.resizeAllowed());
    EXPECT_FALSE(area.autoHideAllowed());
    {
        gui::wx::MenuPopup menu;
        page.addPageMenuItems(menu, MenuStyleOwn, nullptr);
        const std::vector<std::string> labels = labelsOf(menu);
        EXPECT_EQ(labels[0], "Disable stretchable layout (off)");
        EXPECT_EQ(labels[1], "Unlock layout (this tab)");
        ASSERT_TRUE(choose(menu, "Unlock layout (this tab)"));
    }
    EXPECT_FALSE(page.isLayoutLocked());
    EXPECT_TRUE(area.closeAllowed() && area.dragDockingAllowed() && area.resizeAllowed() && area.autoHideAllowed());

    // The lock of all tabs: the page reports locked whatever its own flag
    // says, and its own entry is disabled.
    setApplicationLayoutLocked(true);
    page.applyLayoutLock();
    EXPECT_TRUE(page.isLayoutLocked());
    EXPECT_FALSE(page.isTabLayoutLocked());
    EXPECT_FALSE(area.closeAllowed());
    gui::wx::MenuPopup menu;
    page.addLockMenuItems(menu);
    EXPECT_EQ(labelsOf(menu), std::vector<std::string>{"Unlock layout (this tab) (off)"});
    setApplicationLayoutLocked(false);
    page.applyLayoutLock();
    EXPECT_TRUE(area.closeAllowed());
}

// The window's pixels on the screen as an image.
wxImage screenImage(wxWindow* window) {
    testing_support::ScreenPixels pixels(window);
    const wxImage image = pixels.image();
    return image;
}

// How many pixels of the rectangle (in the window) differ from the colour.
int pixelsUnlike(const wxImage& image, const wxRect& rect, const wxColour& colour) {
    int count = 0;
    for (int y = rect.y; y < rect.GetBottom() + 1; ++y)
        for (int x = rect.x; x < rect.GetRight() + 1; ++x)
            if (wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != colour) ++count;
    return count;
}

TEST(WorkPageLock, TheLockFromThePageMenuTakesTheCloseButtonOffTheScreen) {
    PageFixture fixture;
    DockedWindow* docked = fixture.add("Gauge");
    settle();
    DockCaption* caption = docked->caption();
    ASSERT_NE(caption, nullptr);
    ASSERT_FALSE(caption->visibleButtons().empty());
    caption->placeButtons();
    const wxRect button = caption->visibleButtons().front()->rect();
    // The caption's background just left of the button row.
    const wxPoint background(button.x - 2, button.y + button.height / 2);

    // Pixels are read at most every 50 ms, so that GTK gets to its redraw.
    const auto shotWhen = [&](const std::function<bool(const wxImage&)>& done, wxImage& shot) {
        auto last = std::chrono::steady_clock::now() - 1s;
        bool seen = false;
        runLoopUntil([&] {
            if (seen || std::chrono::steady_clock::now() - last < 50ms) return seen;
            last = std::chrono::steady_clock::now();
            shot = screenImage(caption);
            seen = done(shot);
            return seen;
        }, 5s);
        return seen;
    };
    const auto backgroundOf = [&](const wxImage& shot) {
        return wxColour(shot.GetRed(background.x, background.y), shot.GetGreen(background.x, background.y),
                        shot.GetBlue(background.x, background.y));
    };
    namespace fs = std::filesystem;
    fs::create_directories(VORN_VIEWS_SCREENSHOT_FOLDER);

    wxImage before;
    const bool closeShown = shotWhen([&](const wxImage& shot) {
        return pixelsUnlike(shot, button, backgroundOf(shot)) > 8;
    }, before);
    before.SaveFile(std::string(VORN_VIEWS_SCREENSHOT_FOLDER) + "/work-page-unlocked-caption.png", wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(closeShown) << "the close button is drawn while the page is unlocked";

    gui::wx::MenuPopup menu;
    fixture.page->addPageMenuItems(menu, MenuStyleOwn, nullptr);
    ASSERT_TRUE(choose(menu, "Lock layout (this tab)"));
    caption->Refresh();
    wxImage after;
    const bool closeGone =
        shotWhen([&](const wxImage& shot) { return pixelsUnlike(shot, button, backgroundOf(shot)) == 0; }, after);
    after.SaveFile(std::string(VORN_VIEWS_SCREENSHOT_FOLDER) + "/work-page-locked-caption.png", wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(closeGone) << pixelsUnlike(after, button, backgroundOf(after)) << " pixels of the button still drawn";
    EXPECT_TRUE(caption->visibleButtons().empty());
}

TEST(WorkPageMenus, TheSelectionMenuHasItsEntriesAndItsFramesChangeOnlyTheSelectedWindows) {
    PageFixture fixture;
    DockedWindow* a = fixture.add("A");
    DockedWindow* b = fixture.add("B");
    fixture.page->dockArea().selectComponents({a});
    gui::wx::MenuPopup menu;
    fixture.page->addSelectionMenuItems(menu);
    EXPECT_EQ(labelsOf(menu),
              (std::vector<std::string>{"Copy", "Deselect", "-", "Layout", "  Layout Horizontally",
                                        "  Layout Vertically", "  Split Columns (off)", "  Split Rows (off)", "  -",
                                        "  Break Layout (off)", "Frames", "  Show Border", "  Hide Border",
                                        "  Show Title", "  Hide Title", "Group in sub-panel", "-",
                                        "Close Selected Windows"}));
    ASSERT_TRUE(choose(menu, "Hide Border"));
    ASSERT_TRUE(choose(menu, "Hide Title"));
    EXPECT_FALSE(a->showBorder());
    EXPECT_FALSE(a->showTitleBar());
    EXPECT_TRUE(b->showBorder());
    EXPECT_TRUE(b->showTitleBar());
    EXPECT_TRUE(fixture.page->showBorders()) << "the page switches stay";
    ASSERT_TRUE(choose(menu, "Close Selected Windows"));
    settle();
    const std::vector<DockComponent*> left = windowsOf(*fixture.page);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], b);
}

TEST(WorkPageMenus, TheLayoutSubmenuSplitsTheTwoSelectedViews) {
    PageFixture fixture;
    ASSERT_TRUE(fixture.waitUntilSized());
    DockedWindow* a = fixture.add("A", *wxRED);
    DockedWindow* b = fixture.add("B", wxColour(0, 160, 0));
    a->setGeometry(20, 20, 200, 150, 3);
    b->setGeometry(300, 40, 200, 150, 3);
    fixture.page->dockArea().selectComponents({b, a});
    gui::wx::MenuPopup menu;
    fixture.page->addSelectionMenuItems(menu);
    ASSERT_TRUE(choose(menu, "Split Columns"));
    settle();
    const std::vector<DockComponent*> top = windowsOf(*fixture.page);
    ASSERT_EQ(top.size(), 1u);
    auto* splitter = dynamic_cast<DockSplitter*>(top[0]);
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->firstChild(), a);
    EXPECT_EQ(splitter->secondChild(), b);
    EXPECT_EQ(a->parent(), splitter);
    EXPECT_EQ(rectOf(splitter), wxRect(20, 20, 200 + 200 + DockSash::kThickness, 150));
}

// A group view: a view holding a work page of its own.
class FakeGroup : public AppViewPanel, public IGroupView {
public:
    explicit FakeGroup(wxWindow* parent) : AppViewPanel(parent, "FakeGroup") {
        m_inner = new WorkPage(this);
        // The group is sized to its windows: scroll bars would take room
        // from the rightmost and lowest ones.
        m_inner->setEnableScrollX(false);
        m_inner->setEnableScrollY(false);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_inner, 1, wxEXPAND);
        SetSizer(sizer);
    }
    WorkPage* innerPage() const override { return m_inner; }

private:
    WorkPage* m_inner;
};

TEST(WorkPageGrouping, SelectedWindowsMoveIntoAGroupAroundTheirUnion) {
    ViewRegistry::instance().registerClass(typeid(FakeGroup), String("GroupPanel"),
                                           [](wxWindow* p) -> wxWindow* { return new FakeGroup(p); });
    struct Case {
        const char* name;
        bool borderA, borderB;
        bool innerBorders;
    };
    const Case cases[] = {
        {"a mixture of borders gives borders on the group page", true, false, true},
        {"none with a border gives a group page without", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture fixture;
        ASSERT_TRUE(fixture.waitUntilSized());
        DockedWindow* a = fixture.add("A");
        DockedWindow* b = fixture.add("B");
        DockedWindow* left = fixture.add("Left alone");
        a->setGeometry(100, 120, 150, 100, 3);
        b->setGeometry(300, 160, 120, 90, 3);
        a->setShowBorder(c.borderA);
        b->setShowBorder(c.borderB);
        fixture.page->dockArea().selectComponents({a, b});
        fixture.page->groupSelection();
        settle();
        const std::vector<DockComponent*> top = windowsOf(*fixture.page);
        ASSERT_EQ(top.size(), 2u);
        EXPECT_EQ(top[0], left);
        DockComponent* group = top[1];
        auto* groupView = dynamic_cast<FakeGroup*>(AppView::viewOfComponent(group));
        ASSERT_NE(groupView, nullptr);
        EXPECT_EQ(group->title(), String("Group"));
        WorkPage* inner = groupView->innerPage();
        EXPECT_EQ(inner->showBorders(), c.innerBorders);
        EXPECT_TRUE(inner->showTitleBars());
        const std::vector<DockComponent*> moved = windowsOf(*inner);
        ASSERT_EQ(moved.size(), 2u);
        EXPECT_EQ(rectOf(moved[0]), wxRect(0, 0, 150, 100));
        EXPECT_EQ(rectOf(moved[1]), wxRect(200, 40, 120, 90));
        EXPECT_EQ(moved[0]->showBorder(), c.borderA) << "each window keeps its own border";
        EXPECT_EQ(moved[1]->showBorder(), c.borderB);
        // The union is (100, 120, 320, 130); the group's frame is added.
        const wxSize frame = group->decorationSize();
        const int e = frame.x, v = frame.y;
        EXPECT_EQ(rectOf(group), wxRect(std::max(0, 100 - (e + 2) / 2), std::max(0, 120 - (v + 2) + (e + 2) / 2),
                                        320 + e + 2, 130 + v + 2));
    }
}

TEST(WorkPageClipboard, TwoCopiedWindowsPastedIntoASecondPageGiveTheSameArchive) {
    LoadedEcu loaded;
    Session session(&loaded.ecu, nullptr, 0);
    Hooks hooks(&session);
    hooks.install();
    PageFixture source;
    ASSERT_TRUE(source.waitUntilSized());
    DockedWindow* a = source.add("Fuel", wxColour(10, 200, 30));
    source.add("Not copied");
    DockedWindow* c = source.add("Spark", wxColour(200, 10, 30));
    source.page->dockArea().selectComponents({a, c});
    // The size hints as a freshly read window has them.
    a->updateSizeHints();
    c->updateSizeHints();
    const String copied = source.page->selectionAsXml();
    source.page->copySelection();

    PageFixture target;
    ASSERT_TRUE(target.waitUntilSized());
    target.page->pasteComponents();
    settle();
    const std::vector<DockComponent*> pasted = windowsOf(*target.page);
    ASSERT_EQ(pasted.size(), 2u);
    for (DockComponent* p : pasted) p->updateSizeHints();
    EXPECT_TRUE(pasted[0]->isSelected() && pasted[1]->isSelected()) << "the pasted windows are selected";
    EXPECT_EQ(std::string(target.page->selectionAsXml().utf8_str()), std::string(copied.utf8_str()));
    EXPECT_EQ(pasted[1]->title(), String("Spark"));
    EXPECT_EQ(rectOf(pasted[1]), rectOf(c));
}

TEST(WorkPageClipboard, TextThatIsNotALayoutIsReportedAndUnknownClassesAreSkipped) {
    PageFixture fixture;
    struct Case {
        const char* name;
        const char* text;
        size_t windows;
        bool reported;
    };
    const Case cases[] = {
        {"not XML", "plain words <", 0, true},
        {"XML without components", "<other><component class=\"DockedWindow\"/></other>", 0, false},
        {"an unknown class among known ones",
         "<components><component class=\"NoSuchThing\"/><component class=\"DockedWindow\"><info "
         "title=\"Kept\"><window class=\"PageView\"/></info></component></components>",
         1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (DockComponent* w : windowsOf(*fixture.page)) w->removeFromParent();
        ASSERT_TRUE(wxTheClipboard->Open());
        wxTheClipboard->SetData(new wxTextDataObject(String(c.text)));
        wxTheClipboard->Close();
        AutomationCallScope boxes;
        fixture.page->pasteComponents();
        EXPECT_EQ(windowsOf(*fixture.page).size(), c.windows);
        EXPECT_EQ(boxes.text().rfind("Failed to paste:\n", 0) == 0, c.reported) << boxes.text();
        EXPECT_EQ(boxes.text().size() > std::string("Failed to paste:\n").size(), c.reported)
            << "the parser's message follows";
    }
}

// ---- archive and script ----

class RecordingScript : public IPageScript {
public:
    explicit RecordingScript(std::vector<std::vector<std::string>>& runs) : m_runs(runs) {}
    void setSource(const String& text) override { m_source = text; }
    const String& source() const override { return m_source; }
    void setName(const String& name) override { this->name = name; }
    int state() const override { return 0; }
    void run(const std::vector<ScriptGlobal>& globals) override {
        std::vector<std::string> names;
        for (const ScriptGlobal& g : globals) names.push_back(g.name);
        m_runs.push_back(names);
    }
    String name;

private:
    String m_source;
    std::vector<std::vector<std::string>>& m_runs;
};

String pageXml(WorkPage& page) {
    ArchiveXmlDoc doc(Archive::Save);
    {
        ArchiveElement element(doc, L"page");
        page.serializeContent(doc);
    }
    String text;
    doc.toString(text);
    return text;
}

void readPage(WorkPage& page, const String& xml) {
    ArchiveXmlDoc doc(Archive::Load);
    doc.fromUtf8(std::string(xml.utf8_str()));
    ASSERT_TRUE(doc.openChild(L"page"));
    WindowArchiveScope scope(doc, static_cast<wxWindow*>(&page));
    page.serializeContent(doc);
}

TEST(WorkPageArchive, AttributesInOrderAndTheScriptOnlyWhenThereIsOne) {
    PageFixture fixture;
    fixture.page->setEnableScrollY(false);
    const std::string plain(pageXml(*fixture.page).utf8_str());
    const size_t locked = plain.find("tab_layout_locked=\"0\""), borders = plain.find("show_borders=\"1\""),
                 titles = plain.find("show_title_bars=\"1\""), x = plain.find("enable_scroll_x=\"1\""),
                 y = plain.find("enable_scroll_y=\"0\"");
    ASSERT_NE(y, std::string::npos) << plain;
    EXPECT_TRUE(locked < borders && borders < titles && titles < x && x < y) << plain;
    EXPECT_EQ(plain.find("<script"), std::string::npos);

    fixture.page->setScript(String("print('hello')"));
    const String scripted = pageXml(*fixture.page);
    EXPECT_NE(std::string(scripted.utf8_str()).find("print('hello')"), std::string::npos);

    // Reading a page without a script removes the page's script.
    PageFixture other;
    other.page->setScript(String("old();"));
    readPage(*other.page, String::FromUTF8(plain));
    EXPECT_TRUE(other.page->script().empty());
    EXPECT_FALSE(other.page->enableScrollY());
    readPage(*other.page, scripted);
    EXPECT_EQ(other.page->script(), String("print('hello')"));
}

TEST(WorkPageScript, APageReadFromALayoutRunsItsScriptWithTheGlobalsInOrder) {
    struct Case {
        const char* name;
        bool ecu;
        bool definition;
        std::vector<std::string> globals;
    };
    const Case cases[] = {
        {"no ECU", false, false, {"window", "app"}},
        {"an ECU without a definition", true, false, {"window", "app", "ecu"}},
        {"an ECU with its definition", true, true, {"window", "app", "ecu", "vyn", "def"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedEcu loaded;
        if (!c.definition) loaded.ecu.setVyn(nullptr);
        Session session(c.ecu ? &loaded.ecu : nullptr, nullptr, Session::kPrivate);
        Hooks hooks(&session);
        std::vector<std::vector<std::string>> runs;
        RecordingScript* made = nullptr;
        hooks.hooks.makeScript = [&runs, &made](WorkPage&) {
            auto script = std::make_unique<RecordingScript>(runs);
            made = script.get();
            return std::unique_ptr<IPageScript>(std::move(script));
        };
        PageFixture fixture;
        hooks.titled.push_back(fixture.page);
        hooks.install();
        readPage(*fixture.page, String("<page><script><![CDATA[window.findViewByTitle('x');]]></script></page>"));
        ASSERT_EQ(runs.size(), 1u) << "the script runs once, when the page is read";
        EXPECT_EQ(runs[0], c.globals);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->source(), String("window.findViewByTitle('x');"));
        EXPECT_EQ(made->name, String("Tab 1"));
    }
}

TEST(WorkPageScript, APageReadFromAFileWhoseScriptsMayNotRunKeepsItsScriptAndRunsNone) {
    vorn::testing_support::TempFolder folder{"page-trust"};
    const std::string xml = "<page><script><![CDATA[stolen();]]></script></page>";
    folder.put("shared.ZolLayout", xml);
    const String path = String::FromUTF8(folder.file("shared.ZolLayout").c_str());
    vorn::Settings answers;
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "Run Scripts" : "Don't Run");
        LoadedEcu loaded;
        Session session(&loaded.ecu, nullptr, Session::kPrivate);
        Hooks hooks(&session);
        std::vector<std::vector<std::string>> runs;
        int made = 0;
        hooks.hooks.makeScript = [&](WorkPage&) {
            ++made;
            return std::unique_ptr<IPageScript>(new RecordingScript(runs));
        };
        int asked = 0;
        jscript::ScriptTrust gate(answers, {}, [&](const String&) {
            ++asked;
            return allowed;
        });
        jscript::setScriptTrust(&gate);
        PageFixture fixture;
        hooks.install();
        {
            jscript::ScriptDocumentScope reading(path);
            readPage(*fixture.page, String::FromUTF8(xml.c_str()));
        }
        jscript::setScriptTrust(nullptr);
        answers.remove(jscript::ScriptTrust::answerKey(path));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(made, allowed ? 1 : 0);
        EXPECT_EQ(runs.size(), allowed ? 1u : 0u);
        EXPECT_EQ(fixture.page->script(), String("stolen();")) << "the text stays, so the layout is saved whole";
        EXPECT_NE(std::string(pageXml(*fixture.page).utf8_str()).find("stolen();"), std::string::npos);
    }
}

TEST(WorkPageScript, WithoutASessionTheScriptIsKeptButNotRun) {
    Hooks hooks(nullptr);
    int made = 0;
    std::vector<std::vector<std::string>> runs;
    hooks.hooks.makeScript = [&](WorkPage&) {
        ++made;
        return std::unique_ptr<IPageScript>(new RecordingScript(runs));
    };
    hooks.install();
    PageFixture fixture;
    fixture.page->setScript(String("run();"));
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(fixture.page->title(), String("work page")) << "the top-level window's title";
    fixture.page->setScript(String());
    EXPECT_EQ(fixture.page->pageScript(), nullptr);
}

// ---- deferred pages ----

// The diagnostic log's lines.
class LogLines : public logging::LoggerPolicy {
public:
    explicit LogLines(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

struct CapturedLog {
    CapturedLog() { logging::Logger::install(std::make_unique<logging::Logger>(std::make_unique<LogLines>(lines))); }
    ~CapturedLog() { logging::Logger::install(nullptr); }
    bool contains(const std::string& text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
};

TEST(WorkPageDeferred, AnUnloadedPageListsItsTitlesWritesItsArchiveUnchangedAndLoadsWhenShown) {
    PageFixture source;
    source.add("Fuel Grid");
    source.add("Tacho");
    source.page->setScript(String("kept();"));
    const String xml = pageXml(*source.page);

    PageFixture fixture;
    fixture.page->Hide();
    ArchiveXmlDoc doc(Archive::Load);
    doc.fromUtf8(std::string(xml.utf8_str()));
    ASSERT_TRUE(doc.openChild(L"page"));
    fixture.page->readDeferred(doc);
    EXPECT_TRUE(fixture.page->isUnloaded());
    EXPECT_TRUE(windowsOf(*fixture.page).empty()) << "no windows are built while the page is hidden";
    std::vector<std::string> titles;
    for (const String& t : fixture.page->windowTitles()) titles.push_back(std::string(t.utf8_str()));
    EXPECT_EQ(titles, (std::vector<std::string>{"Fuel Grid", "Tacho"}));
    EXPECT_EQ(std::string(pageXml(*fixture.page).utf8_str()), std::string(xml.utf8_str()))
        << "the kept archive is written as it was, script and all";

    fixture.page->Show();
    settle();
    EXPECT_FALSE(fixture.page->isUnloaded());
    EXPECT_EQ(windowsOf(*fixture.page).size(), 2u);
    EXPECT_EQ(fixture.page->script(), String("kept();"));
}

TEST(WorkPageDeferred, APageThatFailsToLoadStaysUnloadedWithAWarningAndNoMessage) {
    Hooks hooks;
    PageFixture fixture;
    hooks.titled.push_back(fixture.page);
    hooks.install();
    CapturedLog log;
    fixture.page->Hide();
    ArchiveXmlDoc doc(Archive::Load);
    doc.fromUtf8(std::string("<page tab_layout_locked=\"perhaps\"><components/></page>"));
    ASSERT_TRUE(doc.openChild(L"page"));
    fixture.page->readDeferred(doc);
    AutomationCallScope boxes;
    fixture.page->Show();
    settle();
    EXPECT_TRUE(fixture.page->isUnloaded());
    EXPECT_TRUE(boxes.text().empty());
    EXPECT_TRUE(log.contains("Failed to load tab 'Tab 1': ")) << (log.lines.empty() ? "" : log.lines.back());
}

TEST(WorkPageDeferred, HidingTheThirteenthLoadedPageUnloadsThePageHiddenFirst) {
    Hooks hooks;
    hooks.hooks.lazyTabLoading = [] { return true; };
    hooks.hooks.allowTabUnloading = [] { return true; };
    TestFrame frame("pages", wxSize(500, 400));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    frame.frame->SetSizer(sizer);
    std::vector<WorkPage*> pages;
    for (int i = 0; i < 14; ++i) {
        auto* page = new WorkPage(frame.frame);
        sizer->Add(page, 1, wxEXPAND);
        pages.push_back(page);
        hooks.titled.push_back(page);
        if (i < 13) {
            auto* view = new PageView(page);
            page->addWindow(new DockedWindow(view, String(String::Format("View %d", i + 1)), gui::wx::Icon(), 0));
        }
    }
    hooks.install();
    frame.frame->Layout();
    settle();
    CapturedLog log;
    // The empty fourteenth page never joins the list.
    pages[13]->Hide();
    EXPECT_TRUE(WorkPage::hiddenLoadedPages().empty());
    for (int i = 0; i < 12; ++i) pages[size_t(i)]->Hide();
    EXPECT_EQ(WorkPage::hiddenLoadedPages().size(), 12u);
    EXPECT_FALSE(pages[0]->isUnloaded());
    pages[12]->Hide();
    EXPECT_TRUE(pages[0]->isUnloaded());
    for (size_t i = 1; i < 13; ++i) EXPECT_FALSE(pages[i]->isUnloaded()) << i;
    EXPECT_EQ(WorkPage::hiddenLoadedPages().size(), 12u);
    EXPECT_TRUE(log.contains("Unloading tab: Tab 1"));
    EXPECT_TRUE(windowsOf(*pages[0]).empty());
    EXPECT_EQ(pages[0]->windowTitles(), std::vector<String>{String("View 1")});

    pages[0]->Show();
    settle();
    EXPECT_FALSE(pages[0]->isUnloaded());
    ASSERT_EQ(windowsOf(*pages[0]).size(), 1u);
    EXPECT_EQ(windowsOf(*pages[0])[0]->title(), String("View 1"));
}

TEST(WorkPageProperties, ABurstOfSelectionChangesRebuildsTheModelOnce) {
    PageFixture fixture;
    DockedWindow* a = fixture.page ? fixture.add("A") : nullptr;
    DockedWindow* b = fixture.add("B");
    std::shared_ptr<PropertyModel> model = fixture.page->propertyModel();
    const int before = fixture.page->propertyRebuilds();
    int changes = 0;
    SignalConnection watch = model->changed.connect([&changes] { ++changes; });
    for (int i = 0; i < 4; ++i) {
        fixture.page->dockArea().selectComponents({a});
        fixture.page->clearSelection();
    }
    fixture.page->dockArea().selectComponents({b});
    ASSERT_TRUE(runLoopUntil([&] { return fixture.page->propertyRebuilds() > before; }, 30s));
    settle();
    EXPECT_EQ(fixture.page->propertyRebuilds(), before + 1);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(model->findProperty(String("title")), nullptr) << "the one selected window's view fills the model";
}

TEST(WorkPageRefresh, TheOneRefreshCallbackRunsOnTheAnimationTicksUntilReplacedOrRemoved) {
    PageFixture fixture;
    WorkPage& page = *fixture.page;
    int first = 0, second = 0;
    page.setRefreshCallback([&first] { ++first; });
    EXPECT_TRUE(page.hasRefreshCallback());
    ASSERT_TRUE(runLoopUntil([&] { return first >= 3; }, 10s)) << "called on every tick";
    // Another replaces it: the first is called no more.
    page.setRefreshCallback([&second] { ++second; });
    const int firstWhenReplaced = first;
    ASSERT_TRUE(runLoopUntil([&] { return second >= 3; }, 10s));
    EXPECT_EQ(first, firstWhenReplaced);
    // An empty one stops the calls and lets the timer go.
    page.setRefreshCallback({});
    EXPECT_FALSE(page.hasRefreshCallback());
    const int secondWhenRemoved = second;
    int ticks = 0;
    RefCountedGuardedPtr<gui::wx::AnimTimer> timer = gui::wx::AnimTimer::instance();
    SignalConnection counting = timer->tick.connect([&ticks] { ++ticks; });
    ASSERT_TRUE(runLoopUntil([&] { return ticks >= 3; }, 10s));
    EXPECT_EQ(second, secondWhenRemoved);
    // A callback may remove itself while it runs.
    int once = 0;
    page.setRefreshCallback([&] {
        ++once;
        page.setRefreshCallback({});
    });
    ticks = 0;
    ASSERT_TRUE(runLoopUntil([&] { return ticks >= 3; }, 10s));
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(page.hasRefreshCallback());
}

}  // namespace
}  // namespace vorn
