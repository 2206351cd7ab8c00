// Log playback over a small real PC log, driven round by round on a fake
// clock: the position across rate changes, seeks, the end and the loop, the
// cap on samples per update, scaling and the time stamps the listeners see.
#include "app/base/pclog/LogPlaybackHandler.h"
#include "app/testsupport/pclog/PlaybackLogs.h"

#include "app/base/simulator/fixture/SimFixture.h"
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
#include "logdata/files/LogDataSource.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/formats/LogFileTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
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
    virtual std::vector<playbacktest::LogChannelPlan> plans() const {
        playbacktest::LogChannelPlan a{"A", {}}, b{"B", {}};
        for (uint64_t i = 0; i < 50; ++i) a.samples.push_back({i * 10, 100 + i});
        for (uint64_t i = 0; i < 5; ++i) b.samples.push_back({i * 100, 7});
        return {a, b};
    }
    void SetUp() override {
        yev::registerLogFormats();
        const String path = String::FromUTF8(folder.file("play.ZolPcLog").c_str());
        ASSERT_TRUE(playbacktest::writePlaybackLog(path, plans()));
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

// Many samples a round, bursts on one tick, gaps, and a channel whose first
// sample comes late (a NaN stands before it), played into channels of
// doubles, which take every value whole: each update must carry the bytes
// and times a bare reader's walk over the same samples gives for the round.
struct LogPlaybackReadTest : LogPlaybackTest {
    std::vector<playbacktest::LogChannelPlan> plans() const override {
        playbacktest::LogChannelPlan a{"A", {}}, b{"B", {}};
        uint64_t t = 0;
        for (uint64_t i = 0; i < 6000; ++i) {
            a.samples.push_back({t, (i * 40503u) & 0xFFFF});
            t += (i % 5 == 0) ? 0 : (i * 7) % 11 + 1;  // equal stamps now and then, gaps up to 11 ms
        }
        for (uint64_t k = 0; k < 3000; ++k) b.samples.push_back({777 + k * 5, 60000 + k});
        return {a, b};
    }
    struct Got {
        std::vector<uint8_t> bytes;
        uint64_t timeUs;
        bool operator==(const Got&) const = default;
    };
    void SetUp() override {
        LogPlaybackTest::SetUp();
        for (const char* name : {"ExactA", "ExactB"}) {
            auto p = std::make_unique<vorncom::Parameter>(definition.get(), s(name),
                                                          vorncom::EcuDataRef{name[5] == 'A' ? 0x7100u : 0x7200u, 8, 0});
            p->setFloatingRaw(true);
            exact.push_back(p.get());
            definition->channels().append(std::move(p));
        }
        got.resize(2);
        for (std::size_t i = 0; i < 2; ++i) {
            auto callback = std::make_shared<vorncom::DataListenerCallback>([this, i](const vorncom::DataNotification& n) {
                got[i].push_back({std::vector<uint8_t>(n.bytes, n.bytes + n.range.size), n.timeUs});
            });
            callbacks.push_back(callback);
            vorncom::DataListener l;
            l.callback = callback;
            l.range = exact[i]->dataRef();
            api->listeners().add(l);
        }
        mappings = {mapping("A", "ExactA", 0.5, 3), mapping("B", "ExactB", 0, -0.25)};
        handler.setMappings(mappings);
        handler.bindMappings(&ecu);
        // Every sample of each channel as the bare reader walks it.
        const yev::LogDataSource::ChannelsState state = file->dataSource()->channels();
        for (const char* name : {"A", "B"}) {
            Walk w;
            for (const yev::LogChannelPtr& c : state->data)
                if (c->name() == s(name)) w.channel = c;
            EXPECT_TRUE(w.channel) << name;
            yev::ChannelSampleReader reader(w.channel);
            for (reader.rewind(); !reader.atEnd(); reader.next()) {
                w.times.push_back(reader.currentTime());
                w.values.push_back(reader.currentValue().toDouble());
            }
            walks.push_back(std::move(w));
        }
    }
    struct Walk {
        yev::LogChannelPtr channel;
        std::vector<yev::TimeValue> times;
        std::vector<double> values;
        std::size_t next = 0;
    };
    // What an update after a round to `at` delivers from the walk: the
    // newest eight of the samples from the walk's place up to the first one
    // at or after `at`, which stays for the next round.
    void expectRound(yev::TimeValue at, const char* what) {
        for (std::size_t i = 0; i < 2; ++i) {
            Walk& w = walks[i];
            std::size_t end = w.next;
            while (end < w.times.size() && w.times[end] < at) ++end;
            std::vector<Got> expected;
            for (std::size_t k = end - std::min<std::size_t>(end - w.next, 8); k < end; ++k) {
                const vorncom::Var raw = exact[i]->realToRaw(vorncom::Var(mappings[i].scale(w.values[k])));
                const vorncom::EcuRaw bytes = exact[i]->toEcuRaw(raw);
                expected.push_back({std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size()),
                                    uint64_t((w.times[k] + handler.timeOfDayOffset()).count / 1000)});
            }
            w.next = end;
            EXPECT_EQ(got[i], expected) << what << ", channel " << i << ", at " << at.count;
            got[i].clear();
        }
    }
    // The walk after a seek to t: from where a reader's seek lands.
    void seekWalks(yev::TimeValue t) {
        for (Walk& w : walks) {
            yev::ChannelSampleReader reader(w.channel);
            reader.seek(t);
            w.next = std::size_t(reader.position());
        }
    }
    bool walksEnded() const {
        for (const Walk& w : walks)
            if (w.next < w.times.size()) return false;
        return true;
    }

    std::vector<vorncom::Parameter*> exact;
    LogChannelMappings mappings;
    std::vector<std::vector<Got>> got;
    std::vector<Walk> walks;
};

TEST_F(LogPlaybackReadTest, EveryUpdateCarriesTheSamplesABareReaderWalkGives) {
    ASSERT_EQ(walks.size(), 2u);
    ASSERT_TRUE(std::isnan(walks[1].values[0])) << "B's first sample comes late: a NaN stands at 0";
    start();
    handler.setLoop(true);
    const auto round = [&](uint32_t ms, const char* what) {
        ticks.ms += ms;
        ASSERT_TRUE(handler.playRound());
        handler.tick();
        expectRound(handler.position(), what);
    };
    for (uint32_t ms : {0u, 1u, 3u, 40u, 40u, 17u, 2u, 40u}) round(ms, "at 1x");
    handler.setRate(16.0);
    for (int i = 0; i < 6; ++i) round(40, "at 16x");
    // A seek delivers at once here (no thread plays), from a reader of its
    // own; the round after it plays on from the target.
    for (const int64_t toMs : {9001, 1234, 0}) {
        handler.seek(yev::TimeValue(toMs * 1000000));
        for (auto& g : got) g.clear();
        seekWalks(yev::TimeValue(toMs * 1000000));
        round(0, "the round after a seek");
        for (int i = 0; i < 5; ++i) round(13, "after a seek");
    }
    // Played to the end and round again from the start.
    int rounds = 0;
    while (!walksEnded() && rounds++ < 1000) round(40, "towards the end");
    ASSERT_TRUE(walksEnded());
    for (Walk& w : walks) w.next = 0;
    for (int i = 0; i < 4; ++i) round(40, "looped");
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
