/*
 * Checks the value types that let a log be handled by time or by distance. RangeVariant holds a
 * time range, a distance range or nothing; AxisValue is one point of either kind, and LogCursor is
 * a position of one kind at a time. RangeCorrelated keeps a range of each kind side by side so
 * that rangeInMode() can answer in the mode a plot asks for. Much of what is tested is the border
 * between the kinds, where some operations throw and others give a plain answer.
 */
#include "logdata/config/RangeVariant.h"

#include <boost/variant/get.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <variant>

using namespace yev;

TEST(RangeVariantTest, VariantsCompareByKindAndEnds) {
    // The ends are given in the wrong order on purpose: the constructor sorts them.
    const RangeVariant time(TimeRange(TimeValue(5), TimeValue(1)));
    ASSERT_NE(time.time(), nullptr);
    EXPECT_EQ(time.time()->start, TimeValue(1));  // the smaller end first
    EXPECT_EQ(time.kind(), 0);
    const RangeVariant distance(DistanceRange{1, 5});
    EXPECT_EQ(distance.kind(), 1);
    EXPECT_TRUE(RangeVariant().isEmpty());
    EXPECT_EQ(time, RangeVariant(TimeRange(TimeValue(1), TimeValue(5))));
    EXPECT_FALSE(time == distance);
    EXPECT_FALSE(time == RangeVariant(TimeRange(TimeValue(1), TimeValue(6))));
    EXPECT_EQ(RangeVariant(), RangeVariant());
}

TEST(RangeVariantTest, CorrelatedRangesTakeBothModes) {
    RangeCorrelated correlated;
    correlated.add(RangeVariant(TimeRange(TimeValue(10), TimeValue(20))));
    correlated.add(RangeVariant(DistanceRange{100, 250}));
    // add() files the range under its own kind and sets that kind's flag. A range that holds
    // nothing has no kind to go under and is refused.
    EXPECT_EQ(correlated.flags, RangeCorrelated::kHasTime | RangeCorrelated::kHasDistance);
    EXPECT_THROW(correlated.add(RangeVariant()), std::domain_error);

    RangeCorrelated same = correlated;
    // The flags are cleared to show that differsFrom() compares the two ranges and not which of
    // them have been filled in.
    same.flags = 0;
    EXPECT_FALSE(correlated.differsFrom(same));
    same.distance.end = 251;
    EXPECT_TRUE(correlated.differsFrom(same));
}

// Mode 0 asks for time and mode 1 for distance, the same numbers that kind() gives. A range
// already of that kind comes back as it is, without a look at the correlated ranges; one of the
// other kind is replaced by the correlated range.
TEST(RangeVariantTest, RangesInEachPlotMode) {
    const RangeVariant byTime(TimeRange(TimeValue(10), TimeValue(20)));
    RangeCorrelated pending;
    // Before the conversion has come back the other mode reads zeros.
    EXPECT_EQ(rangeInMode(byTime, pending, 1), RangeVariant(DistanceRange{0, 0}));
    EXPECT_EQ(rangeInMode(byTime, pending, 0), byTime);
    RangeCorrelated done;
    done.add(byTime);
    done.add(RangeVariant(DistanceRange{3, 4}));
    EXPECT_EQ(rangeInMode(byTime, done, 1), RangeVariant(DistanceRange{3, 4}));
    // The result is the stored 10 to 20 ns whatever the distance range passed in: nothing is
    // converted here.
    EXPECT_EQ(rangeInMode(RangeVariant(DistanceRange{7, 8}), done, 0), RangeVariant(done.time));
    EXPECT_THROW(rangeInMode(byTime, done, 2), std::domain_error);
}

namespace {

// Makes a time value from nanoseconds. A plain double given to AxisValue makes a distance, so the
// tests choose the kind by which of the two they write.
AxisValue ns(int64_t n) { return AxisValue(TimeValue(n)); }

}  // namespace

