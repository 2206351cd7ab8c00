// The 2D table graph in a real frame under Xvfb, driven by simulated mouse
// and keys: grabbing and dragging a point, drawing with Alt (a fast drag
// filling the skipped points), selecting ranges with and without Ctrl, a
// lost capture, undo of a drag as one step, following the ECU, the zoom
// bar, the host operations, and a screenshot checked at a few pixels.
#include "app/gui/graphs/TableGraphPanel.h"

#include "app/base/settings/AppSettings.h"
#include "app/testsupport/editors/TableGraphWorld.h"
#include "ecu/definition/Parameter.h"
#include "framework/core/Command.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/chart/ZoomScrollBar.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

using editors_test::TableGraphWorld;
using vorn::ColourRgba;
using vorn::ModelIndex;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::ScreenPixels;
using vorncom::Var;

namespace {

// Drives a table graph panel with simulated mouse and keyboard input and checks the table values,
// the selection, the undo history and pixels on the screen. PanelWorld builds the table, the frame
// and the panel, and its geometry helpers turn a point into pixels using the last painted plot
// rectangle. Input reaches the panel through the event loop, so the tests wait on a visible state
// such as isDragging() or hoverColumn() before taking the next step. Pixel positions therefore
// hold only after painted() has succeeded for the current model, size and zoom.
constexpr ColourRgba kBackground{0, 0, 64, 255};
constexpr ColourRgba kLine{255, 200, 0, 255};
constexpr ColourRgba kSelectedLine{0, 255, 0, 255};
constexpr ColourRgba kSelectedBackground{255, 0, 0, 255};
constexpr ColourRgba kEcu{255, 255, 255, 255};

// "Even" (0 .. 4000 by 1000, values 10, 30, 50, 70, 90 over a display range
// of 0 .. 100) in a panel filling a frame, with a command history on the
// calibration.
struct PanelWorld {
    // Members are destroyed in reverse order, so the frame goes first, then the history and
    // finally the world with the calibration and its models. Keep the world declared first,
    // because both the panel and the history work on its data.
    TableGraphWorld world;
    vorn::CommandHistory history;
    vorn::testing_support::TestFrame frame{"table graph", wxSize(560, 420)};
    TableGraphPanelScrolled* scrolled = nullptr;
    TableGraphPanel* panel = nullptr;
    IMetaObjectModel* model = nullptr;

    PanelWorld() {
        appSettings();
        // The history is attached before the starting values are written, so its position need not
        // be zero when a test begins. Tests read position() first and compare against that
        // baseline.
        world.ecu.setUndoHandler(&history);
        model = world.model(world.even);
        // A fixed user range makes pixel rows predictable: the plot height stands for exactly 100
        // units, which point() comparisons and perPixel() depend on.
        TableGraphWorld::userRange(model, 0.0, 100.0);
        for (int i = 0; i < 5; ++i) world.setPoint(world.even, i, 10.0 + 20.0 * i);
        scrolled = new TableGraphPanelScrolled(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(scrolled, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        // The sizer is attached to a frame that already has its size, so the layout is run by
        // hand. Without it the graph could keep its initial size until the next size event.
        frame.frame->Layout();
        panel = scrolled->graph();
        // The colours are set explicitly and differ strongly from one another, so the pixel checks
        // do not depend on the panel's defaults and cannot mistake one element for another.
        panel->setColour(TableGraphPanel::kBackground, kBackground);
        panel->setColour(TableGraphPanel::kLine, kLine);
        panel->setColour(TableGraphPanel::kSelectedLine, kSelectedLine);
        panel->setColour(TableGraphPanel::kSelectedBackground, kSelectedBackground);
        panel->setColour(TableGraphPanel::kEcuPosition, kEcu);
        panel->setModel(model);
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor. A failed first paint is reported, but the test body
        // still runs.
        EXPECT_TRUE(painted());
    }
    // A test that stops at a failed assertion can leave the simulated button down, which would
    // carry over into the next test, so it is released here. The windows are then destroyed while
    // the world still lives, and the undo handler is cleared because the history is destroyed
    // before the calibration.
    ~PanelWorld() {
        wxUIActionSimulator input;
        if (panel->isDragging()) input.MouseUp();
        frame.frame->DestroyChildren();
        world.ecu.setUndoHandler(nullptr);
    }

    // Refreshes on each poll and succeeds once the plot has a real width and neither the canvas
    // nor its overlay is waiting to be drawn. Returns false on a timeout. Call it again after
    // changing the zoom, model or background mode, before relying on plotRect() or on pixels.
    bool painted() {
        return runLoopUntil([&] {
            panel->Refresh();
            return panel->plotRect().width > 2 && !panel->canvas().isDirty() && !panel->canvas().isOverlayDirty();
        });
    }
    double value(int i) const { return world.point(world.even, i); }
    // Point i's pixel on the curve, in the panel's client coordinates.
    wxPoint point(int i) const {
        // Pixel rows grow downwards while yFraction grows upwards, so y is counted from the plot's
        // bottom edge. With a plot 300 pixels high, value 30 has the fraction 0.3 and lies 90
        // pixels above the bottom. The cast truncates, which is one reason the tests allow about a
        // pixel of error.
        const wxRect& r = panel->plotRect();
        return wxPoint(int(double(r.x) + panel->info().xFraction(i) * double(r.width)),
                       int(double(r.y + r.height) - panel->info().yFraction(i) * double(r.height)));
    }
    wxPoint screen(wxPoint p) const { return panel->ClientToScreen(p); }
    // The value a pixel row of the plot stands for (one pixel's worth of
    // tolerance in the tests).
    double perPixel() const { return 100.0 / double(panel->plotRect().height); }
};

// Waits until the system reports the pointer at the target. That does not prove the panel has
// handled the motion, so callers that depend on it wait for the panel's own state afterwards. A
// timeout is ignored here and shows up in those later checks.
void moveTo(wxUIActionSimulator& input, const wxPoint& screen) {
    input.MouseMove(screen);
    runLoopUntil([&] { return wxGetMousePosition() == screen; });
}

// Waits for both the panel and the toolkit to see the release, so the next press cannot run into
// an unfinished drag. The assertion returns from this helper only; the calling test goes on after
// a failure.
void finishDrag(wxUIActionSimulator& input, TableGraphPanel* panel) {
    input.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return !panel->isDragging() && !wxGetMouseState().LeftIsDown(); }));
}

