// Docking drags with the real mouse: a caption dragged over the document
// shows the area's sites and the document's, and the Left area site docks
// the window left of everything; Escape or a lost capture puts everything
// back; a side drop with floating switched on gives the window a frame of
// its own, whose closing closes it; a floating window docks back and is read
// back in its frame; a tab dragged out becomes a window of its own; in a
// placed area only the component under the pointer offers sites and a tab's
// page lands where it was released; and the target search looks through the
// drag frame.
#include "app/gui/docking/DockDrop.h"
#include "app/gui/docking/DockLayoutArchive.h"
#include "app/gui/docking/DockSplitter.h"
#include "app/gui/docking/DockTabStrip.h"
#include "app/gui/docking/DockedWindowPanel.h"
#include "app/gui/docking/FloatFrame.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/docking/tests/WorkspaceFixture.h"
#include "framework/core/ArchiveXml.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"

#include <gtest/gtest.h>

#include <wx/toplevel.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

namespace vorn {
namespace {

using docking_test::moveTo;
using docking_test::panelRect;
using docking_test::screenCentre;
using docking_test::WorkspaceFixture;
using gui::wx::DragEventHandler;
using testing_support::runLoopUntil;

// Drives real docking drags through simulated mouse input and checks the component tree, the
// windows on screen and the drag's helper windows after each step. A test presses on a caption or
// tab, waits until the DragEventHandler has its area as handler, moves past the start threshold so
// that a drop controller appears, then hovers a site and releases. Input and window changes arrive
// through the event loop, so most steps wait with runLoopUntil before they check. The drag handler
// and the current drag frame are shared by the whole process, so each drag must have ended before
// the next begins.
int liveTopLevels(const char* name) {
    int count = 0;
    for (wxWindow* window : wxTopLevelWindows)
        if (window->GetName() == name && !window->IsBeingDeleted() && window->IsShown()) ++count;
    return count;
}

// The handler is set from the mouse press on, so this is true even before the pointer has moved
// far enough for a drop controller to exist.
bool dragRunning() { return DragEventHandler::instance().handler() != nullptr; }

// Presses at the point and moves on by a few pixels, past the start delay
// (moved forward on the tracker's clock) and the drag distance, so that the
// docking drag starts.
void pressAndStartDrag(wxUIActionSimulator& input, WorkspaceFixture& f, const wxPoint& press) {
    moveTo(input, press);
    input.MouseDown();
    // The press must have reached the handler before its clock is moved on, or the added time
    // would not count for this press. The clock then stands 50 ms past the delay, and the move
    // goes 4 pixels past the drag distance. A drop controller on the workspace is the sign that
    // the docking drag itself has begun.
    ASSERT_TRUE(runLoopUntil([&] { return DragEventHandler::instance().handler() == f.workspace; }));
    DragEventHandler::instance().addElapsedForTest(DragEventHandler::kStartDelayMs + 50);
    const wxPoint past = press + wxPoint(DragEventHandler::dragDistance().x + 4, 0);
    moveTo(input, past);
    ASSERT_TRUE(runLoopUntil([&] { return f.workspace->dropController() != nullptr; }));
}

void startCaptionDrag(wxUIActionSimulator& input, WorkspaceFixture& f, DockedWindow* window) {
    DockCaption* caption = window->caption();
    // Twelve pixels from the left at half height hits the caption's bare part, as its buttons
    // stand at the right end.
    pressAndStartDrag(input, f, caption->ClientToScreen(wxPoint(12, caption->GetSize().y / 2)));
}

// Moves the pointer and waits until the drag has followed it.
void dragTo(wxUIActionSimulator& input, const wxPoint& point) {
    moveTo(input, point);
    // The drag frame stands one pixel up and left of the pointer, so a pointer at (300, 200) means
    // a frame at (299, 199). This wait needs a drag frame. A drag that moves the docked window
    // itself has none and must wait for something else.
    ASSERT_TRUE(runLoopUntil([&] {
        wxWindow* frame = currentDragFrame();
        return frame && frame->GetScreenPosition() == point - wxPoint(1, 1);
    }));
}

// The list holds weak references, so an entry whose window has gone is skipped. Both target and
// position must match, because the area and a component can each offer a site for the same side.
// The result is null when there is none, and it may dangle once the sites are rebuilt.
DockSite* siteOf(DockDropController* controller, DockComponent* target, int position) {
    for (const wxWeakRef<DockSite>& site : controller->sites())
        if (DockSite* s = site.get(); s && s->target() == target && s->position() == position) return s;
    return nullptr;
}

void release(wxUIActionSimulator& input) {
    input.MouseUp();
    // The simulated release is handled later by the event loop. Without this wait a test would
    // look at the tree before the drop has been carried out.
    ASSERT_TRUE(runLoopUntil([] { return !dragRunning(); }));
}

void expectNoDragWindows() {
    // Top-level windows may linger for a while after the drag has ended, so their going is waited
    // for. Windows already marked for deletion or hidden do not count.
    EXPECT_TRUE(runLoopUntil([] {
        return liveTopLevels("DragFrame") == 0 && liveTopLevels("DockSite") == 0 && liveTopLevels("DockHintFrame") == 0;
    })) << "drag frame, sites and hint are gone";
    EXPECT_EQ(currentDragFrame(), nullptr);
}

TEST(DockDrag, CaptionDraggedToTheLeftAreaSiteDocksLeftOfEverything) {
    WorkspaceFixture f;
    wxUIActionSimulator input;
    DockedWindow* right = f.right->asDockedWindow();
    // Holding a reference keeps the old content alive while the drop rebuilds the tree, so that it
    // can be compared by address afterwards.
    RefCountedGuardedPtr<DockComponent> formerContent(f.workspace->content());
    startCaptionDrag(input, f, right);
    EXPECT_EQ(right->state(), DockState::Dragging);
    ASSERT_TRUE(runLoopUntil([&] { return !f.rightView->IsShownOnScreen(); })) << "the window left the layout";
    ASSERT_NE(currentDragFrame(), nullptr);
    EXPECT_TRUE(currentDragFrame()->IsShown());

    // Over the document: the area's four sites and the document's four sides.
    DockDropController* controller = f.workspace->dropController();
    const wxPoint overPage = f.page->GetScreenRect().GetPosition() + wxPoint(60, 60);
    dragTo(input, overPage);
    ASSERT_EQ(controller->siteTarget(), f.document.get());
    const int scale = gui::wx::dpiScalePercent(f.workspace);
    // The expected places are computed from the normal image of each side at the workspace's own
    // scale, so the test holds on displays of differing density. The size of the Inside image is
    // passed separately, although the area shows no such site here.
    const auto sizeOf = [scale](int position) {
        return gui::wx::findThemedPng(String(dockSiteImageNames(position).normal)).bitmap(scale).GetSize();
    };
    const auto areaPlaces = areaSitePlaces(f.workspace->screenRect(), scale, sizeOf(DockInside), sizeOf);
    int areaSites = 0, documentSites = 0;
    // The two groups are told apart by their target: sites of the whole area point to the
    // workspace, the others to the document. Each site is waited for, as it may be listed before
    // it is visible on screen.
    for (const wxWeakRef<DockSite>& site : controller->sites()) {
        ASSERT_TRUE(site);
        ASSERT_TRUE(runLoopUntil([&] { return site->IsShownOnScreen(); }));
        if (site->target() == f.workspace) ++areaSites;
        if (site->target() == f.document.get()) ++documentSites;
        EXPECT_NE(site->position(), DockInside) << "the document takes no drop inside";
    }
    EXPECT_EQ(areaSites, 4);
    EXPECT_EQ(documentSites, 4);
    for (const DockSitePlace& place : areaPlaces) {
        DockSite* site = siteOf(controller, f.workspace, place.position);
        ASSERT_NE(site, nullptr) << place.position;
        EXPECT_EQ(site->GetScreenPosition(), place.at) << place.position;
    }
    EXPECT_EQ(controller->hintTarget(), nullptr) << "no drop over a full node";
    EXPECT_FALSE(controller->hint()->IsShown());

    // Moving within the document makes no sites again.
    const int builds = controller->siteBuilds();
    dragTo(input, overPage + wxPoint(40, 30));
    EXPECT_EQ(controller->siteBuilds(), builds);

    // On the area's Left site: the site lights up and the hint covers the
    // left part of the whole area.
    DockSite* leftSite = siteOf(controller, f.workspace, DockLeft);
    ASSERT_NE(leftSite, nullptr);
    dragTo(input, screenCentre(leftSite, wxRect(leftSite->GetClientSize())));
    EXPECT_EQ(controller->hoveredSite(), leftSite);
    EXPECT_TRUE(leftSite->highlighted());
    EXPECT_EQ(controller->hintTarget(), f.workspace);
    EXPECT_EQ(controller->hintPosition(), DockLeft);
    const wxRect areaOnScreen = f.workspace->screenRect();
    // The prediction is in the area's coordinates and is turned into screen coordinates to match
    // the hint window. A drop on the area's Left site takes a strip of full height that starts at
    // the area's left edge, so x and height equal the area's and the width is smaller.
    const wxRect predicted = f.workspace->componentToScreen(
        predictDropRect(f.workspace, DockLeft, right->layout(), DragEventHandler::instance().info()));
    ASSERT_TRUE(runLoopUntil([&] { return controller->hint()->IsShownOnScreen(); }));
    EXPECT_EQ(controller->hint()->GetScreenRect(), predicted);
    EXPECT_EQ(predicted.x, areaOnScreen.x);
    EXPECT_EQ(predicted.height, areaOnScreen.height);
    EXPECT_LT(predicted.width, areaOnScreen.width);
    wxImage shot;
    // The condition accepts any image: the picture is only saved for looking at and decides
    // nothing.
    docking_test::waitForScreen(
        f.frame.frame, [&](const wxImage&) { return true; }, shot);
    docking_test::saveShot(shot, "docking_drag_sites.png");

    release(input);
    expectNoDragWindows();
    // The drop wraps the old content instead of changing it: a new splitter becomes the root, with
    // the dropped window as its first child and the former root, still the same object, as its
    // second.
    auto* root = dynamic_cast<DockSplitter*>(f.workspace->content());
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, formerContent.get());
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->childAt(0), f.right.get()) << "the window stands first";
    EXPECT_EQ(root->childAt(1), formerContent.get()) << "the former content beside it";
    EXPECT_EQ(root->orientation(), 2) << "side by side";
    EXPECT_EQ(right->state(), DockState::Docked);
    EXPECT_EQ(panelRect(right).x, f.workspace->layoutRect().x);
    // The views must stand in the order right, left, page on screen. The tree is rebuilt at once,
    // but the windows are placed as the event loop runs.
    ASSERT_TRUE(runLoopUntil([&] {
        return f.rightView->IsShownOnScreen() &&
               f.rightView->GetScreenRect().GetRight() < f.leftView->GetScreenRect().x &&
               f.leftView->GetScreenRect().GetRight() < f.page->GetScreenRect().x;
    })) << "left of the former left window";
}

