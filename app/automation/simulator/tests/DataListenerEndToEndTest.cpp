// The engine's data-listener handler against the simulated ECU: listened
// ranges are read again and again and reach their listeners with the bytes
// the ECU holds, and a range that changes in the ECU is heard changed. The
// simulated definition has no stream table, so every range goes by single
// reads.

#include "app/automation/simulator/EcuSimPortFactory.h"
#include "app/automation/simulator/EcuSimulation.h"
#include "app/automation/simulator/fixture/SimFixture.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/definition/DataListeners.h"
#include "framework/testsupport/ByteText.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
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
    void onRequestFinished(uint64_t id, EcuError e) override { results[id].push_back(e); }
    // Counting starts at 1, so no request gets id 0.
    uint64_t nextRequestId() override { return ++last; }
    std::map<uint64_t, std::vector<EcuError>> results;
    uint64_t last = 0;
};

TEST(DataListenerEndToEnd, ListenedRangesAreReadRepeatedlyAndFollowTheEcu) {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    // Stops early if the fixture's definition gains a stream, because the ranges would then no
    // longer have to go by single reads.
    ASSERT_FALSE(definition->hasDataStream());
    // Captures the local definition by reference, so the starter is removed at the end of the
    // test. It runs when a port is created and the simulation is not running.
    EcuSimPortFactory::setStarter([&](EcuSimulation& sim) {
        sim.setDefinition("COM", definition.get(), fx::protocol());
        sim.setHeader(fx::makeHeader(2));
        fx::fillCalibration(sim.image());
        sim.start();
    });
    Mediator mediator;
    // The settings keep only a pointer to this set, so it is declared before the engine and
    // outlives it.
    AddressIntervalSet listeners;
    EngineSettings settings;
    settings.mediator = &mediator;
    settings.listeners = &listeners;
    settings.protocolFor = [](const Vyn&, const std::string&) { return fx::protocol(); };
    auto engine = std::make_unique<comms::VornComms>(settings, std::make_shared<SimFactory>());

    // Keyed by the start address of a range, so the ranges below need different start addresses to
    // be told apart.
    std::map<uint32_t, std::vector<std::string>> heard;
    auto callback = std::make_shared<DataListenerCallback>([&](const DataNotification& n) {
        // The notification's data begins at n.offset within the buffer, not at its start, so the
        // offset has to be added before the bytes are turned to text.
        const auto* data = reinterpret_cast<const uint8_t*>(n.u);
        heard[n.range.address].push_back(vorn::testing_support::hex(data + n.offset, n.range.size));
    });
    // Pairs of address and size. The sizes 2, 4 and 1 and the two regions keep the ranges apart in
    // length and place.
    const uint32_t ranges[][2] = {{fx::kMapValue, 2}, {fx::kRegion0 + 4, 4}, {fx::kRegion1 + 8, 1}};
    for (const auto& r : ranges) {
        DataListener l;
        l.callback = callback;
        l.range = EcuDataRef{r[0], r[1], 0};
        listeners.add(l);
    }
    ASSERT_EQ(engine->connect(), 0u);
    engine->onEcuDefinitionLoaded(definition.get());
    // Called with the listeners added, the connection open and the definition loaded.
    engine->refreshDataListeners();

    // Two notifications per range prove that reading repeats, where one could come from a single
    // pass. Indexing may add an empty list, which counts as not heard yet.
    auto heardTwice = [&] {
        for (const auto& r : ranges)
            if (heard[r[0]].size() < 2) return false;
        return true;
    };
    ASSERT_TRUE(runLoopUntil(heardTwice, 10s));
    // Checks the first reading of each range, which exists because the wait above succeeded. For
    // the second range the expected bytes are the pattern at kRegion0 + 4 to kRegion0 + 7.
    for (const auto& r : ranges) {
        std::vector<uint8_t> expected;
        for (uint32_t i = 0; i < r[1]; ++i) expected.push_back(fx::patternByte(r[0] + i));
        EXPECT_EQ(heard[r[0]].front(), vorn::testing_support::hex(expected.data(), expected.size()))
            << std::hex << r[0];
    }

    // A value written in the ECU is heard with its new bytes.
    CommsMessage write;
    write.type = message_type::kWrite;
    write.dataRef = EcuDataRef{fx::kMapValue, 2, 0};
    const uint8_t bytes[] = {0x5A, 0xA5};
    write.data.assign(bytes, 2);
    const uint64_t id = engine->queueMessage(write, -1, -1);
    // First the write must finish, then a later reading must carry the new bytes. Only the last
    // entry is compared, since readings from before the write still hold the pattern.
    ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 10s));
    ASSERT_TRUE(runLoopUntil([&] { return heard[fx::kMapValue].back() == "5A A5"; }, 10s));

    // The engine is gone before the simulation is destroyed, because its ports point to it.
    engine->disconnect(true);
    engine.reset();
    EcuSimPortFactory::setStarter({});
    EcuSimulation::destroyInstances();
}

}  // namespace
}  // namespace vorncom
