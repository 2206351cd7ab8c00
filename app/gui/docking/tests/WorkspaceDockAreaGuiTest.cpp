// The main frame's workspace in a real frame: a document with a window on
// each side, a window pinned to its strip, the flyout opened by resting on
// the tab and closed by the countdown, by a click elsewhere, kept by the
// focus, the docked windows switched off, and the flyout's sash limits.
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockAutoHidePanel.h"
#include "app/gui/docking/DockAutoHideStrip.h"
#include "app/gui/docking/DockDocument.h"
#include "app/gui/docking/DockSizerAdapter.h"
#include "app/gui/docking/DockSplitter.h"
#include "app/gui/docking/DockTabStrip.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/docking/tests/DockGuiTestSupport.h"
#include "app/gui/docking/tests/WorkspaceFixture.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace vorn {
namespace {

using docking_test::dockView;
using docking_test::makeView;
using docking_test::moveTo;
using docking_test::screenCentre;
using docking_test::WorkspaceFixture;
using testing_support::runLoopUntil;

// WorkspaceFixture has already docked both windows and waited for the layout to settle, so the
// rectangles can be read at once. GetRight is the last column inside a rectangle, so the strict
// comparisons mean that neighbours share no column.
TEST(WorkspaceDockArea, HoldsTheDocumentWithWindowsOnBothSides) {
    WorkspaceFixture f;
    // Once windows stand beside it, the document is no longer the content itself but lies below a
    // splitter.
    auto* root = dynamic_cast<DockSplitter*>(f.workspace->content());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(f.left->dockSide(), DockLeft);
    EXPECT_EQ(f.right->dockSide(), DockRight);
    const wxRect leftRect = f.leftView->GetScreenRect();
    const wxRect pageRect = f.page->GetScreenRect();
    const wxRect rightRect = f.rightView->GetScreenRect();
    EXPECT_LT(leftRect.GetRight(), pageRect.x);
    EXPECT_LT(pageRect.GetRight(), rightRect.x);
    for (int side : {DockLeft, DockTop, DockRight, DockBottom})
        EXPECT_FALSE(f.workspace->strip(side)->IsShown()) << "an empty strip is hidden: " << side;
    EXPECT_TRUE(f.workspace->regionRect().IsEmpty()) << "no flyout, nothing clipped";
}

// Follows one pinned window through its whole cycle: pinned, hovered, shown, counted down and back
// home. Both timers are checked for running and for their interval and then fired by hand with
// Notify, so the test does not wait out the real delays.
TEST(WorkspaceDockArea, PinnedWindowOpensFromItsTabAndClosesAfterTheCountdown) {
    WorkspaceFixture f;
    wxUIActionSimulator input;
    // Read before pinning, because the flyout's width is later compared with what the window had
    // while docked.
    const int pinnedWidth = f.left->layout().horz.size;
    f.pinLeft(input);
    DockAutoHideStrip* strip = f.leftStrip();
    ASSERT_TRUE(runLoopUntil([&] { return strip->IsShownOnScreen(); }));
    EXPECT_EQ(strip->tabCount(), 1);
    for (int side : {DockTop, DockRight, DockBottom}) EXPECT_FALSE(f.workspace->strip(side)->IsShown()) << side;
    EXPECT_FALSE(f.leftView->IsShownOnScreen());
    // The strip can be on the screen before its tabs are worked out, so the rectangles get a wait
    // of their own. They are nested lists; the single tab is the first entry of the first list.
    ASSERT_TRUE(runLoopUntil([&] { return !strip->tabRects().empty() && !strip->tabRects()[0].empty(); }));
    const wxRect tab = strip->tabRects()[0][0];
    EXPECT_GT(tab.height, tab.width) << "a vertical tab on a left strip";
    EXPECT_GE(f.page->GetScreenRect().x, strip->GetScreenRect().GetRight()) << "the document took the window's place";

    // Resting on the tab: the wait is armed; leaving before it ends shows nothing.
    moveTo(input, screenCentre(strip, tab));
    ASSERT_TRUE(runLoopUntil([&] { return strip->hoverTimer().IsRunning(); }));
    EXPECT_EQ(strip->hoverTimer().GetInterval(), DockAutoHideStrip::kHoverDelay);
    moveTo(input, f.page->GetScreenRect().GetPosition() + wxPoint(200, 100));
    ASSERT_TRUE(runLoopUntil([&] { return !strip->hoverTimer().IsRunning(); }));
    EXPECT_EQ(f.workspace->flyout(), nullptr);

    // The first visit ended with its timer stopped, so a new hover has to arm it again.
    moveTo(input, screenCentre(strip, tab));
    ASSERT_TRUE(runLoopUntil([&] { return strip->hoverTimer().IsRunning(); }));
    strip->hoverTimer().Notify();
    ASSERT_NE(f.workspace->flyout(), nullptr);
    EXPECT_EQ(f.workspace->flyout()->component(), f.left.get());
    // Geometry and pixels are read only after the slide has come to rest, as they may still change
    // while it runs.
    ASSERT_TRUE(runLoopUntil([&] { return f.flyoutStill() && f.leftView->IsShownOnScreen(); }));
    DockAutoHidePanel* flyout = f.workspace->flyout();
    const wxRect region = f.workspace->screenRect();
    EXPECT_EQ(flyout->GetScreenRect().x, region.x);
    EXPECT_EQ(flyout->GetScreenRect().height, region.height);
    // The flyout is the sash, the window and one more pixel: with a sash of 4 and a pinned width
    // of 150 that makes 155.
    EXPECT_EQ(flyout->GetSize().x, DockSash::kThickness + pinnedWidth + 1) << "the width the window had when pinned";
    EXPECT_EQ(f.workspace->regionRect().x - f.workspace->layoutRect().x, flyout->GetSize().x)
        << "the panel leaves the flyout's place";
    // The flyout lies over the document: its view's red shows there.
    const wxPoint inView = f.leftView->GetScreenPosition() + wxPoint(10, 10) - f.frame.frame->GetScreenPosition();
    // The probed point must lie inside the page's rectangle as well; otherwise red there would not
    // prove that the flyout covers the document.
    ASSERT_TRUE(f.page->GetScreenRect().Contains(f.leftView->GetScreenPosition() + wxPoint(10, 10)));
    wxImage shot;
    const bool red = docking_test::waitForScreen(
        f.frame.frame, [&](const wxImage& image) { return docking_test::pixel(image, inView.x, inView.y) == *wxRED; },
        shot);
    // Saved before the check, so that a failing run leaves its picture behind too.
    docking_test::saveShot(shot, "workspace_flyout.png");
    EXPECT_TRUE(red);

    // On the tab again the flyout stays; on the document the countdown starts.
    moveTo(input, screenCentre(strip, tab) + wxPoint(0, 2));
    // The pointer check is called directly because a countdown that must not start cannot be
    // waited for.
    f.workspace->watchFlyout();
    EXPECT_FALSE(f.workspace->autoHideTimer().IsRunning());
    // The page's far corner, 30 pixels in, lies under the document and clear of the flyout at the
    // left edge.
    moveTo(input, f.page->GetScreenRect().GetBottomRight() - wxPoint(30, 30));
    ASSERT_TRUE(runLoopUntil([&] { return f.workspace->autoHideTimer().IsRunning(); }));
    EXPECT_EQ(f.workspace->autoHideTimer().GetInterval(), WorkspaceDockArea::kCloseCountdownMs);
    f.workspace->autoHideTimer().Notify();
    ASSERT_TRUE(runLoopUntil([&] { return f.workspace->flyout() == nullptr; }));
    EXPECT_FALSE(f.leftView->IsShownOnScreen());
    EXPECT_TRUE(f.workspace->regionRect().IsEmpty());
    // The flyout only borrows the panel. A panel still parented to it would be destroyed with it,
    // since wx windows take their children along.
    EXPECT_EQ(f.left->asDockedWindow()->panel()->GetParent(), f.workspace) << "the panel went home";
}

// Two rules that pull against each other: focus inside the flyout holds it open while the pointer
// is away, yet a click outside closes it regardless.
TEST(WorkspaceDockArea, FocusKeepsTheFlyoutAndAClickElsewhereClosesIt) {
    WorkspaceFixture f;
    wxUIActionSimulator input;
    f.pinLeft(input);
    ASSERT_TRUE(f.workspace->showDockedWindow(f.leftView, true));
    ASSERT_TRUE(runLoopUntil([&] { return f.flyoutStill() && f.leftView->IsShownOnScreen(); }));
    // Showing the shown window again only restarts the countdown.
    DockAutoHidePanel* flyout = f.workspace->flyout();
    f.workspace->showAutoHidePanel(f.left.get(), DockLeft, true);
    EXPECT_EQ(f.workspace->flyout(), flyout);
    EXPECT_TRUE(f.workspace->autoHideTimer().IsRunning());

    // The focus change arrives through the event loop, so it is awaited before the pointer leaves;
    // without it the countdown would be free to start.
    f.leftView->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == f.leftView; }));
    moveTo(input, f.page->GetScreenRect().GetBottomRight() - wxPoint(30, 30));
    f.workspace->watchFlyout();
    EXPECT_FALSE(f.workspace->autoHideTimer().IsRunning()) << "the focus keeps it open";

    // The pointer still rests on the document from the move above. No countdown is running, so the
    // click alone must close the flyout.
    input.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(runLoopUntil([&] { return f.workspace->flyout() == nullptr; })) << "a click elsewhere closes it";
}

