// The comms engine against the simulated ECU over the loopback port: the
// whole road from a queued request through the comms thread, the gateway,
// the port proxy and the simulation's replies back to the mediator.

#include "app/base/simulator/EcuSimPortFactory.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Ecu.h"
#include "framework/testsupport/ByteText.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace vorncom {
namespace {

namespace fx = simfixture;
using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;

class Mediator : public fx::RecordingMediator {
public:
    void onRequestError(uint64_t id, EcuError) override { ++errors[id]; }

    std::map<uint64_t, int> errors;
};

class CommsEngineEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        definition = fx::makeDefinition();
        settings.mediator = &mediator;
        engine = fx::makeEngine(settings);
    }
    void TearDown() override { engine.reset(); }

    CommsMessage message(uint16_t type, uint32_t address, uint32_t size, const std::vector<uint8_t>& bytes = {}) {
        CommsMessage msg;
        msg.type = type;
        msg.dataRef = EcuDataRef{address, size, 0};
        msg.data.assign(bytes.data(), uint32_t(bytes.size()));
        return msg;
    }
    bool done(uint64_t id) { return mediator.finished(id); }

    vorn::RefCountedGuardedPtr<Vyn> definition;
    Mediator mediator;
    EngineSettings settings;
    fx::SimStarter starter{[this](EcuSimulation& sim) { fx::prepareSimulation(sim, definition.get()); }};
    std::unique_ptr<comms::VornComms> engine;
};

TEST_F(CommsEngineEndToEnd, ReadsARegionInChunksAndWritesAfterTheComokPoll) {
    ASSERT_EQ(engine->connect(), 0u);
    ASSERT_TRUE(fx::waitForSimulationStart());
    engine->onEcuDefinitionLoaded(definition.get());
    const uint64_t read = engine->queueMessage(message(2, fx::kRegion0, fx::kRegion0Size), -1, -1);
    ASSERT_TRUE(runLoopUntil([&] { return done(read); }, 10s));
    EXPECT_EQ(mediator.results[read], std::vector<EcuError>{0});
    ASSERT_EQ(mediator.data[read].size(), fx::kRegion0Size);
    int wrong = 0;
    for (uint32_t i = 0; i + 1 < fx::kRegion0Size; ++i)  // the last byte is the checksum
        if (mediator.data[read][i] != fx::patternByte(fx::kRegion0 + i)) ++wrong;
    EXPECT_EQ(wrong, 0);

    // The write is held until the poll read COMOK as 0, then lands.
    const uint64_t write = engine->queueMessage(message(3, fx::kMapValue, 2, {0x12, 0x34}), -1, -1);
    ASSERT_TRUE(runLoopUntil([&] { return done(write); }, 10s));
    EXPECT_EQ(mediator.results[write], std::vector<EcuError>{0});
    EXPECT_EQ(engine->comok().ok(), 1);
    const uint64_t back = engine->queueMessage(message(2, fx::kMapValue, 2), -1, -1);
    ASSERT_TRUE(runLoopUntil([&] { return done(back); }, 10s));
    EXPECT_EQ(vorn::testing_support::hex(mediator.data[back].data(), 2), "12 34");

    // Idle keep-alive probes keep the link clean.
    vorn::testing_support::runLoopFor(300ms);
    EXPECT_EQ(engine->consecutiveErrors(), 0);
    engine->disconnect(true);
    EXPECT_EQ(mediator.results[0], std::vector<EcuError>{ecu_error::kDisconnected});
}