TEST(DockDrag, EscapeOrALostCaptureMidwayLeavesTheTreeAsItWas) {
    // Simulated keys reach no window while the drag holds the mouse: Escape
    // comes as the toolkit hands it to the top window.
    const std::pair<const char*, std::function<void(wxWindow*)>> cancels[] = {
        {"Escape",
         [](wxWindow* top) {
             wxKeyEvent escape(wxEVT_CHAR_HOOK);
             escape.m_keyCode = WXK_ESCAPE;
             top->GetEventHandler()->ProcessEvent(escape);
         }},
        {"lost capture",
         [](wxWindow* top) {
             wxMouseCaptureLostEvent lost(top->GetId());
             lost.SetEventObject(top);
             top->GetEventHandler()->ProcessEvent(lost);
         }},
    };
    for (const auto& [name, cancel] : cancels) {
        SCOPED_TRACE(name);
        // Each way of cancelling gets a fresh fixture, so the second case does not depend on how
        // well the first one restored the layout.
        WorkspaceFixture f;
        wxUIActionSimulator input;
        DockedWindow* left = f.left->asDockedWindow();
        DockComponent* parent = left->parent();
        const wxRect where = f.leftView->GetScreenRect();
        // This is a copy of the record, not a reference, so it still holds the old size and
        // position after the drag has taken the window out and put it back.
        const DockLayoutRecord before = left->layout();
        startCaptionDrag(input, f, left);
        DockDropController* controller = f.workspace->dropController();
        dragTo(input, f.page->GetScreenRect().GetPosition() + wxPoint(60, 60));
        DockSite* bottom = siteOf(controller, f.document.get(), DockBottom);
        ASSERT_NE(bottom, nullptr);
        // The drag is cancelled at its fullest, with a site hovered and the hint showing. A
        // release at this moment would dock the window, so the cancel has something to undo.
        dragTo(input, screenCentre(bottom, wxRect(bottom->GetClientSize())));
        ASSERT_EQ(controller->hintTarget(), f.document.get());
        ASSERT_TRUE(runLoopUntil([&] { return controller->hint()->IsShownOnScreen(); }));

        cancel(f.frame.frame);
        ASSERT_TRUE(runLoopUntil([] { return !dragRunning(); }));
        // The simulated button is still down after the cancel. It is let go once the drag has
        // ended, so that this release cannot count as a drop and the next case starts with the
        // button up.
        input.MouseUp();
        expectNoDragWindows();
        EXPECT_EQ(f.workspace->dropController(), nullptr);
        EXPECT_EQ(left->state(), DockState::Docked);
        EXPECT_EQ(left->parent(), parent);
        EXPECT_EQ(f.workspace->findComponentOfWindow(f.leftView), f.left.get());
        EXPECT_EQ(left->layout().horz.size, before.horz.size);
        EXPECT_EQ(left->layout().horz.position, before.horz.position);
        ASSERT_TRUE(runLoopUntil([&] { return f.leftView->IsShownOnScreen() && f.leftView->GetScreenRect() == where; }))
            << "the window is back where it was";
    }
}

