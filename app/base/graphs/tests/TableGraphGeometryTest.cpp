// The drawing rules of the 2D table graph checked on their numbers: the
// enumerations' stored texts and fallbacks, the tick scale, the three-digit
// rounding, the channel blend, the label placing, the None-mode steps and
// the selection colour along a plot.
#include "app/base/graphs/TableGraphGeometry.h"

#include "app/base/graphs/TableInfo.h"
#include "app/base/tables/WeightedSelection.h"
#include "app/testsupport/editors/TableGraphWorld.h"

#include <gtest/gtest.h>

namespace {

using namespace table_graph;
using vorn::EnumRegistry;
using vorn::String;

TEST(TableGraphGeometry, EnumerationTextsAndFallbacks) {
    auto& interp = EnumRegistry<TableInterpolationMode>::instance();
    EXPECT_EQ(interp.text(kTableInterpolationNone), String(L"None"));
    EXPECT_EQ(interp.text(kTableInterpolationLinear), String(L"Linear"));
    EXPECT_EQ(interp.parse(String(L"None")), kTableInterpolationNone);
    EXPECT_EQ(interp.parse(String(L"Cubic")), kTableInterpolationLinear);
    auto& bg = EnumRegistry<TableBgSelection>::instance();
    EXPECT_EQ(bg.parse(String(L"No")), kTableBgNo);
    EXPECT_EQ(bg.parse(String(L"Yes")), kTableBgYes);
    EXPECT_EQ(bg.parse(String(L"yes")), kTableBgDefault);
    EXPECT_EQ(bg.text(kTableBgDefault), String(L"Default"));
    auto& lookup = EnumRegistry<AxisLookupMode>::instance();
    EXPECT_EQ(lookup.text(kAxisLookupPlain), String(L"Lookup Axis"));
    EXPECT_EQ(lookup.text(kAxisLookupInverse), String(L"Lookup Value"));
    EXPECT_EQ(lookup.parse(String(L"Lookup Value")), kAxisLookupInverse);
    EXPECT_EQ(lookup.parse(String(L"")), kAxisLookupAuto);
}

TEST(TableGraphGeometry, ThreeSignificantDigits) {
    const struct {
        double in, out;
    } cases[] = {{0.0, 0.0},       {1234.5, 1230.0}, {-0.012345, -0.0123}, {99.96, 100.0},
                 {0.5, 0.5},       {-7.777, -7.78},  {1e-7, 1e-7},         {6553.5, 6550.0}};
    for (const auto& c : cases) EXPECT_NEAR(roundToThreeDigits(c.in), c.out, std::fabs(c.out) * 1e-12) << c.in;
}

TEST(TableGraphGeometry, TickSteps) {
    const struct {
        double minimum, maximum, spacing, top, bottom;
        double step;
        int count;
    } cases[] = {
        // 100 over 200 pixels, 24 pixels apart: a = 12, step 20.
        {0.0, 100.0, 24.0, 0.0, 200.0, 20.0, 6},
        // a = 3 over a decade of 1: step 5.
        {0.0, 10.0, 30.0, 0.0, 100.0, 5.0, 3},
        // a = 1.5: step 2.
        {0.0, 10.0, 15.0, 0.0, 100.0, 2.0, 6},
        // A span that rounds to nothing still steps by at least 0.000001.
        {1.00001, 1.00002, 24.0, 0.0, 200.0, 0.000001, 1},
    };
    for (const auto& c : cases) {
        const YTickScale scale(c.minimum, c.maximum, c.spacing, c.top, c.bottom);
        EXPECT_NEAR(scale.step, c.step, 1e-12) << c.maximum << " " << c.spacing;
        EXPECT_EQ(scale.count, c.count) << c.maximum << " " << c.spacing;
        EXPECT_GE(scale.step, 0.000001);
    }
    const YTickScale scale(0.0, 100.0, 24.0, 10.0, 210.0);
    EXPECT_DOUBLE_EQ(scale.pixel(0), 210.0);
    EXPECT_DOUBLE_EQ(scale.pixel(5), 10.0);
    EXPECT_DOUBLE_EQ(scale.pixel(1), 170.0);
    // The labels use the rounded ends.
    const YTickScale rounded(0.12345, 98.765, 24.0, 0.0, 200.0);
    EXPECT_DOUBLE_EQ(rounded.first, 0.123);
    EXPECT_DOUBLE_EQ(rounded.last, 98.8);
}

TEST(TableGraphGeometry, ChannelBlend) {
    const struct {
        int a, b, f, out;
    } cases[] = {{0, 255, 255, 255}, {0, 255, 0, 0}, {0, 255, 128, 128}, {255, 0, 128, 127},
                 {100, 200, 77, 130}, {200, 100, 77, 170}, {10, 10, 200, 10}};
    for (const auto& c : cases) EXPECT_EQ(int(lerp8(uint8_t(c.a), uint8_t(c.b), c.f)), c.out) << c.a << " " << c.b;
    const Rgba over = blendOver(Rgba{0, 0, 0, 255}, Rgba{255, 255, 255, 77});
    EXPECT_EQ(over, (Rgba{77, 77, 77, 255}));
}

TEST(TableGraphGeometry, OverlappingLabelsAreSkippedEarlierWinning) {
    // Labels 20 wide, 10 high: the second meets the first; the third just
    // touches the first's grown box and is skipped; the fourth is clear.
    const std::vector<LabelBox> labels = {{0, 0, 20, 10}, {15, 0, 20, 10}, {21, 0, 20, 10}, {23, 0, 20, 10}};
    std::vector<bool> drawn;
    const std::vector<LabelBox> kept = placeLabels(labels, drawn);
    EXPECT_EQ(drawn, (std::vector<bool>{true, false, false, true}));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].x, -1);
    EXPECT_EQ(kept[0].width, 22);
}

