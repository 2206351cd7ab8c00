// Log playback over a small real PC log, driven round by round on a fake
// clock: the position across rate changes, seeks, the end and the loop, the
// cap on samples per update, scaling and the time stamps the listeners see.
#include "app/logging/pc/base/LogPlaybackHandler.h"
#include "app/logging/pc/testsupport/PlaybackLogs.h"

#include "app/automation/simulator/fixture/SimFixture.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/formats/LogFileTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace fx = vorncom::simfixture;
using testing_support::runLoopUntil;

String s(const char* text) { return String::FromUTF8(text); }

class FakeTicks : public TickSource {
public:
    uint32_t milliseconds() const override { return ms.load(); }
    LocalTimeOfDay localTime() const override { return {1, 2, 3, 4}; }
    std::atomic<uint32_t> ms{1000};
};

// 01:02:03.004 in nanoseconds.
constexpr int64_t kTimeOfDayNs = ((1 * 60 + 2) * 60 + 3) * 1000000000LL + 4000000LL;

class LoadWatch : public GuardedObject, public EventHandler<yev::events::LogLoaded> {
public:
    void handle(const yev::events::LogLoaded& e) override {
        loaded = true;
        success = e.success;
    }
    bool loaded = false;
    bool success = false;
};

struct Delivery {
    uint32_t value;
    uint64_t timeUs;
};

// One log channel "A": a sample every 10 ms from 0 to 490 ms, value 100 + i.
// A second channel "B" that nothing maps.
struct LogPlaybackTest : ::testing::Test {
    void SetUp() override {
        yev::registerLogFormats();
        playbacktest::LogChannelPlan a{"A", {}}, b{"B", {}};
        for (uint64_t i = 0; i < 50; ++i) a.samples.push_back({i * 10, 100 + i});
        for (uint64_t i = 0; i < 5; ++i) b.samples.push_back({i * 100, 7});
        const String path = String::FromUTF8(folder.file("play.ZolPcLog").c_str());
        ASSERT_TRUE(playbacktest::writePlaybackLog(path, {a, b}));
        file = new yev::LogFile(RefCountedGuardedPtr<yev::LogFile>());
        file->setFileName(path);
        file->addEventHandler(&watch);
        file->open();
        ASSERT_TRUE(runLoopUntil([&] { return watch.loaded; }));
        ASSERT_TRUE(watch.success);

        definition->channels().append(
            std::make_unique<vorncom::Parameter>(definition.get(), s("Wide"), vorncom::EcuDataRef{0x7000, 12, 0}));
        ecu.setVyn(definition.get());
        api = dynamic_cast<vorncom::CommsApi*>(ecu.comms());
        ASSERT_NE(api, nullptr);
        listen("Run Time", runTime);
        listen("Map Value", mapValue);
        listen("Wide", wide);
        handler.setMappings({mapping("A", "Run Time", 2, 1), mapping("A", "Map Value", 0, 0),
                             mapping("A", "Wide", 1, 0), mapping("B", "no such channel", 1, 0)});
        handler.bindMappings(&ecu);
        api->addCommsHandler(&handler);
        handler.positionChanged.connect([this](yev::TimeValue t) { positions.push_back(t.count / 1000000); });
    }
    void TearDown() override {
        if (api) api->removeCommsHandler(&handler);
        handler.close();
        if (file) file->close();
    }

    static LogChannelMapping mapping(const char* source, const char* parameter, double m, double c) {
        LogChannelMapping out;
        out.source = s(source);
        out.parameter = s(parameter);
        out.multiplier = m;
        out.offset = c;
        return out;
    }
    void listen(const char* name, std::vector<Delivery>& into) {
        vorncom::Parameter* p = findMappedChannel(definition.get(), s(name));
        ASSERT_NE(p, nullptr);
        // Read back through the channel's own codec (the definition is
        // big-endian).
        auto callback = std::make_shared<vorncom::DataListenerCallback>([&into, p](const vorncom::DataNotification& n) {
            const vorncom::Var v = p->fromEcuRaw(vorncom::EcuRaw::fromBytes(n.bytes, int(n.range.size)));
            into.push_back({uint32_t(v.toDouble()), n.timeUs});
        });
        callbacks.push_back(callback);
        vorncom::DataListener l;
        l.callback = callback;
        l.range = p->dataRef();
        api->listeners().add(l);
    }
    // The clock moves on, the thread's round runs and the pump delivers.
    void play(uint32_t ms) {
        ticks.ms += ms;
        ASSERT_TRUE(handler.playRound());
        handler.tick();
    }
    std::vector<uint32_t> values(const std::vector<Delivery>& d) const {
        std::vector<uint32_t> out;
        for (const Delivery& x : d) out.push_back(x.value);
        return out;
    }
    int64_t positionMs() const { return handler.position().count / 1000000; }
    void start() {
        handler.load(file->dataSource(), &ecu);
        handler.beginPlayback();
    }

    testing_support::TempFolder folder{"calvix-playback"};
    LoadWatch watch;
    RCPtr<yev::LogFile> file;
    RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    vorncom::Ecu ecu{std::make_unique<vorncom::CommsApi>()};
    vorncom::CommsApi* api = nullptr;
    FakeTicks ticks;
    LogPlaybackHandler handler{ticks};
    std::vector<std::shared_ptr<vorncom::DataListenerCallback>> callbacks;
    std::vector<Delivery> runTime, mapValue, wide;
    std::vector<int64_t> positions;
};

