#include "framework/core/RunInParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

TEST(RunInPartsTest, RunsCoverEveryItemOnceInConsecutiveRuns) {
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const struct {
        std::size_t count, minimum, maxParts, parts;
    } cases[] = {
        {0, 10, 8, 1},
        {9, 10, 8, 1},
        {10, 10, 8, 1},
        {11, 10, 8, std::min<std::size_t>(2, hardware)},
        {1000, 10, 3, std::min<std::size_t>(3, hardware)},
        {5, 0, 8, std::min<std::size_t>(5, hardware)},
        {100, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " items, runs of " + std::to_string(c.minimum) + ", at most " +
                     std::to_string(c.maxParts));
        EXPECT_EQ(partsFor(c.count, c.minimum, c.maxParts), c.parts);
        std::vector<std::atomic<int>> seen(c.count);
        std::mutex lock;
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        const std::size_t parts = runInParts(c.count, c.minimum, c.maxParts, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) ++seen[i];
            std::lock_guard<std::mutex> hold(lock);
            runs.emplace_back(from, to);
        });
        EXPECT_EQ(parts, c.parts);
        ASSERT_EQ(runs.size(), c.parts);
        std::sort(runs.begin(), runs.end());
        EXPECT_EQ(runs.front().first, 0u);
        EXPECT_EQ(runs.back().second, c.count);
        for (std::size_t k = 1; k < runs.size(); ++k) EXPECT_EQ(runs[k].first, runs[k - 1].second);
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(seen[i].load(), 1) << "item " << i;
    }
}

TEST(RunInPartsTest, AFailureIsRethrownOnceEveryRunHasEnded) {
    if (partsFor(4000, 1000, 4) < 3) GTEST_SKIP() << "needs three processors";
    const std::size_t parts = partsFor(4000, 1000, 4);
    std::atomic<std::size_t> ended{0}, failed{0};
    try {
        runInParts(4000, 1000, 4, [&](std::size_t from, std::size_t) {
            const std::size_t part = from / (4000 / parts);
            if (part == 1 || part == 2) {
                ended += 1;
                failed += 1;
                throw std::runtime_error("run " + std::to_string(part));
            }
            // The others outlast both failures.
            while (failed.load() < 2) std::this_thread::yield();
            ended += 1;
        });
        ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "run 1") << "the lowest run's failure";
        EXPECT_EQ(ended.load(), parts) << "every run ended before the failure came back";
    }
}

}  // namespace
}  // namespace vorn
