/*
 * Checks how a sample rate, which pairs a kind with a rational period in seconds, turns into text,
 * nanoseconds and hertz, and how rates compare for speed. The text tests install a translation
 * hook that puts angle brackets round whatever it is given, so an expected string shows which part
 * was translated and which was formatted as it is. The ordering test reads no text and runs
 * without the hook.
 */
#include "logdata/files/SampleRate.h"

#include "framework/core/Translator.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace yev {
namespace {

// Marks every text that goes through the translation hook.
class SampleRateTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        vorn::Translator::instance().setCallback(nullptr, [](void*, vorn::String& out, const vorn::String& in) {
            out = "<" + in + ">";
        });
    }
    // The translator is one shared instance, so a hook left in place would put brackets into the
    // texts of later tests.
    void TearDown() override { vorn::Translator::instance().setCallback(nullptr, nullptr); }
};

using R = vorn::Rational;

// Below one second a period is shown as its frequency, otherwise as a time: 3/1000 s gives 1000/3
// = 333.333 Hz, 59 s stays in seconds and 90 s becomes 1.5 min. A negative denominator is invalid
// even under a zero numerator.
TEST_F(SampleRateTextTest, PeriodTexts) {
    struct Case {
        R period;
        const char* text;
    };
    const Case cases[] = {
        {{1, 1000}, "1 KHz"},
        {{1, 1}, "1 s"},
        {{120, 1}, "2 min"},
        {{90, 1}, "1.5 min"},
        {{1, 250000000}, "250 MHz"},
        {{1, 1000000000}, "1 GHz"},
        {{1, 2000000000}, "2 GHz"},
        {{1, 100}, "100 Hz"},
        {{3, 1000}, "333.333 Hz"},
        {{2, 4}, "2 Hz"},                 // normalised first
        {{1, -1}, "<Invalid Rate>"},
        {{-1, 10}, "<Invalid Rate>"},
        {{0, 5}, "0 Hz"},                 // not translated
        {{0, -5}, "<Invalid Rate>"},
        {{1, 1000000}, "1 MHz"},
        {{59, 1}, "59 s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(periodText(c.period), vorn::String(c.text)) << c.period.numerator << "/" << c.period.denominator;
}

TEST_F(SampleRateTextTest, RateKindsAndTexts) {
    struct Case {
        SampleRate rate;
        bool hasPeriod;
        int64_t periodNs;
        // -2 is a mark of this table: frequencyHz() must throw. -1 is a value it really returns,
        // also for Burst and Periodic rates that have a period.
        double hz;
        const char* text;
    };
    // The kind decides whether the period counts: a Variable rate given 1/100 s reports none, a
    // Burst reports 10000000 ns. In the burst text only the prefix goes through the hook; the
    // frequency follows the closing bracket.
    const Case cases[] = {
        {SampleRate::fromPeriod(R(0, 1)), false, 0, 0.0, "<OFF>"},
        {SampleRate(SampleRate::Burst, R(1, 100)), true, 10000000, -1.0, "<Burst: >100 Hz"},
        {SampleRate::fromMilliseconds(10), true, 10000000, 100.0, "100 Hz"},
        {SampleRate::fromMicroseconds(500), true, 500000, 2000.0, "2 KHz"},
        {SampleRate::fromNanoseconds(1000), true, 1000, 1e6, "1 MHz"},
        {SampleRate(SampleRate::Periodic, R(1, 10)), true, 100000000, -1.0, "10 Hz"},
        {SampleRate(SampleRate::Fixed, R(0, 10)), false, 0, -2.0, "0 Hz"},
        {SampleRate(SampleRate::Constant), false, 0, -1.0, "<Constant>"},
        {SampleRate(), false, 0, -1.0, "<Undefined>"},
        {SampleRate(SampleRate::Variable, R(1, 100)), false, 0, -1.0, "<Variable>"},
        {SampleRate(7, R(1, 100)), false, 0, -1.0, "<Invalid>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.rate.hasPeriod(), c.hasPeriod);
        EXPECT_EQ(c.rate.period().count, c.periodNs);
        if (c.hz == -2.0)
            EXPECT_THROW(c.rate.frequencyHz(), std::domain_error);
        else
            EXPECT_DOUBLE_EQ(c.rate.frequencyHz(), c.hz);
        EXPECT_EQ(c.rate.text(), vorn::String(c.text));
    }
    EXPECT_EQ(SampleRate().kind(), SampleRate::Undefined);
    // The default rate stores 1/1 s although it has no period, so hasPeriod() must be asked before
    // the stored value is used.
    EXPECT_TRUE(SampleRate().periodSeconds().identical(R(1, 1)));
    EXPECT_EQ(SampleRate::fromMilliseconds(-5).periodSeconds().numerator, -5);  // sign-extended
    try {
        (void)SampleRate(SampleRate::Fixed, R(-1, 10)).frequencyHz();
        FAIL();
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Invalid rational for fixed rate type");
    }
}

TEST(SampleRateTest, OrderingOfKinds) {
    const SampleRate ms10 = SampleRate::fromMilliseconds(10);
    const SampleRate ms20 = SampleRate::fromMilliseconds(20);
    const SampleRate us15000 = SampleRate::fromMicroseconds(15000);
    const SampleRate variable(SampleRate::Variable), constant(SampleRate::Constant), off(SampleRate::Off),
        undefined(SampleRate::Undefined);
    // Each is faster than every one after it.
    const SampleRate order[] = {ms10, us15000, ms20, variable, constant, off, undefined};
    // All 49 pairs, each rate with itself included, which must give false: the order is strict.
    // 15000 us falls between 10 ms and 20 ms, so periods compare by value across units.
    for (size_t i = 0; i < std::size(order); ++i)
        for (size_t j = 0; j < std::size(order); ++j)
            EXPECT_EQ(order[i].isFasterThan(order[j]), i < j) << i << " vs " << j;
    // Equal by value: neither is faster.
    const SampleRate ms10b(SampleRate::Fixed, R(10000, 1000000));
    // 10000/1000000 s reduces to 1/100 s, the period of ms10.
    EXPECT_TRUE(ms10 == ms10b);
    EXPECT_FALSE(ms10.isFasterThan(ms10b));
    EXPECT_FALSE(ms10b.isFasterThan(ms10));
    EXPECT_TRUE(fasterRate(ms20, ms10) == ms10);
    EXPECT_TRUE(fasterRate(variable, ms20) == ms20);
    // A burst with a period orders by it.
    EXPECT_TRUE(SampleRate(SampleRate::Burst, R(1, 1000)).isFasterThan(ms10));
}

}  // namespace
}  // namespace yev
