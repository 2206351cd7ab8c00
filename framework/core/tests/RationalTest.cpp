#include "framework/core/Rational64.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn {
namespace {

TEST(RationalTest, NormaliseMovesTheSignAndReduces) {
    struct Case {
        Rational n, expected;
    };
    const Case cases[] = {
        {{6, -4}, {-3, 2}},
        {{0, -5}, {0, -5}},  // a zero numerator is left alone
        {{-6, -4}, {3, 2}},
        {{1000000000, 1000}, {1000000, 1}},
        {{7, 7}, {1, 1}},
    };
    for (const Case& c : cases) {
        Rational r = c.n;
        r.normalise();
        EXPECT_TRUE(r.identical(c.expected)) << c.n.numerator << "/" << c.n.denominator << " -> " << r.numerator << "/"
                                             << r.denominator;
    }
    Rational broken(3, 0);
    EXPECT_THROW(broken.normalise(), std::runtime_error);
}

TEST(RationalTest, ReciprocalKeepsTheSignInTheNumerator) {
    EXPECT_TRUE(Rational(-2, 5).reciprocal().identical(Rational(-5, 2)));
    EXPECT_TRUE(Rational(2, 5).reciprocal().identical(Rational(5, 2)));
    EXPECT_DOUBLE_EQ(Rational(6, -4).toDouble(), -1.5);
}

TEST(RationalTest, DifferenceAndEqualityByValue) {
    EXPECT_TRUE((Rational(1, 2) - Rational(1, 3)).identical(Rational(1, 6)));
    EXPECT_TRUE((Rational(1, 4) - Rational(3, 4)).identical(Rational(-1, 2)));
    EXPECT_TRUE(Rational(1, 2) == Rational(2, 4));
    EXPECT_FALSE(Rational(1, 2) == Rational(2, 3));
    // Equal denominators compare without a common multiple, even when the
    // denominator could not make one.
    EXPECT_TRUE(Rational(3, -1) == Rational(3, -1));
    EXPECT_THROW((void)(Rational(1, -2) == Rational(1, 3)), std::runtime_error);
    EXPECT_THROW(Rational(1, 0) - Rational(1, 3), std::runtime_error);
}

TEST(RationalTest, GreatestCommonDivisorRefusesZeroAndNegatives) {
    EXPECT_EQ(greatestCommonDivisor(int64_t(12), int64_t(18)), 6);
    EXPECT_EQ(greatestCommonDivisor(int64_t(18), int64_t(12)), 6);
    EXPECT_EQ(greatestCommonDivisor(uint64_t(-12), uint64_t(18)), 6u);  // magnitudes
    EXPECT_EQ(leastCommonMultiple(4, 6), 12);
    EXPECT_EQ(leastCommonMultiple(1000, 1000000), 1000000);
    for (const auto& [x, y] : {std::pair<int64_t, int64_t>{0, 3}, {3, 0}, {-3, 4}, {4, -3}}) {
        try {
            greatestCommonDivisor(x, y);
            ADD_FAILURE() << x << ", " << y;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "gcd: x and y must be positive");
        }
    }
    EXPECT_THROW(greatestCommonDivisor(uint64_t(0), uint64_t(5)), std::runtime_error);
}

TEST(RationalTest, CountsMakeSeconds) {
    EXPECT_TRUE(Rational::fromMicroseconds(250).identical(Rational(250, 1000000)));
    EXPECT_TRUE(Rational::fromMilliseconds(-20).identical(Rational(-20, 1000)));
}

}  // namespace
}  // namespace vorn
