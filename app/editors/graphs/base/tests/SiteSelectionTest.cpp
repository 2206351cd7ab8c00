/*
 * Runs both selection functions over a small fake map and compares the resulting sites with a
 * written-out set. One selection object is reused for all cases, so sites left over from an
 * earlier case would show up as a mismatch in the next.
 */
#include "app/editors/graphs/base/SiteSelection.h"
#include "app/editors/graphs/base/tests/FakeMapModel.h"
#include "app/editors/tables/base/WeightedSelection.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using graphs_test::FakeMapModel;
using Sites = std::set<std::pair<int, int>>;  // (row, column)

// Reads the selection back cell by cell into an ordered set, so the comparison does not depend on
// the order in which sites were added.
Sites sitesOf(const WeightedSelection& s) {
    Sites out;
    for (int r = 0; r < int(s.rows()); ++r)
        for (int c = 0; c < int(s.columns()); ++c)
            if (s.contains(vorn::ModelIndex(r, c))) out.insert({r, c});
    return out;
}

TEST(SiteSelection, SelectsByLockAndByStateAndReplacesTheOldSelection) {
    // The sizes are given as columns, then rows: 3 columns by 2 rows, while sites are addressed as
    // (row, column).
    FakeMapModel model(3, 2);
    // State bytes: (0, 0) calibrated and locked, (0, 2) changed, (1, 1)
    // calibrated, the rest unchanged.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) model.setState(r, c, 0);
    model.setState(0, 0, 0x80 | 1);
    model.setState(0, 2, 2);
    model.setState(1, 1, 1);

    // The old selection gets a site, a current site, a follow point and a soft range, so that the
    // first case can show which of them are dropped and which one stays.
    WeightedSelection selection;
    selection.resize(3, 2);
    selection.setSoftRange(2.0);
    selection.add(vorn::ModelIndex(1, 2));
    selection.setCursor(vorn::ModelIndex(1, 2));
    selection.setFollowPoint(0.5, 0.5);

    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*run)(const IMetaObjectModel&, WeightedSelection&);
        Sites expected;
    };
    const Case cases[] = {
        {"locked", [](const IMetaObjectModel& m, WeightedSelection& s) { selectSitesWithLock(m, s, true); }, {{0, 0}}},
        {"unlocked", [](const IMetaObjectModel& m, WeightedSelection& s) { selectSitesWithLock(m, s, false); },
         {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}},
        {"calibrated", [](const IMetaObjectModel& m, WeightedSelection& s) { selectSitesWithState(m, s, 1); },
         {{0, 0}, {1, 1}}},  // the lock bit is not part of the state
        {"changed", [](const IMetaObjectModel& m, WeightedSelection& s) { selectSitesWithState(m, s, 2); }, {{0, 2}}},
        {"optimised", [](const IMetaObjectModel& m, WeightedSelection& s) { selectSitesWithState(m, s, 5); }, {}},
    };
    for (const Case& c : cases) {
        c.run(model, selection);
        EXPECT_EQ(sitesOf(selection), c.expected) << c.what;
        EXPECT_FALSE(selection.hasFollowPoint()) << c.what;
        EXPECT_TRUE(selection.cursor().isInvalid()) << c.what;
        EXPECT_EQ(selection.softRange(), 2.0) << c.what << ": the soft range stays";
    }
    // Weights follow the new sites.
    selectSitesWithState(model, selection, 2);
    // Site (0, 2) is the only changed one and has full weight. Site (1, 0) is not selected, so
    // even with the soft range of 2 it must stay below 1.
    EXPECT_FLOAT_EQ(selection.weightAt(0, 2), 1.0f);
    EXPECT_LT(selection.weightAt(1, 0), 1.0f);
}

}  // namespace
