#pragma once
// A small log held in memory for the tests of the log files folder: channels
// over stored stamps or a fixed period, and a data source of the common base
// that builds them from descriptions, with the fakes of what a source talks
// to (its host, the limits queue, the lap arithmetic, the channel kinds).

#include "logdata/files/LogChannel.h"
#include "logdata/files/LogDataSource.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace yev::logtest {

// An in-memory channel: stored times, or a fixed period from time 0; typed
// double samples, or raw 16-bit elements when its information asks for
// field decoding.
class MemoryChannel : public LogChannel {
public:
    MemoryChannel(LogChannelInfoPtr info, std::vector<int64_t> times, std::vector<double> values, int64_t period = 0,
                  LogChannelSourceHooks* source = nullptr)
        : LogChannel(std::move(info), source), m_times(std::move(times)), m_values(std::move(values)), m_period(period) {}

    uint32_t readSamples(SampleBlock& block, uint64_t& next) override {
        ++reads;
        const uint64_t size = m_values.size();
        const uint64_t first = block.start;
        const uint32_t n = first >= size ? 0 : static_cast<uint32_t>(std::min<uint64_t>(block.count, size - first));
        for (uint32_t k = 0; k < n; ++k) {
            const double v = m_values[first + k];
            if (block.descriptor.rawType != 0) {
                const uint16_t raw = static_cast<uint16_t>(v);
                block.raw[size_t(k) * 2] = uint8_t(raw);
                block.raw[size_t(k) * 2 + 1] = uint8_t(raw >> 8);
            } else {
                block.samples[k] = doubleSample(v);
            }
            if (!block.times.empty()) block.times[k] = TimeValue(timeOf(first + k));
        }
        next = first + n;
        return n;
    }
    // As a source over sorted stamps answers: a time between two stamps
    // gives the earlier sample, whichever block a reader holds.
    bool indexAtTime(TimeValue t, uint64_t& index) override {
        index = 0;
        const uint64_t size = m_values.size();
        if (size == 0 || t.count < timeOf(0)) return true;
        // The first sample stamped at t, else the last one before t.
        uint64_t first = 0;
        while (first < size && timeOf(first) < t.count)
            ++first;
        index = first == size || timeOf(first) > t.count ? first - 1 : first;
        return t.count <= timeOf(size - 1);
    }
    TimeValue timeAtIndex(uint64_t i) override { return TimeValue(m_values.empty() ? 0 : timeOf(std::min<uint64_t>(i, m_values.size() - 1))); }
    bool hasSamples() override { return !m_values.empty(); }
    bool onChannelChanged(LogChannel&) override {
        ++changesSeen;
        return false;
    }
    bool refresh() override {
        ++refreshes;
        return false;
    }
    TimeValue duration() override { return TimeValue(m_values.empty() ? 0 : timeOf(m_values.size() - 1)); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

    // Counted from every reader thread of the files that share the channel.
    std::atomic<int> reads{0};
    int changesSeen = 0;
    int refreshes = 0;

private:
    int64_t timeOf(uint64_t i) const { return m_period ? static_cast<int64_t>(i) * m_period : m_times[i]; }
    std::vector<int64_t> m_times;
    std::vector<double> m_values;
    int64_t m_period;
};


// One recorded channel of a memory log: its description and its samples.
struct MemoryRecord {
    LogChannelInfoPtr info;
    std::vector<int64_t> times;
    std::vector<double> values;
    int64_t period = 0;
};

class MemoryHost : public LogDataSourceHost {
public:
    void notifyChannelChanged(LogChannel& channel) override { changed.push_back(&channel); }
    void notifyBaseUnitsChanged() override { ++baseUnits; }
    void notifyLimitsChanged() override { ++limits; }
    void notifyPeakDataChanged(LogChannel&) override { ++peaks; }
    void notifyChannelsChanged() override { ++channelsChanged; }
    vorn::String fileName() const override { return name; }
    vorn::RCPtr<MathInfo> cachedMathInfo() override { return maths; }
    std::shared_ptr<const vorn::units::UnitsModel> unitsModel() const override { return units; }

