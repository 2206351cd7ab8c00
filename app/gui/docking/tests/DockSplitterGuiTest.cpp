// A splitter of two docked views in a real window: the sash between them,
// dragged with the mouse past a minimum, cancelled with Escape, disabled on
// a locked area, resized with the host, and painted in its colour.
#include "app/gui/docking/DockSplitter.h"
#include "app/gui/docking/tests/DockGuiTestSupport.h"
#include "framework/gui/controls/Colours.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <chrono>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using docking_test::dockView;
using docking_test::HostPanel;
using docking_test::layoutSettled;
using docking_test::makeView;
using docking_test::panelRect;
using docking_test::pixel;
using testing_support::runLoopUntil;
using testing_support::TestFrame;

struct SplitFixture {
    explicit SplitFixture(int position = DockRight, wxSize hostSize = wxSize(400, 200))
        : frame("docking splitter", wxSize(700, 400)) {
        wxTheApp->SetTopWindow(frame.frame);
        host = new HostPanel(frame.frame, DockArea::Workspace, wxRect(wxPoint(0, 0), hostSize));
        left = dockView(makeView(host, *wxRED), "Left");
        right = dockView(makeView(host, *wxBLUE), "Right");
        splitterPtr = RefCountedGuardedPtr<DockComponent>(splitter = createDockSplitter());
        host->area->setContent(splitterPtr);
        splitter->split(left, DockLeft);
        // A docked window arrives with the size it had, as a dropped one
        // does; without one it would start at its view's best size.
        right->layout().horz.size = right->layout().vert.size = 200;
        splitter->split(right, position);
        frame.frame->Raise();
        runLoopUntil([&] { return frame.frame->IsShownOnScreen() && layoutSettled(host->area); });
        EXPECT_TRUE(testing_support::waitUntilPlaced(host));
    }
    ~SplitFixture() { wxTheApp->SetTopWindow(nullptr); }

    void settle() {
        splitter->updateSizeHints();
        host->area->applyGeometry();
    }

    TestFrame frame;
    HostPanel* host;
    RefCountedGuardedPtr<DockedWindow> left, right;
    RefCountedGuardedPtr<DockComponent> splitterPtr;
    DockSplitter* splitter = nullptr;
};

wxPoint centreOf(wxWindow* window) {
    const wxRect r = testing_support::screenRect(window);
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

// Presses on the sash and moves the mouse by dx in steps, until the hint
// has followed.
void pressAndDrag(DockSash* sash, int dx) {
    wxUIActionSimulator input;
    const wxPoint start = centreOf(sash);
    input.MouseMove(start);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == start; }));
    input.MouseDown();
    for (int step = 1; step <= 4; ++step) {
        const wxPoint at(start.x + dx * step / 4, start.y);
        input.MouseMove(at);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at && sash->hint(); }));
    }
}

TEST(DockSplitterSash, SitsBetweenTheViewsAndStopsAtTheSecondMinimum) {
    SplitFixture f;
    f.right->activeInfo()->window()->SetMinSize(wxSize(120, -1));
    f.settle();
    DockSash* sash = f.splitter->sash();
    ASSERT_NE(sash, nullptr);
    EXPECT_EQ(sash->sashOrientation(), wxVERTICAL);
    // 396 pixels shared evenly beside the 4 of the sash.
    EXPECT_EQ(panelRect(f.left.get()), wxRect(0, 0, 198, 200));
    EXPECT_EQ(sash->GetRect(), wxRect(198, 0, 4, 200));
    EXPECT_EQ(panelRect(f.right.get()), wxRect(202, 0, 198, 200));

    pressAndDrag(sash, 180);
    // The right view needs 120: the hint stops at 276, and nothing has
    // moved yet.
    const int limit = f.host->GetScreenPosition().x + 400 - 120 - 4;
    ASSERT_TRUE(runLoopUntil([&] { return sash->hint() && sash->hint()->GetScreenPosition().x == limit; }));
    EXPECT_EQ(sash->hint()->GetSize(), sash->GetSize());
    EXPECT_EQ(f.splitter->size1(), 198);
    wxUIActionSimulator().MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return !sash->hint() && f.splitter->size1() == 276; }));
    EXPECT_EQ(panelRect(f.left.get()), wxRect(0, 0, 276, 200));
    EXPECT_EQ(panelRect(f.right.get()), wxRect(280, 0, 120, 200));
}

