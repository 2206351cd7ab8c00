/*
 * Drives zoom scroll bars with made-up mouse events and checks knob drawings pixel by pixel. For
 * the bars, BarWindow supplies a frame and the press, moveTo and release helpers; these send the
 * press to the bar but the motions to the frame, and the tests then read zoom, position and
 * emitted signals. For the knobs, a renderer paints a state into a bitmap, and colours are sampled
 * at computed points on the ring. Two short tests at the end cover SVG parse errors and copying a
 * strip of a layered canvas. The expected numbers follow from the window sizes, so changing a size
 * means working them out again.
 */
#include "framework/gui/chart/ZoomScrollBar.h"

#include "framework/gui/controls/Knob.h"
#include "framework/gui/grids/KnobRenderer.h"
#include "framework/gui/svg/SvgDocument.h"
#include "framework/core/Exception.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;

class BarWindow : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "bars", wxDefaultPosition, wxSize(400, 400));
        // The frame must be the application's top window, or the motions that moveTo sends to it
        // would not reach the drag tracker.
        wxTheApp->SetTopWindow(frame);
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        testing_support::runLoopFor(20ms);
    }
    // Left press on the window, motions and the release through the top
    // window, where the drag tracker listens.
    void press(wxWindow* w, wxPoint p, wxEventType type = wxEVT_LEFT_DOWN) {
        wxMouseEvent e(type);
        e.SetPosition(p);
        e.SetEventObject(w);
        e.SetLeftDown(true);
        w->GetEventHandler()->ProcessEvent(e);
        // The tracker starts an immediate drag at the first motion.
        if (type == wxEVT_LEFT_DOWN && DragEventHandler::instance().handler()) moveTo(w, p);
    }
    void moveTo(wxWindow* w, wxPoint p) {
        wxMouseEvent e(wxEVT_MOTION);
        // The point is given in w's coordinates and goes through screen coordinates into the
        // frame's. It may lie outside w, as it does when a drag runs past the end of a bar.
        e.SetPosition(frame->ScreenToClient(w->ClientToScreen(p)));
        e.SetLeftDown(true);
        e.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(e);
    }
    // Sends two releases. The one to the frame ends a tracked drag; the one to the window, in its
    // own coordinates, lets the window handle the button itself.
    void release(wxWindow* w, wxPoint p) {
        wxMouseEvent e(wxEVT_LEFT_UP);
        e.SetPosition(frame->ScreenToClient(w->ClientToScreen(p)));
        e.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(e);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(p);
        w->GetEventHandler()->ProcessEvent(up);
    }
    wxFrame* frame = nullptr;
};

// The drags capture the X pointer.
using ZoomScrollBarInput = BarWindow;

TEST_F(ZoomScrollBarInput, ClampsSignalsAndGeometry) {
    auto* bar = new ZoomScrollBar(frame);
    // The shortest thumb is 17 pixels, so a length of 217 leaves 200 pixels for the zoom to act
    // on.
    bar->SetSize(0, 0, 16, 217);
    std::vector<std::pair<double, double>> emitted;
    bar->zoomChanged.connect([&](double z, double p) { emitted.emplace_back(z, p); });
    bar->setZoom(0);
    // Zoom is kept within 0.0001 and 1.
    EXPECT_DOUBLE_EQ(bar->zoom(), 0.0001);
    bar->setZoom(2);
    EXPECT_DOUBLE_EQ(bar->zoom(), 1);
    bar->setZoom(1);  // unchanged
    // The clamped 0.0001 and the clamped 1 were emitted; setting 1 again was not.
    EXPECT_EQ(emitted.size(), 2u);
    // Zoom and position change together in one emission, and the position is clamped to 1.
    bar->setZoomAndPosition(0.5, 1.5);
    EXPECT_DOUBLE_EQ(bar->position(), 1);
    EXPECT_EQ(emitted.size(), 3u);
    // Thumb: (217 - 17) * (0.5 - 0.0001) / 0.9999 + 17 = 116, at the end.
    const wxRect thumb = bar->thumbRect();
    // The exact result is 116.99, and the fraction is cut off, not rounded.
    EXPECT_EQ(thumb.height, 116);
    EXPECT_EQ(thumb.y, 217 - 116);
    // The track length is the way the thumb can travel: the bar less the thumb, 101 pixels.
    EXPECT_EQ(bar->trackLength(), 217 - 116);
    // The thumb covers rows 101 to 216. Row 103 is in its first grip, 161 in the body, 215 in the
    // last grip, and row 10 is bare track.
    EXPECT_EQ(bar->hitTest(wxPoint(5, thumb.y + 2)), ZoomScrollBar::StartGrip);
    EXPECT_EQ(bar->hitTest(wxPoint(5, thumb.y + 60)), ZoomScrollBar::Body);
    EXPECT_EQ(bar->hitTest(wxPoint(5, thumb.GetBottom() - 1)), ZoomScrollBar::EndGrip);
    EXPECT_EQ(bar->hitTest(wxPoint(5, 10)), ZoomScrollBar::None);
}

