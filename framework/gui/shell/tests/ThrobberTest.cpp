/*
 * Checks a Throbber by its redraw counter and by the pixels of the picture it renders, on a frame
 * that is never shown. Every test gets a fresh frame and throbber from the fixture and drives time
 * itself, either with made-up clock values through tickAt or with single ticks of the shared
 * AnimTimer. A hand-sent idle event takes the throbber from its slow redraw rate to one redraw per
 * tick, so tests that count single ticks send it first.
 */
#include "framework/gui/shell/Throbber.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>

#include <chrono>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;

class ThrobberTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "throbber");
        throbber = new Throbber(frame);
    }
    void TearDown() override { delete frame; }
    void idle() {
        wxIdleEvent event;
        throbber->ProcessWindowEvent(event);
    }
    // Counts the pixels that differ from the colour by at most 2 in each of the three channels;
    // alpha is not looked at.
    int pixelsOf(const wxColour& colour) {
        const wxImage image = throbber->picture().ConvertToImage();
        int n = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (std::abs(image.GetRed(x, y) - colour.Red()) < 3 &&
                    std::abs(image.GetGreen(x, y) - colour.Green()) < 3 &&
                    std::abs(image.GetBlue(x, y) - colour.Blue()) < 3)
                    ++n;
        return n;
    }
    wxFrame* frame = nullptr;
    Throbber* throbber = nullptr;
};

TEST_F(ThrobberTest, RepaintsFourTimesASecondUntilTheFirstIdleThenEveryTick) {
    throbber->setRunning(true);
    const int start = throbber->redrawCount();
    for (uint32_t now = 1000; now < 2000; now += 16)
        throbber->tickAt(now);
    EXPECT_EQ(throbber->redrawCount() - start, 4);
    idle();
    const int afterIdle = throbber->redrawCount();
    for (uint32_t now = 2000; now < 2160; now += 16)
        throbber->tickAt(now);
    // The loop runs from 2000 to 2144 in steps of 16, which makes 10 ticks, so each of them must
    // redraw.
    EXPECT_EQ(throbber->redrawCount() - afterIdle, 10);
    // A wrapped clock is a long wait, not a negative one.
    throbber->setRunning(false);
    throbber->setRunning(true);
    const int wrapped = throbber->redrawCount();
    // The last tick was at 2144, and 5 - 2144 in uint32_t is 4294965157, far above any redraw
    // interval.
    throbber->tickAt(5);
    EXPECT_EQ(throbber->redrawCount() - wrapped, 1);
}

TEST_F(ThrobberTest, StartingTwiceConnectsOnceAndStoppingDisconnects) {
    // Leaves the slow rate first, so that a single tick is enough for a redraw.
    idle();
    throbber->setRunning(true);
    throbber->setRunning(true);
    ASSERT_TRUE(throbber->isTimerConnected());
    int count = throbber->redrawCount();
    AnimTimer::fastInstance()->tick();
    // A second connection would show here as two redraws for one tick.
    EXPECT_EQ(throbber->redrawCount(), count + 1);
    throbber->setRunning(false);
    EXPECT_FALSE(throbber->isTimerConnected());
    count = throbber->redrawCount();
    throbber->setRunning(false);
    AnimTimer::fastInstance()->tick();
    EXPECT_EQ(throbber->redrawCount(), count);
    throbber->finish();
    EXPECT_TRUE(throbber->isFinished());
    EXPECT_FALSE(throbber->isRunning());
}

TEST_F(ThrobberTest, SizeLineAndColours) {
    const int side = 16 * dpiScalePercent(throbber) / 100;
    EXPECT_EQ(throbber->GetSize(), wxSize(side, side));
    EXPECT_EQ(throbber->GetMaxSize(), wxSize(side, side));
    // The three widths fit a tenth of the shorter side with a floor of 1.5: 40 gives 4.0, while 5
    // would give 0.5 and is raised.
    EXPECT_DOUBLE_EQ(Throbber::lineWidth(16, 16), 1.6);
    EXPECT_DOUBLE_EQ(Throbber::lineWidth(5, 9), 1.5);
    EXPECT_DOUBLE_EQ(Throbber::lineWidth(64, 40), 4.0);
    struct Case {
        wxColour background;
        wxColour expected;
    };
    // Dark and blue backgrounds go halfway to white, (40 + 255) / 2 = 147, the light one halfway
    // to black, 240 / 2 = 120, rounded down.
    const Case cases[] = {
        {wxColour(40, 40, 40), wxColour(147, 147, 147)},
        {wxColour(240, 240, 240), wxColour(120, 120, 120)},
        {wxColour(0, 0, 255), wxColour(127, 127, 255)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Throbber::strokeColour(c.background, *wxRED, false), c.expected) << c.background.GetAsString();
    EXPECT_EQ(Throbber::strokeColour(wxColour(40, 40, 40), *wxRED, true), *wxRED);
}

TEST_F(ThrobberTest, DrawsNothingWhenIdleAndAFullRingWhenFinished) {
    throbber->setLargeSize();
    throbber->SetBackgroundColour(wxColour(40, 40, 40));
    throbber->SetForegroundColour(wxColour(255, 0, 0));
    EXPECT_EQ(pixelsOf(*wxRED), 0);
    throbber->setRunning(true);
    const int arc = pixelsOf(*wxRED);
    EXPECT_GT(arc, 0);
    throbber->finish();
    const int ring = pixelsOf(*wxRED);
    EXPECT_GT(ring, arc);
}

}  // namespace
}  // namespace vorn::gui::wx
