// The audit view on a real window under Xvfb, driven with the toolkit's
// input simulator: band selection, wiring an output to an input, a wiring
// drag taken back with Escape, presses on a locked layout, the module bar's
// Back and Forward, the operator's create dialog, and what is repainted.

#include "app/gui/audit/AuditDialogs.h"
#include "app/gui/audit/AuditModuleBar.h"
#include "app/gui/audit/AuditNodes.h"
#include "app/gui/audit/AuditView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/settings/ColourSettings.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/ColourGroups.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;
using testing_support::ScreenPixels;
using testing_support::TestFrame;

// A view filling a shown frame, with the program's colour preferences.
struct ViewWorld {
    // A constructor cannot use the ASSERT macros, so a failed start is kept in painted, and the
    // tests check it before they touch the view.
    ViewWorld() : frame("audit view", wxSize(600, 450)) {
        // The view is made by its registered name, so these tests also depend on the class being
        // registered. The frame is its parent and destroys it, which is why view is a plain
        // pointer that must not be deleted here.
        wxWindow* made = ViewRegistry::instance().create(String("AuditView"), static_cast<wxWindow*>(frame.frame));
        view = dynamic_cast<AuditView*>(made);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        // Three things must hold before input is simulated: the viewport is on screen, it was
        // drawn at least once, and layout has given it more than 100 pixels of width. Focus is
        // asked for last, as a hidden window could not take it and the key tests need it.
        painted = runLoopUntil([this] {
            return view->viewport()->IsShownOnScreen() && view->renderCount() > 0 &&
                   view->viewport()->GetSize().x > 100;
        }) && testing_support::focusAndWait(view->viewport());
    }
    ~ViewWorld() {
        // The drag handler is one object for the whole process. A test that fails in the middle of
        // a drag would leave it pointing at this view, so the drag is finished here, while the
        // frame and the view still exist.
        if (gui::wx::DragEventHandler::instance().handler() == view)
            gui::wx::DragEventHandler::instance().finishDrag(true);
    }
    // This is the graph on show, which changes when a module is opened. Use rootGraph() where the
    // top graph is meant.
    AuditGraph& graph() { return *view->shownGraph(); }
    AuditNodeOperator& addOperator(int x, int y) {
        // The graph takes ownership of the node and hands back a reference, which stays usable as
        // long as the node is in the graph. The cast holds because the object was made as an
        // operator on this same line.
        auto& node = static_cast<AuditNodeOperator&>(graph().addNode(std::make_unique<AuditNodeOperator>()));
        node.setPositionPx(x, y);
        // The tests rely on this order: junctions()[0] is the input and junctions()[1] the output.
        node.addJunction(AuditJunction::Input, String(L"a"));
        node.addJunction(AuditJunction::Output, String(L"out"));
        return node;
    }
    // Waits until the buffer was drawn again (layouts are current then).
    bool repainted() {
        // The count is read before the refresh is asked for, so a draw that follows at once still
        // counts as new.
        const int before = view->renderCount();
        view->refresh();
        return runLoopUntil([&] { return view->renderCount() > before; });
    }
    wxPoint screenOf(int gx, int gy) const {
        // Graph points move against the window as the view scrolls: with an offset of 40,0 the
        // graph point 300,60 lies at 260,60 in the viewport. A screen point worked out before a
        // scroll is stale after it.
        const wxPoint offset = view->scrollOffset();
        return view->viewport()->ClientToScreen(wxPoint(gx - offset.x, gy - offset.y));
    }
    wxPoint screenOf(const AuditJunction& junction) const {
        const auto [x, y] = junction.positionPx();
        return screenOf(x, y);
    }
    // The handler also serves other windows, so a drag counts only when this view is the one that
    // handles it.
    bool dragging() const { return gui::wx::DragEventHandler::instance().handler() == view; }
    // Presses at a, moves to b in steps, waiting for each motion to arrive.
    void pressAndMove(const wxPoint& a, const wxPoint& b) {
        // The press must wait for the pointer to arrive, or it could land where the pointer was
        // before.
        mouse.MouseMove(a);
        runLoopUntil([&] { return wxGetMousePosition() == a; });
        mouse.MouseDown();
        // An ASSERT needs a function that returns void, and it leaves this helper only: the
        // calling test goes on after a failure here.
        ASSERT_TRUE(runLoopUntil([&] { return dragging(); })) << "the press starts a drag";
        for (int step = 1; step <= 4; ++step) {
            // Multiplying before dividing makes the fourth step land exactly on b. From x 20 to x
            // 200 the steps are 65, 110, 155 and 200.
            const wxPoint p = a + (b - a) * step / 4;
            mouse.MouseMove(p);
            runLoopUntil([&] { return wxGetMousePosition() == p; });
        }
        // The pointer being at b does not mean that the program has handled the motion, so this
        // waits for the drag handler itself to have seen b.
        runLoopUntil([&] { return gui::wx::DragEventHandler::instance().info().position == b; });
    }
    void release() {
        mouse.MouseUp();
        // What a drop does is complete once the view is no longer the handler, so tests can check
        // the graph straight after this.
        runLoopUntil([&] { return !dragging(); });
    }

