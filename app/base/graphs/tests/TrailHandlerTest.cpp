// The motion trails over a map whose axes follow two channels: deposits at
// the site of the two inputs, fading over the trail time, the infinite
// flag, the time in whole microseconds, and the change signal.
#include "app/base/graphs/TrailHandler.h"

#include "app/base/graphs/MapGraphActions.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <algorithm>
#include <memory>

namespace {

using vorncom::Var;

struct TrailWorld {
    TrailWorld() : definition(new vorncom::Vyn()) {
        vorncom::Vyn* d = definition.get();
        editors_test::addMainAndRam(*d);
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
        fuel = editors_test::addFuelMap(*d, inputs);
        curve = editors_test::addCurveTable(*d, inputs, L"Curve", 0x1400, {1000.0, 2000.0, 3000.0});
        calibration = vorncom::Calibration::create(d);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        session = std::make_unique<editors_test::TestSession>(&ecu);
    }
    ~TrailWorld() {
        session.reset();
        ecu.setCalibration(nullptr);
    }
    IMetaObjectModel* model() { return session->modelManager()->model(fuel); }
    IMetaObjectModel* curveModel() { return session->modelManager()->model(curve); }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::Map* fuel = nullptr;
    vorncom::Table* curve = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu{std::make_unique<vorncom::CommsApi>()};
    std::unique_ptr<editors_test::TestSession> session;
};

}  // namespace

