// The engine's write cache against the simulated ECU: a burst of edits,
// overlapping and split by flushes, lands in the ECU's memory with the
// newest bytes, and every confirmed piece is signalled.

#include "app/automation/simulator/EcuSimulation.h"
#include "app/automation/simulator/fixture/SimFixture.h"
#include "app/automation/simulator/fixture/SimRig.h"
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
    void onOperationError(uint64_t, const Operation&) override { ++operationErrors; }

    int operationErrors = 0;
};

TEST(WriteCacheEndToEnd, ABurstOfEditsLandsWithTheNewestBytes) {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    Mediator mediator;
    fx::SimRig rig(definition, mediator);
    // A reference to the rig's own pointer, so the reset at the end destroys the rig's engine and
    // not a copy.
    auto& engine = rig.engine;
    ASSERT_EQ(rig.connect(), 0u);

    int confirmed = 0;
    engine->writeCache().written.connect([&](const EcuDataRef&, const uint8_t*) { ++confirmed; });

    // What the ECU should hold afterwards, from the pattern it starts with.
    const uint32_t base = fx::kRegion0 + 0x20;
    const uint32_t span = 0x40;
    // A model of the ECU's memory. It starts as the pattern and takes the same edits as the cache,
    // in the same order.
    std::vector<uint8_t> expected(span);
    for (uint32_t i = 0; i < span; ++i) expected[i] = fx::patternByte(base + i);
    auto edit = [&](uint32_t offset, std::vector<uint8_t> bytes) {
        engine->writeCached(EcuDataRef{base + offset, uint32_t(bytes.size()), 0}, bytes.data());
        for (std::size_t i = 0; i < bytes.size(); ++i) expected[offset + i] = bytes[i];
    };
    // The inner loop writes offsets 0, 3 up to 0x2D, three bytes each, and so covers 0x00 to 0x2F.
    // The extra edit covers 0x31 and 0x32 and leaves a one-byte gap at 0x30. Later rounds
    // overwrite the earlier ones, so offset 3 ends as 02 03 A5.
    for (uint8_t round = 0; round < 3; ++round) {
        for (uint32_t offset = 0; offset < 0x30; offset += 3) edit(offset, {uint8_t(round), uint8_t(offset), 0xA5});
        edit(0x31, {0xC0, uint8_t(0xC0 + round)});
        // Flushing after the second round makes the third one overlap bytes that were already
        // handed on.
        if (round == 1) engine->flushWriteCache();
    }
    // Offset 0x32 is the second byte of the edit at 0x31, while 0x34 to 0x37 were never edited.
    EXPECT_TRUE(engine->isWritePending(EcuDataRef{base + 0x32, 1, 0}));
    EXPECT_FALSE(engine->isWritePending(EcuDataRef{base + 0x34, 4, 0}));

    ASSERT_TRUE(runLoopUntil([&] { return engine->isWriteCacheEmpty(); }, 20s));
    EXPECT_FALSE(engine->isWritePending(EcuDataRef{base, span, 0}));
    EXPECT_GT(confirmed, 0);
    EXPECT_EQ(mediator.operationErrors, 0);

    // Reads the whole span through the engine, including the unedited bytes at 0x30 and from 0x33
    // on, so a write that strayed there shows too.
    CommsMessage read;
    read.type = message_type::kRead;
    read.dataRef = EcuDataRef{base, span, 0};
    const uint64_t id = engine->queueMessage(read, -1, -1);
    ASSERT_TRUE(runLoopUntil([&] { return mediator.finished(id); }, 10s));
    EXPECT_EQ(mediator.data[id], expected);

    engine->disconnect(true);
    engine.reset();
}

}  // namespace
}  // namespace vorncom
