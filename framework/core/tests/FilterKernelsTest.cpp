/*
 * Checks filter kernels three ways: against fixed tap values, against properties that must hold at
 * several lengths, and at lengths that leave no tap or one. The FilterKernel builders return their
 * taps in a vector, which goes to expectTaps or sum. The window, sinc and normalising functions
 * work instead on a plain array whose length the caller passes, so those results are copied into a
 * vector or read tap by tap. The tests share no state and can run in any order.
 */
#include "framework/core/FilterKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vorn {
namespace {

// The start value 0.0 makes the running total a double; an int 0 would cut the total back to a
// whole number at each tap.
double sum(const std::vector<double>& taps) { return std::accumulate(taps.begin(), taps.end(), 0.0); }

// The size check leaves this helper at once on a mismatch, so the loop cannot index past the
// shorter vector. The tolerance is absolute, which lets taps around 1e-18 pass as zero.
void expectTaps(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-15) << "tap " << i;
}

// The reference numbers were worked out apart from this code, from the
// formulas of each kernel.
TEST(FilterKernelsTest, BuildersGiveTheirExactTaps) {
    // The complementary kernels can be checked by hand: high-pass 5 is low-pass 5 negated with 1
    // added at the centre, 1 - 0.61119736319 = 0.38880263681. Band-pass 7 relates to band-stop 7
    // in the same way, 1 - 0.79408 = 0.20592.
    const struct {
        const char* name;
        FilterKernel kernel;
        double f1, f2;
        std::vector<double> taps;
    } cases[] = {
        {"moving average", FilterKernel::movingAverage(4), 0, 0, {0.25, 0.25, 0.25, 0.25}},
        {"gaussian 1", FilterKernel::gaussian(1), 0, 0, {1.0}},
        {"gaussian 5", FilterKernel::gaussian(5), 0, 0,
         {0.006646032999923536, 0.19422555440921757, 0.5982568251817177, 0.19422555440921757, 0.006646032999923536}},
        {"gaussian 4 (centre at tap 2)", FilterKernel::gaussian(4), 0, 0,
         {0.006690498272226685, 0.19552502014541473, 0.6022594614369439, 0.19552502014541473}},
        {"low-pass", FilterKernel::lowPass(5, 0.1), 0.1, 0.1,
         {-6.419455258156504e-18, 0.194401318405, 0.61119736319, 0.19440131840500008, -6.419455258156504e-18}},
        {"high-pass", FilterKernel::highPass(5, 0.1), 0.1, 0.1,
         {6.419455258156504e-18, -0.194401318405, 0.38880263681000005, -0.19440131840500008, 6.419455258156504e-18}},
        {"high-pass of even length (peak at n/2)", FilterKernel::highPass(4, 0.1), 0.1, 0.1,
         {9.611777822623584e-18, -0.4999999999999999, 0.4999999999999998, 9.611777822623584e-18}},
        {"band-stop", FilterKernel::bandStop(7, 0.1, 0.3), 0.1, 0.3,
         {-3.851902034889839e-18, 0.05412396465527228, 0.04883426606463996, 0.7940835385601757,
          0.04883426606463999, 0.05412396465527228, -3.851902034889839e-18}},
        {"band-pass", FilterKernel::bandPass(7, 0.1, 0.3), 0.1, 0.3,
         {3.851902034889839e-18, -0.05412396465527228, -0.04883426606463996, 0.20591646143982434,
          -0.04883426606463999, -0.05412396465527228, 3.851902034889839e-18}},
        {"band-pass of even length (peak at (n-1)/2)", FilterKernel::bandPass(6, 0.1, 0.3), 0.1, 0.3,
         {6.344726664244907e-18, -0.0709035027783932, 1.0709035027783933, -0.9290964972216068,
          -0.07090350277839325, 6.344726664244907e-18}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.kernel.f1, c.f1);
        EXPECT_EQ(c.kernel.f2, c.f2);
        expectTaps(c.kernel.taps, c.taps);
    }
}

