// Docked windows with real view windows under a virtual display: a row of
// three laid out by a box sizer (checked on screen and after a resize),
// closing views, several views in one window, the drop queries and the
// active component following the keyboard focus; the frame of placed windows, its
// context-menu forward and edge drags.
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/DockTabStrip.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/DockedWindowPanel.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/docking/tests/DockGuiTestSupport.h"
#include "framework/gui/controls/Stacking.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::focusAndWait;
using testing_support::runLoopUntil;
using testing_support::TestFrame;

using docking_test::dockView;
using docking_test::grab;
using docking_test::HostArea;
using docking_test::HostPanel;
using docking_test::layoutSettled;
using docking_test::makeView;
using docking_test::panelRect;
using docking_test::pixel;
using docking_test::waitForScreen;

// Lays out three docked windows of different colours in a 400 by 150 host with 5-pixel gaps, and
// waits for the first layout so that tests can compare rectangles straight away. The fixture keeps
// a counted reference to each window; a test that checks a window's destruction has to release
// that reference first.
struct RowFixture {
    RowFixture() : frame("docking row", wxSize(700, 300)) {
        host = new HostPanel(frame.frame, DockArea::Workspace, wxRect(0, 0, 400, 150));
        sizer = RefCountedGuardedPtr<DockBoxSizer>(new DockHBoxSizer);
        sizer->setStyleValue("layout_spacing", "5px");
        const wxColour colours[] = {*wxRED, wxColour(0, 160, 0), *wxBLUE};
        const char* titles[] = {"Left", "Middle", "Right"};
        for (int i = 0; i < 3; ++i) {
            views.push_back(makeView(host, colours[i]));
            windows.push_back(dockView(views.back(), titles[i]));
            sizer->appendChild(windows.back());
        }
        // The tree is handed to the area only once the three windows hang in the sizer. The frame
        // is raised because one test reads pixels from the screen.
        host->area->setContent(sizer);
        frame.frame->Raise();
        // A fatal assertion cannot be used in a constructor, so a timeout here is recorded as a
        // failure and the test body still runs.
        EXPECT_TRUE(runLoopUntil([&] { return layoutSettled(host->area); }));
    }

    // The frame is declared first: it must exist before the host is created in it, and as members
    // are destroyed in reverse order, the window and sizer references are released before it goes.
    TestFrame frame;
    HostPanel* host;
    RefCountedGuardedPtr<DockBoxSizer> sizer;
    std::vector<wxWindow*> views;
    std::vector<RefCountedGuardedPtr<DockedWindow>> windows;
};

TEST(DockedWindowRow, ThreeWindowsShowTheirViewsWhereTheSizerPutsThem) {
    RowFixture f;
    // Each window prefers 100 plus its 2-pixel frame: 316 with the gaps,
    // and the 84 left over is shared evenly.
    EXPECT_EQ(panelRect(f.windows[0].get()), wxRect(0, 0, 130, 150));
    // Worked through: 3 * 102 + 2 * 5 = 316, 400 - 316 = 84, and 84 / 3 = 28 brings each window to
    // 130. The second starts at 130 + 5 = 135, the third at 265 + 5 = 270 and ends at 400.
    EXPECT_EQ(panelRect(f.windows[1].get()), wxRect(135, 0, 130, 150));
    EXPECT_EQ(panelRect(f.windows[2].get()), wxRect(270, 0, 130, 150));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.views[i]->GetParent(), f.windows[i]->panel());
        // The caption's height is asked for instead of written down, since it may differ between
        // systems. What remains for the view is 150 - 2 = 148 less the caption; the width is 130 -
        // 2 = 128.
        const int caption = f.windows[i]->caption()->GetMinSize().y;
        EXPECT_EQ(f.windows[i]->caption()->GetRect(), wxRect(1, 1, 128, caption)) << "the caption on top";
        EXPECT_EQ(f.views[i]->GetRect(), wxRect(1, 1 + caption, 128, 148 - caption)) << "inside the one-pixel frame";
    }

    wxImage shot;
    // The screen is read at most every 50 ms: a grab that takes longer than
    // the loop's 2 ms check would keep GTK from ever getting to its redraw.
    auto lastGrab = std::chrono::steady_clock::now() - 1s;
    bool seen = false;
    const bool painted = runLoopUntil([&] {
        // Between two grabs the last answer is given again. Once the colours were seen, no further
        // grab replaces the picture that the checks below use.
        if (seen || std::chrono::steady_clock::now() - lastGrab < 50ms) return seen;
        shot = grab(f.host);
        // The time is taken after the grab, so the loop gets its full 50 ms however long the grab
        // took.
        lastGrab = std::chrono::steady_clock::now();
        // 65 is the middle of the first window (0 to 129) and 335 the middle of the third (270 to
        // 399). Both must be painted before the wait ends.
        seen = pixel(shot, 65, 75) == *wxRED && pixel(shot, 335, 75) == *wxBLUE;
        return seen;
    }, 5s);
    namespace fs = std::filesystem;
    // The picture is saved before the assertion, which leaves the test on failure, so a failed run
    // also has an image to look at.
    fs::create_directories(VORN_DOCKING_SCREENSHOT_FOLDER);
    shot.SaveFile(std::string(VORN_DOCKING_SCREENSHOT_FOLDER) + "/docking-row.png", wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(painted) << "shown " << f.frame.frame->IsShownOnScreen() << ", the screen at the first view shows "
                         << pixel(shot, 65, 75).GetAsString(wxC2S_HTML_SYNTAX);
    // 200 is 135 + 65, the middle of the second window; 132 below lies in the gap, which covers
    // 130 to 134.
    EXPECT_EQ(pixel(shot, 200, 75), wxColour(0, 160, 0));
    EXPECT_EQ(pixel(shot, 132, 75), *wxWHITE) << "the gap shows the host";
    // Columns 0 and 129 are the first and last of the first window, where its one-pixel frame
    // lies.
    EXPECT_NE(pixel(shot, 0, 75), *wxRED) << "the frame is drawn around the view";
    EXPECT_NE(pixel(shot, 129, 75), *wxRED);
}

