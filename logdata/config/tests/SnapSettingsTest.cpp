/*
 * The tests check how SnapSettings picks a step for time and distance and then rounds a position
 * to it. An unusable step falls back to a default, and disabled settings hand back their input.
 */
#include "logdata/config/SnapSettings.h"

#include <gtest/gtest.h>

#include <limits>

using yev::SnapSettings;

TEST(SnapSettingsTest, StepsFollowTheModeAndDivisor) {
    SnapSettings defaults;
    EXPECT_EQ(defaults.timeStep(1000, 250), 250);
    EXPECT_DOUBLE_EQ(defaults.distanceStep(0.37), 0.001);

    // The last value divides the step: 4000 / 4 = 1000. When the quotient is 0 or negative, the
    // fallback is used instead.
    SnapSettings divided{true, 0, 4};
    EXPECT_EQ(divided.timeStep(1000, 250), 250);
    EXPECT_EQ(divided.timeStep(2, 250), 250);  // 2 / 4 is 0
    EXPECT_EQ(divided.timeStep(4000, 250), 1000);
    EXPECT_DOUBLE_EQ(divided.distanceStep(2.0), 0.5);
    EXPECT_DOUBLE_EQ(divided.distanceStep(-2.0), 0.001);

    // A divisor of 0 means the step is taken whole, not divided by zero.
    SnapSettings undivided{true, 0, 0};
    EXPECT_EQ(undivided.timeStep(1000, 250), 1000);
    EXPECT_DOUBLE_EQ(undivided.distanceStep(0.37), 0.37);
}

TEST(SnapSettingsTest, PositionsRoundToTheStep) {
    SnapSettings snap;
    struct Case {
        int64_t time, step, snapped;
    };
    // Half a step rounds up, so 1250 gives 1500. A step of 0 leaves the time alone, and so does
    // the largest int64_t, where adding half a step would overflow.
    for (const Case& c : {Case{1249, 500, 1000}, Case{1250, 500, 1500}, Case{-1300, 500, -1000}, Case{0, 500, 0},
                          Case{7, 0, 7}, Case{std::numeric_limits<int64_t>::max(), 500, std::numeric_limits<int64_t>::max()}})
        EXPECT_EQ(snap.snapTime(c.time, c.step), c.snapped) << c.time << "/" << c.step;
    EXPECT_DOUBLE_EQ(snap.snapDistance(1.25, 0.5), 1.5);
    EXPECT_DOUBLE_EQ(snap.snapDistance(1.2, 0.5), 1.0);
}

TEST(SnapSettingsTest, DisabledSettingsChangeNothing) {
    SnapSettings off{false, 0, 4};
    EXPECT_FALSE(off.isEnabled());
    EXPECT_EQ(off.timeStep(1000, 250), 1000);
    EXPECT_DOUBLE_EQ(off.distanceStep(0.37), 0.37);
    EXPECT_EQ(off.snapTime(1249, 500), 1249);
    EXPECT_DOUBLE_EQ(off.snapDistance(1.25, 0.5), 1.25);
}
