/*
 * Checks the small numeric and text helpers used by workers: a seeded random sequence and shuffle,
 * range widening, a set of merged intervals, a block cache over min/max entries, and yes/no
 * parsing. The interval set trades precision for size by raising its tolerance when it grows past
 * its maximum. The cache maps sample positions to entries and calls its loader only when the
 * wanted entry is not in the current block.
 */
#include "logdata/logger/WorkerHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using vorn::String;
using namespace yev;

TEST(WorkerHelpersTest, RandomSequenceIsReproducibleAndShufflesAPermutation) {
    RandomSequence a(3);
    RandomSequence b(3);
    for (int i = 0; i < 100; ++i) {
        const uint32_t v = a.next();
        EXPECT_EQ(v, b.next());
        EXPECT_LE(v, 0x7FFFFFFFu);
    }
    // The hash of 0 is the constant term alone.
    EXPECT_EQ(RandomSequence::hash(0), 1376312589u);

    std::vector<uint32_t> values(50);
    std::iota(values.begin(), values.end(), 0u);
    RandomSequence s1(9), s2(9);
    std::vector<uint32_t> first = values, second = values;
    shuffle(first, s1);
    shuffle(second, s2);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, values);
    // Sorting brings back the original values, so the shuffle neither lost nor repeated one.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, values);
    // This value has no seed to repeat it from, so only its range can be checked.
    EXPECT_LT(oneOffRandom(), 100000u);
}

TEST(WorkerHelpersTest, WidenRange) {
    struct Case {
        double min, max, wantMin, wantMax;
    };
    // An empty range grows by 1 on each side but stops at zero instead of crossing it: 0.5 becomes
    // 0 to 1.5, and -0.5 becomes -1.5 to 0. The reversed range 7, 2 comes back in order as 3 to 6.
    for (const Case& c : {Case{5, 5, 4, 6}, Case{0, 0, 0, 1}, Case{-0.5, -0.5, -1.5, 0}, Case{2, 3, 2, 3},
                          Case{-3, -3, -4, -2}, Case{0.5, 0.5, 0, 1.5}, Case{7, 2, 3, 6}}) {
        double lo = c.min, hi = c.max;
        widenRange(lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.wantMin) << c.min;
        EXPECT_DOUBLE_EQ(hi, c.wantMax) << c.min;
    }
}

TEST(WorkerHelpersTest, IntervalSetMergesWithinTheTolerance) {
    IntervalSet set(1.0, 8);
    // 1 and 2 lie exactly one tolerance apart and still merge, so the limit is inclusive.
    for (double x : {1.0, 2.0, 10.0}) set.add(x);
    EXPECT_EQ(set.intervals(), (std::vector<IntervalSet::Interval>{{1, 2}, {10, 10}}));
    for (const auto& [x, inside] : std::vector<std::pair<double, bool>>{{1, true}, {1.5, true}, {2, true},
                                                                       {5, false}, {10, true}, {0.9, false}})
        EXPECT_EQ(set.contains(x), inside) << x;
    set.add(9.5);  // joins the interval after it
    set.add(4.0);  // a new one between
    EXPECT_EQ(set.intervals(), (std::vector<IntervalSet::Interval>{{1, 2}, {4, 4}, {9.5, 10}}));
    // Only the single point at 4 goes; 9.5 to 10 is exactly 0.5 wide and stays.
    set.dropNarrowerThan(0.5);
    EXPECT_EQ(set.intervals(), (std::vector<IntervalSet::Interval>{{1, 2}, {9.5, 10}}));
    set.dropNarrowerThan(100);  // wider than every interval: nothing goes
    EXPECT_EQ(set.intervals().size(), 2u);
}

TEST(WorkerHelpersTest, IntervalSetPastItsMaximumRaisesTheTolerance) {
    IntervalSet set(0.1, 3);
    // Four separate points exceed the maximum of 3. The closest pair, 20 and 25, can merge only
    // once the tolerance reaches 5. Merging widens intervals, so every added point is still
    // contained.
    for (double x : {0.0, 10.0, 20.0, 25.0}) set.add(x);
    EXPECT_LE(set.intervals().size(), 3u);
    EXPECT_GE(set.tolerance(), 5.0);
    for (double x : {0.0, 10.0, 20.0, 25.0}) EXPECT_TRUE(set.contains(x)) << x;
}

TEST(WorkerHelpersTest, SampleBlockCacheLoadsBlocksOfEntries) {
    int loads = 0;
    SampleBlockCache cache(
        [&loads](uint64_t first, uint32_t count, MinMaxEntry* out) -> uint32_t {
            ++loads;
            constexpr uint64_t kEntries = 1500;
            if (first >= kEntries) return 0;
            const uint32_t n = uint32_t(std::min<uint64_t>(count, kEntries - first));
            for (uint32_t i = 0; i < n; ++i) out[i] = MinMaxEntry{float(first + i), float(first + i) + 0.5f};
            return n;
        },
        4);
    EXPECT_TRUE(cache.seek(0));
    EXPECT_EQ(cache.current().minimum, 0.0f);
    // One entry covers four samples, so sample 10 falls in entry 2 and sample 4095 in entry 1023,
    // the last of the first block.
    EXPECT_TRUE(cache.seek(10));
    EXPECT_EQ(cache.current().minimum, 2.0f);
    EXPECT_TRUE(cache.seek(4095));
    EXPECT_EQ(cache.current().minimum, 1023.0f);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(cache.seek(4096));  // the next block
    EXPECT_EQ(cache.current().minimum, 1024.0f);
    // The second block starts at entry 1024 and gets the 476 that remain of 1500.
    EXPECT_EQ(cache.count(), 476u);
    EXPECT_EQ(loads, 2);
    EXPECT_FALSE(cache.seek(6000 * 4));
    // A block starts at the entry asked for.
    EXPECT_TRUE(cache.seek(4 * 1499 + 3));
    EXPECT_EQ(cache.current().maximum, 1499.5f);
    EXPECT_EQ(cache.count(), 1u);
}

TEST(WorkerHelpersTest, ParseYesNo) {
    // Surrounding spaces are ignored, any nonzero number counts as yes, even -3, and blank or
    // unknown text counts as no.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"Yes", true}, {L"no", false}, {L"0", false}, {L"12", true}, {L"  true ", true}, {L"F", false},
        {L"", false},   {L"  ", false}, {L"-3", true}, {L"abc", false},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parseYesNo(String(text)), value) << String(text).utf8_string();
}
