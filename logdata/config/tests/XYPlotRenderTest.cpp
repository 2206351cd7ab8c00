#include "logdata/config/XYPlotRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace yev;

namespace {

// 11 x 11 pixels over 0..10 on both axes: value v sits on pixel v (rows flipped).
XYRenderSettings grid(bool density) {
    XYRenderSettings s;
    s.width = s.height = 11;
    s.xMaximum = s.yMaximum = 10;
    s.zMinimum = 0;
    s.zMaximum = 1;
    s.density = density;
    s.markerSize = 1.0;
    for (uint32_t i = 0; i < 256; ++i) s.colours[i] = 0xFF000000u | i;  // red = index
    return s;
}

std::function<bool(XYPlotSample&)> feed(std::vector<XYPlotSample> samples) {
    auto at = std::make_shared<size_t>(0);
    auto all = std::make_shared<std::vector<XYPlotSample>>(std::move(samples));
    return [at, all](XYPlotSample& s) {
        if (*at >= all->size()) return false;
        s = (*all)[(*at)++];
        return true;
    };
}

XYPlotSample sample(double x, double y, double z, int64_t t, bool rejected = false) {
    XYPlotSample s;
    s.x = x;
    s.y = y;
    s.z = z;
    s.time = TimeValue(t);
    s.rejected = rejected;
    return s;
}

uint32_t red(uint32_t pixel) { return pixel & 0xFF; }
uint32_t alpha(uint32_t pixel) { return pixel >> 24; }

}  // namespace

TEST(XYPlotRenderTest, PixelsColoursAndTheFirstTimeWins) {
    XYImage image;
    const double nan = std::nan("");
    ASSERT_TRUE(renderXYPlot(grid(false),
                             feed({sample(2, 3, 0.5, 100), sample(2.4, 2.6, 0.5, 200),  // both on pixel (2, 7)
                                   sample(0, 0, -5, 300),                               // below the Z range
                                   sample(10, 10, 7, 400),                              // above it
                                   sample(5, 5, 0.5, 500, true),                        // rejected
                                   sample(nan, 5, 0.5, 600), sample(20, 5, 0.5, 700)}),
                             {}, image));
    ASSERT_EQ(image.width, 11);
    EXPECT_EQ(image.timeOf(2, 7), TimeValue(100));
    EXPECT_EQ(red(image.pixel(0, 10)), 0u);
    EXPECT_EQ(alpha(image.pixel(0, 10)), 255u);
    EXPECT_EQ(red(image.pixel(10, 0)), 255u);
    EXPECT_EQ(image.timeOf(5, 5), TimeValue(-1));
    EXPECT_EQ(alpha(image.pixel(5, 5)), 0u);
    // Off the image: drawn nowhere, no time.
    int timed = 0;
    for (TimeValue t : image.times) timed += t.count >= 0;
    EXPECT_EQ(timed, 3);

    struct Case {
        double p;
        int32_t pixel;
    };
    for (const Case& c : std::vector<Case>{{2.49, 2}, {2.5, 3}, {-0.4, 0}, {-0.6, 0}, {-1.6, -1}}) {
        EXPECT_EQ(xyPixelIndex(c.p), c.pixel) << c.p;  // truncating int(p + 0.5)
    }
}

TEST(XYPlotRenderTest, DensityColoursByHitCount) {
    XYImage image;
    std::vector<XYPlotSample> samples;
    for (int i = 0; i < 4; ++i) samples.push_back(sample(1, 1, 0, i));
    samples.push_back(sample(8, 8, 0, 10));
    ASSERT_TRUE(renderXYPlot(grid(true), feed(samples), {}, image));
    EXPECT_EQ(red(image.pixel(1, 9)), 255u);  // the most hits
    EXPECT_EQ(red(image.pixel(8, 2)), 64u);   // a quarter of them
    EXPECT_EQ(image.timeOf(1, 9), TimeValue(0));
    EXPECT_EQ(alpha(image.pixel(5, 5)), 0u);
}

