/*
 * Checks the channels that a source computes for itself (time, lap time and lap number) and the
 * formatters that turn their samples into text. The fixture gives an in-memory source a duration,
 * and the tests add laps where they need them, make a channel of the wanted kind and read samples
 * by index. With a 1 ms period, index n stands for n milliseconds, which is how the expected
 * values are found. One test instead lets a factory make the channels while the source is opening.
 */
#include "logdata/files/InternalChannels.h"
#include "logdata/files/tests/MemoryLogSource.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace yev {
namespace {

using logtest::MemoryLogSource;
using MemoryChannelFactoryBase = logtest::MemoryChannelFactory;

constexpr int64_t kMs = 1000000;
constexpr int64_t kS = 1000000000;

struct InternalChannelsTest : ::testing::Test {
    vorn::RCPtr<MemoryLogSource> source{new MemoryLogSource()};
    // Ten seconds at the 1 ms period used in make gives the 10000 samples the tests count on.
    InternalChannelsTest() { source->logDuration = TimeValue(10 * kS); }

    LogChannelPtr make(LogChannelFactory::InternalKind kind) {
        return makeInternalChannel(*source, kind, TimeValue(kMs));
    }
    // The samples at the indexes, and their times.
    static std::vector<PackedSample> read(LogChannel& channel, uint64_t start, uint32_t count,
                                          std::vector<TimeValue>* times = nullptr) {
        SampleBlock block;
        block.start = start;
        block.count = count;
        block.samples.resize(count);
        block.times.resize(count);
        uint64_t next = 0;
        const uint32_t n = channel.readSamples(block, next);
        // The read must begin at the index asked for, so next stays equal to start, even for a
        // read past the end that returns nothing.
        EXPECT_EQ(next, start);
        // Only the first n entries were filled, so the rest are cut off and the size of the result
        // is the number of samples read.
        block.samples.resize(n);
        if (times) *times = std::vector<TimeValue>(block.times.begin(), block.times.begin() + n);
        return block.samples;
    }
    static double asDouble(const PackedSample& s) {
        EXPECT_EQ(s.type, 0x48);
        double d;
        const uint64_t payload = s.payload;
        std::memcpy(&d, &payload, 8);
        return d;
    }
    static int64_t asLap(const PackedSample& s) {
        EXPECT_EQ(s.type, 0x84);
        // The payload is unsigned; the cast brings the sign back, so that an unknown lap reads as
        // -1.
        return int64_t(uint64_t(s.payload));
    }
};

TEST_F(InternalChannelsTest, TheGridOfTheBasePeriod) {
    // The loop number is cast to the kind, so the names must stand in the order of the
    // enumerators.
    const char* const names[] = {":Time", ":LapTime", ":Lap"};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(names[kind]);
        LogChannelPtr channel = make(LogChannelFactory::InternalKind(kind));
        EXPECT_EQ(vorn::toUtf8(channel->name()), names[kind]);
        EXPECT_EQ(channel->info()->sampleCount, 10000u);
        EXPECT_TRUE(channel->hasSamples());
        EXPECT_EQ(channel->duration().count, 10 * kS);
        uint64_t index = 7;
        // The end of the log is exclusive, since 10 s would be index 10000. A time of 9999.5 ms
        // still falls within the last sample's period and gives 9999.
        EXPECT_FALSE(channel->indexAtTime(TimeValue(10 * kS), index));
        EXPECT_FALSE(channel->indexAtTime(TimeValue(-kMs), index));
        ASSERT_TRUE(channel->indexAtTime(TimeValue(9999500000), index));
        EXPECT_EQ(index, 9999u);
        EXPECT_EQ(channel->timeAtIndex(9999).count, 9999 * kMs);
        EXPECT_TRUE(read(*channel, 10000, 5).empty());
        EXPECT_EQ(read(*channel, 9998, 5).size(), 2u) << "cut to the sample count";
    }
}

