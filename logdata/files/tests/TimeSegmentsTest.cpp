/*
 * Checks the times at the borders of an axis split into columns, where the axis runs over either
 * distance or time. A request gives the range and the number of columns; the cache fetches the
 * current distance channel through a callback, fills request.result and keeps recent answers. Most
 * tests use small in-memory channels whose border times can be worked out by hand; a long one is
 * compared with single searches of a distance map. n columns have n + 1 borders, fewer when the
 * log ends before a distance range does.
 */
#include "logdata/files/TimeSegments.h"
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

LogChannelPtr distanceChannel(std::vector<int64_t> times, std::vector<double> values) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->setFlag(LogChannelInfo::FieldDecode, false);
    info->layout.setRawType(0x48);
    info->setFlag(LogChannelInfo::OwnData, true);
    info->rate = SampleRate(SampleRate::Variable);
    // Must come before the return, which moves values away.
    info->sampleCount = values.size();
    return LogChannelPtr(new MemoryChannel(info, std::move(times), std::move(values)));
}

// Samples one second apart.
LogChannelPtr secondly(std::vector<double> values) {
    std::vector<int64_t> times;
    for (size_t i = 0; i < values.size(); ++i)
        times.push_back(int64_t(i) * kSecond);
    return distanceChannel(std::move(times), std::move(values));
}

// Cuts to whole nanoseconds; the halves and quarters used in these tests come out exact.
TimeValue seconds(double s) { return TimeValue(int64_t(s * double(kSecond))); }

std::vector<TimeValue> inSeconds(std::initializer_list<double> list) {
    std::vector<TimeValue> out;
    for (double s : list)
        out.push_back(seconds(s));
    return out;
}

// The callback captures this, so a Fixture must stay where it was built: a copy's cache would
// still read the first one's channel. As channel is read when the callback runs, a test can swap
// it under a live cache. Left null, it stands for a log without distance.
struct Fixture {
    LogChannelPtr channel;
    TimeSegmentCache cache{[this] { return channel; }};
};

