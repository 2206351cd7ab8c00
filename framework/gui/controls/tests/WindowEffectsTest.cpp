#include "framework/gui/controls/WindowEffects.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

TEST(FrameShadow, PatchesPlaceCornersAtSizeAndCoverTheRectangle) {
    const auto patches = FrameShadow::patches(wxRect(20, 30, 100, 50), 16, 64);
    // Corners: 31 x 31 from the tile's corners.
    EXPECT_EQ(patches[0].source, wxRect(0, 0, 31, 31));
    EXPECT_EQ(patches[0].destination, wxRect(4, 14, 31, 31));
    EXPECT_EQ(patches[8].source, wxRect(33, 33, 31, 31));
    EXPECT_EQ(patches[8].destination.GetSize(), wxSize(31, 31));
    // Edges stretch a 2-pixel strip, the centre a 2 x 2 block.
    EXPECT_EQ(patches[1].source, wxRect(31, 0, 2, 31));
    EXPECT_EQ(patches[4].source, wxRect(31, 31, 2, 2));
    EXPECT_EQ(patches[9].source, wxRect());
    EXPECT_EQ(patches[9].destination, wxRect());
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    for (int i = 0; i < 9; ++i) {
        const wxRect& d = patches[size_t(i)].destination;
        left = std::min(left, d.x);
        top = std::min(top, d.y);
        right = std::max(right, d.GetRight());
        bottom = std::max(bottom, d.GetBottom());
    }
    EXPECT_EQ(left, 4);
    EXPECT_EQ(right, 134);  // covers x 4 .. 20 + 100 + 16 - 2, inclusive
    EXPECT_EQ(top, 14);
    EXPECT_EQ(bottom, 94);

    // Too narrow: the middle column has no width.
    const auto narrow = FrameShadow::patches(wxRect(0, 0, 31, 100), 16, 64);
    EXPECT_LE(narrow[1].destination.width, 0);
}

TEST(FrameShadow, TileIsABlurredOpaqueSquareWithAnAlphaRamp) {
    FrameShadow shadow;
    shadow.setRadius(16);
    EXPECT_FALSE(shadow.bitmap.IsOk());
    shadow.render();
    ASSERT_TRUE(shadow.bitmap.IsOk());
    EXPECT_EQ(shadow.bitmap.GetSize(), wxSize(64, 64));
    const wxImage image = shadow.bitmap.ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    EXPECT_GE(image.GetAlpha(32, 32), 250);  // the blur reaches a little inwards
    EXPECT_LT(image.GetAlpha(0, 0), 8);
    EXPECT_EQ(image.GetRed(32, 32), 0);
    // Rising from the edge to the middle, symmetric.
    for (int x = 1; x <= 32; ++x) EXPECT_GE(image.GetAlpha(x, 32), image.GetAlpha(x - 1, 32)) << x;
    EXPECT_GT(image.GetAlpha(16, 32), 60);
    EXPECT_LT(image.GetAlpha(16, 32), 200);
    EXPECT_NEAR(image.GetAlpha(10, 32), image.GetAlpha(63 - 10, 32), 8);

    shadow.setRadius(4);
    EXPECT_FALSE(shadow.bitmap.IsOk());  // rendered again on the next paint

    wxBitmap target(200, 150, 24);
    wxMemoryDC dc(target);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    shadow.paint(dc, wxRect(50, 40, 100, 60));
    dc.SelectObject(wxNullBitmap);
    EXPECT_EQ(shadow.bitmap.GetSize(), wxSize(16, 16));
    const wxImage painted = target.ConvertToImage();
    EXPECT_LT(painted.GetRed(100, 70), 40);       // under the window: nearly opaque
    EXPECT_EQ(painted.GetRed(20, 20), 255);       // far away: untouched
    EXPECT_GT(painted.GetRed(47, 70), painted.GetRed(51, 70));  // fading outwards
}

TEST(SplashFade, StepsStayInRangeAndEndExactly) {
    for (bool in : {true, false}) {
        std::vector<double> alphas;
        double now = 5.0;  // the clock's start is not zero
        runSplashFade(in, [&](double a) { alphas.push_back(a); }, [&] { return now; }, [&] { now += 0.013; });
        ASSERT_GE(alphas.size(), 3u);
        EXPECT_EQ(alphas.front(), in ? 0.0 : 1.0);
        EXPECT_EQ(alphas.back(), in ? 1.0 : 0.0);
        for (size_t i = 1; i < alphas.size(); ++i) {
            EXPECT_GE(alphas[i], 0.0);
            EXPECT_LE(alphas[i], 1.0);
            if (in)
                EXPECT_GT(alphas[i], alphas[i - 1]);
            else
                EXPECT_LT(alphas[i], alphas[i - 1]);
        }
        EXPECT_EQ(alphas.size(), 17u);  // 0, 0.013, ... 0.195, then the end
    }
}

TEST(SplashFade, ExpiryNeedsTheDisplayTimeAndTheRequestToGo) {
    SplashExpiry forever(0.0);
    EXPECT_FALSE(forever.onTick(1000.0));
    EXPECT_FALSE(forever.expired());
    EXPECT_FALSE(forever.requestClose());  // closes only through its owner then

    SplashExpiry timed(2.5);
    EXPECT_FALSE(timed.onTick(2.4));
    EXPECT_FALSE(timed.onTick(2.5));  // expired, but not yet asked to go
    EXPECT_TRUE(timed.expired());
    EXPECT_FALSE(timed.wantsTicks());
    EXPECT_TRUE(timed.requestClose());  // goes at once now

    SplashExpiry asked(1.0);
    EXPECT_FALSE(asked.requestClose());
    EXPECT_FALSE(asked.onTick(0.5));
    EXPECT_TRUE(asked.onTick(1.2));
}

}  // namespace
}  // namespace vorn::gui::wx