TEST(XYPlotRenderTest, TimeAtFindsTheNearestDrawnPixel) {
    XYImage image;
    ASSERT_TRUE(renderXYPlot(grid(true), feed({sample(2, 8, 0, 20), sample(8, 2, 0, 80)}), {}, image));
    EXPECT_EQ(image.timeAt(2, 2), TimeValue(20));
    EXPECT_EQ(image.timeAt(-50, -50), TimeValue(20));  // clamped into the image first
    EXPECT_EQ(image.timeAt(9, 9), TimeValue(80));
    EXPECT_EQ(image.timeAt(5, 5), TimeValue(20));      // equal distances: the first row by row

    XYImage blank;
    ASSERT_TRUE(renderXYPlot(grid(true), feed({}), {}, blank));
    EXPECT_EQ(blank.timeAt(3, 3), TimeValue(-1));
    XYRenderSettings none = grid(false);
    none.width = 0;
    XYImage zero;
    ASSERT_TRUE(renderXYPlot(none, feed({sample(1, 1, 0, 1)}), {}, zero));
    EXPECT_TRUE(zero.isEmpty());
    EXPECT_EQ(zero.timeAt(0, 0), TimeValue(-1));
}

TEST(XYPlotRenderTest, AbortStopsBetweenSamplesAndPublishesOnlyWhenAsked) {
    int drawn = 0;
    auto endless = [&](XYPlotSample& s) {
        s = sample(drawn % 11, 1, 0.5, drawn);
        ++drawn;
        return true;
    };
    XYRenderControl control;
    control.aborted = [&] { return drawn == 50; };
    int published = 0;
    bool asked = false;
    control.wantsImage = [&] { return asked; };
    control.publish = [&](const XYImage&) { ++published; };
    control.publishPeriodMs = -1;  // every sample once asked
    XYImage image;
    EXPECT_FALSE(renderXYPlot(grid(false), endless, control, image));
    EXPECT_EQ(drawn, 50);
    EXPECT_EQ(published, 0);

    drawn = 0;
    asked = true;
    control.aborted = [&] { return drawn == 10; };
    EXPECT_FALSE(renderXYPlot(grid(false), endless, control, image));
    EXPECT_EQ(published, 9);
}

// Batched samples draw what the same samples one by one draw; a pass stops
// after the batch in which the abort came, and publishes only when asked.
TEST(XYPlotRenderTest, BatchesDrawLikeSingleSamplesAndAbortBetweenBatches) {
    std::vector<XYPlotSample> samples;
    for (int i = 0; i < 3000; ++i)
        samples.push_back(sample((i * 7) % 11, (i * 3 + i / 17) % 11, double(i % 10) / 10.0, i - 2, i % 13 == 0));
    auto batches = [&samples](size_t& at) {
        return [&samples, &at](XYPlotSample* out, size_t capacity) {
            size_t n = 0;
            while (n < capacity && at < samples.size()) out[n++] = samples[at++];
            return n;
        };
    };
    for (bool density : {false, true}) {
        SCOPED_TRACE(density ? "density" : "markers");
        XYImage single, batched;
        ASSERT_TRUE(renderXYPlot(grid(density), feed(samples), {}, single));
        size_t at = 0;
        ASSERT_TRUE(renderXYPlot(grid(density), XYSampleBatches(batches(at)), {}, batched));
        EXPECT_EQ(batched.pixels, single.pixels);
        EXPECT_EQ(batched.times, single.times);
        // The first two samples stand before 0 s and are no time to keep.
        EXPECT_GE(batched.times[size_t(10 * 11 + 0)].count, 0);
    }

    size_t at = 0;
    int done = 0, published = 0;
    XYRenderControl control;
    control.sampleDone = [&] { ++done; };
    control.aborted = [&] { return done > 1500; };
    control.wantsImage = [] { return true; };
    control.publish = [&](const XYImage&) { ++published; };
    control.publishPeriodMs = -1;
    XYImage image;
    EXPECT_FALSE(renderXYPlot(grid(false), XYSampleBatches(batches(at)), control, image));
    EXPECT_EQ(done, int(2 * kXYBatchSize));
    EXPECT_EQ(published, 1);  // after the first batch only
}