// The screen colour near a point: true when one pixel within the radius
// comes within the tolerance of the colour (reads throttled to 50 ms).
bool screenShowsNear(wxWindow* window, wxPoint at, const ColourRgba& colour, int radius, int tolerance) {
    // Starting one second in the past lets the first poll read the screen at once instead of
    // waiting out the 50 ms.
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    bool seen = false;
    runLoopUntil([&] {
        if (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(50)) return false;
        last = std::chrono::steady_clock::now();
        // A fresh capture is taken for each attempt, so a paint that reaches the screen late is
        // still found by a later poll. With radius 1 the search covers the 9 pixels around the
        // point and stops at the first match.
        ScreenPixels pixels(window);
        for (int dy = -radius; dy <= radius && !seen; ++dy)
            for (int dx = -radius; dx <= radius && !seen; ++dx) {
                const wxColour c = pixels.at(at.x + dx, at.y + dy);
                seen = c.IsOk() && std::abs(int(c.Red()) - colour.red) <= tolerance &&
                       std::abs(int(c.Green()) - colour.green) <= tolerance &&
                       std::abs(int(c.Blue()) - colour.blue) <= tolerance;
            }
        return seen;
    });
    return seen;
}

void saveScreenshot(wxWindow* window, const char* name) {
    const wxString folder(VORN_GRAPHS_SCREENSHOT_FOLDER);
    // Creates missing parent folders too, and an existing folder is not an error, so repeated runs
    // can write to the same place.
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxImage image = ScreenPixels(window).image();
    EXPECT_TRUE(image.SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG));
}

}  // namespace

