#include "logdata/view/TraceLayerPlot.h"
#include "logdata/view/tests/ViewTestChannels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace yev {
namespace {

using viewtest::GateChannel;

bool spinUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

bool evenSegments(TimeSegmentQuery& r, LogFile*) {
    const TimeRange t = *r.viewRange.time();
    r.columnTimes.clear();
    for (int32_t k = 0; k <= r.columns; ++k)
        r.columnTimes.push_back(t.start + TimeValue((t.end - t.start).count * k / r.columns));
    return true;
}

RangeVariant seconds(int64_t a, int64_t b) {
    return RangeVariant(TimeRange(TimeValue(a * 1000000000), TimeValue(b * 1000000000)));
}

// Ten samples a second, values 0..99 then repeating.
struct Fixture {
    Fixture() : channel(new GateChannel({}, values(), 100000000, 0)), worker(2, evenSegments) {
        worker.start();
    }
    static std::vector<double> values() {
        std::vector<double> v(1000);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = double(i % 100);
        return v;
    }
    TraceLayerPlot::SourceLookup lookup() {
        return [this](const vorn::String& name) {
            TraceLayerPlot::Source s;
            s.ready = true;
            if (name == vorn::String("ch")) s.channel = LogChannelPtr(channel.get());
            return s;
        };
    }
    bool finish(TraceLayerPlot& plot) {
        return spinUntil([&] {
            plot.collect();
            return !plot.job();
        });
    }
    vorn::RCPtr<GateChannel> channel;
    LogViewAsync worker;
};

TEST(TraceLayerPlotTest, OneJobPerChangeOfWidthOrRange) {
    Fixture f;
    TraceLayerPlot plot(f.worker, f.lookup());
    const vorn::String ch("ch");
    f.channel->close();
    plot.update(ch, 50, seconds(0, 50));
    const LogTraceFuturePtr first = plot.job();
    ASSERT_TRUE(first);
    plot.update(ch, 50, seconds(0, 50));
    EXPECT_EQ(plot.job().get(), first.get());  // nothing changed: no new job
    // A new range while the job runs: the old job is cancelled, and its
    // partial points are overwritten rather than kept as the previous plot.
    plot.update(ch, 50, seconds(0, 25));
    EXPECT_NE(plot.job().get(), first.get());
    EXPECT_TRUE(first->isCancelled());
    EXPECT_TRUE(plot.previous().points.empty());
    f.channel->open();
    ASSERT_TRUE(f.finish(plot));
    EXPECT_EQ(plot.current().points.size(), 100u);  // five samples a column: two points each
    EXPECT_EQ(plot.current().width, 50);
    // Requested only: with the channel open the worker may finish at once,
    // and a collect would already have filed the new plot.
    plot.request(ch, 60, seconds(0, 25));
    EXPECT_TRUE(plot.job());
    EXPECT_EQ(plot.previous().points.size(), 100u);  // the complete plot became the previous one
    ASSERT_TRUE(f.finish(plot));

    // A channel the file does not hold keeps the plot without a job.
    TraceLayerPlot missing(f.worker, f.lookup());
    missing.update(vorn::String("nope"), 50, seconds(0, 50));
    EXPECT_FALSE(missing.job());
    std::vector<TracePoint> out;
    EXPECT_FALSE(missing.pixels(vorn::String("nope"), 100, 50, out, seconds(0, 50), 0, 100));
}

TEST(TraceLayerPlotTest, AnExcludableChannelPlotsNothingOnALayerThatExcludesIt) {
    Fixture f;
    bool exclusion = false;
    const TraceLayerPlot::SourceLookup plain = f.lookup();
    TraceLayerPlot plot(f.worker, [&](const vorn::String& name) {
        TraceLayerPlot::Source s = plain(name);
        s.exclusion = exclusion;
        return s;
    });
    const vorn::String ch("ch");
    f.channel->info()->setFlag(LogChannelInfo::LayerExcludable, true);
    // Flagged but the layer does not exclude: a normal plot.
    plot.update(ch, 50, seconds(0, 50));
    ASSERT_TRUE(f.finish(plot));
    EXPECT_EQ(plot.current().points.size(), 100u);

    // The layer excludes it while a new job runs: the job is cancelled and
    // the plot emptied, stamps and all.
    f.channel->close();
    plot.update(ch, 40, seconds(0, 50));
    const LogTraceFuturePtr running = plot.job();
    ASSERT_TRUE(running);
    exclusion = true;
    plot.update(ch, 40, seconds(0, 50));
    EXPECT_TRUE(running->isCancelled());
    EXPECT_FALSE(plot.job());
    EXPECT_EQ(plot.current().width, 0);
    EXPECT_EQ(plot.current().sampleCount, 0);
    EXPECT_TRUE(plot.current().points.empty());
    EXPECT_EQ(plot.current().unitFactor, 1.0);
    EXPECT_EQ(plot.current().limitsVersion, 0u);
    EXPECT_NE(plot.current().viewRange.time(), nullptr);
    f.channel->open();

    // An unflagged channel on the same excluding layer plots as before.
    f.channel->info()->setFlag(LogChannelInfo::LayerExcludable, false);
    plot.update(ch, 50, seconds(0, 50));
    ASSERT_TRUE(f.finish(plot));
    EXPECT_EQ(plot.current().points.size(), 100u);
}

TEST(TraceLayerPlotTest, ThePreviousPlotFillsInRescaledWhileTheNewOneRuns) {
    Fixture f;
    TraceLayerPlot plot(f.worker, f.lookup());
    const vorn::String ch("ch");
    // 0..100 s over 10 columns: each column 10 s, 100 samples 0..99.
    plot.update(ch, 10, seconds(0, 100));
    ASSERT_TRUE(f.finish(plot));
    std::vector<TracePoint> out;
    EXPECT_TRUE(plot.pixels(ch, 99, 10, out, seconds(0, 100), 0, 99));
    ASSERT_EQ(out.size(), 20u);
    EXPECT_EQ(out[0].value, 99.0);  // value 0 at the bottom
    EXPECT_EQ(out[1].value, 0.0);

    // Zoomed to 0..50 s: the old columns 0..4 stretch over 0..9; the new
    // plot is held back, so only previous points show.
    f.channel->close();
    EXPECT_FALSE(plot.pixels(ch, 99, 10, out, seconds(0, 50), 0, 99));
    ASSERT_FALSE(out.empty());
    std::vector<int32_t> columns;
    for (const TracePoint& p : out)
        columns.push_back(p.column());
    // Both points of each old column, up to the first beyond the width.
    EXPECT_EQ(columns, (std::vector<int32_t>{0, 0, 2, 2, 4, 4, 6, 6, 8, 8}));

    // The same previous plot on a distance range shows nothing.
    const RangeVariant distance(DistanceRange(0, 100));
    double scale = 0, offset = 0;
    plot.previousToCurrent(10, seconds(0, 50), scale, offset);
    EXPECT_DOUBLE_EQ(scale, 2.0);
    EXPECT_DOUBLE_EQ(offset, 0.0);
    plot.previousToCurrent(10, seconds(50, 150), scale, offset);
    EXPECT_DOUBLE_EQ(scale, 1.0);
    EXPECT_DOUBLE_EQ(offset, -5.0);
    f.channel->open();
    ASSERT_TRUE(f.finish(plot));
}

TEST(TraceLayerPlotTest, InfinitiesAndGapsInPixels) {
    std::vector<TracePoint> out;
    const double inf = std::numeric_limits<double>::infinity();
    TraceLayerPlot::pushPixelPoint(out, 3, inf, false);
    TraceLayerPlot::pushPixelPoint(out, 4, -inf, true);
    TraceLayerPlot::pushPixelPoint(out, 5, std::nan(""), false);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].value, 1000000.0);
    EXPECT_EQ(out[1].value, -1000000.0);
    EXPECT_TRUE(out[1].isSingleSample());
    EXPECT_EQ(out[1].column(), 4);
    EXPECT_TRUE(std::isnan(out[2].value));

    // A channel value of +inf lies above the lane: y = -inf, stored -1000000.
    vorn::RCPtr<viewtest::TestChannel> channel(new viewtest::TestChannel({}, {inf, -inf, 1}, 1000000000, 0));
    LogViewAsync worker(2, evenSegments);
    worker.start();
    TraceLayerPlot plot(worker, [&](const vorn::String&) {
        TraceLayerPlot::Source s;
        s.ready = true;
        s.channel = LogChannelPtr(channel.get());
        return s;
    });
    const vorn::String ch("ch");
    ASSERT_TRUE(spinUntil([&] {
        plot.pixels(ch, 100, 3, out, seconds(0, 3), 0, 10);
        return !plot.isPlotting() && !plot.job();
    }));
    ASSERT_TRUE(plot.pixels(ch, 100, 3, out, seconds(0, 3), 0, 10));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].value, -1000000.0);
    EXPECT_EQ(out[1].value, 1000000.0);
    EXPECT_EQ(out[2].value, 90.0);
}

