#include "framework/core/RationalU64.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vorn {
namespace {

constexpr uint64_t p2(int n) { return uint64_t(1) << n; }

TEST(RationalU64, ProductsFollowTheirStepOrder) {
    struct Case {
        RationalU64 a, b, expected;
    };
    const Case cases[] = {
        {{1, 1000}, {1000000, 1}, {1000000, 1000}},  // a equals d: no reduction
        {{7, 3}, {3, 5}, {7, 5}},                      // c equals b
        {{0, 5}, {9, 7}, {0, 1}},
        {{9, 7}, {0, 5}, {0, 1}},
        {{4, 4}, {9, 7}, {9, 7}},
        {{9, 7}, {5, 5}, {9, 7}},
        {{2, 3}, {5, 7}, {10, 21}},                    // fits: not reduced
        {{6, 4}, {10, 9}, {60, 36}},
        {{p2(40), p2(20)}, {p2(30), 3}, {p2(50), 3}},  // numerator overflows, reduction is exact
        {{3, p2(40)}, {5, p2(40)}, {0, p2(63)}},       // denominator overflows, halving
    };
    for (const Case& c : cases) {
        const RationalU64 r = c.a * c.b;
        EXPECT_EQ(r.numerator, c.expected.numerator) << c.a.numerator << "/" << c.a.denominator;
        EXPECT_EQ(r.denominator, c.expected.denominator) << c.a.numerator << "/" << c.a.denominator;
        EXPECT_NE(r.denominator, 0u);
    }
}

TEST(RationalU64, BothSidesOverflowingAreScaledDownTogether) {
    // Both products overflow; once the common powers of two are taken out
    // the result is the exact 15/960.
    const RationalU64 r = RationalU64(p2(40) * 3, p2(41) * 5) * RationalU64(p2(30) * 5, p2(35) * 3);
    EXPECT_EQ(r, RationalU64(15, 960));
}

TEST(RationalU64, UnreducibleProductsThrow) {
    struct Case {
        RationalU64 a, b;
    };
    const Case cases[] = {
        {{p2(40), 3}, {p2(40), 5}},                  // numerator only: m runs down to 1
        {{p2(62) + 1, 3}, {p2(62) + 3, p2(40) + 1}}, // both: the numerator loop runs out of denominator
    };
    for (const Case& c : cases) {
        try {
            (void)(c.a * c.b);
            ADD_FAILURE() << "no exception for " << c.a.numerator;
        } catch (const std::domain_error& e) {
            EXPECT_EQ(std::string(e.what()), "Rational: Can't reduce terms");
        }
    }
}

TEST(RationalU64, NormaliseLeavesZeroAloneAndReducesTheRest) {
    RationalU64 zero(0, 7);
    zero.normalise();
    EXPECT_EQ(zero, RationalU64(0, 7));
    RationalU64 r(12, 18);
    r.normalise();
    EXPECT_EQ(r, RationalU64(2, 3));
    RationalU64 scale = RationalU64(1, 1000) * RationalU64(1000000, 1);
    scale.normalise();
    EXPECT_EQ(scale, RationalU64(1000, 1));
    RationalU64 wide(p2(63) + 2, p2(62) + 1);  // terms above 2^63 count as unsigned
    wide.normalise();
    EXPECT_EQ(wide, RationalU64(2, 1));
    RationalU64 bad(5, 0);
    EXPECT_THROW(bad.normalise(), std::runtime_error);
}

}  // namespace
}  // namespace vorn
