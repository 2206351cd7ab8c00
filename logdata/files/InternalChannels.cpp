/*
 * Computes log time, lap time and lap number from the sample index, without stored data. Each
 * kind's constructor passes the result of makeInfo to the fixed-rate base, which takes its period
 * and sample count from it. readSamples then turns indexes into times and asks the kind's valueAt
 * for the value at each.
 */
#include "logdata/files/InternalChannels.h"

#include "logdata/files/LogSensorInformation.h"
#include "logdata/files/SampleFormatters.h"

#include <algorithm>
#include <cstring>

namespace yev {

namespace {

// Internal channels carry typed samples.
constexpr uint32_t kInternalFlag = 0x10;

// Nanoseconds in, seconds out: 1500000000 becomes 1.5.
PackedSample secondsSample(int64_t ns) { return doubleSample(double(ns) / 1e9); }

}  // namespace

InternalChannel::InternalChannel(LogChannelInfoPtr info, LogDataSource* source)
    : LogChannel(std::move(info), source), m_dataSource(source) {}

// The pointer is passed on as a copy because the later initialisers still read it.
InternalChannelFixedRate::InternalChannelFixedRate(LogChannelInfoPtr info, LogDataSource* source)
    : InternalChannel(info, source), m_period(info->rate.period()), m_sampleCount(info->sampleCount) {}

LogChannelInfoPtr InternalChannelFixedRate::makeInfo(LogDataSource& source, const char* name, TimeValue period,
                                                     bool lap) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->setFlag(kInternalFlag, true);
    info->layout.setRawType(0x48);
    info->layout.rawSize = 8;
    info->setSensorInfo(vorn::RCPtr<LogSensorInfo>(new LogSensorInformation()));
    // The rate is held to at least 1 ns, but a period of 0 or less gives a count of 0 below, so
    // such a channel has no samples.
    info->rate = SampleRate::fromNanoseconds(uint64_t(std::max<int64_t>(1, period.count)));
    LogDataSourceInfo sourceInfo;
    source.fillInfo(sourceInfo);
    // A partial period at the end is dropped: 10.05 s at a period of 0.1 s gives 100 samples.
    info->sampleCount = period.count > 0 ? uint64_t(std::max<int64_t>(0, sourceInfo.duration.count / period.count)) : 0;
    info->name += vorn::String(name);
    if (lap) info->decimals = 0;
    info->setFormatString(vorn::String());
    info->setFormatter(lap ? SampleFormatterPtr(new LapFormatter()) : SampleFormatterPtr(new TimeFormatter()));
    return info;
}

uint32_t InternalChannelFixedRate::readSamples(SampleBlock& block, uint64_t& nextIndex) {
    const uint64_t start = block.start;
    nextIndex = start;
    if (start >= m_sampleCount) return 0;
    // The test above must come first, since this subtraction would wrap for a start past the end.
    const uint32_t n = uint32_t(std::min<uint64_t>(block.count, m_sampleCount - start));
    // The buffer grows but does not shrink, so entries past n may be older ones; the return value
    // tells how many are new.
    if (block.samples.size() < n) block.samples.resize(n);
    // One lap table for the whole block, whatever a rebuild does meanwhile.
    const vorn::RCPtr<LogDataLapInfo> laps = m_dataSource ? m_dataSource->lapInfo() : vorn::RCPtr<LogDataLapInfo>();
    const bool withTimes = !block.times.empty();
    for (uint32_t i = 0; i < n; ++i) {
        const int64_t t = int64_t(start + i) * m_period.count;
        if (withTimes && i < block.times.size()) block.times[i] = TimeValue(t);
        block.samples[i] = valueAt(t, laps.get());
    }
    return n;
}

// Refuses a period of 0 or less before dividing, and leaves the index alone whenever it returns
// false.
bool InternalChannelFixedRate::indexAtTime(TimeValue time, uint64_t& index) {
    if (m_period.count <= 0) return false;
    const int64_t i = time.count / m_period.count;
    if (uint64_t(i) >= m_sampleCount) return false;
    index = uint64_t(i);
    return true;
}

InternalChannelTime::InternalChannelTime(LogDataSource& source, TimeValue period)
    : InternalChannelFixedRate(makeInfo(source, ":Time", period, false), &source) {}

PackedSample InternalChannelTime::valueAt(int64_t t, const LogDataLapInfo*) const { return secondsSample(t); }

InternalChannelLapTime::InternalChannelLapTime(LogDataSource& source, TimeValue period)
    : InternalChannelFixedRate(makeInfo(source, ":LapTime", period, false), &source) {}

PackedSample InternalChannelLapTime::valueAt(int64_t t, const LogDataLapInfo* laps) const {
    // A log without laps counts its lap time from its start.
    if (!laps || laps->laps.empty()) return secondsSample(t);
    const int32_t lap = lapIndexAt(*laps, t);
    if (lap < 0) return doubleSample(0.0);
    // In a lap that starts at 60 s, the log time 75.5 s gives 15.5.
    return secondsSample(t - laps->laps[size_t(lap)].start.count);
}

InternalChannelLap::InternalChannelLap(LogDataSource& source, TimeValue period)
    : InternalChannelFixedRate(makeInfo(source, ":Lap", period, true), &source) {}

PackedSample InternalChannelLap::valueAt(int64_t t, const LogDataLapInfo* laps) const {
    const int32_t lap = laps ? lapIndexAt(*laps, t) : -1;
    // The -1 of a log without laps is widened with its sign, so it is stored as 64 set bits.
    return PackedSample{0x84, uint64_t(int64_t(lap))};
}

// Scans the whole table and the last entry that qualifies wins, so laps are expected in order of
// their start. With starts of 100, 200 and 300, time 250 gives 1 and time 50 gives 0.
int32_t lapIndexAt(const LogDataLapInfo& laps, int64_t t) {
    if (laps.laps.empty()) return -1;
    int32_t found = 0;
    for (size_t i = 0; i < laps.laps.size(); ++i)
        if (laps.laps[i].start.count <= t) found = int32_t(i);
    return found;
}

LogChannelPtr makeInternalChannel(LogDataSource& source, LogChannelFactory::InternalKind kind, TimeValue period) {
    switch (kind) {
    case LogChannelFactory::TimeChannel: return LogChannelPtr(new InternalChannelTime(source, period));
    case LogChannelFactory::LapTimeChannel: return LogChannelPtr(new InternalChannelLapTime(source, period));
    case LogChannelFactory::LapChannel: return LogChannelPtr(new InternalChannelLap(source, period));
    }
    // A kind outside the three gives null, so callers must check. The new channel is not added to
    // the source here.
    return LogChannelPtr();
}

}  // namespace yev
