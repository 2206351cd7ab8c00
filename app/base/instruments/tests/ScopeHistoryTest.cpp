// The scope's per-channel sample rings across plot resizes: the newest
// samples stay, in time order, and the origin time, head and period follow.

#include "app/base/instruments/ScopeHistory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorn {
namespace {

// 40 bytes, as the scope's samples; `stamp` 0 marks a blank sample.
struct Sample {
    int64_t stamp = 0;
    double values[4] = {};
};
static_assert(sizeof(Sample) == 40);

// A full ring of `size` samples whose newest is at `head`, stamped 1 (the
// oldest) to size (the newest), on two channels.
ScopeHistory<Sample> recorded(uint32_t size, uint32_t head) {
    ScopeHistory<Sample> h;
    h.plotWidth = int32_t(size);
    h.timePerDivision = 3.0;
    h.resizeHistory();
    h.channels.assign(2, std::vector<Sample>(size));
    for (auto& buffer : h.channels)
        for (uint32_t k = 0; k < size; ++k) buffer[(head + 1 + k) % size].stamp = k + 1;
    h.head = head;
    h.originTime = 1'000'000;
    return h;
}

// The stamps in time order (oldest first), blanks as 0.
std::vector<int64_t> inTimeOrder(const ScopeHistory<Sample>& h, size_t channel) {
    const std::vector<Sample>& buffer = h.channels[channel];
    std::vector<int64_t> out;
    for (size_t k = 0; k < buffer.size(); ++k) out.push_back(buffer[(h.head + 1 + k) % buffer.size()].stamp);
    return out;
}

std::vector<int64_t> stamps(int64_t from, int64_t to) {
    std::vector<int64_t> out;
    for (int64_t s = from; s <= to; ++s) out.push_back(s);
    return out;
}

TEST(ScopeHistory, GrowingInsertsBlanksBeforeTheOldestSample) {
    ScopeHistory<Sample> h = recorded(200, 50);
    h.plotWidth = 300;
    h.resizeHistory();
    EXPECT_EQ(h.capacity, 300u);
    EXPECT_EQ(h.head, 50u);
    for (size_t c = 0; c < 2; ++c) {
        ASSERT_EQ(h.channels[c].size(), 300u);
        EXPECT_EQ(h.channels[c][51].stamp, 0) << "blanks start right after the newest";
        EXPECT_EQ(h.channels[c][150].stamp, 0);
        EXPECT_EQ(h.channels[c][151].stamp, 1) << "then the oldest recorded sample";
        std::vector<int64_t> expected(100, 0);
        const std::vector<int64_t> recordedOrder = stamps(1, 200);
        expected.insert(expected.end(), recordedOrder.begin(), recordedOrder.end());
        EXPECT_EQ(inTimeOrder(h, c), expected);
    }
    EXPECT_EQ(h.originTime, 1'000'000u);
}

TEST(ScopeHistory, ShrinkingDropsTheOldestSamples) {
    struct Case {
        uint32_t head;
        uint32_t headAfter;
        uint64_t originAfter;
    };
    // Head 250: the 49 samples after it and the first 51 go, the origin moves
    // by 51 periods of 100 us. Head 50: indices 51..150 go, nothing moves.
    for (const Case c : {Case{250, 199, 1'000'000 + 51 * 100}, Case{50, 50, 1'000'000}}) {
        SCOPED_TRACE(c.head);
        ScopeHistory<Sample> h = recorded(300, c.head);
        h.plotWidth = 200;
        h.resizeHistory();
        EXPECT_EQ(h.capacity, 200u);
        EXPECT_EQ(h.head, c.headAfter);
        EXPECT_EQ(h.originTime, c.originAfter);
        EXPECT_EQ(h.channels[1][h.head].stamp, 300) << "the newest sample is kept at the head";
        EXPECT_EQ(inTimeOrder(h, 0), stamps(101, 300));
        EXPECT_EQ(inTimeOrder(h, 1), stamps(101, 300));
    }
}

TEST(ScopeHistory, AWidthOfZeroOrLessEmptiesTheBuffersAndRestarts) {
    for (const int32_t width : {0, -5}) {
        ScopeHistory<Sample> h = recorded(40, 30);
        h.plotWidth = width;
        h.resizeHistory();
        EXPECT_EQ(h.capacity, 0u);
        EXPECT_EQ(h.head, 0u);
        EXPECT_TRUE(h.restart);
        EXPECT_EQ(h.span, 0u);
        for (const auto& buffer : h.channels) EXPECT_TRUE(buffer.empty());
    }
    // Growing again from nothing gives blank buffers.
    ScopeHistory<Sample> h = recorded(40, 30);
    h.plotWidth = 0;
    h.resizeHistory();
    h.plotWidth = 10;
    h.resizeHistory();
    for (const auto& buffer : h.channels) {
        ASSERT_EQ(buffer.size(), 10u);
        EXPECT_EQ(buffer[0].stamp, 0);
    }
}

TEST(ScopeHistory, PeriodAndSpanFromTheTimePerDivision) {
    struct Case {
        double msPerDivision;
        uint64_t period;
    };
    const Case cases[] = {{3.0, 100}, {0.1, 3}, {0.0, 0}, {-2.0, 0}, {1e30, UINT64_MAX}};
    for (const Case& c : cases) {
        ScopeHistory<Sample> h;
        h.plotWidth = 200;
        h.timePerDivision = c.msPerDivision;
        h.resizeHistory();
        EXPECT_EQ(h.period, c.period) << c.msPerDivision;
        EXPECT_EQ(h.span, c.period * 200) << c.msPerDivision;
    }
    ScopeHistory<Sample> nan;
    nan.plotWidth = 5;
    nan.timePerDivision = std::nan("");
    nan.resizeHistory();
    EXPECT_EQ(nan.period, 0u);
}

TEST(ScopeHistory, ANewChannelGetsBlankSamplesOfTheCurrentCount) {
    ScopeHistory<Sample> h = recorded(120, 7);
    h.channels.emplace_back();
    h.resizeHistory();
    ASSERT_EQ(h.channels.size(), 3u);
    EXPECT_EQ(h.channels[2].size(), 120u);
    EXPECT_EQ(inTimeOrder(h, 0), stamps(1, 120)) << "the others are untouched";
}

}  // namespace
}  // namespace vorn
