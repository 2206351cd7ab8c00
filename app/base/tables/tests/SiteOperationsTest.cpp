/*
 * Checks the operations that act on a selection of table sites: setting their state, locking them,
 * selecting them by lock or state, and filling by copying. They run on the fixture's fuel map
 * through its model, with a command history attached, so the tests can also count undo steps. Each
 * site has one status byte holding both the state and the lock flag, and an operation on one part
 * must leave the other alone. The fill tests add the translation from a direction on the screen to
 * one in the model.
 */
#include "app/base/tables/SiteOperations.h"

#include "app/base/browser/MetaObjectModel.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/WeightedSelection.h"
#include "app/base/tables/tests/TablesFixture.h"
#include "ecu/session/base/SiteLocking.h"
#include "framework/core/Command.h"

#include <gtest/gtest.h>

using tables_test::TablesWorld;
using vorn::ModelIndex;
using vorncom::Var;

namespace {

// The fuel map's model with an undo history on its calibration.
struct SiteWorld {
    TablesWorld world;
    // Members are destroyed in reverse order, so the history goes before the world that holds the
    // ECU. The destructor therefore detaches the handler first, or the ECU would be left with a
    // pointer to a dead history.
    vorn::CommandHistory history;
    IMetaObjectModel* fuel;

    SiteWorld() : fuel(world.model(world.fuel)) { world.ecu.setUndoHandler(&history); }
    ~SiteWorld() { world.ecu.setUndoHandler(nullptr); }

    uint8_t status(int row, int column) const { return fuel->cellStatus(ModelIndex(row, column)); }
    double real(int row, int column) const {
        Var v;
        fuel->getReal(v, ModelIndex(row, column), nullptr);
        return v.toDouble();
    }
    // The number of commands at the top level of the history. Tests compare it before and after an
    // operation, because the preparations make steps of their own.
    int steps() { return history.rowCount(ModelIndex()); }
};

// Rows and columns are inclusive at both ends: box(0, 1, 1, 2) selects four sites.
vorn::ModelSelection box(int row0, int column0, int row1, int column1) {
    vorn::ModelSelection s;
    for (int r = row0; r <= row1; ++r)
        for (int c = column0; c <= column1; ++c) s.add(ModelIndex(r, c));
    return s;
}

bool locked(uint8_t status) { return (status & site_ops::kLockFlag) != 0; }

}  // namespace

TEST(SiteOperations, AssignedStateKeepsValuesAndLocksAndUndoesAsOneStep) {
    SiteWorld w;
    // One of the four sites below is locked beforehand. The state must change there too, while its
    // lock flag survives. The step this makes is taken before the count.
    site_ops::setLockOnSelection(*w.fuel, vorn::ModelSelection(ModelIndex(1, 1)), true);
    const double value = w.real(1, 2);
    const uint8_t outside = w.status(5, 5);
    const int before = w.steps();

    site_ops::setSelectedSitesState(*w.fuel, box(0, 1, 1, 2), 5);
    // Four sites were changed, yet the history grows by one step, and a single undo takes back the
    // state of the whole box.
    EXPECT_EQ(w.steps(), before + 1);
    for (int r = 0; r <= 1; ++r)
        for (int c = 1; c <= 2; ++c) EXPECT_EQ(w.status(r, c) & site_ops::kStateMask, 5) << r << "," << c;
    EXPECT_TRUE(locked(w.status(1, 1))) << "the lock stays";
    EXPECT_DOUBLE_EQ(w.real(1, 2), value);
    EXPECT_EQ(w.status(5, 5), outside);

    w.history.undo();
    EXPECT_NE(w.status(0, 1) & site_ops::kStateMask, 5);
    EXPECT_NE(w.status(1, 2) & site_ops::kStateMask, 5);
}

TEST(SiteOperations, LocksToggleByTheFirstSiteInColumnOrderEvenWhileLockingIsOn) {
    SiteWorld w;
    vorncom::SiteLockingRestore on(true);
    // (2, 0) is the first selected site in column-major order, though (0, 1)
    // comes first by rows.
    vorn::ModelSelection selection = box(0, 1, 2, 1);
    selection.add(ModelIndex(2, 0));
    // Only one of the four sites is locked. As it is the first in column order, it decides for the
    // rest, and the toggle unlocks them all. Going by rows, (0, 1) would be first; it is unlocked,
    // and the toggle would lock instead.
    site_ops::setLockOnSelection(*w.fuel, vorn::ModelSelection(ModelIndex(2, 0)), true);

    const int before = w.steps();
    site_ops::toggleLockOnSelection(*w.fuel, selection);
    EXPECT_EQ(w.steps(), before + 1);
    for (const ModelIndex& i : selection) EXPECT_FALSE(locked(w.status(i.row(), i.column()))) << i.row() << "," << i.column();

    // Now the deciding site is unlocked, so the same call locks the whole selection, again without
    // regard to what the other sites hold.
    site_ops::toggleLockOnSelection(*w.fuel, selection);
    for (const ModelIndex& i : selection) EXPECT_TRUE(locked(w.status(i.row(), i.column()))) << i.row() << "," << i.column();
    EXPECT_FALSE(locked(w.status(3, 3)));

    // The locks are real: a plain write leaves the locked site alone.
    const double value = w.real(0, 1);
    w.fuel->setReal(Var(value + 1.0), ModelIndex(0, 1), 2);
    EXPECT_DOUBLE_EQ(w.real(0, 1), value);

    // This site lies outside the selection used so far, so clearing it shows that unlocking covers
    // the whole table. One undo then brings back locks set by different earlier steps.
    site_ops::setLockOnSelection(*w.fuel, vorn::ModelSelection(ModelIndex(7, 7)), true);
    site_ops::unlockAllSites(*w.fuel);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c) EXPECT_FALSE(locked(w.status(r, c))) << r << "," << c;
    w.history.undo();
    EXPECT_TRUE(locked(w.status(7, 7)));
    EXPECT_TRUE(locked(w.status(2, 0)));
}