    vorn::RCPtr<MathInfo> maths;
    std::shared_ptr<const vorn::units::UnitsModel> units;
    std::vector<LogChannel*> changed;
    int baseUnits = 0, limits = 0, peaks = 0, channelsChanged = 0;
    vorn::String name;
};

class MemoryLimitsQueue : public LogLimitsQueue {
public:
    void enqueue(const LogChannelPtr& channel) override { queued.push_back(channel.get()); }
    void withdraw(LogChannel& channel) override { withdrawn.push_back(&channel); }
    void prioritise(LogChannel& channel) override { prioritised.push_back(&channel); }
    // No worker runs here.
    void waitUntilIdle(const LogChannelSourceHooks&) override {}
    std::vector<LogChannel*> queued, withdrawn, prioritised;
};

// Laps from one enabled lap marker to the next; the other enabled markers
// inside a lap are its splits.
class MemoryLapBuilder : public LogLapBuilder {
public:
    void computeSpans(std::deque<LogDataMarker>&, uint8_t) override { ++spanRuns; }
    std::vector<LogDataLap> buildLaps(const std::deque<LogDataMarker>& markers, uint8_t kind, TimeValue) override {
        std::vector<LogDataLap> laps;
        for (const LogDataMarker& marker : markers) {
            if (!marker.enabled) continue;
            if (marker.kind == kind) {
                if (!laps.empty()) laps.back().end = marker.time;
                laps.push_back(LogDataLap{marker.time, marker.time, {}});
            } else if (!laps.empty()) {
                laps.back().splits.push_back(marker.time);
            }
        }
        if (!laps.empty()) laps.pop_back();  // the last lap marker opens no lap
        return laps;
    }
    int spanRuns = 0;
};

// A maths channel of the memory log: no samples; its definition's
// expression is its information's comment, "other:" marking one that
// refers to other files and "bad" one that does not compile.
class MemoryMathChannel : public MemoryChannel {
public:
    MemoryMathChannel(LogChannelInfoPtr definition, LogChannelSourceHooks* source)
        : MemoryChannel(std::move(definition), {}, {}, 0, source) {}
    bool isComputed() const override { return true; }
    CompileStatus compile() override {
        ++compiles;
        CompileStatus status;
        if (info()->comment == vorn::String("bad")) {
            status.ok = 0;
            status.message = vorn::String("cannot compile ") + name();
        }
        return status;
    }
    void setDependencies(const std::vector<LogLayerSource>&, int32_t) override { ++dependencyRuns; }
    int compiles = 0;
    int dependencyRuns = 0;
};

class MemoryLogSource;

// Makes memory channels; internal channels are named "Time", "Lap Time" and
// "Lap"; a description whose comment is "derived" is derived.
class MemoryChannelFactory : public LogChannelFactory {
public:
    LogChannelPtr makeInternalChannel(LogDataSource& source, InternalKind kind, TimeValue) override;
    LogChannelPtr makeDataChannel(LogDataSource& source, const LogChannelInfoPtr& info, uint32_t index,
                                  bool fixedRate) override;
    LogChannelPtr makeMathChannel(LogDataSource& source, const LogChannelInfoPtr& definition) override {
        ++mathsMade;
        return LogChannelPtr(new MemoryMathChannel(definition, &source));
    }
    LogChannelPtr makeDerivedChannel(LogDataSource& source, const LogChannelInfoPtr& info) override {
        return LogChannelPtr(new MemoryMathChannel(info, &source));
    }
    LogChannelPtr makeProxy(const LogChannelPtr& channel) override {
        LogChannelInfoPtr info = LogChannelInfo::cloneBare(*channel->info());
        info->name = vorn::String("proxy ") + info->name;
        info->channelId = vorn::Uuid(vorn::Uuid::Create);
        return LogChannelPtr(new MemoryChannel(info, {}, {}, 0, channel->dataSource()));
    }
    bool isDerived(const LogChannelInfo& info) override { return info.comment == vorn::String("derived"); }
    bool refersToOtherFiles(const LogChannelInfoPtr& definition) override {
        return definition->comment.StartsWith("other:");
    }
    bool redefine(LogChannel& channel, const LogChannelInfoPtr& definition) override {
        const LogChannelInfoPtr now = channel.info();
        if (now->name == definition->name && now->comment == definition->comment) return false;
        channel.publishInfo(definition);
        return true;
    }
    int mathsMade = 0;
};

// A log in memory on the common data-source base.
class MemoryLogSource : public LogDataSource {
public:
    explicit MemoryLogSource(LogDataSourceHost* host = nullptr, LogDataSourceServices services = {})
        : LogDataSource(host, services) {}
    using LogDataSource::installDistanceChannel;

