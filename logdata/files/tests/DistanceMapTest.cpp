/*
 * Checks the conversion between time and travelled distance over a channel of distance samples, in
 * both directions and relative to a layer's reference. Most tests build a small channel with
 * distanceChannel, give it to a map and compare the answers with values worked out by hand. A map
 * remembers where its last search stood, so one test compares a long sweep on a single map with a
 * fresh map for each question.
 */
#include "logdata/files/DistanceMap.h"
#include "logdata/files/tests/MemoryLogSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace yev {
namespace {

constexpr int64_t kSecond = 1000000000;

using logtest::MemoryChannel;

// Times are in nanoseconds, one for each value. The count is taken before the values are moved
// into the channel, because the vector can't be relied on to hold them afterwards.
LogChannelPtr distanceChannel(std::vector<int64_t> times, std::vector<double> values) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->setFlag(LogChannelInfo::FieldDecode, false);
    info->layout.setRawType(0x48);
    info->setFlag(LogChannelInfo::OwnData, true);
    info->rate = SampleRate(SampleRate::Variable);
    info->sampleCount = values.size();
    info->interpolation = 0;  // the map interpolates whatever the channel says
    return LogChannelPtr(new MemoryChannel(info, std::move(times), std::move(values)));
}

TimeValue seconds(double s) { return TimeValue(int64_t(s * kSecond)); }

TEST(DistanceMapTest, ConvertsBothWaysOverTheSamples) {
    struct Case {
        const char* label;
        std::vector<double> distances;  // at 0, 1, 2, 3 ... s
        double distance;
        double interpolated;  // seconds
        double floor;
    };
    // Distance 20 lies halfway between 10 at 1 s and 30 at 2 s, hence 1.5 s, and the floor is the
    // sample before. Outside the samples the nearest end answers. In a standstill the first sample
    // with the value wins, 1 s for distance 10, but a larger distance counts from the last one: 15
    // is halfway from 10 at 2 s to 20 at 3 s.
    const Case cases[] = {
        {"between samples", {0, 10, 30}, 20, 1.5, 1},
        {"on a sample", {0, 10, 30}, 10, 1, 1},
        {"past the end", {0, 10, 30}, 40, 2, 2},
        {"before the first", {5, 10, 30}, 1, 0, 0},
        {"standing still, on the value", {0, 10, 10, 20}, 10, 1, 1},
        {"standing still, beyond it", {0, 10, 10, 20}, 15, 2.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<int64_t> times;
        for (size_t i = 0; i < c.distances.size(); ++i)
            times.push_back(int64_t(i) * kSecond);
        const LogChannelPtr channel = distanceChannel(times, c.distances);
        DistanceMap map;
        map.setChannel(channel);
        EXPECT_EQ(map.timeAtDistance(c.distance), seconds(c.interpolated));
        // A second map keeps the floor search from starting where the first search stopped.
        DistanceMap other;
        other.setChannel(channel);
        EXPECT_EQ(other.timeAtDistanceFloor(c.distance), seconds(c.floor));
    }
    DistanceMap map;
    map.setChannel(distanceChannel({0, kSecond, 2 * kSecond}, {0, 10, 30}));
    EXPECT_DOUBLE_EQ(map.distanceAtTime(seconds(1.5)), 20.0);
    EXPECT_DOUBLE_EQ(map.distanceAtTime(seconds(0.25)), 2.5);
    EXPECT_DOUBLE_EQ(map.distanceAtTime(seconds(9)), 30.0);
    // The same question again is answered from where the search stands.
    EXPECT_EQ(map.timeAtDistance(10), seconds(1));
    EXPECT_EQ(map.timeAtDistance(10), seconds(1));
}

TEST(DistanceMapTest, ASweepAcrossBlocksAgreesWithFreshSearches) {
    // More samples than one reader block, so the walk crosses blocks.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(0.0, 3.0);
    std::vector<int64_t> times;
    std::vector<double> distances;
    double d = 0;
    for (int i = 0; i < 1000; ++i) {
        times.push_back(int64_t(i) * 10000000);
        distances.push_back(d);
        // A zero step at every fiftieth sample puts equal neighbours into the distances, samples 0
        // and 1 for instance, so the sweep also meets standstills.
        d += i % 50 == 0 ? 0.0 : step(random);
    }
    const LogChannelPtr channel = distanceChannel(times, distances);
    DistanceMap sweep;
    sweep.setChannel(channel);
    // The targets end near d itself, which lies past the last stored distance because d grows once
    // more after the final push.
    for (double target = 0; target < d + 5; target += d / 97) {
        DistanceMap fresh;
        fresh.setChannel(channel);
        ASSERT_EQ(sweep.timeAtDistance(target), fresh.timeAtDistance(target)) << target;
    }
}

TEST(DistanceMapTest, ReferencesAndShiftsFollowTheLayerOffsets) {
    DistanceMap map;
    map.setChannel(distanceChannel({0, kSecond, 2 * kSecond}, {0, 10, 30}));
    LayerReference reference{seconds(1), seconds(0.5), 2.0};
    // The reference stands at 1 s + 0.5 s, where the distance is 20, and its distance offset of 2
    // makes 22. At 2 s the distance is 30, so 8 from there; 3 beyond it is 25, reached at 1.75 s.
    EXPECT_DOUBLE_EQ(map.referenceDistance(reference), 22.0);
    EXPECT_DOUBLE_EQ(map.distanceFromReference(seconds(2), reference), 8.0);
    EXPECT_EQ(map.timeAtReferenceDistance(reference, 3.0), seconds(1.75));
    reference.distanceOffset = 0.0;
    EXPECT_DOUBLE_EQ(map.referenceDistance(reference), 20.0);
    EXPECT_EQ(map.shiftTime(seconds(0.25), reference), seconds(0.75));
    // With a distance offset every time lands where that distance is reached.
    const LayerReference moved{TimeValue(0), TimeValue(0), 5.0};
    // The distance at the reference is 0, plus 5 makes 5, and that is reached at 0.5 s whichever
    // time is passed in.
    EXPECT_EQ(map.shiftTime(seconds(0.25), moved), seconds(0.5));
    EXPECT_EQ(map.shiftTime(seconds(1.75), moved), seconds(0.5));
}

TEST(DistanceMapTest, WithoutAChannelEverythingIsZero) {
    DistanceMap map;
    EXPECT_EQ(map.distanceAtTime(seconds(1)), 0.0);
    EXPECT_EQ(map.timeAtDistance(10), TimeValue(0));
    EXPECT_EQ(map.timeAtDistanceFloor(10), TimeValue(0));
    EXPECT_EQ(map.indexAtDistance(10), 0u);
    map.setChannel(distanceChannel({0, kSecond}, {0, 10}));
    // Clearing the channel must also drop what the map knew of it: with the channel still set, 1 s
    // would give 10.
    map.setChannel(LogChannelPtr());
    EXPECT_EQ(map.distanceAtTime(seconds(1)), 0.0);
}

}  // namespace
}  // namespace yev