TEST(TableGraphPanel, AGrabbedPointKeepsItsColumnAndOffsetAndIsUndoneAsOneStep) {
    PanelWorld w;
    // Taken before the drag, because point() follows the table's current value and would move
    // along with the dragged point.
    const wxPoint p1 = w.point(1);
    const int steps = w.history.position();
    wxUIActionSimulator input;
    // Three pixels below the point is close enough to grab it, yet off its exact position. A panel
    // that ignored the offset would make the value drop by 3 * perPixel() on the press.
    moveTo(input, w.screen(p1 + wxPoint(0, 3)));
    ASSERT_TRUE(runLoopUntil([&] { return w.panel->hoverColumn() == 1; }));
    EXPECT_EQ(w.panel->cursorMode(), TableGraphPanel::kCursorHand) << "near the curve";
    input.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return w.panel->isDragging(); }));
    EXPECT_EQ(w.panel->grabbedPoint(), 1);
    EXPECT_EQ(TableGraphPanel::activePanel(), w.panel);
    EXPECT_NEAR(w.value(1), 30.0, w.perPixel() + 0.05) << "the grab offset keeps the curve where it was";
    // From 3 pixels below to 37 above is 40 pixels of travel. On a plot 320 pixels high one pixel
    // is worth 0.3125, so the value should go from 30 to 42.5.
    moveTo(input, w.screen(p1 + wxPoint(0, -37)));
    // Far to the right: the grabbed column stays.
    moveTo(input, w.screen(wxPoint(w.point(3).x, p1.y - 37)));
    finishDrag(input, w.panel);
    EXPECT_EQ(TableGraphPanel::activePanel(), nullptr);
    EXPECT_EQ(w.panel->grabbedPoint(), -1);
    EXPECT_NEAR(w.value(1), 30.0 + 40.0 * w.perPixel(), 1.5 * w.perPixel() + 0.05);
    for (int i : {0, 2, 3, 4}) EXPECT_NEAR(w.value(i), 10.0 + 20.0 * i, 1e-9) << "point " << i;
    EXPECT_EQ(w.panel->selection().count(), 1) << "the grabbed column is selected";
    EXPECT_TRUE(w.panel->selection().contains(ModelIndex(0, 1)));

    // The drag wrote the value more than once on its way, yet a single undo has to bring back 30.
    // This is checked with ASSERT, since undoing with a different step count would test something
    // else.
    ASSERT_EQ(w.history.position(), steps + 1) << "one undo step for the whole drag";
    w.history.undo();
    EXPECT_NEAR(w.value(1), 30.0, 1e-9);
}

TEST(TableGraphPanel, AltDrawsAFastDragOnTheStraightLineAndNeverSelects) {
    PanelWorld w;
    const wxRect r = w.panel->plotRect();
    wxUIActionSimulator input;
    // Half the plot's height stands for 50, while point 0 holds 10. The press is thus well away
    // from the curve, so the write at point 0 comes from drawing and not from grabbing.
    const wxPoint start(w.point(0).x, r.y + r.height / 2);
    moveTo(input, w.screen(start));
    w.frame.frame->Raise();
    w.panel->SetFocus();
    // The panel needs the keyboard focus before Alt goes down. The result of the wait is not
    // checked here; a missing focus would show up as a missing pencil below.
    runLoopUntil([&] { return vorn::testing_support::focusReached(w.panel); });
    input.KeyDown(WXK_ALT);
    EXPECT_TRUE(runLoopUntil([&] { return w.panel->cursorMode() == TableGraphPanel::kCursorPencil; }))
        << "the key filter shows the pencil";
    input.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return w.panel->isDragging(); }));
    // One jump over three points.
    const wxPoint end(w.point(4).x, r.y + r.height / 10);
    moveTo(input, w.screen(end));
    // Waits for the jump to be written before the button is released. The target is a tenth of the
    // height below the top, which is 90, so passing 80 shows that the motion arrived.
    ASSERT_TRUE(runLoopUntil([&] { return w.value(4) > 80.0; }));
    finishDrag(input, w.panel);
    input.KeyUp(WXK_ALT);
    const double a = w.value(0), b = w.value(4);
    EXPECT_NEAR(a, 50.0, 1.5 * w.perPixel() + 0.05);
    EXPECT_NEAR(b, 90.0, 1.5 * w.perPixel() + 0.05);
    // The expected line runs between the two values actually written, so pixel rounding at the
    // ends does not count as an error. From 50 to 90 the skipped points become 60, 70 and 80
    // instead of their starting 30, 50 and 70.
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(w.value(i), a + (b - a) * i / 4.0, 0.15) << "point " << i;
    EXPECT_EQ(w.panel->selection().count(), 0) << "drawing never selects";
    EXPECT_TRUE(runLoopUntil([&] { return w.panel->cursorMode() == TableGraphPanel::kCursorArrow; }));
}

