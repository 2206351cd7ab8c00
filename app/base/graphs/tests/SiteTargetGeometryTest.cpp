// The site target's figure on a 141 x 141 picture: the nested squares, the
// operating point for the orientations, and which segment is filled in
// which colour for offsets on the site, in each band, on a diagonal and
// outside every square.
#include "app/base/graphs/SiteTargetGeometry.h"

#include <gtest/gtest.h>

namespace {

using site_target::Fill;

TEST(SiteTargetGeometry, SquaresNestAroundTheCentre) {
    const site_target::Figure f = site_target::layout(141, 141, 0.0, 0.0, 4);
    EXPECT_EQ(f.w, 140);
    EXPECT_EQ(f.cx, 70);
    const int sizes[] = {35, 70, 105, 140};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(f.squares[k].width, sizes[k] + 1) << k;
        EXPECT_EQ(f.squares[k].left, 70 - sizes[k] / 2) << k;
        EXPECT_EQ(f.squares[k].top, 70 - sizes[k] / 2) << k;
    }
    EXPECT_EQ(f.squares[3].left, 0) << "the outermost square is the whole picture";
    EXPECT_EQ(f.px, 70);
    EXPECT_EQ(f.py, 70);
    EXPECT_EQ(f.fill, Fill::Centre);
    EXPECT_TRUE(f.onSite);
}

TEST(SiteTargetGeometry, SegmentAndColourPerOffset) {
    const struct {
        double x, y;
        uint32_t orient;
        Fill fill;
        int band;
        bool onSite;
    } cases[] = {
        {0.2, 0.05, 4, Fill::Right, 1, true},    // band 1, within a quarter
        {-0.2, 0.05, 4, Fill::Left, 1, true},
        {0.3, 0.1, 4, Fill::Right, 2, false},    // |u| = 0.3: off the site
        {0.1, 0.3, 4, Fill::Top, 2, false},      // default orientation: +Y up
        {0.1, 0.3, 0, Fill::Bottom, 2, false},   // without invert Y: +Y down
        {0.2, 0.2, 4, Fill::Top, 1, true},       // a diagonal: top, never right
        {-0.2, -0.2, 4, Fill::Bottom, 1, true},  // and bottom
        {0.45, -0.1, 4, Fill::Right, 3, false},
        {0.45, -0.1, 4 | 2, Fill::Left, 3, false},  // invert X
        {0.45, -0.1, 4 | 1, Fill::Top, 3, false},   // swapped: u is the Y offset
        {0.6, 0.0, 4, Fill::None, 0, false},        // outside every square
    };
    for (const auto& c : cases) {
        const site_target::Figure f = site_target::layout(141, 141, c.x, c.y, c.orient);
        EXPECT_EQ(f.fill, c.fill) << c.x << "," << c.y << " orient " << c.orient;
        if (c.fill != Fill::None) {
            EXPECT_EQ(f.band, c.band) << c.x << "," << c.y;
        }
        EXPECT_EQ(f.onSite, c.onSite) << c.x << "," << c.y;
    }
}

TEST(SiteTargetGeometry, PolygonsRunBetweenTheBandsSquares) {
    site_target::Figure f = site_target::layout(141, 141, 0.2, 0.05, 4);
    std::array<std::array<double, 2>, 4> c{};
    ASSERT_TRUE(site_target::fillPolygon(f, c));
    // Right segment between square 1 (35 .. 105) and square 0 (53 .. 88).
    EXPECT_EQ(c[0], (std::array<double, 2>{105, 35}));
    EXPECT_EQ(c[1], (std::array<double, 2>{88, 53}));
    EXPECT_EQ(c[2], (std::array<double, 2>{88, 88}));
    EXPECT_EQ(c[3], (std::array<double, 2>{105, 105}));
    f = site_target::layout(141, 141, 0.0, 0.0, 4);
    ASSERT_TRUE(site_target::fillPolygon(f, c));
    EXPECT_EQ(c[0], (std::array<double, 2>{53.5, 53.5}));
    EXPECT_EQ(c[2], (std::array<double, 2>{88.5, 88.5}));
    f = site_target::layout(141, 141, 0.6, 0.0, 4);
    EXPECT_FALSE(site_target::fillPolygon(f, c));
}

}  // namespace
