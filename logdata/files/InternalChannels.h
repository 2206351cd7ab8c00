#pragma once
// The channels every open log offers without storing them: the log time, the
// time into the current lap and the lap number, on the source's base period
// and computed from its lap table as they are read. The lap formatter names
// lap numbers for the views.

#include "logdata/files/LogChannel.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/SampleFormatters.h"

#include <cstdint>

namespace yev {

class InternalChannel : public LogChannel {
public:
    InternalChannel(LogChannelInfoPtr info, LogDataSource* source);
    bool hasSamples() override { return info()->sampleCount != 0; }
    bool onChannelChanged(LogChannel&) override { return false; }
    bool valueRange(double&, double&) override { return false; }

protected:
    LogDataSource* m_dataSource;
};

class InternalChannelFixedRate : public InternalChannel {
public:
    InternalChannelFixedRate(LogChannelInfoPtr info, LogDataSource* source);
    uint32_t readSamples(SampleBlock& block, uint64_t& nextIndex) override;
    bool indexAtTime(TimeValue time, uint64_t& index) override;
    TimeValue timeAtIndex(uint64_t index) override { return TimeValue(int64_t(index) * m_period.count); }
    TimeValue duration() override { return TimeValue(int64_t(m_sampleCount) * m_period.count); }
    bool isComputed() const override { return false; }

protected:
    // The value at time t, the lap table taken once per block.
    virtual PackedSample valueAt(int64_t t, const LogDataLapInfo* laps) const = 0;
    // The information of an internal channel named name on the period.
    static LogChannelInfoPtr makeInfo(LogDataSource& source, const char* name, TimeValue period, bool lap);

    TimeValue m_period;
    uint64_t m_sampleCount;
};

class InternalChannelTime : public InternalChannelFixedRate {
public:
    InternalChannelTime(LogDataSource& source, TimeValue period);

protected:
    PackedSample valueAt(int64_t t, const LogDataLapInfo* laps) const override;
};

class InternalChannelLapTime : public InternalChannelFixedRate {
public:
    InternalChannelLapTime(LogDataSource& source, TimeValue period);

protected:
    PackedSample valueAt(int64_t t, const LogDataLapInfo* laps) const override;
};

class InternalChannelLap : public InternalChannelFixedRate {
public:
    InternalChannelLap(LogDataSource& source, TimeValue period);

protected:
    PackedSample valueAt(int64_t t, const LogDataLapInfo* laps) const override;
};

// The lap at t: -1 without laps, else the last lap starting at or before t,
// 0 before every lap.
int32_t lapIndexAt(const LogDataLapInfo& laps, int64_t t);

// The kind the data sources' channel factories make.
LogChannelPtr makeInternalChannel(LogDataSource& source, LogChannelFactory::InternalKind kind, TimeValue period);

}  // namespace yev
