/*
 * Checks how log samples are gathered into the cells of a table laid out by X and Y sites.
 * SiteAxis turns an input into two neighbouring site indices and a fraction between them, and is
 * tested alone, partly against a plain search. LogMapAccumulator is configured with options and a
 * log, then given its sites, and after that either processes the whole log or is initialised and
 * stepped sample by sample. The tests work out weights, means and rejections by hand from short
 * logs.
 */
#include "logdata/config/LogMapAccumulator.h"

#include "framework/core/Exception.h"
#include "logdata/config/tests/MapLogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace yev {
namespace {

using LogMapAccumulatorTest = configtest::MapLogTest;

// Only the three channels are set; range, latency, window and filters keep their defaults, and
// each test changes what it needs.
LogMapBuilderOptions xyValue() {
    LogMapBuilderOptions o;
    o.xChannel = "X";
    o.yChannel = "Y";
    o.valueChannel = "Value";
    return o;
}

}  // namespace

TEST(SiteAxisTest, LookupOnRisingFallingAndFlatAxes) {
    struct Case {
        std::vector<double> sites;
        double a;
        size_t lower, upper;
        double fraction;
    };
    const std::vector<Case> cases = {
        {{0, 10, 20}, 5, 0, 1, 0.5},
        {{0, 10, 20}, 10, 1, 2, 0.0},
        {{0, 10, 20}, 20, 2, 2, 0.0},  // on the last site: wholly the last index
        {{0, 10, 20}, 25, 2, 2, 0.0},
        {{0, 10, 20}, -1, 0, 0, 0.0},
        {{0, 10, 10, 20}, 15, 2, 3, 0.5},
        {{20, 10, 0}, 15, 0, 1, 0.5},
        {{20, 10, 0}, 12, 0, 1, 0.8},
        {{20, 10, 0}, 25, 0, 0, 0.0},
        {{20, 10, 0}, 0, 2, 2, 0.0},
        {{7}, 3, 0, 0, 0.0},
    };
    // On a falling axis the fraction still runs from the lower index to the upper: for sites 20,
    // 10, 0 the input 12 gives (20 - 12) / 10 = 0.8. Inputs outside get the index of the nearer
    // end twice, with fraction 0.
    for (const Case& c : cases) {
        SiteAxis axis;
        axis.setSites(c.sites);
        SiteAxis::Lookup l;
        // No case expects a negative fraction, so a lookup that fails to write it is noticed.
        l.fraction = -1;
        axis.lookup(c.a, l);
        EXPECT_EQ(l.lowerIndex, c.lower) << c.a;
        EXPECT_EQ(l.upperIndex, c.upper) << c.a;
        EXPECT_DOUBLE_EQ(l.fraction, c.fraction) << c.a;
    }
    SiteAxis flat;
    // With all sites equal the axis has no direction, and lookup leaves the result as it was. The
    // caller's own starting values then stand.
    flat.setSites({3, 3, 3});
    SiteAxis::Lookup untouched;
    untouched.fraction = 42;
    flat.lookup(3, untouched);
    EXPECT_EQ(untouched.fraction, 42);

    SiteAxis zigzag;
    zigzag.setSites({0, 1, 0});
    EXPECT_FALSE(zigzag.isMonotonic());
}

