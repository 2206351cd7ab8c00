// The slice and site target views following the simulated ECU through the
// real comms engine: both axis inputs of a map are written into the
// simulated ECU, the engine reads them back for the views' watches, and
// the slice shown and the target's offsets move with them.
#include "app/base/browser/ModelManager.h"
#include "app/base/graphs/SliceAxis.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/gui/graphs/MapSiteTargetView.h"
#include "app/gui/graphs/MapSliceView.h"
#include "app/gui/graphs/tests/LiveEcuWorld.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

namespace fx = vorncom::simfixture;
using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;

// Free words of the fixture ECU's memory for the two axis inputs.
constexpr uint32_t kRpm = 0x0060;
constexpr uint32_t kLoad = 0x0062;

// The fixture's ECU with "RPM" and "Load" and the map "Grid" (X: RPM 500 ..
// 2500 by 500, Y: Load 10 .. 40 by 10) in its second region.
struct LiveWorld : graphs_gui_test::LiveEcuWorld {
    LiveWorld()
        : LiveEcuWorld([](vorncom::Vyn& d, editors_test::RpmAndLoad& inputs) -> vorncom::MetaObject* {
            inputs = editors_test::addRpmAndLoad(d, kRpm, kLoad);
            return editors_test::addSizedMap(d, inputs, L"Grid", fx::kRegion1, 5, 4);
          }) {}
};

}  // namespace

TEST(SliceAndTargetEndToEnd, BothViewsFollowTheSimulatedEcusInputs) {
    LiveWorld world;
    ASSERT_EQ(world.sim.open(), 0u);
    vorn::testing_support::TestFrame frame{"live slice and target", wxSize(640, 360)};
    auto* slice = new MapSliceView(frame.frame);
    auto* target = new MapSiteTargetView(frame.frame);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(slice, 1, wxEXPAND);
    sizer->Add(target, 0);
    target->SetMinSize(wxSize(141, 141));
    frame.frame->SetSizer(sizer);
    frame.frame->Layout();
    slice->setModel(world.model());
    target->setModel(world.model());
    slice->setFollowSlice(true);
    ASSERT_TRUE(runLoopUntil([&] { return slice->IsShownOnScreen() && target->IsShownOnScreen(); }));
    world.engine().refreshDataListeners();
    EXPECT_TRUE(world.facade().listeners().covers(kLoad, 0, 2)) << "the slice's input is watched";
    EXPECT_TRUE(world.facade().listeners().covers(kRpm, 0, 2));

    // 1600 rpm is a fifth of a step past column 2 (1500); load 31 a tenth
    // past row 2 (30).
    ASSERT_TRUE(world.write(world.inputs.rpm, 1600));
    ASSERT_TRUE(world.write(world.inputs.load, 31));
    ASSERT_TRUE(runLoopUntil([&] { return slice->sliceIndex() == 2; }, 10s)) << slice->sliceIndex();
    ASSERT_TRUE(runLoopUntil(
        [&] {
            target->snapshot();
            return std::fabs(target->xOffset() - 0.2) < 1e-6 && std::fabs(target->yOffset() - 0.1) < 1e-6;
        },
        10s))
        << target->xOffset() << ", " << target->yOffset();

    // Across the columns: the slice follows the X input now.
    slice->setSliceAxis(kSliceY);
    ASSERT_TRUE(world.write(world.inputs.rpm, 2400));
    ASSERT_TRUE(runLoopUntil([&] { return slice->sliceIndex() == 4; }, 10s)) << slice->sliceIndex();
    ASSERT_TRUE(runLoopUntil(
        [&] {
            target->snapshot();
            return std::fabs(target->xOffset() + 0.2) < 1e-6;
        },
        10s))
        << "2400 rpm: a fifth of a step before column 4";

    slice->setModel(nullptr);
    target->setModel(nullptr);
    frame.frame->DestroyChildren();
    wxTheApp->ProcessIdle();
}

// The map grid hears the same inputs through its own follow selector: the
// hard-followed selection moves with the live site and the visited sites
// keep their trails.
TEST(SliceAndTargetEndToEnd, TheMapGridFollowsAndTrailsTheSimulatedEcusInputs) {
    LiveWorld world;
    ASSERT_EQ(world.sim.open(), 0u);
    vorn::testing_support::TestFrame frame{"live grid", wxSize(480, 300)};
    auto* grid = new MetaGrid2(frame.frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND);
    frame.frame->SetSizer(sizer);
    frame.frame->Layout();
    grid->setModel(world.model());
    grid->setTrailMode(1);
    grid->setFollowMode(1);
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen(); }));
    world.engine().refreshDataListeners();
    EXPECT_TRUE(world.facade().listeners().covers(kRpm, 0, 2)) << "the grid's inputs are watched";
    EXPECT_TRUE(world.facade().listeners().covers(kLoad, 0, 2));

    auto selected = [&](int row, int column) {
        const WeightedSelection& s = grid->selection(MetaGrid2::BlockKind::Cells);
        return s.count() == 1 && s.front() == vorn::ModelIndex(row, column);
    };
    ASSERT_TRUE(world.write(world.inputs.rpm, 1600));
    ASSERT_TRUE(world.write(world.inputs.load, 31));
    ASSERT_TRUE(runLoopUntil([&] { return selected(2, 2); }, 10s)) << "1600 rpm, load 31: column 2, row 2";
    EXPECT_TRUE(runLoopUntil([&] { return grid->trails().value(2, 2) == 1.0; }, 10s));
    ASSERT_TRUE(world.write(world.inputs.rpm, 2400));
    ASSERT_TRUE(runLoopUntil([&] { return selected(2, 4); }, 10s));
    EXPECT_TRUE(runLoopUntil([&] { return grid->trails().value(4, 2) == 1.0; }, 10s));
    EXPECT_EQ(grid->trails().value(2, 2), 1.0) << "an infinite trail stays";

    // Hidden, the grid hears nothing.
    grid->Show(false);
    world.engine().refreshDataListeners();
    EXPECT_FALSE(world.facade().listeners().covers(kRpm, 0, 2));
    grid->setModel(nullptr);
    frame.frame->DestroyChildren();
    wxTheApp->ProcessIdle();
}
