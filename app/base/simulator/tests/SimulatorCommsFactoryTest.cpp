// The simulator's comms factory as the comms engine uses it: ports made on
// the GUI thread for the comms thread, a stopped simulation started on the
// way, and the engine the factory makes reaching the simulated ECU.

#include "app/base/simulator/EcuSimPortFactory.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "framework/core/Exception.h"
#include "framework/testsupport/ByteText.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>
#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vorncom {
namespace {

namespace fx = simfixture;
using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;

std::string exchange(comms::Port& port, const std::vector<uint8_t>& request, uint32_t replyBytes) {
    vorn::PortCanRunCheckerAlways always;
    if (port.write(request) != 0) return "write failed";
    std::vector<uint8_t> reply;
    port.readAppend(reply, replyBytes, always);
    return vorn::testing_support::hex(reply.data(), reply.size());
}

TEST(EcuSimPortFactoryTest, EachPortIsADistinctProxyThatTheCallerOwns) {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    fx::SimStarter starter([&](EcuSimulation& sim) { fx::prepareSimulation(sim, definition.get()); });
    auto factory = std::make_shared<EcuSimPortFactory>();
    std::unique_ptr<comms::Port> first = factory->createPort();
    std::unique_ptr<comms::Port> second = factory->createPort();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    // Making the second left the first alone: it still reaches the ECU.
    ASSERT_EQ(first->open(), 0u);
    EXPECT_EQ(exchange(*first, {0xC0, 0x30}, 4), "C0 30 00 56");
    // Dropping a proxy leaves the simulation and the other proxy in place.
    second.reset();
    EXPECT_TRUE(EcuSimulation::instance(0)->isRunning());
    EXPECT_EQ(exchange(*first, {0xC0, 0x30}, 4), "C0 30 00 56");
}

// The GUI thread runs the creation; when starting the simulation fails
// there, the comms thread hears of it through the failed send.
TEST(EcuSimPortFactoryTest, AStartThatFailsOnTheGuiThreadEndsInSendDelegateFailure) {
    EcuSimPortFactory::setStarter([](EcuSimulation&) { throw std::runtime_error("no simulator window"); });
    auto factory = std::make_shared<EcuSimPortFactory>();
    std::atomic<bool> done{false};
    std::string message;
    bool madePort = false;
    std::thread comms([&] {
        try {
            madePort = factory->createPort() != nullptr;
        } catch (const vorn::SendDelegateFailure& failure) {
            message = failure.message().ToStdString();
        }
        done = true;
    });
    // The failure also reaches the GUI thread's event loop, where the
    // application's exception policy would show it.
    bool guiSawFailure = false;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        try {
            runLoopUntil([&] { return done.load(); }, 1s);
        } catch (const std::runtime_error& e) {
            guiSawFailure = std::string(e.what()) == "no simulator window";
        }
    }
    comms.join();
    EXPECT_TRUE(guiSawFailure);
    EXPECT_FALSE(madePort);
    const std::string prefix = "SendDelegateFailure: ";
    ASSERT_GT(message.size(), prefix.size()) << message;
    EXPECT_EQ(message.substr(0, prefix.size()), prefix);
    EcuSimPortFactory::setStarter(nullptr);
    EcuSimulation::destroyInstances();
}

// The whole road: the engine the factory makes asks for its port on the
// comms thread while the simulation is stopped; the GUI thread starts the
// simulation (as the simulator window would) and the connection works.
TEST(EcuSimPortFactoryTest, TheEngineItMakesConnectsToAStoppedSimulation) {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    std::atomic<int> startsOnGui{0}, startsElsewhere{0};
    fx::SimStarter starter([&](EcuSimulation& sim) {
        (wxThread::IsMain() ? startsOnGui : startsElsewhere)++;
        fx::prepareSimulation(sim, definition.get());
    });
    ASSERT_FALSE(EcuSimulation::instance(0)->isRunning());

    fx::RecordingMediator mediator;
    EngineSettings settings;
    settings.mediator = &mediator;
    settings.protocolFor = [](const Vyn&, const std::string&) { return fx::protocol(); };
    auto factory = std::make_shared<EcuSimPortFactory>();
    std::weak_ptr<EcuSimPortFactory> watch = factory;
    std::unique_ptr<comms::VornComms> engine = factory->createComms(settings);
    // The engine keeps the factory alive.
    factory.reset();
    EXPECT_FALSE(watch.expired());

    ASSERT_EQ(engine->connect(), 0u);
    ASSERT_TRUE(fx::waitForSimulationStart());
    engine->onEcuDefinitionLoaded(definition.get());
    const uint64_t id = engine->identify();
    ASSERT_TRUE(runLoopUntil([&] { return mediator.finished(id); }, 20s));
    EXPECT_EQ(mediator.results[id], std::vector<EcuError>{0});
    EXPECT_EQ(startsOnGui.load(), 1);
    EXPECT_EQ(startsElsewhere.load(), 0);
    engine.reset();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace vorncom
