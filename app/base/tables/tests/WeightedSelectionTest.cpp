/*
 * Checks how a grid selection keeps its selected sites and one float weight per site in step,
 * through soft ranges, follow points, keyboard moves, drags and archiving. Argument order differs
 * between calls: resize, the move and extend calls and setFollowPoint take the column part first,
 * while ModelIndex and weightAt take the row first. The two helpers turn selections and expected
 * rectangles into sorted lists of row and column pairs, so that they compare directly.
 */
#include "app/base/tables/WeightedSelection.h"

#include "framework/core/Archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

using vorn::ModelIndex;

namespace {

// Sorted because the order in which sites were added should not matter. Duplicates are kept, so a
// site held twice would fail the comparison.
std::vector<std::pair<int, int>> sitesOf(const vorn::ModelSelection& selection) {
    std::vector<std::pair<int, int>> out;
    for (const ModelIndex& i : selection) out.emplace_back(i.row(), i.column());
    std::sort(out.begin(), out.end());
    return out;
}

// Both corners are included and may come in either order. The loops produce row-major order, which
// matches the sorting in sitesOf.
std::vector<std::pair<int, int>> rectangle(int r0, int c0, int r1, int c1) {
    std::vector<std::pair<int, int>> out;
    for (int r = std::min(r0, r1); r <= std::max(r0, r1); ++r)
        for (int c = std::min(c0, c1); c <= std::max(c0, c1); ++c) out.emplace_back(r, c);
    return out;
}

}  // namespace