TEST(TrailHandler, DepositsWhereBothInputsPointAndFadesOverTheTrailTime) {
    TrailWorld world;
    TrailHandler trails;
    int changes = 0;
    trails.changed.connect([&] { ++changes; });
    EXPECT_EQ(trails.mode(), kTrailDefault);
    EXPECT_EQ(trails.timeMicroseconds(), TrailHandler::kDefaultTimeMicroseconds);
    EXPECT_TRUE(trails.infinite());
    trails.bind(world.model());
    trails.setGridSize(16, 12);
    EXPECT_FALSE(trails.setXInput(Var(3000.0), 1000)) << "the grid is made first";
    EXPECT_TRUE(trails.setYInput(Var(40.0), 2000));
    EXPECT_DOUBLE_EQ(trails.value(5, 3), 1.0);
    EXPECT_DOUBLE_EQ(trails.value(16, 3), 0.0) << "outside the grid";

    // Infinite: the trail stays; finite: half the time fades half.
    EXPECT_FALSE(trails.setXInput(Var(3000.0), 1002000));
    EXPECT_DOUBLE_EQ(trails.value(5, 3), 1.0);
    trails.setInfinite(false);
    trails.setTime(2.0);
    EXPECT_TRUE(trails.setXInput(Var(4000.0), 2002000));
    EXPECT_NEAR(trails.value(5, 3), 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(trails.value(7, 3), 1.0);
    EXPECT_TRUE(trails.update(6002000));
    EXPECT_DOUBLE_EQ(trails.value(5, 3), 0.0) << "stops at 0";

    const int before = changes;
    trails.reset();
    EXPECT_EQ(changes, before + 1);
    EXPECT_DOUBLE_EQ(trails.value(7, 3), 0.0);
}

TEST(TrailHandler, TheInterpolatingStyleSpreadsTheDepositTowardsTheOperatingPoint) {
    TrailWorld world;
    TrailHandler trails;
    trails.setInterpolating(true);
    trails.bind(world.model());
    trails.setGridSize(16, 12);
    // X 3125 lies a quarter beyond site 5 (3000), Y 42.5 a quarter beyond
    // site 3 (40): the four sites share the deposit bilinearly.
    trails.setXInput(Var(3125.0), 1000);
    EXPECT_TRUE(trails.setYInput(Var(42.5), 2000));
    EXPECT_NEAR(trails.value(5, 3), 0.5625, 1e-6);
    EXPECT_NEAR(trails.value(6, 3), 0.1875, 1e-6);
    EXPECT_NEAR(trails.value(5, 4), 0.1875, 1e-6);
    EXPECT_NEAR(trails.value(6, 4), 0.0625, 1e-6);
    EXPECT_DOUBLE_EQ(trails.value(4, 3), 0.0);
    EXPECT_DOUBLE_EQ(trails.value(5, 2), 0.0);
    // Again at the same point: each site moves towards 1 by its weight.
    EXPECT_TRUE(trails.update(3000));
    EXPECT_NEAR(trails.value(5, 3), 0.5625 + 0.4375 * 0.5625, 1e-6);
    EXPECT_NEAR(trails.value(6, 4), 0.0625 + 0.9375 * 0.0625, 1e-6);

    // Short of a site the neighbour is the one before it; on an axis value
    // itself nothing spreads along that axis.
    trails.reset();
    trails.clearFresh();
    trails.update(4000);
    trails.setXInput(Var(2875.0), 5000);
    trails.setYInput(Var(40.0), 6000);
    EXPECT_NEAR(trails.value(5, 3), 0.75, 1e-6);
    EXPECT_NEAR(trails.value(4, 3), 0.25, 1e-6);
    EXPECT_DOUBLE_EQ(trails.value(6, 3), 0.0);
    EXPECT_DOUBLE_EQ(trails.value(5, 4), 0.0);
    EXPECT_DOUBLE_EQ(trails.value(5, 2), 0.0);
}

TEST(TrailHandler, KeepsTheTimeInTruncatedMicrosecondsAndTheModeRule) {
    TrailHandler trails;
    const struct {
        double seconds;
        uint64_t micro;
    } rows[] = {{0.25, 250000}, {1.5, 1500000}, {0.0000019, 1}, {-3.0, 0}};
    for (const auto& r : rows) {
        trails.setTime(r.seconds);
        EXPECT_EQ(trails.timeMicroseconds(), r.micro) << r.seconds;
    }
    trails.setMode(kTrailYes);
    EXPECT_TRUE(trails.enabled());
    trails.setMode(kTrailNo);
    EXPECT_FALSE(trails.enabled());
    EXPECT_DOUBLE_EQ(trails.value(0, 0), 0.0) << "no grid";
}

TEST(MapGraphActions, RecordsShortcutsAndTheInstalledTable) {
    const ObjectActionRecord* hard = findMapGraphAction("object_toggle_follow_hard_");
    ASSERT_NE(hard, nullptr);
    EXPECT_EQ(findMapGraphAction("actions/context/followHard"), hard);
    EXPECT_STREQ(hard->label, "Toggle Follow ECU [Hard]");
    EXPECT_EQ(mapGraphActionRecords().size(), 10u);
    EXPECT_EQ(findMapGraphAction("object_interpolate_"), nullptr);
    const struct {
        const char* text;
        bool ok;
        int modifiers, key;
    } rows[] = {{"L", true, wxMOD_NONE, 'L'},          {"SHIFT-Z", true, wxMOD_SHIFT, 'Z'},
                {"Alt-T", true, wxMOD_ALT, 'T'},        {"SPACE", true, wxMOD_NONE, WXK_SPACE},
                {"Ctrl-Shift-P", true, wxMOD_CONTROL | wxMOD_SHIFT, 'P'}, {"", false, 0, 0},
                {"Hyper-Q", false, 0, 0}};
    for (const auto& r : rows) {
        int modifiers = -1, key = -1;
        EXPECT_EQ(parseActionShortcut(r.text, modifiers, key), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(modifiers, r.modifiers) << r.text;
            EXPECT_EQ(key, r.key) << r.text;
        }
    }

    // A table of the application's: its records and its routing are used.
    struct FakeTable : IObjectActionTable {
        const ObjectActionRecord* findObjectAction(const std::string& name) const override {
            return name == "object_zoom_in_fine_" ? &record : nullptr;
        }
        bool routeObjectAction(const std::string& name) override {
            routed.push_back(name);
            return true;
        }
        ObjectActionRecord record{"actions/context/zoomInFine", "object_zoom_in_fine_", "Closer", "Q", ""};
        std::vector<std::string> routed;
    } table;
    EXPECT_EQ(objectActionTable(), nullptr);
    setObjectActionTable(&table);
    EXPECT_EQ(objectActionTable(), &table);
    EXPECT_STREQ(objectActionTable()->findObjectAction("object_zoom_in_fine_")->label, "Closer");
    setObjectActionTable(nullptr);
}

// A table has one axis input: its trails run along row 0 from that input
// alone.
TEST(TrailHandler, ATableDepositsFromItsOneInputInRowZero) {
    TrailWorld world;
    TrailHandler trails;
    trails.bind(world.curveModel());
    trails.setGridSize(3, 1);
    EXPECT_FALSE(trails.setXInput(Var(2000.0), 1000)) << "the grid is made first";
    EXPECT_TRUE(trails.setXInput(Var(2900.0), 2000));
    EXPECT_DOUBLE_EQ(trails.value(2, 0), 1.0);
    EXPECT_DOUBLE_EQ(trails.value(1, 0), 0.0);
    EXPECT_FALSE(trails.setYInput(Var(40.0), 3000)) << "a second input changes nothing";
}

TEST(TrailHandler, FiniteTrailsFadeOverTwentyTenthsAndAResizedGridRestartsEmpty) {
    TrailWorld world;
    TrailHandler trails;
    trails.bind(world.model());
    trails.setGridSize(16, 12);
    trails.setInfinite(false);
    trails.setTime(2.0);
    uint64_t t = 1000;
    trails.update(t);
    trails.setXInput(Var(3000.0), t += 100000);
    trails.setYInput(Var(40.0), t += 100000);
    ASSERT_DOUBLE_EQ(trails.value(5, 3), 1.0);
    // The site moves away; each tenth of a second takes a twentieth.
    trails.setXInput(Var(5000.0), t);
    trails.update(t);
    for (int step = 1; step <= 20; ++step) {
        trails.update(t += 100000);
        EXPECT_NEAR(trails.value(5, 3), std::max(0.0, 1.0 - step * 0.05), 1e-5) << step;
    }
    EXPECT_EQ(trails.value(5, 3), 0.0) << "never below 0";

    // A new grid size: empty, and the next update only records its time.
    trails.setGridSize(16, 13);
    EXPECT_FALSE(trails.update(t += 100000));
    for (int column = 0; column < 16; ++column) EXPECT_EQ(trails.value(column, 3), 0.0) << column;
    EXPECT_TRUE(trails.update(t += 100000));
    EXPECT_EQ(trails.value(9, 3), 1.0) << "then the site is marked again";
}
