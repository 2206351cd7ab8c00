// The engine's write cache against the simulated ECU: a burst of edits,
// overlapping and split by flushes, lands in the ECU's memory with the
// newest bytes, and every confirmed piece is signalled. The ECU session's
// edits made while connected (value, masked and raw writes, undo, redo, a
// batch) reach the ECU through the cache; bytes read from the ECU are
// stored in the session and never sent back.

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Command.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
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
    auto& engine = rig.engine;
    ASSERT_EQ(rig.connect(), 0u);

    int confirmed = 0;
    engine->writeCache().written.connect([&](const EcuDataRef&, const uint8_t*) { ++confirmed; });

    // What the ECU should hold afterwards, from the pattern it starts with.
    const uint32_t base = fx::kRegion0 + 0x20;
    const uint32_t span = 0x40;
    std::vector<uint8_t> expected(span);
    for (uint32_t i = 0; i < span; ++i) expected[i] = fx::patternByte(base + i);
    auto edit = [&](uint32_t offset, std::vector<uint8_t> bytes) {
        engine->writeCached(EcuDataRef{base + offset, uint32_t(bytes.size()), 0}, bytes.data());
        for (std::size_t i = 0; i < bytes.size(); ++i) expected[offset + i] = bytes[i];
    };
    for (uint8_t round = 0; round < 3; ++round) {
        for (uint32_t offset = 0; offset < 0x30; offset += 3) edit(offset, {uint8_t(round), uint8_t(offset), 0xA5});
        edit(0x31, {0xC0, uint8_t(0xC0 + round)});
        if (round == 1) engine->flushWriteCache();
    }
    EXPECT_TRUE(engine->isWritePending(EcuDataRef{base + 0x32, 1, 0}));
    EXPECT_FALSE(engine->isWritePending(EcuDataRef{base + 0x34, 4, 0}));

    ASSERT_TRUE(runLoopUntil([&] { return engine->isWriteCacheEmpty(); }, 20s));
    EXPECT_FALSE(engine->isWritePending(EcuDataRef{base, span, 0}));
    EXPECT_GT(confirmed, 0);
    EXPECT_EQ(mediator.operationErrors, 0);

    CommsMessage read;
    read.type = message_type::kRead;
    read.dataRef = EcuDataRef{base, span, 0};
    const uint64_t id = engine->queueMessage(read, -1, -1);
    ASSERT_TRUE(runLoopUntil([&] { return mediator.finished(id); }, 10s));
    EXPECT_EQ(mediator.data[id], expected);

    engine->disconnect(true);
    engine.reset();
}

// A cached write followed at once by a close that waits for the comms
// thread, as the main frame's close and the firmware wizard's Abort close:
// the write settles (confirmed, or given up and reported, whether it was at
// the port, queued or not yet taken when the link closed),
// and the next link writes the same bytes again rather than holding the
// write behind a piece of the old link.
TEST(WriteCacheEndToEnd, AWriteClosedAtOnceSettlesAndTheNextLinkWritesAgain) {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    Mediator mediator;
    fx::SimRig rig(definition, mediator);
    auto& engine = rig.engine;
    int confirmed = 0;
    const vorn::SignalConnection written =
        engine->writeCache().written.connect([&](const EcuDataRef&, const uint8_t*) { ++confirmed; });
    const EcuDataRef ref{fx::kRegion0 + 0x41, 2, 0};
    for (uint8_t round = 0; round < 5; ++round) {
        SCOPED_TRACE(int(round));
        ASSERT_EQ(rig.connect(), 0u);
        const uint8_t closed[2] = {0x10, round};
        engine->writeCached(ref, closed);
        const int settledBefore = confirmed + mediator.operationErrors;
        engine->disconnect(true);
        EXPECT_TRUE(runLoopUntil([&] { return engine->isWriteCacheEmpty(); }, 20s)) << "a piece stayed in flight";
        EXPECT_FALSE(engine->isWritePending(ref));
        // Sent before the close or not, the write is confirmed or reported,
        // once.
        EXPECT_EQ(confirmed + mediator.operationErrors, settledBefore + 1);

        engine->onEcuDefinitionLoaded(nullptr);
        ASSERT_EQ(rig.connect(), 0u);
        const uint8_t again[2] = {0x20, round};
        engine->writeCached(ref, again);
        EXPECT_TRUE(runLoopUntil(
            [&] {
                return engine->isWriteCacheEmpty() && rig.starter.started() &&
                       rig.starter.started()->image().readRange(ref) == std::vector<uint8_t>(again, again + 2);
            },
            20s))
            << "the next link wrote the bytes";
        engine->disconnect(true);
        engine->onEcuDefinitionLoaded(nullptr);
    }
    engine.reset();
}

