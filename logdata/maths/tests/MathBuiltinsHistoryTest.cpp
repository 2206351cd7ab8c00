// The built-ins that evaluate their arguments at other samples: previous
// values and changes, values at a sample or a time, derivatives, the
// integrators with their checkpoints, and the two de-click functions.

#include "logdata/maths/tests/BuiltinCatalogue.h"
#include "logdata/maths/tests/MathTestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace yev {
namespace {

using namespace mathtest;

constexpr int64_t kPeriod = 10 * kMs;

std::vector<MathLayerContext> logOf(std::vector<double> a) {
    return {layerOf({fixedChannel("a", kPeriod, std::move(a))})};
}

std::vector<double> ramp(std::size_t n, double step) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = double(i) * step;
    return v;
}

void expectSeries(const std::string& text, const std::vector<MathLayerContext>& layers, const std::vector<double>& expected,
                  uint32_t lanes = kMathLanes) {
    SCOPED_TRACE(text + " lanes " + std::to_string(lanes));
    const Series s = evaluateSeries(text, layers, 0, lanes);
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(s.at(i))) << "sample " << i;
        else
            EXPECT_NEAR(s.at(i), expected[i], 1e-9) << "sample " << i;
    }
}

TEST(MathHistory, PreviousValuesAndChanges) {
    const auto log = logOf({5, 7, 4, 4, 10});
    for (uint32_t lanes : {1u, 2u, 64u}) {
        expectSeries("prev('a')", log, {0, 5, 7, 4, 4}, lanes);
        expectSeries("delta('a')", log, {0, 2, -3, 0, 6}, lanes);
        expectSeries("abs_delta('a')", log, {0, 2, 3, 0, 6}, lanes);
        // The program's own previous value: a running count.
        expectSeries("prev() + 1 + 'a' * 0", log, {1, 2, 3, 4, 5}, lanes);
        expectSeries("prev() + 'a'", log, {5, 12, 16, 20, 30}, lanes);
    }
    // With a variable, one lane a run; each earlier sample is evaluated
    // with the variables it left restored.
    expectSeries("$s = 'a'; prev() + $s", log, {5, 12, 16, 20, 30}, 1);
    // The first change of a NaN is NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    expectSeries("delta('a' / 0)", log, {nan, nan, nan, nan, nan});
    // The previous value keeps its kind.
    const Series kinds = evaluateSeries("prev(int('a'))", log, 0, 2);
    ASSERT_EQ(kinds.error, "");
    EXPECT_EQ(kinds.values[1].kind, Int);
    EXPECT_EQ(kinds.values[2].kind, Int);
}

TEST(MathHistory, ReadingFromTheMiddleGivesWhatReadingFromTheStartGives) {
    const auto log = logOf(ramp(400, 0.5));
    for (const char* text : {"prev() + 'a'", "integrate('a')", "integrate_sum(1) + 'a' * 0", "integrate('a', 'a' % 50 == 0)",
                             "integrate_add('a' * 'a')", "delta('a' * 'a')", "derivative('a' * 'a')",
                             "declick('a', 3, 2)", "filter_lp('a', 10)"}) {
        SCOPED_TRACE(text);
        const Series whole = evaluateSeries(text, log);
        ASSERT_EQ(whole.error, "");
        for (uint64_t from : {1u, 130u, 257u, 399u}) {
            const Series part = evaluateSeries(text, log, from, 7);
            ASSERT_EQ(part.error, "");
            ASSERT_EQ(part.values.size(), whole.values.size() - from);
            for (std::size_t i = 0; i < part.values.size(); ++i)
                ASSERT_NEAR(part.at(i), whole.at(from + i), 1e-9 * std::max(1.0, std::fabs(whole.at(from + i))))
                    << "from " << from << " sample " << from + i;
        }
    }
}

TEST(MathHistory, ValuesAtASampleOrATime) {
    const auto log = logOf({5, 7, 4, 4, 10});
    expectSeries("at_sample('a', 3)", log, {4, 4, 4, 4, 4});
    expectSeries("at_sample('a', -5)", log, {5, 5, 5, 5, 5});
    expectSeries("at_sample('a', 4 - sample_pos())", log, {10, 4, 4, 7, 5});
    expectSeries("at_seconds('a', 0.02)", log, {4, 4, 4, 4, 4});
    expectSeries("at_seconds('a', -1)", log, {5, 5, 5, 5, 5});
    expectSeries("at_seconds('a', 0.025)", log, {4, 4, 4, 4, 4});
    expectSeries("at_seconds_lerp('a', 0.01)", log, {7, 7, 7, 7, 7});
    expectSeries("at_seconds_lerp('a', 0.015)", log, {5.5, 5.5, 5.5, 5.5, 5.5});
    expectSeries("at_seconds_lerp('a', 0.0325)", log, {5.5, 5.5, 5.5, 5.5, 5.5});
}

TEST(MathHistory, DerivativesAreMeanSlopes) {
    // A straight line of slope 200 per second: every window gives it.
    const auto line = logOf(ramp(20, 2));
    const std::vector<double> slope(20, 200.0);
    expectSeries("derivative('a')", line, slope);
    // Window 0 has no slope before the first sample.
    std::vector<double> backward = slope;
    backward[0] = 0;
    expectSeries("derivative('a', 0)", line, backward);
    expectSeries("derivative('a', 5)", line, slope);
    expectSeries("derivative('a', -3)", line, slope);
    // Window 0 is the backward difference quotient.
    const auto log = logOf({0, 1, 4, 9, 16});
    expectSeries("derivative('a', 0)", log, {0, 100, 300, 500, 700});
    // The default: the mean of the slopes from i - 2 to i + 2, as far as
    // the log goes.
    expectSeries("derivative('a')", log, {200, 300, 400, 500, 600});
}