// Rising axes of every spacing answer as a plain search over all their
// sites would, at the sites, just beside them, between them and outside.
TEST(SiteAxisTest, LookupOnRisingAxesAgreesWithASearchOverAllSites) {
    std::vector<std::vector<double>> axes = {
        {0, 500, 1000, 1500, 2000},
        {10, 16, 22, 28, 34, 40},
        {0, 1e-9, 2e-9, 1, 1000, 1e6},               // narrow intervals beside wide ones
        {-5, -5, -1, 3, 3, 3, 8},                   // repeated sites
        {1e300, 1.5e300, 1.7e308},                  // a span near the largest double
        {0, 5e-324, 1e-323},                        // a span of denormals
        {-1e9, 0.1, 0.2, 0.30000000000000004, 7e9},
    };
    std::vector<double> longAxis;
    // The steps are uneven but the axis keeps rising: where i % 7 falls back from 6 to 0 the step
    // is still 0.37 - 0.06 = 0.31.
    for (int i = 0; i < 10000; ++i) longAxis.push_back(i * 0.37 + (i % 7) * 0.01);
    axes.push_back(longAxis);
    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937_64 random(3);
    for (const std::vector<double>& sites : axes) {
        SiteAxis axis;
        axis.setSites(sites);
        ASSERT_TRUE(axis.rising() && !axis.falling());
        std::vector<double> inputs = {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN()};
        for (std::size_t i = 0; i < sites.size(); ++i) {
            inputs.push_back(sites[i]);
            // The nearest doubles on either side of a site show whether an interval is chosen
            // exactly at its border.
            inputs.push_back(std::nextafter(sites[i], -std::numeric_limits<double>::infinity()));
            inputs.push_back(std::nextafter(sites[i], std::numeric_limits<double>::infinity()));
            if (i + 1 < sites.size()) inputs.push_back(sites[i] + (sites[i + 1] - sites[i]) / 3);
        }
        std::uniform_real_distribution<double> within(0.0, 1.0);
        for (int i = 0; i < 2000; ++i) inputs.push_back(sites.front() + (sites.back() - sites.front()) * within(random));
        for (const double a : inputs) {
            // The last site at or below a; pinned to an end outside.
            std::size_t lower = 0, upper = 0;
            double fraction = 0.0;
            // NaN fails both comparisons and keeps index 0 with fraction 0, the same as an input
            // below the first site.
            if (a >= sites.back()) {
                lower = upper = sites.size() - 1;
            } else if (a >= sites.front()) {
                // upper_bound finds the first site above a, so one before it is the last at or
                // below. Among repeated sites this is the last copy: in -5, -5, -1, 3, 3, 3, 8 the
                // input 3 gives index 5.
                lower = std::size_t(std::upper_bound(sites.begin(), sites.end(), a) - sites.begin()) - 1;
                upper = lower + 1;
                fraction = sites[upper] == sites[lower] ? 0.0 : (a - sites[lower]) / (sites[upper] - sites[lower]);
            }
            SiteAxis::Lookup found;
            axis.lookup(a, found);
            EXPECT_EQ(found.lowerIndex, lower) << a;
            EXPECT_EQ(found.upperIndex, upper) << a;
            // Compared without a tolerance, so the axis has to arrive at the very same double as
            // the formula above.
            EXPECT_EQ(found.fraction, fraction) << a;
            EXPECT_EQ(found.lowerSite, sites[lower]) << a;
            EXPECT_EQ(found.upperSite, sites[upper]) << a;
            // position() is asked only of an axis that reports itself indexed, and must then agree
            // with lookup().
            if (axis.indexed()) {
                std::size_t index = 99;
                double share = -1;
                axis.position(a, index, share);
                EXPECT_EQ(index, lower) << a;
                EXPECT_EQ(share, fraction) << a;
            }
        }
    }
}

