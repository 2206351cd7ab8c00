// The X headers first: the test support below removes their short names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "framework/testsupport/ScreenPixels.h"
#include "logdata/view/gui/LaneSlider.h"

#include "framework/gui/shell/DragDrop.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <memory>

namespace yev {
namespace {

using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TestFrame;

// A lane of the canvas at (0, 10) in the host, 200 pixels high, leaving a
// 16-pixel strip for its slider.
struct SliderWorld {
    TestFrame frame{"lane slider", wxSize(300, 260)};
    LogLanePtr lane{new LogLane(nullptr)};
    std::unique_ptr<LaneSlider> slider;

    SliderWorld() {
        slider = std::make_unique<LaneSlider>(*lane, frame.frame);
        lane->setRect(LaneRect{0, 10, 280, 200}, 16);
        slider->place(wxPoint(4, 0));
        EXPECT_TRUE(runLoopUntil([&] { return slider->bar()->IsShownOnScreen(); }));
    }
    vorn::gui::wx::ZoomScrollBar& bar() { return *slider->bar(); }
    wxPoint screen(int x, int y) { return bar().ClientToScreen(wxPoint(x, y)); }
};

LogTraceInfoConfig zoomed(double zoom, double offset) {
    LogTraceInfoConfig c;
    c.kind = 1;
    c.verticalZoom = zoom;
    c.verticalOffset = offset;
    return c;
}

// One motion straight to a screen point, as a hand gives it.
void movePointer(const wxPoint& screen) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, screen.x, screen.y, 0);
    XFlush(display);
    XCloseDisplay(display);
}

TEST(LaneSliderWindow, SitsAtTheLanesLeftEdgeAndCarriesItsZoom) {
    SliderWorld w;
    EXPECT_EQ(w.bar().GetRect(), wxRect(4, 10, 16, 200));
    EXPECT_EQ(std::string(w.bar().GetToolTip()->GetTip().utf8_str()), "Double click slider to reset");

    w.slider->applySettings(zoomed(0.25, 0.5));
    EXPECT_DOUBLE_EQ(w.bar().zoom(), 0.25);
    EXPECT_DOUBLE_EQ(w.bar().position(), 0.5);
    EXPECT_DOUBLE_EQ(w.lane->verticalZoom(), 0.25);
    EXPECT_DOUBLE_EQ(w.lane->verticalOffset(), 0.5);
    // The lane's visible range follows: a quarter of 0 to 1, centred.
    double lo = 0, hi = 0;
    w.lane->visibleRange(lo, hi);
    EXPECT_DOUBLE_EQ(lo, 0.375);
    EXPECT_DOUBLE_EQ(hi, 0.625);

    // Dragging the thumb down moves the lane's window.
    const wxRect thumb = w.bar().thumbRect();
    const wxPoint grab = w.screen(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2);
    wxUIActionSimulator sim;
    sim.MouseMove(grab);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == grab; }));
    sim.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() != nullptr; }));
    // The first movement starts the drag, the next one moves the thumb.
    movePointer(grab + wxPoint(0, 1));
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().info().started; }));
    movePointer(grab + wxPoint(0, 30));
    ASSERT_TRUE(runLoopUntil([&] { return w.lane->verticalOffset() > 0.5; }));
    sim.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr; }));
    EXPECT_DOUBLE_EQ(w.lane->verticalOffset(), w.bar().position());
    EXPECT_DOUBLE_EQ(w.lane->verticalZoom(), 0.25);

    // Gone with its owner.
    wxWindow* bar = w.slider->bar();
    w.slider.reset();
    ASSERT_TRUE(runLoopUntil([&] { return w.frame.frame->GetChildren().IndexOf(bar) == wxNOT_FOUND; }));
}

struct DoubleClickCase {
    int mode;
    bool userRange;
    double zoom;
};

// Mode 0 resets the zoom; mode 1 fits the data (a lane without traces holds
// 0 to 1) into its user range of 0 to 100. The double-click lands on the
// track, which the bar pages as well, so the offset is the bar's.
class LaneSliderDoubleClick : public ::testing::TestWithParam<DoubleClickCase> {};

TEST_P(LaneSliderDoubleClick, ResetsOrFitsTheLane) {
    const DoubleClickCase c = GetParam();
    SliderWorld w;
    if (c.userRange) {
        w.lane->setAutoMinMax(false);
        w.lane->setUserRange(0.0, 100.0);
    }
    w.slider->setMode(c.mode);
    w.slider->applySettings([&] {
        LogTraceInfoConfig config = zoomed(0.25, 0.0);
        config.autoMinMax = !c.userRange;
        config.userMinimum = 0.0;
        config.userMaximum = c.userRange ? 100.0 : 1.0;
        return config;
    }());
    ASSERT_DOUBLE_EQ(w.lane->verticalZoom(), 0.25);

    // On the track below the thumb, which starts no drag of its own.
    const wxRect thumb = w.bar().thumbRect();
    wxUIActionSimulator sim;
    const wxPoint at = w.screen(8, thumb.GetBottom() + 40);
    sim.MouseMove(at);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at; }));
    sim.MouseDblClick();
    ASSERT_TRUE(runLoopUntil([&] { return w.lane->verticalZoom() != 0.25; }));
    EXPECT_NEAR(w.lane->verticalZoom(), c.zoom, 1e-12);
    EXPECT_DOUBLE_EQ(w.bar().zoom(), w.lane->verticalZoom());
    EXPECT_DOUBLE_EQ(w.bar().position(), w.lane->verticalOffset());
}

INSTANTIATE_TEST_SUITE_P(Modes, LaneSliderDoubleClick,
                         ::testing::Values(DoubleClickCase{0, false, 1.0}, DoubleClickCase{1, true, 0.01}),
                         [](const ::testing::TestParamInfo<DoubleClickCase>& info) {
                             return info.param.mode == 1 ? "FitsInModeOne" : "ResetsInModeZero";
                         });

}  // namespace
}  // namespace yev