TEST(DockedWindowRow, ResizingTheHostSharesTheNewWidthOnceTheQueueRan) {
    RowFixture f;
    const int before = f.host->area->layouts;
    // Three sizes in a row without running the loop in between. The middle one differs from the
    // last, so each call really changes the size and could ask for a layout of its own.
    f.host->SetSize(520, 150);
    f.host->SetSize(560, 150);
    f.host->SetSize(520, 150);
    // Asking for a higher count as well keeps the wait from ending on the layout the fixture
    // already made.
    ASSERT_TRUE(runLoopUntil([&] { return f.host->area->layouts > before && layoutSettled(f.host->area); }));
    EXPECT_EQ(f.host->area->layouts, before + 1) << "one layout for the burst";
    // 520 - 316 = 204 more: 68 each.
    EXPECT_EQ(panelRect(f.windows[0].get()), wxRect(0, 0, 170, 150));
    // 102 + 68 = 170 for each window, so they start at 0, 175 and 350, and the last one ends at
    // 520.
    EXPECT_EQ(panelRect(f.windows[1].get()), wxRect(175, 0, 170, 150));
    EXPECT_EQ(panelRect(f.windows[2].get()), wxRect(350, 0, 170, 150));
}

TEST(DockedWindowRow, ClosingTheMiddleViewGivesItsSpaceToTheNeighbours) {
    RowFixture f;
    // Weak pointers watch the window and its view without keeping either alive.
    GuardedPtr<DockedWindow> middle(f.windows[1].get());
    wxWeakRef<wxWindow> middleView(f.views[1]);
    // The fixture's own reference has to go, or the window would live on and the wait below would
    // time out. From here on the entry is null and only windows 0 and 2 may be used.
    f.windows[1].reset();
    middle->closeActive();
    EXPECT_TRUE(middle) << "kept until the current event is handled";
    // The sizer lets go of its child during the call, while the window itself is destroyed only
    // when the loop runs.
    EXPECT_EQ(f.sizer->childCount(), 2);
    ASSERT_TRUE(runLoopUntil([&] { return !middle; }));
    EXPECT_FALSE(middleView) << "the view went with its panel";
    // Two windows of 102 and one gap: 191 more to share, 95.5 each; the
    // edges are truncated so that nothing is lost.
    EXPECT_EQ(panelRect(f.windows[0].get()), wxRect(0, 0, 197, 150));
    // 102 + 95.5 = 197.5, so the first window ends at 197 and the second starts at 202.5, cut to
    // 202. Its end stays at 400, which makes it 198 wide, and the gap is still 5.
    EXPECT_EQ(panelRect(f.windows[2].get()), wxRect(202, 0, 198, 150));
}

TEST(DockedWindowRow, ClosingIsRefusedWhereTheAreaForbidsIt) {
    RowFixture f;
    f.host->area->setCloseAllowed(false);
    f.windows[1]->closeActive();
    // No wait is needed to notice a wrong close: an accepted one lowers the child count before
    // closeActive returns, as the test above shows.
    EXPECT_EQ(f.sizer->childCount(), 3);
    EXPECT_EQ(f.windows[1]->windows().size(), 1);
}

// ---- several views in one window ----

