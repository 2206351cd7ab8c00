// The engine's data-listener handler against the simulated ECU: listened
// ranges are read again and again and reach their listeners with the bytes
// the ECU holds, and a range that changes in the ECU is heard changed;
// without a stream table every range goes by single reads, with one the
// small low values come back through stream reads of the table the engine
// writes into the ECU.

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/DataListenerHandler.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/EcuComCode.h"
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

using Mediator = fx::RecordingMediator;
// What each listened range heard, as hex text, by address.
using Heard = std::map<uint32_t, std::vector<std::string>>;

// Listens to each range (address, size), recording what it hears; the
// caller keeps the returned callback alive (the set holds it weakly).
template <std::size_t N>
std::shared_ptr<DataListenerCallback> listen(AddressIntervalSet& listeners, const uint32_t (&ranges)[N][2],
                                             Heard& heard) {
    auto callback = std::make_shared<DataListenerCallback>([&heard](const DataNotification& n) {
        const auto* data = reinterpret_cast<const uint8_t*>(n.u);
        heard[n.range.address].push_back(vorn::testing_support::hex(data + n.offset, n.range.size));
    });
    for (const auto& r : ranges) {
        DataListener l;
        l.callback = callback;
        l.range = EcuDataRef{r[0], r[1], 0};
        listeners.add(l);
    }
    return callback;
}

// True once every range was heard at least `times` times.
template <std::size_t N>
auto heardTimes(Heard& heard, const uint32_t (&ranges)[N][2], std::size_t times) {
    return [&heard, &ranges, times] {
        for (const auto& r : ranges)
            if (heard[r[0]].size() < times) return false;
        return true;
    };
}

TEST(DataListenerEndToEnd, ListenedRangesAreReadRepeatedlyAndFollowTheEcu) {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    ASSERT_FALSE(definition->hasDataStream());
    Mediator mediator;
    AddressIntervalSet listeners;
    fx::SimRig rig(definition, mediator, &listeners);
    auto& engine = rig.engine;

    const uint32_t ranges[][2] = {{fx::kMapValue, 2}, {fx::kRegion0 + 4, 4}, {fx::kRegion1 + 8, 1}};
    Heard heard;
    auto callback = listen(listeners, ranges, heard);
    ASSERT_EQ(rig.connect(), 0u);
    engine->refreshDataListeners();

    ASSERT_TRUE(runLoopUntil(heardTimes(heard, ranges, 2), 10s));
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
    ASSERT_TRUE(runLoopUntil([&] { return mediator.finished(id); }, 10s));
    ASSERT_TRUE(runLoopUntil([&] { return heard[fx::kMapValue].back() == "5A A5"; }, 10s));

    engine->disconnect(true);
    engine.reset();
}

TEST(DataListenerEndToEnd, SmallLowValuesComeThroughStreamReadsOfTheTableTheEngineWrites) {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition(true);
    ASSERT_TRUE(definition->hasDataStream());
    Mediator mediator;
    AddressIntervalSet listeners;
    fx::SimRig rig(definition, mediator, &listeners);
    auto& engine = rig.engine;

    // Two values small and low enough for the table (a 2-byte and a 1-byte
    // one); a 4-byte one, one above the table's reach and a 3-byte one (read
    // as 4, the long frames carry powers of two), read singly; no two of
    // them touch, so none are merged.
    const uint32_t ranges[][2] = {{fx::kMapValue, 2},
                                  {fx::kRegion0 + 8, 1},
                                  {fx::kRegion0 + 0x80, 4},
                                  {fx::kRegion1 + 8, 1},
                                  {fx::kRegion1 + 0x20, 3}};
    Heard heard;
    auto callback = listen(listeners, ranges, heard);
    ASSERT_EQ(rig.connect(), 0u);
    engine->refreshDataListeners();
    comms::DataListenerHandler* handler = engine->listenerHandler();
    ASSERT_NE(handler, nullptr);

    ASSERT_TRUE(runLoopUntil(heardTimes(heard, ranges, 5), 10s));
    // Every read went the planned way: the table is written and no stream
    // read has failed (a failed one would drop the handler back to a
    // rebuilt schedule, repeated failures to single reads only).
    EXPECT_EQ(handler->state(), comms::DataListenerHandler::kPolling);
    EXPECT_EQ(handler->streamFailures(), 0);
    const std::vector<comms::ReadItem> stream = handler->streamEntries();
    ASSERT_EQ(stream.size(), 2u);
    for (const auto& r : ranges) {
        std::vector<uint8_t> expected;
        for (uint32_t i = 0; i < r[1]; ++i) expected.push_back(fx::patternByte(r[0] + i));
        const std::string text = vorn::testing_support::hex(expected.data(), expected.size());
        for (const std::string& h : heard[r[0]]) EXPECT_EQ(h, text) << std::hex << r[0];
    }

    // The ECU's table holds the com codes of the stream entries in its top
    // slots, the first entry last; the slots below stay empty.
    std::vector<uint8_t> table =
        rig.starter.started()->image().readRange(EcuDataRef{fx::kDataStream, 2 * fx::kDataStreamEntries, 0});
    for (int slot = 0; slot < fx::kDataStreamEntries; ++slot) {
        const uint16_t code = uint16_t(table[std::size_t(2 * slot)] << 8 | table[std::size_t(2 * slot + 1)]);
        const int entry = fx::kDataStreamEntries - 1 - slot;
        if (entry >= int(stream.size())) {
            EXPECT_EQ(code, 0) << slot;
            continue;
        }
        const EcuDataRef named = EcuComCode::fromCc16(code).toDataRef();
        EXPECT_EQ(named.address, stream[std::size_t(entry)].address) << slot;
        EXPECT_EQ(named.size, stream[std::size_t(entry)].size) << slot;
    }

    // Both kinds of read follow a change in the ECU.
    rig.starter.started()->image().writeRange(EcuDataRef{fx::kMapValue, 2, 0}, std::vector<uint8_t>{0x5A, 0xA5}.data());
    rig.starter.started()->image().writeRange(EcuDataRef{fx::kRegion1 + 8, 1, 0}, std::vector<uint8_t>{0x3C}.data());
    ASSERT_TRUE(runLoopUntil(
        [&] { return heard[fx::kMapValue].back() == "5A A5" && heard[fx::kRegion1 + 8].back() == "3C"; }, 10s));
    EXPECT_EQ(handler->streamFailures(), 0);
    EXPECT_EQ(handler->state(), comms::DataListenerHandler::kPolling);

    engine->disconnect(true);
}

