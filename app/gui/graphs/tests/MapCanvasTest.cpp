/*
 * Drives a real map canvas in a real window and checks what it paints and how it reacts to input.
 * Each test builds a CanvasWorld, waits for painted() so that the projected sites are current,
 * then sends input or edits the settings and compares the settings, the model data or the screen
 * pixels. The canvas works on the fixture's own settings object, so a change on either side is
 * visible to the other. Input comes in two kinds: simulated mouse and keys pass through the
 * display server and need an event loop wait, while events handed to ProcessEvent have run when
 * the call returns. The tests need a running display.
 */
#include "app/gui/graphs/MapCanvas.h"

#include "app/base/graphs/MapGraphSettings.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/gui/graphs/tests/GraphWindowsWorld.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

using graphs_gui_test::GraphWindowsWorld;
using vorn::ColourRgba;
using vorn::ModelIndex;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::ScreenPixels;

namespace {

// The three channels differ within the background and fill colours, so a swap of red and blue
// changes the pixel. All are opaque, which lets the screen checks compare for exact equality
// instead of allowing for blending.
constexpr ColourRgba kBackground{20, 30, 60, 255};
constexpr ColourRgba kFill{210, 90, 30, 255};
constexpr ColourRgba kWire{250, 250, 250, 255};

// A canvas filling a frame, over the world's map, looking straight down on
// the map's plane with flat faces.
struct CanvasWorld {
    // Members are destroyed in reverse order, so the world and the settings, declared before the
    // frame, outlive it. The canvas is created as a child of the frame's window and is held here
    // only as a plain pointer.
    GraphWindowsWorld world;
    MapGraphSettings settings;
    vorn::testing_support::TestFrame frame{"map canvas", wxSize(480, 360)};
    MapCanvasAgg* canvas = nullptr;
    int passedOn = 0;

    // Colours, colour mode and camera distance are set before the canvas exists, so its first
    // frame already uses them. The counter is connected before setModel, so that it also catches a
    // signal sent while the model is being set.
    CanvasWorld() {
        settings.colours[kMapGraphBackground].setColour(kBackground);
        settings.colours[kMapGraphFill].setColour(kFill);
        settings.colours[kMapGraphWireframe].setColour(kWire);
        settings.colours[kMapGraphAxisLine].setColour(kWire);
        settings.colourMode = kColourGraphSolid;
        settings.translation = {0.0f, 0.0f, -55.0f};
        canvas = new MapCanvasAgg(frame.frame, settings);
        canvas->SetSize(frame.frame->GetClientSize());
        canvas->selectionPassedOn.connect([this] { ++passedOn; });
        canvas->setModel(world.model());
    }

    // Waits until the canvas has painted a frame with nothing left to do
    // and the server shows it.
    bool painted() {
        // The count is read before Refresh, so a frame painted earlier cannot satisfy the wait. A
        // frame that leaves the canvas dirty does not count either; the loop then goes on to the
        // next one.
        const int before = canvas->framesPainted();
        canvas->Refresh();
        return runLoopUntil([&] { return canvas->framesPainted() > before && !canvas->isDirty(); });
    }
    // The screen colour of a canvas point, read at most every 50 ms (faster
    // reads starve the toolkit's redraw).
    bool screenShows(wxPoint at, const ColourRgba& colour) {
        // Starting one second in the past lets the first pass read the screen at once; the 50 ms
        // limit applies from the second reading on.
        auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        bool seen = false;
        runLoopUntil([&] {
            if (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(50)) return false;
            last = std::chrono::steady_clock::now();
            ScreenPixels pixels(canvas);
            seen = pixels.at(at.x, at.y) == wxColour(colour.red, colour.green, colour.blue);
            return seen;
        });
        // The wait's own result is not needed: seen holds the outcome of the last reading and
        // stays false if the colour did not show before the loop gave up.
        return seen;
    }
    // The projected window point of a mesh site in the last frame.
    wxPoint site(int column, int row) const {
        // Sites are stored row after row, so site (2, 1) with 8 columns is entry 1 * 8 + 2 = 10.
        // The points belong to the last painted frame: after a resize or a camera change, call
        // painted() first or they point to the old places.
        const auto& p = canvas->renderer().projected()[std::size_t(row * GraphWindowsWorld::kColumns + column)];
        return wxPoint(int(std::lround(p[0])), int(std::lround(p[1])));
    }
    // The middle of the face whose lower corner is the mesh site.
    wxPoint faceCentre(int column, int row) const {
        // Uses the opposite corner too, so the column may go up to 6 and the row up to 4 on the 8
        // by 6 mesh. Averaging two opposite corners lands well inside the face, away from the
        // wires along its edges.
        const wxPoint a = site(column, row), b = site(column + 1, row + 1);
        return wxPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
    }
    // The input simulator takes screen coordinates, while site() and faceCentre() give points
    // within the canvas.
    wxPoint screen(wxPoint p) const { return canvas->ClientToScreen(p); }
};

std::string text(const vorn::String& s) { return std::string(s.utf8_str()); }

void saveScreenshot(wxWindow* window, const char* name) {
    const wxString folder(VORN_GRAPHS_SCREENSHOT_FOLDER);
    // Missing parent folders are created too, and a folder that is already there is fine. The
    // result is not checked here because a failure shows up when the image is saved below.
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxImage image = ScreenPixels(window).image();
    // Saving needs wxWidgets' PNG image handler to be registered before the test runs.
    EXPECT_TRUE(image.SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG));
}

}  // namespace

