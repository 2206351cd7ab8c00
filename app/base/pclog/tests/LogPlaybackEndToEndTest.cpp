// A PC log played into a session of the simulated ECU: the handler sits in
// the session's comms facade, the thread's update request runs the real
// data pump, and a listener on the mapped channel hears the scaled log
// values stamped with log time plus the time of day.
#include "app/base/pclog/LogPlaybackHandler.h"
#include "app/testsupport/pclog/PlaybackLogs.h"

#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/formats/LogFileTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vorn {
namespace {

namespace fx = vorncom::simfixture;
using namespace std::chrono_literals;
using testing_support::runLoopUntil;

// A clock that moves only when the test adds to it. The counter is atomic because the playback
// thread may read it while the test changes it.
class FakeTicks : public TickSource {
public:
    uint32_t milliseconds() const override { return ms.load(); }
    LocalTimeOfDay localTime() const override { return {10, 0, 0, 0}; }
    std::atomic<uint32_t> ms{5000};
};

// Keeps the end of loading apart from its result, so a failed load ends the wait at once and is
// then reported by its own assertion.
class LoadWatch : public GuardedObject, public EventHandler<yev::events::LogLoaded> {
public:
    void handle(const yev::events::LogLoaded& e) override {
        loaded = true;
        success = e.success;
    }
    bool loaded = false;
    bool success = false;
};

TEST(LogPlaybackEndToEnd, ALogPlaysIntoTheSimulatedEcuSessionThroughTheDataPump) {
    yev::registerLogFormats();
    testing_support::TempFolder folder{"calvix-playback-e2e"};
    playbacktest::LogChannelPlan plan{"Engine Hours", {}};
    // Sample i lies at i * 10 ms with the value 100 + i, so the log runs from 0 to 490 ms.
    for (uint64_t i = 0; i < 50; ++i) plan.samples.push_back({i * 10, 100 + i});
    const String path = String::FromUTF8(folder.file("e2e.ZolPcLog").c_str());
    ASSERT_TRUE(playbacktest::writePlaybackLog(path, {plan}));
    LoadWatch watch;
    RCPtr<yev::LogFile> file(new yev::LogFile(RefCountedGuardedPtr<yev::LogFile>()));
    file->setFileName(path);
    file->addEventHandler(&watch);
    file->open();
    ASSERT_TRUE(runLoopUntil([&] { return watch.loaded; }));
    ASSERT_TRUE(watch.success);

    fx::SimEcu sim(fx::makeDefinition());
    ASSERT_EQ(sim.open(), 0u);
    vorncom::CommsApi& api = sim.api();
    vorncom::Parameter* runTime = findMappedChannel(sim.definition.get(), String("Run Time"));
    ASSERT_NE(runTime, nullptr);

    // Passive: the engine reads nothing for it, so all it hears is played.
    // Views read a block as the comms engine hands it over: the bytes
    // through the first word, the time stamp in the second.
    std::map<uint64_t, double> heard;
    // Both maps are keyed by time stamp in microseconds, so the checks can look up a sample by the
    // time it should carry.
    std::map<uint64_t, double> heardAsViews;
    auto callback = std::make_shared<vorncom::DataListenerCallback>([&](const vorncom::DataNotification& n) {
        heard[n.timeUs] = runTime->fromEcuRaw(vorncom::EcuRaw::fromBytes(n.bytes, int(n.range.size))).toDouble();
        if (n.u == 0) return;
        // The first word holds an address as an integer, and the offset leads from there to this
        // channel's bytes.
        const auto* bytes = reinterpret_cast<const uint8_t*>(n.u) + n.offset;
        heardAsViews[uint64_t(n.w)] = runTime->fromEcuRaw(vorncom::EcuRaw::fromBytes(bytes, int(n.range.size))).toDouble();
    });
    vorncom::DataListener probe;
    probe.callback = callback;
    probe.range = runTime->dataRef();
    probe.passive = true;
    api.listeners().add(probe);
    api.updateListeners();

    FakeTicks ticks;
    {
        LogPlaybackHandler handler(ticks);
        LogChannelMapping m;
        m.source = String("Engine Hours");
        // Written in lower case on purpose: binding must still find the channel "Run Time", which
        // the assertion on the linked parameter checks.
        m.parameter = String("run time");
        m.multiplier = 3;
        m.offset = 2;
        handler.setMappings({m});
        handler.bindMappings(&sim.ecu());
        ASSERT_EQ(handler.mappings()[0].linked, runTime);
        api.addCommsHandler(&handler);
        bool started = false;
        // Connected before the handler opens, so the signal cannot be missed.
        handler.started.connect([&] { started = true; });
        handler.open(file->dataSource(), &sim.ecu());
        ASSERT_TRUE(runLoopUntil([&] { return started; }, 10s));
        EXPECT_TRUE(api.anyHandlerActive());

        // At 45 ms the samples at 0, 10, 20, 30 and 40 ms are due and the one at 50 ms is not.
        // Five stay below the cap of eight per update, so none is dropped.
        ticks.ms += 45;
        const uint64_t tod = 10ull * 3600 * 1000000;
        // The newest due sample, at 40 ms, is the one waited for; its stamp is 36000000000 +
        // 40000.
        ASSERT_TRUE(runLoopUntil([&] { return heard.count(tod + 40000) != 0; }, 10s));
        for (uint64_t i = 0; i < 5; ++i) {
            // The count is asserted first because operator[] would insert a zero for a missing
            // stamp. For i = 4 the value is 3 * 104 + 2 = 314.
            ASSERT_EQ(heard.count(tod + i * 10000), 1u) << i;
            EXPECT_EQ(heard[tod + i * 10000], 3.0 * double(100 + i) + 2.0) << i;
            ASSERT_EQ(heardAsViews.count(tod + i * 10000), 1u) << "as views read it, " << i;
            EXPECT_EQ(heardAsViews[tod + i * 10000], heard[tod + i * 10000]) << i;
        }
        // The session was given a plain pointer to the handler, so it is taken out before the
        // handler closes and leaves scope.
        api.removeCommsHandler(&handler);
        handler.close();
    }
    // The callback refers to the two maps, which are destroyed before the simulated ECU, so the
    // listener must go while they still exist.
    api.listeners().remove(probe);
    api.updateListeners();
    file->close();
}

}  // namespace
}  // namespace vorn