    // Declared before the frame because members are destroyed in reverse order: the colours must
    // outlive the window that draws with them.
    ColourSettings colours{false};
    TestFrame frame;
    AuditView* view = nullptr;
    bool painted = false;
    wxUIActionSimulator mouse;
};

TEST(AuditView, TheRegistryMakesAnEmptyViewOfOnePixel) {
    ViewWorld w;
    ASSERT_NE(w.view, nullptr);
    ASSERT_TRUE(w.painted);
    EXPECT_EQ(w.view->GetName(), "AuditView");
    EXPECT_EQ(w.view->viewport()->GetName(), "AuditViewViewport");
    // With no nodes the scrolled area is one pixel by one and not zero.
    EXPECT_EQ(w.view->virtualSize(), wxSize(1, 1));
    // Nothing new: an exposure copies the buffer and draws nothing again.
    const int renders = w.view->renderCount();
    w.view->viewport()->Refresh();
    // Update() paints before it returns, so the count can be compared at once without running the
    // event loop.
    w.view->viewport()->Update();
    EXPECT_EQ(w.view->renderCount(), renders);
}

TEST(AuditView, TheViewportTakesTheFocusAndTheColoursFollowTheUsersScheme) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    auto* viewport = dynamic_cast<AuditViewViewport*>(w.view->viewport());
    ASSERT_NE(viewport, nullptr);
    EXPECT_TRUE(viewport->AcceptsFocus());
    EXPECT_TRUE(viewport->AcceptsFocusFromKeyboard());
    // Every colour follows its user colour.
    for (int id = 0; id < AuditPainter::ColourCount; ++id) {
        // The loop walks the ids from 0 up to ColourCount, so a colour added to the painter is
        // covered without a change here, provided it has a name and a preference to match.
        const String name(AuditColours::name(id));
        EXPECT_EQ(w.view->colourRecord().at(id).text(), String("Preferences/") + name) << name;
    }

    // The background follows a system colour by default: a new value of it
    // (as a scheme switch gives) draws the view again in that colour.
    const ColourRgba red{200, 30, 40, 255};
    const ColourRgba before = w.view->colourRecord().at(AuditPainter::Background).value();
    // If the background were red already, the checks below would pass without any change having
    // taken place.
    ASSERT_NE(before, red);
    const int renders = w.view->renderCount();
    // Setting the override alone tells nobody; the announcement is what makes the colours be read
    // again. The recorded value is new at once, while the drawing needs the event loop.
    setSystemColourOverride(wxSYS_COLOUR_3DLIGHT, red);
    systemGroup().announceChange();
    EXPECT_EQ(w.view->colourRecord().at(AuditPainter::Background).value(), red);
    EXPECT_TRUE(runLoopUntil([&] { return w.view->renderCount() > renders; })) << "drawn anew";
    // The override holds for the whole process, so it has to go before other tests run. The checks
    // since it was set are EXPECTs, so a failed one still reaches this line.
    setSystemColourOverride(wxSYS_COLOUR_3DLIGHT, ColourRgba{0, 0, 0, 0});
    systemGroup().announceChange();
    EXPECT_EQ(w.view->colourRecord().at(AuditPainter::Background).value(), before);
}

