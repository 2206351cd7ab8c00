#pragma once
// Reads a channel sample by sample and through readValues, from starts at
// and inside block edges, across blocks, into a short last block and past
// the end, with and without a transform, with times and with values alone
// (times asked afterwards), and compares every value (bit for bit, NaN with
// NaN) and every time. Shared by the tests of each format.

#include "logdata/files/ChannelSampleReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace yev::bulkreadcheck {

inline bool sameValue(double a, double b) {
    return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

struct Samples {
    std::vector<double> values;
    std::vector<int64_t> times;
};

inline Samples readEach(const LogChannelPtr& channel, uint32_t blockSize, double scale, double offset) {
    ChannelSampleReader reader(channel, blockSize);
    reader.setTransform(scale, offset);
    Samples out;
    for (reader.rewind(); !reader.atEnd(); reader.next()) {
        out.values.push_back(reader.currentValue().toDouble());
        out.times.push_back(reader.currentTime().count);
    }
    return out;
}

// minimumSamples guards against a fixture that lost its data: the check
// then would compare nothing.
inline void expectBulkReadMatchesEachSample(const LogChannelPtr& channel, uint32_t blockSize,
                                            uint64_t minimumSamples) {
    ASSERT_TRUE(channel);
    for (const auto& [scale, offset] : {std::pair{1.0, 0.0}, std::pair{0.25, -3.5}}) {
        SCOPED_TRACE(scale == 1.0 ? "as stored" : "scaled");
        const Samples expected = readEach(channel, blockSize, scale, offset);
        const uint64_t n = expected.values.size();
        ASSERT_GE(n, minimumSamples);
        ASSERT_GT(n, uint64_t(3) * blockSize);
        ASSERT_NE(n % blockSize, 0u) << "the last block is to be short";

        ChannelSampleReader bulk(channel, blockSize);
        bulk.setTransform(scale, offset);
        const uint64_t b = blockSize;
        const std::pair<uint64_t, uint64_t> cases[] = {
            {0, n},              // the whole channel in one call
            {0, n + 17},         // asking past the end gives what there is
            {1, b},              // inside the first block, ending inside the second
            {b - 1, 2},          // across one edge
            {b, b},              // exactly one block
            {b + 3, 2 * b + 5},  // inside, across two edges
            {n - n % b - 2, n % b + 5},  // into the short last block and past the end
            {n - 1, 1},          // the last sample
            {n, 4},              // at the end: nothing
            {n + 100, 4},        // beyond it: nothing
            {7, 0},              // nothing asked
        };
        for (const auto& [first, count] : cases) {
            SCOPED_TRACE("from " + std::to_string(first) + ", " + std::to_string(count) + " samples");
            std::vector<double> values(count + 1, -12345.0);
            std::vector<TimeValue> times(count + 1, TimeValue(-1));
            const std::size_t got = bulk.readValues(first, count, values.data(), times.data());
            const uint64_t wanted = first >= n ? 0 : std::min(count, n - first);
            ASSERT_EQ(got, wanted);
            for (std::size_t k = 0; k < got; ++k) {
                ASSERT_TRUE(sameValue(values[k], expected.values[first + k]))
                    << "sample " << first + k << ": " << values[k] << " against " << expected.values[first + k];
                ASSERT_EQ(times[k].count, expected.times[first + k]) << "sample " << first + k;
            }
            EXPECT_EQ(values[got], -12345.0) << "written past the count";
            if (count == 0) continue;
            // The position stands where next() after the last sample puts it.
            if (first + got < n && got > 0) {
                ASSERT_FALSE(bulk.atEnd());
                EXPECT_EQ(bulk.position(), first + got);
                EXPECT_TRUE(sameValue(bulk.currentValue().toDouble(), expected.values[first + got]));
            } else if (got > 0) {
                EXPECT_TRUE(bulk.atEnd());
            }
        }
        // The whole channel in pieces of several sizes, each call going on
        // where the last one stopped, values only.
        const std::size_t pieces[] = {1, b, 7, 3 * b + 1, b - 1};
        std::vector<double> piece(3 * b + 1);
        uint64_t at = 0;
        for (std::size_t p = 0; at < n; ++p) {
            const std::size_t size = pieces[p % std::size(pieces)];
            const std::size_t got = bulk.readValues(at, size, piece.data());
            ASSERT_EQ(got, std::min<uint64_t>(size, n - at)) << "from " << at;
            for (std::size_t k = 0; k < got; ++k)
                ASSERT_TRUE(sameValue(piece[k], expected.values[at + k])) << "sample " << at + k;
            at += got;
        }
        EXPECT_TRUE(bulk.atEnd());

        // Values alone first, then the times of the block the reader holds:
        // a source may leave a block's times to be read when first asked for.
        {
            SCOPED_TRACE("times asked after a read of values alone");
            ChannelSampleReader late(channel, blockSize);
            late.setTransform(scale, offset);
            std::vector<double> values(b + 5);
            ASSERT_EQ(late.readValues(0, b + 5, values.data()), b + 5);
            ASSERT_EQ(late.position(), b + 5);
            EXPECT_EQ(late.currentTime().count, expected.times[b + 5]);
            for (uint64_t i = b; i < 2 * b; ++i)
                ASSERT_EQ(late.timeOfIndex(i).count, expected.times[i]) << "sample " << i;
            std::vector<TimeValue> times(b);
            ASSERT_EQ(late.readValues(b + 5, b, values.data(), times.data()), b);
            for (std::size_t k = 0; k < b; ++k) {
                ASSERT_TRUE(sameValue(values[k], expected.values[b + 5 + k])) << "sample " << b + 5 + k;
                ASSERT_EQ(times[k].count, expected.times[b + 5 + k]) << "sample " << b + 5 + k;
            }
        }
        // One value at each place before the block's samples are made, as a
        // plot reads a column's first sample before the rest in bulk.
        {
            SCOPED_TRACE("the stored value at each place, then the rest of its block");
            ChannelSampleReader single(channel, blockSize);
            const Samples stored = scale == 1.0 ? expected : readEach(channel, blockSize, 1.0, 0.0);
            const uint64_t starts[] = {0, 1, b - 1, b, b + 3, n - n % b - 1, n - 1};
            std::vector<double> rest(2 * b);
            for (const uint64_t first : starts) {
                single.loadBlockFor(first);
                ASSERT_FALSE(single.atEnd()) << "at " << first;
                ASSERT_EQ(single.position(), first);
                ASSERT_TRUE(sameValue(single.storedValue(), stored.values[first])) << "sample " << first;
                const std::size_t got = single.readValues(first, rest.size(), rest.data());
                ASSERT_EQ(got, std::min<uint64_t>(rest.size(), n - first));
                for (std::size_t k = 0; k < got; ++k)
                    ASSERT_TRUE(sameValue(rest[k], stored.values[first + k])) << "sample " << first + k;
            }
            EXPECT_TRUE(single.atEnd());
            EXPECT_TRUE(std::isnan(single.storedValue()));
        }
        // Two readers of the channel side by side, a block at a time, one
        // taking values alone and the other values and times.
        {
            SCOPED_TRACE("side by side, with and without times");
            ChannelSampleReader plain(channel, blockSize);
            ChannelSampleReader timed(channel, blockSize);
            plain.setTransform(scale, offset);
            timed.setTransform(scale, offset);
            std::vector<double> plainValues(b), timedValues(b);
            std::vector<TimeValue> times(b);
            for (uint64_t from = 0; from < n;) {
                const std::size_t got = plain.readValues(from, b, plainValues.data());
                ASSERT_EQ(timed.readValues(from, b, timedValues.data(), times.data()), got);
                ASSERT_EQ(got, std::min<uint64_t>(b, n - from)) << "from " << from;
                for (std::size_t k = 0; k < got; ++k) {
                    ASSERT_TRUE(sameValue(plainValues[k], expected.values[from + k])) << "sample " << from + k;
                    ASSERT_TRUE(sameValue(timedValues[k], expected.values[from + k])) << "sample " << from + k;
                    ASSERT_EQ(times[k].count, expected.times[from + k]) << "sample " << from + k;
                }
                from += got;
            }
            EXPECT_TRUE(plain.atEnd());
            EXPECT_TRUE(timed.atEnd());
        }
    }
}

}  // namespace yev::bulkreadcheck