TEST(DockDrag, SideDropFloatsTheWindowInAFrameThatClosesIt) {
    WorkspaceFixture f;
    wxUIActionSimulator input;
    // With this switched on, the same gesture that would split the document floats the dragged
    // window instead.
    f.workspace->setSideDropFloats();
    DockedWindow* left = f.left->asDockedWindow();
    startCaptionDrag(input, f, left);
    DockDropController* controller = f.workspace->dropController();
    dragTo(input, f.page->GetScreenRect().GetPosition() + wxPoint(60, 60));
    DockSite* rightSite = siteOf(controller, f.document.get(), DockRight);
    ASSERT_NE(rightSite, nullptr);
    dragTo(input, screenCentre(rightSite, wxRect(rightSite->GetClientSize())));
    release(input);
    expectNoDragWindows();

    EXPECT_EQ(left->state(), DockState::Floating);
    FloatFrame* frame = left->floatFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), "Left");
    EXPECT_EQ(left->panel()->GetParent(), frame) << "the panel lives in the frame";
    // A floating window has the workspace itself as its parent and is held in the floating list,
    // outside the splitter tree.
    EXPECT_EQ(left->parent(), f.workspace);
    ASSERT_EQ(f.workspace->floatingComponents().size(), 1u);
    EXPECT_EQ(f.workspace->floatingComponents().front().get(), f.left.get());
    ASSERT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen() && f.leftView->IsShownOnScreen(); }));
    EXPECT_FALSE(left->caption()->IsShown()) << "the frame's own title bar replaces the caption";
    // A window manager maps the new frame small for a moment before it
    // takes the size the frame asks for.
    EXPECT_TRUE(runLoopUntil([&] { return frame->GetSize() == gui::wx::scaleSize(f.workspace, 400, 400); }))
        << frame->GetSize().x << "x" << frame->GetSize().y;
    ASSERT_TRUE(testing_support::waitUntilPlaced(f.leftView));
    // The view fills the frame's client area, less the panel's one pixel.
    wxImage shot;
    // The picture covers the frame, so the point 20 pixels inside the view is converted to the
    // frame's coordinates. A red pixel there shows that the view has really been painted in its
    // new frame.
    const wxPoint inside = f.leftView->GetScreenPosition() + wxPoint(20, 20) - frame->GetScreenPosition();
    EXPECT_TRUE(docking_test::waitForScreen(
        frame, [&](const wxImage& image) { return docking_test::pixel(image, inside.x, inside.y) == *wxRED; }, shot));
    docking_test::saveShot(shot, "docking_float_frame.png");
    EXPECT_TRUE(runLoopUntil([&] { return f.page->GetScreenRect().x == f.workspace->screenRect().x; }))
        << "the document took the window's place";

    // The document still splits on a side drop.
    ASSERT_TRUE(f.workspace->dockComponent(f.document.get(), DockBottom, f.right.get()));
    EXPECT_EQ(f.document->state(), DockState::Docked);
    EXPECT_EQ(f.workspace->floatingComponents().size(), 1u);

    // Closing the frame closes the window.
    frame->Close();
    // The window leaves the workspace within the call to Close, while the frame itself goes later,
    // once the event loop has run. That is why the first two checks do not wait and the last one
    // does.
    EXPECT_EQ(left->parent(), nullptr);
    EXPECT_TRUE(f.workspace->floatingComponents().empty());
    EXPECT_TRUE(runLoopUntil([&] { return liveTopLevels("FloatFrame") == 0; }));
}

