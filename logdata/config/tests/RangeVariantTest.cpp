#include "logdata/config/RangeVariant.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace yev;

TEST(RangeVariantTest, VariantsCompareByKindAndEnds) {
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
    EXPECT_EQ(correlated.flags, RangeCorrelated::kHasTime | RangeCorrelated::kHasDistance);
    EXPECT_THROW(correlated.add(RangeVariant()), std::domain_error);

    RangeCorrelated same = correlated;
    same.flags = 0;
    EXPECT_FALSE(correlated.differsFrom(same));
    same.distance.end = 251;
    EXPECT_TRUE(correlated.differsFrom(same));
}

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
    EXPECT_EQ(rangeInMode(RangeVariant(DistanceRange{7, 8}), done, 0), RangeVariant(done.time));
    EXPECT_THROW(rangeInMode(byTime, done, 2), std::domain_error);
}