// Adding or subtracting across kinds throws, but ordering does not: it compares the kind first,
// which keeps mixed values sortable.
TEST(RangeVariantTest, AxisValuesCombineWithinTheirKindOnly) {
    EXPECT_EQ((ns(5) + ns(-7)).time(), TimeValue(-2));
    EXPECT_DOUBLE_EQ((AxisValue(2.5) - AxisValue(1.0)).distance(), 1.5);
    EXPECT_THROW(ns(1) + AxisValue(1.0), std::bad_variant_access);
    EXPECT_THROW(AxisValue(1.0) - ns(1), std::bad_variant_access);
    // Every time orders before every distance, whatever the values.
    EXPECT_TRUE(ns(1000000000) < AxisValue(-1e9));
    EXPECT_FALSE(AxisValue(-1e9) < ns(0));
    EXPECT_TRUE(ns(-3) < ns(2));
    EXPECT_TRUE(AxisValue(0.25) < AxisValue(0.5));
}

TEST(RangeVariantTest, RangesFromTwoValuesAndTheirBounds) {
    const RangeVariant time(ns(5), ns(2));
    EXPECT_EQ(time, RangeVariant(TimeRange(TimeValue(2), TimeValue(5))));
    EXPECT_EQ(time.start().time(), TimeValue(2));
    EXPECT_EQ(time.span().time(), TimeValue(3));
    // Seconds are derived from nanoseconds for a time range: 1500000000 gives 1.5, and the span to
    // 4000000000 gives 2.5. A distance range returns its own unit unchanged, so 3 and -1 give a
    // span of 4.
    EXPECT_DOUBLE_EQ(RangeVariant(ns(1500000000), ns(4000000000)).startSeconds(), 1.5);
    EXPECT_DOUBLE_EQ(RangeVariant(ns(1500000000), ns(4000000000)).spanSeconds(), 2.5);
    EXPECT_DOUBLE_EQ(RangeVariant(AxisValue(3.0), AxisValue(-1.0)).spanSeconds(), 4.0);
    try {
        RangeVariant(ns(1), AxisValue(2.0));
        // Reached just when the constructor did not throw. FAIL() records the failure and returns,
        // so the handler below cannot hide it.
        FAIL() << "mixed kinds accepted";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "RangeVariant incompatible types");
    }
    // A NaN never swaps the two ends.
    const DistanceRange withNan(std::nan(""), 1.0);
    EXPECT_TRUE(std::isnan(withNan.start));
    EXPECT_EQ(withNan.end, 1.0);
}

TEST(RangeVariantTest, InterpolationTruncatesTimesAndDoesNotClamp) {
    const RangeVariant time(ns(0), ns(3));
    const RangeVariant distance(AxisValue(0.0), AxisValue(3.0));
    // Half of 0 to 3 ns is 1.5 and is cut to 1. At -0.5 the result is cut towards zero, from -1.5
    // to -1 and not down to -2. Fractions outside 0 to 1 carry on past the ends, so 2.0 gives 6.
    EXPECT_EQ(time.lerp(0.5).time(), TimeValue(1));
    EXPECT_EQ(time.lerp(-0.5).time(), TimeValue(-1));
    EXPECT_EQ(time.lerp(2.0).time(), TimeValue(6));
    EXPECT_DOUBLE_EQ(distance.lerp(0.5).distance(), 1.5);
    EXPECT_DOUBLE_EQ(time.invLerp(ns(6)), 2.0);
    EXPECT_DOUBLE_EQ(distance.invLerp(AxisValue(-1.5)), -0.5);
    // A range of zero length has no width to divide by, so the answer is 0 for whatever value is
    // asked.
    EXPECT_EQ(RangeVariant(ns(4), ns(4)).invLerp(ns(100)), 0.0);
    EXPECT_EQ(RangeVariant(AxisValue(2.0), AxisValue(2.0)).invLerp(AxisValue(7.0)), 0.0);
    try {
        time.invLerp(AxisValue(1.0));
        FAIL() << "mixed kinds accepted";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "RangeVariant::invLerp: incompatible types");
    }
    EXPECT_THROW(RangeVariant().lerp(0.5), std::domain_error);
}