// The left window is pinned first, so that there is a visible strip to hide and a pinned state
// that has to survive switching off and on.
TEST(WorkspaceDockArea, DockedWindowsSwitchedOffLeaveTheDocumentAlone) {
    WorkspaceFixture f;
    wxUIActionSimulator input;
    f.pinLeft(input);
    ASSERT_TRUE(f.leftStrip()->IsShown());
    f.workspace->setDockedWindowsShown(false);
    for (int side : {DockLeft, DockTop, DockRight, DockBottom}) EXPECT_FALSE(f.workspace->strip(side)->IsShown()) << side;
    // Switching off works by making the document the adapter's exclusive component; switching on
    // clears that again, and the docked layout returns.
    EXPECT_EQ(f.workspace->sizerAdapter()->exclusive(), f.document.get());
    ASSERT_TRUE(runLoopUntil([&] { return !f.rightView->IsShownOnScreen(); }));
    EXPECT_EQ(f.page->GetSize(), f.workspace->GetClientSize()) << "the document fills the workspace";
    f.workspace->setDockedWindowsShown(true);
    EXPECT_TRUE(f.leftStrip()->IsShown());
    EXPECT_EQ(f.workspace->sizerAdapter()->exclusive(), nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return f.rightView->IsShownOnScreen(); }));
    EXPECT_FALSE(f.leftView->IsShownOnScreen()) << "still pinned";
    // Unpinned, the window is back beside the document.
    f.workspace->setAutoHide(f.left.get(), false, true);
    EXPECT_EQ(f.left->state(), DockState::Docked);
    // The strip had only this tab, and an empty strip is hidden.
    EXPECT_FALSE(f.leftStrip()->IsShown());
    ASSERT_TRUE(runLoopUntil([&] { return f.leftView->IsShownOnScreen(); }));
    EXPECT_LT(f.leftView->GetScreenRect().GetRight(), f.page->GetScreenRect().x);
}