// Floats the left window as a side drop with floating switched on does.
void floatLeft(WorkspaceFixture& f) {
    // The empty replacement takes the window out of its splitter, and the fixture's own reference
    // keeps it alive meanwhile. Parent and area are set before the state, so the window already
    // belongs to the workspace when it turns to floating. The geometry is applied last, so the
    // remaining components can fill the gap.
    f.left->parent()->replaceChild(f.left, RefCountedGuardedPtr<DockComponent>());
    f.left->setParent(f.workspace);
    f.left->setArea(f.workspace);
    f.left->setState(DockState::Floating);
    f.workspace->addFloating(f.left);
    f.workspace->dispose();
    f.workspace->applyGeometry();
}

TEST(DockDrag, FloatingWindowDocksBackIntoTheTree) {
    WorkspaceFixture f;
    DockedWindow* left = f.left->asDockedWindow();
    floatLeft(f);
    FloatFrame* frame = left->floatFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen() && f.leftView->IsShownOnScreen(); }));

    // Sized as the automation server sizes windows: the frame takes it.
    left->panel()->setOwnerSize(wxSize(260, 190));
    EXPECT_TRUE(runLoopUntil([&] { return frame->GetSize() == wxSize(260, 190); }));

    // Docked back beside the document: home in the workspace, no frame.
    ASSERT_TRUE(f.workspace->dockComponent(f.left.get(), DockLeft, f.document.get()));
    EXPECT_EQ(left->state(), DockState::Docked);
    EXPECT_EQ(left->floatFrame(), nullptr);
    EXPECT_EQ(left->panel()->GetParent(), f.workspace);
    EXPECT_TRUE(f.workspace->floatingComponents().empty());
    EXPECT_TRUE(runLoopUntil([&] { return liveTopLevels("FloatFrame") == 0; }));
    EXPECT_TRUE(left->caption()->IsShown());
    ASSERT_TRUE(runLoopUntil([&] {
        return f.leftView->IsShownOnScreen() && f.leftView->GetScreenRect().GetRight() < f.page->GetScreenRect().x;
    }));
}