TEST(TableGraphPanel, ADragAwayFromTheCurveSelectsAndCtrlAddsToTheSelection) {
    PanelWorld w;
    const wxRect r = w.panel->plotRect();
    const int top = r.y + 4;  // far above values 10 .. 50
    wxUIActionSimulator input;
    // Where the press lands decides what the drag does: near the curve it grabs a point, while up
    // here it starts a range selection.
    moveTo(input, w.screen(wxPoint(w.point(0).x, top)));
    input.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return w.panel->isDragging(); }));
    moveTo(input, w.screen(wxPoint(w.point(2).x, top)));
    finishDrag(input, w.panel);
    const vorn::ModelSelection& s = w.panel->selection();
    EXPECT_EQ(s.count(), 3);
    for (int i = 0; i <= 2; ++i) EXPECT_TRUE(s.contains(ModelIndex(0, i))) << i;
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(w.value(i), 10.0 + 20.0 * i, 1e-9) << "nothing written";
    EXPECT_FLOAT_EQ(w.panel->selection().weightAt(0, 1), 1.0f);

    moveTo(input, w.screen(wxPoint(w.point(4).x, top)));
    // Ctrl goes down before the press and stays down until the drag has ended. Points 0 to 2 are
    // kept and point 4 is added, which gives 4 selected points with point 3 left out.
    input.KeyDown(WXK_CONTROL);
    input.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return w.panel->isDragging(); }));
    finishDrag(input, w.panel);
    input.KeyUp(WXK_CONTROL);
    EXPECT_EQ(w.panel->selection().count(), 4);
    EXPECT_TRUE(w.panel->selection().contains(ModelIndex(0, 4)));

    // Without Ctrl a new drag replaces the selection.
    moveTo(input, w.screen(wxPoint(w.point(3).x, top)));
    input.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return w.panel->isDragging(); }));
    finishDrag(input, w.panel);
    EXPECT_EQ(w.panel->selection().count(), 1);
    EXPECT_TRUE(w.panel->selection().contains(ModelIndex(0, 3)));
}

TEST(TableGraphPanel, ALostCaptureEndsTheDrag) {
    PanelWorld w;
    const int steps = w.history.position();
    wxUIActionSimulator input;
    const wxPoint p2 = w.point(2);
    moveTo(input, w.screen(p2));
    input.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return w.panel->isDragging(); }));
    moveTo(input, w.screen(p2 + wxPoint(0, -20)));
    ASSERT_TRUE(runLoopUntil([&] { return w.value(2) > 52.0; }));
    // The value reached so far is the reference for the end of the test: later motion must leave
    // it exactly as it is.
    const double written = w.value(2);
    // As the toolkit tells a window whose capture another one took.
    w.panel->ReleaseMouse();
    // The event is only a notification and does not release the capture itself, hence the
    // ReleaseMouse() before it. It is processed synchronously, so the state can be checked
    // straight away.
    wxMouseCaptureLostEvent lost(w.panel->GetId());
    lost.SetEventObject(w.panel);
    w.panel->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(w.panel->isDragging());
    EXPECT_EQ(TableGraphPanel::activePanel(), nullptr);
    // The button is still physically down here, so this motion looks like a continued drag. It is
    // released by hand afterwards, because the destructor does so only while the panel reports a
    // drag.
    moveTo(input, w.screen(p2 + wxPoint(0, -60)));
    input.MouseUp();
    runLoopUntil([&] { return !wxGetMouseState().LeftIsDown(); });
    EXPECT_DOUBLE_EQ(w.value(2), written) << "motion after the loss writes nothing";
    EXPECT_EQ(w.history.position(), steps + 1) << "the undo step was closed";
}

TEST(TableGraphPanel, ZoomedWritesAreClampedToTheVisibleRange) {
    PanelWorld w;
    // The upper half of the range: 50 .. 100.
    w.scrolled->zoomBar()->setZoomAndPosition(0.5, 0.0);
    // An exact comparison is fine, since 0.5 has an exact binary representation.
    ASSERT_TRUE(runLoopUntil([&] { return w.panel->info().zoom() == 0.5; }));
    EXPECT_NEAR(w.panel->info().valueWindow().lower, 50.0, 1e-9);
    // The zoom changes the picture, so the plot is painted again before its rectangle is read.
    ASSERT_TRUE(w.painted());
    wxUIActionSimulator input;
    const wxRect r = w.panel->plotRect();
    moveTo(input, w.screen(wxPoint(w.point(3).x, r.y + r.height / 2)));
    input.KeyDown(WXK_ALT);
    input.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return w.panel->isDragging(); }));
    // The pointer ends 60 pixels below the plot. At 300 pixels for 50 units that would be the
    // value 40, but the write has to stop at the window's lower end, 50.
    moveTo(input, w.screen(wxPoint(w.point(3).x, r.y + r.height + 60)));
    finishDrag(input, w.panel);
    input.KeyUp(WXK_ALT);
    EXPECT_NEAR(w.value(3), 50.0, 1e-9) << "below the window: its lower end";
}