TEST(MapCanvas, ShowsTheMapOverItsBackgroundInTheBuffersColourOrder) {
    // An 8 by 6 mesh has 7 by 5 faces, so face (3, 2) is the exact middle one and face (0, 0) lies
    // at a corner. Checking both shows that the map is filled out to its edge.
    CanvasWorld w;
    ASSERT_TRUE(w.painted());
    EXPECT_EQ(w.canvas->mesh().columns(), 8u);
    EXPECT_EQ(w.canvas->mesh().rows(), 6u);
    // A colour with distinct channels: swapped channels would show here.
    EXPECT_TRUE(w.screenShows(w.faceCentre(3, 2), kFill)) << "a face in the middle of the map";
    EXPECT_TRUE(w.screenShows(w.faceCentre(0, 0), kFill)) << "a corner face";
    EXPECT_TRUE(w.screenShows(wxPoint(w.canvas->GetClientSize().x / 2, 3), kBackground)) << "above the map";
    // The axes are drawn with their labels: every X and Y breakpoint text
    // that fits, and the value axis's ticks. The label colours are told
    // apart here: the preference colours read alike (black) until the
    // preferences are loaded, and later tests of the process see them
    // loaded. Eight X labels go in one level after the first (7 is prime),
    // which does not fit at this size; the six Y labels do.
    w.settings.colours[kMapGraphTextX].setColour(ColourRgba{255, 0, 0, 255});
    // Labels are counted by colour below, so the three axes need three different ones, and the
    // canvas must paint again before its text list carries them.
    w.settings.colours[kMapGraphTextY].setColour(ColourRgba{0, 0, 255, 255});
    w.settings.colours[kMapGraphTextZ].setColour(ColourRgba{0, 128, 0, 255});
    ASSERT_TRUE(w.painted());
    int xLabels = 0, yLabels = 0;
    for (const MapTextItem& item : w.canvas->renderer().texts()) {
        if (item.colour == w.settings.colour(kMapGraphTextX)) ++xLabels;
        if (item.colour == w.settings.colour(kMapGraphTextY)) ++yLabels;
    }
    EXPECT_GE(xLabels, 1);
    EXPECT_EQ(yLabels, GraphWindowsWorld::kRows);
    // The X labels come first in the text list, so its front entry is the first column's
    // breakpoint.
    EXPECT_EQ(text(w.canvas->renderer().texts().front().text), "1000") << "the first X breakpoint";
    saveScreenshot(w.canvas, "map-canvas.png");
}

TEST(MapCanvas, ResizeRedrawsAtTheNewSizeAndShrinkingKeepsTheSharedBuffer) {
    CanvasWorld w;
    ASSERT_TRUE(w.painted());
    const wxPoint before = w.faceCentre(3, 2);
    // The buffer and its counter are static and shared by the canvases of the process, so the test
    // compares against the count at this moment instead of a fixed number.
    const int allocations = MapCanvasAgg::sharedBufferAllocations();

    w.frame.frame->SetClientSize(640, 480);
    // The canvas is sized by hand after the frame, as in the fixture, so the new size does not
    // depend on a layout pass.
    w.canvas->SetSize(w.frame.frame->GetClientSize());
    ASSERT_TRUE(w.painted());
    const wxSize grown = w.canvas->GetClientSize();
    EXPECT_EQ(grown, wxSize(640, 480));
    EXPECT_GE(MapCanvasAgg::sharedBuffer().GetWidth(), 640);
    EXPECT_EQ(MapCanvasAgg::sharedBufferAllocations(), allocations + 1) << "a larger canvas grows the buffer";
    // faceCentre reads the frame painted since the resize, so a different point shows that the
    // projection followed the window and not just the buffer.
    const wxPoint after = w.faceCentre(3, 2);
    EXPECT_NE(after, before) << "the map is laid out for the new size";
    EXPECT_TRUE(w.screenShows(after, kFill));
    EXPECT_TRUE(w.screenShows(wxPoint(grown.x / 2, 3), kBackground));

    w.frame.frame->SetClientSize(300, 200);
    w.canvas->SetSize(w.frame.frame->GetClientSize());
    ASSERT_TRUE(w.painted());
    // The count stays at one above the start: going from 640 by 480 to 300 by 200 fits in the
    // buffer already there.
    EXPECT_EQ(MapCanvasAgg::sharedBufferAllocations(), allocations + 1) << "a smaller canvas reuses the buffer";
    EXPECT_TRUE(w.screenShows(w.faceCentre(3, 2), kFill));
}

