/*
 * Checks how a pointer position near or beyond a window's edges becomes a scroll direction and an
 * interval for each axis, and how these turn into steps. A test passes start a screen position,
 * reads the direction and interval back, and where steps matter lets the event loop run so that
 * timer ticks carry them out. With a step callback set, the steps go to it, the first ones during
 * start itself; without one, ticks scroll the window by lines.
 */
#include "framework/gui/grids/AutoScroller.h"

#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopUntil;

// One call of the step callback, comparable by value so that a whole sequence can be checked in
// order.
struct Step {
    int orientation, direction;
    bool operator==(const Step&) const = default;
};

class AutoScrollerTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "scroller", wxDefaultPosition, wxSize(300, 300));
        panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 200));
        frame->Show();
        ASSERT_TRUE(runLoopUntil([this] { return panel->IsShownOnScreen(); }));
    }
    // The panel is a child of the frame and goes with it.
    void TearDown() override { frame->Destroy(); }
    wxPoint at(int x, int y) { return panel->ClientToScreen(wxPoint(x, y)); }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

TEST_F(AutoScrollerTest, DirectionsAndIntervalsFromTheEdgeZone) {
    const wxSize size = panel->GetClientSize();
    // About 0.053 s. On the threshold the exponent is 0, which gives 0.45 + 0.05 = 0.5 s; farther
    // out the interval falls towards 0.05 s.
    const double fastest10 = std::exp(-5.0) * 0.45 + 0.05;
    // The edge zone is 20 pixels deep, so the bottom threshold is the last pixel row, size.y - 1,
    // less 20. Positions outside the window count as well, and an axis at rest keeps the slowest
    // interval.
    struct Case { int x, y, dx, dy; double intervalY; } cases[] = {
        {100, 20, 0, -1, 0.5},                  // on the top threshold: slowest
        {100, 10, 0, -1, fastest10},            // 10 pixels above it
        {100, size.y - 21, 0, 1, 0.5},          // on the bottom threshold
        {100, 100, 0, 0, 0.5},                  // the inner area
        {5, 100, -1, 0, 0.5},
        {size.x + 30, 100, 1, 0, 0.5},
    };
    for (const auto& c : cases) {
        AutoScroller scroller;
        scroller.start(panel, at(c.x, c.y));
        EXPECT_EQ(scroller.directionX(), c.dx) << c.x << "," << c.y;
        EXPECT_EQ(scroller.directionY(), c.dy) << c.x << "," << c.y;
        EXPECT_NEAR(scroller.intervalY(), c.intervalY, 1e-9) << c.x << "," << c.y;
        scroller.stop();
        EXPECT_FALSE(scroller.isRunning());
    }
}

TEST_F(AutoScrollerTest, ALowAreaHasOneThresholdAtItsMiddle) {
    // 30 pixels cannot hold two zones of 20, so both thresholds meet at 15: 14 scrolls up and 15
    // scrolls down, with no rest area between.
    panel->SetSize(200, 30);
    AutoScroller scroller;
    scroller.start(panel, at(100, 14));
    EXPECT_EQ(scroller.directionY(), -1);
    scroller.start(panel, at(100, 15));
    EXPECT_EQ(scroller.directionY(), 1) << "never at rest vertically";
}

TEST_F(AutoScrollerTest, StepsAtStartOnlyOnceAndOnTicks) {
    std::vector<Step> steps;
    AutoScroller scroller;
    scroller.setStepCallback([&steps](const wxPoint&, int orientation, int direction) {
        steps.push_back({orientation, direction});
    });
    scroller.start(panel, at(-10, -10));
    // Both axes step during start, before any tick, the vertical one first.
    EXPECT_EQ(steps, (std::vector<Step>{{wxVERTICAL, -1}, {wxHORIZONTAL, -1}}));
    scroller.start(panel, at(-12, -12));
    EXPECT_EQ(steps.size(), 2u) << "a running scroller only takes the new values";
    EXPECT_TRUE(runLoopUntil([&steps] { return steps.size() >= 4; })) << "the animation timer steps it";
    scroller.stop();
    const size_t stopped = steps.size();
    // A tick arriving after stop must not step any more.
    scroller.tick();
    EXPECT_EQ(steps.size(), stopped);

    AutoScroller plain;
    plain.start(panel, at(100, -50));
    EXPECT_TRUE(plain.isRunning());
    EXPECT_EQ(plain.directionY(), -1) << "no callback: whole lines on ticks, nothing at start";
}

TEST_F(AutoScrollerTest, WithoutACallbackTicksScrollLinesVerticallyOnly) {
    auto* scrolled = new wxScrolledWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 200));
    scrolled->SetScrollbars(10, 10, 100, 100);
    // Away from the borders, so that a step in either axis would have room to show.
    scrolled->Scroll(50, 50);
    ASSERT_TRUE(runLoopUntil([scrolled] { return scrolled->GetViewStart() == wxPoint(50, 50); }));
    AutoScroller scroller;
    // Far beyond the top left corner: both axes step fast (every 50 ms).
    scroller.start(scrolled, scrolled->ClientToScreen(wxPoint(-60, -60)));
    EXPECT_TRUE(scroller.isActive());
    EXPECT_EQ(scroller.directionX(), -1);
    EXPECT_EQ(scroller.directionY(), -1);
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(50, 50)) << "nothing at start without a callback";
    EXPECT_TRUE(runLoopUntil([scrolled] { return scrolled->GetViewStart().y <= 47; }));
    scroller.stop();
    EXPECT_FALSE(scroller.isActive());
    // directionX was -1 all the while, so the horizontal direction is computed but not acted on.
    EXPECT_EQ(scrolled->GetViewStart().x, 50) << "never horizontally";
}

TEST_F(AutoScrollerTest, TicksWithBothStepsZeroCallNothing) {
    int calls = 0;
    AutoScroller scroller;
    scroller.setStepCallback([&calls](const wxPoint&, int, int) { ++calls; });
    scroller.start(panel, at(100, 100));  // the inner area: no direction
    ASSERT_EQ(scroller.directionX(), 0);
    ASSERT_EQ(scroller.directionY(), 0);
    vorn::testing_support::runLoopFor(std::chrono::milliseconds(700));  // past the 0.5 s interval
    EXPECT_EQ(calls, 0);
    // Having no direction does not stop the scroller; it stays ready for the next position.
    EXPECT_TRUE(scroller.isRunning());
}

}  // namespace
}  // namespace vorn::gui::wx
