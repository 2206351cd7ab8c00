// A table graph following the simulated ECU through the real comms engine:
// the table's axis input is written into the simulated ECU, the engine
// reads it back for the graph's parameter watch, and the graph's ECU value,
// marker and selection move with it, hard and soft.
#include "app/base/browser/ModelManager.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/gui/graphs/TableGraphPanel.h"
#include "app/gui/graphs/tests/LiveEcuWorld.h"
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
using vorn::ModelIndex;
using vorn::String;
using vorn::testing_support::runLoopUntil;

// A free word of the fixture ECU's memory for the axis input.
constexpr uint32_t kRpm = 0x0060;

// The fixture's ECU with the "RPM" channel and "Lambda" (five points over
// RPM 1000 .. 5000) in its second region.
struct LiveWorld : graphs_gui_test::LiveEcuWorld {
    LiveWorld()
        : LiveEcuWorld([](vorncom::Vyn& d, editors_test::RpmAndLoad& inputs) -> vorncom::MetaObject* {
            inputs.rpm = static_cast<vorncom::Parameter*>(
                d.channels().append(new vorncom::Parameter(&d, String(L"RPM"), {kRpm, 2, 0})));
            return editors_test::addCurveTable(d, inputs, L"Lambda", fx::kRegion1, {1000, 2000, 3000, 4000, 5000});
          }) {}
};

}  // namespace

TEST(TableGraphEndToEnd, TheGraphFollowsTheSimulatedEcuHardAndSoft) {
    LiveWorld world;
    ASSERT_EQ(world.sim.open(), 0u);
    vorn::testing_support::TestFrame frame{"live table graph", wxSize(480, 360)};
    auto* scrolled = new TableGraphPanelScrolled(frame.frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(scrolled, 1, wxEXPAND);
    frame.frame->SetSizer(sizer);
    frame.frame->Layout();
    TableGraphPanel* panel = scrolled->graph();
    panel->setModel(world.model());
    world.engine().refreshDataListeners();
    EXPECT_TRUE(world.facade().listeners().covers(kRpm, 0, 2)) << "the axis input is watched";

    // Hard: 3000 rpm is point 2.
    panel->setFollowMode(kFollowHardSelection);
    ASSERT_TRUE(world.write(world.inputs.rpm, 3000));
    ASSERT_TRUE(runLoopUntil(
        [&] { return panel->selection().count() == 1 && panel->selection().at(0) == ModelIndex(0, 2); }, 10s));
    EXPECT_NEAR(panel->ecuValue().toDouble(), 3000.0, 1e-9);
    const auto marker = panel->info().followPoint(panel->ecuValue());
    ASSERT_TRUE(marker.has_value());
    EXPECT_NEAR(marker->first, 0.5, 1e-9) << "the marker stands on point 2";

    // Soft: 3200 rpm lies a fifth of a step past point 2.
    panel->setFollowMode(kFollowSoftSelection);
    ASSERT_TRUE(world.write(world.inputs.rpm, 3200));
    ASSERT_TRUE(runLoopUntil([&] { return std::fabs(panel->selection().followX() - 2.2) < 1e-9; }, 10s));
    EXPECT_EQ(panel->selection().count(), 0);
    EXPECT_NEAR(panel->selection().weightAt(0, 2), 0.8, 1e-6);
    EXPECT_NEAR(panel->selection().weightAt(0, 3), 0.2, 1e-6);
    EXPECT_NEAR(panel->info().followPoint(panel->ecuValue())->first, 0.55, 1e-9);

    panel->setModel(nullptr);
    scrolled->Destroy();
    wxTheApp->ProcessIdle();
}