// Columns draw what the same samples one by one draw: gaps (NaN), values
// off the image, -0, times before 0 s, batches cut short and a pass shorter
// than a batch; a pass stops after the batch in which the abort came.
TEST(XYPlotRenderTest, ColumnsDrawLikeSingleSamples) {
    const double nan = std::nan("");
    std::vector<XYPlotSample> samples;
    for (int i = 0; i < 3000; ++i) {
        const double x = i % 31 == 7 ? nan : i % 37 == 2 ? -0.0 : i % 41 == 9 ? 14.0 : double((i * 7) % 11);
        const double y = i % 29 == 4 ? nan : i % 43 == 1 ? -3.0 : double((i * 3 + i / 17) % 11);
        samples.push_back(sample(x, y, double(i % 10) / 10.0, i - 2));
    }
    // Up to `step` samples a call, so that batches also come short.
    auto columns = [](const std::vector<XYPlotSample>& all, size_t& at, size_t step) {
        return [&all, &at, step](XYColumnBatch& out) {
            size_t n = 0;
            while (n < std::min(step, out.capacity) && at < all.size()) {
                const XYPlotSample& s = all[at++];
                out.x[n] = s.x;
                out.y[n] = s.y;
                out.z[n] = s.z;
                out.times[n] = s.time;
                ++n;
            }
            return n;
        };
    };
    const std::vector<XYPlotSample> few(samples.begin(), samples.begin() + 40);
    const std::vector<XYPlotSample>* sets[] = {&samples, &few};
    for (const std::vector<XYPlotSample>* set : sets) {
        for (bool density : {false, true}) {
            for (size_t step : {kXYBatchSize, size_t(333)}) {
                SCOPED_TRACE(std::string(density ? "density" : "markers") + ", " + std::to_string(set->size()) +
                             " samples, " + std::to_string(step) + " a batch");
                XYImage single, columned;
                ASSERT_TRUE(renderXYPlot(grid(density), feed(*set), {}, single));
                size_t at = 0;
                ASSERT_TRUE(renderXYColumns(grid(density), XYColumnBatches(columns(*set, at, step)), {}, columned));
                EXPECT_EQ(columned.pixels, single.pixels);
                EXPECT_EQ(columned.times, single.times);
                EXPECT_NE(std::count(single.pixels.begin(), single.pixels.end(), 0u),
                          std::ptrdiff_t(single.pixels.size()));
            }
        }
    }

    size_t at = 0;
    int done = 0;
    XYRenderControl control;
    control.sampleDone = [&] { ++done; };
    control.aborted = [&] { return done > 1500; };
    XYImage image;
    EXPECT_FALSE(renderXYColumns(grid(true), XYColumnBatches(columns(samples, at, kXYBatchSize)), control, image));
    EXPECT_EQ(done, int(2 * kXYBatchSize));
}

