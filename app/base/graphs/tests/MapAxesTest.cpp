/*
 * Checks the arithmetic behind the map's axis labels with plain numbers, so no mesh, renderer or
 * window takes part. The tests follow a label's path: a direction is chosen from the axis line and
 * a reference point, the direction and the resolution give the label's corner, and thinning then
 * decides which labels of an axis are drawn. Thinning works on a shared list of occupied
 * rectangles, which it both reads and extends. The last test covers the text of the percent-change
 * read-out.
 */
#include "app/base/graphs/MapAxes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using vorn::String;

// Box i covers i * spacing to i * spacing + width, so neighbours overlap when the spacing is
// smaller than the width: with 30 and 50, label 0 reaches to 50 while label 1 starts at 30.
std::vector<MapTick> row(int n, int spacing, int width) {
    std::vector<MapTick> ticks(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        MapTick& t = ticks[std::size_t(i)];
        t.label = String::Format(L"%d", i);
        t.labelX = i * spacing;
        t.labelY = 0;
        t.labelWidth = width;
        t.labelHeight = 12;
    }
    return ticks;
}

// The text of a label made by row() is its tick's index, so reading the texts back as numbers
// shows both which ticks were drawn and in what order they were placed.
std::vector<int> placedOrder(const std::vector<MapTextItem>& texts) {
    std::vector<int> out;
    for (const MapTextItem& t : texts) out.push_back(std::atoi(t.text.utf8_str()));
    return out;
}

TEST(MapAxes, LabelDirectionFollowsTheLineAwayFromTheReference) {
    struct Case {
        std::array<float, 3> s, e, f;
        std::array<float, 2> expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 100, 0}, {50, 0, 0}, {-1, 0}},         // vertical, reference to the right: labels left
        {{0, 0, 0}, {10, 100, 0}, {-50, 0, 0}, {1, 0}},        // nearly vertical, reference to the left
        {{0, 0, 0}, {100, 10, 0}, {0, -50, 0}, {0, 1}},        // nearly horizontal: below
        {{0, 0, 0}, {100, 100, 0}, {50, 0, 0}, {-0.70710677f, 0.70710677f}},
        {{0, 0, 0}, {100, 100, 0}, {-50, 0, 0}, {0.70710677f, 0.70710677f}},
        {{5, 5, 0}, {5, 5, 0}, {0, 0, 0}, {0, 1}},             // a point: |dy| itself is 0
    };
    for (const Case& c : cases) {
        const auto d = mapLabelDirection(c.s, c.e, c.f);
        EXPECT_FLOAT_EQ(d[0], c.expected[0]);
        EXPECT_FLOAT_EQ(d[1], c.expected[1]);
    }
}

TEST(MapAxes, LabelsSitBesideOrUnderTheirTicks) {
    struct Case {
        std::array<float, 2> direction;
        int dpi;
        int x, y;
    };
    // Tick at (100, 50), label 40 x 12.
    const Case cases[] = {
        {{1, 0}, 100, 115, 44},   // to the right: starts 15 out, centred on the tick
        {{-1, 0}, 100, 45, 44},   // to the left: ends 15 out
        {{0, 1}, 100, 80, 65},    // below: centred under it
        {{1, 0}, 200, 130, 44},   // the gap scales
    };
    for (const Case& c : cases) {
        MapTick t;
        t.x = 100;
        t.y = 50;
        t.labelWidth = 40;
        t.labelHeight = 12;
        // The gap is 15 pixels at 100 dpi. To the left the label's own width comes off as well:
        // 100 - 15 - 40 = 45. At 200 dpi the gap doubles to 30, giving 130, while the centring, 50
        // - 12 / 2 = 44, does not depend on the resolution.
        placeMapLabel(t, c.direction, c.dpi);
        EXPECT_EQ(t.labelX, c.x) << c.direction[0] << "," << c.direction[1] << " at " << c.dpi;
        EXPECT_EQ(t.labelY, c.y) << c.direction[0] << "," << c.direction[1] << " at " << c.dpi;
    }
    EXPECT_EQ(mapTickMarkLength(true, 100), 8);
    EXPECT_EQ(mapTickMarkLength(false, 150), 4);
}