TEST(DockDrag, AFloatingWindowIsReadBackInItsFrameWhereItWas) {
    WorkspaceFixture f;
    floatLeft(f);
    FloatFrame* frame = f.left->asDockedWindow()->floatFrame();
    ASSERT_NE(frame, nullptr);
    const wxRect where(120, 80, 300, 220);
    frame->SetSize(where);
    // A window manager may apply the new rectangle with some delay. The layout is written after
    // the frame really stands there, so that the stored geometry is the one compared later.
    ASSERT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen() && frame->GetRect() == where; }));
    f.leftView->SetName("floatingView");
    // The view layer's archiver stands in: it names the window.
    installDockWindowArchiver([](Archive& ar, wxWindow*& window) {
        ArchiveElement element(ar, L"window");
        if (!element) return false;
        String name = window ? String(window->GetName()) : String();
        archiveStringAttribute(ar, L"name", name);
        if (ar.isLoading()) window = wxWindow::FindWindowByName(name);
        return true;
    });
    ArchiveXml writer(Archive::Save);
    {
        ArchiveElement root(writer, L"layout");
        // The serializer takes the pointer by reference because loading fills it in, so a separate
        // variable is passed for saving too.
        RefCountedGuardedPtr<DockComponent> written = f.left;
        ASSERT_TRUE(serializeComponentElement(writer, written, f.workspace, f.workspace));
    }
    String xml;
    writer.toString(xml, false);
    EXPECT_NE(xml.find("float_geometry"), String::npos) << xml;

    ArchiveXml reader(Archive::Load);
    reader.fromString(xml);
    // Declared outside the block, so the component that was read stays alive after the root
    // element is closed.
    RefCountedGuardedPtr<DockComponent> read;
    {
        ArchiveElement root(reader, L"layout");
        ASSERT_TRUE(serializeComponentElement(reader, read, f.workspace, f.workspace));
    }
    installDockWindowArchiver({});
    ASSERT_NE(read.get(), nullptr);
    DockedWindow* again = read->asDockedWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->state(), DockState::Floating);
    FloatFrame* readFrame = again->floatFrame();
    ASSERT_NE(readFrame, nullptr);
    // The original window still exists with its own frame, so reading must have made a second
    // frame. The view moves over: it is found by name and ends up inside the new one.
    EXPECT_NE(readFrame, frame);
    EXPECT_EQ(again->panel()->GetParent(), readFrame);
    EXPECT_TRUE(runLoopUntil([&] { return readFrame->GetRect() == where; })) << "the geometry written";
    ASSERT_TRUE(runLoopUntil([&] { return f.leftView->IsShownOnScreen(); }));
    EXPECT_TRUE(readFrame->IsDescendant(f.leftView));
}

TEST(DockDrag, AFloatingWindowMovedToAnotherAreaFloatsOverThatAreasWindow) {
    WorkspaceFixture f;
    floatLeft(f);
    DockedWindow* left = f.left->asDockedWindow();
    FloatFrame* before = left->floatFrame();
    ASSERT_NE(before, nullptr);
    auto* other = new docking_test::HostPanel(f.frame.frame, DockArea::Workspace, wxRect(0, 0, 200, 100));
    // Changing the area of a floating window puts its panel into a frame whose parent is the new
    // area's window. The wait below for exactly one frame shows that the former one does not stay
    // behind.
    left->setArea(other->area);
    FloatFrame* after = left->floatFrame();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetParent(), other);
    EXPECT_EQ(left->panel()->GetParent(), after);
    EXPECT_TRUE(runLoopUntil([&] { return liveTopLevels("FloatFrame") == 1 && f.leftView->IsShownOnScreen(); }));
    // Home again before the other area goes.
    left->setArea(f.workspace);
    EXPECT_EQ(left->floatFrame()->GetParent(), f.workspace);
}