TEST(AuditView, ABandDraggedOverANodeSelectsItAndTintsTheArea) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    auto& inside = w.addOperator(60, 60);
    auto& outside = w.addOperator(300, 60);
    // Selected beforehand so that the press on empty space has something to deselect.
    outside.selected = true;
    ASSERT_TRUE(w.repainted());
    // The point 30,160 lies inside the band from 20,20 to 200,200 but left of the node at x 60, so
    // it shows plain background before the drag and the tint during it.
    const wxColour before = ScreenPixels(w.view->viewport()).at(30, 160);
    w.pressAndMove(w.screenOf(20, 20), w.screenOf(200, 200));
    EXPECT_FALSE(outside.selected) << "a press on empty space deselects at once";
    ASSERT_TRUE(runLoopUntil([&] { return inside.selected; }));
    ASSERT_TRUE(runLoopUntil([&] { return ScreenPixels(w.view->viewport()).at(30, 160) != before; }))
        << "the band is drawn over the background";
    w.release();
    EXPECT_TRUE(inside.selected);
    EXPECT_FALSE(outside.selected);
    EXPECT_TRUE(runLoopUntil([&] { return ScreenPixels(w.view->viewport()).at(30, 160) == before; }))
        << "the band goes with the drag";
}

TEST(AuditView, DraggingFromAnOutputOntoAnInputWiresThem) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    auto& a = w.addOperator(40, 60);
    auto& b = w.addOperator(260, 120);
    ASSERT_TRUE(w.repainted());
    // Taken by reference, since the edge is later compared with the addresses of these very
    // junctions.
    AuditJunction& out = *a.junctions()[1];
    AuditJunction& in = *b.junctions()[0];
    w.pressAndMove(w.screenOf(out), w.screenOf(in));
    // During the drag the free end is tied to the graph's mouse node. A drag from an output needs
    // an input at the other end, so the edge hangs on the mouse node's input.
    EXPECT_EQ(w.graph().mouseNode().input().edges().size(), 1u) << "the loose end follows the pointer";
    w.release();
    ASSERT_EQ(w.graph().edges().size(), 1u);
    EXPECT_EQ(w.graph().edges()[0]->from, &out);
    EXPECT_EQ(w.graph().edges()[0]->to, &in);
    // The temporary edge must be gone too, or the next drag would start with a leftover on the
    // mouse node.
    EXPECT_TRUE(w.graph().mouseNode().input().edges().empty());
    // Output onto output connects nothing (started away from the last
    // release, which a press there would double-click).
    w.pressAndMove(w.screenOf(*b.junctions()[1]), w.screenOf(out));
    w.release();
    EXPECT_EQ(w.graph().edges().size(), 1u);
}

TEST(AuditView, AWiringDragTakenBackWithEscapeConnectsNothing) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    auto& a = w.addOperator(40, 60);
    auto& b = w.addOperator(260, 120);
    ASSERT_TRUE(w.repainted());
    w.pressAndMove(w.screenOf(*a.junctions()[1]), w.screenOf(*b.junctions()[0]));
    // The left button is still down here: Escape has to end the drag without a release.
    w.mouse.Char(WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([&] { return !w.dragging(); })) << "Escape ends the drag";
    // The drag is over but the simulated button is not up yet. Left down, it would carry over into
    // the next test's presses.
    w.mouse.MouseUp();
    ASSERT_TRUE(runLoopUntil([] { return !wxGetMouseState().LeftIsDown(); }));
    EXPECT_TRUE(w.graph().edges().empty());
    EXPECT_TRUE(w.graph().mouseNode().input().edges().empty());
}

TEST(AuditView, ALockedLayoutOnlySelectsOnPresses) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    auto& a = w.addOperator(60, 60);
    auto& b = w.addOperator(260, 60);
    w.view->setLocked(true);
    ASSERT_TRUE(w.repainted());
    // These are copies, so they keep the old position and can show at the end that the node did
    // not move.
    const auto [ax, ay] = a.positionPx();
    // A press on a node selects it alone and starts nothing.
    w.mouse.MouseMove(w.screenOf(ax + 30, ay + 40));
    runLoopUntil([&] { return wxGetMousePosition() == w.screenOf(ax + 30, ay + 40); });
    w.mouse.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return a.selected; }));
    // The selection has arrived by now, so the press was handled and a drag would already show.
    EXPECT_FALSE(w.dragging());
    // Dragging on empty space draws no band and keeps the selection...
    b.selected = true;
    w.mouse.MouseMove(w.screenOf(20, 250));
    runLoopUntil([&] { return wxGetMousePosition() == w.screenOf(20, 250); });
    w.mouse.MouseDown();
    w.mouse.MouseMove(w.screenOf(400, 300));
    runLoopUntil([&] { return wxGetMousePosition() == w.screenOf(400, 300); });
    EXPECT_FALSE(w.dragging());
    w.mouse.MouseUp();
    // ...but the press itself cleared it, as a click on empty space does.
    ASSERT_TRUE(runLoopUntil([&] { return !a.selected && !b.selected; }));
    EXPECT_EQ(a.positionPx(), std::make_pair(ax, ay));
}