// The density pass's pixels, worked out a pair of samples at a time, are
// those of each sample alone: the nearest pixel, off the image (-1) for a
// number outside it, not a number or an infinity, over settings whose
// divisions round; with odd counts and unaligned columns for the leftover.
TEST(XYPlotRenderTest, DensityPixelsOfManySamplesAreThoseOfEachAlone) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Settings {
        const char* what;
        int32_t width, height;
        double xMinimum, xMaximum, yMinimum, yMaximum;
    };
    const Settings table[] = {
        {"an 11 by 11 grid", 11, 11, 0, 10, 0, 10},
        {"a screen over the engine's plane", 1920, 1080, 0, 8000, 0, 1000},
        {"negative minima and spans that do not divide", 997, 613, -3.7, 11.3, -1e-3, 7e-3},
        {"one pixel", 1, 1, 0, 1, 0, 1},
        {"a range of no width", 5, 5, 2, 2, 2, 2},
        {"an image of no pixels", 0, 4, 0, 1, 0, 1},
        {"huge values", 4096, 4096, -1e300, 1e300, -1e12, 1e12},
    };
    for (const Settings& t : table) {
        SCOPED_TRACE(t.what);
        XYRenderSettings s = grid(true);
        s.width = t.width;
        s.height = t.height;
        s.xMinimum = t.xMinimum;
        s.xMaximum = t.xMaximum;
        s.yMinimum = t.yMinimum;
        s.yMaximum = t.yMaximum;
        auto pixelOf = [&s](double x, double y) -> int64_t {
            const int32_t ix = xyPixelIndex(xyPixelX(s, x)), iy = xyPixelIndex(xyPixelY(s, y));
            if (ix < 0 || iy < 0 || ix >= s.width || iy >= s.height) return -1;
            return int64_t(iy) * s.width + ix;
        };
        // Values on and beside every pixel's edges and centre, and beyond.
        std::vector<double> values = {nan, inf, -inf, -0.0, 0.0, 1e9, -1e9, 5e8, -5e8, 1e300, -1e300, 4.9e-324};
        const double xStep = (t.xMaximum - t.xMinimum) / std::max(1, t.width - 1);
        const double yStep = (t.yMaximum - t.yMinimum) / std::max(1, t.height - 1);
        for (double k = -2; k <= 2 * 12 + 2; ++k) {
            for (double d : {-1e-12, 0.0, 1e-12}) {
                values.push_back(t.xMinimum + (k * 0.5 + d) * xStep);
                values.push_back(t.yMinimum + (k * 0.5 + d) * yStep);
            }
        }
        std::vector<double> x, y;
        for (double a : values)
            for (double b : values) {
                x.push_back(a);
                y.push_back(b);
            }
        x.push_back(t.xMaximum);  // an odd count
        y.push_back(t.yMaximum);
        for (size_t from : {size_t(0), size_t(1)}) {
            SCOPED_TRACE(from);
            const size_t n = x.size() - from;
            std::vector<int64_t> pixels(n, 7);
            xyDensityPixels(s, x.data() + from, y.data() + from, n, pixels.data());
            size_t differ = 0, onImage = 0;
            for (size_t i = 0; i < n; ++i) {
                const int64_t expected = pixelOf(x[from + i], y[from + i]);
                if (pixels[i] != expected && ++differ < 5)
                    ADD_FAILURE() << "x " << x[from + i] << " y " << y[from + i] << ": " << pixels[i] << " not "
                                  << expected;
                if (expected >= 0) ++onImage;
            }
            EXPECT_EQ(differ, 0u);
            if (t.width > 0 && t.xMaximum > t.xMinimum) {
                EXPECT_GT(onImage, 0u);
            }
        }
    }
}