TEST(DockDrag, TabDraggedOutBecomesAWindowOfItsOwn) {
    WorkspaceFixture f;
    wxUIActionSimulator input;
    // Docking inside stacks both views in the left window, whose strip then has two tabs. The
    // first tab belongs to the left view.
    ASSERT_TRUE(f.workspace->dockComponent(f.right.get(), DockInside, f.left.get()));
    f.workspace->dispose();
    f.workspace->applyGeometry();
    DockedWindow* window = f.left->asDockedWindow();
    DockTabStrip* strip = window->tabStrip();
    ASSERT_TRUE(runLoopUntil([&] { return strip->IsShownOnScreen() && strip->tabRects().size() == 2; }));
    const wxRect first = strip->tabRects()[0];

    // A press on the first tab brings it forward and drags it.
    pressAndStartDrag(input, f, screenCentre(strip, first));
    // During the drag the page is held by the strip as its dragged page, and the window shows the
    // page that is left. The window itself stays docked, as only one of its pages is on the move.
    EXPECT_EQ(strip->draggedPage()->window(), f.leftView);
    EXPECT_EQ(window->windows().active()->window(), f.rightView) << "the other page stands in";
    DockDropController* controller = f.workspace->dropController();
    dragTo(input, f.page->GetScreenRect().GetPosition() + wxPoint(60, 60));
    DockSite* bottom = siteOf(controller, f.document.get(), DockBottom);
    ASSERT_NE(bottom, nullptr);
    dragTo(input, screenCentre(bottom, wxRect(bottom->GetClientSize())));
    EXPECT_EQ(controller->hintTarget(), f.document.get());
    release(input);
    expectNoDragWindows();

    // The drop settles the dragged page: the old window keeps one page, and the view is now found
    // in a different component below the document.
    EXPECT_EQ(window->windows().size(), 1);
    EXPECT_EQ(strip->draggedPage(), nullptr);
    DockComponent* moved = f.workspace->findComponentOfWindow(f.leftView);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, f.left.get());
    EXPECT_EQ(moved->dockSide(), DockBottom);
    ASSERT_TRUE(runLoopUntil([&] { return f.leftView->IsShownOnScreen(); }));
    EXPECT_GT(f.leftView->GetScreenRect().y, f.page->GetScreenRect().GetBottom());
}

TEST(DockDrag, InAPlacedAreaOnlyTheComponentUnderThePointerOffersSites) {
    testing_support::TestFrame frame("placed drag", wxSize(700, 450));
    // The application's top window is set by hand because this test uses no WorkspaceFixture. It
    // is cleared again at the end, while the frame still exists, so the application does not keep
    // a pointer to a destroyed window.
    wxTheApp->SetTopWindow(frame.frame);
    auto* window = new PlacedDockAreaWindow(frame.frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    frame.frame->SetSizer(sizer);
    frame.frame->Layout();
    PlacedDockArea* area = window->area();
    wxPanel* movedView = docking_test::makeView(window, *wxRED);
    wxPanel* standingView = docking_test::makeView(window, *wxBLUE);
    RefCountedGuardedPtr<DockedWindow> moved(docking_test::dockView(movedView, "Moved"));
    RefCountedGuardedPtr<DockedWindow> standing(docking_test::dockView(standingView, "Standing"));
    // The two windows stand apart and leave bare canvas around them. The second ends at y = 120 +
    // 220 - 1 = 339, so the point (250, 400) used below is over neither.
    for (const auto& [docked, rect] : {std::pair{moved, wxRect(20, 20, 160, 120)}, {standing, wxRect(330, 120, 260, 220)}}) {
        ASSERT_TRUE(area->dockComponent(docked.get(), DockInside, nullptr));
        docked->setGeometry(rect.x, rect.y, rect.width, rect.height, 3);
    }
    area->applyGeometry();
    ASSERT_TRUE(runLoopUntil([&] { return movedView->IsShownOnScreen() && standingView->IsShownOnScreen(); }));

    wxUIActionSimulator input;
    DockCaption* caption = moved->caption();
    const wxPoint press = caption->ClientToScreen(wxPoint(12, caption->GetSize().y / 2));
    moveTo(input, press);
    input.MouseDown();
    // The steps are those of pressAndStartDrag, but the handler and the drop controller to wait
    // for are this area's and not a workspace's.
    ASSERT_TRUE(runLoopUntil([&] { return DragEventHandler::instance().handler() == area; }));
    DragEventHandler::instance().addElapsedForTest(DragEventHandler::kStartDelayMs + 50);
    const wxPoint past = press + wxPoint(DragEventHandler::dragDistance().x + 4, 0);
    moveTo(input, past);
    ASSERT_TRUE(runLoopUntil([&] { return area->dropController() != nullptr; }));
    DockDropController* controller = area->dropController();
    EXPECT_EQ(currentDragFrame(), nullptr) << "the window itself follows the pointer";
    EXPECT_TRUE(controller->sites().empty()) << "no sites of the area itself";

    // Over the standing window: its Inside site only (the plain view takes
    // no insertion); the moved window follows the pointer meanwhile.
    const wxPoint overStanding = standingView->GetScreenRect().GetPosition() + wxPoint(30, 40);
    moveTo(input, overStanding);
    // There is no drag frame to follow here, so the wait is for the controller to take the window
    // under the pointer as its target. The pointer is near the view's corner and not on the site,
    // hence no hint target yet.
    ASSERT_TRUE(runLoopUntil([&] { return controller->siteTarget() == standing.get(); }));
    ASSERT_EQ(controller->sites().size(), 1u);
    DockSite* inside = controller->sites().front().get();
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->position(), DockInside);
    EXPECT_EQ(inside->target(), standing.get());
    EXPECT_EQ(controller->hintTarget(), nullptr);

    // Over the empty canvas: no sites and never the area as the target.
    const wxPoint overCanvas = window->ClientToScreen(wxPoint(250, 400));
    moveTo(input, overCanvas);
    ASSERT_TRUE(runLoopUntil([&] { return controller->siteTarget() == nullptr; }));
    EXPECT_TRUE(controller->sites().empty());
    EXPECT_EQ(controller->hintTarget(), nullptr);

    // Back on the standing window and onto its Inside site: the hint covers
    // it, and the release stacks both views there.
    moveTo(input, overStanding);
    // The sites were removed over the canvas and are built again here, so the earlier pointer is
    // stale and is fetched anew. The check also makes sure that the weak reference still has a
    // window.
    ASSERT_TRUE(runLoopUntil([&] { return !controller->sites().empty() && controller->sites().front(); }));
    inside = controller->sites().front().get();
    moveTo(input, screenCentre(inside, wxRect(inside->GetClientSize())));
    ASSERT_TRUE(runLoopUntil([&] { return controller->hintTarget() == standing.get(); }));
    EXPECT_EQ(controller->hintPosition(), DockInside);
    ASSERT_TRUE(runLoopUntil([&] { return controller->hint()->IsShownOnScreen(); }));
    // A drop inside splits nothing, so the hint takes the whole rectangle of the standing window,
    // converted from the area's coordinates to the screen.
    EXPECT_EQ(controller->hint()->GetScreenRect(), area->componentToScreen(dockComponentRect(standing.get())));
    release(input);
    expectNoDragWindows();
    EXPECT_EQ(area->dropController(), nullptr);
    // The moved window's view becomes a second page of the standing one. The emptied window is
    // still referenced here, so its missing parent can be checked.
    EXPECT_EQ(standing->windows().size(), 2);
    EXPECT_EQ(area->findComponentOfWindow(movedView), standing.get());
    EXPECT_EQ(moved->parent(), nullptr) << "the emptied window left the area";
    wxTheApp->SetTopWindow(nullptr);
}