TEST_F(ZoomScrollBarInput, HoverAndPressColours) {
    auto* bar = new ZoomScrollBar(frame);
    bar->SetSize(0, 0, 16, 200);
    bar->setZoomAndPosition(0.5, 0);
    // The greys differ from one another, so a sampled pixel tells which part and which state was
    // drawn.
    ScrollBarColours colours{wxColour(10, 10, 10), wxColour(100, 100, 100), wxColour(150, 150, 150),
                             wxColour(200, 200, 200), *wxBLACK, *wxBLACK};
    bar->setColours(colours);
    // Draws the bar anew on each call, so a sample shows its state at that moment without waiting
    // for a paint event.
    auto sample = [&](wxPoint p) {
        wxBitmap bitmap(16, 200, 24);
        {
            wxMemoryDC dc(bitmap);
            bar->drawInto(dc);
        }
        const wxImage image = bitmap.ConvertToImage();
        return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
    };
    const wxPoint body(8, 40);
    EXPECT_EQ(sample(body), colours.thumb);
    EXPECT_EQ(sample(wxPoint(1, 40)), colours.track);  // inset across the bar
    // The thumb ends near row 108, so row 150 is track.
    EXPECT_EQ(sample(wxPoint(8, 150)), colours.track);
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    bar->GetEventHandler()->ProcessEvent(enter);
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(body);
    bar->GetEventHandler()->ProcessEvent(motion);
    EXPECT_EQ(bar->hoverPart(), ZoomScrollBar::Body);
    EXPECT_EQ(sample(body), colours.thumbHover);
    press(bar, body);
    EXPECT_EQ(sample(body), colours.thumbPressed);
    release(bar, body);
    // The pointer is still over the thumb after the release, so the colour goes back to hover and
    // not to the plain one.
    EXPECT_EQ(sample(body), colours.thumbHover);
}

TEST_F(ZoomScrollBarInput, DragsOfBodyAndGrips) {
    auto* bar = new ZoomScrollBar(frame);
    bar->SetSize(0, 0, 16, 217);
    bar->setZoomAndPosition(0.5, 0);
    std::vector<std::pair<double, double>> emitted;
    bar->zoomChanged.connect([&](double z, double p) { emitted.emplace_back(z, p); });
    // Body: 50 pixels down moves the thumb, the zoom stays.
    press(bar, wxPoint(8, 50));
    moveTo(bar, wxPoint(8, 100));
    moveTo(bar, wxPoint(8, 100));
    release(bar, wxPoint(8, 100));
    // The motion inside press starts the drag without emitting, and the release emits nothing
    // either, so two moves give two entries.
    ASSERT_EQ(emitted.size(), 2u);  // every move, also a repeated one
    EXPECT_DOUBLE_EQ(emitted[1].first, 0.5);
    // 50 pixels out of 101 pixels of travel, about 0.495.
    EXPECT_NEAR(bar->position(), 50.0 / (217 - 116), 1e-9);
    // End grip: 50 pixels up shrinks the thumb to 66 pixels.
    bar->setZoomAndPosition(0.5, 0);
    emitted.clear();
    // The thumb covers rows 0 to 115, which puts row 113 in the end grip.
    press(bar, wxPoint(8, 113));
    moveTo(bar, wxPoint(8, 63));
    release(bar, wxPoint(8, 63));
    ASSERT_FALSE(emitted.empty());
    // The thumb formula solved for the zoom: 49 x 0.9999 / 200 + 0.0001 = 0.2450755.
    EXPECT_NEAR(bar->zoom(), (66 - 17) * 0.9999 / 200 + 0.0001, 1e-9);
    // Dragging the end grip leaves the start of the thumb where it was.
    EXPECT_EQ(bar->thumbRect().y, 0);
    // Start grip dragged far down: never shorter than the minimum thumb.
    bar->setZoomAndPosition(0.5, 0);
    press(bar, wxPoint(8, 2));
    // 298 pixels down would turn the 116-pixel thumb negative; it stops at 17 pixels, which is
    // zoom 0.0001.
    moveTo(bar, wxPoint(8, 300));
    release(bar, wxPoint(8, 300));
    EXPECT_NEAR(bar->zoom(), 0.0001, 1e-9);
}

