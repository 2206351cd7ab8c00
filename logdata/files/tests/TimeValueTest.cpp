/*
 * Checks the conversion of rational seconds to counts of nanoseconds, the comparison of such
 * counts and their display as text. The plain conversion cuts whatever is finer than a nanosecond,
 * the checked one throws instead, and both give the same count when nothing is lost. The cases
 * include a zero denominator and the lowest and highest count.
 */
#include "logdata/files/TimeValue.h"

#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdint>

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
        // The wording between the function's name and this ending is left open.
        EXPECT_EQ(what.substr(what.size() - 7), " failed");
    }
    // This is 500.1 ns, so a tenth of a nanosecond would be lost.
    EXPECT_THROW(ToTimestampChecked(vorn::Rational(5001, 10000000000)), vorn::narrow_cast_error);
}

TEST(TimeValueTest, ComparesAsSignedCounts) {
    EXPECT_LT(TimeValue(-1), TimeValue(0));
    EXPECT_LE(TimeValue(4), TimeValue(4));
    // The difference of these two does not fit into 64 bits, so comparing by subtraction would go
    // wrong here.
    EXPECT_GT(TimeValue(INT64_MAX), TimeValue(INT64_MIN));
    EXPECT_EQ(TimeValue(3) + TimeValue(4), TimeValue(7));
}

TEST(TimeValueTest, TimeTextsByPrecision) {
    constexpr int64_t s = 1000000000;
    // -1 lets the function choose the decimals by the value, nine if needed, while a number given
    // is held to six. Hours appear once the time reaches an hour and are not padded; minutes and
    // seconds have two digits. The sign stands before the whole text.
    const struct {
        int64_t ns;
        int decimals;
        const char* text;
    } cases[] = {
        {1500000000, 3, "00:01.500"},
        {1500000000, -1, "00:01.500"},            // chosen: at least 3
        {1500000000, 9, "00:01.500000"},          // at most 6
        {1500000000, 0, "00:01"},
        {1999999999, 2, "00:01.99"},              // cut, not rounded up to the next second
        {123456789, -1, "00:00.123456789"},       // every significant digit
        {0, -1, "00:00.000"},
        {59 * s, 1, "00:59.0"},
        {3600 * s, 3, "1:00:00.000"},
        {(86400 + 5) * s, 0, "1d0:00:05"},
        {-(61 * s + 5000000), 3, "-01:01.005"},
        {INT64_MIN, 0, "-106751d23:47:16"},       // the most negative time has a magnitude
    };
    // The lowest count is about -9223372036 s: 106751 days take 9223286400 s, and the 85636 s left
    // are 23:47:16. Its magnitude does not fit int64_t, so a plain negation would overflow.
    for (const auto& c : cases)
        EXPECT_EQ(vorn::toUtf8(timeText(TimeValue(c.ns), c.decimals)), c.text) << c.ns << " " << c.decimals;
}

}  // namespace
}  // namespace yev