// Sash positions are screen coordinates. constrainSash limits a dragged position, sashMoved turns
// it into a stored width, and place lays the flyout out from that width.
TEST(WorkspaceDockArea, FlyoutSashStaysInsideTheRegionAndWidthsStayAtLeastAHundred) {
    WorkspaceFixture f;
    wxUIActionSimulator input;
    f.pinLeft(input);
    f.workspace->showAutoHidePanel(f.left.get(), DockLeft, false);
    DockAutoHidePanel* flyout = f.workspace->flyout();
    ASSERT_NE(flyout, nullptr);
    const wxRect region = f.workspace->screenRect();
    const int y = region.y + 50;
    // For a region from 0 to 799, a sash at 20 is pushed to 106, one at 799 is pulled back to 693,
    // and 250 stays. The y coordinate passes through unchanged.
    EXPECT_EQ(flyout->constrainSash(wxPoint(region.x + 20, y)), wxPoint(region.x + 106, y));
    EXPECT_EQ(flyout->constrainSash(wxPoint(region.GetRight(), y)), wxPoint(region.GetRight() + 1 - 107, y));
    EXPECT_EQ(flyout->constrainSash(wxPoint(region.x + 250, y)), wxPoint(region.x + 250, y));

    flyout->sashMoved(wxPoint(region.x + 250, y));
    // With the flyout at the region's left edge the stored width is 250 - 0 - 1 = 249, and the
    // whole flyout then becomes 4 + 249 + 1 = 254 pixels wide.
    EXPECT_EQ(f.left->layout().horz.autohide, 250 - (flyout->GetScreenRect().x - region.x) - 1);
    ASSERT_TRUE(runLoopUntil([&] { return flyout->GetSize().x == 4 + f.left->layout().horz.autohide + 1; }));
    // Narrower than a hundred pixels is stored as a hundred by the next layout.
    f.left->layout().horz.autohide = 40;
    flyout->place();
    ASSERT_TRUE(runLoopUntil([&] { return f.left->layout().horz.autohide == 100; }));
}