TEST_F(ZoomScrollBarInput, TrackPagingWhileHeldAndDoubleClicks) {
    auto* bar = new ZoomScrollBar(frame);
    bar->SetSize(0, 0, 16, 217);
    bar->setZoomAndPosition(0.5, 0);
    // A press below the thumb pages 5 pixels at once, then every 100 ms,
    // also past the click point.
    press(bar, wxPoint(8, 150));
    EXPECT_EQ(bar->pageStep(), 5);
    // The first step is taken by the press itself, before the timer has ticked.
    EXPECT_NEAR(bar->position(), 5.0 / 101, 1e-9);
    ASSERT_TRUE(ZoomScrollBarTimer::instance().isRunning());
    // The end needs 21 steps of 5 pixels, about two seconds at 100 ms each; 30 seconds leave room
    // for a slow machine. The thumb reaches the click at row 150 after some 7 steps and pages on.
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return bar->position() >= 1; }, 30s));
    wxMouseEvent up(wxEVT_LEFT_UP);
    // No drag is tracked while paging, so the release goes to the bar alone. With no bar left to
    // page, the shared timer stops.
    bar->GetEventHandler()->ProcessEvent(up);
    EXPECT_FALSE(ZoomScrollBarTimer::instance().isRunning());
    // A dying bar leaves the timer's list on the next tick.
    press(bar, wxPoint(8, 10));
    // At position 1 the thumb starts at row 101, so row 10 is above it and the step is negative.
    EXPECT_EQ(bar->pageStep(), -5);
    EXPECT_EQ(ZoomScrollBarTimer::instance().barCount(), 1u);
    int thumbClicks = 0, clicks = 0;
    bar->thumbDoubleClicked.connect([&](const wxPoint&) { ++thumbClicks; });
    bar->doubleClicked.connect([&](const wxPoint&) { ++clicks; });
    wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
    // 58 pixels into a thumb of 116 is its middle, well away from both grips. A double click there
    // emits the thumb's signal and the general one.
    dclick.SetPosition(bar->thumbRect().GetPosition() + wxPoint(8, 58));
    bar->GetEventHandler()->ProcessEvent(dclick);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(thumbClicks, 1);
    bar->Destroy();
    testing_support::runLoopFor(10ms);
    // Ticking by hand makes the result independent of whether the 100 ms timer fires within the 10
    // ms loop.
    ZoomScrollBarTimer::instance().tick();
    EXPECT_EQ(ZoomScrollBarTimer::instance().barCount(), 0u);
}

using ZoomScrollBarIntegerInput = BarWindow;

