#pragma once
// A log held in memory for the configuration's tests: its channels are the
// log files' own data channels over records of stamped double samples, and
// the internal channels come from the log files as a format makes them. A
// channel named "Distance" is the log's distance channel.

#include "logdata/files/DataChannels.h"
#include "logdata/files/InternalChannels.h"
#include "logdata/files/LogDataSource.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace yev::configtest {

struct Record {
    LogChannelInfoPtr info;
    std::vector<int64_t> times;
    std::vector<double> values;
};

// Typed double samples at the given stamps.
inline LogChannelInfoPtr doubleChannel(const vorn::String& name, size_t count) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = name;
    info->setFlag(LogChannelInfo::FieldDecode, false);
    info->layout.setRawType(0x48);
    info->setFlag(LogChannelInfo::Enabled, true);
    info->rate = SampleRate(SampleRate::Variable);
    info->sampleCount = count;
    info->interpolation = 1;
    return info;
}

class Kinds : public LogChannelFactory {
public:
    LogChannelPtr makeInternalChannel(LogDataSource& source, InternalKind kind, TimeValue period) override {
        return yev::makeInternalChannel(source, kind, period);
    }
    LogChannelPtr makeDataChannel(LogDataSource& source, const LogChannelInfoPtr& info, uint32_t index, bool) override {
        return LogChannelPtr(new LogDataChannel(source, info, int32_t(index)));
    }
    LogChannelPtr makeMathChannel(LogDataSource&, const LogChannelInfoPtr&) override { return {}; }
    LogChannelPtr makeDerivedChannel(LogDataSource&, const LogChannelInfoPtr&) override { return {}; }
    LogChannelPtr makeProxy(const LogChannelPtr& channel) override { return LogChannelPtr(new LogChannelProxy(channel)); }
    bool isDerived(const LogChannelInfo&) override { return false; }
    bool refersToOtherFiles(const LogChannelInfoPtr&) override { return false; }
    bool redefine(LogChannel&, const LogChannelInfoPtr&) override { return false; }
};

class ConfigLog : public LogDataSource {
public:
    // With a limits queue the log's limits are computed as a real format's are.
    ConfigLog(LogDataSourceHost* host, Kinds& kinds, LogLimitsQueue* limits = nullptr)
        : LogDataSource(host, {&kinds, limits, nullptr}) {}
    // A limits job still running reads the records.
    ~ConfigLog() override { close(); }

    // Filled by the test, or by a subclass's readRecords on opening.
    std::vector<Record> records;
    TimeValue logDuration{2000000000};

    bool isStreamed() override { return false; }
    bool save(vorn::String*, const vorn::String&) override { return false; }
    uint32_t readSamples(uint32_t index, SampleBlock& block, uint64_t& next) override {
        next = block.start;
        if (index >= records.size()) return 0;
        const Record& r = records[index];
        const uint64_t size = r.values.size();
        const uint32_t n = block.start >= size ? 0 : uint32_t(std::min<uint64_t>(block.count, size - block.start));
        for (uint32_t k = 0; k < n; ++k) {
            block.samples[k] = doubleSample(r.values[block.start + k]);
            if (!block.times.empty()) block.times[k] = TimeValue(r.times[block.start + k]);
        }
        next = block.start + n;
        return n;
    }
    // The first sample stamped at t, else the last one before it; true while
    // t is not past the last stamp.
    bool indexAtTime(uint32_t index, TimeValue t, uint64_t& out) override {
        out = 0;
        if (index >= records.size() || records[index].times.empty()) return false;
        const std::vector<int64_t>& times = records[index].times;
        if (t.count < times.front()) return true;
        const auto at = std::lower_bound(times.begin(), times.end(), t.count);
        out = at == times.end() || *at > t.count ? uint64_t(at - times.begin()) - 1 : uint64_t(at - times.begin());
        return t.count <= times.back();
    }
    void timeAtIndex(TimeValue& time, uint32_t index, uint64_t i) override {
        time = TimeValue(0);
        if (index < records.size() && !records[index].times.empty())
            time = TimeValue(records[index].times[std::min<uint64_t>(i, records[index].times.size() - 1)]);
    }
    void channelDuration(TimeValue& time, LogChannel&) override { time = logDuration; }
    void displayName(vorn::String& out) override { out = vorn::String("config"); }
    bool writeToStf(stf::File&) override { return false; }
    void createLoggerSetup(vorn::RCPtr<LoggerSetup>& out) override { out.reset(); }
    bool trim(const TRange&, const std::function<void(double)>&, const uint8_t*) override { return false; }

protected:
    virtual bool readRecords(const vorn::String&, vorn::String*) { return true; }
    bool load(const vorn::String& path, vorn::String* error, ChannelsStateImpl& set) override {
        if (!readRecords(path, error)) return false;
        clearActiveIfManaged();
        buildChannels(set);
        indexChannels(set);
        rebuildLaps();
        auto distance = set.nameIndex.find(vorn::String("Distance"));
        if (distance != set.nameIndex.end()) set.distance = distance->second;
        return true;
    }
    void unload() override {}
    void info(LogDataSourceInfo& out) override {
        out.channelCount = uint32_t(records.size());
        out.duration = logDuration;
    }
    LogChannelInfoPtr channelInfo(uint32_t index) override { return records.at(index).info; }
};

}  // namespace yev::configtest