// The expected weight is exp(-d² / (2 x range²)), with d the distance in sites. From (2, 2) with
// range 1, site (1, 1) has d² = 2 and gives exp(-1), and (0, 4) has d² = 8 and gives exp(-4).
TEST(WeightedSelection, SoftRangesFallOffAsAGaussianAroundSelectedSites) {
    WeightedSelection s;
    s.resize(5, 5);
    s.setCurrent(ModelIndex(2, 2));
    s.setSoftRange(1.0);
    EXPECT_DOUBLE_EQ(s.softRange(), 1.0);
    EXPECT_FLOAT_EQ(s.weightAt(2, 2), 1.0f);
    EXPECT_NEAR(s.weightAt(2, 3), std::exp(-0.5), 1e-6);
    EXPECT_NEAR(s.weightAt(1, 2), std::exp(-0.5), 1e-6);
    EXPECT_NEAR(s.weightAt(1, 1), std::exp(-1.0), 1e-6);
    EXPECT_NEAR(s.weightAt(0, 4), std::exp(-4.0), 1e-6);
    // A second site: each site takes the larger of the two falloffs.
    s.add(ModelIndex(2, 3));
    s.rebuildWeights();
    EXPECT_FLOAT_EQ(s.weightAt(2, 3), 1.0f);
    // Site (2, 4) is 1 from the new site and 2 from the old one. The larger falloff, about 0.607,
    // is kept; adding both would give about 0.742.
    EXPECT_NEAR(s.weightAt(2, 4), std::exp(-0.5), 1e-6);

    // A negative range is stored as 0, which leaves weight on the selected sites alone.
    s.setSoftRange(-3.0);
    EXPECT_EQ(s.softRange(), 0.0);
    EXPECT_FLOAT_EQ(s.weightAt(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(s.weightAt(2, 4), 0.0f);
    EXPECT_FLOAT_EQ(s.weightAt(1, 1), 0.0f);
}

TEST(WeightedSelection, AFollowPointWeighsItsFourSitesBilinearly) {
    WeightedSelection line;
    line.resize(4, 1);
    // Column 2 gets 0.75 x 0.5 and column 3 gets 0.25 x 0.5. The other half belongs to row 1,
    // which this one-row grid lacks, and it is not shared out again, so the weights add up to 0.5.
    line.setFollowPoint(2.25, 0.5);
    EXPECT_FLOAT_EQ(line.weightAt(0, 2), 0.375f);
    EXPECT_FLOAT_EQ(line.weightAt(0, 3), 0.125f);
    EXPECT_FLOAT_EQ(line.weightAt(0, 1), 0.0f);

    WeightedSelection grid;
    grid.resize(4, 3);
    grid.setCurrent(ModelIndex(0, 0));  // the follow weights replace what the selection gave
    grid.setFollowPoint(0.25, 0.5);
    EXPECT_FLOAT_EQ(grid.weightAt(0, 0), 0.375f);
    EXPECT_FLOAT_EQ(grid.weightAt(0, 1), 0.125f);
    EXPECT_FLOAT_EQ(grid.weightAt(1, 1), 0.125f);
    EXPECT_FLOAT_EQ(grid.weightAt(1, 0), 0.375f);
    // At the last column only the sites inside the grid get weights.
    grid.clearAll();
    // Half of the weight would fall on column 4, outside the grid, so column 3 keeps just its own
    // 0.5.
    grid.setFollowPoint(3.5, 2.0);
    EXPECT_FLOAT_EQ(grid.weightAt(2, 3), 0.5f);
    grid.setFollowPoint(4.0, 0.0);  // outside: nothing
    EXPECT_FLOAT_EQ(grid.weightAt(0, 3), 0.0f);
}

TEST(WeightedSelection, KeyboardMovesStayInsideTheGrid) {
    WeightedSelection s;
    s.resize(4, 3);
    s.setCurrent(ModelIndex(1, 3));
    s.setCursor(ModelIndex(1, 3));
    EXPECT_FALSE(s.moveSelection(1, 0)) << "the last column cannot move right";
    EXPECT_EQ(sitesOf(s), rectangle(1, 3, 1, 3));

    // Two columns left and one row down, from (1, 3) to (2, 1). The weights follow without a call
    // to rebuildWeights.
    EXPECT_TRUE(s.moveSelection(-2, 1));
    EXPECT_EQ(sitesOf(s), rectangle(2, 1, 2, 1));
    EXPECT_EQ(s.current(), ModelIndex(2, 1));
    EXPECT_EQ(s.cursor(), ModelIndex(2, 1));
    EXPECT_FLOAT_EQ(s.weightAt(2, 1), 1.0f);
    EXPECT_FLOAT_EQ(s.weightAt(1, 3), 0.0f);

    // The anchor stays at (2, 1) while the cursor moves to (1, 2); the selection is the rectangle
    // between them.
    EXPECT_TRUE(s.extendSelection(1, -1));
    EXPECT_EQ(sitesOf(s), rectangle(1, 1, 2, 2));
    EXPECT_EQ(s.cursor(), ModelIndex(1, 2));
    // Column 2 + 5 is cut to 3. The cursor still moved, so the result is true; the next call
    // cannot move it and returns false.
    EXPECT_TRUE(s.extendSelection(5, 0)) << "clamped to the last column";
    EXPECT_EQ(sitesOf(s), rectangle(1, 1, 2, 3));
    EXPECT_FALSE(s.extendSelection(1, 0)) << "already at the edge";

    // Only the sign picks the edge, and 0 leaves that direction alone: the cursor goes to row 0
    // and stays in column 3.
    EXPECT_TRUE(s.extendSelectionToEdge(0, -1));
    EXPECT_EQ(sitesOf(s), rectangle(0, 1, 2, 3));
    EXPECT_TRUE(s.moveSelectionToEdge(-1, 1));  // from the anchor (2, 1)
    EXPECT_EQ(sitesOf(s), rectangle(2, 0, 2, 0));
    EXPECT_EQ(s.anchor(), ModelIndex(2, 0));
    EXPECT_EQ(s.cursor(), ModelIndex(2, 0));
    EXPECT_FLOAT_EQ(s.weightAt(2, 0), 1.0f);
    EXPECT_FLOAT_EQ(s.weightAt(0, 1), 0.0f);
}

TEST(WeightedSelection, WholeRowsColumnsDragsAndCollapse) {
    WeightedSelection s;
    s.resize(4, 3);
    s.selectAll();
    EXPECT_EQ(sitesOf(s), rectangle(0, 0, 2, 3));
    EXPECT_FLOAT_EQ(s.weightAt(2, 3), 1.0f);

    s.setCursor(ModelIndex(7, 9));  // clamped into the grid
    EXPECT_EQ(s.cursor(), ModelIndex(2, 3));
    s.selectColumnOfCursor();
    EXPECT_EQ(sitesOf(s), rectangle(0, 3, 2, 3));
    s.selectRowOfCursor();
    EXPECT_EQ(sitesOf(s), rectangle(2, 0, 2, 3));
    // The bounds are inclusive: the whole of row 2 gives columns 0 to 3 and row 2 twice.
    const WeightedSelection::Box box = WeightedSelection::boundingBox(s);
    EXPECT_EQ(box.minColumn, 0);
    EXPECT_EQ(box.maxColumn, 3);
    EXPECT_EQ(box.minRow, 2);
    EXPECT_EQ(box.maxRow, 2);

    s.clearAll();
    s.setPointer(ModelIndex(0, 1));
    // The drag start is taken from the pointer as it is now, so this must come before the pointer
    // moves. The cursor is then set from the new position to give the opposite corner.
    s.dragStartFromPointer();
    s.setPointer(ModelIndex(1, 2));
    s.cursorFromPointer();
    s.selectDragRange();
    EXPECT_EQ(sitesOf(s), rectangle(0, 1, 1, 2));
    s.collapseToCursor();
    EXPECT_EQ(sitesOf(s), rectangle(1, 2, 1, 2));
    EXPECT_FLOAT_EQ(s.weightAt(0, 1), 0.0f);
    s.invalidateCursor();
    s.clear();
    s.collapseToCursor();  // neither cursor nor current index: nothing left
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FLOAT_EQ(s.weightAt(1, 2), 0.0f);

    s.setCursor(ModelIndex(2, 3));
    s.resize(2, 2);  // cursor and pointer clamped, sites cleared
    EXPECT_EQ(s.cursor(), ModelIndex(1, 1));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(s.isInside(ModelIndex(1, 1)));
    EXPECT_FALSE(s.isInside(ModelIndex(1, -1))) << "a whole row is not a site";
}

TEST(WeightedSelection, TheBinaryArchiveKeepsGridRangeWeightsAndSites) {
    WeightedSelection s;
    s.resize(4, 3);
    s.selectRange(ModelIndex(0, 0), ModelIndex(1, 1));
    s.setSoftRange(1.5);
    // Follow weights cannot be worked out again from the sites and the range, so comparing them
    // after reading shows that the weights themselves are archived.
    s.setFollowPoint(2.5, 2.0);
    std::ostringstream bytes;
    {
        vorn::Archive out(&bytes, 10);
        s.serialize(out);
    }
    // Columns, rows, range, count and 12 weights, count and 4 sites, anchor, current.
    EXPECT_EQ(bytes.str().size(), 4u + 4u + 8u + 4u + 12u * 4u + 4u + 4u * 8u + 8u + 8u);

    std::istringstream in(bytes.str());
    vorn::Archive reader(&in, 9);
    WeightedSelection back;
    // The reading object was never resized, so its grid size comes from the archive alone.
    back.serialize(reader);
    EXPECT_EQ(back.columns(), 4u);
    EXPECT_EQ(back.rows(), 3u);
    EXPECT_DOUBLE_EQ(back.softRange(), 1.5);
    EXPECT_EQ(back.weights(), s.weights());
    EXPECT_EQ(sitesOf(back), sitesOf(s));
    EXPECT_EQ(back.anchor(), ModelIndex(0, 0));
    EXPECT_EQ(back.current(), ModelIndex(1, 1));
}

TEST(WeightedSelection, BadArchivesAreRefusedAndChangeNothing) {
    // The count written and the number of weights that follow are separate arguments, so a payload
    // can announce more than it holds.
    auto payload = [](uint32_t columns, uint32_t rows, uint32_t count, int weights) {
        std::ostringstream bytes;
        vorn::Archive out(&bytes, 10);
        out.writeUnsignedInt(columns);
        out.writeUnsignedInt(rows);
        out.writeDouble(0.0);
        out.writeUnsignedInt(count);
        for (int i = 0; i < weights; ++i) out.writeFloat(0.5f);
        return bytes.str();
    };
    // The first grid needs 4 weights but announces 3. In the second, 65536 x 65536 wraps to 0 in
    // 32 bits and would then agree with its count of 0. The third announces the right 4 but holds
    // 2.
    struct Case {
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"weights that do not match the grid", payload(2, 2, 3, 3)},
        {"a grid too large to hold", payload(1u << 16, 1u << 16, 0, 0)},
        {"a payload that ends early", payload(2, 2, 4, 2)},
    };
    for (const Case& c : cases) {
        WeightedSelection s;
        s.resize(3, 3);
        s.setCurrent(ModelIndex(1, 1));
        s.rebuildWeights();
        std::istringstream in(c.bytes);
        vorn::Archive reader(&in, 9);
        // The checks after the throw require the old grid, sites and weights, so serialize may not
        // alter the object before the whole payload has proved good.
        EXPECT_THROW(s.serialize(reader), vorn::ArchiveException) << c.what;
        EXPECT_EQ(s.columns(), 3u) << c.what;
        EXPECT_EQ(sitesOf(s), rectangle(1, 1, 1, 1)) << c.what;
        EXPECT_FLOAT_EQ(s.weightAt(1, 1), 1.0f) << c.what;
    }
}
