/*
 * Checks two helpers for records: decimal text for 16-bit integers, and a binary-search style
 * lookup over record times that are fetched through a callback. The lookup returns the end of the
 * range when no record is late enough, limits the range to the records that exist, and remembers
 * each time it has fetched.
 */
#include "logdata/logger/RecordHelpers.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yev {
namespace {

TEST(RecordHelpersTest, Int16TextCoversTheWholeRange) {
    // -32768 is the critical case, because its positive counterpart does not fit in an int16_t.
    const struct {
        int16_t value;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {-7, "-7"}, {10, "10"}, {-10, "-10"},
                 {1234, "1234"}, {-1209, "-1209"}, {32767, "32767"}, {-32768, "-32768"}};
    for (const auto& c : cases) EXPECT_EQ(vorn::toUtf8(int16Text(c.value)), c.text) << c.value;
    // The counter is an int, so it can step past 32767 and end the loop. A step of 97 also runs
    // through every last digit.
    for (int v = -32768; v <= 32767; v += 97)
        EXPECT_EQ(vorn::toUtf8(int16Text(static_cast<int16_t>(v))), std::to_string(v));
}

TEST(RecordHelpersTest, LowerBoundFindsTheFirstRecordNotBeforeTheTime) {
    // Times 0, 10, 10, 20, 30 ms.
    const std::vector<int64_t> ms = {0, 10, 10, 20, 30};
    // Counts the callback's calls per record; the cases share one search object, so a time fetched
    // for one case must be reused by the rest.
    std::vector<int> computed(ms.size(), 0);
    RecordTimeSearch search(ms.size(), [&](size_t k) {
        ++computed[k];
        return TimeValue(ms[k] * 1'000'000);
    });
    const struct {
        size_t first, last;
        int64_t ms;
        size_t found;
    } cases[] = {
        {0, 5, -1, 0}, {0, 5, 0, 0}, {0, 5, 5, 1}, {0, 5, 10, 1}, {0, 5, 11, 3},
        {0, 5, 30, 4}, {0, 5, 31, 5},  // none: last
        {2, 4, 0, 2},                  // the range's first
        {2, 4, 25, 4}, {3, 3, 0, 3},   // empty range
        {0, 99, 25, 4},                // clamped to the records
    };
    for (const auto& c : cases)
        EXPECT_EQ(search.lowerBound(c.first, c.last, TimeValue(c.ms * 1'000'000)), c.found)
            << c.first << ".." << c.last << " at " << c.ms;
    for (size_t k = 0; k < computed.size(); ++k) EXPECT_LE(computed[k], 1) << "record " << k << " computed again";
    EXPECT_EQ(search.lowerBound(0, 0, TimeValue(0)), 0u);
    // There are five records, so 5 is the first index out of range.
    EXPECT_THROW(search.timeAt(5), std::out_of_range);
}

}  // namespace
}  // namespace yev