TEST_F(LogPlaybackTest, DeliversScaledDueSamplesWithTheTimeOfDayAndCapsEachUpdateAtEight) {
    start();
    EXPECT_EQ(handler.timeOfDayOffset().count, kTimeOfDayNs);
    play(25);
    // Samples before the position are due; x2+1 on one mapping, a zero
    // multiplier acting as 1 on the other mapping of the same channel.
    EXPECT_EQ(values(runTime), (std::vector<uint32_t>{201, 203, 205}));
    EXPECT_EQ(values(mapValue), (std::vector<uint32_t>{100, 101, 102}));
    ASSERT_EQ(runTime.size(), 3u);
    EXPECT_EQ(runTime[1].timeUs, uint64_t(kTimeOfDayNs / 1000 + 10000));
    // Twelve bytes cannot be encoded from one value: nothing is delivered.
    EXPECT_TRUE(wide.empty());
    EXPECT_EQ(positions, (std::vector<int64_t>{25}));

    // 200 ms at once: twenty samples due, the eight newest delivered.
    runTime.clear();
    mapValue.clear();
    play(200);
    EXPECT_EQ(values(mapValue), (std::vector<uint32_t>{115, 116, 117, 118, 119, 120, 121, 122}));
    EXPECT_EQ(runTime.size(), 8u);
}

TEST_F(LogPlaybackTest, MappingsReplacedWhilePlayingRouteTheNextUpdate) {
    start();
    play(25);
    ASSERT_FALSE(mapValue.empty());
    // "B" now feeds "Map Value" and "A" feeds nothing.
    handler.setMappings({mapping("B", "Map Value", 3, 0)});
    handler.bindMappings(&ecu);
    runTime.clear();
    mapValue.clear();
    play(100);
    EXPECT_EQ(values(mapValue), (std::vector<uint32_t>{21}));
    EXPECT_TRUE(runTime.empty());
}

TEST_F(LogPlaybackTest, PositionStaysContinuousAcrossRateChanges) {
    start();
    play(25);
    EXPECT_EQ(positionMs(), 25);
    handler.setRate(4.0);
    play(0);
    EXPECT_EQ(positionMs(), 25);
    play(10);
    EXPECT_EQ(positionMs(), 65);
    handler.setRate(0.5);
    play(0);
    EXPECT_EQ(positionMs(), 65);
    play(20);
    EXPECT_EQ(positionMs(), 75);
    for (double r : {0.0, -3.0}) {
        handler.setRate(r);
        EXPECT_EQ(handler.rate(), 1.0) << r;
    }
    play(0);
    play(10);
    EXPECT_EQ(positionMs(), 85);
}

TEST_F(LogPlaybackTest, SeeksTakeEffectNextRoundOrAtOnceWhilePaused) {
    start();
    play(25);
    // No thread runs here, so the values at the target come at once; the
    // next round plays on from there.
    mapValue.clear();
    handler.seek(yev::TimeValue(300 * 1000000LL));
    EXPECT_EQ(values(mapValue), (std::vector<uint32_t>{130}));
    mapValue.clear();
    play(0);
    EXPECT_EQ(positionMs(), 300);
    play(15);
    EXPECT_EQ(positionMs(), 315);
    EXPECT_EQ(values(mapValue), (std::vector<uint32_t>{130, 131}));

    // Paused, the clock moving changes nothing; a seek delivers at once and
    // the first sample at or after the position is the last one delivered.
    handler.setPaused(true);
    play(0);
    play(100);
    EXPECT_EQ(positionMs(), 315);
    mapValue.clear();
    handler.seek(yev::TimeValue(405 * 1000000LL));
    EXPECT_EQ(values(mapValue), (std::vector<uint32_t>{140, 141}));
    EXPECT_EQ(positions.back(), 405);
    // Resuming plays on from the seek target.
    handler.setPaused(false);
    play(0);
    play(10);
    EXPECT_EQ(positionMs(), 415);
}

TEST_F(LogPlaybackTest, EndsAtTheLastSampleOrLoopsToTheStart) {
    start();
    handler.setLoop(true);
    handler.seek(yev::TimeValue(480 * 1000000LL));
    play(0);
    ticks.ms += 100;
    EXPECT_TRUE(handler.playRound());
    ticks.ms += 30;
    EXPECT_TRUE(handler.playRound());
    EXPECT_EQ(positionMs(), 30);

    handler.setLoop(false);
    handler.seek(yev::TimeValue(480 * 1000000LL));
    play(0);
    ticks.ms += 100;
    EXPECT_FALSE(handler.playRound());
}

TEST_F(LogPlaybackTest, WithoutAListenerSetNothingIsDeliveredOrAnnounced) {
    api->removeCommsHandler(&handler);
    start();
    play(25);
    handler.setPaused(true);
    handler.seek(yev::TimeValue(100 * 1000000LL));
    EXPECT_TRUE(runTime.empty());
    EXPECT_TRUE(mapValue.empty());
    EXPECT_TRUE(positions.empty());
}

// The real thread: a seek past the end while playing ends playback, and
// stopped reaches the GUI thread with an empty text.
TEST_F(LogPlaybackTest, ThePlaybackThreadEndsWithAnEmptyStoppedText) {
    std::optional<std::string> stopped;
    bool started = false;
    bool activeAtStop = true;  // the session no longer counts as live once stopped
    handler.stopped.connect([&](const String& text) {
        stopped = toUtf8(text);
        activeAtStop = handler.isActive();
    });
    handler.started.connect([&] { started = true; });
    handler.open(file->dataSource(), &ecu);
    EXPECT_TRUE(handler.isActive());
    EXPECT_TRUE(api->anyHandlerActive());
    handler.seek(yev::TimeValue(10 * 1000000000LL));
    ASSERT_TRUE(runLoopUntil([&] { return stopped.has_value(); }));
    EXPECT_TRUE(started);
    EXPECT_EQ(*stopped, "");
    EXPECT_FALSE(activeAtStop);
    EXPECT_FALSE(handler.isActive());
}

}  // namespace
}  // namespace vorn