TEST(MathHistory, IntegratorsSumTheirSteps) {
    const auto log = logOf({1, 3, 5, 7});
    // Trapezoids of 10 ms: (1+3)/2, (3+5)/2, (5+7)/2 hundredths.
    expectSeries("integrate('a')", log, {0, 0.02, 0.06, 0.12});
    expectSeries("integrate_add('a')", log, {0, 0.03, 0.08, 0.15});
    expectSeries("integrate_sum('a')", log, {0, 3, 8, 15});
    expectSeries("integrate(1) + 'a' * 0", log, {0, 0.01, 0.02, 0.03});
    expectSeries("integrate_sum(1) + 'a' * 0", log, {0, 1, 2, 3});
    // 0.5 is false; 1 resets every sample.
    expectSeries("integrate(1, 0.5) + 'a' * 0", log, {0, 0.01, 0.02, 0.03});
    expectSeries("integrate(1, 1) + 'a' * 0", log, {0, 0, 0, 0});
    expectSeries("integrate(1, 'a' == 5)", log, {0, 0.01, 0, 0.01});
    for (uint32_t lanes : {1u, 3u})
        expectSeries("integrate('a', 'a' == 5) + integrate_sum('a')", log, {0, 0.02 + 3, 0 + 8, 0.06 + 15}, lanes);
    // A program that names no channel runs on the time base its log gives
    // it; these tests name one. Long enough for checkpoints, read in
    // blocks: the sample index.
    std::vector<double> index(300);
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = double(i);
    expectSeries("integrate_sum(1) + 'a' * 0", logOf(std::vector<double>(300, 2.0)), index);
}

TEST(MathHistory, IntegrationNeedsRisingTimes) {
    const std::vector<MathLayerContext> log = {layerOf({stampedChannel("a", {0, kPeriod, kPeriod, 3 * kPeriod}, {1, 2, 3, 4})})};
    EXPECT_EQ(evaluateSeries("integrate('a')", log).error, "Integration time ordering error.");
    EXPECT_EQ(evaluateSeries("integrate_sum('a')", log, 0, 1).error, "Integration time ordering error.");
}

TEST(MathHistory, IntegrateLapRestartsAtEachLap) {
    MathLayerContext layer = layerOf({fixedChannel("a", kPeriod, std::vector<double>(8, 1.0))});
    layer.hasLaps = true;
    layer.laps = {LogDataLap{TimeValue(0), TimeValue(25 * kMs), {}}, LogDataLap{TimeValue(25 * kMs), TimeValue(80 * kMs), {}}};
    // Lap 1 starts between samples 2 and 3: sample 3 is its first.
    for (uint32_t lanes : {1u, 64u})
        expectSeries("integrate_lap('a')", {layer}, {0, 0.01, 0.02, 0, 0.01, 0.02, 0.03, 0.04}, lanes);
}

TEST(MathHistory, DeclickReplacesShortSpikesOnly) {
    // One spike at 4, a step at 10 that stays.
    const auto log = logOf({0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8});
    for (uint32_t lanes : {1u, 64u})
        expectSeries("declick('a', 5, 2)", log, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8}, lanes);
    // Below the threshold nothing is a click.
    expectSeries("declick('a', 11, 2)", log, {0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8});
    // A spike of two samples on a slope is replaced by the line through
    // its ends.
    expectSeries("declick('a', 5, 3)", logOf({0, 1, 2, 3, 20, 21, 6, 7, 8, 9}), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(evaluateSeries("declick('a', 5, 1048577)", log, 3).error,
              "Maximum window size of 1048576 exceeded in declick() at sample 3");
    EXPECT_EQ(evaluateSeries("declick('a', 5, 1048576)", log).error, "");
}

TEST(MathHistory, DeclickIfDrawsALineOverFlaggedSamples) {
    const auto log = logOf({1, 2, 30, 40, 5, 6});
    expectSeries("declick_if('a', 'a' > 10)", log, {1, 2, 3, 4, 5, 6});
    for (uint32_t lanes : {1u, 64u}) {
        // Flagged at the start: the first good sample repeats backwards;
        // at the end the last repeats forwards.
        expectSeries("declick_if('a', 'a' < 2)", log, {2, 2, 30, 40, 5, 6}, lanes);
        expectSeries("declick_if('a', 'a' > 5.5)", log, {1, 2, 3, 4, 5, 5}, lanes);
    }
    // Never false: the first sample fails, and the same state leaves the
    // samples alone afterwards.
    auto p = program("declick_if('a', 1)", log, builtinCatalogue());
    EXPECT_EQ(evaluateOn(*p).error, "declick_if: condition is never true");
    const Series again = evaluateOn(*p);
    ASSERT_EQ(again.error, "");
    ASSERT_EQ(again.values.size(), 6u);
    EXPECT_EQ(again.at(2), 30);
}

TEST(MathHistory, CallsWithTheWrongCountSayWhatIsExpected) {
    const auto log = logOf({1, 2});
    EXPECT_EQ(evaluateSeries("prev(1, 2)", log).error,
              "Invalid number of arguments for function: 'prev'. Between 0 and 1 arguments expected.");
    EXPECT_EQ(evaluateSeries("filter_avg('a', 1, 2)", log).error,
              "Invalid number of arguments for function: 'filter_avg'. Between 1 and 2 arguments expected.");
    EXPECT_EQ(evaluateSeries("filter_lp('a', 1, 2, 3)", log).error,
              "Invalid number of arguments for function: 'filter_lp'. Between 2 and 3 arguments expected.");
}

}  // namespace
}  // namespace yev
