#pragma once
// The channel kinds of a log's stored data: a channel whose samples the data
// source reads by its number, the same at a fixed period answering time and
// index itself, a channel of a rate and a length without values, and the
// proxy the user sees for a data channel with a zero reference.

#include "logdata/files/LogChannel.h"
#include "logdata/files/LogDataSource.h"

#include <cstdint>

namespace yev {

class LogDataChannel : public LogChannel {
public:
    LogDataChannel(LogDataSource& source, LogChannelInfoPtr info, int32_t number);
    uint32_t readSamples(SampleBlock& block, uint64_t& nextIndex) override;
    uint32_t longReadBytes() override { return m_dataSource ? m_dataSource->longReadBytes(uint32_t(m_number)) : 0; }
    bool indexAtTime(TimeValue time, uint64_t& index) override;
    TimeValue timeAtIndex(uint64_t index) override;
    bool hasSamples() override { return info()->sampleCount != 0; }
    bool onChannelChanged(LogChannel&) override { return false; }
    TimeValue duration() override;
    // What the source knows of this channel's range.
    bool valueRange(double& minimum, double& maximum) override;
    bool isComputed() const override { return false; }
    int32_t channelNumber() const { return m_number; }

protected:
    LogDataSource* m_dataSource;
    int32_t m_number;
};

// index = time / period, truncated toward zero, accepted below count.
bool fixedRateIndex(TimeValue time, TimeValue period, uint64_t count, uint64_t& index);

class LogDataChannelFixedRate : public LogDataChannel {
public:
    // Throws vorn::Exception on a variable rate.
    LogDataChannelFixedRate(LogDataSource& source, LogChannelInfoPtr info, int32_t number);
    bool indexAtTime(TimeValue time, uint64_t& index) override {
        return fixedRateIndex(time, m_period, m_sampleCount, index);
    }
    TimeValue timeAtIndex(uint64_t index) override { return TimeValue(m_period.count * int64_t(index)); }
    TimeValue duration() override { return TimeValue(int64_t(m_sampleCount) * m_period.count); }

private:
    TimeValue m_period;
    uint64_t m_sampleCount;
};

class NullChannel : public LogChannel {
public:
    // Throws vorn::Exception on a variable rate.
    explicit NullChannel(LogChannelInfoPtr info);
    uint32_t readSamples(SampleBlock& block, uint64_t& nextIndex) override;
    bool indexAtTime(TimeValue time, uint64_t& index) override {
        return fixedRateIndex(time, m_period, m_sampleCount, index);
    }
    TimeValue timeAtIndex(uint64_t index) override { return TimeValue(m_period.count * int64_t(index)); }
    bool hasSamples() override { return m_sampleCount != 0; }
    bool onChannelChanged(LogChannel&) override { return false; }
    TimeValue duration() override { return TimeValue(int64_t(m_sampleCount) * m_period.count); }
    bool valueRange(double& minimum, double& maximum) override;
    bool isComputed() const override { return false; }

private:
    TimeValue m_period;
    uint64_t m_sampleCount;
};

// Stands for a target channel. An override (the target with its zero
// channel subtracted) may take the target's place; reads check that the
// block's raw type is still the current channel's.
class LogChannelProxy : public LogChannel {
public:
    explicit LogChannelProxy(const LogChannelPtr& target);

    LogChannelPtr current();
    const LogChannelPtr& target() const { return m_target; }
    // The expression that subtracts the target's "~Z:" channel, or empty when
    // zeroing is off or there is no zero channel.
    vorn::String zeroExpression();
    // Puts channel (null: the target) in the target's place.
    void setOverride(const LogChannelPtr& channel);
    // Puts the math channel of the zero expression in the target's place,
    // or the target back when the expression is empty; a new override is
    // registered with the data source and compiled. Without the maths
    // installed (or a data source) nothing changes. Whether the override
    // changed; the caller announces it.
    bool updateOverride();
    // Checks the override first.
    void notifyDataChanged() override;
    void refreshInfo();

    uint32_t readSamples(SampleBlock& block, uint64_t& nextIndex) override;
    bool indexAtTime(TimeValue time, uint64_t& index) override { return current()->indexAtTime(time, index); }
    TimeValue timeAtIndex(uint64_t index) override { return current()->timeAtIndex(index); }
    bool hasSamples() override { return m_target->hasSamples(); }
    bool onChannelChanged(LogChannel& other) override;
    TimeValue duration() override { return m_target->duration(); }
    bool valueRange(double& minimum, double& maximum) override { return current()->valueRange(minimum, maximum); }
    bool isComputed() const override { return m_target->isComputed(); }
    // The target's statistics, unless an override is in place.
    bool loadProxyStatistics();

private:
    LogChannelPtr m_target;
    LogChannelPtr m_override;
};

}  // namespace yev