TEST(AuditView, TheModuleBarGoesBackAndForward) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    auto& module = static_cast<AuditNodeSubmodule&>(w.graph().addNode(std::make_unique<AuditNodeSubmodule>()));
    module.setName(String(L"Fuel"));
    AuditGraph* root = &w.view->rootGraph();
    module.navigate();
    ASSERT_EQ(w.view->shownGraph(), module.subGraph());
    AuditModuleBar* bar = w.view->moduleBar();
    ASSERT_TRUE(runLoopUntil([&] { return bar->segmentRects().size() == 2; })) << "root and module on the path";
    // The rectangles are in the bar's own coordinates and are copied before the first click. The
    // pointer goes to a button's middle, its corner plus half its size, after a change to screen
    // coordinates.
    const wxRect back = bar->backRect(), forward = bar->forwardRect();
    w.mouse.MouseMove(bar->ClientToScreen(back.GetPosition() + back.GetSize() / 2));
    runLoopUntil([&] { return wxGetMousePosition() == bar->ClientToScreen(back.GetPosition() + back.GetSize() / 2); });
    w.mouse.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return w.view->shownGraph() == root; }));
    // The segment stays because the bar keeps the path to the module that was left, so root being
    // on show still gives two segments.
    EXPECT_EQ(bar->segmentRects().size(), 2u) << "going up keeps the deeper segment";
    w.mouse.MouseMove(bar->ClientToScreen(forward.GetPosition() + forward.GetSize() / 2));
    runLoopUntil(
        [&] { return wxGetMousePosition() == bar->ClientToScreen(forward.GetPosition() + forward.GetSize() / 2); });
    w.mouse.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return w.view->shownGraph() == module.subGraph(); }));
}

TEST(AuditModuleBar, HistoryErasesAheadAndSkipsDeadEntries) {
    auto a = std::make_unique<AuditGraph>(), b = std::make_unique<AuditGraph>(), c = std::make_unique<AuditGraph>(),
         d = std::make_unique<AuditGraph>();
    AuditHistory history;
    history.record(a.get());
    history.record(b.get());
    history.record(c.get());
    // Going back moves the current index and keeps the entries: from c at 2 to b at 1, then to a
    // at 0.
    EXPECT_EQ(history.back(), b.get());
    EXPECT_EQ(history.back(), a.get());
    // Recorded with a current, d replaces all that lay ahead: b and c go, and d lands at index 1.
    history.record(d.get());
    EXPECT_EQ(history.entries(), (std::vector<AuditGraph*>{a.get(), d.get()}));
    EXPECT_EQ(history.index(), 1);
    // A, dead, C with A current: forward erases the dead one.
    AuditHistory other;
    other.record(a.get());
    other.record(b.get());
    other.record(c.get());
    other.back();
    other.back();
    // The history does not own its graphs, so destroying b leaves a dead entry at index 1, between
    // a and c.
    b.reset();
    EXPECT_EQ(other.forward(), c.get());
    EXPECT_EQ(other.entries(), (std::vector<AuditGraph*>{a.get(), c.get()}));
    // Only dead entries behind: back finds nothing and keeps the current one.
    AuditHistory dead;
    auto e = std::make_unique<AuditGraph>();
    dead.record(e.get());
    dead.record(c.get());
    e.reset();
    // Here e at 0 is dead and c at 1 is current. Going back erases e, finds nothing more and
    // returns null, and c, now the first entry, stays current.
    EXPECT_EQ(dead.back(), nullptr);
    EXPECT_EQ(dead.entries(), (std::vector<AuditGraph*>{c.get()}));
    EXPECT_FALSE(dead.canGoBack());
}

