#include "logdata/view/TracePlot.h"
#include "logdata/view/LimitsThread.h"
#include "logdata/view/tests/ViewTestChannels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace yev {
namespace {

using viewtest::columnTimes;
using viewtest::TestChannel;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Expected {
    int32_t column;
    double value;
    bool single = false;
};

void expectPoints(const TracePlotData& data, const std::vector<Expected>& expected, const char* what) {
    ASSERT_EQ(data.points.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TracePoint& p = data.points[i];
        EXPECT_EQ(p.column(), expected[i].column) << what << " point " << i;
        EXPECT_EQ(p.isSingleSample(), expected[i].single) << what << " point " << i;
        if (std::isnan(expected[i].value))
            EXPECT_TRUE(std::isnan(p.value)) << what << " point " << i;
        else
            EXPECT_DOUBLE_EQ(p.value, expected[i].value) << what << " point " << i;
    }
}

TracePlotRequest request(const LogChannelPtr& channel, std::vector<TimeValue> times) {
    TracePlotRequest r;
    r.channel = channel;
    r.columns = int32_t(times.size()) - 1;
    r.columnTimes = std::move(times);
    return r;
}

TEST(TracePlotTest, RawColumnsKeepTheirExtremesInDataOrder) {
    struct Case {
        const char* what;
        std::vector<int64_t> times;
        std::vector<double> values;
        int32_t mode;
        std::vector<TimeValue> columns;
        std::vector<Expected> points;
    };
    const Case cases[] = {
        // Column 1 falls (4 then 2, ending on 3): maximum first. Column 2
        // holds no sample: mode 0 keeps the last value. Column 3 holds one
        // sample: bit 31.
        {"hold",
         {5, 12, 15, 18, 35},
         {1, 4, 2, 3, 7},
         0,
         columnTimes({0, 10, 20, 30, 40}),
         {{0, 1}, {1, 4}, {1, 2}, {2, 3}, {3, 7, true}}},
        // Mode 1: the empty column shows the value interpolated at its start.
        {"linear",
         {5, 12, 15, 18, 35},
         {1, 4, 2, 3, 7},
         1,
         columnTimes({0, 10, 20, 30, 40}),
         {{0, 1}, {1, 4}, {1, 2}, {2, 3.0 + 4.0 * 2.0 / 17.0}, {3, 7, true}}},
        // A NaN restarts both extremes from itself: the next sample starts
        // them again, a trailing one leaves a gap.
        {"nan then value", {0, 2, 4, 6}, {1, 9, kNaN, 6}, 0, columnTimes({0, 10}), {{0, 6}}},
        {"trailing nan", {0, 2, 4}, {1, 9, kNaN}, 0, columnTimes({0, 10}), {{0, kNaN}, {0, kNaN}}},
        // A sample exactly at a column's end belongs to the next column, but
        // the column it ends opens with it when nothing lies before it.
        {"boundary",
         {0, 10, 20},
         {1, 2, 3},
         0,
         columnTimes({0, 10, 20, 30}),
         {{0, 1, true}, {1, 2, true}, {2, 3, true}}},
        {"opens at its end",
         {0, 10, 20},
         {1, 2, 3},
         0,
         columnTimes({0, 5, 10, 20}),
         {{0, 1, true}, {1, 2}, {2, 2, true}}},
        // Past the last sample the trace continues at the last value.
        {"after the end",
         {0, 3},
         {4, 8},
         1,
         columnTimes({0, 10, 20, 30}),
         {{0, 4}, {0, 8}, {1, 8}, {2, 8}}},
    };
    for (const Case& c : cases) {
        LogChannelPtr channel(new TestChannel(c.times, c.values, 0, c.mode));
        TracePlotData out;
        TracePlotPath path;
        ASSERT_TRUE(plotTrace(request(channel, c.columns), out, {}, &path)) << c.what;
        EXPECT_EQ(path, TracePlotPath::RawSamples) << c.what;
        expectPoints(out, c.points, c.what);
    }
}

TEST(TracePlotTest, AViewBeforeTheLogStartsWithGapPairs) {
    LogChannelPtr channel(new TestChannel({}, {5, 6, 7}, 10, 0));
    TracePlotData out;
    ASSERT_TRUE(plotTrace(request(channel, columnTimes({-20, -10, 0, 10, 20})), out, {}));
    expectPoints(out, {{0, kNaN}, {0, kNaN}, {1, kNaN}, {1, kNaN}, {2, 5, true}, {3, 6, true}}, "leading gap");
}

TEST(TracePlotTest, RepeatedStampsCountAsOneSample) {
    // Two samples at 12: still one sample time in the column, and one
    // sample counted.
    LogChannelPtr channel(new TestChannel({12, 12, 30}, {1, 3, 5}, 0, 0));
    TracePlotData out;
    ASSERT_TRUE(plotTrace(request(channel, columnTimes({12, 22})), out, {}));
    expectPoints(out, {{0, 1, true}, {0, 3, true}}, "repeat");
    EXPECT_EQ(out.samples, 1);
}

TEST(TracePlotTest, SingleValuedChannelsAndEmptyRequests) {
    // A fixed rate with one sample is single-valued.
    LogChannelPtr constant(new TestChannel({}, {7.5}, 10, 0));
    TracePlotData out;
    TracePlotPath path;
    ASSERT_TRUE(plotTrace(request(constant, columnTimes({0, 10, 20, 30})), out, {}, &path));
    EXPECT_EQ(path, TracePlotPath::SingleValue);
    expectPoints(out, {{0, 7.5}, {1, 7.5}, {2, 7.5}}, "single value");
    EXPECT_EQ(out.samples, 1);

    // One column time: nothing to plot, and that is a published answer.
    LogChannelPtr channel(new TestChannel({}, {1, 2}, 10, 0));
    EXPECT_TRUE(plotTrace(request(channel, columnTimes({0})), out, {}));
    EXPECT_TRUE(out.points.empty());
    // No channel or no column times: a failed job, left empty.
    EXPECT_FALSE(plotTrace(request(LogChannelPtr(), columnTimes({0, 10})), out, {}));
    EXPECT_FALSE(plotTrace(request(channel, {}), out, {}));
}

TEST(TracePlotTest, PeakDataMergesEntriesWithConnectors) {
    LogChannelPtr channel(new TestChannel({}, {0, 2, 4, 6, 2, 2, kNaN, kNaN}, 1, 0));
    PeakData peaks;
    peaks.samplesPerEntry = 2;
    peaks.entries = {{1, 1}, {5, 1}, {2, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    channel->replacePeakData(peaks);

    TracePlotRequest r = request(channel, columnTimes({0, 4, 8}));
    TracePlotData out;
    TracePlotPath path;
    ASSERT_TRUE(plotTrace(r, out, {}, &path));
    EXPECT_EQ(path, TracePlotPath::PeakData);
    // Column 1 is flat at 2 inside column 0's 0..6: a connector at column 0.
    expectPoints(out, {{0, 0}, {0, 6}, {0, 2}, {1, 2}}, "peak");
    EXPECT_EQ(out.samples, 0);

    // Switched off, or fewer entries than columns: the samples are read.
    r.usePeakData = 0;
    ASSERT_TRUE(plotTrace(r, out, {}, &path));
    EXPECT_EQ(path, TracePlotPath::RawSamples);
    r.usePeakData = 1;
    TracePlotRequest wide = request(channel, columnTimes({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(plotTrace(wide, out, {}, &path));
    EXPECT_EQ(path, TracePlotPath::RawSamples);
}

TEST(TracePlotTest, StoppingMidJobLeavesAnEmptyResult) {
    std::vector<double> values(20000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = double(i % 17);
    LogChannelPtr channel(new TestChannel({}, values, 10, 0));
    std::vector<TimeValue> times;
    for (int64_t t = 0; t <= 200000; t += 1000)
        times.emplace_back(t);
    TracePlotControl control;
    int columnsDone = 0;
    control.progress = [&](int64_t, int64_t) { ++columnsDone; };
    control.stopped = [&] { return columnsDone >= 50; };
    TracePlotData out;
    EXPECT_FALSE(plotTrace(request(channel, times), out, control));
    EXPECT_TRUE(out.points.empty());
    EXPECT_EQ(columnsDone, 50);

    // A partial period of 0 offers the points so far after every column.
    TracePlotControl partial;
    std::vector<std::size_t> sizes;
    partial.partialPeriodMicroseconds = -1;
    partial.partial = [&](const TracePlotData& snapshot) { sizes.push_back(snapshot.points.size()); };
    ASSERT_TRUE(plotTrace(request(channel, times), out, partial));
    ASSERT_EQ(sizes.size(), 200u);
    EXPECT_LT(sizes.front(), sizes.back());
    EXPECT_EQ(sizes.back(), out.points.size());
}

TEST(TracePlotTest, AWholeChannelMatchesABruteForceReductionAndItsPeaksStayInside) {
    // 300,000 whole-numbered samples at 1 kHz (exact in floats, so peak
    // entries carry no rounding).
    const std::size_t n = 300000;
    std::vector<double> values(n);
    uint32_t noise = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        noise = noise * 1103515245u + 12345u;
        values[i] = std::round(800.0 * std::sin(double(i) / 5000.0)) + double((noise >> 16) % 101) - 50.0;
    }
    const int64_t period = 1000000;
    LogChannelPtr channel(new TestChannel({}, values, period, 0));
    const auto columnsOver = [&](int32_t columns) {
        std::vector<TimeValue> times;
        const int64_t span = int64_t(n) * period;
        for (int32_t k = 0; k <= columns; ++k)
            times.emplace_back(span * k / columns);
        return times;
    };

    const std::vector<TimeValue> times = columnsOver(1920);
    TracePlotData raw;
    ASSERT_TRUE(plotTrace(request(channel, times), raw, {}));
    std::vector<Expected> brute;
    double lowest = values[0], highest = values[0];
    for (int32_t k = 0; k < 1920; ++k) {
        const std::size_t first = std::size_t((times[k].count + period - 1) / period);
        const std::size_t end = std::min(n, std::size_t((times[k + 1].count + period - 1) / period));
        double lo = values[first], hi = values[first];
        for (std::size_t i = first; i < end; ++i) {
            lo = std::min(lo, values[i]);
            hi = std::max(hi, values[i]);
        }
        lowest = std::min(lowest, lo);
        highest = std::max(highest, hi);
        const bool falling = values[first] > values[end - 1];
        brute.push_back({k, falling ? hi : lo});
        if (lo != hi) brute.push_back({k, falling ? lo : hi});
    }
    expectPoints(raw, brute, "brute force");

    // The limits pass over the same samples, then the peak path.
    LogChannelPtr limited(new TestChannel({}, values, period, 0));
    LimitsJob(limited).run();
    EXPECT_EQ(limited->info()->dataRange.low, lowest);
    EXPECT_EQ(limited->info()->dataRange.high, highest);
    ASSERT_EQ(limited->peakDataSamplesPerEntry(), 256u);
    TracePlotData peak;
    TracePlotPath path;
    ASSERT_TRUE(plotTrace(request(limited, columnsOver(600)), peak, {}, &path));
    ASSERT_EQ(path, TracePlotPath::PeakData);
    double peakLow = peak.points.front().value, peakHigh = peakLow;
    for (const TracePoint& p : peak.points) {
        peakLow = std::min(peakLow, p.value);
        peakHigh = std::max(peakHigh, p.value);
    }
    EXPECT_GE(peakLow, lowest);
    EXPECT_LE(peakHigh, highest);
    EXPECT_EQ(peakLow, lowest);  // whole numbers: the envelope is exact
    EXPECT_EQ(peakHigh, highest);
}

TEST(TracePlotTest, InterpolationNames) {
    EXPECT_EQ(interpolationName(0), vorn::String("Hold"));
    EXPECT_EQ(interpolationName(-3), vorn::String("MultiSelect"));
    EXPECT_EQ(interpolationName(3), vorn::String("Cubic"));
    EXPECT_TRUE(interpolationName(4).empty());
}

}  // namespace
}  // namespace yev
