#pragma once
// The channel of an open log: one recorded or computed quantity. Every view,
// reader and worker reaches its samples through this interface; the kinds of
// channel (recorded data, fixed rate, proxies, internal and maths channels)
// supply the sample access.
//
// What all kinds share lives here: the information record and how it is
// replaced (copy, change, publish, count), the channel lock with its order
// before the data source's lock, the notifications through the data source
// (always sent after the lock is released), the statistics with their cache
// file, the peak data and the value index of monotonic channels.

#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/system/Uuid.h"
#include "framework/services/units/UnitId.h"
#include "framework/services/units/Units.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/ReadWriteLock.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/files/TimeValue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace yev {

class LogChannel;
struct LogLayerSource;
struct SampleBlock;
using LogChannelPtr = vorn::RCPtr<LogChannel>;

// What a channel asks of its data source. The data sources implement it; a
// channel without one sends nothing, queues nothing and caches nothing.
class LogChannelSourceHooks {
public:
    virtual ~LogChannelSourceHooks() = default;
    virtual ReadWriteLock& sourceLock() = 0;
    // The path of the source's file; empty when it has none.
    virtual vorn::String sourceFilePath() const = 0;
    virtual void notifyDataChanged(LogChannel& channel) = 0;
    virtual void notifyPropertiesChanged(LogChannel& channel) = 0;
    virtual void notifyLimitsChanged(LogChannel& channel) = 0;
    virtual void notifyPeakDataChanged(LogChannel& channel) = 0;
    virtual void requestLimits(LogChannel& channel) = 0;
    virtual void prioritiseLimits(LogChannel& channel) = 0;
    virtual void cancelLimits(LogChannel& channel) = 0;
    // The units model of the source's log file; a source without a file
    // has none.
    virtual std::shared_ptr<const vorn::units::UnitsModel> unitsModel() const { return {}; }
};

// The per-block summary of a channel's values used for fast drawing.
struct PeakEntry {
    float centre = 0.0f;
    float halfRange = 0.0f;
};

struct PeakData {
    uint32_t samplesPerEntry = 0;
    uint32_t generation = 1;
    std::vector<PeakEntry> entries;
};

struct ValueIndexEntry {
    vorncom::Var value;
    uint64_t sampleIndex = 0;
};

// What a channel's maths compilation answered; channels that are not maths
// always compile.
struct CompileStatus {
    uint8_t ok = 1;
    int32_t first = 0;
    int32_t second = 1;
    vorn::String message;
};

// Channels are counted, and they are the live source an information bound
// to its source channel follows.
class LogChannelBase : public ChannelInfoSource {
public:
    ~LogChannelBase() override = default;
};

class LogChannel : public LogChannelBase {
public:
    // The version of the statistics cache files written and read.
    static constexpr uint32_t kStatisticsVersion = 8;
    // Peak-data entries a cache file may hold at most.
    static constexpr uint32_t kMaxPeakEntries = 0x7FFFFF;

    LogChannel(LogChannelInfoPtr info, LogChannelSourceHooks* source);
    ~LogChannel() override = default;
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;

    // ---- the sample access of each kind ----
    virtual uint32_t readSamples(SampleBlock& block, uint64_t& nextIndex) = 0;
    // The bytes of raw elements one read had best take for a walk on
    // through the channel, 0 where longer reads gain nothing. A channel
    // that answers more fills a block's raw elements by its raw array's
    // length alone, its samples left as they are (they may be unsized).
    virtual uint32_t longReadBytes() { return 0; }
    // False when the time lies beyond the last sample.
    virtual bool indexAtTime(TimeValue time, uint64_t& index) = 0;
    virtual TimeValue timeAtIndex(uint64_t index) = 0;
    virtual bool hasSamples() = 0;
    // Whether this channel reacted to a change of another one.
    virtual bool onChannelChanged(LogChannel& other) = 0;
    virtual TimeValue duration() = 0;
    virtual bool valueRange(double& minimum, double& maximum) = 0;
    virtual bool isComputed() const = 0;

