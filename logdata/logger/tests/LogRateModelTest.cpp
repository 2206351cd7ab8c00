/*
 * Pins down the two rate tables, LogRateModelRX36 and LogRateModelQF7, and the factory that picks
 * between them by logger type. RX36 rows are whole multiples of a base period that can change, so
 * their rates and labels must follow it; QF7 rows have fixed periods. Lookups turn a rate, a label
 * or a logger's raw value into a row. Periods are compared as exact fractions, so the expected
 * values need no tolerance.
 */
#include "logdata/logger/LogRateModel.h"

#include <gtest/gtest.h>

#include <vector>

using vorn::Rational;
using vorn::String;
using namespace yev;

namespace {

SampleRate fixedUs(int64_t us) { return SampleRate::fromPeriod(Rational::fromMicroseconds(us)); }

// Reads each row through index() and text(), as a view would, so the display path is checked and
// not just the items vector.
std::vector<String> labels(const LogRateModel& model) {
    std::vector<String> out;
    for (int row = 0; row < model.count(); ++row)
        out.push_back(model.text(model.index(row, 0, vorn::ModelIndex()), vorn::DisplayRole));
    return out;
}

}  // namespace

TEST(LogRateModelTest, Rx36RateCodesAreFrameDivisorsOfTheBasePeriod) {
    const uint32_t expected[16] = {1, 2, 4, 5, 8, 10, 20, 25, 40, 50, 100, 125, 200, 250, 500, 1000};
    for (int code = 0; code < 16; ++code) EXPECT_EQ(rx36RateMultiplier(uint8_t(code)), expected[code]) << code;
    // Codes past 15 give multiplier 0, which also makes the period's numerator 0.
    EXPECT_EQ(rx36RateMultiplier(16), 0u);
    EXPECT_EQ(rx36RateMultiplier(255), 0u);
    // The base is in microseconds: 1000 x 1000 / 1000000 is 1 s. Equality goes by value, while the
    // numerator checked below is the plain product, so the fraction must not be reduced.
    EXPECT_EQ(rx36ChannelPeriod(15, 1000), Rational(1, 1));
    EXPECT_EQ(rx36ChannelPeriod(16, 1000).numerator, 0);
    // The product is taken in 64 bits: the widest base with the widest divisor.
    EXPECT_EQ(rx36ChannelPeriod(15, 0xFFFFFFFFu).numerator, int64_t(0xFFFFFFFFu) * 1000);

    LogRateModelRX36 model;
    // Off comes first, so code n sits in row n + 1.
    ASSERT_EQ(model.count(), 17);
    EXPECT_EQ(model.items[0].rate().kind(), SampleRate::Off);
    for (int code = 0; code < 16; ++code) {
        const LogRateItem& row = model.items[std::size_t(code + 1)];
        EXPECT_EQ(row.rate(), SampleRate::fromPeriod(Rational(expected[code], 1000))) << code;
        EXPECT_EQ(row.label, row.rate().text());
    }
}

TEST(LogRateModelTest, Qf7RowsAndTheirLabels) {
    LogRateModelQF7 model;
    const std::vector<String> expected = {L"OFF",   L"1 KHz", L"500 Hz", L"200 Hz", L"100 Hz", L"50 Hz",
                                          L"20 Hz", L"10 Hz", L"5 Hz",   L"2 Hz",   L"1 s",    L"2 s",
                                          L"5 s",   L"10 s",  L"30 s",   L"1 min",  L"2 min",  L"5 min"};
    EXPECT_EQ(labels(model), expected);
    EXPECT_EQ(model.columnHeaderText(0, vorn::ModelIndex()), String(L"Rate"));
}

