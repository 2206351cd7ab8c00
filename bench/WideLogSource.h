/*
 * Simulates a log with as many channels as the caller asks for, without a file behind it. Loading
 * a WideLog makes one info record per channel, then has the base class build and index the channel
 * set, with KindsFactory supplying the channel objects. Queries about time are answered by
 * arithmetic, and reads of samples come back empty. The log passes on only the address of the
 * factory it is given, so the factory has to outlive it.
 */
#pragma once
// A log of many channels for the log benchmarks: every channel a fixed-rate
// data channel named "Channel n" without samples, made through the log
// files' own channel kinds, so that opening it costs what the channel set
// costs.

#include "logdata/files/DataChannels.h"
#include "logdata/files/InternalChannels.h"
#include "logdata/files/LogDataSource.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace bench {

// A period of 1,000,000 ns and 1,000 samples make one second, the same duration that WideLog
// reports; change them together. The samples are only announced: readSamples delivers none.
inline yev::LogChannelInfoPtr wideInfo(uint32_t i) {
    yev::LogChannelInfoPtr info(new yev::LogChannelInfo());
    info->name = vorn::String::Format("Channel %u", i);
    info->rate = yev::SampleRate::fromNanoseconds(1000000);
    info->sampleCount = 1000;
    info->setFlag(yev::LogChannelInfo::Enabled, true);
    return info;
}

// The log kinds of the log files folder, as a format's factory makes them.
class KindsFactory : public yev::LogChannelFactory {
public:
    yev::LogChannelPtr makeInternalChannel(yev::LogDataSource& source, InternalKind kind, yev::TimeValue period) override {
        return yev::makeInternalChannel(source, kind, period);
    }
    yev::LogChannelPtr makeDataChannel(yev::LogDataSource& source, const yev::LogChannelInfoPtr& info, uint32_t index,
                                       bool fixedRate) override {
        if (fixedRate) return yev::LogChannelPtr(new yev::LogDataChannelFixedRate(source, info, int32_t(index)));
        return yev::LogChannelPtr(new yev::LogDataChannel(source, info, int32_t(index)));
    }
    // Math and derived channels come back null, in keeping with isDerived, which answers false for
    // every info.
    yev::LogChannelPtr makeMathChannel(yev::LogDataSource&, const yev::LogChannelInfoPtr&) override { return {}; }
    yev::LogChannelPtr makeDerivedChannel(yev::LogDataSource&, const yev::LogChannelInfoPtr&) override { return {}; }
    yev::LogChannelPtr makeProxy(const yev::LogChannelPtr& channel) override {
        return yev::LogChannelPtr(new yev::LogChannelProxy(channel));
    }
    bool isDerived(const yev::LogChannelInfo&) override { return false; }
    bool refersToOtherFiles(const yev::LogChannelInfoPtr&) override { return false; }
    bool redefine(yev::LogChannel&, const yev::LogChannelInfoPtr&) override { return false; }
};

class WideLog : public yev::LogDataSource {
public:
    WideLog(yev::LogDataSourceHost* host, KindsFactory& factory, uint32_t count)
        : LogDataSource(host, {&factory, nullptr, nullptr}), m_count(count) {}
    bool isStreamed() override { return false; }
    bool save(vorn::String*, const vorn::String&) override { return false; }
    // Returning no samples, with next reset to 0, tells a reader that there is nothing to go on
    // with.
    uint32_t readSamples(uint32_t, yev::SampleBlock&, uint64_t& next) override {
        next = 0;
        return 0;
    }
    bool indexAtTime(uint32_t, yev::TimeValue, uint64_t& index) override {
        index = 0;
        return false;
    }
    // Follows from the 1 ms period: index 250 lies at 250,000,000 ns, a quarter of the duration.
    // The index isn't checked against the sample count.
    void timeAtIndex(yev::TimeValue& time, uint32_t, uint64_t i) override { time = yev::TimeValue(int64_t(i) * 1000000); }
    void channelDuration(yev::TimeValue& time, yev::LogChannel&) override { time = yev::TimeValue(1000000000); }
    void displayName(vorn::String& out) override { out = vorn::String("wide"); }
    bool writeToStf(yev::stf::File&) override { return false; }
    void createLoggerSetup(vorn::RCPtr<yev::LoggerSetup>& out) override { out.reset(); }
    bool trim(const yev::TRange&, const std::function<void(double)>&, const uint8_t*) override { return false; }

protected:
    // The records must be complete before the channels are built, because channelInfo answers from
    // them and its at() throws for an index not yet there. Clearing first keeps a second load from
    // doubling them.
    bool load(const vorn::String&, vorn::String*, ChannelsStateImpl& set) override {
        m_infos.clear();
        for (uint32_t i = 0; i < m_count; ++i)
            m_infos.push_back(wideInfo(i));
        buildChannels(set);
        indexChannels(set);
        return true;
    }
    void unload() override {}
    // Uses the requested count and not the records, so the answer is the same before loading.
    void info(yev::LogDataSourceInfo& out) override {
        out.channelCount = m_count;
        out.duration = yev::TimeValue(1000000000);
    }
    yev::LogChannelInfoPtr channelInfo(uint32_t index) override { return m_infos.at(index); }

private:
    uint32_t m_count;
    std::vector<yev::LogChannelInfoPtr> m_infos;
};

}  // namespace bench