// The simulation's dropNextByte fault on the read of 0x1F40 (short frame
// FF 40) leaves the byte 0x40, which asks for the logger memory in blocks.
// The engine keeps probing; the simulation leaves the transfer at the first
// byte that is no block handshake, so the link recovers. The engine's clock
// stands still, so that the dropped byte is the read's and not a
// keep-alive's; the test moves it on to let the probes go out.
TEST_F(CommsEngineEndToEnd, LinkRecoversFromADroppedRequestByte) {
    struct Ticks : vorn::TickSource {
        uint32_t milliseconds() const override { return ms.load(); }
        vorn::LocalTimeOfDay localTime() const override { return {}; }
        std::atomic<uint32_t> ms{1000};
    } ticks;
    settings.ticks = &ticks;
    engine = fx::makeEngine(settings);
    ASSERT_EQ(engine->connect(), 0u);
    ASSERT_TRUE(fx::waitForSimulationStart());
    engine->onEcuDefinitionLoaded(definition.get());
    auto read = [&](uint32_t address, uint32_t size, int retries) {
        const uint64_t id = engine->queueMessage(message(2, address, size), retries, -1);
        EXPECT_TRUE(runLoopUntil([&] {
            ticks.ms += 10;
            return done(id);
        }, 10s)) << "read of " << address << " never completed";
        return id;
    };
    // Each request lowers the simulated COMOK count; at 0 the simulation
    // takes control bytes as commands.
    for (int i = 0; i < 40; ++i) {
        const uint64_t id = read(fx::kComok, 1, -1);
        if (!mediator.data[id].empty() && mediator.data[id][0] == 0 && engine->comok().ok()) break;
    }
    // Reads the poll handed out before it saw 0, and a due keep-alive, go out
    // now; then the line is quiet while the clock stands still.
    vorn::testing_support::runLoopFor(100ms);
    EcuSimulation::instance(0)->dropNextByte = 1;  // the port exists: the comms thread made the simulation
    const uint64_t hit = engine->queueMessage(message(2, fx::kMapValue, 2), 0, -1);
    ASSERT_TRUE(runLoopUntil([&] { return done(hit); }, 30s));
    EXPECT_NE(mediator.results[hit].front(), 0u);

    const uint64_t after = read(fx::kRegion0, 16, -1);
    ASSERT_EQ(mediator.results[after], std::vector<EcuError>{0});
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(mediator.data[after][i], fx::patternByte(fx::kRegion0 + i)) << i;
    EXPECT_EQ(engine->consecutiveErrors(), 0);
    const uint64_t clean = read(fx::kMapValue, 2, 0);
    EXPECT_EQ(mediator.results[clean], std::vector<EcuError>{0});
    engine.reset();  // before its clock goes
}

// The session reaches the simulated ECU through the facade it holds: open
// on a port description makes the engine through the factory registered
// for the port's kind, and the session's requests travel the whole road.
TEST_F(CommsEngineEndToEnd, TheSessionReachesTheEcuThroughItsFacade) {
    engine.reset();
    CommsApi::setPortFactory(comms::port_type::kSimulator,
                             [](const EcuPortDescription&) { return std::make_shared<fx::SimCommsFactory>(); });
    CommsApi::setPortFactory(comms::port_type::kSerial, [](const EcuPortDescription&) { return nullptr; });
    {
        auto facade = std::make_unique<CommsApi>();
        CommsApi& api = *facade;
        Ecu ecu(std::move(facade));
        ecu.setVyn(definition.get());
        // No port for the kind: "Invalid port", and no engine.
        EXPECT_EQ(ecu.open(nullptr, &mediator, EcuPortDescription{comms::port_type::kSerial, vorn::String("COM1"), 0}), 2u);
        EXPECT_EQ(ecu.open(nullptr, &mediator, EcuPortDescription{8, vorn::String("CAN"), 0}), 2u);
        EXPECT_EQ(api.engine(), nullptr);

        ecu.setSerialNumber({9});
        ASSERT_EQ(ecu.open(nullptr, &mediator,
                           EcuPortDescription{comms::port_type::kSimulator, vorn::String("Simulator"), 5}),
                  0u);
        EXPECT_TRUE(ecu.serialNumber().empty());
        EXPECT_TRUE(api.isConnected());
        ASSERT_NE(api.engine(), nullptr);
        ASSERT_TRUE(fx::waitForSimulationStart());
        api.engine()->onEcuDefinitionLoaded(definition.get());  // as the connect transaction does

        const uint64_t read = ecu.readRaw(EcuDataRef{fx::kRegion0, 16, 0}, 8);
        ASSERT_TRUE(runLoopUntil([&] { return done(read); }, 10s));
        ASSERT_EQ(mediator.results[read], std::vector<EcuError>{0});
        ASSERT_EQ(mediator.data[read].size(), 16u);
        for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(mediator.data[read][i], fx::patternByte(fx::kRegion0 + i));

        const uint64_t isp = ecu.writeIspEnable(sim::kIspEnableValue);
        ASSERT_TRUE(runLoopUntil([&] { return done(isp); }, 10s));
        EXPECT_EQ(mediator.results[isp], std::vector<EcuError>{0});
        EXPECT_EQ(EcuSimulation::instance(0)->image().readRange(EcuDataRef{fx::kIspEnableCode, 1, 0}),
                  std::vector<uint8_t>{sim::kIspEnableValue});

        // A read that is cancelled ends with "Aborted", once.
        const uint64_t whole = ecu.readRaw(EcuDataRef{fx::kRegion0, fx::kRegion0Size, 0}, 1);
        ecu.cancelRequest(whole);
        ASSERT_TRUE(runLoopUntil([&] { return done(whole); }, 10s));
        EXPECT_EQ(mediator.results[whole], std::vector<EcuError>{ecu_error::kAborted});
        EXPECT_TRUE(mediator.results[0].empty());
    }
    // The session's end takes its facade and engine with it.
    EXPECT_EQ(mediator.results[0], std::vector<EcuError>{ecu_error::kDisconnected});
    CommsApi::setPortFactory(comms::port_type::kSimulator, {});
    CommsApi::setPortFactory(comms::port_type::kSerial, {});
}

}  // namespace
}  // namespace vorncom