struct StackFixture {
    // Builds three windows A, B and C and drops the last two into the first, leaving one window
    // with three views. The attributes are taken by index, one for each view, so a caller must
    // pass at least three.
    explicit StackFixture(int kind = DockArea::Workspace, std::vector<int32_t> attributes = {0, 0, 0})
        : frame("docking stack", wxSize(500, 300)) {
        host = new HostPanel(frame.frame, kind, wxRect(0, 0, 400, 200));
        sizer = RefCountedGuardedPtr<DockBoxSizer>(new DockHBoxSizer);
        const char* titles[] = {"A", "B", "C"};
        for (size_t i = 0; i < 3; ++i) {
            views.push_back(makeView(host, wxColour(40 * int(i), 90, 200)));
            RefCountedGuardedPtr<DockedWindow> window(
                new DockedWindow(views.back(), String(titles[i]), gui::wx::Icon(), attributes[i]));
            parts.push_back(window);
            sizer->appendChild(window);
        }
        host->area->setContent(sizer);
        // A plain pointer is enough because parts[0] holds a reference as long as the fixture
        // lives.
        target = parts[0].get();
        // B goes in before C, so the views end up in the order A, B, C with C active. Tests that
        // need another active view must activate it themselves.
        for (size_t i = 1; i < 3; ++i) EXPECT_TRUE(host->area->dockComponent(parts[i].get(), DockInside, target));
        host->area->dispose();  // the emptied windows leave the tree
    }

    // The pointer returned carries no reference. Fetch it again after closing a view instead of
    // keeping it across the close.
    DockedWindowInfo* infoOf(size_t i) const { return target->findInfo(views[i]).get(); }
    // Gives "-" when no view is active, so that a comparison fails with a readable text instead of
    // reading through a null pointer.
    std::string activeTitle() const {
        DockedWindowInfo* active = target->activeInfo().get();
        return active ? std::string(active->title.utf8_str()) : std::string("-");
    }

    TestFrame frame;
    HostPanel* host;
    RefCountedGuardedPtr<DockBoxSizer> sizer;
    std::vector<wxWindow*> views;
    std::vector<RefCountedGuardedPtr<DockedWindow>> parts;
    DockedWindow* target = nullptr;
};

TEST(DockedWindowViews, DroppingInsideStacksTheViewsInOneWindow) {
    StackFixture f;
    EXPECT_EQ(f.sizer->childCount(), 1);
    ASSERT_EQ(f.target->windows().size(), 3);
    for (wxWindow* view : f.views) EXPECT_EQ(view->GetParent(), f.target->panel());
    EXPECT_EQ(f.activeTitle(), "C") << "the view active in the dropped window stays active";
    EXPECT_TRUE(f.views[2]->IsShown());
    EXPECT_FALSE(f.views[0]->IsShown());
    // The fixture still refers to the emptied window, so the object can be asked, but its panel is
    // already gone.
    EXPECT_EQ(f.parts[1]->panel(), nullptr) << "emptied and disposed";
    EXPECT_EQ(f.target->findInfoByTitle(String("b")).get(), nullptr) << "titles match exactly";
    EXPECT_EQ(f.target->findInfoByTitle(String("B")).get(), f.infoOf(1));
    f.target->setWindowId(RCPtr<DockedWindowInfo>(f.infoOf(2)), "Boost_Map");
    EXPECT_EQ(f.target->findInfoById("bOOST_mAP").get(), f.infoOf(2)) << "ids match in any ASCII case";
    // One character short of the id set above: an id has to match in its whole length, not just at
    // the start.
    EXPECT_EQ(f.target->findInfoById("Boost_Ma").get(), nullptr);
    EXPECT_EQ(f.sizer->findInfoById("BOOST_MAP").get(), f.infoOf(2)) << "containers ask their children";
}