// Takes one tab group through a merge, a tab click, a cancelled drag and a real drop. The steps
// build on each other, so their order matters.
TEST(WorkspaceDockArea, TwoViewsShareAWindowAsTabsAndAPageLeavesForAWindowOfItsOwn) {
    WorkspaceFixture f;
    wxUIActionSimulator input;
    ASSERT_TRUE(f.workspace->dockComponent(f.right.get(), DockInside, f.left.get()));
    // As after every drop: the emptied window and its splitter go.
    f.workspace->dispose();
    f.workspace->applyGeometry();
    DockedWindow* window = f.left->asDockedWindow();
    ASSERT_EQ(window->windows().size(), 2);
    DockTabStrip* strip = window->tabStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return strip->IsShownOnScreen() && strip->tabRects().size() == 2; }));
    EXPECT_EQ(window->windows().active()->window(), f.rightView) << "the dropped view is active";
    const wxRect first = strip->tabRects()[0];
    const wxRect second = strip->tabRects()[1];
    // GetRight is the last column inside the rectangle: a first tab at 0 that is 60 wide ends in
    // column 59, and the second must start in 59 as well.
    EXPECT_EQ(second.x, first.GetRight()) << "neighbours share one pixel";
    EXPECT_EQ(first.height + 1, second.height) << "the inactive tab sits one pixel lower";
    wxImage shot;
    // Column 790 of the 800 pixel frame showed the blue right view before; white is the page's
    // colour.
    EXPECT_TRUE(docking_test::waitForScreen(
        f.frame.frame, [&](const wxImage& image) { return docking_test::pixel(image, 790, 250) == *wxWHITE; }, shot))
        << "the document took the emptied window's place";
    docking_test::saveShot(shot, "workspace_tabs.png");

    // A click on the first tab brings its view forward.
    moveTo(input, screenCentre(strip, first));
    input.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return window->windows().active()->window() == f.leftView; }));
    ASSERT_TRUE(runLoopUntil([&] { return f.leftView->IsShownOnScreen() && !f.rightView->IsShownOnScreen(); }));

    // A page taken for a drag leaves its tab; a cancelled drag brings it back.
    ASSERT_TRUE(strip->takeActivePageForDrag());
    EXPECT_EQ(window->windows().active()->window(), f.rightView);
    // Update carries out the pending paint now, so the tab rectangles can be read without running
    // the event loop.
    strip->Update();
    EXPECT_TRUE(strip->tabRects()[0].IsEmpty());
    strip->dragEnded(true);
    EXPECT_EQ(window->windows().active()->window(), f.leftView);
    EXPECT_EQ(window->windows().size(), 2);

    // Dropped below the document, the page is a window of its own.
    ASSERT_TRUE(strip->takeActivePageForDrag());
    // The strip stands for the page taken from it. Docking comes before dragEnded(false), which
    // ends the drag without bringing the page back.
    ASSERT_TRUE(f.workspace->dock(strip, f.document.get(), DockBottom));
    strip->dragEnded(false);
    EXPECT_EQ(window->windows().size(), 1);
    EXPECT_EQ(window->windows().active()->window(), f.rightView);
    // The view was moved, not the window: it is now found in a component other than the one that
    // first held it.
    DockComponent* moved = f.workspace->findComponentOfWindow(f.leftView);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, f.left.get());
    EXPECT_EQ(moved->dockSide(), DockBottom);
    ASSERT_TRUE(runLoopUntil([&] { return !strip->IsShown() && f.leftView->IsShownOnScreen(); }))
        << "one view left: no tabs";
    EXPECT_GT(f.leftView->GetScreenRect().y, f.page->GetScreenRect().GetBottom());
}

// A window docked into a host far too small for it must not keep the squeezed width as its own.
// The best width of 200 has to come back when there is room.
TEST(WorkspaceDockArea, AWindowDockedWhileTheHostIsTinyTakesItsBestWidthOnceTheHostGrows) {
    testing_support::TestFrame frame("tiny host", wxSize(800, 500));
    ASSERT_TRUE(testing_support::waitUntilPlaced(frame.frame, wxSize(800, 500)));
    // The area alone in the frame, sized by hand: a frame whose manager has
    // not yet given it its size.
    frame.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    auto* workspace = new WorkspaceDockArea(frame.frame);
    // Twelve pixels cannot hold a window of 200, so the first layout has to squeeze it.
    workspace->SetSize(wxSize(12, 30));
    wxPanel* page = makeView(workspace, *wxWHITE);
    RefCountedGuardedPtr<DockComponent> document(new DockDocument(page));
    workspace->setContent(document);
    wxPanel* view = makeView(workspace, *wxRED);
    RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String("Left"), gui::wx::Icon(), 0));
    docked->activeInfo()->bestWidth = 200;
    docked->updateSizeHints();
    ASSERT_TRUE(workspace->dockComponent(docked.get(), DockLeft, document.get()));
    workspace->applyGeometry();
    ASSERT_TRUE(runLoopUntil([&] { return !workspace->isLayoutUpdateQueued(); }));
    const int tinyWidth = view->GetSize().x;

    workspace->SetSize(wxSize(800, 500));
    // The layout queue may still be empty just after SetSize, so the page's width is awaited too.
    // Past 300 pixels it can only come from the grown host.
    ASSERT_TRUE(runLoopUntil([&] { return !workspace->isLayoutUpdateQueued() && page->GetSize().x > 300; }));
    EXPECT_EQ(docked->panel()->GetSize().x, 200) << "docked at " << tinyWidth << " px wide";
}

}  // namespace
}  // namespace vorn