TEST(AuditView, TheOperatorDialogAddsTheNodeAtTheContextPointOnlyOnOk) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    w.view->setContextPoint(wxPoint(123, 77));
    bool applyEnabled = true;
    // The runner stands in for ShowModal, so the dialog is filled in without a modal loop waiting
    // for a user. It captures locals by reference and is shared by all views, so it must be
    // replaced before the test returns.
    AuditView::createDialogRunner() = [&](AuditNodeConfigDialog& dialog) {
        applyEnabled = dialog.applyButton()->IsEnabled();
        dialog.nameField()->SetValue(L"min");
        // Applied before the cancel on purpose: even a node that already has its values must not
        // reach the graph.
        dialog.apply();
        return int(wxID_CANCEL);
    };
    w.view->addOperator();
    EXPECT_TRUE(w.graph().nodes().empty()) << "a cancelled dialog discards the node";
    AuditView::createDialogRunner() = [&](AuditNodeConfigDialog& dialog) {
        dialog.nameField()->SetValue(L"max");
        dialog.apply();
        return int(wxID_OK);
    };
    w.view->addOperator();
    // Puts a modal runner back. The fatal checks come after this line, so a failure there cannot
    // leave the capturing lambda installed.
    AuditView::createDialogRunner() = [](AuditNodeConfigDialog& dialog) { return dialog.ShowModal(); };
    EXPECT_FALSE(applyEnabled);
    ASSERT_EQ(w.graph().nodes().size(), 1u);
    auto* op = dynamic_cast<AuditNodeOperator*>(w.graph().nodes()[0].get());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->text.utf8_string(), "max");
    EXPECT_EQ(op->positionPx(), std::make_pair(123, 77));
    // The dialog gives a new operator three junctions without the test adding any, unlike the
    // addOperator helper above, which adds its own two.
    ASSERT_EQ(op->junctions().size(), 3u);
}

TEST(AuditView, ARestoredViewIsLockedAndItsTitleNamesTheRootOnce) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    w.addOperator(40, 40).setText(String(L"sum"));
    ArchiveXml writer(Archive::Save);
    {
        // The block closes the element before the text is taken; the same holds for the reader
        // below. Both sides must use the same element name.
        ArchiveElement root(writer, L"view");
        w.view->serialize(writer);
    }
    String text;
    writer.toString(text, false);
    ViewWorld other;
    ASSERT_TRUE(other.painted);
    ArchiveXml reader(Archive::Load);
    reader.fromString(text);
    {
        ArchiveElement root(reader, L"view");
        // The same serialize call both saves and loads; the archive's mode decides which.
        other.view->serialize(reader);
    }
    EXPECT_TRUE(other.view->locked());
    ASSERT_EQ(other.graph().nodes().size(), 1u);
    int renames = 0;
    // Connected after loading, so a rename made while the view is restored is not counted. The
    // second, equal title must not announce a rename.
    other.view->rootGraph().renamed.connect([&](AuditGraph*, const String&) { ++renames; });
    other.view->titleChanged(String(L"Fuel audit"));
    other.view->titleChanged(String(L"Fuel audit"));
    EXPECT_EQ(other.view->rootGraph().name().utf8_string(), "Fuel audit");
    EXPECT_EQ(renames, 1);
}

TEST(AuditView, ArrowKeysNudgeByThePixelOrTheGridAndControlResizes) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    auto& a = w.addOperator(60, 60);
    a.selected = true;
    w.view->setLocked(true);  // keys work on a locked layout too
    struct Case {
        bool snap;
        int key, modifiers;
        std::pair<int, int> position, size;
    };
    const auto [x0, y0] = a.positionPx();
    const auto [w0, h0] = a.sizePx();
    const int grid = w.view->rootGraph().gridSize;
    // The cases build on one another. The first leaves x at x0 + 1, the second steps y down by the
    // grid and pulls x back to x0, and the third keeps that position and widens the node by one
    // grid step. Reordering them changes the expected values.
    const Case cases[] = {
        {false, WXK_RIGHT, wxMOD_NONE, {x0 + 1, y0}, {w0, h0}},
        // a grid step, and back onto the grid
        {true, WXK_DOWN, wxMOD_NONE, {x0, y0 + grid}, {w0, h0}},
        {true, WXK_RIGHT, wxMOD_CONTROL, {x0, y0 + grid}, {w0 + grid, h0}},
    };
    for (const Case& c : cases) {
        w.view->rootGraph().setSnapToGrid(c.snap);
        w.mouse.Char(c.key, c.modifiers);
        EXPECT_TRUE(runLoopUntil([&] { return a.positionPx() == c.position && a.sizePx() == c.size; }))
            << "key " << c.key << " gives " << a.positionPx().first << "," << a.positionPx().second << " "
            << a.sizePx().first << "x" << a.sizePx().second;
    }
}