TEST_F(ZoomScrollBarIntegerInput, SetClampsAndFractions) {
    auto* bar = new ZoomScrollBar2(frame);
    bar->SetSize(0, 0, 217, 16);
    EXPECT_EQ(bar->GetName(), "vornpanel");
    std::vector<int64_t> changes;
    bar->changed.connect([&](int64_t p, int64_t, int64_t) { changes.push_back(p); });
    // The arguments are position, page and total. setAndNotify returns true for a change and emits
    // it; set with the same values returns false.
    EXPECT_TRUE(bar->setAndNotify(100, 200, 1000));
    EXPECT_FALSE(bar->set(100, 200, 1000));
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_DOUBLE_EQ(bar->zoomFraction(), 0.2);
    // The position is measured against the total less the page, here 1000 - 200, so that 1 means
    // the far end.
    EXPECT_DOUBLE_EQ(bar->positionFraction(), 100.0 / 800);
    bar->setPageLimits(50, 300);
    bar->set(0, 10, 1000);
    // A page of 10 is raised to the lower limit of 50, and below, 900 is cut to the upper limit of
    // 300.
    EXPECT_EQ(bar->page(), 50);
    bar->set(0, 900, 1000);
    EXPECT_EQ(bar->page(), 300);
    // Scrolling by pixels stays within [0, total - page].
    bar->scrollByPixels(10000);
    // The farthest position is the total less the page, 1000 - 300.
    EXPECT_EQ(bar->position(), 700);
    bar->scrollByPixels(-10000);
    EXPECT_EQ(bar->position(), 0);
    // An empty whole: the thumb fills the bar.
    bar->setPageLimits(-1, -1);
    bar->set(0, 0, 0);
    EXPECT_DOUBLE_EQ(bar->zoomFraction(), 1);
    EXPECT_EQ(bar->thumbRect().width, 217);
    bar->set(0, 5, 5);
    // A page as large as the total leaves 0 to scroll; the fraction is then 0 and not a division
    // by zero.
    EXPECT_DOUBLE_EQ(bar->positionFraction(), 0);
}

TEST_F(ZoomScrollBarIntegerInput, DragsAndPaging) {
    auto* bar = new ZoomScrollBar2(frame);
    bar->SetSize(0, 0, 217, 16);
    bar->set(0, 500, 1000);
    // Thumb: 17 + 500 * 200 / 1000 = 117 pixels from 0.
    ASSERT_EQ(bar->thumbRect().width, 117);
    std::vector<std::string> kinds;
    bar->moved.connect([&](int64_t, int64_t, int64_t) { kinds.push_back("moved"); });
    bar->startResized.connect([&](int64_t, int64_t, int64_t) { kinds.push_back("start"); });
    bar->endResized.connect([&](int64_t, int64_t, int64_t) { kinds.push_back("end"); });
    press(bar, wxPoint(50, 8));
    // The thumb can travel 217 - 117 = 100 pixels for 500 units, so one pixel is 5 units.
    moveTo(bar, wxPoint(70, 8));  // 20 px = 100 units
    release(bar, wxPoint(70, 8));
    EXPECT_EQ(bar->position(), 100);
    EXPECT_EQ(bar->page(), 500);
    // Start grip far right: the page never drops below 1.
    press(bar, wxPoint(22, 8));
    moveTo(bar, wxPoint(400, 8));
    release(bar, wxPoint(400, 8));
    EXPECT_EQ(bar->page(), 1);
    // The end of the page stays at 600 while the start moves, so a page of 1 sits at 599.
    EXPECT_EQ(bar->position(), 599);
    // End grip: grows up to the total.
    bar->set(0, 500, 1000);
    press(bar, wxPoint(114, 8));
    moveTo(bar, wxPoint(1000, 8));
    release(bar, wxPoint(1000, 8));
    // 886 pixels to the right would be 4430 units; the page stops at the total because the
    // position stays 0.
    EXPECT_EQ(bar->page(), 1000);
    // Each drag moved once after its press and reported through the signal for the part that was
    // held.
    EXPECT_EQ(kinds, (std::vector<std::string>{"moved", "start", "end"}));
    // The track pages while the button is held.
    bar->set(0, 100, 1000);
    // A page of 100 makes a thumb of 17 + 20 = 37 pixels, so 200 is on the track to its right.
    press(bar, wxPoint(200, 8));
    EXPECT_TRUE(bar->isScrollTimerRunning());
    const int64_t first = bar->position();
    EXPECT_GT(first, 0);
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return bar->position() > first; }, 30s));
    // Leaving the window stops the paging without any button release.
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    bar->GetEventHandler()->ProcessEvent(leave);
    EXPECT_FALSE(bar->isScrollTimerRunning());
}

// ------------------------------------------------------------------ knob

using KnobRendererPaint = BarWindow;