TEST(FilterKernelsTest, OddKernelsAreSymmetricAndSumAsTheyShould) {
    // Odd lengths have a true centre tap, which the mirror test and the peak position n / 2 depend
    // on.
    for (int n : {5, 9, 31, 101}) {
        SCOPED_TRACE(n);
        const FilterKernel low = FilterKernel::lowPass(n, 0.12);
        const FilterKernel high = FilterKernel::highPass(n, 0.12);
        const FilterKernel stop = FilterKernel::bandStop(n, 0.1, 0.3);
        const FilterKernel pass = FilterKernel::bandPass(n, 0.1, 0.3);
        for (int i = 0; i < n; ++i) {
            // Pairs each tap with its mirror: for n = 5, tap 1 goes with tap 3 and tap 2 with
            // itself.
            const auto a = static_cast<std::size_t>(i), b = static_cast<std::size_t>(n - 1 - i);
            EXPECT_NEAR(low.taps[a], low.taps[b], 1e-15);
            EXPECT_NEAR(high.taps[a], high.taps[b], 1e-15);
        }
        // The taps' sum is the gain for a constant signal: low-pass and band-stop keep it,
        // high-pass and band-pass remove it.
        EXPECT_NEAR(sum(low.taps), 1.0, 1e-12);
        EXPECT_NEAR(sum(high.taps), 0.0, 1e-12);
        EXPECT_NEAR(sum(stop.taps), 1.0, 1e-12);
        EXPECT_NEAR(sum(pass.taps), 0.0, 1e-12);
        const auto peak = std::max_element(high.taps.begin(), high.taps.end()) - high.taps.begin();
        EXPECT_EQ(peak, n / 2);
        EXPECT_NEAR(sum(FilterKernel::gaussian(n).taps), 1.0, 1e-12);
    }
}

TEST(FilterKernelsTest, EmptyAndSingleTapKernels) {
    for (int n : {0, -3}) {
        EXPECT_TRUE(FilterKernel::movingAverage(n).taps.empty());
        EXPECT_TRUE(FilterKernel::gaussian(n).taps.empty());
        EXPECT_TRUE(FilterKernel::lowPass(n, 0.1).taps.empty());
        EXPECT_TRUE(FilterKernel::bandPass(n, 0.1, 0.2).taps.empty());
    }
    // A one-point window is 1, so a one-tap low-pass passes the signal.
    expectTaps(FilterKernel::lowPass(1, 0.2).taps, {1.0});
    // The single low-pass tap is 1, so its complement is 1 - 1 = 0.
    expectTaps(FilterKernel::highPass(1, 0.2).taps, {0.0});
    double w[1] = {0};
    hannWindow(w, 1);
    EXPECT_EQ(w[0], 1.0);
}

TEST(FilterKernelsTest, WindowsAndSincOnACallersArray) {
    double hann[5];
    hannWindow(hann, 5);
    expectTaps(std::vector<double>(hann, hann + 5), {0.0, 0.5, 1.0, 0.5, 0.0});
    double blackman[3];
    blackmanWindow(blackman, 3);
    // The end value 0.42 - 0.5 + 0.08 is zero on paper but may leave a rounding remainder, hence a
    // tolerance.
    EXPECT_NEAR(blackman[0], 0.0, 1e-16);
    EXPECT_NEAR(blackman[1], 1.0, 1e-15);
    double sinc[4];
    sincTaps(sinc, 4, 0.25);  // centre 1.5 falls between taps
    // Tap 1 lies 0.5 from the centre: sin(2π · 0.25 · 0.5) / (π · 0.5) = 0.70711 / 1.5708 =
    // 0.45016.
    EXPECT_NEAR(sinc[1], 0.45015815807855303, 1e-16);
    EXPECT_EQ(sinc[1], sinc[2]);
    double hannLow[5];
    windowedLowPassTaps(hannLow, 5, 0.1, hannWindow);
    EXPECT_EQ(hannLow[0], 0.0);
    EXPECT_NEAR(hannLow[0] + hannLow[1] + hannLow[2] + hannLow[3] + hannLow[4], 1.0, 1e-15);
    double values[3] = {1, 2, 5};
    normalise(values, 3);
    // The sum is 8, giving 1/8, 2/8 and 5/8.
    expectTaps(std::vector<double>(values, values + 3), {0.125, 0.25, 0.625});
}

}  // namespace
}  // namespace vorn