TEST(AuditView, ControlClickAddsToTheSelectionAndTheDragMovesAllSelected) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    auto& a = w.addOperator(60, 60);
    auto& b = w.addOperator(260, 60);
    a.selected = true;
    ASSERT_TRUE(w.repainted());
    const auto [ax, ay] = a.positionPx();
    const auto [bx, by] = b.positionPx();
    w.mouse.KeyDown(WXK_CONTROL);
    // The press is 30,40 into b, where it grips the node and not a junction, and the pointer then
    // moves by 40,50. Control is held from before the press, as the press is what decides the
    // selection.
    w.pressAndMove(w.screenOf(bx + 30, by + 40), w.screenOf(bx + 30 + 40, by + 40 + 50));
    w.mouse.KeyUp(WXK_CONTROL);
    EXPECT_TRUE(a.selected && b.selected) << "Control adds the node and keeps the others";
    w.release();
    EXPECT_EQ(b.positionPx(), std::make_pair(bx + 40, by + 50));
    EXPECT_EQ(a.positionPx(), std::make_pair(ax + 40, ay + 50)) << "every selected node moves";
}

TEST(AuditView, PressingAnInputTakesItsEdgeAndADoubleClickClearsAJunctionEvenLocked) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    auto& a = w.addOperator(40, 60);
    auto& b = w.addOperator(260, 120);
    auto& c = w.addOperator(40, 220);
    // The first two edges both go into b's input, and the second pushes out the first. That leaves
    // c to b and a to c, two edges out of three.
    w.graph().addEdge(a.junctions()[1].get(), b.junctions()[0].get());
    w.graph().addEdge(c.junctions()[1].get(), b.junctions()[0].get());
    w.graph().addEdge(a.junctions()[1].get(), c.junctions()[0].get());
    ASSERT_EQ(w.graph().edges().size(), 2u) << "an input holds one edge";
    ASSERT_TRUE(w.repainted());
    // A press on b's input drops its edge at once, even when the drag
    // then lands on nothing.
    w.pressAndMove(w.screenOf(*b.junctions()[0]), w.screenOf(200, 320));
    // The input may be empty or hold the loose edge from the mouse node, but not the old edge from
    // c. The test for empty comes first because index 0 needs an element.
    EXPECT_TRUE(b.junctions()[0]->edges().empty() ||
                b.junctions()[0]->edges()[0]->from == &w.graph().mouseNode().output());
    w.release();
    EXPECT_TRUE(b.junctions()[0]->edges().empty());
    // The edge left is the one from a to c, which the double click below removes.
    ASSERT_EQ(w.graph().edges().size(), 1u);
    // Locked, a double click on a's output still clears it.
    w.view->setLocked(true);
    ASSERT_TRUE(w.repainted());
    const wxPoint pin = w.screenOf(*a.junctions()[1]);
    w.mouse.MouseMove(pin);
    runLoopUntil([&] { return wxGetMousePosition() == pin; });
    w.mouse.MouseDblClick();
    EXPECT_TRUE(runLoopUntil([&] { return w.graph().edges().empty(); }));
}

// The labels of a context menu opened over a graph point.
std::vector<std::string> contextMenuAt(ViewWorld& w, const wxPoint& graphPoint) {
    // The menu is filled directly and never popped up, so no menu loop blocks the test.
    gui::wx::MenuPopup menu;
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, w.view->viewport()->GetId(), w.screenOf(graphPoint.x, graphPoint.y));
    // Filling the menu can also change the selection, as a real right click would, so callers
    // check the nodes after this call.
    w.view->addContextMenuItems(menu, MenuStyleOwn, &event);
    std::vector<std::string> labels;
    for (wxMenuItem* item : menu.GetMenuItems())
        if (!item->IsSeparator()) labels.push_back(item->GetItemLabelText().utf8_string());
    return labels;
}