TEST(LogRateModelTest, LookupsByRateAndLabel) {
    LogRateModelQF7 qf7;
    struct Case {
        SampleRate request;
        SampleRate nearest;
    };
    // For 3000 us the expected row is the closest by period (1000 us from 2000, 2000 from 5000),
    // though by frequency 333 Hz is closer to 200 than to 500. Requests beyond the table end at
    // its first or last period.
    const Case cases[] = {
        {SampleRate(SampleRate::Off, Rational(1, 1)), SampleRate(SampleRate::Off, Rational(1, 1))},
        {fixedUs(2000), fixedUs(2000)},
        {fixedUs(3000), fixedUs(2000)},
        {fixedUs(500), fixedUs(1000)},
        {SampleRate::fromPeriod(Rational(600, 1)), fixedUs(300000000)},
        {fixedUs(60000000), fixedUs(60000000)},
    };
    for (const Case& c : cases) EXPECT_EQ(qf7.nearestRate(c.request), c.nearest) << c.request.text();

    // An unknown label falls back to the 1 KHz row, as does an unknown rate in itemForRate;
    // indexOfRate gives an invalid index instead.
    const LogRateItem fallback = qf7.itemForLabel(String(L"7 Hz"));
    EXPECT_EQ(fallback.rate(), fixedUs(1000));
    EXPECT_EQ(fallback.label, String(L"1 KHz"));
    EXPECT_EQ(qf7.itemForLabel(String(L"2 min")).rate(), fixedUs(120000000));
    EXPECT_EQ(qf7.itemForRate(fixedUs(50000)).label, String(L"20 Hz"));
    EXPECT_EQ(qf7.itemForRate(fixedUs(7000)).label, String(L"1 KHz"));
    EXPECT_EQ(qf7.indexOfRate(fixedUs(2000)).row(), 2);
    EXPECT_FALSE(qf7.isValid(qf7.indexOfRate(fixedUs(7000))));

    // A logger's own value is in 100 ns units on this table.
    EXPECT_EQ(qf7.loggerRate(20000), fixedUs(2000));
    // 30000 units are 3 ms, which moves to the 2 ms row as in nearestRate.
    EXPECT_EQ(qf7.loggerRate(30000), fixedUs(2000));
    EXPECT_FALSE(qf7.fitsPeriod(0, TimeValue(0)));
    EXPECT_TRUE(qf7.fitsPeriod(20000, TimeValue(2000000)));
    EXPECT_FALSE(qf7.fitsPeriod(20000, TimeValue(2000001)));

    LogRateModelRX36 rx36;
    // This table ignores the logger's value and answers 1 s, even for zero or a negative number.
    for (int64_t value : {int64_t(0), int64_t(1), int64_t(20000), int64_t(-5)})
        EXPECT_EQ(rx36.loggerRate(value), SampleRate::fromPeriod(Rational(1000, 1000))) << value;
    EXPECT_FALSE(rx36.fitsPeriod(0, TimeValue(0)));
    EXPECT_TRUE(rx36.fitsPeriod(7, TimeValue(1000000000)));
}

TEST(LogRateModelTest, ABasePeriodMovesTheMultipleRowsAndIsAnnouncedOnlyWhenItChanges) {
    LogRateModelRX36 model;
    int changes = 0;
    model.dataChanged->connect([&](const vorn::ModelSelection&, const vorn::Model*) { ++changes; });
    // 2/2000 equals 1/1000 by value, so nothing is announced; comparing numerators and
    // denominators separately would signal a change.
    model.setBasePeriod(Rational(2, 2000));  // the initial 1 ms, written differently
    EXPECT_EQ(changes, 0);
    model.setBasePeriod(Rational(10, 1000));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.basePeriod(), Rational(1, 100));
    EXPECT_EQ(model.items[1].rate(), SampleRate::fromPeriod(Rational(1, 100)));
    // Row 16 has multiplier 1000, so a 10 ms base gives 10 s, and its label must be rebuilt with
    // it.
    EXPECT_EQ(model.items[16].rate(), SampleRate::fromPeriod(Rational(10, 1)));
    EXPECT_EQ(model.items[16].label, String(L"10 s"));
    EXPECT_EQ(model.items[0].rate().kind(), SampleRate::Off);

    // Rows with periods of their own keep them.
    LogRateModelQF7 qf7;
    qf7.setBasePeriod(Rational(1, 10));
    EXPECT_EQ(qf7.items[1].rate(), fixedUs(1000));
    EXPECT_EQ(qf7.items[1].label, String(L"1 KHz"));

    const std::unique_ptr<LogRateModel> copy = model.clone();
    ASSERT_NE(dynamic_cast<LogRateModelRX36*>(copy.get()), nullptr);
    EXPECT_EQ(copy->basePeriod(), Rational(1, 100));
    EXPECT_EQ(labels(*copy), labels(model));
}

TEST(LogRateModelTest, TheLoggerTypeChoosesTheTable) {
    EXPECT_NE(dynamic_cast<LogRateModelRX36*>(createLogRateModel(32).get()), nullptr);
    for (int type : {0, 21, 23, 31, 33})
        EXPECT_NE(dynamic_cast<LogRateModelQF7*>(createLogRateModel(type).get()), nullptr) << type;
}
