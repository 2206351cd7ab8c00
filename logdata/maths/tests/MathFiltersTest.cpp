// The signal filters against outputs worked out offline (data/filters.py:
// scipy's firwin with the Blackman window, and kernels inverted from it),
// and their pass-through rules, tap counts and failures.

#include "logdata/maths/tests/BuiltinCatalogue.h"
#include "logdata/maths/tests/MathTestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace yev {
namespace {

using namespace mathtest;

struct FilterCase {
    const char* text;
    std::vector<double> values;
};

#include "data/filter_cases.inc"

constexpr int64_t kPeriod = 10 * kMs;  // 100 Hz

std::vector<MathLayerContext> signalLog() {
    return {layerOf({fixedChannel("a", kPeriod, std::vector<double>(std::begin(kFilterInput), std::end(kFilterInput))),
                     stampedChannel("s", {0, 7, 20, 31}, {1, 2, 3, 4})})};
}

std::vector<double> run(const std::string& text, const std::vector<MathLayerContext>& log, uint64_t from = 0,
                        uint32_t lanes = kMathLanes) {
    const Series s = evaluateSeries(text, log, from, lanes);
    EXPECT_EQ(s.error, "") << text;
    std::vector<double> out;
    for (std::size_t i = 0; i < s.values.size(); ++i) out.push_back(s.at(i));
    return out;
}

TEST(MathFilters, OutputsMatchTheOfflineTables) {
    const auto log = signalLog();
    for (const FilterCase& c : kFilterCases) {
        // In blocks of 64 and sample by sample: the window carries over.
        for (uint32_t lanes : {1u, 64u}) {
            SCOPED_TRACE(std::string(c.text) + " lanes " + std::to_string(lanes));
            const std::vector<double> got = run(c.text, log, 0, lanes);
            ASSERT_EQ(got.size(), c.values.size());
            for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], c.values[i], 1e-12) << "sample " << i;
        }
        // A jump into the middle refills the window.
        const std::vector<double> part = run(c.text, log, 97, 5);
        ASSERT_EQ(part.size(), c.values.size() - 97);
        for (std::size_t i = 0; i < part.size(); ++i) ASSERT_NEAR(part[i], c.values[97 + i], 1e-12) << c.text;
    }
}

TEST(MathFilters, PassThroughRulesAndTapCounts) {
    const auto log = signalLog();
    const std::vector<double> input(std::begin(kFilterInput), std::end(kFilterInput));
    const std::vector<double> zero(input.size(), 0.0);
    const struct {
        const char* text;
        const std::vector<double>* expected;
    } rules[] = {
        {"filter_lp('a', 50)", &input},  {"filter_lp('a', 0)", &zero},     {"filter_lp('a', -3, 7)", &zero},
        {"filter_hp('a', 50)", &zero},   {"filter_hp('a', 0)", &input},    {"filter_bs('a', 50, 60)", &input},
        {"filter_bs('a', -1, -2)", &input}, {"filter_bs('a', 0, 50)", &zero}, {"filter_bp('a', 60, 50)", &zero},
        {"filter_bp('a', -2, -1)", &zero}, {"filter_bp('a', 50, 0)", &input},
        // One tap: the window is [1], so the low-pass passes the input.
        {"filter_lp('a', 10, 1)", &input}, {"filter_lp('a', 10, 0)", &input}, {"filter_avg('a', 0)", &input},
        {"filter_gaussian('a', 1)", &input}, {"filter_hp('a', 10, 1)", &zero},
    };
    for (const auto& r : rules) {
        const std::vector<double> got = run(r.text, log);
        ASSERT_EQ(got.size(), r.expected->size()) << r.text;
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], (*r.expected)[i], 1e-12) << r.text << " " << i;
    }
    // Even tap counts grow by one; negative ones become 51.
    EXPECT_EQ(run("filter_lp('a', 10, 4)", log), run("filter_lp('a', 10, 5)", log));
    EXPECT_EQ(run("filter_lp('a', 10, -3)", log), run("filter_lp('a', 10)", log));
    EXPECT_EQ(run("filter_avg('a', -1)", log), run("filter_avg('a', 51)", log));
    // The average of 5 at the ends: the samples outside the log count 0.
    const std::vector<double> avg = run("filter_avg('a')", log);
    EXPECT_NEAR(avg.front(), (input[0] + input[1] + input[2]) / 5, 1e-15);
    const std::size_t n = input.size();
    EXPECT_NEAR(avg.back(), (input[n - 3] + input[n - 2] + input[n - 1]) / 5, 1e-15);
}

TEST(MathFilters, ConstantsKeepTheirLevelThroughUnitKernels) {
    const auto log = signalLog();
    const struct {
        const char* text;
        double level;
    } cases[] = {{"filter_lp('a' * 0 + 3, 10)", 3},     {"filter_gaussian('a' * 0 + 3)", 3}, {"filter_avg('a' * 0 + 3, 9)", 3},
                 {"filter_hp('a' * 0 + 3, 10)", 0},     {"filter_bp('a' * 0 + 3, 10, 20)", 0},
                 {"filter_bs('a' * 0 + 3, 10, 20)", 3}};
    for (const auto& c : cases) {
        const std::vector<double> got = run(c.text, log);
        ASSERT_GT(got.size(), 60u);
        for (std::size_t i = 30; i + 30 < got.size(); ++i) ASSERT_NEAR(got[i], c.level, 1e-9) << c.text << " " << i;
    }
}

TEST(MathFilters, RefusedInputs) {
    const auto log = signalLog();
    const char* variable = "Cannot filter variable rate maths.  Channels can be resampled to enable filtering features.";
    EXPECT_EQ(evaluateSeries("filter_lp('s', 10)", log).error, variable);
    EXPECT_EQ(evaluateSeries("filter_avg('s')", log).error, variable);
    EXPECT_EQ(evaluateSeries("filter_lp(1, 1000)", {}).error, variable);
    // Mended: a tap count that would exhaust memory is refused.
    EXPECT_EQ(evaluateSeries("filter_lp('a', 1, 1000000000)", log).error, "Invalid argument passed to filter_lp");
    EXPECT_EQ(evaluateSeries("filter_gaussian('a', 65538)", log).error, "Invalid argument passed to filter_gaussian");
    EXPECT_EQ(evaluateSeries("filter_avg('a', 65537)", log, 0, kMathLanes, 1).error, "");
    // A NaN frequency designs a NaN kernel: NaN out, no failure.
    const std::vector<double> nan = run("filter_lp('a', 0 / 0)", log);
    ASSERT_FALSE(nan.empty());
    EXPECT_TRUE(std::isnan(nan[10]));
}

}  // namespace
}  // namespace yev