bool has(const std::vector<std::string>& labels, const char* label) {
    // Whole labels are compared, so "Delete Node" is not found in a menu that has only "Delete
    // Nodes".
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

TEST(AuditView, TheContextMenuFollowsTheSelectionAndTheLock) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    auto& a = w.addOperator(60, 60);
    auto& b = w.addOperator(260, 60);
    ASSERT_TRUE(w.repainted());
    const auto [bx, by] = b.positionPx();
    a.selected = true;
    auto labels = contextMenuAt(w, wxPoint(bx + 30, by + 40));
    EXPECT_TRUE(b.selected && !a.selected) << "a node not selected is selected alone";
    EXPECT_TRUE(has(labels, "Delete Node"));
    EXPECT_TRUE(has(labels, "Configure Node..."));
    EXPECT_TRUE(has(labels, "Add Operator..."));
    EXPECT_TRUE(has(labels, "Lock Layout"));
    // Now both nodes are selected and the click lands on one of them, so the selection stays and
    // the label turns plural.
    a.selected = true;
    labels = contextMenuAt(w, wxPoint(bx + 30, by + 40));
    EXPECT_TRUE(has(labels, "Delete Nodes"));
    EXPECT_FALSE(has(labels, "Delete Node"));
    w.view->setLocked(true);
    labels = contextMenuAt(w, wxPoint(20, 300));
    EXPECT_TRUE(has(labels, "Unlock Layout"));
    EXPECT_FALSE(has(labels, "Add Operator..."));
    EXPECT_FALSE(has(labels, "Paste"));
}

TEST(AuditView, ADragGrowsTheScrolledAreaAndItShrinksOnlyWhenTheDragEnds) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    auto& a = w.addOperator(400, 300);
    a.selected = true;
    ASSERT_TRUE(w.repainted());
    const wxSize before = w.view->virtualSize();
    const AuditRect bounds = w.graph().bounds();
    // The area runs from the origin to the far corner of the bounds: bounds at 400,300 of size 100
    // by 80 would give 500 by 380.
    EXPECT_EQ(before, wxSize(bounds.x + bounds.w, bounds.y + bounds.h));
    const auto [ax, ay] = a.positionPx();
    const wxPoint grip(ax + 30, ay + 40);
    w.pressAndMove(w.screenOf(grip.x, grip.y), w.screenOf(grip.x + 150, grip.y + 100));
    ASSERT_TRUE(runLoopUntil([&] { return a.positionPx() == std::make_pair(ax + 150, ay + 100); }));
    const wxSize grown = w.view->virtualSize();
    EXPECT_GT(grown.x, before.x + 100);
    EXPECT_GT(grown.y, before.y + 60);
    // Back where it started, still dragging: the area keeps at least what it
    // had when the drag began.
    const wxPoint home = w.screenOf(grip.x, grip.y);
    // home was worked out after the move, with the current scroll offset. If the drag scrolled the
    // view, the first screen point no longer lies over the same graph point.
    w.mouse.MouseMove(home);
    ASSERT_TRUE(runLoopUntil([&] { return a.positionPx() == std::make_pair(ax, ay); }));
    const wxSize held = w.view->virtualSize();
    EXPECT_GE(held.x, w.view->drawingArea()->GetClientSize().x);
    EXPECT_GE(held.y, w.view->drawingArea()->GetClientSize().y);
    w.release();
    EXPECT_EQ(w.view->virtualSize(), before) << "the drag's end lets it shrink to the graph";
}

// How many pixels two pictures of one size differ in; -1 for two sizes.
int differingPixels(const wxImage& a, const wxImage& b) {
    // A failure gives -1 and not 0, so pictures that cannot be compared never pass as equal.
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return -1;
    int count = 0;
    const unsigned char *p = a.GetData(), *q = b.GetData();
    // An image holds three bytes a pixel. The joined comparison adds at most one for each pixel,
    // however many of its channels differ.
    for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i, p += 3, q += 3)
        count += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    return count;
}

