// EE programming against the simulated ECU: the PCTL/PACK handshake
// through the fixed registers, whose first one the simulation clears and
// whose value it stores in the second.

#include "app/automation/simulator/EcuSimPortFactory.h"
#include "app/automation/simulator/EcuSimulation.h"
#include "app/automation/simulator/fixture/SimFixture.h"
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

class SimFactory : public CommsFactory {
public:
    int portType() const override { return comms::port_type::kSimulator; }
    vorn::String portName() const override { return vorn::String("Simulator"); }
    std::unique_ptr<comms::Port> createPort() override { return EcuSimPortFactory().createPort(); }
};

class Mediator : public IEcuMediator {
public:
    // Progress is kept as whole percent, cut off and not rounded. Quarters are exact in a double,
    // so 0.25 gives 25 and not 24.
    void onRequestProgress(uint64_t id, double p) override { progress[id].push_back(int(p * 100)); }
    void onRequestFinished(uint64_t id, EcuError e) override { results[id].push_back(e); }
    uint64_t nextRequestId() override { return ++last; }
    std::map<uint64_t, std::vector<int>> progress;
    std::map<uint64_t, std::vector<EcuError>> results;
    uint64_t last = 0;
};

TEST(EeCommitEndToEnd, ThePctlHandshakeCommitsThroughTheFixedRegisters) {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    // Runs when the engine's port is created and the simulation is not running yet. It refers to
    // the local definition, so it is removed before the test returns.
    EcuSimPortFactory::setStarter([&](EcuSimulation& sim) {
        sim.setDefinition("COM", definition.get(), fx::protocol());
        sim.setHeader(fx::makeHeader(2));
        fx::fillCalibration(sim.image());
        sim.start();
    });
    Mediator mediator;
    EngineSettings settings;
    settings.mediator = &mediator;
    settings.protocolFor = [](const Vyn&, const std::string&) { return fx::protocol(); };
    auto engine = std::make_unique<comms::VornComms>(settings, std::make_shared<SimFactory>());
    ASSERT_EQ(engine->connect(), 0u);
    engine->onEcuDefinitionLoaded(definition.get());

    const uint64_t id = engine->programEe();
    // The mediator's ids start at 1, so 0 cannot stand for a queued request and there would be
    // nothing to wait for.
    ASSERT_NE(id, 0u);
    // Waits on count() because indexing the map would create the entry and end the wait at once.
    ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 20s));
    EXPECT_EQ(mediator.results[id], std::vector<EcuError>{0});
    // Compares the whole list, so a missing, repeated or out-of-order report fails as well as a
    // wrong value.
    EXPECT_EQ(mediator.progress[id], (std::vector<int>{25, 50, 75, 100}));

    // The engine's ports are proxies over the simulation, so the engine is destroyed before the
    // instances are.
    engine->disconnect(true);
    engine.reset();
    EcuSimPortFactory::setStarter({});
    EcuSimulation::destroyInstances();
}

}  // namespace
}  // namespace vorncom
