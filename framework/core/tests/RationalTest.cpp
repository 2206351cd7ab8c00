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

TEST(RationalTest, MultiplyCancelsPairsAndApproximatesWideProducts) {
    struct Case {
        Rational a, b, expected;
    };
    const Case exact[] = {
        {Rational(1, 3), Rational(3, 7), Rational(1, 7)},
        {Rational(5, 5), Rational(2, 9), Rational(2, 9)},
        {Rational(2, 9), Rational(4, 4), Rational(2, 9)},
        {Rational(3, 7), Rational(5, 3), Rational(5, 7)},
        {Rational(0, 7), Rational(5, 3), Rational(0, 1)},
        {Rational(2, 3), Rational(4, 5), Rational(8, 15)},
    };
    for (const Case& c : exact) {
        const Rational r = multiply(c.a, c.b);
        EXPECT_TRUE(r.identical(c.expected)) << r.numerator << "/" << r.denominator;
    }

    // Both numerators 2^40: reduced crosswise where that suffices, else
    // approximated, never wrapped around.
    const int64_t p40 = int64_t(1) << 40;
    const Rational reduced = multiply(Rational(p40, 1 << 20), Rational(p40, 3));
    EXPECT_EQ(reduced.normalised(), Rational(int64_t(1) << 60, 3).normalised());
    const Rational a(p40 + 1, (int64_t(1) << 30) + 1), b(p40 + 3, (int64_t(1) << 30) + 7);
    const Rational approx = multiply(a, b);
    EXPECT_GT(approx.numerator, 0);
    EXPECT_GT(approx.denominator, 0);
    EXPECT_NEAR(approx.toDouble() / (a.toDouble() * b.toDouble()), 1.0, 1e-5);

    try {
        multiply(Rational(p40, 3), Rational(p40, 5));
        FAIL() << "an unrepresentable product was returned";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Rational: Can't reduce terms");
    }
    EXPECT_EQ(greatestCommonDivisorAbs(-12, 18), 6);
    EXPECT_THROW(greatestCommonDivisorAbs(0, 4), std::runtime_error);
}

}  // namespace
}  // namespace vorn
