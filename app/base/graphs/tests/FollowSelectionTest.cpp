/*
 * Runs followSelection on a grid of six columns by five rows and checks the selected sites, the
 * weights, the cursor and the follow point it leaves behind. Soft mode clears the selected sites
 * and writes weights, hard mode selects one site and writes none, and other modes touch nothing.
 * The result tells whether the step changed anything. The function takes column before row while
 * ModelIndex and weightAt take row first, so column 3, row 2 comes back as ModelIndex(2, 3).
 */
#include "app/base/graphs/FollowSelection.h"

#include "app/base/graphs/DisplayModes.h"
#include "app/base/tables/WeightedSelection.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vorn::ModelIndex;

struct Weight {
    int column, row;
    float weight;
};

// Every non-zero weight of a selection, row by row.
std::vector<Weight> weightsOf(const WeightedSelection& s) {
    std::vector<Weight> out;
    for (int r = 0; r < int(s.rows()); ++r)
        for (int c = 0; c < int(s.columns()); ++c)
            if (s.weightAt(r, c) != 0.0f) out.push_back({c, r, s.weightAt(r, c)});
    return out;
}

WeightedSelection grid(double softRange) {
    WeightedSelection s;
    s.resize(6, 5);
    s.setSoftRange(softRange);
    return s;
}

TEST(FollowSelection, SoftSelectionWritesTheBilinearWeightsOfThePointInsideTheGridOnly) {
    struct Case {
        const char* what;
        int i, j;
        double fx, fy;
        std::vector<Weight> expected;
    };
    // In the first case the site itself gets 0.75 * 0.5 = 0.375 and its right neighbour 0.25 * 0.5
    // = 0.125. Shares that fall past the last column or row are dropped without scaling up the
    // rest, so the corner keeps 0.5 * 0.5 = 0.25. A point before column 0 writes nothing at all.
    const std::vector<Case> cases = {
        {"quarter and half", 2, 1, 0.25, 0.5, {{2, 1, 0.375f}, {3, 1, 0.125f}, {2, 2, 0.375f}, {3, 2, 0.125f}}},
        {"backwards", 2, 1, -0.25, 0.0, {{1, 1, 0.25f}, {2, 1, 0.75f}}},
        {"on a site", 4, 3, 0.0, 0.0, {{4, 3, 1.0f}}},
        {"past the last column", 5, 4, 0.5, 0.5, {{5, 4, 0.25f}}},
        {"before the first column", 0, 2, -0.25, 0.0, {}},
        {"outside the grid", 6, 2, 0.25, 0.0, {}},
    };
    for (const Case& c : cases) {
        // The soft range spreads only around selected sites: no effect here.
        WeightedSelection s = grid(4.0);
        // Gives the step a selected site to remove, which the count of 0 then confirms.
        s.add(ModelIndex(0, 0));
        EXPECT_TRUE(followSelection(kFollowSoftSelection, s, c.i, c.j, c.fx, c.fy)) << c.what;
        EXPECT_EQ(s.count(), 0) << c.what;
        const std::vector<Weight> got = weightsOf(s);
        // Has to stop on a mismatch, because the loop indexes both lists by the same k.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].column, c.expected[k].column) << c.what;
            EXPECT_EQ(got[k].row, c.expected[k].row) << c.what;
            EXPECT_FLOAT_EQ(got[k].weight, c.expected[k].weight) << c.what;
        }
    }
}

TEST(FollowSelection, TheSamePointAgainMovesOnlyTheCurrentSite) {
    WeightedSelection s = grid(0.0);
    ASSERT_TRUE(followSelection(kFollowSoftSelection, s, 2, 1, 0.25, 0.5));
    EXPECT_FALSE(followSelection(kFollowSoftSelection, s, 2, 1, 0.25, 0.5)) << "nothing moved";
    // Moving the cursor alone is enough for the next step to report a change, even though the
    // point is the same.
    s.setCursor(ModelIndex(0, 0));
    EXPECT_TRUE(followSelection(kFollowSoftSelection, s, 2, 1, 0.25, 0.5)) << "the current site came back";
    EXPECT_EQ(s.cursor(), ModelIndex(1, 2));
    EXPECT_FLOAT_EQ(s.weightAt(1, 2), 0.375f) << "the weights are kept";
}

TEST(FollowSelection, HardSelectionReplacesTheSelectionAndLeavesTheWeightsAtZero) {
    WeightedSelection s = grid(2.0);
    s.add(ModelIndex(0, 0));
    s.add(ModelIndex(4, 5));
    // A leftover soft follow point, which the hard step must drop.
    s.setFollowPoint(1.5, 1.5);
    ASSERT_TRUE(followSelection(kFollowHardSelection, s, 3, 2, 0.4, -0.3));
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(s.front(), ModelIndex(2, 3));
    EXPECT_EQ(s.cursor(), ModelIndex(2, 3));
    EXPECT_FALSE(s.hasFollowPoint());
    EXPECT_TRUE(weightsOf(s).empty()) << "no recomputation, even with a soft range";
    EXPECT_TRUE(s.dragStart().isInvalid()) << "the anchor is not set";

    // Hard mode ignores the fractions: other offsets around the same site count as no change.
    EXPECT_FALSE(followSelection(kFollowHardSelection, s, 3, 2, -0.2, 0.1)) << "the same site";
    s.setCursor(ModelIndex(0, 0));
    EXPECT_TRUE(followSelection(kFollowHardSelection, s, 3, 2, 0.0, 0.0));
    EXPECT_EQ(s.cursor(), ModelIndex(2, 3));
    EXPECT_EQ(s.count(), 1);
}

TEST(FollowSelection, OtherModesChangeNothing) {
    // Besides Disabled, this tries 3 and -1, which are no registered follow modes.
    for (int mode : {int(kFollowDisabled), 3, -1}) {
        WeightedSelection s = grid(0.0);
        s.add(ModelIndex(1, 1));
        // Gives the selected site its weight of 1, so that a step which wrongly cleared the
        // weights would show.
        s.rebuildWeights();
        EXPECT_FALSE(followSelection(mode, s, 3, 2, 0.25, 0.25)) << mode;
        EXPECT_EQ(s.count(), 1) << mode;
        EXPECT_FLOAT_EQ(s.weightAt(1, 1), 1.0f) << mode;
        EXPECT_TRUE(s.cursor().isInvalid()) << mode;
    }
}

}  // namespace
