/*
 * Builds the rate rows of a logger set-up, Off first and then from the fastest period to the
 * slowest, and looks them up by rate, label or nearness. That order carries meaning: the
 * nearest-rate walk stops at the first row slower than the request, and the RX36 model takes its
 * last row as the slowest. A row's label is derived from its rate, so each change to a row's kind,
 * multiplier or period ends by refreshing the label.
 */
#include "logdata/logger/LogRateModel.h"

#include "framework/core/Translator.h"

#include <array>

namespace yev {

namespace {

// The position is the rate code, so code 5 gives 10. The RX36 model puts Off in front, which
// places code n in row n + 1.
constexpr std::array<uint32_t, 16> kRx36Multipliers = {1, 2, 4, 5, 8, 10, 20, 25, 40, 50, 100, 125, 200, 250, 500, 1000};

constexpr std::array<int64_t, 17> kQf7Microseconds = {1000,    2000,    5000,     10000,    20000,    50000,
                                                      100000,  200000,  500000,   1000000,  2000000,  5000000,
                                                      10000000, 30000000, 60000000, 120000000, 300000000};

}  // namespace

uint32_t rx36RateMultiplier(uint8_t code) { return code < kRx36Multipliers.size() ? kRx36Multipliers[code] : 0; }

vorn::Rational rx36ChannelPeriod(uint8_t code, uint32_t basePeriodMicroseconds) {
    // Code 5 on a base of 1000 microseconds gives 10000/1000000 s, or 10 ms.
    const int64_t product = int64_t(rx36RateMultiplier(code)) * int64_t(basePeriodMicroseconds);
    return vorn::Rational(product, 1000000);
}

LogRateItem::LogRateItem() { updateLabel(); }

LogRateItem LogRateItem::off() {
    LogRateItem item;
    item.kind = SampleRate::Off;
    // The constructor has already labelled the item as 1 ms, so the label must be made again.
    item.updateLabel();
    return item;
}

LogRateItem LogRateItem::multiple(int64_t multiplier, const vorn::Rational& basePeriod) {
    LogRateItem item;
    item.multiplier = multiplier;
    item.period = basePeriod;
    item.updateLabel();
    return item;
}

LogRateItem LogRateItem::fixedMicroseconds(int64_t microseconds) {
    LogRateItem item;
    item.period = vorn::Rational::fromMicroseconds(microseconds);
    item.updateLabel();
    return item;
}

SampleRate LogRateItem::rate() const {
    if (kind != SampleRate::Fixed) return SampleRate(kind, vorn::Rational(1, 1));
    vorn::Rational seconds = period;
    // Only the numerator is scaled: 25 times 1/1000 s is 25/1000 s. A product beyond 64 bits
    // yields Undefined instead of a wrapped period.
    if (multiplier != 0 && __builtin_mul_overflow(period.numerator, multiplier, &seconds.numerator))
        return SampleRate(SampleRate::Undefined);
    // A zero numerator makes the rate Off.
    return SampleRate::fromPeriod(seconds);
}

void LogRateItem::setBasePeriod(const vorn::Rational& basePeriod) {
    if (kind == SampleRate::Fixed && multiplier != 0) period = basePeriod;
    updateLabel();
}

LogRateModelTraits::LogRateModelTraits() {
    auto& column = addColumn(vorn::String());
    column.titleFunction = [] { return vorn::tr("Rate"); };
    column.displayTextFunction = [](const LogRateItem& item) { return item.label; };
}

void LogRateModel::loadRows(const std::deque<LogRateItem>& rows) {
    const int old = count();
    items.clear();
    // The rows are already gone here, so the range comes from the saved count; an empty model
    // announces no removal.
    if (old > 0) rowsRemoved(vorn::rootIndex(), 0, old - 1);
    items = rows;
    if (!items.empty()) rowsInserted(vorn::rootIndex(), 0, count() - 1);
    notifyAllChanged();
}

void LogRateModel::setBasePeriod(const vorn::Rational& period) {
    if (period == m_basePeriod) return;
    m_basePeriod = period;
    for (LogRateItem& item : items) item.setBasePeriod(period);
    notifyAllChanged();
}

LogRateItem LogRateModel::itemForRate(const SampleRate& rate) const {
    for (const LogRateItem& item : items)
        if (item.rate() == rate) return item;
    // A miss looks like a real 1 ms row; indexOfRate tells the two apart.
    return LogRateItem();
}

SampleRate LogRateModel::nearestRate(const SampleRate& rate) const {
    SampleRate candidate(SampleRate::Undefined);
    for (const LogRateItem& item : items) {
        const SampleRate row = item.rate();
        if (row == rate) return row;
        // Off has no period to compare; it is returned only on an exact match above.
        if (row.kind() == SampleRate::Off) continue;
        if (!rate.isFasterThan(row)) {
            candidate = row;
            continue;
        }
        // With fixed periods, a 3 ms request passes 1 and 2 ms, stops at 5 ms and returns 2 ms. A
        // 0.5 ms request stops at once with no candidate and gets the 1 ms row.
        return candidate.kind() == SampleRate::Fixed ? candidate : row;
    }
    // Reached when no row is slower than the request, or with no rows, which leaves Undefined.
    return candidate;
}

bool LogRateModel::fitsPeriod(int64_t value, const TimeValue& time) const {
    if (value == 0) return false;
    // A time equal to the period still fits.
    return !(time > loggerRate(value).period());
}

vorn::ModelIndex LogRateModel::indexOfRate(const SampleRate& rate) const {
    for (int row = 0; row < count(); ++row)
        if (items[std::size_t(row)].rate() == rate) return index(row, 0, vorn::rootIndex());
    return vorn::ModelIndex();
}

LogRateItem LogRateModel::itemForLabel(const vorn::String& label) const {
    for (const LogRateItem& item : items)
        if (item.label == label) return item;
    return LogRateItem();
}

LogRateModelRX36::LogRateModelRX36() {
    std::deque<LogRateItem> rows{LogRateItem::off()};
    for (uint32_t multiplier : kRx36Multipliers) rows.push_back(LogRateItem::multiple(multiplier, m_basePeriod));
    loadRows(rows);
}

SampleRate LogRateModelRX36::loggerRate(int64_t) const {
    return items.empty() ? SampleRate(SampleRate::Undefined) : items.back().rate();
}

std::unique_ptr<LogRateModel> LogRateModelRX36::clone() const { return std::make_unique<LogRateModelRX36>(*this); }

LogRateModelQF7::LogRateModelQF7() {
    std::deque<LogRateItem> rows{LogRateItem::off()};
    // The multiplier stays 0, so a new base period leaves these rows unchanged.
    for (int64_t microseconds : kQf7Microseconds) rows.push_back(LogRateItem::fixedMicroseconds(microseconds));
    loadRows(rows);
}

SampleRate LogRateModelQF7::loggerRate(int64_t value) const {
    // 100 ns units: ten million to the second.
    return nearestRate(SampleRate::fromPeriod(vorn::Rational(value, 10000000)));
}

std::unique_ptr<LogRateModel> LogRateModelQF7::clone() const { return std::make_unique<LogRateModelQF7>(*this); }

std::unique_ptr<LogRateModel> createLogRateModel(int loggerType) {
    if (loggerType == 32) return std::make_unique<LogRateModelRX36>();
    return std::make_unique<LogRateModelQF7>();
}

}  // namespace yev