TEST(TableGraphGeometry, NoneModeStepsHalfwayBetweenPoints) {
    const std::vector<double> x = {0.0, 10.0, 30.0};
    const std::vector<double> y = {5.0, 7.0, 1.0};
    const auto linear = curveVertices(x, y, kTableInterpolationLinear);
    ASSERT_EQ(linear.size(), 3u);
    const auto steps = curveVertices(x, y, kTableInterpolationNone);
    const std::vector<std::pair<double, double>> expected = {{0, 5}, {5, 5}, {5, 7}, {10, 7}, {20, 7}, {20, 1}, {30, 1}};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(steps.size(), 3 * x.size() - 2);
    EXPECT_TRUE(curveVertices({}, {}, kTableInterpolationNone).empty());
}

TEST(TableGraphGeometry, SelectionColourFollowsTheWeights) {
    editors_test::TableGraphWorld world;
    TableInfo info(world.model(world.even));  // five points, 0 .. 400 px
    WeightedSelection selection;
    selection.resize(5, 1);
    selection.add(vorn::ModelIndex(0, 2));
    selection.rebuildWeights();
    const SelectionColours colours{Rgba{200, 0, 0, 0}, Rgba{200, 0, 0, 77}, Rgba{200, 0, 0, 0}};
    const int width = 400;
    EXPECT_EQ(selectionColourAt(info, selection, -1, colours, 200, width).a, 77);
    EXPECT_EQ(selectionColourAt(info, selection, -1, colours, 100, width).a, 0);
    EXPECT_EQ(selectionColourAt(info, selection, -1, colours, 300, width).a, 0);
    // Halfway to the unselected neighbour: half the opacity.
    EXPECT_EQ(selectionColourAt(info, selection, -1, colours, 150, width).a, lerp8(0, 77, 128));
    EXPECT_EQ(selectionColourAt(info, selection, -1, colours, 250, width).a, lerp8(0, 77, 128));
    // Two adjacent selected points colour the whole interval between them.
    selection.add(vorn::ModelIndex(0, 3));
    selection.rebuildWeights();
    for (int x = 200; x <= 300; x += 10) EXPECT_EQ(selectionColourAt(info, selection, -1, colours, x, width).a, 77) << x;
    // The hover colour fades in towards the hovered point.
    const SelectionColours hover{Rgba{0, 0, 0, 0}, Rgba{0, 0, 255, 255}, Rgba{0, 255, 0, 255}};
    selection.clearAll();
    selection.resize(5, 1);
    EXPECT_EQ(selectionColourAt(info, selection, 1, hover, 100, width), (Rgba{0, 255, 0, 255}));
    const Rgba faded = selectionColourAt(info, selection, 1, hover, 150, width);
    EXPECT_EQ(faded.g, lerp8(0, 255, 128));
}

}  // namespace
