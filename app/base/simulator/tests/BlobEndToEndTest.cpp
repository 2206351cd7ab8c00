// Blob transfers against the simulated ECU's address space: a write lands
// with its length header and reads back the same bytes; a fresh space reads
// as empty.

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

using Mediator = fx::RecordingMediator;

TEST(BlobEndToEnd, WritesAndReadsBackABlobInTheAddressSpace) {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    definition->systemConstants().push_back(
        {vorn::String(L"BLOB_RW_SIZE"), vorn::String(), vorn::String(L"16"), vorn::String(L"8")});
    std::vector<Vyn::Blob> blobs;
    definition->blobs(blobs);
    ASSERT_EQ(blobs.size(), 1u);
    Mediator mediator;
    fx::SimRig rig(definition, mediator);
    auto& engine = rig.engine;
    ASSERT_EQ(rig.connect(), 0u);
    auto finished = [&](uint64_t id) { return runLoopUntil([&] { return mediator.finished(id); }, 20s); };

    const uint64_t empty = engine->readBlob(blobs[0], std::make_shared<std::vector<uint8_t>>());
    ASSERT_TRUE(finished(empty));
    EXPECT_EQ(mediator.results[empty], std::vector<EcuError>{12});  // nothing to download

    auto data = std::make_shared<std::vector<uint8_t>>();
    for (int i = 0; i < 27; ++i) data->push_back(uint8_t(i * 7 + 1));
    const uint64_t write = engine->writeBlob(blobs[0], data);
    ASSERT_TRUE(finished(write));
    EXPECT_EQ(mediator.results[write], std::vector<EcuError>{0});

    auto back = std::make_shared<std::vector<uint8_t>>();
    const uint64_t read = engine->readBlob(blobs[0], back);
    ASSERT_TRUE(finished(read));
    EXPECT_EQ(mediator.results[read], std::vector<EcuError>{0});
    EXPECT_EQ(*back, *data);

    engine->disconnect(true);
    engine.reset();
}

}  // namespace
}  // namespace vorncom