TEST(DockSplitterSash, EscapeLeavesTheSizesAsTheyWere) {
    SplitFixture f(DockBottom);
    f.settle();
    DockSash* sash = f.splitter->sash();
    ASSERT_NE(sash, nullptr);
    EXPECT_EQ(sash->sashOrientation(), wxHORIZONTAL);
    const int before = f.splitter->size1();
    // A horizontal bar follows the mouse up and down only.
    wxUIActionSimulator input;
    const wxPoint start = centreOf(sash);
    input.MouseMove(start);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == start; }));
    input.MouseDown();
    const wxPoint at(start.x + 30, start.y - 40);
    input.MouseMove(at);
    ASSERT_TRUE(runLoopUntil([&] {
        return sash->hint() && sash->hint()->GetScreenPosition().y == sash->GetScreenPosition().y - 40;
    }));
    EXPECT_EQ(sash->hint()->GetScreenPosition().x, sash->GetScreenPosition().x);
    // While the mouse is held in the drag's capture the simulated keyboard
    // reaches no window here: Escape comes as the toolkit hands it to the
    // top window.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    f.frame.frame->GetEventHandler()->ProcessEvent(escape);
    ASSERT_TRUE(runLoopUntil([&] { return !sash->hint(); }));
    input.MouseUp();
    runLoopUntil([] { return !gui::wx::DragEventHandler::instance().handler(); });
    EXPECT_EQ(f.splitter->size1(), before);
}

TEST(DockSplitterSash, IsDisabledWhileTheAreaForbidsResizing) {
    SplitFixture f;
    ASSERT_NE(f.splitter->sash(), nullptr);
    EXPECT_TRUE(f.splitter->sash()->IsEnabled());
    f.host->area->setResizeAllowed(false);
    EXPECT_FALSE(f.splitter->sash()->IsEnabled());
    f.host->area->setResizeAllowed(true);
    EXPECT_TRUE(f.splitter->sash()->IsEnabled());
}

TEST(DockSplitterSash, GoesWhenAChildGoesAndComesBackWithIt) {
    SplitFixture f;
    GuardedPtr<DockSash> sash(f.splitter->sash());
    ASSERT_TRUE(sash);
    f.right->removeFromParent();
    EXPECT_FALSE(sash);
    f.splitter->split(f.right, DockTop);
    ASSERT_NE(f.splitter->sash(), nullptr);
    EXPECT_EQ(f.splitter->sash()->sashOrientation(), wxHORIZONTAL);
    EXPECT_EQ(f.splitter->firstChild(), f.right.get());
}

TEST(DockSplitterResize, SharesTheHostsNewWidthBesideTheSash) {
    struct Case {
        const char* name;
        int priorities[2];
        int expected[2];
    };
    const Case cases[] = {{"equal priorities keep the proportion", {0, 0}, {248, 248}},
                          {"the higher priority takes the change", {0, 1}, {198, 298}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitFixture f;
        f.left->layout().priority = c.priorities[0];
        f.right->layout().priority = c.priorities[1];
        f.splitter->setSizes(198, 198);
        ASSERT_EQ(f.splitter->size1() + f.splitter->size2(), 396);
        f.host->SetSize(500, 200);
        ASSERT_TRUE(runLoopUntil([&] { return f.splitter->layout().horz.size == 500 && layoutSettled(f.host->area); }));
        EXPECT_EQ(f.splitter->size1(), c.expected[0]);
        EXPECT_EQ(f.splitter->size2(), c.expected[1]);
        EXPECT_EQ(f.splitter->sash()->GetPosition().x, c.expected[0]);
    }
}

TEST(DockSplitterSash, PaintsItsBackgroundColour) {
    SplitFixture f;
    DockSash* sash = f.splitter->sash();
    ASSERT_NE(sash, nullptr);
    // Any colour it is given next, as after a theme change.
    for (const wxColour& colour : {gui::wx::themeColour(15), wxColour(0, 200, 90)}) {
        SCOPED_TRACE(colour.GetAsString(wxC2S_HTML_SYNTAX).ToStdString());
        sash->SetBackgroundColour(colour);
        sash->Refresh();
        wxImage shot;
        const bool seen = docking_test::waitForScreen(
            f.host, [&](const wxImage& image) { return pixel(image, 199, 100) == colour && pixel(image, 200, 5) == colour; },
            shot);
        EXPECT_TRUE(seen) << pixel(shot, 199, 100).GetAsString(wxC2S_HTML_SYNTAX);
    }
}

}  // namespace
}  // namespace vorn
