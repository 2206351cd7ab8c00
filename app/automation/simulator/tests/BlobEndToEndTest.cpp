// Blob transfers against the simulated ECU's address space: a write lands
// with its length header and reads back the same bytes; a fresh space reads
// as empty.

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
    // Results collect in a list per id, so a request that finished twice would show two entries
    // and fail the comparisons below.
    void onRequestFinished(uint64_t id, EcuError e) override { results[id].push_back(e); }
    uint64_t nextRequestId() override { return ++last; }
    std::map<uint64_t, std::vector<EcuError>> results;
    uint64_t last = 0;
};

TEST(BlobEndToEnd, WritesAndReadsBackABlobInTheAddressSpace) {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    // Added before blobs() is asked for its list. The assertion after it stops the test unless
    // exactly one blob comes out, since blobs[0] is used from there on.
    definition->systemConstants().push_back(
        {vorn::String(L"BLOB_RW_SIZE"), vorn::String(), vorn::String(L"16"), vorn::String(L"8")});
    std::vector<Vyn::Blob> blobs;
    definition->blobs(blobs);
    ASSERT_EQ(blobs.size(), 1u);
    // The starter holds a reference to the local definition, so it must be removed before this
    // function returns. It fills in definition, header and calibration before start, so the
    // simulation runs with all three.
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
    // Tests with count() because results[id] would insert an empty entry and make the request look
    // finished. The wait gives up after 20 seconds.
    auto finished = [&](uint64_t id) { return runLoopUntil([&] { return mediator.results.count(id) != 0; }, 20s); };

    const uint64_t empty = engine->readBlob(blobs[0], std::make_shared<std::vector<uint8_t>>());
    ASSERT_TRUE(finished(empty));
    EXPECT_EQ(mediator.results[empty], std::vector<EcuError>{12});  // nothing to download

    auto data = std::make_shared<std::vector<uint8_t>>();
    // The bytes run 1, 8, 15 up to 26 * 7 + 1 = 183, all different, so a shifted or swapped byte
    // shows. The length 27 is a multiple of neither 16 nor 8, the values given to BLOB_RW_SIZE.
    for (int i = 0; i < 27; ++i) data->push_back(uint8_t(i * 7 + 1));
    const uint64_t write = engine->writeBlob(blobs[0], data);
    ASSERT_TRUE(finished(write));
    EXPECT_EQ(mediator.results[write], std::vector<EcuError>{0});

    // A separate, empty buffer, so equal contents can only have come from the read.
    auto back = std::make_shared<std::vector<uint8_t>>();
    const uint64_t read = engine->readBlob(blobs[0], back);
    ASSERT_TRUE(finished(read));
    EXPECT_EQ(mediator.results[read], std::vector<EcuError>{0});
    EXPECT_EQ(*back, *data);

    // The engine goes before the simulation because the ports it was given are proxies that point
    // to it.
    engine->disconnect(true);
    engine.reset();
    EcuSimPortFactory::setStarter({});
    EcuSimulation::destroyInstances();
}

}  // namespace
}  // namespace vorncom