TEST(MapCanvas, AClickSelectsTheNearestSiteAndAClickFarFromEverySiteClearsTheSelection) {
    CanvasWorld w;
    ASSERT_TRUE(w.painted());
    wxUIActionSimulator input;
    // Mesh rows run upwards: mesh row 1 is model row 4.
    input.MouseMove(w.screen(w.site(2, 1) + wxPoint(3, -2)));
    input.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return w.settings.selection.count() == 1; }));
    EXPECT_EQ(w.settings.selection.current(), ModelIndex(4, 2));
    EXPECT_EQ(w.settings.selection.cursor(), ModelIndex(4, 2));
    EXPECT_FLOAT_EQ(w.settings.selection.weightAt(4, 2), 1.0f);
    EXPECT_GE(w.passedOn, 1) << "the view passes the selection on";

    // A drag from there selects the rectangle to the site released on.
    input.MouseMove(w.screen(w.site(2, 1)));
    input.MouseDown();
    input.MouseMove(w.screen(w.site(3, 1) + wxPoint(0, 1)));
    input.MouseMove(w.screen(w.site(4, 2)));
    input.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return w.settings.selection.count() == 6; }));
    for (int row = 3; row <= 4; ++row)
        for (int column = 2; column <= 4; ++column)
            EXPECT_TRUE(w.settings.selection.contains(ModelIndex(row, column))) << row << "," << column;

    // The top left corner of the canvas is farther than 20 pixels from the map's sites, so the
    // click finds nothing to select.
    input.MouseMove(w.screen(wxPoint(2, 2)));
    input.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return w.settings.selection.count() == 0; }));
    EXPECT_TRUE(w.settings.selection.pointer().isInvalid()) << "no hover site beyond 20 pixels";
    EXPECT_TRUE(w.settings.selection.cursor().isInvalid());
}