namespace vorncom {
namespace {

namespace fx = simfixture;
using namespace std::chrono_literals;

// The simulator's own factory, which makes its port on the GUI thread, with
// a flag raised once the comms thread has asked for the port.
class WatchedSimFactory : public CommsFactory {
public:
    int portType() const override { return m_inner.portType(); }
    vorn::String portName() const override { return m_inner.portName(); }
    std::unique_ptr<comms::Port> createPort() override {
        asked = true;
        return m_inner.createPort();
    }
    std::atomic<bool> asked{false};

private:
    EcuSimPortFactory m_inner;
};

// A definition read from its file brings the protocol it selects: with no
// lookup registered the engine speaks it, and so does a simulation given
// the same definition. One without a selection gets the 13-bit protocol,
// whose frames cannot reach 0x4000.
TEST(CommsEngineProtocol, ADefinitionReadFromItsFileSpeaksTheProtocolItSelects) {
    struct Case {
        int code;  // the file's default selection; -1 writes none
        int spoken;
        int readLength;
    };
    for (const Case c : {Case{1, 1, 64}, Case{-1, 0, 2}}) {
        SCOPED_TRACE(c.code);
        vorn::RefCountedGuardedPtr<Vyn> built = fx::makeDefinition();
        VynFileData data;
        data.protocol = ConnectionProtocol::fromCode(c.code);
        data.protocol.readLength = c.code < 0 ? 0 : 64;
        data.protocol.writeLength = c.code < 0 ? 0 : 64;
        const std::vector<uint8_t> file = writeVyn(*built, data, 35, nullptr);
        vorn::RefCountedGuardedPtr<Vyn> definition(new Vyn());
        VynFileData read;
        readVyn(file, *definition, read);
        EXPECT_EQ(definition->protocolSelectionFor("COM").code, c.code);

        fx::SimStarter starter([&](EcuSimulation& sim) {
            fx::prepareSimulation(sim, definition.get(), definitionProtocol(*definition, "COM"));
        });
        Mediator mediator;
        EngineSettings settings;
        settings.mediator = &mediator;
        auto engine = std::make_unique<comms::VornComms>(settings, std::make_shared<fx::SimCommsFactory>());
        ASSERT_EQ(engine->connect(), 0u);
        ASSERT_TRUE(fx::waitForSimulationStart());
        engine->onEcuDefinitionLoaded(definition.get());
        EXPECT_EQ(engine->gateway().protocol().code(), c.spoken);
        EXPECT_EQ(engine->gateway().protocol().readLength, c.readLength);
        if (c.spoken == 1) {
            CommsMessage msg;
            msg.type = 2;
            msg.dataRef = EcuDataRef{fx::kRegion1, 16, 0};
            const uint64_t id = engine->queueMessage(msg, 0, -1);
            ASSERT_TRUE(runLoopUntil([&] { return mediator.finished(id); }, 10s));
            ASSERT_EQ(mediator.results[id], std::vector<EcuError>{0});
            ASSERT_EQ(mediator.data[id].size(), 16u);
            for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(mediator.data[id][i], fx::patternByte(fx::kRegion1 + i));
        }
        engine.reset();
    }
}

// The GUI thread hands the engine its definition while the comms thread
// waits for the GUI thread to make the port: neither may wait for the other.
TEST(CommsEngineStartUp, ADefinitionHandedOverWhileThePortIsMadeDoesNotWaitForIt) {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    fx::SimStarter starter([&](EcuSimulation& sim) { fx::prepareSimulation(sim, definition.get()); });
    fx::RecordingMediator mediator;
    EngineSettings settings;
    settings.mediator = &mediator;
    settings.protocolFor = [](const Vyn&, const std::string&) { return fx::protocol(); };
    auto factory = std::make_shared<WatchedSimFactory>();
    auto engine = std::make_unique<comms::VornComms>(settings, factory);
    ASSERT_EQ(engine->connect(), 0u);
    // Without turning the event loop: the port's request waits for it.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!factory->asked && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(factory->asked);
    const auto handedOver = std::chrono::steady_clock::now();
    engine->onEcuDefinitionLoaded(definition.get());
    EXPECT_LT(std::chrono::steady_clock::now() - handedOver, 5s) << "the definition waited for the port";
    const uint64_t id = engine->identify();
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return mediator.finished(id); }, 20s));
    EXPECT_EQ(mediator.results[id], std::vector<EcuError>{0});
    engine.reset();
}

}  // namespace
}  // namespace vorncom
