// The built-ins that place a sample in the log: time, index, count and
// rate, laps, and the distance travelled between GPS positions.

#include "framework/core/Geodesy.h"
#include "logdata/maths/tests/BuiltinCatalogue.h"
#include "logdata/maths/tests/MathTestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace yev {
namespace {

using namespace mathtest;

// Evaluates small texts over logs of a few samples and compares each sample with a value worked
// out by hand. A text needs a channel to have samples to run on, so most add 'a' * 0 or 's' * 0,
// which brings in that channel's time base without changing the result. This helper reports an
// error but still returns the values there are, so a failed text shows up again as a wrong series.
std::vector<double> valuesOf(const std::string& text, const std::vector<MathLayerContext>& layers, uint64_t from = 0) {
    const Series s = evaluateSeries(text, layers, from);
    EXPECT_EQ(s.error, "") << text;
    std::vector<double> out;
    for (std::size_t i = 0; i < s.values.size(); ++i) out.push_back(s.at(i));
    return out;
}

TEST(MathTime, TimesIndexesCountsAndRates) {
    const std::vector<MathLayerContext> fixed = {
        layerOf({fixedChannel("a", 10 * kMs, {1, 2, 3}), stampedChannel("s", {0, 5, 1234567800}, {1, 2, 3})})};
    // The stamps are in nanoseconds: 1234567800 is 1234567.8 microseconds. msecs() and usecs() cut
    // off the fraction, giving 1234 and 1234567, and the stamp of 5 gives 0.
    const std::vector<MathLayerContext> stamped = {layerOf({stampedChannel("s", {0, 5, 1234567800}, {1, 2, 3})})};
    // Channel 's' has no fixed rate, which both rate functions report as -1. With a channel as
    // argument they describe that channel and not the time base: rate_hz('s') is -1 although the
    // text runs on 'a'.
    const struct {
        const char* text;
        const std::vector<MathLayerContext>* log;
        std::vector<double> values;
    } cases[] = {
        {"seconds() + 'a' * 0", &fixed, {0, 0.01, 0.02}},
        {"sample_pos() + 'a' * 0", &fixed, {0, 1, 2}},
        {"sample_count() + 'a' * 0", &fixed, {3, 3, 3}},
        {"rate_seconds() + 'a' * 0", &fixed, {0.01, 0.01, 0.01}},
        {"rate_hz() + 'a' * 0", &fixed, {100, 100, 100}},
        {"msecs() + 's' * 0", &stamped, {0, 0, 1234}},
        {"usecs() + 's' * 0", &stamped, {0, 0, 1234567}},
        {"rate_hz() + 's' * 0", &stamped, {-1, -1, -1}},
        {"rate_seconds() + 's' * 0", &stamped, {-1, -1, -1}},
        {"sample_count('s') + 'a' * 0", &fixed, {3, 3, 3}},
        {"rate_hz('s') + 'a' * 0", &fixed, {-1, -1, -1}},
        {"rate_seconds('a') + 's' * 0", &fixed, {0.01, 0.01, 0.01}},
    };
    for (const auto& c : cases) EXPECT_EQ(valuesOf(c.text, *c.log), c.values) << c.text;
    // A program without a time base is one sample.
    EXPECT_EQ(valuesOf("sample_count()", {}), std::vector<double>{1});
    // Without a time base the rate is 0, not the -1 of a stamped channel.
    EXPECT_EQ(valuesOf("rate_seconds()", {}), std::vector<double>{0});
    // The argument must be a channel itself; a number or an expression on a channel is refused.
    EXPECT_EQ(evaluateSeries("sample_count(2)", fixed).error, "Invalid argument passed to sample_count");
    EXPECT_EQ(evaluateSeries("rate_hz('a' + 1)", fixed).error, "Invalid argument passed to rate_hz");
    EXPECT_EQ(evaluateSeries("rate_seconds(1)", fixed).error, "Invalid argument passed to rate_seconds");
}

TEST(MathTime, LapsOfTheLayer) {
    const double nan = std::nan("");
    // Eight samples from 0 to 70 ms. Samples 2 and 3 fall in the first lap and 4 to 7 in the
    // second.
    MathLayerContext layer = layerOf({fixedChannel("a", 10 * kMs, std::vector<double>(8, 1.0))});
    layer.hasLaps = true;
    // Laps from 15 ms to 35 ms and from 35 ms to 70 ms; the log starts
    // before the first.
    layer.laps = {LogDataLap{TimeValue(15 * kMs), TimeValue(35 * kMs), {}},
                  LogDataLap{TimeValue(35 * kMs), TimeValue(70 * kMs), {}}};
    const std::vector<MathLayerContext> log = {layer};
    // Samples before the first lap count as lap 0, and the one at 70 ms, just where the last lap
    // ends, stays in lap 1.
    EXPECT_EQ(valuesOf("lap() + 'a' * 0", log), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    // The sample at time 0 counts as a start; mended: the samples before
    // the first lap's start do not.
    EXPECT_EQ(valuesOf("is_lap_start() + 'a' * 0", log), (std::vector<double>{1, 0, 1, 0, 1, 0, 0, 0}));
    const std::vector<double> start = valuesOf("lap_start_seconds() + 'a' * 0", log);
    // Sample 0 lies before the first lap and gets that lap's start.
    EXPECT_DOUBLE_EQ(start[0], 0.015);
    EXPECT_DOUBLE_EQ(start[5], 0.035);
    EXPECT_DOUBLE_EQ(valuesOf("lap_end_seconds() + 'a' * 0", log)[7], 0.07);
    // Sample 5 is at 50 ms, 15 ms after its lap began at 35 ms.
    EXPECT_DOUBLE_EQ(valuesOf("lap_seconds() + 'a' * 0", log)[5], 0.015);
    EXPECT_DOUBLE_EQ(valuesOf("lap_duration_seconds() + 'a' * 0", log)[1], 0.02);
    // The lap number is cut to a whole number, so 0.9 means lap 0. Numbers outside the laps, even
    // one too large for an integer, give NaN.
    const struct {
        const char* lap;
        double seconds;
    } durations[] = {{"0", 0.02}, {"0.9", 0.02}, {"1", 0.035}, {"-1", nan}, {"2", nan}, {"1e20", nan}};
    for (const auto& d : durations) {
        const double got = valuesOf(std::string("lap_duration_seconds(") + d.lap + ") + 'a' * 0", log)[0];
        // NaN is not equal to itself and needs its own check.
        if (std::isnan(d.seconds))
            EXPECT_TRUE(std::isnan(got)) << d.lap;
        else
            EXPECT_DOUBLE_EQ(got, d.seconds) << d.lap;
    }
    // Without laps.
    const std::vector<MathLayerContext> plain = {layerOf({fixedChannel("a", 10 * kMs, {1, 2})})};
    // Without laps the index is -1, lap time runs from the start of the log, and a duration is
    // NaN.
    EXPECT_EQ(valuesOf("lap() + 'a' * 0", plain), (std::vector<double>{-1, -1}));
    EXPECT_EQ(valuesOf("is_lap_start() + 'a' * 0", plain), (std::vector<double>{0, 0}));
    EXPECT_EQ(valuesOf("lap_seconds() + 'a' * 0", plain), (std::vector<double>{0, 0.01}));
    EXPECT_TRUE(std::isnan(valuesOf("lap_duration_seconds() + 'a' * 0", plain)[0]));
    EXPECT_EQ(valuesOf("lap_start_metres() + 'a' * 0", plain), (std::vector<double>{0, 0}));
}

TEST(MathTime, TheDistanceTravelledBetweenGpsSamples) {
    // Along the equator in steps of 0.001 rad, one jump of 0.1 rad.
    const std::vector<double> lon = {0, 0.001, 0.002, 0.102, 0.103, 0.104};
    const std::vector<MathLayerContext> log = {
        layerOf({fixedChannel("lon", 10 * kMs, lon), fixedChannel("lat", 10 * kMs, std::vector<double>(6, 0.0))})};
    const double step = vorn::distance({0, 0, 0}, {0.001, 0, 0});
    // The first sample has nothing before it and gives 0. The jump of 0.1 rad is about 637 km,
    // over the limit of 10000 m, and also gives 0; the next step is measured from the position
    // after the jump, so it counts in full.
    const std::vector<double> expected = {0, step, step, 0, step, step};
    for (uint32_t lanes : {1u, 64u}) {
        const Series s = evaluateSeries("gps_haversine_delta('lon', 'lat', 10000)", log, 0, lanes);
        ASSERT_EQ(s.error, "");
        ASSERT_EQ(s.values.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(s.at(i), expected[i], 1e-9) << i;
    }
    // The second half alone gives what the whole gives there.
    const Series half = evaluateSeries("gps_haversine_delta('lon', 'lat', 10000)", log, 4);
    ASSERT_EQ(half.values.size(), 2u);
    // Sample 4 needs the position at sample 3, so a read that starts here must still look back;
    // otherwise this would be 0.
    EXPECT_NEAR(half.at(0), step, 1e-9);
    EXPECT_NEAR(half.at(1), step, 1e-9);
    // Ties the expected step to the radius times the angle, about 6371 m, so that an error in the
    // shared distance function would show.
    EXPECT_NEAR(step, 6371072.0 * 0.001, 1e-6);
}

}  // namespace
}  // namespace yev