// The bytes the simulated ECU holds at a range.
std::vector<uint8_t> ecuHolds(fx::SimEcu& sim, const EcuDataRef& ref) {
    return sim.simulation()->image().readRange(ref);
}

std::vector<uint8_t> sessionHolds(Ecu& ecu, const EcuDataRef& ref) {
    std::vector<uint8_t> bytes(ref.size);
    ecu.peek(ref, bytes.data(), nullptr);
    return bytes;
}

EcuRaw raw(const std::vector<uint8_t>& bytes) { return EcuRaw::fromBytes(bytes.data(), int(bytes.size())); }

class SessionEditsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        sim = std::make_unique<fx::SimEcu>(fx::makeDefinition());
        sim->ecu().setUndoHandler(&history);
        ASSERT_EQ(sim->open(), 0u);
        ASSERT_TRUE(sim->ecu().isLinkReady());
        engine = dynamic_cast<comms::VornComms*>(sim->api().engine());
        ASSERT_NE(engine, nullptr);
        confirmed = engine->writeCache().written.connect([this](const EcuDataRef&, const uint8_t*) { ++written; });
    }
    void TearDown() override {
        confirmed = {};
        sim->ecu().setUndoHandler(nullptr);
        sim->api().disconnect(true);
        sim.reset();
    }
    bool ecuComesToHold(const EcuDataRef& ref, const std::vector<uint8_t>& bytes) {
        return runLoopUntil([&] { return engine->isWriteCacheEmpty() && ecuHolds(*sim, ref) == bytes; }, 20s);
    }

    vorn::CommandHistory history;
    std::unique_ptr<fx::SimEcu> sim;
    comms::VornComms* engine = nullptr;
    vorn::SignalConnection confirmed;
    int written = 0;
};