// Moving nodes, by the pointer or by the keys, draws again only what the
// move changed, and the picture is then the same as drawing it all anew.
TEST(AuditView, MovingNodesRedrawsOnlyWhatChangedAndGivesTheWholePicture) {
    ViewWorld w;
    ASSERT_TRUE(w.painted);
    std::vector<AuditNodeOperator*> nodes;
    // Four columns 130 apart and three rows 110 apart: node 6 is in column 2 of row 1, at 280,130.
    for (int i = 0; i < 12; ++i) nodes.push_back(&w.addOperator(20 + (i % 4) * 130, 20 + (i / 4) * 110));
    // Each input fed from the output of the node two places on, so that the
    // moved nodes' edges cross the ones that stay.
    for (int i = 0; i < 12; ++i)
        w.graph().addEdge(nodes[size_t((i + 2) % 12)]->junctions()[1].get(), nodes[size_t(i)]->junctions()[0].get());
    for (const int i : {1, 6, 11}) nodes[size_t(i)]->selected = true;
    // The pointer's own offsets, neither snapped to the grid nor to the
    // other nodes.
    w.graph().setSnapToGrid(false);
    w.graph().snapToNodesOn = false;
    ASSERT_TRUE(w.repainted());
    // The two pictures must agree before anything moves, or a later difference could not be blamed
    // on a partial draw.
    ASSERT_EQ(differingPixels(w.view->picture(), w.view->pictureDrawnWhole()), 0);
    const auto [x, y] = nodes[6]->positionPx();
    const wxPoint grip = w.screenOf(x + 30, y + 30);
    w.mouse.MouseMove(grip);
    runLoopUntil([&] { return wxGetMousePosition() == grip; });
    w.mouse.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return w.dragging(); }));
    // The drag starts past a few pixels; offsets count from there.
    w.mouse.MouseMove(grip + wxPoint(10, 0));
    ASSERT_TRUE(runLoopUntil([&] { return gui::wx::DragEventHandler::instance().info().started; }));
    const wxPoint start = gui::wx::DragEventHandler::instance().info().startPosition;
    // These are offsets from the drag's start, not from the step before: after 57,29 the step
    // -40,64 moves the nodes 97 to the left and 35 down.
    const wxPoint steps[] = {{6, 3}, {23, 11}, {57, 29}, {-40, 64}, {3, 2}};
    for (const wxPoint& step : steps) {
        SCOPED_TRACE(testing::Message() << "dragged by " << step.x << "," << step.y);
        const int partial = w.view->partialRenderCount();
        // Whole draws are the total less the partial ones: 7 renders with 3 partial make 4. This
        // number must stay the same through the step.
        const int whole = w.view->renderCount() - partial;
        w.mouse.MouseMove(start + step);
        ASSERT_TRUE(runLoopUntil([&] { return nodes[6]->positionPx() == std::make_pair(x + step.x, y + step.y); }))
            << "at " << nodes[6]->positionPx().first << "," << nodes[6]->positionPx().second;
        ASSERT_TRUE(runLoopUntil([&] { return w.view->partialRenderCount() > partial; }))
            << "the step is drawn as a part; renders " << w.view->renderCount();
        EXPECT_EQ(w.view->renderCount() - w.view->partialRenderCount(), whole) << "nothing is drawn whole";
        EXPECT_EQ(differingPixels(w.view->picture(), w.view->pictureDrawnWhole()), 0);
    }
    // The drag's end draws the view whole once (the hover is gone): a
    // nudge before that paint came would be drawn in it.
    const int beforeRelease = w.view->renderCount();
    w.release();
    ASSERT_TRUE(runLoopUntil([&] { return w.view->renderCount() > beforeRelease; }));
    EXPECT_EQ(differingPixels(w.view->picture(), w.view->pictureDrawnWhole()), 0) << "after the drag";
    // Arrow keys nudge the selection by the grid, drawn the same way.
    const auto [kx, ky] = nodes[1]->positionPx();
    const int partial = w.view->partialRenderCount();
    const int renders = w.view->renderCount();
    w.mouse.Char(WXK_RIGHT);
    ASSERT_TRUE(runLoopUntil(
        [&] { return nodes[1]->positionPx().first > kx && w.view->partialRenderCount() > partial; }))
        << "at " << nodes[1]->positionPx().first << " from " << kx << ", partial renders " << w.view->partialRenderCount()
        << " from " << partial << ", all renders " << w.view->renderCount() << " from " << renders << ", focus "
        << (gui::wx::App::instance().focusWindow() ? gui::wx::App::instance().focusWindow()->GetName().utf8_string()
                                                   : std::string("none"))
        << (gui::wx::App::instance().focusWindow() == w.view->viewport() ? " (the viewport)" : "");
    EXPECT_EQ(nodes[1]->positionPx().second, ky);
    EXPECT_EQ(differingPixels(w.view->picture(), w.view->pictureDrawnWhole()), 0) << "after the nudge";
}

}  // namespace
}  // namespace vorn