TEST(RangeVariantTest, IntersectionsAndSwap) {
    struct Case {
        RangeVariant a, b, expected;
    };
    // The result runs from the later start to the earlier end. When the ranges do not meet, that
    // end would lie before the start, so it is raised to it: 0 to 1 and 5 to 6 give 5 to 5. Ranges
    // of different kinds give a default time range and do not throw.
    const Case cases[] = {
        {RangeVariant(ns(0), ns(10)), RangeVariant(ns(4), ns(20)), RangeVariant(ns(4), ns(10))},
        {RangeVariant(ns(0), ns(1)), RangeVariant(ns(5), ns(6)), RangeVariant(ns(5), ns(5))},
        {RangeVariant(AxisValue(0.0), AxisValue(1.0)), RangeVariant(AxisValue(5.0), AxisValue(6.0)),
         RangeVariant(AxisValue(5.0), AxisValue(5.0))},
        {RangeVariant(ns(7), ns(9)), RangeVariant(AxisValue(7.0), AxisValue(9.0)), RangeVariant(TimeRange())},
    };
    for (const Case& c : cases) EXPECT_EQ(intersect(c.a, c.b), c.expected);

    // The two hold different kinds, so the swap has to exchange the kind along with the ends.
    RangeVariant a(ns(1), ns(2)), b(AxisValue(3.0), AxisValue(4.0));
    swap(a, b);
    EXPECT_EQ(a, RangeVariant(DistanceRange(3.0, 4.0)));
    EXPECT_EQ(b, RangeVariant(TimeRange(TimeValue(1), TimeValue(2))));
}