TEST(DockDrag, InAPlacedAreaATabsPageLandsWhereItsFrameWasReleased) {
    testing_support::TestFrame frame("placed tab drag", wxSize(700, 450));
    wxTheApp->SetTopWindow(frame.frame);
    auto* window = new PlacedDockAreaWindow(frame.frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    frame.frame->SetSizer(sizer);
    frame.frame->Layout();
    PlacedDockArea* area = window->area();
    wxPanel* firstView = docking_test::makeView(window, *wxRED);
    wxPanel* secondView = docking_test::makeView(window, *wxBLUE);
    RefCountedGuardedPtr<DockedWindow> docked(docking_test::dockView(firstView, "First"));
    RefCountedGuardedPtr<DockedWindow> second(docking_test::dockView(secondView, "Second"));
    ASSERT_TRUE(area->dockComponent(docked.get(), DockInside, nullptr));
    docked->setGeometry(20, 20, 260, 180, 3);
    ASSERT_TRUE(area->dockComponent(second.get(), DockInside, docked.get()));
    area->dispose();
    area->applyGeometry();
    DockTabStrip* strip = docked->tabStrip();
    ASSERT_TRUE(runLoopUntil([&] { return strip->IsShownOnScreen() && strip->tabRects().size() == 2; }));

    wxUIActionSimulator input;
    const wxPoint press = screenCentre(strip, strip->tabRects()[0]);
    moveTo(input, press);
    input.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return DragEventHandler::instance().handler() == area; }));
    DragEventHandler::instance().addElapsedForTest(DragEventHandler::kStartDelayMs + 50);
    moveTo(input, press + wxPoint(DragEventHandler::dragDistance().x + 4, 0));
    // Unlike a drag by the caption, a tab drag in a placed area does have a drag frame: the window
    // keeps its place and one page leaves it.
    ASSERT_TRUE(runLoopUntil([&] { return area->dropController() != nullptr && currentDragFrame(); }));
    EXPECT_EQ(strip->draggedPage()->window(), firstView);
    const wxPoint end = window->ClientToScreen(wxPoint(400, 300));
    moveTo(input, end);
    ASSERT_TRUE(runLoopUntil([&] { return currentDragFrame()->GetScreenPosition() == end - wxPoint(1, 1); }));
    // The insertion point is the drag frame's corner in canvas coordinates, one pixel up and left
    // of the pointer: (400, 300) becomes (399, 299). The docked window ends at x = 20 + 260 - 1 =
    // 279, so the release is over bare canvas and the page gets a window of its own with its
    // corner there.
    EXPECT_EQ(area->insertionPoint(), wxPoint(399, 299));
    release(input);
    expectNoDragWindows();

    EXPECT_EQ(docked->windows().size(), 1);
    DockComponent* landed = area->findComponentOfWindow(firstView);
    ASSERT_NE(landed, nullptr);
    EXPECT_NE(landed, docked.get());
    EXPECT_EQ(dockComponentRect(landed).GetPosition(), wxPoint(399, 299));
    ASSERT_TRUE(runLoopUntil([&] { return firstView->IsShownOnScreen() && secondView->IsShownOnScreen(); }));
    wxTheApp->SetTopWindow(nullptr);
}

