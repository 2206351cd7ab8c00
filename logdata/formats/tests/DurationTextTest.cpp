/*
 * Checks how a signed nanosecond count splits into a sign, days and clock fields, and how those
 * fields become text with a chosen number of decimals. Two tables pair inputs with expected
 * results and print the input on a mismatch.
 */
#include "logdata/formats/DurationText.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using yev::DurationParts;

TEST(DurationTextTest, BreaksMagnitudeIntoClockFields) {
    struct Case {
        int64_t ns;
        bool negative;
        // The fields hold the magnitude and the sign sits apart: -3723500000000 ns is 3723.5 s
        // below zero, giving 1 h, 2 min, 3 s and 500000000 ns, all positive.
        int32_t days, hours, minutes, seconds, nanoseconds;
    } cases[] = {
        {0, false, 0, 0, 0, 0, 0},
        {90061000000001, false, 1, 1, 1, 1, 1},
        {-3723500000000, true, 0, 1, 2, 3, 500000000},
        {86399999999999, false, 0, 23, 59, 59, 999999999},
        // The most negative count has no positive twin in 64 bits.
        {std::numeric_limits<int64_t>::min(), true, 106751, 23, 47, 16, 854775808},
    };
    for (const Case& c : cases) {
        const DurationParts p(c.ns);
        EXPECT_EQ(p.negative, c.negative) << c.ns;
        EXPECT_EQ(p.days, c.days) << c.ns;
        EXPECT_EQ(p.hours, c.hours) << c.ns;
        EXPECT_EQ(p.minutes, c.minutes) << c.ns;
        EXPECT_EQ(p.seconds, c.seconds) << c.ns;
        EXPECT_EQ(p.nanoseconds, c.nanoseconds) << c.ns;
    }
    // Assigning a positive count must also clear the sign left by -5.
    DurationParts reused(-5);
    reused.assign(1999999);
    EXPECT_FALSE(reused.negative);
    EXPECT_EQ(reused.milliseconds(), 1);  // cut, not rounded
}

TEST(DurationTextTest, ClockTexts) {
    struct Case {
        int64_t ns;
        int decimals;
        const char* text;
    } cases[] = {
        {0, 3, "00:00.000"},
        {0, 0, "00:00"},
        {3723500000000, 1, "1:02:03.5"},  // hours without a leading zero
        {90061000000000, 0, "1d1:01:01"},
        {86400000000000, 0, "1d0:00:00"},  // days force the hours
        {-1500000000, 2, "-00:01.50"},
        {59999999999, 0, "00:59"},  // cut, not rounded
        {59999999999, 3, "00:59.999"},
        {59999999999, 9, "00:59.999999999"},
        {1000000001, 9, "00:01.000000001"},
        {1000000001, 8, "00:01.00000000"},
        {1000000001, 11, "00:01.00000000100"},
        {-1, 1, "-00:00.0"},  // the sign stays even when the digits are all zero
    };
    // Nine decimals show every nanosecond of 1000000001; eight drop the final 1, and eleven pad
    // with two zeros.
    for (const Case& c : cases) EXPECT_EQ(DurationParts(c.ns).text(c.decimals), c.text) << c.ns << "/" << c.decimals;
}

TEST(DurationTextTest, DecimalsMustFitEightBits) {
    const DurationParts p(1234567890);
    const vorn::String wide = p.text(255);
    EXPECT_EQ(wide.length(), 6 + 255);  // "00:01." and the fraction
    // Out-of-range counts must throw; wrapped into eight bits, 256 would pass as 0 and -1 as 255.
    EXPECT_THROW(p.text(256), vorn::narrow_cast_error);
    EXPECT_THROW(p.text(-1), vorn::narrow_cast_error);
}

}  // namespace