    // ---- maths channels replace these ----
    virtual CompileStatus compile() { return CompileStatus(); }
    // Whether a compile is pending; reads deliver nothing until it ran.
    virtual bool needsCompile() { return false; }
    // The file's maths catalogue changed: maths channels take the new one.
    virtual void rebindMathsContext() {}
    virtual bool needsEvaluation() { return false; }
    virtual void evaluate() {}
    virtual bool onDefinitionChanged(const vorn::String&) { return false; }
    virtual bool refresh() { return false; }
    virtual void resetMaths() {}
    // The open files' sources the global layer's channels compute across,
    // with the layer mode.
    virtual void setDependencies(const std::vector<LogLayerSource>&, int32_t) {}
    virtual void clearDependencies() {}
    virtual void collectDependencies(std::vector<LogChannelPtr>&) {}
    virtual int32_t evaluationGeneration() { return 0; }
    // The information's error text, else its source's; ok when empty.
    virtual void errorState(vorn::String& text, vorn::String& second, CompileStatus& status);

    // The value's sample index in the value index (0 when it is empty).
    uint64_t indexAtValue(const vorncom::Var& value);
    // Rebuilds the value index from the samples, for channels whose values
    // only grow (distance): an entry at every new maximum, at most one per
    // kValueIndexStride samples, each the reader index where its value is
    // first reached. A search forward from indexAtValue's answer therefore
    // never passes the first sample that reaches the value.
    static constexpr uint64_t kValueIndexStride = 256;
    void rebuildValueIndex();

    // Limits, mean, deviation and decimal places from every sample, on the
    // calling thread; only for an auto-ranged channel whose data range is
    // still unset. A waiting limits task of the channel is withdrawn first.
    // Stops without storing anything when the channel is cancelled. True
    // when it stored statistics.
    static constexpr uint32_t kStatisticsBlock = 4096;
    bool computeStatistics();

    // ---- notifications, through the data source ----
    void notifyPropertiesChanged();
    virtual void notifyDataChanged();
    void notifyLimitsChanged();
    void notifyPeakDataChanged();

    // ---- the information ----
    LogChannelInfoPtr info() const;
    LogChannelInfoPtr currentInfo() const override { return info(); }
    vorn::Uuid channelIdentifier() const override { return m_identifier; }
    // Binds the information's source description to the live channel that
    // carries it (a copy of the information is bound and published); false
    // when it is bound to that channel already. The information's own
    // exceptions when the source has expired or is another channel.
    bool bindSourceChannel(const LogChannelPtr& source);
    // Stores a new information and counts the change.
    void publishInfo(const LogChannelInfoPtr& info);
    int32_t changeCounter() const { return m_changes.load(std::memory_order_acquire); }
    vorn::String name() const { return info()->name; }
    const vorn::Uuid& identifier() const { return m_identifier; }
    // 32 upper-case hexadecimal digits in byte order; empty for the null id.
    vorn::String identifierText() const { return identifierText(m_identifier); }
    static vorn::String identifierText(const vorn::Uuid& identifier);
    SampleRate sampleRate() const { return info()->sampleRate(); }
    bool isSingleValued() const;
    uint64_t sampleCount() const { return info()->sampleCount; }
    LogChannelSourceHooks* dataSource() const { return m_source; }
    // The units model of the channel's log file; none without a source or
    // a file.
    std::shared_ptr<const vorn::units::UnitsModel> unitsModel() const {
        return m_source ? m_source->unitsModel() : std::shared_ptr<const vorn::units::UnitsModel>();
    }
    // Has the information decode the block's raw elements.
    void decodeBlock(SampleBlock& block) const { info()->decodeBlock(block); }

    // Set once the log stops; statistics work on the channel ends then.
    void cancel() { m_cancelled.exchange(1); }
    bool isCancelled() const { return m_cancelled.load() != 0; }