TEST(TraceLayerPlotTest, AlarmColumnsFromTheCurrentOrStretchedPrevious) {
    Fixture f;
    TraceLayerPlot plot(f.worker, f.lookup());
    const vorn::String ch("ch");
    AlarmLimits limits;
    limits.maximum = BoundSetting{true, 50.0, 3};
    // 0..40 s over 40 columns: column k holds values 10k .. 10k + 9 (mod 100).
    plot.update(ch, 40, seconds(0, 40));
    ASSERT_TRUE(f.finish(plot));
    std::vector<TracePoint> out;
    EXPECT_TRUE(plot.alarmColumns(ch, 40, out, limits, seconds(0, 40)));
    std::vector<int32_t> columns;
    for (const TracePoint& p : out)
        columns.push_back(p.column());
    // Columns 5..9 (values above 50, and column 5 reaches 59) of each 10.
    EXPECT_EQ(columns, (std::vector<int32_t>{5, 6, 7, 8, 9, 15, 16, 17, 18, 19, 25, 26, 27, 28, 29, 35, 36, 37, 38, 39}));

    // Zoomed in twice while the new plot waits: neighbouring breaking
    // columns stay one run after stretching (and are not cut at the width).
    f.channel->close();
    out.clear();
    EXPECT_FALSE(plot.alarmColumns(ch, 40, out, limits, seconds(0, 20)));
    columns.clear();
    for (const TracePoint& p : out)
        columns.push_back(p.column());
    std::vector<int32_t> expected;
    for (int32_t start : {10, 30, 50, 70})
        for (int32_t c = start; c <= start + 8; ++c)
            expected.push_back(c);
    EXPECT_EQ(columns, expected);
    f.channel->open();
    ASSERT_TRUE(f.finish(plot));
}

}  // namespace
}  // namespace yev