TEST(TableGraphPanel, FollowingTheEcuSelectsHardOrSoftAndMarksThePosition) {
    PanelWorld w;
    // RPM 1000 is breakpoint 1; 1250 a quarter towards breakpoint 2.
    w.world.inputs.rpm->setReal(Var(1250.0), vorncom::SiteIndex::empty(), 1, w.world.calibration.get());
    // Reads the parameter immediately, so the follow modes below start from a known ECU value
    // without waiting for an idle turn.
    w.panel->pollParameter();
    EXPECT_NEAR(w.panel->ecuValue().toDouble(), 1250.0, 1e-9);
    int selectionSignals = 0, settingsSignals = 0;
    vorn::SignalConnection a = w.panel->selectionChanged.connect([&] { ++selectionSignals; });
    vorn::SignalConnection b = w.panel->settingsChanged.connect([&] { ++settingsSignals; });
    w.panel->setFollowMode(kFollowHardSelection);
    // 1250 lies at position 1.25 between the breakpoints, and hard following turns that into the
    // whole point 1 with full weight.
    EXPECT_EQ(w.panel->selection().count(), 1);
    EXPECT_TRUE(w.panel->selection().contains(ModelIndex(0, 1)));
    EXPECT_FLOAT_EQ(w.panel->selection().weightAt(0, 1), 1.0f);
    EXPECT_EQ(selectionSignals, 0) << "following does not pass the selection on";
    EXPECT_EQ(settingsSignals, 1);

    w.panel->setFollowMode(kFollowSoftSelection);
    // Soft following selects no point outright. It keeps the fractional position and shares the
    // weight linearly between the neighbours: 1.25 gives 0.75 to point 1 and 0.25 to point 2.
    EXPECT_EQ(w.panel->selection().count(), 0);
    EXPECT_NEAR(w.panel->selection().followX(), 1.25, 1e-9);
    EXPECT_NEAR(w.panel->selection().weightAt(0, 1), 0.75f, 1e-6);
    EXPECT_NEAR(w.panel->selection().weightAt(0, 2), 0.25f, 1e-6);

    // A new live value moves the followed site on the next idle turn.
    w.world.inputs.rpm->setReal(Var(3000.0), vorncom::SiteIndex::empty(), 1, w.world.calibration.get());
    ASSERT_TRUE(runLoopUntil([&] { return std::fabs(w.panel->selection().followX() - 3.0) < 1e-9; }));
    w.panel->setFollowMode(kFollowDisabled);
    // 3000 is breakpoint 3. With following switched off first, the selection can only come from
    // this call, which must leave the mode untouched.
    w.panel->selectEcuSite();
    EXPECT_TRUE(w.panel->selection().contains(ModelIndex(0, 3)));
    EXPECT_EQ(w.panel->followMode(), kFollowDisabled) << "a one-off hard selection";
}