    std::vector<MemoryRecord> records;
    std::vector<LogChannelInfoPtr> fileMaths;
    std::deque<LogDataMarker> fileMarkers;
    vorn::String notes;
    TimeValue logDuration{0};
    bool failLoad = false;
    bool throwOnLoad = false;
    int unloads = 0;
    std::vector<bool> activeCalls;

    bool isStreamed() override { return false; }
    void notesXml(vorn::String& out) override { out = notes; }
    bool save(vorn::String* error, const vorn::String&) override {
        if (error) *error = vorn::String("Cannot save memory logs.");
        return false;
    }
    uint32_t readSamples(uint32_t index, SampleBlock& request, uint64_t& next) override {
        next = 0;
        if (!isOpen() || index >= m_channels.size()) return 0;
        return m_channels[index]->readSamples(request, next);
    }
    bool indexAtTime(uint32_t index, TimeValue time, uint64_t& out) override {
        out = 0;
        if (!isOpen() || index >= m_channels.size()) return false;
        return m_channels[index]->indexAtTime(time, out);
    }
    void timeAtIndex(TimeValue& time, uint32_t index, uint64_t sample) override {
        time = TimeValue(0);
        if (isOpen() && index < m_channels.size()) time = m_channels[index]->timeAtIndex(sample);
    }
    void channelDuration(TimeValue& time, LogChannel& channel) override { time = isOpen() ? channel.duration() : TimeValue(0); }
    void displayName(vorn::String& out) override { out = vorn::String(".memory"); }
    bool writeToStf(stf::File&) override { return false; }
    void createLoggerSetup(vorn::RCPtr<LoggerSetup>& out) override { out.reset(); }
    bool trim(const TRange&, const std::function<void(double)>&, const uint8_t*) override { return false; }

    // The memory channel the factory made for a record.
    void adopt(uint32_t index, const LogChannelPtr& channel) {
        if (m_channels.size() <= index) m_channels.resize(index + 1);
        m_channels[index] = channel;
    }
    const MemoryRecord& record(uint32_t index) const { return records.at(index); }

protected:
    bool load(const vorn::String&, vorn::String* error, ChannelsStateImpl& set) override {
        if (failLoad) {
            if (error) *error = vorn::String("unreadable memory log");
            return false;
        }
        if (throwOnLoad) throw std::runtime_error("reader gave up");
        clearActiveIfManaged();
        loadMarkers(fileMarkers);
        buildChannels(set);
        indexChannels(set);
        rebuildLaps();
        setLoadedLapMarkerKind(32);
        return true;
    }
    void unload() override { ++unloads; }
    void info(LogDataSourceInfo& out) override {
        out.channelCount = static_cast<uint32_t>(records.size());
        out.mathsChannelCount = static_cast<uint32_t>(fileMaths.size());
        out.duration = logDuration;
        out.lapMarkerKind = lapMarkerKind();
    }
    LogChannelInfoPtr channelInfo(uint32_t index) override { return records.at(index).info; }
    LogChannelInfoPtr mathsChannelInfo(uint32_t index) override { return fileMaths.at(index); }
    void setActive(bool on) override { activeCalls.push_back(on); }

private:
    std::vector<LogChannelPtr> m_channels;
};

inline LogChannelPtr MemoryChannelFactory::makeInternalChannel(LogDataSource& source, InternalKind kind, TimeValue) {
    static const char* const names[] = {"Time", "Lap Time", "Lap"};
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = vorn::String(names[kind]);
    return LogChannelPtr(new MemoryChannel(info, {}, {}, 0, &source));
}

inline LogChannelPtr MemoryChannelFactory::makeDataChannel(LogDataSource& source, const LogChannelInfoPtr& info,
                                                           uint32_t index, bool) {
    auto& memory = static_cast<MemoryLogSource&>(source);
    const MemoryRecord& record = memory.record(index);
    LogChannelPtr channel(new MemoryChannel(info, record.times, record.values, record.period, &source));
    memory.adopt(index, channel);
    return channel;
}

}  // namespace yev::logtest
