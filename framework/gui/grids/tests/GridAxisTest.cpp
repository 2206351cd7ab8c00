/*
 * Checks how grid axes turn cell indices into pixel positions and back, for one shared size,
 * individually sized cells and cells that share a given length. The tests set a count first, then
 * change sizes or length, and read the result through lookups such as indexAt, edgeOffset and
 * snapPosition. A cell's end is exclusive, so a position equal to an end belongs to the next cell,
 * -1 stands for a position before the axis and the count for one behind it. Setters that return a
 * bool report whether the change was taken, and a refused change leaves the sizes alone.
 */
#include "framework/gui/grids/GridAxis.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vorn::gui {
namespace {

// Cuts the list to count() entries, because ends() may hold more: the axis remembers sizes of
// removed cells.
std::vector<int> endsOf(const GridAxisVariableResize& axis) {
    return std::vector<int>(axis.ends().begin(), axis.ends().begin() + axis.count());
}

TEST(GridAxisFixed, FreshAndThreeCells) {
    GridAxisFixed axis;
    EXPECT_EQ(axis.count(), 0);
    EXPECT_EQ(axis.totalSize(), 0);
    EXPECT_FLOAT_EQ(axis.defaultSize(), 16.0f);
    EXPECT_EQ(axis.indexAt(5), 0);
    EXPECT_EQ(axis.indexAt(-1), -1);

    axis.setCount(3);
    // With cells of 16, position 40 lies in cell 2 (32 to 48) and has 8 pixels left to its end.
    // Behind the last cell the edge offset is the distance back to the total, so 50 gives 50 - 48
    // = 2.
    struct Case { int pos, index, edge; } cases[] = {{0, 0, 16}, {15, 0, 1}, {16, 1, 16}, {40, 2, 8},
                                                     {47, 2, 1}, {48, 3, 0}, {50, 3, 2}, {-3, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(axis.indexAt(c.pos), c.index);
        // The edge value of the negative case is only a filler and is not compared.
        if (c.pos >= 0) {
            EXPECT_EQ(axis.edgeOffset(c.pos), c.edge);
        }
    }
    EXPECT_EQ(axis.offset(2), 32);
    EXPECT_EQ(axis.totalSize(), 48);
    EXPECT_TRUE(axis.isUniform());
    EXPECT_FALSE(axis.isResizable(1));
    EXPECT_FLOAT_EQ(axis.sizeFraction(0), 1.0f / 3.0f);

    // All cells share one size, so even index 7 is accepted with three cells. The resulting 10
    // lies halfway between the old 16 and the requested 4.
    EXPECT_TRUE(axis.setSize(7, 4.0f));
    EXPECT_FLOAT_EQ(axis.size(0), 10.0f);
    EXPECT_FLOAT_EQ(axis.size(2), 10.0f);
    EXPECT_FALSE(axis.setRelativeSizes(nullptr, 0));
    // One entry is enough to set the shared size: 3 * 20 = 60.
    const int sizes[] = {20};
    EXPECT_TRUE(axis.setSizes(sizes, 1));
    EXPECT_EQ(axis.totalSize(), 60);
}

TEST(GridAxisFixed, FitToLengthWithinBounds) {
    GridAxisFixed axis;
    axis.setCount(4);
    axis.setLength(400);
    EXPECT_FLOAT_EQ(axis.defaultSize(), 16.0f) << "without fitting setLength does nothing";
    axis.setFitToLength(true);
    axis.setMinimumLength(100);
    axis.setMaximumLength(300);
    // The length is held between 100 and 300 before it is divided by the four cells: 200 / 4 = 50,
    // 40 is raised to 100 / 4 = 25, and 1000 is cut to 300 / 4 = 75.
    struct Case { int length; float size; } cases[] = {{200, 50.0f}, {40, 25.0f}, {1000, 75.0f}};
    for (const auto& c : cases) {
        axis.setLength(c.length);
        EXPECT_FLOAT_EQ(axis.defaultSize(), c.size) << c.length;
    }
    EXPECT_EQ(axis.minimumLength(), 100);
    EXPECT_EQ(axis.maximumLength(), 300);
}

TEST(GridAxisFixed, ResizeEdgeAndSnap) {
    GridAxisFixed axis;
    axis.setCount(3);  // cells of 16
    EXPECT_TRUE(axis.isOnResizeEdge(16));
    EXPECT_FALSE(axis.isOnResizeEdge(17));
    EXPECT_EQ(axis.snapPosition(-4), 0);
    // b = 16 - 14 = 2 < 8: pos - b
    EXPECT_EQ(axis.snapPosition(14), 12);
    // b = 16 - 2 = 14 >= 8: pos + b
    EXPECT_EQ(axis.snapPosition(2), 16);
}

TEST(GridAxisVariableResize, CountSizeAndRestore) {
    GridAxisVariableResize axis;
    axis.setCount(3);
    EXPECT_EQ(endsOf(axis), (std::vector<int>{120, 240, 360}));
    // Resizing a cell shifts the ends behind it by the same amount: 50 - 120 = -70 turns 240 and
    // 360 into 170 and 290.
    EXPECT_TRUE(axis.setSize(1, 50.0f));
    EXPECT_EQ(endsOf(axis), (std::vector<int>{120, 170, 290}));
    EXPECT_EQ(axis.indexAt(170), 2);
    EXPECT_EQ(axis.indexAt(169), 1);
    EXPECT_EQ(axis.indexAt(290), 3);
    EXPECT_EQ(axis.indexAt(-1), -1);
    axis.setCount(1);
    EXPECT_EQ(axis.totalSize(), 120);
    axis.setCount(3);
    EXPECT_EQ(endsOf(axis), (std::vector<int>{120, 170, 290})) << "removed sizes come back";
    axis.setCount(4);
    // The fourth cell was never sized and gets the default: 290 + 120 = 410. An offset at the
    // count itself is the total size.
    EXPECT_EQ(axis.offset(4), 410);

    // With four cells the valid indices are 0 to 3, so 4 is already refused.
    EXPECT_FALSE(axis.setSize(4, 10.0f));
    EXPECT_FALSE(axis.setSize(-1, 10.0f));
    EXPECT_EQ(axis.totalSize(), 410);
    // The raw value of a cell is its end, not its width: 120 + 50 = 170.
    EXPECT_FLOAT_EQ(axis.rawValue(1), 170.0f);
    EXPECT_FLOAT_EQ(axis.rawValue(-1), 0.0f);
    EXPECT_FLOAT_EQ(axis.size(9), 0.0f);
    EXPECT_TRUE(axis.isResizable(0)) << "every cell of the plain variable axis is resizable";
}

TEST(GridAxisVariableResize, EdgesSizesAndLength) {
    GridAxisVariableResize axis;
    // The line width moves the resize edge onto the line drawn inside the cell, so with 1 the edge
    // of the cell ending at 120 is pixel 119.
    axis.setLineWidth(1);
    axis.setCount(2);  // 120, 240
    // On this axis the edge offset is the position minus the cell's end, so it is negative inside
    // a cell: 118 - 120 = -2. Snapping goes to the end of the cell hit, and a negative position
    // snaps to 0.
    struct Case { int pos; int edge; bool onEdge; int snap; } cases[] = {
        {0, -120, false, 120}, {118, -2, false, 120}, {119, -1, true, 120},
        {120, -120, false, 240}, {239, -1, true, 240}, {240, 0, false, 240}, {-5, -125, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(axis.edgeOffset(c.pos), c.edge);
        EXPECT_EQ(axis.isOnResizeEdge(c.pos), c.onEdge);
        EXPECT_EQ(axis.snapPosition(c.pos), c.snap);
    }
    axis.setLength(1000);
    EXPECT_EQ(axis.totalSize(), 240) << "length only scales relative sizes";
    // Fractions are taken of the length 1000: 250, then 250 + 500 = 750. The third entry has no
    // cell and does not show.
    const float fractions[] = {0.25f, 0.5f, 0.25f};
    EXPECT_TRUE(axis.setRelativeSizes(fractions, 3));
    EXPECT_EQ(endsOf(axis), (std::vector<int>{250, 750}));
    const int sizes[] = {10, 20, 30};
    EXPECT_TRUE(axis.setSizes(sizes, 3));
    EXPECT_EQ(endsOf(axis), (std::vector<int>{10, 30}));
    // The default replaces the individual sizes. Fractions add up before they are cut to whole
    // pixels: 7.5 gives 7 but 15.0 gives 15, so the second cell is 8 wide.
    axis.setDefaultSize(7.5f);
    EXPECT_EQ(endsOf(axis), (std::vector<int>{7, 15}));
    EXPECT_EQ(axis.minimumLength(), -1);
}

TEST(GridAxisVariable, ResizableBits) {
    GridAxisVariable axis;
    axis.setCount(3);
    EXPECT_FALSE(axis.isResizable(1));
    axis.setResizable(1, true);
    // Index 7 is behind the three cells, so setting it must have no visible effect.
    axis.setResizable(7, true);
    EXPECT_TRUE(axis.isResizable(1));
    EXPECT_FALSE(axis.isResizable(7));
    axis.setCount(5);
    EXPECT_FALSE(axis.isResizable(4));
    EXPECT_TRUE(axis.isResizable(1));
}

// Bisection over the ends must answer exactly as a scan of the running sum.
TEST(GridAxisVariable, LookupsMatchNaiveRunningSum) {
    std::mt19937 random(4711);
    // Sizes of 0 are included on purpose: an empty cell has the same end as its predecessor and no
    // position may ever land in it. The fixed seed makes a failure repeatable.
    std::uniform_int_distribution<int> sizeOf(0, 40);
    GridAxisVariable axis;
    axis.setCount(500);
    std::vector<int> ends;
    int sum = 0;
    for (int i = 0; i < 500; ++i) {
        const int s = sizeOf(random);
        axis.setSize(i, float(s));
        sum += s;
        ends.push_back(sum);
    }
    for (int pos = -2; pos <= sum + 2; ++pos) {
        int index = 500;
        for (int i = 0; i < 500; ++i)
            if (pos < ends[i]) { index = i; break; }
        if (pos < 0) index = -1;
        ASSERT_EQ(axis.indexAt(pos), index) << pos;
        // Positions outside the axis are measured from the nearest cell's end: the first end for
        // negative ones, the total for those behind the last cell.
        const int end = index >= 0 && index < 500 ? ends[index] : (pos < 0 ? ends[0] : sum);
        ASSERT_EQ(axis.edgeOffset(pos), pos - end) << pos;
    }
    EXPECT_EQ(axis.totalSize(), sum);
}

TEST(GridAxisAutoVariable, SharesLengthAndMovesOneBoundary) {
    GridAxisAutoVariable axis;
    axis.setLength(300);
    axis.setCount(3);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(axis.size(i), 100.0f);
    EXPECT_EQ(axis.totalSize(), 300);
    EXPECT_TRUE(axis.setSize(0, 150.0f));
    // The length is shared by weight, 100 pixels for each 1.0 here. Growing cell 0 to 150 takes
    // the 0.5 from its right neighbour only, so the sum of weights and cell 2 stay as they are.
    EXPECT_EQ(axis.weights(), (std::vector<double>{1.5, 0.5, 1.0}));
    EXPECT_FLOAT_EQ(axis.size(0), 150.0f);
    EXPECT_FLOAT_EQ(axis.size(1), 50.0f);
    EXPECT_FLOAT_EQ(axis.size(2), 100.0f);
    EXPECT_EQ(axis.offset(2), 200);
    EXPECT_EQ(axis.indexAt(149), 0);
    EXPECT_EQ(axis.indexAt(150), 1);
    EXPECT_EQ(axis.indexAt(300), 3);
    EXPECT_EQ(axis.edgeOffset(120), -30);
    EXPECT_FALSE(axis.setSize(2, 10.0f)) << "the last cell has no boundary to move";
    EXPECT_FALSE(axis.setSize(-1, 10.0f));

    GridAxisAutoVariable clamped;
    clamped.setLength(300);
    clamped.setCount(3);
    // Cells 0 and 1 have 200 pixels between them. A request of 295 would leave nothing for cell 1,
    // which keeps 10, so cell 0 stops at 190.
    EXPECT_TRUE(clamped.setSize(0, 295.0f));
    EXPECT_NEAR(clamped.size(1), 10.0f, 0.01f) << "the next cell keeps the minimum";
    EXPECT_NEAR(clamped.size(0), 190.0f, 0.01f);
}

TEST(GridAxisAutoVariable, CountWeightsAndEmpty) {
    GridAxisAutoVariable axis;
    EXPECT_EQ(axis.offset(3), 0);
    EXPECT_FLOAT_EQ(axis.sizeFraction(0), 0.0f);
    axis.setLength(100);
    axis.setCount(2);
    // The values are weights and need not add up to 1: 3 / (3 + 1) of 100 is 75.
    const float fractions[] = {3.0f, 1.0f};
    EXPECT_TRUE(axis.setRelativeSizes(fractions, 2));
    EXPECT_FLOAT_EQ(axis.size(0), 75.0f);
    axis.setCount(1);
    EXPECT_FLOAT_EQ(axis.size(0), 100.0f);
    axis.setCount(2);
    EXPECT_FLOAT_EQ(axis.size(1), 25.0f) << "weights beyond the count are kept";
    EXPECT_FALSE(axis.isResizable(0));
    axis.setResizable(0, true);
    EXPECT_TRUE(axis.isResizable(0));
    EXPECT_FALSE(axis.isResizable(2));
    // Without a length all cells end at 0, so the edge offset is the position itself and there is
    // no boundary to move.
    axis.setLength(0);
    EXPECT_EQ(axis.edgeOffset(7), 7);
    EXPECT_FALSE(axis.setSize(0, 10.0f));
    EXPECT_FLOAT_EQ(axis.rawValue(-1), 0.0f);
}

}  // namespace
}  // namespace vorn::gui