TEST(TableGraphPanel, HostOperationsAndSignals) {
    PanelWorld w;
    int selectionSignals = 0, settingsSignals = 0;
    vorn::SignalConnection a = w.panel->selectionChanged.connect([&] { ++selectionSignals; });
    vorn::SignalConnection b = w.panel->settingsChanged.connect([&] { ++settingsSignals; });
    WeightedSelection host;
    host.resize(5, 1);
    host.setCurrent(ModelIndex(0, 2));
    host.add(ModelIndex(0, 3));
    host.setSoftRange(1.0);
    // The weights are derived from the selected points, the current point and the soft range, so
    // they are rebuilt after the last of these changes.
    host.rebuildWeights();
    w.panel->setSelection(host);
    // A host that hands in its own selection gets no selectionChanged back, so linked views do not
    // answer each other endlessly. The soft range of 1.0 arrives with the selection, and
    // settingsChanged is raised once.
    EXPECT_EQ(selectionSignals, 0);
    EXPECT_EQ(settingsSignals, 1);
    EXPECT_EQ(w.panel->selection().count(), 2);
    EXPECT_DOUBLE_EQ(w.panel->softSelectionRange(), 1.0);

    // Points 2 and 3 hold 10 + 20 * 2 = 50 and 70. Comparing the start of the text leaves its line
    // ending open.
    EXPECT_TRUE(w.panel->copyText().StartsWith(L"50\t70")) << w.panel->copyText();
    // Reduces the selection to the current point 2 and, unlike setSelection(), reports it. The
    // calls below build on this state: moving right gives point 3, and extending to the right edge
    // adds point 4.
    w.panel->syncSelection();
    EXPECT_EQ(w.panel->selection().count(), 1);
    EXPECT_TRUE(w.panel->selection().contains(ModelIndex(0, 2)));
    EXPECT_EQ(selectionSignals, 1);
    w.panel->moveSelection(1, 0);
    EXPECT_TRUE(w.panel->selection().contains(ModelIndex(0, 3)));
    w.panel->extendSelectionToEdge(1, 0);
    EXPECT_EQ(w.panel->selection().count(), 2);
    w.panel->selectAll();
    EXPECT_EQ(w.panel->selection().count(), 5);
    w.panel->clearSelection();
    EXPECT_EQ(w.panel->selection().count(), 0);
    // Clearing removes the selected points but keeps the selection's dimensions, so it still fits
    // the table's five columns.
    EXPECT_EQ(w.panel->selection().columns(), 5u);

    // A range of 0 or less is a hard selection, stored as 2^-52.
    w.panel->setSoftSelectionRange(-3.0);
    EXPECT_EQ(w.panel->softSelectionRange(), 0.0);

    // Pasting into a second table from its first point.
    vorn::testing_support::TestFrame second{"second", wxSize(400, 300)};
    auto* other = new TableGraphPanelScrolled(second.frame);
    other->graph()->setModel(w.world.model(w.world.curve));
    EXPECT_TRUE(other->graph()->pasteText(String(L"50\t70\r\n")));
    EXPECT_NEAR(w.world.point(w.world.curve, 0), 50.0, 1e-9);
    EXPECT_NEAR(w.world.point(w.world.curve, 1), 70.0, 1e-9);

    std::vector<vorncom::MetaObject*> objects;
    w.panel->collectObjects(objects);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0], w.world.even);
    w.panel->setModel(nullptr);
    objects.clear();
    w.panel->collectObjects(objects);
    EXPECT_TRUE(objects.empty());
    EXPECT_EQ(w.panel->copyText(), String());
}

TEST(TableGraphPanel, APanelWithoutAModelOrSizeDrawsNothingAndSurvives) {
    vorn::testing_support::TestFrame frame{"empty", wxSize(300, 200)};
    auto* scrolled = new TableGraphPanelScrolled(frame.frame);
    // No sizer is used here, so the graph gets its size by hand; what keeps the plot empty is then
    // the missing model.
    scrolled->SetSize(frame.frame->GetClientSize());
    TableGraphPanel* panel = scrolled->graph();
    EXPECT_EQ(panel->GetName(), wxString("TableGraph"));
    EXPECT_EQ(scrolled->GetName(), wxString("TableGraphPanelScrolled"));
    EXPECT_EQ(scrolled->zoomBar()->zoom(), 1.0);
    EXPECT_EQ(scrolled->zoomBar()->minZoom(), 0.0001);
    panel->Refresh();
    // The result is ignored on purpose: the wait merely gives a paint half a second to happen, and
    // the check is that no plot was laid out.
    runLoopUntil([&] { return !panel->canvas().isDirty(); }, std::chrono::milliseconds(500));
    EXPECT_EQ(panel->plotRect().width, 0) << "no model: the plot is never laid out";
    wxUIActionSimulator input;
    moveTo(input, panel->ClientToScreen(wxPoint(50, 50)));
    input.MouseClick();
    runLoopUntil([&] { return !wxGetMouseState().LeftIsDown(); });
    EXPECT_FALSE(panel->isDragging());
}

