// EE programming against the simulated ECU: the PCTL/PACK handshake
// through the fixed registers, whose first one the simulation clears and
// whose value it stores in the second.

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/VornComms.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <vector>

namespace vorncom {
namespace {

namespace fx = simfixture;
using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;

class Mediator : public fx::RecordingMediator {
public:
    void onRequestProgress(uint64_t id, double p) override { progress[id].push_back(int(p * 100)); }
    std::map<uint64_t, std::vector<int>> progress;
};

TEST(EeCommitEndToEnd, ThePctlHandshakeCommitsThroughTheFixedRegisters) {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    Mediator mediator;
    fx::SimRig rig(definition, mediator);
    auto& engine = rig.engine;
    ASSERT_EQ(rig.connect(), 0u);

    const uint64_t id = engine->programEe();
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(runLoopUntil([&] { return mediator.finished(id); }, 20s));
    EXPECT_EQ(mediator.results[id], std::vector<EcuError>{0});
    EXPECT_EQ(mediator.progress[id], (std::vector<int>{25, 50, 75, 100}));

    engine->disconnect(true);
    engine.reset();
}

}  // namespace
}  // namespace vorncom