// The order shows in cases with more than one fault. The first three have an empty X channel name
// and still report the axes, and the first, with both axes zigzag, reports X.
TEST_F(LogMapAccumulatorTest, InitialiseChecksInOrder) {
    open({{"X", {1, 2}}, {"Y", {1, 2}}, {"Value", {1, 2}}});
    struct Case {
        std::vector<double> x, y;
        const char* xChannel;
        const char* valueChannel;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{0, 1, 0}, {0, 1, 0}, "", "", "X axis is not monotonic"},
        {{0, 1}, {0, 1, 0}, "", "", "Y axis is not monotonic"},
        {{}, {0, 1}, "", "", "No sites defined"},
        {{0, 1}, {0, 1}, "Missing", "", "Invalid X channel"},
        {{0, 1}, {0, 1}, "X", "Missing", "Invalid Value channel"},
    };
    for (const Case& c : cases) {
        LogMapBuilderOptions o = xyValue();
        o.xChannel = c.xChannel;
        o.valueChannel = c.valueChannel;
        LogMapAccumulator acc;
        acc.configure(o, *file);
        acc.setSites(c.x, c.y);
        try {
            acc.initialise();
            // Reached only if initialise() did not throw.
            ADD_FAILURE() << c.message;
        } catch (const vorn::Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(LogMapAccumulatorTest, SamplesSpreadBilinearlyByTheirDuration) {
    // Value 10 for 1 s at (5, 0), value 30 for 1 s at (0, 0); the last
    // sample has no following sample and weighs nothing.
    open({{"X", {5, 0, 0}}, {"Y", {0, 0, 0}}, {"Value", {10, 30, 99}}});
    // Weights are in milliseconds. The input 5 lies halfway between the X sites, so its 1000 ms
    // split into 500 for each of the first two cells; Y is on its first site, so the other row
    // gets nothing.
    LogMapAccumulator acc;
    acc.configure(xyValue(), *file);
    acc.setSites({0, 10}, {0, 10});
    acc.processAll();
    ASSERT_EQ(acc.cellMeans().size(), 4u);
    // Cell (0, 0) takes half of the first second and all of the second.
    EXPECT_NEAR(acc.cellWeights()[0], 1500.0, 1e-9);
    // That is 35,000 / 1500, or about 23.3.
    EXPECT_NEAR(acc.cellMeans()[0], (500 * 10 + 1000 * 30) / 1500.0, 1e-9);
    EXPECT_NEAR(acc.cellWeights()[1], 500.0, 1e-9);
    EXPECT_NEAR(acc.cellMeans()[1], 10.0, 1e-9);
    EXPECT_EQ(acc.cellWeights()[2], 0.0);
    EXPECT_EQ(acc.cellWeights()[3], 0.0);

    // A window of 800 ms: one second alone overflows it and sets the mean.
    LogMapBuilderOptions windowed = xyValue();
    // Cell 0 first receives 500 ms of value 10, then 1000 ms of value 30. The second share alone
    // exceeds 800, so the weight stays at 800 and nothing of the 10 remains in the mean.
    windowed.windowSize = 800;
    LogMapAccumulator w;
    w.configure(windowed, *file);
    w.setSites({0, 10}, {0, 10});
    w.processAll();
    EXPECT_DOUBLE_EQ(w.cellWeights()[0], 800.0);
    EXPECT_DOUBLE_EQ(w.cellMeans()[0], 30.0);

    // Falling sites hold nothing between their first and last.
    LogMapAccumulator falling;
    falling.configure(xyValue(), *file);
    // Falling sites are accepted as monotonic, and SiteAxis can look them up, but the accumulator
    // still adds no weight to a cell.
    falling.setSites({10, 0}, {0, 10});
    falling.processAll();
    for (double weight : falling.cellWeights()) EXPECT_EQ(weight, 0.0);
}

TEST_F(LogMapAccumulatorTest, RejectionByRangeLatencyAndFilters) {
    // Filter F is out of range (above 5) at 3 s only.
    open({{"X", std::vector<double>(8, 1)},
          {"Y", std::vector<double>(8, 1)},
          {"Value", {0, 1, 2, 3, 4, 50, 6, 7}},
          {"F", {0, 0, 0, 9, 0, 0, 0, 0}}});
    // Gives one character for each sample, with 'r' for a rejected one. Each call uses a new
    // accumulator, so no state carries over between option sets.
    auto rejected = [&](const LogMapBuilderOptions& o) {
        LogMapAccumulator acc;
        acc.configure(o, *file);
        acc.setSites({0, 10}, {0, 10});
        // Stepping with nextSample() comes after an explicit initialise(), whereas processAll()
        // above was called without one.
        acc.initialise();
        std::string out;
        LogMapSample s;
        while (acc.nextSample(s)) out += s.rejected ? 'r' : '.';
        return out;
    };
    LogMapBuilderOptions o = xyValue();
    EXPECT_EQ(rejected(o), "........");
    // Only the 50 at 5 s is outside. The first sample equals the minimum of 0 and is kept.
    o.valueMinimum = 0;
    o.valueMaximum = 10;
    EXPECT_EQ(rejected(o), ".....r..");
    o.valueMaximum = 0;  // equal bounds: no range test
    // A latency of 2000 ms moves the samples at 0 and 1 s to -2 and -1 s. The one at 2 s lands on
    // 0 and is kept.
    o.valueLatency = 2000;
    EXPECT_EQ(rejected(o), "rr......");  // negative corrected times

    LogMapBuilderOptions f = xyValue();
    // The filter is put in the third entry with the two before it empty, so entries without a
    // channel must be passed over.
    f.filters[2] = {vorn::String("F"), -1, 5, 0};
    EXPECT_EQ(rejected(f), "...r....");
    // The hold covers the sample at 4 s but no longer the one at 5 s, exactly 2 s after the
    // reading.
    f.filters[2].hold = 2000;  // 2 s after the reading at 3 s
    EXPECT_EQ(rejected(f), "...rr...");
    f.filters[0] = {vorn::String("Missing"), 0, 1, 0};  // takes no slot
    LogMapAccumulator acc;
    acc.configure(f, *file);
    // Counted right after configure(), which has already dropped the filter whose channel the log
    // does not have.
    EXPECT_EQ(acc.filterCount(), 1u);
}
}  // namespace yev