TEST(DockedWindowViews, ClosingPicksTheNextVisibleViewElseThePrevious) {
    struct Case {
        const char* name;
        size_t activeBefore;
        size_t closed;
        const char* activeAfter;
        std::vector<std::string> left;
    };
    // With A, B, C in the window, closing the active B moves on to C. Closing the active C finds
    // nothing after it and falls back to B. Closing C while A is active leaves A as it is.
    const Case cases[] = {
        {"the active middle one", 1, 1, "C", {"A", "C"}},
        {"the active last one", 2, 2, "B", {"A", "B"}},
        {"an inactive one", 0, 2, "A", {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing changes the stack, so each case starts from a fresh one.
        StackFixture f;
        ASSERT_TRUE(f.target->activateWindow(f.views[c.activeBefore]));
        // The view is named here, unlike with closeActive, which is how a view that is not active
        // can be closed too.
        f.target->closeInfo(RCPtr<DockedWindowInfo>(f.infoOf(c.closed)));
        EXPECT_EQ(f.activeTitle(), c.activeAfter);
        std::vector<std::string> left;
        for (const RCPtr<DockedWindowInfo>& info : f.target->windows().infos())
            left.push_back(std::string(info->title.utf8_str()));
        EXPECT_EQ(left, c.left);
        DockedWindowInfo* active = f.target->activeInfo().get();
        ASSERT_NE(active, nullptr);
        EXPECT_TRUE(active->window()->IsShown());
        EXPECT_NE(active->window()->GetContainingSizer(), nullptr) << "the active view is in the panel";
    }
}

TEST(DockedWindowViews, ANonDestructiveCloseHidesAndActivatingShowsAgain) {
    StackFixture f(DockArea::Workspace,
                   {DockedWindowNonDestructiveClose, DockedWindowNonDestructiveClose, DockedWindowNonDestructiveClose});
    // closeActive works on the active view only, so each view is activated before it is closed.
    // The order runs from the last to the first.
    for (size_t i : {2u, 1u, 0u}) {
        ASSERT_TRUE(f.target->activateWindow(f.views[i]));
        f.target->closeActive();
    }
    EXPECT_EQ(f.target->windows().size(), 3) << "nothing was removed";
    EXPECT_EQ(f.target->windows().visibleCount(), 0);
    EXPECT_EQ(f.target->state(), DockState::Hidden);
    EXPECT_FALSE(f.target->panel()->IsShown());
    EXPECT_EQ(f.sizer->childCount(), 1) << "a hidden window stays in the tree";

    // Activating one hidden view is enough to bring the whole window back, panel included. Only
    // that view loses its hidden mark; A stays hidden.
    ASSERT_TRUE(f.target->activateWindow(f.views[1]));
    EXPECT_EQ(f.target->state(), DockState::Docked);
    EXPECT_TRUE(f.target->panel()->IsShown());
    EXPECT_EQ(f.activeTitle(), "B");
    EXPECT_FALSE(f.infoOf(1)->hidden);
    EXPECT_TRUE(f.infoOf(0)->hidden);
}

TEST(DockedWindowViews, SizeHintsComeFromTheViewsPlusTheFrame) {
    StackFixture f;
    // The maximum comes from one view and the minimum from another, so the results below show that
    // the hints of the views are combined, not taken from the active view C.
    f.views[0]->SetMaxSize(wxSize(200, 200));
    f.views[1]->SetMinSize(wxSize(60, 40));
    f.target->updateSizeHints();
    // This is a reference to the window's own record, so later reads through it see what the
    // second updateSizeHints writes.
    const DockLayoutRecord& r = f.target->layout();
    // The caption above the views and the tab strip below them (two views)
    // count in the height; outside a placed area there is no frame to count.
    ASSERT_NE(f.target->caption(), nullptr);
    ASSERT_NE(f.target->tabStrip(), nullptr);
    ASSERT_TRUE(f.target->tabStrip()->IsShown());
    const int caption = f.target->caption()->GetMinSize().y;
    const int tabs = f.target->tabStrip()->GetMinSize().y;
    EXPECT_GE(caption, 16);
    EXPECT_GE(tabs, 25);
    EXPECT_EQ(r.horz.max, 200);
    EXPECT_EQ(r.vert.max, 200 + caption + tabs);
    EXPECT_EQ(r.horz.min, 60);
    EXPECT_EQ(r.vert.min, 40 + caption + tabs);
    EXPECT_EQ(f.target->decorationSize(), wxSize(0, caption + tabs));
    // The decoration size follows the switch at once. The record is read only after the hints were
    // worked out again: its minimum height drops from 40 + caption + tabs to 40 + tabs.
    f.target->setShowTitleBar(false);
    EXPECT_EQ(f.target->decorationSize(), wxSize(0, tabs));
    f.target->updateSizeHints();
    EXPECT_EQ(r.vert.min, 40 + tabs);
}

// A view that offers drag data and answers insert queries.
class QueryingView : public wxPanel {
public:
    explicit QueryingView(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
        // The payload is static because the callback reads it through a plain pointer after this
        // handler has returned.
        Bind(EVT_DOCK_SOURCE_QUERY, [](DockSourceQueryEvent& e) {
            static int32_t payload = 7;
            e.callbackObject = &payload;
            e.callback = [](void* object) { return *static_cast<int32_t*>(object); };
        });
        // The rectangle is given in the view's own coordinates. The handler does not skip the
        // event, and that is what makes an insert count as handled.
        Bind(EVT_DOCK_QUERY, [](DockQueryEvent& e) {
            e.accepted = true;
            e.rect = wxRect(0, 0, 10, 10);
        });
    }
};

TEST(DockedWindowDrops, SourceQueryOnlyForASingleViewAndInsertHintsInPanelPlaces) {
    TestFrame frame("docking drops", wxSize(500, 300));
    auto* host = new HostPanel(frame.frame, DockArea::Placed, wxRect(0, 0, 400, 200));
    RefCountedGuardedPtr<DockBoxSizer> sizer(new DockHBoxSizer);
    auto* querying = new QueryingView(host);
    RefCountedGuardedPtr<DockedWindow> target(new DockedWindow(querying, String("Q"), gui::wx::Icon(), 0));
    RefCountedGuardedPtr<DockedWindow> other(
        new DockedWindow(makeView(host, *wxCYAN), String("O"), gui::wx::Icon(), 0));
    sizer->appendChild(target);
    sizer->appendChild(other);
    host->area->setContent(sizer);

    // The 7 takes the whole way round: the view's handler supplies object and callback, and the
    // callback's result comes back as the drag data.
    EXPECT_EQ(target->dragData(), 7);
    EXPECT_EQ(other->dragData(), 0) << "a view that does not answer gives no data";

    gui::wx::DragInfo drag;
    drag.source = other.get();
    // The view is moved by hand so that its origin differs from the panel's. The hint (0, 0, 10,
    // 10) must then come out shifted by (5, 20).
    querying->SetSize(5, 20, 50, 50);
    wxRect hint;
    EXPECT_TRUE(target->canDrop(DockInsert, drag, &hint));
    EXPECT_EQ(hint, wxRect(5, 20, 10, 10));
    EXPECT_FALSE(target->canDrop(DockLeft, drag, &hint)) << "a placed area docks inside or inserts only";
    EXPECT_TRUE(target->canDrop(DockInside, drag, &hint));
    EXPECT_TRUE(target->drop(other.get(), DockInsert)) << "an unskipped insert counts as handled";

    // With a second view the window speaks for neither.
    EXPECT_TRUE(host->area->dockComponent(other.get(), DockInside, target.get()));
    // The insert above moved nothing, so the other window was still there to be docked. The first
    // view would still answer with 7, yet the window now reports 0.
    ASSERT_EQ(target->windows().size(), 2);
    EXPECT_EQ(target->dragData(), 0);
}

TEST(DockedWindowDrops, AWorkspaceAcceptsEveryPositionButInsert) {
    TestFrame frame("docking workspace", wxSize(500, 300));
    auto* host = new HostPanel(frame.frame, DockArea::Workspace, wxRect(0, 0, 400, 200));
    RefCountedGuardedPtr<DockedWindow> window(
        new DockedWindow(makeView(host, *wxCYAN), String("W"), gui::wx::Icon(), 0));
    // The window is the area's content itself, without a sizer around it.
    host->area->setContent(window);
    const gui::wx::DragInfo drag;
    // The loop counts through the position values, so it relies on DockNone being the lowest and
    // DockInsert the highest. The drag has no source and the hint pointer is null, which canDrop
    // has to accept.
    for (int position = DockNone; position <= DockInsert; ++position)
        EXPECT_EQ(window->canDrop(position, drag, nullptr), position != DockInsert) << "position " << position;
}

// ---- focus ----

class CountingDockedWindow : public DockedWindow {
public:
    using DockedWindow::DockedWindow;
    // Counts the calls, so that a test can tell one deactivation from several.
    void deactivated() override { ++deactivations; }
    int deactivations = 0;
};

TEST(DockedWindowFocus, FocusInAnotherWindowsChildMakesItActiveOnce) {
    TestFrame frame("docking focus", wxSize(500, 300));
    frame.frame->Raise();
    auto* host = new HostPanel(frame.frame, DockArea::Workspace, wxRect(0, 0, 400, 200));
    RefCountedGuardedPtr<DockBoxSizer> sizer(new DockHBoxSizer);
    auto* firstView = makeView(host, *wxRED);
    auto* firstEdit = new wxTextCtrl(firstView, wxID_ANY, "first", wxPoint(4, 4));
    auto* secondView = makeView(host, *wxBLUE);
    auto* secondEdit = new wxTextCtrl(secondView, wxID_ANY, "second", wxPoint(4, 4));
    // A second control in the same view, to move the focus without leaving the docked window.
    auto* secondOther = new wxTextCtrl(secondView, wxID_ANY, "other", wxPoint(4, 40));
    RefCountedGuardedPtr<CountingDockedWindow> first(
        new CountingDockedWindow(firstView, String("1"), gui::wx::Icon(), 0));
    RefCountedGuardedPtr<CountingDockedWindow> second(
        new CountingDockedWindow(secondView, String("2"), gui::wx::Icon(), 0));
    sizer->appendChild(first);
    sizer->appendChild(second);
    host->area->setContent(sizer);

    // The focus goes to a text control inside the view, not to the docked window's panel, so the
    // owner has to be found from a deeper child.
    ASSERT_TRUE(focusAndWait(firstEdit));
    EXPECT_EQ(DockComponent::activeComponent(), first.get());
    EXPECT_TRUE(first->isFocused());

    ASSERT_TRUE(focusAndWait(secondEdit));
    EXPECT_EQ(DockComponent::activeComponent(), second.get());
    EXPECT_EQ(first->deactivations, 1);
    EXPECT_FALSE(first->isFocused());
    EXPECT_TRUE(second->isFocused());
    EXPECT_EQ(wxWindow::FindFocus(), secondEdit) << "the focus stays where it was put";

    ASSERT_TRUE(focusAndWait(secondOther));
    EXPECT_EQ(first->deactivations, 1) << "moving inside the active window changes nothing";
    EXPECT_EQ(second->deactivations, 0);

    // A menu opening reports the focus lost to no window.
    gui::wx::App::instance().focusChanged(secondOther, nullptr);
    // The notification is sent by hand, with no window as the new focus. The active component must
    // outlast it, or opening a menu would deactivate the window it belongs to.
    EXPECT_EQ(DockComponent::activeComponent(), second.get());
    EXPECT_TRUE(second->isFocused());
    EXPECT_EQ(second->deactivations, 0);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// One docked window filling a 100 by 50 host in an area of the given kind. The title bar is off,
// so what is left around the view is the frame alone.
struct FramedFixture {
    explicit FramedFixture(int kind) : frame("framed", wxSize(300, 200)) {
        host = new HostPanel(frame.frame, kind, wxRect(0, 0, 100, 50));
        view = makeView(host, *wxRED);
        window = dockView(view, "Framed");
        window->setShowTitleBar(false);
        host->area->setContent(window);
        // Geometry is applied here directly, as the tests using this fixture read rectangles
        // without running the event loop.
        host->area->applyGeometry();
    }
    TestFrame frame;
    HostPanel* host;
    wxWindow* view;
    RefCountedGuardedPtr<DockedWindow> window;
};

TEST(DockedWindowFrame, OnlyAFramedPanelOfAPlacedAreaDrawsTheFrame) {
    {
        FramedFixture placed(DockArea::Placed);
        DockedWindowPanel* panel = placed.window->panel();
        ASSERT_TRUE(panel->isPlaced());
        EXPECT_EQ(panel->frameWidth(), 4);
        // Five pixels on each side make 10 in all, so the 100 by 50 panel leaves 90 by 40 for the
        // view, starting at (5, 5).
        EXPECT_EQ(panel->frameExtent(), 10);
        EXPECT_EQ(panel->GetRect(), wxRect(0, 0, 100, 50));
        EXPECT_EQ(placed.view->GetRect(), wxRect(5, 5, 90, 40)) << "one outer, three border and one inner pixel";
        placed.window->updateSizeHints();
        EXPECT_EQ(placed.window->layout().horz.min, 16 + 10);
        EXPECT_EQ(placed.window->decorationSize(), wxSize(10, 10));
        // Turning the border off moves the view without another applyGeometry. It still keeps one
        // pixel from the panel's edge: 100 - 2 = 98 and 50 - 2 = 48.
        placed.window->setShowBorder(false);
        EXPECT_EQ(panel->frameExtent(), 0);
        EXPECT_EQ(placed.window->decorationSize(), wxSize(0, 0));
        EXPECT_EQ(placed.view->GetRect(), wxRect(1, 1, 98, 48));
    }
    FramedFixture workspace(DockArea::Workspace);
    EXPECT_FALSE(workspace.window->panel()->isPlaced());
    EXPECT_EQ(workspace.window->panel()->frameWidth(), 0);
    EXPECT_EQ(workspace.window->panel()->frameExtent(), 0);
}

TEST(DockedWindowFrame, ForwardsOneContextMenuAtATimeToTheView) {
    FramedFixture f(DockArea::Placed);
    int atView = 0, atHost = 0;
    // The view lets the event go on, so it climbs back to the panel.
    f.view->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent& e) {
        ++atView;
        e.Skip();
    });
    f.host->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent& e) { ++atHost; });
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, f.window->panel()->GetId());
    menu.SetEventObject(f.window->panel());
    // The event is handled within this call, so the counters can be read right after it.
    f.window->panel()->GetEventHandler()->ProcessEvent(menu);
    // If the panel forwarded the event again when it climbs back from the view, this count would
    // exceed one. The host's count shows that the event still travels on, and does so once.
    EXPECT_EQ(atView, 1);
    EXPECT_EQ(atHost, 1);
}

}  // namespace
}  // namespace vorn