TEST(DockDrag, APlacedWindowIsSizedAndPlacedThroughItsPanel) {
    testing_support::TestFrame frame("placed automation", wxSize(600, 400));
    // Placed before the window is docked: the area takes the window's place
    // from its canvas, which a window manager first maps a few pixels wide.
    ASSERT_TRUE(testing_support::waitUntilPlaced(frame.frame, wxSize(600, 400)));
    auto* window = new PlacedDockAreaWindow(frame.frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    frame.frame->SetSizer(sizer);
    frame.frame->Layout();
    PlacedDockArea* area = window->area();
    RefCountedGuardedPtr<DockedWindow> docked(docking_test::dockView(docking_test::makeView(window, *wxRED), "Placed"));
    ASSERT_TRUE(area->dockComponent(docked.get(), DockInside, nullptr));
    docked->setGeometry(20, 30, 150, 100, 3);
    area->applyGeometry();
    DockedWindowPanel* panel = docked->panel();
    ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }));
    const wxRect canvas = area->layoutRect();

    panel->setOwnerSize(wxSize(200, 120));
    EXPECT_EQ(dockComponentRect(docked.get()), wxRect(20, 30, 200, 120));
    // Positions are kept as fractions of the canvas's last pixel index. With x = 20 and width 200
    // the last column is 219, so a canvas 600 wide would give 219 / 599. The width is read from
    // the area because the real canvas need not be as wide as the frame.
    EXPECT_DOUBLE_EQ(docked->layout().horz.frac2, (20 + 200 - 1) / (canvas.width - 1.0));
    EXPECT_EQ(panel->GetSize(), wxSize(200, 120));
    // Moving keeps the size of 200 by 120 set before. The panel's position is compared by way of
    // componentToWindow, as a component's coordinates and those of its window may differ.
    panel->setOwnerPosition(wxPoint(90, 60));
    EXPECT_EQ(dockComponentRect(docked.get()), wxRect(90, 60, 200, 120));
    EXPECT_DOUBLE_EQ(docked->layout().horz.frac1, 90 / (canvas.width - 1.0));
    EXPECT_EQ(panel->GetPosition(), area->componentToWindow(wxRect(90, 60, 1, 1)).GetPosition());
}

TEST(DockDrag, TargetSearchLooksThroughTheDragFrameAndStopsAtTheArea) {
    WorkspaceFixture f;
    const auto centreOf = [](wxWindow* w) { return screenCentre(w, wxRect(w->GetClientSize())); };
    const std::map<wxWindow*, DockComponent*> expected = {
        {f.leftView, f.left.get()}, {f.page, f.document.get()}, {f.rightView, f.right.get()}};
    setCurrentDragFrame(createDragFrame(static_cast<DockArea*>(f.workspace), String("Dragged"), gui::wx::Icon()));
    auto* hint = new DockHintFrame(f.workspace);
    for (const auto& [view, component] : expected) {
        const wxPoint point = centreOf(view);
        moveCurrentDragFrame(point);
        // The hint is centred on the point and the drag frame covers it too, so two top-level
        // windows lie over the view. The search must still return the component beneath them.
        hint->showAt(wxRect(point - wxPoint(30, 30), wxSize(60, 60)));
        ASSERT_TRUE(runLoopUntil([&] { return currentDragFrame()->IsShownOnScreen() && hint->IsShownOnScreen(); }));
        EXPECT_TRUE(currentDragFrame()->GetScreenRect().Contains(point));
        EXPECT_EQ(findDockTarget(f.workspace, point, nullptr), component);
        // With the component excluded, the search goes on to whatever else of the area lies at
        // that point. The test fixes that something is found, not which component it is.
        DockComponent* without = findDockTarget(f.workspace, point, component);
        EXPECT_NE(without, component) << "the excluded component is looked through";
        EXPECT_NE(without, nullptr);
    }
    EXPECT_EQ(findDockTarget(f.workspace, f.frame.frame->GetScreenRect().GetBottomRight() + wxPoint(20, 20), nullptr),
              nullptr)
        << "outside the area";
    hint->Destroy();
    destroyCurrentDragFrame();
    EXPECT_EQ(currentDragFrame(), nullptr);
    // A site of no known position fails before it makes a window.
    const size_t before = wxTopLevelWindows.size();
    // The count of top-level windows is compared because a window made before the failure would
    // still be registered there. Equal counts show that the position is looked up first.
    EXPECT_THROW(new DockSite(f.workspace, f.document.get(), DockInsert + 1), std::out_of_range);
    EXPECT_EQ(wxTopLevelWindows.size(), before);
}

}  // namespace
}  // namespace vorn