// A density image counted on several threads, each its band of rows, is the
// one a single thread counts, pixel for pixel and time for time: over
// images whose rows do not split evenly (or are fewer than the threads),
// batches that bring their pixels or not, short and long batches (shared
// out a part at a time), samples off the
// image, not numbers, -0 and equal times; and where a negative time comes
// in a later batch, after which hits on a pixel without a time take theirs
// in sample order across the whole image; and batches whose arrays the next
// batch overwrites, as a read-ahead's slots are. A pass aborted between
// batches holds what one thread held at that point.
TEST(XYPlotRenderTest, DensityCountedOnSeveralThreadsIsThatOfOne) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    constexpr size_t kCount = 150001;
    std::vector<double> xs, ys, zs;
    std::vector<TimeValue> times;
    for (size_t i = 0; i < kCount; ++i) {
        const double wobble = double((i * 2654435761u) % 9) * 0.05 - 0.2;
        // A spot off the sweeps' path, hit only by two runs of samples.
        const bool spot = (i >= 100000 && i < 100050) || (i >= 120000 && i < 120020);
        const double near = 0.1 + 0.01 * double(i % 5);
        xs.push_back(spot ? near : i % 4099 == 7 ? nan : i % 3001 == 5 ? inf : i % 2999 == 3 ? -0.0
                                                 : 5.0 + 4.0 * std::sin(i / 5000.0) + wobble);
        ys.push_back(spot ? near : i % 5003 == 11 ? 12.0 : i % 997 == 1 ? nan
                                                         : 5.0 + 4.0 * std::sin(i / 731.0) + wobble);
        zs.push_back(0.5);
        times.push_back(TimeValue(int64_t(i / 3) * 1000));  // three samples a time
    }
    // The spot's first run keeps negative times, which the second run's
    // hits then replace.
    std::vector<TimeValue> lateNegative = times;
    for (size_t i = 100000; i < 100050; ++i)
        lateNegative[i] = TimeValue(-int64_t(i));

    struct Case {
        const char* what;
        int32_t width, height;
        size_t step;
        bool withPixels;
        std::vector<TimeValue>* times;
        bool reused = false;
    };
    const Case table[] = {
        {"batches in one buffer, overwritten by the next", 97, 61, 20000, false, &times, true},
        {"a long batch in one buffer, overwritten by the next", 97, 61, 70000, false, &times, true},
        {"97 x 61, long batches", 97, 61, 70000, false, &times},
        {"97 x 61, short batches with their pixels", 97, 61, 333, true, &times},
        {"a negative time in a later batch", 97, 61, 20000, false, &lateNegative},
        {"with their pixels and a negative time", 53, 29, 4096, true, &lateNegative},
        {"the whole log in one batch, a negative time in its second part", 97, 61, kCount, false, &lateNegative},
        {"fewer rows than threads", 40, 3, 10000, false, &times},
        {"one pixel", 1, 1, 10000, false, &times},
    };
    for (const Case& c : table) {
        XYRenderSettings s = grid(true);
        s.width = c.width;
        s.height = c.height;
        std::vector<double> bufferX, bufferY, bufferZ;
        std::vector<TimeValue> bufferTimes;
        auto columns = [&](size_t& at, std::vector<int64_t>& pixels) {
            return XYColumnBatches([&, step = c.step](XYColumnBatch& out) {
                const size_t n = std::min(step, kCount - at);
                // The caller's own arrays, as a reading thread hands them.
                out.x = xs.data() + at;
                out.y = ys.data() + at;
                out.z = zs.data() + at;
                out.times = c.times->data() + at;
                if (c.reused) {
                    bufferX.assign(out.x, out.x + n);
                    bufferY.assign(out.y, out.y + n);
                    bufferZ.assign(out.z, out.z + n);
                    bufferTimes.assign(out.times, out.times + n);
                    out.x = bufferX.data();
                    out.y = bufferY.data();
                    out.z = bufferZ.data();
                    out.times = bufferTimes.data();
                }
                if (c.withPixels) {
                    pixels.resize(n);
                    xyDensityPixels(s, out.x, out.y, n, pixels.data());
                    out.pixels = pixels.data();
                }
                at += n;
                return n;
            });
        };
        size_t at = 0;
        std::vector<int64_t> pixels;
        XYImage one;
        ASSERT_TRUE(renderXYColumns(s, columns(at, pixels), {}, one, 1));
        for (int threads : {2, 3, 4, 7}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
            XYImage several;
            at = 0;
            ASSERT_TRUE(renderXYColumns(s, columns(at, pixels), {}, several, threads));
            EXPECT_EQ(at, kCount);
            EXPECT_EQ(several.pixels, one.pixels);
            EXPECT_EQ(several.times, one.times);
        }
        EXPECT_GT(std::count_if(one.times.begin(), one.times.end(), [](TimeValue t) { return t.count >= 0; }), 0);

        // Aborted after the third batch: the same partial time map.
        SCOPED_TRACE(std::string(c.what) + ", aborted");
        int batches = 0;
        XYRenderControl control;
        control.aborted = [&] { return ++batches == 3; };
        XYImage partOne, partSeveral;
        at = 0;
        if (c.step * 3 < kCount) {
            EXPECT_FALSE(renderXYColumns(s, columns(at, pixels), control, partOne, 1));
            batches = 0;
            at = 0;
            EXPECT_FALSE(renderXYColumns(s, columns(at, pixels), control, partSeveral, 4));
            EXPECT_EQ(at, c.step * 3);
            EXPECT_EQ(partSeveral.times, partOne.times);
        }
    }

    // And the single thread draws what the samples drawn one by one draw.
    XYRenderSettings s = grid(true);
    s.width = 97;
    s.height = 61;
    std::vector<XYPlotSample> samples;
    for (size_t i = 0; i < kCount; ++i)
        samples.push_back(sample(xs[i], ys[i], zs[i], lateNegative[i].count));
    XYImage single, several;
    ASSERT_TRUE(renderXYPlot(s, feed(samples), {}, single));
    size_t at = 0;
    ASSERT_TRUE(renderXYColumns(s, XYColumnBatches([&](XYColumnBatch& out) {
                                    const size_t n = std::min<size_t>(9000, kCount - at);
                                    out.x = xs.data() + at;
                                    out.y = ys.data() + at;
                                    out.z = zs.data() + at;
                                    out.times = lateNegative.data() + at;
                                    at += n;
                                    return n;
                                }),
                                {}, several, 3));
    EXPECT_EQ(several.pixels, single.pixels);
    EXPECT_EQ(several.times, single.times);
}