namespace vorn {
namespace {

TEST(DockedWindowFrame, DraggingAnEdgeOfTheFrameResizesThePlacedWindow) {
    struct Case {
        const char* name;
        wxPoint grip;  // panel client point on the frame
        wxPoint by;
        wxRect expected;
    };
    // Away from the area's edges, where a dragged edge would snap.
    const Case cases[] = {{"the right edge", {148, 50}, {30, 0}, {100, 100, 180, 100}},
                          {"the top edge", {75, 1}, {0, -12}, {100, 88, 150, 112}},
                          {"the bottom-left corner", {1, 98}, {-10, 15}, {90, 100, 160, 115}}};
    // The window starts at (100, 100) with 150 by 100, and the side opposite the grip must stay
    // put. Dragging the top by -12 moves it to 88 and makes the height 112, so the bottom stays at
    // 200. The corner moves left by 10 and down by 15: x 90, width 160, height 115.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFrame frame("placed frame", wxSize(500, 400));
        // Placed before the window is docked: a window manager maps a frame a
        // few pixels wide for a moment, and the area would take its place
        // from that canvas.
        ASSERT_TRUE(testing_support::waitUntilPlaced(frame.frame, wxSize(500, 400)));
        wxTheApp->SetTopWindow(frame.frame);
        auto* window = new PlacedDockAreaWindow(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(window, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        PlacedDockArea* area = window->area();
        RefCountedGuardedPtr<DockedWindow> docked(dockView(makeView(window, *wxRED), "Placed"));
        // The window is docked before it gets its rectangle, and applyGeometry then carries that
        // rectangle over to the panel.
        ASSERT_TRUE(area->dockComponent(docked.get(), DockInside, nullptr));
        docked->setGeometry(100, 100, 150, 100, 3);
        area->applyGeometry();
        DockedWindowPanel* panel = docked->panel();
        ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }));
        ASSERT_EQ(panel->frameExtent(), 10);