TEST(TableGraphPanel, AScreenshotShowsTheCurveTheSelectedBackgroundAndTheEcuMarker) {
    PanelWorld w;
    // The pointer away from the panel: no hovered point.
    wxUIActionSimulator input;
    moveTo(input, wxPoint(2, 2));
    ASSERT_TRUE(runLoopUntil([&] { return w.panel->hoverColumn() == -1; }));
    WeightedSelection selected;
    selected.resize(5, 1);
    selected.setCurrent(ModelIndex(0, 2));
    selected.rebuildWeights();
    w.panel->setSelection(selected);
    w.world.inputs.rpm->setReal(Var(1000.0), vorncom::SiteIndex::empty(), 1, w.world.calibration.get());
    w.panel->pollParameter();
    ASSERT_TRUE(w.painted());
    const wxRect r = w.panel->plotRect();

    // The curve between points 0 and 1 (unselected) in the line colour.
    const wxPoint a = w.point(0), b = w.point(1);
    // The curve is straight between points 0 and 1, so the mean of their pixels lies on it. The
    // tolerance of 24 leaves room for smoothed edges.
    EXPECT_TRUE(screenShowsNear(w.panel, wxPoint((a.x + b.x) / 2, (a.y + b.y) / 2), kLine, 1, 24));
    // The selected point in the selected-line colour.
    EXPECT_TRUE(screenShowsNear(w.panel, w.point(2), kSelectedLine, 1, 40));
    // Above the selected point the background shows the selection colour
    // at 77/255 over the background.
    const table_graph::Rgba tint = table_graph::blendOver(table_graph::Rgba{0, 0, 64, 255},
                                                          table_graph::Rgba{255, 0, 0, 77});
    // Blending 77/255 of red over the background gives red 77 and blue 64 * 178 / 255, about 45.
    // The sample lies near the plot's top, far from the curve at value 50.
    EXPECT_TRUE(
        screenShowsNear(w.panel, wxPoint(w.point(2).x + 3, r.y + 7), ColourRgba{tint.r, tint.g, tint.b, 255}, 1, 4));
    EXPECT_TRUE(screenShowsNear(w.panel, wxPoint(w.point(4).x - 3, r.y + 7), kBackground, 1, 2))
        << "no tint over unselected points";
    // The ECU marker: a ring of radius 4 around point 1.
    const wxPoint marker(w.point(1).x, w.point(1).y - 1);
    EXPECT_TRUE(screenShowsNear(w.panel, marker + wxPoint(4, 0), kEcu, 1, 40));
    EXPECT_TRUE(screenShowsNear(w.panel, marker + wxPoint(-4, 0), kEcu, 1, 40));
    // Saved before the background mode changes, so the picture still shows the tint.
    saveScreenshot(w.panel, "table-graph.png");

    // Background Select "No" blends nothing.
    w.panel->setBackgroundMode(kTableBgNo);
    ASSERT_TRUE(w.painted());
    EXPECT_TRUE(screenShowsNear(w.panel, wxPoint(w.point(2).x + 3, r.y + 7), kBackground, 1, 2));
}

TEST(TableGraphPanel, XLabelsThatWouldOverlapAreSkippedEarlierColumnsWinning) {
    PanelWorld w;
    // A hundred and twenty breakpoints cannot all be labelled in 560 pixels.
    w.panel->setModel(w.world.model(w.world.longTable));
    ASSERT_TRUE(w.painted());
    const auto& labels = w.panel->labelRects();
    // At least three labels are required, so the pairwise overlap check below has something to
    // compare.
    ASSERT_GT(labels.size(), 2u);
    EXPECT_LT(labels.size(), 120u);
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].Intersects(labels[j])) << i << " and " << j;
    // The first column's label is always drawn, centred on the plot's left edge.
    const wxRect& first = labels.front();
    EXPECT_NEAR(first.x + first.width / 2.0, double(w.panel->plotRect().x), 1.5);
}

TEST(TableGraphPanel, AxesThatAreNotMonotonicStillDrawUnderTheWarning) {
    PanelWorld w;
    IMetaObjectModel* bent = w.world.model(w.world.bent);
    TableGraphWorld::userRange(bent, 0.0, 100.0);
    w.panel->setModel(bent);
    ASSERT_TRUE(w.painted());
    // Confirms that the table really has the bent axis; otherwise the drawing check would pass
    // without testing this case.
    ASSERT_FALSE(bent->axesMonotonic());
    EXPECT_GT(w.panel->plotRect().width, 2) << "the graph is drawn all the same";
    // The red text, centred on the panel, 5 pixels below the plot's top.
    const wxRect r = w.panel->plotRect();
    const int centre = w.panel->GetClientSize().x / 2;
    // Searches a square of 25 by 25 pixels, because the exact place of the letters' strokes
    // depends on the font. The wide tolerance accepts smoothed edges.
    EXPECT_TRUE(screenShowsNear(w.panel, wxPoint(centre, r.y + 5 + 7), ColourRgba{255, 0, 0, 255}, 12, 60));
}