TEST(MapAxes, LabelsThinByWholeStrides) {
    {
        std::vector<MapTick> ticks = row(9, 100, 50);
        std::vector<MapRect> occupied;
        std::vector<MapTextItem> texts;
        thinMapLabels(ticks, vorn::ColourRgba{1, 2, 3, 255}, occupied, texts);
        // Coarse strides go first: 4 takes 0, 4 and 8, then 2 adds 2 and 6, then 1 fills in the
        // odd ticks. A finer stride passes over ticks that are already placed.
        EXPECT_EQ(placedOrder(texts), (std::vector<int>{0, 4, 8, 2, 6, 1, 3, 5, 7}));
        EXPECT_EQ(texts.front().colour, (vorn::ColourRgba{1, 2, 3, 255}));
    }
    {
        std::vector<MapTick> ticks = row(12, 100, 50);
        std::vector<MapRect> occupied;
        std::vector<MapTextItem> texts;
        thinMapLabels(ticks, vorn::ColourRgba{}, occupied, texts);
        // Twelve ticks give the strides 10, 5 and 1, so 0 and 10 come first, then 5, then the rest
        // in order.
        EXPECT_EQ(placedOrder(texts), (std::vector<int>{0, 10, 5, 1, 2, 3, 4, 6, 7, 8, 9, 11}));
    }
    {
        // Crowded: the stride of 1 would overlap, so it is left out whole.
        std::vector<MapTick> ticks = row(9, 30, 50);
        std::vector<MapRect> occupied;
        std::vector<MapTextItem> texts;
        thinMapLabels(ticks, vorn::ColourRgba{}, occupied, texts);
        // At stride 2 the labels start 60 apart and fit their width of 50; at stride 1 they would
        // start 30 apart.
        EXPECT_EQ(placedOrder(texts), (std::vector<int>{0, 4, 8, 2, 6}));
        EXPECT_FALSE(ticks[1].labelled);
        EXPECT_EQ(occupied.size(), 5u);
    }
    {
        // Another axis's label blocks tick 3: the finest stride stops there,
        // keeping the rectangle tick 1 took but drawing neither.
        std::vector<MapTick> ticks = row(9, 100, 50);
        std::vector<MapRect> occupied = {MapRect{300, 0, 50, 12}};
        std::vector<MapTextItem> texts;
        thinMapLabels(ticks, vorn::ColourRgba{}, occupied, texts);
        EXPECT_EQ(placedOrder(texts), (std::vector<int>{0, 4, 8, 2, 6}));
        EXPECT_FALSE(ticks[1].labelled);
        EXPECT_EQ(occupied.size(), 1u + 5u + 1u);
    }
    {
        // A first label that collides is not drawn but counts as labelled.
        std::vector<MapTick> ticks = row(2, 100, 50);
        // Lies inside label 0, which covers 0 to 50 across and 0 to 12 down.
        std::vector<MapRect> occupied = {MapRect{10, 5, 5, 5}};
        std::vector<MapTextItem> texts;
        thinMapLabels(ticks, vorn::ColourRgba{}, occupied, texts);
        EXPECT_TRUE(texts.empty());
        EXPECT_TRUE(ticks[0].labelled);
        EXPECT_FALSE(ticks[1].labelled) << "two ticks: only the first is labelled";
    }
}

TEST(MapAxes, PercentChangeReadOut) {
    const std::pair<double, const char*> cases[] = {
        {0.125, "Percent Change: +12.50%"},
        {-0.05, "Percent Change: -5.00%"},
        {0.0, "Percent Change: 0.00%"},
    };
    // The fraction is shown times 100 with two decimals. A positive change carries a plus sign,
    // zero carries none.
    for (const auto& [fraction, text] : cases) EXPECT_EQ(percentChangeText(fraction), String(text)) << fraction;
}

}  // namespace
