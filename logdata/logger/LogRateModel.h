#pragma once
// The logging rates a data-logger set-up offers for its channels: a
// one-column item model of rate labels with lookups between rates, rows
// and labels. The RX36 internal logger's rows are multiples of its frame
// base period (its one-byte rate codes); every other logger offers fixed
// periods of its own.
#include "logdata/files/SampleRate.h"
#include "logdata/files/TimeValue.h"

#include "framework/core/ListModel.h"
#include "framework/core/Rational64.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>

namespace yev {

// The frame divisor of an RX36 channel's rate code 0-15; 0 for any other
// code (such a channel is never sampled).
uint32_t rx36RateMultiplier(uint8_t code);
// The code's multiplier times the log's base period in microseconds, as
// exact seconds (the product taken in 64 bits); 0 seconds for an unknown code.
vorn::Rational rx36ChannelPeriod(uint8_t code, uint32_t basePeriodMicroseconds);

struct LogRateItem {
    uint8_t kind = SampleRate::Fixed;
    // 0 when the row has a period of its own; else the row's period is this
    // many times its base period (held in period).
    int64_t multiplier = 0;
    vorn::Rational period{1, 1000};
    vorn::String label;

    // Fixed, 1 ms.
    LogRateItem();
    static LogRateItem off();
    static LogRateItem multiple(int64_t multiplier, const vorn::Rational& basePeriod);
    static LogRateItem fixedMicroseconds(int64_t microseconds);

    SampleRate rate() const;
    // A multiple row takes the period as its base; a row with a period of its
    // own and the off row keep theirs. The label follows.
    void setBasePeriod(const vorn::Rational& basePeriod);

private:
    void updateLabel() { label = rate().text(); }
};

struct LogRateModelTraits : vorn::FieldTraits<LogRateModelTraits, LogRateItem> {
    LogRateModelTraits();
    vorn::String getDisplayText(const LogRateItem& item, int) const { return item.label; }
};

class LogRateModel : public vorn::DequeModel<LogRateItem, LogRateModelTraits> {
public:
    // The rate a logger's own rate value stands for.
    virtual SampleRate loggerRate(int64_t value) const = 0;
    virtual std::unique_ptr<LogRateModel> clone() const = 0;
    // Hands a new base period to every row and announces the change; the
    // same period again changes and announces nothing.
    virtual void setBasePeriod(const vorn::Rational& period);
    // A copy of the first row of the rate; a default row when none has it.
    virtual LogRateItem itemForRate(const SampleRate& rate) const;
    // The slowest row at least as fast as the request; the fastest row for a
    // request faster than all, the slowest for one slower than all.
    virtual SampleRate nearestRate(const SampleRate& rate) const;
    // False for 0; else whether the time fits in the period of loggerRate(value).
    virtual bool fitsPeriod(int64_t value, const TimeValue& time) const;
    // The index (row, 0) of the first row of the rate; invalid when none.
    virtual vorn::ModelIndex indexOfRate(const SampleRate& rate) const;
    // A copy of the first row whose label is exactly the text; a default row
    // when none is.
    virtual LogRateItem itemForLabel(const vorn::String& label) const;

    const vorn::Rational& basePeriod() const { return m_basePeriod; }

protected:
    LogRateModel() = default;
    LogRateModel(const LogRateModel&) = default;
    // Replaces the rows in one step: the old removed, the new announced as
    // inserted, then the whole model as changed.
    void loadRows(const std::deque<LogRateItem>& rows);

    // The frame base before any is set: 1 ms, the default row's period.
    vorn::Rational m_basePeriod{1, 1000};
};

// The RX36 internal logger (set-up logger type 32): off, then rate codes 0-15.
class LogRateModelRX36 : public LogRateModel {
public:
    LogRateModelRX36();
    // Whatever the value, the slowest row.
    SampleRate loggerRate(int64_t value) const override;
    std::unique_ptr<LogRateModel> clone() const override;
};

// Every other logger: off, then fixed periods from 1 ms to 5 min.
class LogRateModelQF7 : public LogRateModel {
public:
    LogRateModelQF7();
    // The value is a period in units of 100 ns; the nearest row's rate.
    SampleRate loggerRate(int64_t value) const override;
    std::unique_ptr<LogRateModel> clone() const override;
};

// The model a set-up of the logger type offers.
std::unique_ptr<LogRateModel> createLogRateModel(int loggerType);

}  // namespace yev