// The ECU's record of the reads it serves: nothing while it is off; once on,
// each listened address counted at the pace its level asks for (base 10 ms
// doubled per level), whether it comes by single reads or stream reads.
TEST(DataListenerEndToEnd, TheEcuRecordsTheReadsItServesByAddressWhenAsked) {
    for (const bool withStream : {false, true}) {
        SCOPED_TRACE(withStream ? "stream reads" : "single reads");
        vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition(withStream);
        Mediator mediator;
        AddressIntervalSet listeners;
        fx::SimRig rig(definition, mediator, &listeners);
        auto& engine = rig.engine;

        constexpr uint32_t kFast = fx::kMapValue, kSlow = fx::kRunTime;
        constexpr int kSlowLevel = 5;  // 320 ms
        Heard heard;
        auto callback = std::make_shared<DataListenerCallback>(
            [&heard](const DataNotification& n) { heard[n.range.address].push_back(std::string()); });
        for (const auto& [address, level] : {std::pair{kFast, 0}, std::pair{kSlow, kSlowLevel}}) {
            DataListener l;
            l.callback = callback;
            l.range = EcuDataRef{address, 2, 0};
            l.level = level;
            listeners.add(l);
        }
        ASSERT_EQ(rig.connect(), 0u);
        engine->refreshDataListeners();
        EcuSimulation* sim = rig.starter.started();
        ASSERT_NE(sim, nullptr);

        ASSERT_TRUE(runLoopUntil([&] { return heard[kFast].size() >= 3 && heard[kSlow].size() >= 1; }, 10s));
        EXPECT_FALSE(sim->recordsServedReads());
        EXPECT_EQ(sim->servedReads(kFast).count, 0u) << "off by default";

        sim->recordServedReads(true);
        ASSERT_TRUE(runLoopUntil([&] { return sim->servedReads(kSlow).count >= 4; }, 10s));
        const SimServedReads fast = sim->servedReads(kFast), slow = sim->servedReads(kSlow);
        EXPECT_GE(slow.meanInterval(), std::chrono::milliseconds(240)) << "never before it is due";
        EXPECT_GE(fast.count, 4 * slow.count);
        EXPECT_LT(fast.meanInterval() * 4, slow.meanInterval());
        EXPECT_LE(slow.first, slow.last);
        EXPECT_EQ(sim->servedReads(kSlow, 1).count, 0u) << "another address space is another address";
        if (withStream) {
            comms::DataListenerHandler* handler = engine->listenerHandler();
            ASSERT_NE(handler, nullptr);
            EXPECT_EQ(handler->streamEntries().size(), 2u) << "both came through the stream";
        }

        sim->recordServedReads(false);
        EXPECT_EQ(sim->servedReads(kFast).count, 0u) << "stopping drops the record";
        const std::size_t before = heard[kFast].size();
        ASSERT_TRUE(runLoopUntil([&] { return heard[kFast].size() >= before + 3; }, 10s));
        EXPECT_EQ(sim->servedReads(kFast).count, 0u) << "and records nothing more";

        engine->disconnect(true);
    }
}

}  // namespace
}  // namespace vorncom
