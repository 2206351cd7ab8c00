/*
 * Drives PrecisionClock with a counter whose readings are set by hand, then once with the system's
 * own. Elapsed time is the difference between stored samples, so a changed counter shows only
 * after update(). The reported frequency selects microseconds or the coarser millisecond tick.
 */
#include "framework/services/threads/Timer.h"

#include <gtest/gtest.h>

#include <thread>

namespace vorn {
namespace {

class FakeCounter : public TickSource {
public:
    explicit FakeCounter(uint64_t frequency) : frequency(frequency) {}
    uint32_t milliseconds() const override { return tick; }
    uint64_t microseconds() const override { return micros; }
    uint64_t counterFrequency() const override { return frequency; }
    LocalTimeOfDay localTime() const override { return {}; }
    uint64_t frequency;
    uint32_t tick = 0;
    uint64_t micros = 0;
};

TEST(PrecisionClock, ReadsTheSamplesOfTheLastUpdate) {
    FakeCounter counter(1000000000);
    counter.micros = 5000000;
    PrecisionClock clock(counter);
    EXPECT_FALSE(clock.usesTickCount());
    counter.micros += 1234;
    EXPECT_EQ(clock.elapsedMicros(), 0u);  // no update yet
    clock.update();
    EXPECT_EQ(clock.elapsedMicros(), 1234u);
    EXPECT_DOUBLE_EQ(clock.elapsedMillis(), 1.234);
    counter.micros += 1000;
    EXPECT_EQ(clock.elapsedMicros(), 1234u);
    // The new base is the current 5002234, so an update with no further movement gives 0.
    clock.restart();
    clock.update();
    EXPECT_EQ(clock.elapsedMicros(), 0u);
}

TEST(PrecisionClock, SlowCountersFallBackToWholeMilliseconds) {
    // This frequency is low enough to select the millisecond tick; 1048 - 1000 then gives 48 ms,
    // reported as 48000.
    FakeCounter counter(999999);
    counter.tick = 1000;
    PrecisionClock clock(counter);
    EXPECT_TRUE(clock.usesTickCount());
    counter.tick = 1048;
    counter.micros = 123456789;  // not read
    clock.update();
    EXPECT_EQ(clock.elapsedMicros(), 48u * 1000);
    EXPECT_EQ(clock.elapsedMicros() % 1000, 0u);
    EXPECT_DOUBLE_EQ(clock.elapsedMillis(), 48.0);
}

TEST(PrecisionClock, SystemCounterIsFineAndMonotonic) {
    PrecisionClock clock;
    EXPECT_FALSE(clock.usesTickCount());
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    clock.update();
    EXPECT_GE(clock.elapsedMicros(), 3000u);
    // A reading in nanoseconds would be at least 3000000 after this sleep and fail here.
    EXPECT_LT(clock.elapsedMicros(), 3000000u);
}

}  // namespace
}  // namespace vorn