TEST(SiteOperations, SelectingByLockOrStateReplacesTheSitesAndKeepsTheWeighting) {
    SiteWorld w;
    site_ops::setLockOnSelection(*w.fuel, box(3, 3, 3, 4), true);
    // One site gets a state of its own, so that selecting by state 3 later has exactly one match.
    site_ops::setSelectedSitesState(*w.fuel, vorn::ModelSelection(ModelIndex(9, 9)), 3);

    WeightedSelection selection;
    // Columns come first here and rows second, the reverse of ModelIndex. The table has 16 columns
    // and 12 rows.
    selection.resize(16, 12);
    selection.setSoftRange(2.0);
    selection.add(ModelIndex(0, 0));
    selection.setCursor(ModelIndex(0, 0));
    selection.setFollowPoint(0.5, 0.5);
    // The cursor, the follow point and the weights are all filled before the replacement.
    // Otherwise the checks that they are dropped or recomputed would pass on an empty selection.
    selection.rebuildWeights();

    site_ops::selectSitesWithLock(*w.fuel, true, selection);
    EXPECT_FALSE(selection.hasFollowPoint()) << "the follow point goes with the old sites";
    EXPECT_TRUE(selection.cursor().isInvalid()) << "and so does the current site";
    EXPECT_EQ(selection.count(), 2);
    EXPECT_TRUE(selection.contains(ModelIndex(3, 3)));
    EXPECT_TRUE(selection.contains(ModelIndex(3, 4)));
    EXPECT_FALSE(selection.contains(ModelIndex(0, 0)));
    // The soft range is a setting and not part of the sites, so it outlasts the replacement. The
    // weights are rebuilt from it: (3, 5) is not selected but lies next to (3, 4) and gets a part.
    EXPECT_DOUBLE_EQ(selection.softRange(), 2.0);
    EXPECT_EQ(selection.weightAt(3, 3), 1.0f);
    EXPECT_GT(selection.weightAt(3, 5), 0.0f) << "the soft falloff follows the new sites";

    site_ops::selectSitesWithState(*w.fuel, 3, selection);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_TRUE(selection.contains(ModelIndex(9, 9)));
    site_ops::selectSitesWithState(*w.fuel, 5, selection);
    EXPECT_EQ(selection.count(), 0) << "no site in that state: an empty selection";

    site_ops::selectSitesWithLock(*w.fuel, false, selection);
    // The table has 192 sites and two of them are locked, which leaves 190.
    EXPECT_EQ(selection.count(), 12 * 16 - 2);
}

TEST(SiteOperations, CopyFillDirectionFollowsTheOrientation) {
    struct Case {
        int screen;
        uint32_t orientation;
        int model;
    } const cases[] = {
        {16, 0, 16},
        {32, 0, 32},
        {64, 0, 64},
        {128, 0, 128},
        {16, kOrientMirrorColumns, 32},
        {32, kOrientMirrorColumns, 16},
        {64, kOrientMirrorColumns, 64},
        {64, kOrientMirrorRows, 128},
        {128, kOrientMirrorRows, 64},
        {16, kOrientTransposed, 64},
        {32, kOrientTransposed, 128},
        {64, kOrientTransposed, 16},
        {128, kOrientTransposed, 32},
        // Inversion first, then the exchange of the axes.
        {16, kOrientTransposed | kOrientMirrorColumns, 128},
        {64, kOrientTransposed | kOrientMirrorRows, 32},
        {7, kOrientTransposed | kOrientMirrorColumns | kOrientMirrorRows, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(site_ops::copyFillDirection(c.screen, c.orientation), c.model)
            << c.screen << " orientation " << c.orientation;
}

TEST(SiteOperations, CopyFillOnAMirroredViewFillsTowardsTheScreenDirection) {
    SiteWorld w;
    // The fill works on the concrete model class, while the fixture hands out the interface. The
    // assertion stops the test before a null pointer is used.
    auto* model = dynamic_cast<MetaObjectModel*>(w.fuel);
    ASSERT_NE(model, nullptr);
    // Both source values are read before any fill, since the fill overwrites the cells it spreads
    // to.
    const double rightmost = w.real(0, 3);
    const double rowOneLeft = w.real(1, 0);
    // On screen "towards the right" in a view with mirrored columns runs
    // towards lower model columns, so the model's column 3 is the source.
    site_ops::copyFill(*model, box(0, 0, 0, 3), 32, kOrientMirrorColumns);
    for (int c = 0; c <= 3; ++c) EXPECT_DOUBLE_EQ(w.real(0, c), rightmost) << c;
    // Column 4 lies outside the box. The fixture's neighbouring values differ by 0.1, so a fill
    // running past the selection would show.
    EXPECT_NE(w.real(0, 4), rightmost);
    // Unmirrored, the same screen direction copies the left edge.
    site_ops::copyFill(*model, box(1, 0, 1, 3), 32, 0);
    for (int c = 0; c <= 3; ++c) EXPECT_DOUBLE_EQ(w.real(1, c), rowOneLeft) << c;
}
