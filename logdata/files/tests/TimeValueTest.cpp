#include "logdata/files/TimeValue.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

namespace yev {
namespace {

TEST(TimeValueTest, ToTimestampTruncatesByResolution) {
    struct Case {
        vorn::Rational seconds;
        int64_t ns;
    };
    const Case cases[] = {
        {{1, 3}, 333333333},
        {{2, 3}, 666666666},
        {{5, 1000000000}, 5},
        {{123456, 1000000}, 123456000},
        {{7, 1000}, 7000000},
        {{5000, 10000000000}, 500},     // finer than nanoseconds
        {{5001, 10000000000}, 500},     // and truncated
        {{-3, 1000}, -3000000},
        {{1, 0}, 0},                    // no time, no division by zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToTimestamp(c.seconds).count, c.ns) << c.seconds.numerator << "/" << c.seconds.denominator;
}

TEST(TimeValueTest, CheckedConversionRefusesLostNanoseconds) {
    EXPECT_EQ(ToTimestampChecked(vorn::Rational(3, 1000)).count, 3000000);
    EXPECT_EQ(ToTimestampChecked(vorn::Rational(5000, 10000000000)).count, 500);
    try {
        ToTimestampChecked(vorn::Rational(1, 3));
        FAIL() << "1/3 s is no whole number of nanoseconds";
    } catch (const vorn::narrow_cast_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("ToTimestampChecked"), std::string::npos) << what;
        EXPECT_EQ(what.substr(what.size() - 7), " failed");
    }
    EXPECT_THROW(ToTimestampChecked(vorn::Rational(5001, 10000000000)), vorn::narrow_cast_error);
}

TEST(TimeValueTest, ComparesAsSignedCounts) {
    EXPECT_LT(TimeValue(-1), TimeValue(0));
    EXPECT_LE(TimeValue(4), TimeValue(4));
    EXPECT_GT(TimeValue(INT64_MAX), TimeValue(INT64_MIN));
    EXPECT_EQ(TimeValue(3) + TimeValue(4), TimeValue(7));
}

}  // namespace
}  // namespace yev
