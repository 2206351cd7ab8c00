#pragma once
// A data source of the log files' common base whose load registers
// channels given beforehand, with an optional distance channel: what a
// layer context of a loaded log hands to linking.

#include "logdata/files/LogDataSource.h"

#include <utility>
#include <vector>

namespace yev::mathtest {

// The calls of a data source that the maths tests' sources answer alike:
// nothing stored, nothing streamed, no set-up.
class QuietSource : public LogDataSource {
public:
    using LogDataSource::LogDataSource;

    bool isStreamed() override { return false; }
    bool save(vorn::String*, const vorn::String&) override { return false; }
    uint32_t readSamples(uint32_t, SampleBlock&, uint64_t& next) override {
        next = 0;
        return 0;
    }
    bool indexAtTime(uint32_t, TimeValue, uint64_t& index) override {
        index = 0;
        return false;
    }
    void timeAtIndex(TimeValue& time, uint32_t, uint64_t) override { time = TimeValue(0); }
    void channelDuration(TimeValue& time, LogChannel& channel) override { time = channel.duration(); }
    bool writeToStf(stf::File&) override { return false; }
    void createLoggerSetup(vorn::RCPtr<LoggerSetup>& out) override { out.reset(); }
    bool trim(const TRange&, const std::function<void(double)>&, const uint8_t*) override { return false; }

protected:
    void unload() override {}
};

class TestSource : public QuietSource {
public:
    TestSource(std::vector<LogChannelPtr> channels, LogChannelPtr distance)
        : QuietSource(nullptr, LogDataSourceServices{}), m_given(std::move(channels)), m_distance(std::move(distance)) {}

    void displayName(vorn::String& out) override { out = vorn::String("maths test source"); }

protected:
    bool load(const vorn::String&, vorn::String*, ChannelsStateImpl& set) override {
        for (const LogChannelPtr& c : m_given) {
            set.all.push_back(c);
            set.data.push_back(c);
            set.nameIndex[c->name()] = c;
        }
        set.distance = m_distance;
        return true;
    }
    void info(LogDataSourceInfo& out) override { out.channelCount = static_cast<uint32_t>(m_given.size()); }
    LogChannelInfoPtr channelInfo(uint32_t index) override { return m_given.at(index)->info(); }
    LogChannelInfoPtr mathsChannelInfo(uint32_t) override { return LogChannelInfoPtr(); }

private:
    std::vector<LogChannelPtr> m_given;
    LogChannelPtr m_distance;
};

inline vorn::RCPtr<TestSource> openSource(std::vector<LogChannelPtr> channels, LogChannelPtr distance = {}) {
    vorn::RCPtr<TestSource> source(new TestSource(std::move(channels), std::move(distance)));
    source->open(vorn::String("memory"), nullptr);
    return source;
}

}  // namespace yev::mathtest