        wxUIActionSimulator input;
        const wxPoint start = testing_support::screenPoint(panel, c.grip);
        input.MouseMove(start);
        // Simulated input arrives through the event loop. The button may go down only when the
        // pointer is there and the tracker has recognised an edge, or the press would not begin a
        // resize.
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == start && panel->tracker().edges() != 0; }));
        input.MouseDown();
        ASSERT_TRUE(runLoopUntil([&] { return panel->tracker().isDragging(); }));
        const wxPoint end = start + c.by;
        input.MouseMove(end);
        // The record is read afresh at each check, since moves arrive one by one and the size may
        // pass through values in between. The panel's real size is compared after the release.
        ASSERT_TRUE(runLoopUntil([&] {
            const DockLayoutRecord& r = docked->layout();
            return wxRect(r.horz.position, r.vert.position, r.horz.size, r.vert.size) == c.expected;
        })) << docked->layout().horz.position << "," << docked->layout().vert.position << " "
            << docked->layout().horz.size << "x" << docked->layout().vert.size;
        input.MouseUp();
        ASSERT_TRUE(runLoopUntil([&] { return !panel->tracker().isDragging(); }));
        EXPECT_EQ(panel->GetRect().GetSize(), c.expected.GetSize());
        // The application must not keep pointing at this frame, which is destroyed at the end of
        // the round.
        wxTheApp->SetTopWindow(nullptr);
    }
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// A frame filled by a placed dock area; place docks a view at a rectangle.
struct PlacedFixture : docking_test::PlacedAreaFrame {
    explicit PlacedFixture(const char* title) : PlacedAreaFrame(title, wxSize(500, 400)) {
        wxTheApp->SetTopWindow(frame.frame);
    }
    // Runs before the base class destroys the frame, so the application is never left with a
    // dangling top window.
    ~PlacedFixture() { wxTheApp->SetTopWindow(nullptr); }
    // Docks the view and records its rectangle, but does not apply it: call applyGeometry on the
    // area once the views are placed. The window is kept in the list even when docking fails and
    // false is returned.
    bool place(wxWindow* view, const wxRect& r) {
        docked.push_back(dockView(view, "Placed"));
        if (!area->dockComponent(docked.back().get(), DockInside, nullptr)) return false;
        docked.back()->setGeometry(r.x, r.y, r.width, r.height, 3);
        return true;
    }