    // ---- setters: true when something changed; the Notify form tells the
    // data source afterwards ----
    struct Notify {};
    bool setZeroFlags(bool first, bool second);
    bool setZeroFlags(bool first, bool second, Notify);
    bool resetInterpolation();
    bool resetInterpolation(Notify);
    bool setInterpolation(int32_t mode);
    bool setInterpolation(int32_t mode, Notify);
    bool setUserUnits(const vorn::units::UnitID& units);
    bool setUserUnits(const vorn::units::UnitID& units, Notify);
    bool setFileUnits(const vorn::units::UnitID& units);
    bool setFileUnits(const vorn::units::UnitID& units, Notify);
    bool setUserUnitsIfUnset(const vorn::units::UnitID& units);
    bool setUserUnitsIfUnset(const vorn::units::UnitID& units, Notify);
    bool setUnitConversion(const vorn::units::UnitID& units, double gain, double offset);

    // Marks the information for the data source; not counted.
    void markSourceFlag();
    void requestLimitsPriority();
    void requestLimits();
    void cancelLimits();

    // Stores limits, mean, deviation and decimal places when they differ;
    // the data range too when asked, else it is cleared. Sends
    // notifyLimitsChanged after a change.
    bool setStatistics(double minimum, double maximum, int32_t decimals, bool setDataRange, double mean,
                       double deviation);

    // ---- statistics cache ----
    // The cache file of this channel; empty without a source or file path.
    vorn::String statisticsCachePath() const;
    // The folder that holds the cache files of the source's channels; empty
    // without a source or file path.
    vorn::String statisticsCacheFolder() const;
    // The last-write time of the source's file as a Windows file time (100
    // ns since 1601); 0 when it cannot be read.
    uint64_t sourceFileTime() const;
    bool saveStatistics();
    bool loadStatistics();
    // loadStatistics for each channel that has a cache file, as a loop over
    // them would load them: each source's cache folder is listed once, so
    // the channels without a file (all of them on a log's first opening)
    // cost no look-up of their own, and many files are read on a few
    // threads. Returns how many loaded.
    static std::size_t loadCachedStatistics(const std::vector<LogChannelPtr>& channels);

    // ---- value index and peak data ----
    void setValueIndex(std::vector<ValueIndexEntry>& index);
    uint32_t readPeakData(uint32_t first, PeakEntry* out, uint32_t maximum);
    uint32_t peakDataGeneration();
    uint32_t peakDataSamplesPerEntry();
    void replacePeakData(PeakData& data);

protected:
    // Takes the channel lock; refuses it to a thread that holds the data
    // source's lock exclusively ("Lock ordering violation").
    std::unique_lock<std::recursive_mutex> lockChannel();

private:
    template <class Change>
    bool changeInfo(Change change, bool count = true);

    std::recursive_mutex m_lock;
    LogChannelSourceHooks* m_lockSource;
    vorn::Uuid m_identifier;
    mutable std::mutex m_infoLock;
    LogChannelInfoPtr m_info;
    std::atomic<uint8_t> m_cancelled{0};
    std::atomic<int32_t> m_changes{0};
    LogChannelSourceHooks* m_source;
    std::vector<ValueIndexEntry> m_valueIndex;
    PeakData m_peakData;
};

// A value that is either given or read from a channel: the state's bit 1
// marks a channel, bit 0 a cached value that stands for it.
struct ChannelOrValue {
    static constexpr uint32_t kCached = 1u << 0;
    static constexpr uint32_t kChannel = 1u << 1;

    uint32_t state = 0;
    uint64_t cachedValue = 0;
    LogChannelPtr channel;

    // Takes the channel; what was cached for another one is dropped.
    void setChannel(const LogChannelPtr& source) {
        channel = source;
        cachedValue = 0;
        state = (state | kChannel) & ~kCached;
    }
};

// A channel name made safe as one file name: the characters " * / : < > ?
// \ | and control characters become '_', and so do the names "", "." and
// "..", so that a name never leaves its folder.
vorn::String cacheFileName(const vorn::String& channelName);

}  // namespace yev
