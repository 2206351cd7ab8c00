// The comms engine against the simulated ECU over the loopback port: the
// whole road from a queued request through the comms thread, the gateway,
// the port proxy and the simulation's replies back to the mediator.

#include "app/automation/simulator/EcuSimPortFactory.h"
#include "app/automation/simulator/EcuSimulation.h"
#include "app/automation/simulator/fixture/SimFixture.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/engine/VornComms.h"
#include "framework/testsupport/ByteText.h"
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

class SimCommsFactory : public CommsFactory {
public:
    int portType() const override { return comms::port_type::kSimulator; }
    vorn::String portName() const override { return vorn::String("Simulator"); }
    std::unique_ptr<comms::Port> createPort() override { return EcuSimPortFactory().createPort(); }
};

class Mediator : public IEcuMediator {
public:
    // The reply is copied out, and a later operation under the same id replaces the bytes of the
    // earlier one.
    void onRequestOperation(uint64_t id, const EcuOperation& op) override {
        data[id].assign(op.reply.data(), op.reply.data() + op.reply.size());
    }
    void onRequestFinished(uint64_t id, EcuError e) override { results[id].push_back(e); }
    void onRequestError(uint64_t id, EcuError) override { ++errors[id]; }
    // The first id is 1, which leaves key 0 free for the finish that disconnect reports at the end
    // of the test.
    uint64_t nextRequestId() override { return ++last; }

    std::map<uint64_t, std::vector<uint8_t>> data;
    std::map<uint64_t, std::vector<EcuError>> results;
    std::map<uint64_t, int> errors;
    uint64_t last = 0;
};

// Gives a test its own definition, mediator and engine, with the simulation started on demand by
// the registered starter. The engine reaches the mediator through a raw pointer in the settings,
// so the mediator has to outlive it.
class CommsEngineEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        definition = fx::makeDefinition();
        // Only registered here: the simulation starts when a port is created while it is not
        // running. The starter captures the fixture, so TearDown must remove it.
        EcuSimPortFactory::setStarter([this](EcuSimulation& sim) {
            sim.setDefinition("COM", definition.get(), fx::protocol());
            sim.setHeader(fx::makeHeader(2));
            fx::fillCalibration(sim.image());
            sim.start();
        });
        settings.mediator = &mediator;
        settings.protocolFor = [](const Vyn&, const std::string&) { return fx::protocol(); };
        engine = std::make_unique<comms::VornComms>(settings, std::make_shared<SimCommsFactory>());
    }
    // The engine goes first, since its ports are proxies over the simulation that destroyInstances
    // ends. Then the starter goes, because it refers to this fixture.
    void TearDown() override {
        engine.reset();
        EcuSimPortFactory::setStarter({});
        EcuSimulation::destroyInstances();
    }

    // Builds a request; the test passes type 2 to read and type 3 to write. The size in the
    // reference is separate from the byte count, so a write must pass both in agreement, as 2 with
    // {0x12, 0x34}.
    CommsMessage message(uint16_t type, uint32_t address, uint32_t size, const std::vector<uint8_t>& bytes = {}) {
        CommsMessage msg;
        msg.type = type;
        msg.dataRef = EcuDataRef{address, size, 0};
        msg.data.assign(bytes.data(), uint32_t(bytes.size()));
        return msg;
    }
    // Uses count() because indexing the map would create the entry being waited for.
    bool done(uint64_t id) { return mediator.results.count(id) != 0; }

    vorn::RefCountedGuardedPtr<Vyn> definition;
    Mediator mediator;
    EngineSettings settings;
    // Declared last, so it would also be destroyed before the mediator and settings without the
    // reset in TearDown.
    std::unique_ptr<comms::VornComms> engine;
};

TEST_F(CommsEngineEndToEnd, ReadsARegionInChunksAndWritesAfterTheComokPoll) {
    ASSERT_EQ(engine->connect(), 0u);
    engine->onEcuDefinitionLoaded(definition.get());
    const uint64_t read = engine->queueMessage(message(2, fx::kRegion0, fx::kRegion0Size), -1, -1);
    ASSERT_TRUE(runLoopUntil([&] { return done(read); }, 10s));
    EXPECT_EQ(mediator.results[read], std::vector<EcuError>{0});
    // Fatal on a mismatch, because the loop below indexes the reply up to this size.
    ASSERT_EQ(mediator.data[read].size(), fx::kRegion0Size);
    // Mismatches are counted, so a wrong region gives one failure and not one for each byte.
    int wrong = 0;
    for (uint32_t i = 0; i + 1 < fx::kRegion0Size; ++i)  // the last byte is the checksum
        if (mediator.data[read][i] != fx::patternByte(fx::kRegion0 + i)) ++wrong;
    EXPECT_EQ(wrong, 0);

    // The write is held until the poll read COMOK as 0, then lands.
    const uint64_t write = engine->queueMessage(message(3, fx::kMapValue, 2, {0x12, 0x34}), -1, -1);
    ASSERT_TRUE(runLoopUntil([&] { return done(write); }, 10s));
    EXPECT_EQ(mediator.results[write], std::vector<EcuError>{0});
    EXPECT_EQ(engine->comok().ok(), 1);
    // Reading the value back shows that it reached the ECU's memory, which the write's own result
    // does not prove.
    const uint64_t back = engine->queueMessage(message(2, fx::kMapValue, 2), -1, -1);
    ASSERT_TRUE(runLoopUntil([&] { return done(back); }, 10s));
    EXPECT_EQ(vorn::testing_support::hex(mediator.data[back].data(), 2), "12 34");

    // Idle keep-alive probes keep the link clean.
    vorn::testing_support::runLoopFor(300ms);
    EXPECT_EQ(engine->consecutiveErrors(), 0);
    engine->disconnect(true);
    // The disconnect is reported under id 0, which nextRequestId does not hand out. Comparing the
    // whole list also proves that no earlier disconnect took place.
    EXPECT_EQ(mediator.results[0], std::vector<EcuError>{ecu_error::kDisconnected});
}

}  // namespace
}  // namespace vorncom