// Columns of a fixed clock may come without their times: the pass works out
// each time it keeps from the clock, and draws what the same columns with
// every time draw, pixel for pixel and time for time: over clocks that start
// before 0 (times turning from negative to positive inside a batch, and in a
// later part of a long batch), that end near the largest time, over batches
// long and short, on one and several threads and as markers.
TEST(XYPlotRenderTest, ColumnsOnAClockDrawWhatTheirTimesDraw) {
    const double nan = std::nan("");
    constexpr size_t kCount = 150001;
    std::vector<double> xs, ys, zs;
    for (size_t i = 0; i < kCount; ++i) {
        const double wobble = double((i * 2654435761u) % 9) * 0.05 - 0.2;
        xs.push_back(i % 4099 == 7 ? nan : i % 2999 == 3 ? -0.0 : 5.0 + 4.0 * std::sin(i / 5000.0) + wobble);
        ys.push_back(i % 5003 == 11 ? 12.0 : 5.0 + 4.0 * std::sin(i / 731.0) + wobble);
        zs.push_back(double(i % 10) / 10.0);
    }
    struct Clock {
        const char* what;
        int64_t first, period;
    };
    const Clock clocks[] = {
        {"from 0", 0, 1000},
        {"negative for the first 100,000 samples", -100000 * 1000 + 1, 1000},
        {"negative for the first 3 samples", -3, 1},
        {"ending at the largest time", std::numeric_limits<int64_t>::max() - int64_t(kCount - 1) * 7, 7},
    };
    struct Mode {
        const char* what;
        bool density;
        int threads;
        size_t samples;
    };
    const Mode modes[] = {{"density", true, 1, kCount}, {"density on 4 threads", true, 4, kCount},
                          {"markers", false, 1, 20000}};
    for (const Clock& clock : clocks) {
        std::vector<TimeValue> times;
        for (size_t i = 0; i < kCount; ++i)
            times.push_back(TimeValue(clock.first + int64_t(i) * clock.period));
        for (const Mode& mode : modes) {
            for (size_t step : {size_t(70000), size_t(4096), kCount}) {
                SCOPED_TRACE(std::string(clock.what) + ", " + mode.what + ", " + std::to_string(step) + " a batch");
                XYRenderSettings s = grid(mode.density);
                s.width = 97;
                s.height = 61;
                auto columns = [&](size_t& at, bool withTimes) {
                    return XYColumnBatches([&, withTimes](XYColumnBatch& out) {
                        const size_t n = std::min(step, mode.samples - at);
                        out.x = xs.data() + at;
                        out.y = ys.data() + at;
                        out.z = zs.data() + at;
                        if (withTimes) {
                            out.times = times.data() + at;
                        } else {
                            out.times = nullptr;
                            out.firstTime = times[at];
                            out.period = clock.period;
                        }
                        at += n;
                        return n;
                    });
                };
                size_t at = 0;
                XYImage timed, clocked;
                ASSERT_TRUE(renderXYColumns(s, columns(at, true), {}, timed, mode.threads));
                EXPECT_EQ(at, mode.samples);
                at = 0;
                ASSERT_TRUE(renderXYColumns(s, columns(at, false), {}, clocked, mode.threads));
                EXPECT_EQ(at, mode.samples);
                EXPECT_EQ(clocked.pixels, timed.pixels);
                EXPECT_EQ(clocked.times, timed.times);
                EXPECT_GT(std::count_if(timed.times.begin(), timed.times.end(),
                                        [](TimeValue t) { return t.count != XYImage::kNoTime; }),
                          100);
            }
        }
    }
}