TEST(MapCanvas, RightDragUpByAHundredPixelsPreviewsAndAppliesFiftyPercent) {
    CanvasWorld w;
    ASSERT_TRUE(w.painted());
    // The site is selected directly instead of by a click, and the weights are rebuilt so that
    // they match the selection before the drag starts.
    w.settings.selection.add(ModelIndex(4, 2));
    w.settings.selection.rebuildWeights();
    // real() takes the column first and ModelIndex the row first, so real(2, 4) is the selected
    // ModelIndex(4, 2). The second value is its unselected neighbour in the same row.
    const double site = w.world.real(2, 4), other = w.world.real(3, 4);

    wxUIActionSimulator input;
    const wxPoint start = w.screen(wxPoint(240, 250));
    input.MouseMove(start);
    input.MouseDown(wxMOUSE_BTN_RIGHT);
    // The drag counts from its first motion.
    input.MouseMove(start - wxPoint(0, 1));
    // The first motion put the pointer 1 pixel above the start and the last one puts it 101 above,
    // so 100 pixels count. At half a percent per pixel that gives 0.5.
    for (int dy = 10; dy <= 100; dy += 10) input.MouseMove(start - wxPoint(0, 1 + dy));
    const bool previewed = runLoopUntil([&] { return std::fabs(w.settings.percentChange - 0.5) < 1e-9; });
    // The simulator holds down the real right button. It is released before the assertion can
    // leave the test, otherwise later tests would start with the button still pressed.
    if (!previewed) input.MouseUp(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(previewed) << w.settings.percentChange;
    EXPECT_TRUE(w.settings.percentChangeActive);
    // During the drag only the settings carry the change; the model is written when the button
    // goes up.
    EXPECT_DOUBLE_EQ(w.world.real(2, 4), site) << "a preview only";
    ASSERT_TRUE(w.painted());
    input.MouseUp(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(runLoopUntil([&] { return !w.settings.percentChangeActive; }));
    // The selected site has weight 1, so it takes the full fifty percent: a value of 100 would
    // become 150. Afterwards percentChange is back to exactly 0, ready for the next drag.
    EXPECT_NEAR(w.world.real(2, 4), site * 1.5, 0.1);
    EXPECT_DOUBLE_EQ(w.world.real(3, 4), other) << "outside the selection";
    EXPECT_EQ(w.settings.percentChange, 0.0);
}

TEST(MapCanvas, ARightDragThatLosesTheCaptureChangesNothing) {
    CanvasWorld w;
    ASSERT_TRUE(w.painted());
    w.settings.selection.add(ModelIndex(4, 2));
    w.settings.selection.rebuildWeights();
    const double site = w.world.real(2, 4);

    wxUIActionSimulator input;
    const wxPoint start = w.screen(wxPoint(240, 250));
    input.MouseMove(start);
    input.MouseDown(wxMOUSE_BTN_RIGHT);
    // The exact percentage does not matter here, only that a preview is running when the capture
    // is lost.
    for (int dy = 10; dy <= 60; dy += 10) input.MouseMove(start - wxPoint(0, dy));
    const bool dragging = runLoopUntil([&] { return w.settings.percentChangeActive; });
    // As in the test above, the button goes up before a failing assertion ends the test.
    if (!dragging) input.MouseUp(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(dragging);
    EXPECT_TRUE(w.canvas->HasCapture());
    // What the toolkit sends when the display server breaks the grab (a
    // window of another program, a system popup); a capture taken by a
    // window of this program is only stacked, not lost.
    wxMouseCaptureLostEvent lost(w.canvas->GetId());
    lost.SetEventObject(w.canvas);
    // The handler runs within this call, so the preview must already be off on the next line,
    // without a wait.
    w.canvas->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(w.settings.percentChangeActive);
    // The real button is still down and its release arrives after the capture was lost. painted()
    // runs the event loop, so the release is handled before the checks that nothing was applied.
    input.MouseUp(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(w.painted());
    EXPECT_DOUBLE_EQ(w.world.real(2, 4), site);
    EXPECT_EQ(w.settings.percentChange, 0.0);
}

TEST(MapCanvas, TheWheelZoomsByThreePerNotchAndStopsAtBothEnds) {
    CanvasWorld w;
    ASSERT_TRUE(w.painted());
    // Sends a wheel event straight to the canvas. The rotation is given in multiples of the delta
    // of 120, so wheel(-2) is one event of -240 that counts as two notches.
    auto wheel = [&](int notches) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetEventObject(w.canvas);
        event.SetId(w.canvas->GetId());
        event.m_x = 100;
        event.m_y = 100;
        event.m_wheelDelta = 120;
        event.m_wheelRotation = 120 * notches;
        w.canvas->GetEventHandler()->ProcessEvent(event);
    };
    // From the fixture's -55, one notch forward gives -52 and two notches back give -52 - 6 = -58.
    wheel(1);
    EXPECT_FLOAT_EQ(w.settings.translation[2], -52.0f);
    wheel(-2);
    EXPECT_FLOAT_EQ(w.settings.translation[2], -58.0f);
    // Forty notches would move the camera by 120, from -58 to 62, and the eighty below by 240 the
    // other way. Both go far past the range, so the value must stop exactly at the limit.
    for (int i = 0; i < 40; ++i) wheel(1);
    EXPECT_FLOAT_EQ(w.settings.translation[2], MapCanvasAgg::kZoomNear);
    for (int i = 0; i < 80; ++i) wheel(-1);
    EXPECT_FLOAT_EQ(w.settings.translation[2], MapCanvasAgg::kZoomFar);
}

TEST(MapCanvas, CtrlDragRotatesPlainDragSelectsAndRotateModeSwapsThem) {
    CanvasWorld w;
    ASSERT_TRUE(w.painted());
    wxUIActionSimulator input;
    // The modifier goes down before the button and up after it, so the canvas sees it through the
    // whole drag.
    auto drag = [&](wxPoint from, wxPoint to, int modifier) {
        if (modifier) input.KeyDown(modifier);
        input.MouseMove(w.screen(from));
        input.MouseDown();
        // Multiplying before dividing keeps the rounding small, and the fifth step lands exactly
        // on the end point.
        for (int i = 1; i <= 5; ++i) input.MouseMove(w.screen(from + (to - from) * i / 5));
        input.MouseUp();
        if (modifier) input.KeyUp(modifier);
    };
    const std::array<float, 9> start = w.settings.rotation;
    drag(w.site(1, 1), w.site(3, 1), WXK_CONTROL);
    ASSERT_TRUE(runLoopUntil([&] { return w.settings.rotation != start; }));
    EXPECT_EQ(w.settings.selection.count(), 0) << "a Ctrl drag does not select";
    // The model matrix follows the rotation at its scale of 1.
    EXPECT_NEAR(w.settings.modelMatrix[0], w.settings.rotation[0], 1e-6);
    // Both are the second diagonal element: index 5 in the 4 by 4 matrix and index 4 in the 3 by 3
    // rotation.
    EXPECT_NEAR(w.settings.modelMatrix[5], w.settings.rotation[4], 1e-6);

    // Undoes the turn so that the plain drag starts from a known view. The repaint after it brings
    // the projected sites back in line before drag() asks for them.
    w.settings.resetView();
    w.settings.rotateMode = true;
    ASSERT_TRUE(w.painted());
    const std::array<float, 9> reset = w.settings.rotation;
    drag(w.site(2, 2), w.site(4, 2), 0);
    ASSERT_TRUE(runLoopUntil([&] { return w.settings.rotation != reset; }));
    EXPECT_EQ(w.settings.selection.count(), 0) << "in rotate mode a plain drag turns the map";
    // The drag turned the map, so the sites have moved on screen. Without this frame the click
    // below would aim at the place where site (4, 3) was before.
    ASSERT_TRUE(w.painted());
    input.KeyDown(WXK_CONTROL);
    input.MouseMove(w.screen(w.site(4, 3)));
    input.MouseClick();
    input.KeyUp(WXK_CONTROL);
    ASSERT_TRUE(runLoopUntil([&] { return w.settings.selection.count() == 1; })) << "and a Ctrl click selects";
}

TEST(MapCanvas, AltDragPansTheCameraAndReleasingAltClearsTheHoverSite) {
    CanvasWorld w;
    ASSERT_TRUE(w.painted());
    // A hover site is set by hand so that there is something for the release of Alt to clear. It
    // has to survive the pan itself, which is checked before the key goes up.
    w.settings.selection.setPointer(ModelIndex(2, 2));
    const std::array<float, 3> start = w.settings.translation;
    wxUIActionSimulator input;
    input.KeyDown(WXK_ALT);
    input.MouseMove(w.screen(wxPoint(200, 200)));
    input.MouseDown();
    for (int i = 1; i <= 4; ++i) input.MouseMove(w.screen(wxPoint(200 + 10 * i, 200 - 5 * i)));
    input.MouseUp();
    // The pan moves 0.05 units per pixel, so 40 pixels give 2.0. After the third motion it is only
    // 1.5, so waiting for more than 1.9 means that the drag has reached its end.
    ASSERT_TRUE(runLoopUntil([&] { return w.settings.translation[0] > start[0] + 1.9f; }));
    EXPECT_NEAR(w.settings.translation[0], start[0] + 40 * 0.05f, 1e-4);
    EXPECT_NEAR(w.settings.translation[1], start[1] + 20 * 0.05f, 1e-4) << "up moves the map up";
    // The translation from before the pan is kept in savedTranslation.
    EXPECT_EQ(w.settings.savedTranslation, start);
    EXPECT_FALSE(w.settings.selection.pointer().isInvalid());
    input.KeyUp(WXK_ALT);
    EXPECT_TRUE(runLoopUntil([&] { return w.settings.selection.pointer().isInvalid(); }));
}

// A busy server coalesces or drops a drag's motions: a turn (Ctrl) and a
// pan (Alt) end where the button goes up whichever motions arrived.
TEST(MapCanvas, ATurnOrAPanEndsWhereTheButtonGoesUpWhicheverMotionsArrived) {
    CanvasWorld w;
    ASSERT_TRUE(w.painted());
    // Hands the canvas a mouse event directly, so the test decides which motions arrive. The left
    // button is reported as down for the press and the motions and as up for the release.
    auto send = [&](wxEventType type, wxPoint at, bool ctrl, bool alt) {
        wxMouseEvent event(type);
        event.SetEventObject(w.canvas);
        event.SetId(w.canvas->GetId());
        event.m_x = at.x;
        event.m_y = at.y;
        event.m_controlDown = ctrl;
        event.m_altDown = alt;
        event.m_leftDown = type != wxEVT_LEFT_UP;
        w.canvas->GetEventHandler()->ProcessEvent(event);
    };
    const wxPoint from(200, 200), to(240, 180);
    // Four deliveries of the same drag: complete, without its last point, with one point only, and
    // with none at all. The last one leaves the whole movement to the release.
    const std::vector<std::vector<wxPoint>> arrived{
        {{210, 195}, {220, 190}, {230, 185}, to}, {{210, 195}, {220, 190}, {230, 185}}, {{220, 190}}, {}};
    for (const bool pan : {false, true}) {
        // The turn keeps to one axis, so that its steps add up exactly.
        const wxPoint end = pan ? to : wxPoint(to.x, from.y);
        std::vector<std::array<float, 9>> rotations;
        for (const auto& motions : arrived) {
            // Resetting before each drag gives them all the same start, without which the
            // rotations collected for comparison could not agree.
            w.settings.resetView();
            const std::array<float, 3> start = w.settings.translation;
            const std::array<float, 9> turnedFrom = w.settings.rotation;
            send(wxEVT_LEFT_DOWN, from, !pan, pan);
            for (const wxPoint& p : motions) send(wxEVT_MOTION, pan ? p : wxPoint(p.x, from.y), !pan, pan);
            send(wxEVT_LEFT_UP, end, !pan, pan);
            const std::string label = (pan ? "pan, " : "turn, ") + std::to_string(motions.size()) + " motions";
            if (pan) {
                // From (200, 200) to (240, 180) is 40 pixels right and 20 up, so the map moves by
                // 2.0 and 1.0. The same result is expected for all four deliveries.
                EXPECT_NEAR(w.settings.translation[0], start[0] + 40 * 0.05f, 1e-4) << label;
                EXPECT_NEAR(w.settings.translation[1], start[1] + 20 * 0.05f, 1e-4) << label;
            } else {
                EXPECT_NE(w.settings.rotation, turnedFrom) << label;
                EXPECT_EQ(w.settings.translation, start) << label;
                rotations.push_back(w.settings.rotation);
            }
        }
        // Compares the later turns with the one that got all its motions. In the pan round the
        // list is empty and the loop does not run.
        for (size_t i = 1; i < rotations.size(); ++i)
            for (size_t k = 0; k < 9; ++k)
                EXPECT_NEAR(rotations[i][k], rotations[0][k], 1e-5) << "turn, " << arrived[i].size() << " motions";
    }
}

TEST(MapCanvas, AnUnchangedCanvasLetsGoOfTheTimerAndTheNextChangeBringsItBack) {
    CanvasWorld w;
    ASSERT_TRUE(w.painted());
    // Painted with nothing left to do, the canvas stops listening.
    EXPECT_TRUE(runLoopUntil([&] { return !w.canvas->followsTimer(); })) << "an unchanged canvas is not ticked";
    // With the timer released, nothing should ask for a frame, so the count has to stand still
    // through 200 ms of event handling.
    const int frames = w.canvas->framesPainted();
    runLoopFor(std::chrono::milliseconds(200));
    EXPECT_EQ(w.canvas->framesPainted(), frames) << "and not painted";
    w.canvas->requestRebuild();
    // Checked without running the loop: the request itself must connect the canvas to the timer
    // again, since otherwise no tick would come to draw the change.
    EXPECT_TRUE(w.canvas->followsTimer());
    EXPECT_TRUE(runLoopUntil([&] { return w.canvas->framesPainted() > frames && !w.canvas->isDirty(); }))
        << "a change is drawn by the next ticks";
    EXPECT_TRUE(runLoopUntil([&] { return !w.canvas->followsTimer(); }));
}

TEST(MapCanvas, ChangesRepaintAtMostOncePerAnimationTick) {
    CanvasWorld w;
    ASSERT_TRUE(w.painted());
    // The first frame rebuilt the mesh and asked for one more.
    ASSERT_TRUE(w.painted());
    vorn::gui::wx::AnimTimer& timer = *vorn::gui::wx::AnimTimer::instance();
    // A producer far faster than the animation's beat.
    wxTimer producer;
    // Asks for a repaint about once a millisecond. The canvas has to merge these requests, because
    // one frame for each would outrun the animation.
    producer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { w.canvas->requestRepaint(); });
    const int frames = w.canvas->framesPainted();
    const int ticks = timer.thread().postedTicks();
    producer.Start(1);
    // Waiting for ticks instead of a fixed time keeps the comparison valid on a slow machine.
    // Eight of them leave room for many more requests than frames.
    ASSERT_TRUE(runLoopUntil([&] { return timer.thread().postedTicks() >= ticks + 8; }));
    producer.Stop();
    const int painted = w.canvas->framesPainted() - frames;
    const int ticked = timer.thread().postedTicks() - ticks;
    EXPECT_GT(painted, 0);
    // Ticks are counted when they are posted, not when they are handled. One posted just before
    // the count began may still paint a frame after it, hence the extra one.
    EXPECT_LE(painted, ticked + 1);
}

namespace {

// Whether the screen shows the colour anywhere in a band of the canvas.
bool bandShows(wxWindow* window, const wxRect& band, const wxColour& colour) {
    // Polls like screenShows: the first reading comes at once, later ones at least 50 ms apart.
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    bool seen = false;
    runLoopUntil([&] {
        if (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(50)) return false;
        last = std::chrono::steady_clock::now();
        ScreenPixels pixels(window);
        // GetBottom and GetRight are the last pixel inside the band, so the bounds add one. Both
        // loops stop at the first match.
        for (int y = band.y; y < band.GetBottom() + 1 && !seen; ++y)
            for (int x = band.x; x < band.GetRight() + 1 && !seen; ++x) seen = pixels.at(x, y) == colour;
        return seen;
    });
    return seen;
}

}  // namespace

TEST(MapCanvas, TheTextPassDrawsTheGradientBarTheAxisWarningAndThePercentReadOut) {
    CanvasWorld w;
    w.settings.colourMode = kColourGraphDefault;
    // A fully transparent shadow keeps a second colour out of the text areas that are searched
    // below.
    w.settings.colours[kMapGraphTextShadow].setColour(ColourRgba{0, 0, 0, 0});
    ASSERT_TRUE(w.painted());
    const wxSize size = w.canvas->GetClientSize();
    const int h = w.canvas->GetCharHeight();
    // The bar's frame, one pixel outside the bar at (5, 10) at 96 DPI.
    EXPECT_TRUE(w.screenShows(wxPoint(4, 10 + 3 * h), ColourRgba{221, 221, 221, 255}));
    // One text line high, starting one and a half lines above the bottom. With a height of 360 and
    // h = 16 it covers y = 336 to 351.
    const wxRect bottomLine(1, size.y - h - h / 2, size.x / 2, h);
    {
        // Absence is checked with a single reading after the frame is painted. bandShows waits for
        // a colour to appear, so here it would use up its whole wait before returning false.
        ScreenPixels pixels(w.canvas);
        bool red = false;
        for (int y = bottomLine.y; y <= bottomLine.GetBottom(); ++y)
            for (int x = bottomLine.x; x <= bottomLine.GetRight(); ++x) red = red || pixels.at(x, y) == *wxRED;
        EXPECT_FALSE(red) << "monotonic axes: no warning";
    }

    // The legend at the bottom right; the value labels at the top right
    // only once a site is current.
    const wxColour textColour(0, 255, 128);
    // A green that the other colours set in this test do not use, so a match in a band can be
    // taken as text.
    w.settings.colours[kMapGraphText].setColour(ColourRgba{0, 255, 128, 255});
    ASSERT_TRUE(w.painted());
    const wxRect topRight(size.x * 2 / 3, 0, size.x / 3, 4 * h);
    EXPECT_TRUE(bandShows(w.canvas, wxRect(size.x * 3 / 4, size.y - 4 * h, size.x / 4, 4 * h), textColour));
    {
        ScreenPixels pixels(w.canvas);
        bool text = false;
        for (int y = topRight.y; y <= topRight.GetBottom(); ++y)
            for (int x = topRight.x; x <= topRight.GetRight(); ++x) text = text || pixels.at(x, y) == textColour;
        EXPECT_FALSE(text) << "no current site: no value labels";
    }
    // Sets the current site without a click; the value labels follow the cursor, not the number of
    // selected sites.
    w.settings.selection.setCursor(ModelIndex(4, 2));
    ASSERT_TRUE(w.painted());
    EXPECT_TRUE(bandShows(w.canvas, topRight, textColour)) << "the current site's values";

    // The flag is cleared by hand while the data stays the same, so the warning is seen to depend
    // on the flag alone.
    w.settings.axesValid = false;
    ASSERT_TRUE(w.painted());
    EXPECT_TRUE(bandShows(w.canvas, bottomLine, wxColour(255, 0, 0))) << "the warning";

    w.settings.percentChangeActive = true;
    // Set directly instead of through a right drag. The warning is still on, so the small read-out
    // has to show in the same bottom line.
    w.settings.percentChange = 0.125;
    ASSERT_TRUE(w.painted());
    const wxColour readOut(247, 206, 0);
    EXPECT_TRUE(bandShows(w.canvas, bottomLine, readOut)) << "the small read-out over the warning";
    EXPECT_TRUE(bandShows(w.canvas, wxRect(size.x / 4, 0, size.x / 2, 3 * h), readOut)) << "the large one on top";
}

TEST(MapCanvas, ArrowKeysTurnWithCtrlAndPanWithAltAndOtherKeysGoToTheView) {
    CanvasWorld w;
    ASSERT_TRUE(w.painted());
    // Delivers the key event directly, so its effect can be checked on the next line and no key
    // stays pressed.
    auto key = [&](int code, int modifiers) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.SetEventObject(w.canvas);
        event.m_keyCode = code;
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        event.SetAltDown(modifiers & wxMOD_ALT);
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        w.canvas->GetEventHandler()->ProcessEvent(event);
    };
    struct Case {
        int code, modifiers;
        float panX, panY;
    };
    // A step pans by 0.05, or by 0.5 with Shift. Left and down are negative.
    for (const Case& c : {Case{WXK_LEFT, wxMOD_ALT, -0.05f, 0.0f}, Case{WXK_RIGHT, wxMOD_ALT | wxMOD_SHIFT, 0.5f, 0.0f},
                          Case{WXK_UP, wxMOD_ALT, 0.0f, 0.05f}, Case{WXK_DOWN, wxMOD_ALT | wxMOD_SHIFT, 0.0f, -0.5f}}) {
        // Elements 12 and 13 are the matrix's X and Y translation. They are read anew for each
        // case because the pans add up.
        const float x = w.settings.modelMatrix[12], y = w.settings.modelMatrix[13];
        key(c.code, c.modifiers);
        EXPECT_NEAR(w.settings.modelMatrix[12] - x, c.panX, 1e-6) << c.code;
        EXPECT_NEAR(w.settings.modelMatrix[13] - y, c.panY, 1e-6) << c.code;
    }
    // A turn and the opposite turn come back to the start.
    const std::array<float, 9> start = w.settings.rotation;
    // One step with Shift turns by 0.2 radians, so the element becomes sin(0.2), about 0.1987. The
    // opposite key must then undo it, or the tilt tested next would start from a turned view.
    key(WXK_RIGHT, wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_NEAR(w.settings.rotation[1], std::sin(0.2f), 1e-6) << "Shift turns 0.2 radians";
    key(WXK_LEFT, wxMOD_CONTROL | wxMOD_SHIFT);
    for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(w.settings.rotation[k], start[k], 1e-5);
    key(WXK_DOWN, wxMOD_CONTROL);
    // Without Shift the step is a tenth of that, 0.02 radians, whose sine is about 0.019999.
    EXPECT_NEAR(w.settings.rotation[5], std::sin(0.02f), 1e-6) << "a tilt about the screen's horizontal axis";

    int viewKeys = 0;
    // Counts only the two keys sent below and returns true for whatever it is given.
    w.canvas->viewKeyDown = [&](wxKeyEvent& event) {
        viewKeys += event.GetKeyCode() == WXK_LEFT || event.GetKeyCode() == 'A';
        return true;
    };
    const std::array<float, 16> matrix = w.settings.modelMatrix;
    // A plain arrow and a Ctrl combination that is not an arrow must both reach the view and leave
    // the matrix as it was.
    key(WXK_LEFT, 0);
    key('A', wxMOD_CONTROL);
    EXPECT_EQ(viewKeys, 2);
    EXPECT_EQ(w.settings.modelMatrix, matrix);
}

TEST(MapCanvas, TheScrollBarSetsTheZoom) {
    CanvasWorld w;
    ASSERT_TRUE(w.painted());
    // The position matters only for the thumb event; the others move relative to the bar or to its
    // end.
    auto scroll = [&](wxEventType type, int position = 0) {
        wxScrollWinEvent event(type, position, wxHORIZONTAL);
        event.SetEventObject(w.canvas);
        w.canvas->GetEventHandler()->ProcessEvent(event);
    };
    // Position p of the bar stands for p / 127 * 60 - 85, so the bottom, 127, gives -25 and
    // position 0 gives -85.
    scroll(wxEVT_SCROLLWIN_BOTTOM);
    EXPECT_FLOAT_EQ(w.settings.translation[2], -25.0f);
    // A page is 12 positions, so one page up from 127 is 115, a zoom of about -30.67.
    scroll(wxEVT_SCROLLWIN_PAGEUP);
    EXPECT_NEAR(w.settings.translation[2], 115.0f / 127.0f * 60.0f - 85.0f, 1e-4);
    scroll(wxEVT_SCROLLWIN_THUMBTRACK, 0);
    EXPECT_FLOAT_EQ(w.settings.translation[2], -85.0f);
}

TEST(MapCanvas, ThroughAMirroringProxyAClickSelectsTheSourceSiteAndAProxyThatWentIsNotReadAgain) {
    CanvasWorld w;
    // This pointer is the test's only hold on the proxy. The canvas gets the bare pointer and does
    // not keep the proxy alive, which the second half of the test relies on.
    vorn::RefCountedGuardedPtr<MetaObjectModelProxy> proxy(new MetaObjectModelProxy());
    proxy->setSource(w.world.model(), kOrientMirrorColumns);
    w.canvas->setModel(proxy.get());
    ASSERT_TRUE(w.painted());
    wxUIActionSimulator input;
    input.MouseMove(w.screen(w.site(2, 1)));
    input.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return w.settings.selection.count() == 1; }));
    // Mesh column 2 of the mirrored view is source column 8 - 1 - 2.
    EXPECT_EQ(w.settings.selection.current(), ModelIndex(4, 5));

    // Taken while the mesh still exists: once the proxy is gone the mesh is empty and has no sites
    // to project.
    const wxPoint face = w.faceCentre(3, 2);
    // Dropping the last reference destroys the proxy while the canvas is still showing it. The
    // canvas must then report no model and paint plain background where the face was.
    proxy = vorn::RefCountedGuardedPtr<MetaObjectModelProxy>();
    ASSERT_EQ(w.canvas->model(), nullptr) << "the proxy is gone";
    ASSERT_TRUE(w.painted());
    EXPECT_TRUE(w.canvas->mesh().empty());
    EXPECT_TRUE(w.screenShows(face, kBackground));
}
