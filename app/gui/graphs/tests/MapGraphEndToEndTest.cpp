// A 3D map graph following the simulated ECU through the real comms engine:
// the map's two axis inputs are written into the simulated ECU, the engine
// reads them back for the graph's follower, and the graph's selection, ECU
// position and trails move with them, with at most one frame per tick of the
// animation timer.
#include "app/base/browser/ModelManager.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/gui/graphs/MapCanvas.h"
#include "app/gui/graphs/MapGraphWin.h"
#include "app/gui/graphs/tests/LiveEcuWorld.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/gui/grids/AnimTimer.h"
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
using vorn::ModelIndex;
using vorn::String;
using vorn::testing_support::runLoopUntil;

// Two free words of the fixture ECU's memory for the axis inputs.
constexpr uint32_t kRpm = 0x0060;
constexpr uint32_t kLoad = 0x0062;

// The fixture's ECU with "RPM" and "Load" channels and "Spark" (8 x 6 over
// RPM 500 .. 4000 and Load 10 .. 60) in its second region.
struct LiveWorld : graphs_gui_test::LiveEcuWorld {
    LiveWorld()
        : LiveEcuWorld([](vorncom::Vyn& d, editors_test::RpmAndLoad& inputs) -> vorncom::MetaObject* {
            inputs = editors_test::addRpmAndLoad(d, kRpm, kLoad);
            return editors_test::addSizedMap(d, inputs, L"Spark", fx::kRegion1, 8, 6);
          }) {}
};

}  // namespace

TEST(MapGraphEndToEnd, TheGraphFollowsTheSimulatedEcuAndLeavesFadingTrails) {
    LiveWorld world;
    ASSERT_EQ(world.sim.open(), 0u);
    vorn::testing_support::TestFrame frame{"live graph", wxSize(480, 360)};
    auto* view = new MapGraphWin(frame.frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame.frame->SetSizer(sizer);
    view->setModel(world.model());
    frame.frame->Layout();
    ASSERT_NE(view->canvas(), nullptr);
    ASSERT_TRUE(view->follower().isSubscribed(0) && view->follower().isSubscribed(1));
    world.engine().refreshDataListeners();
    MapGraphSettings& s = view->settings();

    // Hard: 2000 rpm is column 3, load 40 row 3.
    view->setFollowMode(kFollowHardSelection);
    ASSERT_TRUE(world.write(world.inputs.rpm, 2000));
    ASSERT_TRUE(world.write(world.inputs.load, 40));
    ASSERT_TRUE(runLoopUntil(
        [&] { return s.selection.count() == 1 && s.selection.at(0) == ModelIndex(3, 3); }, 10s));
    EXPECT_EQ(s.ecuXIndex, 3);
    EXPECT_EQ(s.ecuYIndex, 3);

    // Soft: 2100 rpm lies a fifth of a step past column 3.
    view->setFollowMode(kFollowSoftSelection);
    ASSERT_TRUE(world.write(world.inputs.rpm, 2100));
    ASSERT_TRUE(runLoopUntil([&] { return std::fabs(s.selection.followX() - 3.2) < 1e-9; }, 10s));
    EXPECT_TRUE(s.selection.isEmpty());
    EXPECT_NEAR(s.selection.followY(), 3.0, 1e-9);
    EXPECT_NEAR(s.selection.weightAt(3, 3), 0.8, 1e-6);
    EXPECT_NEAR(s.selection.weightAt(3, 4), 0.2, 1e-6);

    // At most one frame per tick while the values keep coming.
    auto timer = vorn::gui::wx::AnimTimer::instance();
    int ticks = 0;
    vorn::SignalConnection counting = timer->tick.connect([&] { ++ticks; });
    const int framesBefore = view->canvas()->framesPainted();
    const int requestsBefore = view->repaintRequests();
    const auto end = std::chrono::steady_clock::now() + 1s;
    for (int step = 0; std::chrono::steady_clock::now() < end; ++step)
        ASSERT_TRUE(world.write(world.inputs.rpm, step % 2 ? 2100 : 2600));
    counting.disconnect();
    const int frames = view->canvas()->framesPainted() - framesBefore;
    EXPECT_GT(view->repaintRequests() - requestsBefore, 0) << "the moving point asked for frames";
    EXPECT_GT(frames, 0);
    EXPECT_LE(frames, ticks + 1);

    // Trails: the site passed rises, then fades once the point moved on.
    ASSERT_TRUE(world.write(world.inputs.rpm, 2100));
    view->setFollowMode(kFollowDisabled);
    view->trails().setInfinite(false);
    view->trails().setTime(0.3);
    view->setTrailMode(kTrailYes);
    ASSERT_TRUE(runLoopUntil([&] { return view->trailValue(3, 3) > 0.5; }, 10s));
    ASSERT_TRUE(world.write(world.inputs.rpm, 3500));
    ASSERT_TRUE(runLoopUntil([&] { return view->trailValue(6, 3) > 0.5; }, 10s)) << "deposited along the path";
    EXPECT_TRUE(runLoopUntil([&] { return view->trailValue(3, 3) == 0.0; }, 10s)) << "and faded behind it";
    EXPECT_GT(view->trailValue(6, 3), 0.5) << "where the point stays";

    // Hidden, the graph takes no more values.
    view->Hide();
    EXPECT_FALSE(view->follower().isSubscribed(0) || view->follower().isSubscribed(1));
    view->Destroy();
    wxTheApp->ProcessIdle();
}