    std::vector<RefCountedGuardedPtr<DockedWindow>> docked;
};

TEST(DockedWindowFrame, AFramelessPlacedWindowShowsHandlesWhileFocused) {
    PlacedFixture f("placed handles");
    PlacedDockArea* area = f.area;
    std::vector<RefCountedGuardedPtr<DockedWindow>>& docked = f.docked;
    std::vector<wxWindow*> views;
    // The two windows lie apart, 100 to 249 and 300 to 399 across, so the second serves only as
    // another place for the focus.
    for (const wxRect& r : {wxRect(100, 100, 150, 100), wxRect(300, 100, 100, 100)}) {
        views.push_back(new wxTextCtrl(f.window, wxID_ANY));
        ASSERT_TRUE(f.place(views.back(), r));
    }
    area->applyGeometry();
    DockedWindowPanel* panel = docked[0]->panel();
    ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }));

    // Framed: never handles.
    ASSERT_TRUE(focusAndWait(views[0]));
    EXPECT_FALSE(panel->shouldShowHandles());
    // Handles may be created by queued work, so the queue is emptied first; a null pointer right
    // after the focus change would prove little.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(panel->handles(), nullptr);

    docked[0]->setShowBorder(false);
    // The focus has not moved since the check above, so dropping the border is by itself enough to
    // bring the handles up.
    ASSERT_TRUE(runLoopUntil([&] { return panel->handles() != nullptr; }));
    ResizeHandleWin* handles = panel->handles();
    // Inflate adds 6 on every side, so the handles of a 150 by 100 window cover 162 by 112.
    EXPECT_EQ(handles->GetScreenRect(), wxRect(docked[0]->rect()).Inflate(6));

    // The focus elsewhere takes them away.
    ASSERT_TRUE(focusAndWait(views[1]));
    EXPECT_EQ(panel->handles(), nullptr);
    ASSERT_TRUE(focusAndWait(views[0]));
    ASSERT_TRUE(runLoopUntil([&] { return panel->handles() != nullptr; }));

    // Backspace on the handles closes the window.
    GuardedPtr<DockedWindow> watched(docked[0].get());
    // Releases the fixture's reference, as the wait at the end needs the window to be destroyed.
    // The docked name refers to the fixture's own list, so no second reference remains there.
    docked[0].reset();
    wxKeyEvent backspace(wxEVT_KEY_DOWN);
    backspace.m_keyCode = WXK_BACK;
    // The handles are asked for again because the ones found earlier went away with the focus; the
    // older pointer must not be used.
    panel->handles()->GetEventHandler()->ProcessEvent(backspace);
    ASSERT_TRUE(runLoopUntil([&] { return !watched; }));
}