// The views show an internal channel's samples through its information's
// formatter: times as log times, lap numbers by name.
TEST_F(InternalChannelsTest, SamplesShowThroughTheirKindsFormatter) {
    // The lap runs from 2 s to 5 s, so sample 3000, at 3 s, is 1 s into lap 0, which is shown as
    // Out Lap.
    source->setLaps({LogDataLap{TimeValue(2 * kS), TimeValue(5 * kS), {}}});
    const struct {
        LogChannelFactory::InternalKind kind;
        const char* text;
    } cases[] = {
        {LogChannelFactory::TimeChannel, "00:03.000"},
        {LogChannelFactory::LapTimeChannel, "00:01.000"},
        {LogChannelFactory::LapChannel, "Out Lap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LogChannelPtr channel = make(c.kind);
        const SampleFormatterPtr& formatter = channel->info()->formatter();
        ASSERT_TRUE(formatter);
        EXPECT_TRUE(channel->info()->formatString.empty());
        const PackedSample sample = read(*channel, 3000, 1).at(0);
        EXPECT_EQ(vorn::toUtf8(formatter->format(vorncom::Var::fromPayload(sample.type, sample.payload))), c.text);
    }
}

TEST(TimeFormatterTest, SecondsAsLogTimes) {
    const TimeFormatter formatter;
    // 3725 s is 1 h, 2 min and 5 s, and 90061 s is one day (86400 s) plus 3661 s. Hours and days
    // show up only when the time reaches them, and a NaN gives an empty text. The values come in
    // several types because the formatter has to take each of them as seconds.
    const struct {
        vorncom::Var value;
        const char* text;
    } cases[] = {
        {vorncom::Var(1.5), "00:01.500"},
        {vorncom::Var(1.23456789f), "00:01.234"},  // cut, not rounded
        {vorncom::Var(-0.25), "-00:00.250"},
        {vorncom::Var(int32_t(3725)), "1:02:05.000"},
        {vorncom::Var(uint8_t(200)), "03:20.000"},
        {vorncom::Var(90061.0), "1d1:01:01.000"},
        {vorncom::Var(std::nan("")), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vorn::toUtf8(formatter.format(c.value)), c.text) << c.text;
}

TEST_F(InternalChannelsTest, WithoutLapsTheLapIsUnknownAndTheLapTimeIsTheTime) {
    LogChannelPtr time = make(LogChannelFactory::TimeChannel);
    LogChannelPtr lapTime = make(LogChannelFactory::LapTimeChannel);
    LogChannelPtr lap = make(LogChannelFactory::LapChannel);
    std::vector<TimeValue> times;
    const std::vector<PackedSample> t = read(*time, 1500, 3, &times);
    const std::vector<PackedSample> lt = read(*lapTime, 1500, 3);
    const std::vector<PackedSample> l = read(*lap, 1500, 3);
    ASSERT_EQ(t.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(asDouble(t[i]), 1.5 + 0.001 * i);
        EXPECT_EQ(times[i].count, (1500 + i) * kMs);
        // With no lap to measure from, the lap time counts from the start of the log and equals
        // the time.
        EXPECT_DOUBLE_EQ(asDouble(lt[i]), asDouble(t[i]));
        EXPECT_EQ(asLap(l[i]), -1);
    }
}

TEST_F(InternalChannelsTest, LapsFromTheSourcesTable) {
    source->setLaps({LogDataLap{TimeValue(2 * kS), TimeValue(5 * kS), {}}, LogDataLap{TimeValue(5 * kS), TimeValue(9 * kS), {}}});
    LogChannelPtr lapTime = make(LogChannelFactory::LapTimeChannel);
    LogChannelPtr lap = make(LogChannelFactory::LapChannel);
    struct Case {
        uint64_t index;
        int64_t lap;
        double lapTime;
    };
    // A lap's start belongs to that lap, so 5 s is lap 1 at 0. Index 1000 is 1 s - 2 s = -1 s.
    // Index 9999 lies after the last lap's end at 9 s and still counts in it, 9.999 s - 5 s =
    // 4.999 s.
    const Case cases[] = {
        {1000, 0, -1.0},  // before the first lap: lap 0, measured from its start
        {2000, 0, 0.0},
        {3000, 0, 1.0},
        {5000, 1, 0.0},
        {9999, 1, 4.999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(asLap(read(*lap, c.index, 1).at(0)), c.lap);
        EXPECT_NEAR(asDouble(read(*lapTime, c.index, 1).at(0)), c.lapTime, 1e-12);
    }
    EXPECT_EQ(lap->info()->decimals, 0);
}

// A format's factory makes the internal channels while its load holds the
// source's lock; their sample count asks the source's information then.
TEST(InternalChannelsLoadTest, MadeWhileTheSourceLoads) {
    struct Factory : MemoryChannelFactoryBase {
        LogChannelPtr makeInternalChannel(LogDataSource& source, InternalKind kind, TimeValue period) override {
            // The namespace is needed: the bare name would find this member function first and
            // call it again without end.
            return yev::makeInternalChannel(source, kind, period);
        }
    } factory;
    logtest::MemoryHost host;
    vorn::RCPtr<MemoryLogSource> source(new MemoryLogSource(&host, {&factory, nullptr, nullptr}));
    // The duration is set before open, because the sample counts of the channels made during the
    // load depend on it.
    source->logDuration = TimeValue(3 * kS);
    vorn::String error;
    ASSERT_TRUE(source->open(vorn::String("memory.log"), &error)) << vorn::toUtf8(error);
    const LogDataSource::ChannelsState set = source->channels();
    ASSERT_EQ(set->internal.size(), 3u);
    EXPECT_EQ(vorn::toUtf8(set->internal[0]->name()), ":Time");
    // The factory gets its period from the source here, so the expected count divides the 3 s by
    // the source's default period instead of 1 ms.
    EXPECT_EQ(set->internal[2]->info()->sampleCount, uint64_t(3 * kS / LogDataSource::kDefaultBasePeriod));
}

TEST(LapFormatterTest, LapNames) {
    const LapFormatter formatter;
    struct Case {
        vorncom::Var value;
        const char* text;
    };
    // Fractions are cut, so 2.9 is lap 2. Negative numbers, and numbers too large for a lap such
    // as 1e30, are shown as unknown.
    const Case cases[] = {
        {vorncom::Var(int32_t(0)), "Out Lap"},  {vorncom::Var(int32_t(3)), "Lap 3"},
        {vorncom::Var(int32_t(-1)), "Lap ?"},   {vorncom::Var(2.9), "Lap 2"},
        {vorncom::Var(1e30), "Lap ?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vorn::toUtf8(formatter.format(c.value)), c.text) << c.text;
}

}  // namespace
}  // namespace yev
