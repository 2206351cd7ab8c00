// The comms-error throttle on a clock the test moves: which errors of a
// sequence are reported, and the count the throttle is left with.

#include "app/base/session/CommsErrorThrottle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Step {
    uint64_t at;  // ms on the throttle's clock
    bool reported;
    uint32_t count;  // after the error
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

class CommsErrorThrottleTest : public ::testing::TestWithParam<Sequence> {};

TEST_P(CommsErrorThrottleTest, ReportsWhatTheSequenceAllows) {
    uint64_t clock = 0;
    CommsErrorThrottle throttle([&] { return clock; });
    int index = 0;
    for (const Step& step : GetParam().steps) {
        clock = step.at;
        SCOPED_TRACE("error " + std::to_string(index++) + " at " + std::to_string(step.at) + " ms");
        EXPECT_EQ(throttle.admit(), step.reported);
        EXPECT_EQ(throttle.count(), step.count);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CommsErrorThrottleTest,
    ::testing::Values(
        // A burst: four reported, then silence; the first error after a
        // second of silence is swallowed too and reopens the throttle.
        Sequence{"Burst",
                 {{10000, true, 1},
                  {10100, true, 2},
                  {10200, true, 3},
                  {10300, true, 4},
                  {10400, false, 5},
                  {10500, false, 5},
                  {12000, false, 0},
                  {12100, true, 1}}},
        // The silence runs from the error that closed the throttle, not from
        // the latest one: errors within the second keep nothing open longer.
        Sequence{"SilenceFromTheClosingError",
                 {{0, true, 1},
                  {10, true, 2},
                  {20, true, 3},
                  {30, true, 4},
                  {40, false, 5},
                  {1040, false, 5},
                  {1041, false, 0},
                  {1042, true, 1}}},
        // A gap of 250 ms or more in a burst sets the count back to 0 but is
        // still reported; the next error starts a new burst.
        Sequence{"GapResets",
                 {{1000, true, 1},
                  {1249, true, 2},
                  {1499, true, 0},
                  {1500, true, 1},
                  {1600, true, 2},
                  {1700, true, 3},
                  {1950, true, 0},
                  {1960, true, 1}}},
        // Errors always far apart are all reported.
        Sequence{"SparseErrors",
                 {{0, true, 1}, {300, true, 0}, {600, true, 1}, {900, true, 0}, {1200, true, 1}, {1500, true, 0}}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

TEST(CommsErrorThrottleClock, RunsOnTheMonotonicClockByDefault) {
    CommsErrorThrottle throttle;
    EXPECT_TRUE(throttle.admit());
    EXPECT_GT(throttle.lastErrorTime(), 0u) << "a time from the system's tick, not the epoch";
}

}  // namespace