// Both ends belong to a range, so 10 to 20 overlaps 20 to 30 but not 21 to 30. Different kinds do
// not overlap even with equal numbers, and neither does a range that holds nothing.
TEST(RangeVariantTest, OverlapsNeedTheSameKindAndShareAPoint) {
    struct Case {
        RangeVariant a, b;
        bool overlap;
    };
    const RangeVariant time(ns(10), ns(20)), distance(AxisValue(10.0), AxisValue(20.0));
    const Case cases[] = {
        {time, RangeVariant(ns(15), ns(30)), true},
        {time, RangeVariant(ns(20), ns(30)), true},   // touching ends
        {time, RangeVariant(ns(0), ns(10)), true},
        {time, RangeVariant(ns(21), ns(30)), false},
        {time, RangeVariant(ns(0), ns(9)), false},
        {time, RangeVariant(ns(12), ns(13)), true},   // inside
        {distance, RangeVariant(AxisValue(20.0), AxisValue(25.0)), true},
        {distance, RangeVariant(AxisValue(20.5), AxisValue(25.0)), false},
        {time, distance, false},
        {distance, time, false},
        {time, RangeVariant(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rangesOverlap(c.a, c.b), c.overlap);
        // The answer must not depend on the order of the operands, so each pair is also asked the
        // other way round.
        EXPECT_EQ(rangesOverlap(c.b, c.a), c.overlap);
    }
}

TEST(RangeVariantTest, CursorsHoldOneKindAtATime) {
    LogCursor c(ns(42));
    EXPECT_TRUE(c.timeBased);
    EXPECT_TRUE(c.hasTime);
    // Setting a distance drops the time: its flag is cleared and its value goes back to 0, so no
    // stale time can be read later.
    c.setDistance(12.5);
    EXPECT_FALSE(c.timeBased);
    EXPECT_FALSE(c.hasTime);
    EXPECT_TRUE(c.hasDistance);
    EXPECT_EQ(c.time, TimeValue(0));
    EXPECT_EQ(c.toAxisValue(), AxisValue(12.5));

    LogCursor nanA, nanB;
    nanA.setDistance(std::nan(""));
    nanB.setDistance(std::nan(""));
    EXPECT_FALSE(nanA == nanB);
    // Equality goes by the value alone, with no shortcut for comparing a cursor with itself, so a
    // NaN cursor is unequal even to itself.
    EXPECT_FALSE(nanA == nanA);

    // The left operand's kind decides.
    const LogCursor t1(ns(10)), t2(ns(3)), d(AxisValue(2.0));
    EXPECT_EQ((t1 + t2).time, TimeValue(13));
    EXPECT_EQ((-t1).time, TimeValue(-10));
    EXPECT_DOUBLE_EQ((d + LogCursor(AxisValue(0.5))).distance, 2.5);
    EXPECT_TRUE(t2 < t1);
    EXPECT_TRUE(t1 > t2);
    EXPECT_FALSE(d > d);
    EXPECT_EQ(LogCursor(ns(5)), LogCursor(ns(5)));
}

// By-value access has no null to return, so asking for a kind that is not held throws, and so does
// asking a range that holds nothing. The casts to void discard results that are not wanted.
TEST(RangeVariantTest, ByValueAccessThrowsBadGetForTheOtherKindOrNothing) {
    const RangeVariant time(TimeRange(TimeValue(10), TimeValue(20)));
    const RangeVariant distance(DistanceRange(3.5, 7.0));
    EXPECT_EQ(time.timeRange(), TimeRange(TimeValue(10), TimeValue(20)));
    EXPECT_EQ(distance.distanceRange(), DistanceRange(3.5, 7.0));
    EXPECT_THROW(static_cast<void>(time.distanceRange()), boost::bad_get);
    EXPECT_THROW(static_cast<void>(distance.timeRange()), boost::bad_get);
    EXPECT_THROW(static_cast<void>(RangeVariant().timeRange()), boost::bad_get);
    EXPECT_THROW(static_cast<void>(RangeVariant().distanceRange()), boost::bad_get);
}

TEST(RangeVariantTest, ASpanIsEmptyWhenItsStartIsNotBeforeItsEnd) {
    // The fields are set one by one because the constructor with two ends would sort them and the
    // backwards range would be lost.
    DistanceRange backwards;
    backwards.start = 5.0;
    backwards.end = 1.0;
    TimeRange negativeBackwards;
    negativeBackwards.start = TimeValue(-1);
    negativeBackwards.end = TimeValue(-2);
    struct Case {
        const char* name;
        RangeVariant range;
        bool emptySpan;
    };
    // The comparison is signed and exact: -5 to -1 is a real span, -1 to -2 is empty, and a
    // distance as small as 1e-12 still counts.
    const Case cases[] = {
        {"nothing held", RangeVariant(), true},
        {"time, zero length", RangeVariant(TimeRange(TimeValue(7), TimeValue(7))), true},
        {"time, one nanosecond", RangeVariant(TimeRange(TimeValue(7), TimeValue(8))), false},
        {"time, negative start", RangeVariant(TimeRange(TimeValue(-5), TimeValue(-1))), false},
        {"time, start after end below zero", RangeVariant(negativeBackwards), true},
        {"distance, zero length", RangeVariant(DistanceRange(2.0, 2.0)), true},
        {"distance, start after end", RangeVariant(backwards), true},
        {"distance, tiny span", RangeVariant(DistanceRange(0.0, 1e-12)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.range.isEmptySpan(), c.emptySpan);
    }
    // A zero-length range still holds a position: its operations answer.
    const RangeVariant point(TimeRange(TimeValue(7), TimeValue(7)));
    EXPECT_FALSE(point.isEmpty());
    EXPECT_EQ(point.start(), AxisValue(TimeValue(7)));
    EXPECT_EQ(point.spanSeconds(), 0.0);
}