TEST_F(SessionEditsEndToEnd, EveryKindOfEditMadeWhileConnectedReachesTheEcu) {
    Ecu& ecu = sim->ecu();
    const EcuDataRef value{fx::kRegion0 + 0x41, 2, 0}, masked{fx::kRegion0 + 0x51, 2, 0},
        rawRef{fx::kRegion0 + 0x61, 3, 0}, batch{fx::kRegion0 + 0x71, 6, 0}, unrecorded{fx::kRegion0 + 0x91, 2, 0};
    const std::vector<uint8_t> rawBefore = sessionHolds(ecu, rawRef);
    const std::vector<uint8_t> maskedBefore = sessionHolds(ecu, masked);
    ASSERT_EQ(ecuHolds(*sim, rawRef), rawBefore) << "the ECU and the session start alike";
    struct Step {
        std::string what;
        std::function<void()> edit;
        EcuDataRef ref;
        std::vector<uint8_t> expected;
    };
    const std::vector<Step> steps = {
        {"a value write", [&] { ecu.write(value, raw({0x12, 0x34}), 2, 1); }, value, {0x12, 0x34}},
        {"a masked write",
         [&] { ecu.writeMasked(masked, raw({0xAB, 0xCD}), raw({0xF0, 0x0F}), 2, 1); },
         masked,
         {uint8_t(0xA0 | (maskedBefore[0] & 0x0F)), uint8_t((maskedBefore[1] & 0xF0) | 0x0D)}},
        {"a raw write with states",
         [&] {
             const uint8_t bytes[3] = {0x01, 0x02, 0x03}, states[3] = {2, 2, 2};
             ecu.writeWithState(rawRef, bytes, states, 1);
         },
         rawRef,
         {0x01, 0x02, 0x03}},
        {"its undo", [&] { history.undo(); }, rawRef, rawBefore},
        {"its redo", [&] { history.redo(); }, rawRef, {0x01, 0x02, 0x03}},
        {"a batch of overlapping writes",
         [&] {
             ecu.beginChanges();
             ecu.write(EcuDataRef{batch.address, 4, 0}, raw({0x10, 0x11, 0x12, 0x13}), 2, 1);
             ecu.write(EcuDataRef{batch.address + 2, 4, 0}, raw({0x22, 0x23, 0x24, 0x25}), 2, 1);
             ecu.write(EcuDataRef{batch.address, 1, 0}, raw({0x30}), 2, 1);
             ecu.endChanges();
         },
         batch,
         {0x30, 0x11, 0x22, 0x23, 0x24, 0x25}},
        {"a write of a session without an undo history",
         [&] {
             ecu.setUndoHandler(nullptr);
             ecu.write(unrecorded, raw({0x5A, 0xA5}), 2, 1);
             ecu.setUndoHandler(&history);
         },
         unrecorded,
         {0x5A, 0xA5}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.edit();
        EXPECT_EQ(sessionHolds(ecu, step.ref), step.expected) << "the session took it";
        EXPECT_TRUE(ecuComesToHold(step.ref, step.expected)) << "the ECU holds it";
    }
    EXPECT_GT(written, 0);
}

TEST_F(SessionEditsEndToEnd, AWriteForTheCalibrationOnlyAndEditsOfAnIdleLinkStayInTheSession) {
    Ecu& ecu = sim->ecu();
    const EcuDataRef ref{fx::kRegion0 + 0x41, 2, 0};
    const std::vector<uint8_t> before = ecuHolds(*sim, ref);
    ecu.write(ref, raw({0x77, 0x66}), Ecu::kWriteCalibrationOnly | 2, 1);
    EXPECT_EQ(sessionHolds(ecu, ref), (std::vector<uint8_t>{0x77, 0x66}));
    EXPECT_TRUE(engine->isWriteCacheEmpty()) << "nothing was handed to the cache";
    // A write of the same bytes changes nothing, so nothing is sent.
    ecu.write(ref, raw({0x77, 0x66}), 2, 1);
    EXPECT_TRUE(engine->isWriteCacheEmpty());
    EXPECT_EQ(ecuHolds(*sim, ref), before);

    sim->api().disconnect(true);
    EXPECT_FALSE(ecu.isLinkReady());
    ecu.write(ref, raw({0x01, 0x02}), 2, 1);
    EXPECT_EQ(sessionHolds(ecu, ref), (std::vector<uint8_t>{0x01, 0x02})) << "a session without a link still edits";
    EXPECT_EQ(written, 0);
}

TEST_F(SessionEditsEndToEnd, BytesReadFromTheEcuAreStoredWithoutBeingSentBack) {
    Ecu& ecu = sim->ecu();
    const EcuDataRef live{fx::kMapValue, 2, 0}, checked{fx::kRegion0 + 0xA1, 2, 0}, edited{fx::kRegion0 + 0xB1, 2, 0};
    // Changed in the ECU only; the watched read brings it into the session.
    const uint8_t changed[2] = {0xAB, 0xCD};
    sim->simulation()->image().writeRange(live, changed);
    int deliveries = 0;
    bool echoed = false;
    auto callback = std::make_shared<DataListenerCallback>([&](const DataNotification& n) {
        ++deliveries;
        ecu.storeReadBytes(n.range, reinterpret_cast<const uint8_t*>(n.u) + n.offset);
        if (!engine->isWriteCacheEmpty()) echoed = true;
    });
    DataListener listener;
    listener.callback = callback;
    listener.range = live;
    sim->api().listeners().add(listener);
    sim->api().updateListeners();
    EXPECT_TRUE(runLoopUntil(
        [&] { return deliveries > 3 && sessionHolds(ecu, live) == std::vector<uint8_t>(changed, changed + 2); }, 20s))
        << "the session shows the ECU's value";
    EXPECT_FALSE(echoed) << "a live read was handed back to the write cache";
    EXPECT_FALSE(history.canUndo()) << "a read is no undo step";

    // A read stored the way checksum and array reads are.
    const uint8_t read[2] = {0x44, 0x55};
    ecu.storeEcuData(checked, read, 31, 1);
    EXPECT_EQ(sessionHolds(ecu, checked), (std::vector<uint8_t>{0x44, 0x55}));
    EXPECT_TRUE(engine->isWriteCacheEmpty());

    // A read older than an edit that is still on its way keeps the edit.
    const std::vector<uint8_t> old = sessionHolds(ecu, edited);
    ecu.write(edited, raw({0x9A, 0xBC}), 2, 1);
    ASSERT_FALSE(engine->isWriteCacheEmpty());
    ecu.storeReadBytes(edited, old.data());
    EXPECT_EQ(sessionHolds(ecu, edited), (std::vector<uint8_t>{0x9A, 0xBC}));
    EXPECT_TRUE(ecuComesToHold(edited, {0x9A, 0xBC}));

    sim->api().listeners().remove(listener);
    sim->api().updateListeners();
    EXPECT_EQ(ecuHolds(*sim, checked), (std::vector<uint8_t>{fx::patternByte(checked.address),
                                                            fx::patternByte(checked.address + 1)}))
        << "the stored read did not reach the ECU";
}

}  // namespace
}  // namespace vorncom