// A placed window brought to the front by the focus keeps it: the keys
// typed next reach it, and it is drawn over the window it overlapped.
TEST(DockedWindowFrame, AWindowBroughtToTheFrontByTheFocusKeepsTheKeyboard) {
    PlacedFixture f("placed keys");
    PlacedDockAreaWindow* window = f.window;
    PlacedDockArea* area = f.area;
    std::vector<RefCountedGuardedPtr<DockedWindow>>& docked = f.docked;
    std::vector<wxTextCtrl*> edits;
    const wxColour colours[] = {*wxRED, *wxBLUE};
    const wxRect rects[] = {wxRect(50, 50, 200, 150), wxRect(150, 100, 200, 150)};
    for (int i = 0; i < 2; ++i) {
        wxWindow* view = makeView(window, colours[i]);
        // The edit is only 90 wide and sits in the view's corner, so it does not cover the point
        // whose colour is checked.
        edits.push_back(new wxTextCtrl(view, wxID_ANY, "", wxPoint(0, 0), wxSize(90, -1)));
        ASSERT_TRUE(f.place(view, rects[i]));
    }
    area->applyGeometry();
    ASSERT_TRUE(runLoopUntil([&] { return docked[1]->panel()->IsShownOnScreen(); }));
    // The windows share 150 to 249 across and 100 to 199 down, and (220, 170) lies inside that.
    // Blue there means the second window is in front, red the first.
    const wxPoint overlap(220, 170);
    wxImage shot;
    // The starting order has to be seen on screen first; otherwise red later on would not show
    // that the focus changed anything.
    ASSERT_TRUE(waitForScreen(window, [&](const wxImage& s) { return pixel(s, overlap.x, overlap.y) == *wxBLUE; }, shot));

    ASSERT_TRUE(focusAndWait(edits[0]));
    // A higher stacking index means nearer to the front. The screen is checked as well, since the
    // order alone does not show that the overlap was redrawn.
    EXPECT_GT(gui::wx::stackingIndex(docked[0]->panel()), gui::wx::stackingIndex(docked[1]->panel()));
    EXPECT_TRUE(waitForScreen(window, [&](const wxImage& s) { return pixel(s, overlap.x, overlap.y) == *wxRED; }, shot));
    EXPECT_EQ(wxWindow::FindFocus(), edits[0]);

    wxUIActionSimulator input;
    // Keys from the simulator go where the display sends the keyboard, which tests more than
    // FindFocus, the toolkit's own view of the focus.
    input.Text("km");
    EXPECT_TRUE(runLoopUntil([&] { return edits[0]->GetValue() == "km"; }))
        << "typed into the raised window: \"" << edits[0]->GetValue() << '"';
    EXPECT_EQ(edits[1]->GetValue(), "");
}

}  // namespace
}  // namespace vorn