TEST(TimeSegmentsTest, DistanceColumnsGetTheTimesTheDistancesAreReached) {
    struct Case {
        const char* label;
        std::vector<double> distances;  // at 0, 1, 2 ... s
        int32_t columns;
        double low, high;
        TimeValue referenceTime;
        double distanceOffset;
        std::vector<TimeValue> expected;
    };
    // Borders lie evenly from low to high, shifted by the distance at the reference time and by
    // the offset. From the reference, 0, 10 and 20 become 10, 20 and 30 m, because the log is at
    // 10 m at 1 s; they are reached at 1, 1.5 and 2 s. In the range up to 60 m the borders at 40,
    // 50 and 60 m are not reached and are left out. With no columns the low border alone remains:
    // 10 m, at 1 s.
    const Case cases[] = {
        {"between and on samples", {0, 10, 30}, 3, 0, 30, TimeValue(0), 0, inSeconds({0, 1, 1.5, 2})},
        // The stretch at 10 m: 15 m lies between its last sample and 20 m.
        {"standing still", {0, 10, 10, 10, 20}, 4, 0, 20, TimeValue(0), 0, inSeconds({0, 0.5, 1, 3.5, 4})},
        {"past the end of the log", {0, 10, 30}, 6, 0, 60, TimeValue(0), 0, inSeconds({0, 1, 1.5, 2})},
        {"from the reference", {0, 10, 30}, 2, 0, 20, seconds(1), 0, inSeconds({1, 1.5, 2})},
        {"with a distance offset", {0, 10, 30}, 2, 0, 10, TimeValue(0), 10, inSeconds({1, 1.25, 1.5})},
        {"a window inside the log", {0, 10, 30}, 2, 5, 25, TimeValue(0), 0, inSeconds({0.5, 1.25, 1.75})},
        {"no columns", {0, 10, 30}, 0, 10, 30, TimeValue(0), 0, inSeconds({1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        f.channel = secondly(c.distances);
        TimeSegmentRequest request = TimeSegmentRequest::distanceRange(c.columns, c.low, c.high);
        request.referenceTime = c.referenceTime;
        request.distanceOffset = c.distanceOffset;
        f.cache.fill(request);
        EXPECT_EQ(request.result, c.expected);
    }
}

TEST(TimeSegmentsTest, ALongSweepAgreesWithSearchesOfTheMap) {
    // Several reader blocks and value-index strides, with standing stretches
    // long enough for the walk to jump along the index.
    std::mt19937 random(11);
    // No step is zero, so outside the standing stretches the distance rises strictly and a target
    // there has just one time.
    std::uniform_real_distribution<double> step(0.01, 2.0);
    std::vector<int64_t> times;
    std::vector<double> distances;
    double d = 0;
    for (int i = 0; i < 5000; ++i) {
        times.push_back(int64_t(i) * 10000000);
        distances.push_back(d);
        // Samples 600 to 1000, for example, share one distance: 400 intervals of 10 ms, 4 s of
        // standing. The log also ends in such a stretch, so d is still the distance of the last
        // sample and the last border can be reached.
        if (i % 1000 >= 600) continue;
        d += step(random);
    }
    Fixture f;
    f.channel = distanceChannel(times, distances);
    TimeSegmentRequest request = TimeSegmentRequest::distanceRange(400, 0, d);
    f.cache.fill(request);
    ASSERT_EQ(request.result.size(), 401u);
    for (size_t i = 0; i < request.result.size(); ++i) {
        const double target = double(i) * d / 400;
        // A fresh map for each column, so that no search can start from what the one before left
        // behind.
        DistanceMap map;
        map.setChannel(f.channel);
        ASSERT_EQ(request.result[i], map.timeAtDistance(target)) << "column " << i;
    }
}

TEST(TimeSegmentsTest, TimeColumnsSpreadTheRangeAndTakeTheOffsets) {
    Fixture f;
    TimeSegmentRequest request = TimeSegmentRequest::timeRange(3, TimeValue(100), TimeValue(110));
    request.accumulatedOffset = TimeValue(1000);
    request.referenceOffset = TimeValue(5);
    f.cache.fill(request);
    // The thirds of the range are cut, not rounded: 100, 103, 106, 110. Both offsets, 1005
    // together, are then added.
    EXPECT_EQ(request.result, (std::vector<TimeValue>{TimeValue(1105), TimeValue(1108), TimeValue(1111),
                                                      TimeValue(1115)}));
    // Filling the same request again gives the same times.
    f.cache.fill(request);
    // The offsets stay in the request and apply to the range afresh, so a second fill does not add
    // them twice.
    EXPECT_EQ(request.result.front(), TimeValue(1105));
    EXPECT_EQ(request.accumulatedOffset, TimeValue(1000));

    // A distance offset moves the axis to where the distance from the
    // reference (1 s, 10 m) reaches 10 m more: 1.5 s, so 0.5 s later.
    f.channel = secondly({0, 10, 30});
    TimeSegmentRequest moved = TimeSegmentRequest::timeRange(1, TimeValue(0), seconds(1));
    moved.referenceTime = seconds(1);
    moved.distanceOffset = 10;
    f.cache.fill(moved);
    EXPECT_EQ(moved.result, inSeconds({0.5, 1.5}));

    // Without a distance channel there is nothing to move along.
    Fixture none;
    // moved still holds the times of its first fill; they are replaced, not added to.
    none.cache.fill(moved);
    EXPECT_EQ(moved.result, inSeconds({0, 1}));
    TimeSegmentRequest byDistance = TimeSegmentRequest::distanceRange(4, 0, 10);
    none.cache.fill(byDistance);
    EXPECT_TRUE(byDistance.result.empty());
}

TEST(TimeSegmentsTest, KeepsTheFourNewestAnswersWhileTheChannelStaysTheSame) {
    Fixture f;
    f.channel = secondly({0, 10, 30});
    int64_t reports = 0;
    const auto count = [&](int64_t, int64_t) { ++reports; };
    const auto ask = [&](double high) {
        reports = 0;
        // Columns and low end stay the same, so high alone tells the requests apart.
        TimeSegmentRequest request = TimeSegmentRequest::distanceRange(10, 0, high);
        f.cache.fill(request, count);
        return reports == 1;  // one report: answered from the cache
    };
    EXPECT_FALSE(ask(1));
    EXPECT_FALSE(ask(2));
    EXPECT_FALSE(ask(3));
    EXPECT_FALSE(ask(4));
    EXPECT_TRUE(ask(1));  // a hit becomes the newest
    // From oldest to newest the answers were 2, 3, 4, 1 and become 3, 4, 1, 5. The next hit on 1
    // makes that 3, 4, 5, 1, so asking for 2 again calculates it and pushes out 3.
    EXPECT_FALSE(ask(5));  // and the fifth pushes out the oldest, 2
    EXPECT_EQ(f.cache.cachedCount(), 4u);
    EXPECT_TRUE(ask(1));
    EXPECT_FALSE(ask(2));

    // A new conversion gain of the channel empties the cache.
    f.channel->setUnitConversion(vorn::units::UnitID(vorn::String("km"), vorn::String("distance")), 1000.0, 0.0);
    // The answer for 1 was still stored, so a miss shows that answers made with the old gain are
    // not used. The count of one shows that the others went too.
    EXPECT_FALSE(ask(1));
    EXPECT_EQ(f.cache.cachedCount(), 1u);
    // So does another distance channel.
    f.channel = secondly({0, 20, 40});
    EXPECT_FALSE(ask(1));
    EXPECT_EQ(f.cache.cachedCount(), 1u);
}

}  // namespace
}  // namespace yev