TEST_F(KnobRendererPaint, ArcsPointerAndTinyBitmaps) {
    // The test keeps its own pointer because it calls draw directly, without a paint event.
    auto renderer = RCPtr<gfx::SimpleKnobRenderer>(new gfx::SimpleKnobRenderer());
    auto* knob = new Knob(frame, gfx::KnobRendererPtr(renderer.get()));
    knob->SetSize(0, 0, 41, 41);
    knob->SetBackgroundColour(*wxWHITE);
    // draw is given nothing but the bitmap, so the value reaches the renderer through the knob's
    // position, which has to be set first.
    auto render = [&](double v) {
        knob->setPosition(v);
        wxBitmap bitmap(41, 41, 24);
        renderer->draw(bitmap);
        return bitmap.ConvertToImage();
    };
    // The centre of the client area; the arc at 0.75 R; a point on it at
    // angle a from below, clockwise.
    const wxSize client = knob->GetClientSize();
    const double cx = client.x / 2.0, cy = client.y / 2.0;
    const double r = 0.75 * (std::min(cx, cy) - 1);
    auto at = [&](const wxImage& image, double angle) {
        // The minus sign makes angles grow clockwise from below: 90 degrees is on the left, 180 on
        // top, 270 on the right.
        const int x = int(std::floor(cx - r * std::sin(angle)));
        const int y = int(std::floor(cy + r * std::cos(angle)));
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    auto isRed = [](const wxColour& c) { return c.Red() > 200 && c.Green() < 100; };
    auto isGrey = [](const wxColour& c) { return c.Red() < 110 && std::abs(c.Red() - c.Green()) < 10; };
    const double deg = M_PI / 180;
    wxImage zero = render(0);
    EXPECT_TRUE(isGrey(at(zero, 90 * deg)));
    EXPECT_TRUE(isGrey(at(zero, 270 * deg)));
    EXPECT_TRUE(at(zero, 0) == *wxWHITE);  // the gap at the bottom
    wxImage full = render(1);
    for (double a : {60.0, 180.0, 300.0}) EXPECT_TRUE(isRed(at(full, a * deg))) << a;
    // Just past the middle: the value arc runs over the top in two pieces.
    wxImage past = render(0.56);
    EXPECT_TRUE(isRed(at(past, 120 * deg)));
    EXPECT_TRUE(isRed(at(past, 185 * deg)));
    EXPECT_TRUE(isGrey(at(past, 280 * deg)));
    // The pointer of v = 0 points down-left at 30 degrees.
    const int px = int(std::floor(cx - 6 * std::sin(30 * deg)));
    const int py = int(std::floor(cy + 6 * std::cos(30 * deg)));
    EXPECT_LT(zero.GetRed(px, py), 80);
    // 4 x 4 and smaller: only the background.
    knob->SetSize(0, 0, 4, 4);
    wxBitmap tiny(4, 4, 24);
    // A new bitmap has no defined contents, so white pixels show that the renderer filled in the
    // background itself.
    renderer->draw(tiny);
    const wxImage t = tiny.ConvertToImage();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(wxColour(t.GetRed(x, y), t.GetGreen(x, y), t.GetBlue(x, y)), *wxWHITE);
}

void saveScreenshot(const wxImage& image, const char* name) {
    // SaveFile does not create folders, so the path is made first. The PNG handler has to be
    // registered with wxImage before this is called.
    std::filesystem::create_directories(VORN_GUI_SCREENSHOT_FOLDER);
    image.SaveFile(wxString(VORN_GUI_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
}

// An encoder ring into a 100 x 100 bitmap at 96 DPI: w = 2, t = 8, ring
// centre line at r = 44.
class EncoderKnobPaint : public testing::Test {
protected:
    static constexpr int kSide = 100;
    // Half the side less the line and half the track: 50 - 2 - 4 = 44. It belongs to kSide, so
    // at() fits images of that size only.
    static constexpr double kRadius = 44;
    // Sets strong, distinct colours by hand, as these tests hand a state to render and attach no
    // knob to take colours from.
    EncoderKnobPaint() {
        renderer->colours.background = wxColour(255, 255, 255);
        renderer->colours.track = wxColour(0, 0, 255);
        renderer->colours.line = wxColour(0, 200, 0);
        renderer->colours.limit = wxColour(255, 0, 0);
        renderer->colours.pointer = wxColour(0, 0, 0);
    }
    wxImage paint(const gfx::EncoderKnobRenderer::State& state, int side = kSide) {
        wxBitmap bitmap(side, side, 24);
        {
            // The bitmap starts out white, so a pixel the renderer leaves alone reads as
            // background.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
        }
        renderer->render(bitmap, wxSize(side, side), state, 100);
        return bitmap.ConvertToImage();
    }
    // The colour on the ring's centre line at an angle in degrees from
    // straight down, clockwise.
    static wxColour at(const wxImage& image, double degrees) {
        const double a = degrees * M_PI / 180;
        const int x = int(std::floor(kSide / 2.0 - kRadius * std::sin(a)));
        const int y = int(std::floor(kSide / 2.0 + kRadius * std::cos(a)));
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    static bool near(const wxColour& a, const wxColour& b) {
        return std::abs(a.Red() - b.Red()) < 24 && std::abs(a.Green() - b.Green()) < 24 &&
               std::abs(a.Blue() - b.Blue()) < 24;
    }
    // Turns a value into its fraction of the range: 50 in -100 to 100 is 150 / 200 = 0.75. Minimum
    // and maximum must differ.
    static gfx::EncoderKnobRenderer::State knob(double minimum, double maximum, double value) {
        gfx::EncoderKnobRenderer::State state;
        state.minimum = minimum;
        state.range = maximum - minimum;
        state.position = (value - minimum) / state.range;
        return state;
    }
    RCPtr<gfx::EncoderKnobRenderer> renderer{new gfx::EncoderKnobRenderer()};
    const wxColour blue{0, 0, 255}, green{0, 200, 0}, red{255, 0, 0}, white{255, 255, 255};
};

// The scale begins at 40 degrees and spans 280, so a position p lies at 40 + 280 p. For -100 to
// 100, zero is at 180 and 50 at 250; for 0 to 100, zero is the start and 25 lies at 110. The value
// arc covers the part between zero and the value.
TEST_F(EncoderKnobPaint, RingAndValueArcFromTheStartOrFromZero) {
    struct Case {
        const char* name;
        double minimum, maximum, value;
        // Angles where the value arc and where the bare track must show. They keep clear of the
        // arc ends, where colours may blend.
        std::vector<double> lineAt, trackAt;
    } cases[] = {
        {"bipolar at zero: no value arc", -100, 100, 0, {}, {60, 170, 180, 190, 300}},
        {"bipolar at 50: from the top clockwise to 250", -100, 100, 50, {185, 210, 245}, {60, 170, 260, 300}},
        {"bipolar at -50: from 110 up to the top", -100, 100, -50, {115, 150, 175}, {60, 100, 190, 300}},
        {"full scale: 280 degrees in two parts over the top", 0, 100, 100, {45, 90, 180, 270, 315}, {}},
        {"unipolar at a quarter: from the start", 0, 100, 25, {45, 100}, {120, 180, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxImage image = paint(knob(c.minimum, c.maximum, c.value));
        for (double a : c.lineAt) EXPECT_TRUE(near(at(image, a), green)) << a;
        for (double a : c.trackAt) EXPECT_TRUE(near(at(image, a), blue)) << a;
        // The gap at the bottom stays empty.
        EXPECT_EQ(at(image, 0), white);
        // The scale ends at 320 degrees and begins at 40, so 340 and 20 are both inside the gap.
        EXPECT_EQ(at(image, 20), white);
        EXPECT_EQ(at(image, 340), white);
    }
    const wxImage frame = paint(knob(0, 100, 100));
    saveScreenshot(frame, "encoder-knob-full.png");
}

TEST_F(EncoderKnobPaint, AKnobOfEightPixelsOrLessStaysBackgroundAndFromNineTheRingIsDrawn) {
    // At 96 DPI the line is 2 pixels wide: the ring needs an inner radius
    // (half the side less the line) larger than that.
    for (int side : {4, 7, 8, 9, 12}) {
        const wxImage image = paint(knob(0, 100, 60), side);
        // Any pixel that is not exactly white counts, even one that is only blended at an edge.
        int drawn = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != white) ++drawn;
        // Side 8 gives 4 - 2 = 2, not larger than the line's 2; side 9 gives 4.5 - 2 = 2.5.
        if (side <= 8)
            EXPECT_EQ(drawn, 0) << side;
        else
            EXPECT_GT(drawn, 0) << side;
    }
}

TEST_F(EncoderKnobPaint, LimitZonesValueOutsideTheLimitsAndThePointer) {
    auto state = knob(0, 1, 0.9);
    state.lowLimit = 0.2;
    // In degrees the limits lie at 40 + 56 = 96 and 40 + 224 = 264, and the value 0.9 at 292. So
    // 200 is on the value arc, while 300 is past the value in the upper zone.
    state.highLimit = 0.8;
    const wxImage outside = paint(state);
    const wxColour zone(255, 128, 128);  // background and limit colour, half each
    EXPECT_TRUE(near(at(outside, 200), red));  // the value arc in the limit colour
    EXPECT_TRUE(near(at(outside, 300), zone));
    // Beyond the value, the outer edge of the thin stroke shows the zone.
    const wxImage zoneOnly = [&] {
        auto s = state;
        // At position 0 there is no value arc to cover the zones.
        s.position = 0;
        return paint(s);
    }();
    EXPECT_TRUE(near(at(zoneOnly, 60), zone));   // below the low limit
    EXPECT_TRUE(near(at(zoneOnly, 310), zone));  // above the high limit
    EXPECT_TRUE(near(at(zoneOnly, 180), blue));  // between them, the track
    // Inside the limits the arc keeps the line colour.
    state.position = 0.5;
    // The arc now runs from 40 to 180 degrees and its value lies between the limits.
    EXPECT_TRUE(near(at(paint(state), 150), green));

    // The pointer runs from 0.4 e to e, e = 0.9 (r - t / 2) = 36 pixels.
    const wxImage p = paint(knob(0, 1, 0.5));
    auto pixel = [&](double radius) {
        const int y = int(std::floor(kSide / 2.0 - radius));
        return wxColour(p.GetRed(50, y), p.GetGreen(50, y), p.GetBlue(50, y));
    };
    EXPECT_LT(pixel(25).Red(), 100);
    EXPECT_EQ(pixel(8), white);
}

TEST_F(EncoderKnobPaint, DisabledTrackIsLightenedAndTinyKnobsDrawNothing) {
    auto state = knob(0, 1, 0);
    state.enabled = false;
    // 0 + 255 x 13 / 255 = 13 in the red and green channels.
    const wxColour track = at(paint(state), 180);
    EXPECT_EQ(track, wxColour(13, 13, 255));

    for (int side : {8, 6}) {
        SCOPED_TRACE(side);
        const wxImage image = paint(knob(0, 1, 1), side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                ASSERT_EQ(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)), white);
    }
    // One pixel more than 4 w draws the ring.
    const wxImage nine = paint(knob(0, 1, 1), 9);
    bool drawn = false;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) drawn |= wxColour(nine.GetRed(x, y), nine.GetGreen(x, y), nine.GetBlue(x, y)) != white;
    EXPECT_TRUE(drawn);
}

TEST_F(EncoderKnobPaint, CaptionFontIsBuiltOncePerSize) {
    renderer->setCaption(String(L"8"), 0);
    const wxImage first = paint(knob(0, 1, 0));
    // wxFont shares its data by reference count, so the address of that data tells a kept font
    // from a newly built one.
    const wxRefCounter* font = renderer->captionFont().GetRefData();
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(renderer->captionFont().GetWeight() == wxFONTWEIGHT_BOLD);
    // A new value at the same size must keep the font; further down, a side of 60 must bring a new
    // one.
    paint(knob(0, 1, 0.5));
    EXPECT_EQ(renderer->captionFont().GetRefData(), font);
    // Text in the middle of the square.
    int dark = 0;
    for (int y = 30; y < 70; ++y)
        for (int x = 30; x < 70; ++x) dark += first.GetRed(x, y) < 128;
    EXPECT_GT(dark, 20);
    paint(knob(0, 1, 0), 60);
    EXPECT_NE(renderer->captionFont().GetRefData(), font);
}

TEST_F(KnobRendererPaint, EncoderRingOnAKnobTakesItsValueAndLimits) {
    auto renderer = RCPtr<gfx::EncoderKnobRenderer>(new gfx::EncoderKnobRenderer());
    auto* knob = new Knob(frame, gfx::KnobRendererPtr(renderer.get()));
    knob->SetSize(0, 0, 60, 40);
    knob->SetBackgroundColour(*wxWHITE);
    // Comes before the test's own limit and line colours are set, so that it cannot replace them.
    renderer->updateColours(knob);
    EXPECT_EQ(renderer->colours.background, *wxWHITE);
    EXPECT_EQ(renderer->colours.pointer, *wxBLACK);
    knob->setRange(0, 10);
    knob->setLimits(2, 8);
    // Position 0.9 lies at 40 + 252 = 292 degrees, so 200 is on the value arc; and 9 is above the
    // limit of 8.
    knob->setKnobValue(9);
    wxBitmap bitmap(60, 40, 24);
    // A 40-pixel square: w = 2 at 96 DPI, t = 3.2, r = 16.4; the value arc
    // at 200 degrees is in the limit colour.
    renderer->colours.limit = wxColour(255, 0, 0);
    renderer->colours.line = wxColour(0, 0, 255);
    renderer->draw(bitmap);
    const wxImage image = bitmap.ConvertToImage();
    saveScreenshot(image, "encoder-knob-on-knob.png");
    const double a = 200 * M_PI / 180;
    // The square sits at the left edge, with its centre at (20, 20). The sampled pixel is (25, 4).
    const int x = int(std::floor(20 - 16.4 * std::sin(a))), y = int(std::floor(20 + 16.4 * std::cos(a)));
    const wxColour c(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    // The normal line colour is blue here, so much red with little blue can only mean the limit
    // colour.
    EXPECT_GT(c.Red(), 200);
    EXPECT_LT(c.Blue(), 128);
    // Right of the square only the background.
    for (int yy = 0; yy < 40; ++yy) EXPECT_EQ(image.GetRed(50, yy), 255);
}

TEST(SvgLoadingGlue, ParserFailuresBecomeFrameworkExceptions) {
    agg::svg::document document;
    EXPECT_NO_THROW(document.parse("<svg viewBox='0 0 10 20'><path d='M0 0 L10 10z' fill='#f00'/></svg>"));
    // The Q command lacks its control and end points. The parser's failure must arrive as the
    // framework's own Exception.
    EXPECT_THROW(document.parse("<svg><path d='M0 0 L10 10 Q'/></svg>"), Exception);
}

// ---------------------------------------------------------- strip restore

class StripWindow : public wxWindow {
public:
    StripWindow(wxWindow* parent, bool overlay) : wxWindow(parent, wxID_ANY) {
        // The canvas calls back into this window to fill its layers. A null second method means
        // there is a base layer and nothing above it.
        canvas.attach(this, this, &StripWindow::base, overlay ? &StripWindow::top : nullptr);
    }
    void base(wxBitmap& bitmap) {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
    }
    void top(wxBitmap& bitmap) {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxGREEN_BRUSH);
        dc.Clear();
    }
    Canvas canvas;
};

TEST_F(KnobRendererPaint, RestoreStripCopiesTheTopLayer) {
    for (bool overlay : {false, true}) {
        auto* w = new StripWindow(frame, overlay);
        w->SetSize(0, 0, 50, 50);
        wxBitmap target(50, 50, 24);
        {
            wxMemoryDC dc(target);
            w->canvas.paint(dc);
            // paint has filled the layers by now. Wiping the target red afterwards means that any
            // other colour was put there by restoreStrip.
            dc.SetBackground(*wxRED_BRUSH);
            dc.Clear();
            w->canvas.restoreStrip(dc, 10, 5, 20);
        }
        const wxImage image = target.ConvertToImage();
        const wxColour expected = overlay ? *wxGREEN : *wxBLUE;
        auto px = [&](int x, int y) { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); };
        EXPECT_EQ(px(10, 5), expected);
        // The strip is 3 pixels wide and 20 high: columns 10 to 12, rows 5 to 24. Column 13 and
        // row 25 are the first ones outside and stay red.
        EXPECT_EQ(px(12, 24), expected);
        EXPECT_EQ(px(13, 10), *wxRED);
        EXPECT_EQ(px(10, 25), *wxRED);
        w->Destroy();
    }
}

}  // namespace
}  // namespace vorn::gui::wx
