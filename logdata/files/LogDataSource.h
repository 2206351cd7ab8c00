#pragma once
// The reader of one log format behind one open log file. The base holds what
// every format shares: the channel set built from the format's channel
// descriptions, published whole so that readers never wait for a writer; the
// log's markers and laps, replaced whole; the lock that serialises the
// format's work; the state flags the log file sets; and the forwarding of
// channel notifications to the log file.
//
// The channel kinds, the maths compiler, the limits queue and the lap
// arithmetic belong to other parts of the log subsystem; the source reaches
// them through the narrow interfaces below, which those parts implement.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/system/DateTime.h"
#include "framework/services/system/Uuid.h"
#include "logdata/files/AtomicRCPtr.h"
#include "logdata/files/ChannelIndex.h"
#include "logdata/files/DistanceSettings.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/LogValueTypes.h"
#include "logdata/files/MathInfo.h"
#include "logdata/files/ReadWriteLock.h"
#include "logdata/files/TimeValue.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace yev {

class LogDataSource;
class SetupAclInterface;
namespace stf {
class File;
}

// A logger set-up built from a log; what it holds comes with the logger
// set-up itself.
class LoggerSetup : public vorn::RCObject {
public:
    ~LoggerSetup() override = default;
};

// The owning log file's side of the notifications; it turns them into
// events on the GUI thread.
class LogDataSourceHost {
public:
    virtual ~LogDataSourceHost() = default;
    virtual void notifyChannelChanged(LogChannel& channel) = 0;
    virtual void notifyBaseUnitsChanged() = 0;
    virtual void notifyLimitsChanged() = 0;
    virtual void notifyPeakDataChanged(LogChannel& channel) = 0;
    virtual void notifyChannelsChanged() = 0;
    virtual vorn::String fileName() const = 0;
    // The file's last built maths catalogue; a host that keeps none gives
    // null, and its formats then compile against no catalogue.
    virtual vorn::RCPtr<MathInfo> cachedMathInfo() { return vorn::RCPtr<MathInfo>(); }
    // The units model the file's values convert with; null when the host
    // keeps none.
    virtual std::shared_ptr<const vorn::units::UnitsModel> unitsModel() const { return {}; }
};

// The process-wide queue of channels waiting for their limits.
class LogLimitsQueue {
public:
    virtual ~LogLimitsQueue() = default;
    virtual void enqueue(const LogChannelPtr& channel) = 0;
    // enqueue of each in turn; a queue may take them all under one hold.
    virtual void enqueueAll(const std::vector<LogChannelPtr>& channels) {
        for (const LogChannelPtr& channel : channels) enqueue(channel);
    }
    virtual void withdraw(LogChannel& channel) = 0;
    virtual void prioritise(LogChannel& channel) = 0;
    // Returns once no worker runs a job of a channel of this source. The
    // caller holds neither the queue's lock nor the source's: a running job
    // reads through the source's lock.
    virtual void waitUntilIdle(const LogChannelSourceHooks& source) = 0;
};

// Makes the channel kinds a source is built from, and knows the maths
// channels' definitions.
class LogChannelFactory {
public:
    enum InternalKind : uint8_t { TimeChannel = 0, LapTimeChannel = 1, LapChannel = 2 };
    virtual ~LogChannelFactory() = default;
    virtual LogChannelPtr makeInternalChannel(LogDataSource& source, InternalKind kind, TimeValue basePeriod) = 0;
    virtual LogChannelPtr makeDataChannel(LogDataSource& source, const LogChannelInfoPtr& info, uint32_t index,
                                          bool fixedRate) = 0;
    virtual LogChannelPtr makeMathChannel(LogDataSource& source, const LogChannelInfoPtr& definition) = 0;
    virtual LogChannelPtr makeDerivedChannel(LogDataSource& source, const LogChannelInfoPtr& info) = 0;
    virtual LogChannelPtr makeProxy(const LogChannelPtr& channel) = 0;
    // Whether the description is one derived from another channel's.
    virtual bool isDerived(const LogChannelInfo& info) = 0;
    // Compiles the definition's expression: whether it refers to other
    // files. A definition that does not compile refers to none.
    virtual bool refersToOtherFiles(const LogChannelInfoPtr& definition) = 0;
    // Gives a maths channel a new definition: whether that changed it.
    virtual bool redefine(LogChannel& channel, const LogChannelInfoPtr& definition) = 0;
};

// The marker and lap arithmetic.
class LogLapBuilder {
public:
    virtual ~LogLapBuilder() = default;
    // Fills the split and lap spans of the markers.
    virtual void computeSpans(std::deque<LogDataMarker>& markers, uint8_t lapMarkerKind) = 0;
    virtual std::vector<LogDataLap> buildLaps(const std::deque<LogDataMarker>& markers, uint8_t lapMarkerKind,
                                              TimeValue duration) = 0;
};

// What a source talks to besides its host; any of them may be null, and the
// source then does without.
struct LogDataSourceServices {
    LogChannelFactory* channels = nullptr;
    LogLimitsQueue* limits = nullptr;
    LogLapBuilder* laps = nullptr;
};

// One layer of the open logs as the global layer's channels see it: the
// layer's source, where it starts and how far it is shifted, and the range
// it shows.
struct LogLayerSource {
    vorn::RCPtr<LogDataSource> source;
    TimeValue start;
    TimeValue timeOffset;
    // Metres.
    double distanceOffset = 0.0;
    TRange range;
};

// What a format knows about its log; callers preset it (see presetInfo).
struct LogDataSourceInfo {
    uint32_t channelCount = 0;
    uint32_t mathsChannelCount = 0;
    TimeValue duration;
    uint8_t lapMarkerKind = 255;
    // Set by STF sources and preset; the log file copies it into its
    // maths-A flag.
    uint8_t stfByte = 1;
    uint32_t reserved = 0;
};

class LogDataSource : public vorn::RCObject, public LogChannelSourceHooks {
public:
    // The period the set has when no channel has a fixed one.
    static constexpr int64_t kDefaultBasePeriod = 1000000;

    // One immutable snapshot of the channel set; changes go to a clone that
    // is then published whole.
    class ChannelsStateImpl : public vorn::RCObject {
    public:
        // Every channel under its name (the first channel of a name) and
        // under its identifier's text (the latest channel of it), in the
        // texts' case-sensitive order; the identifiers alike.
        ChannelIndex<vorn::String> nameIndex;
        ChannelIndex<vorn::Uuid> idIndex;
        std::vector<LogChannelPtr> all;
        std::vector<LogChannelPtr> internal;
        std::vector<LogChannelPtr> data;
        std::vector<LogChannelPtr> derived;
        std::vector<LogChannelPtr> fileMaths;
        std::vector<LogChannelPtr> mathsA, mathsB, mathsC;
        std::vector<LogChannelPtr> proxies;
        std::vector<LogChannelPtr> added;
        LogChannelPtr distance;
        LogChannelPtr calculatedDistance;
        LogChannelPtr fastest;
        TimeValue basePeriod{kDefaultBasePeriod};
        // The global layer's: the layers its channels compute across.
        std::vector<LogLayerSource> layerSources;
        int32_t layerSourcesMode = 0;
    };
    using ChannelsState = vorn::RCPtr<ChannelsStateImpl>;

    enum class MathsList : uint8_t { A, B, C };

    LogDataSource(LogDataSourceHost* host, LogDataSourceServices services);
    ~LogDataSource() override;
    LogDataSource(const LogDataSource&) = delete;
    LogDataSource& operator=(const LogDataSource&) = delete;

    // ---- what each format gives ----
    virtual bool isStreamed() = 0;
    virtual void headerText(vorn::String& out) { out.clear(); }
    virtual void notesXml(vorn::String& out) { out.clear(); }
    virtual void setHeaderText(const vorn::String&) {}
    virtual void setNotesXml(const vorn::String&) {}
    virtual void setLoggerVersion(const vorn::String&) {}
    virtual void setLoggerSerial(const vorn::String&) {}
    virtual bool save(vorn::String* error, const vorn::String& fileName) = 0;
    virtual void storeChannelInfo(LogChannelInfoPtr) {}
    virtual uint32_t readSamples(uint32_t channelIndex, SampleBlock& request, uint64_t& nextIndex) = 0;
    // LogChannel::longReadBytes for the channel of the index.
    virtual uint32_t longReadBytes(uint32_t) { return 0; }
    virtual bool indexAtTime(uint32_t channelIndex, TimeValue time, uint64_t& index) = 0;
    virtual void timeAtIndex(TimeValue& time, uint32_t channelIndex, uint64_t sampleIndex) = 0;
    virtual bool rawBlock(LogChannel&, uint32_t, uint32_t) { return false; }
    virtual void channelDuration(TimeValue& time, LogChannel& channel) = 0;
    // The range of the channel's values as far as the source knows it: by
    // default the data range its statistics found; false before that.
    virtual bool channelValueRange(LogChannel& channel, double& minimum, double& maximum);
    virtual void displayName(vorn::String& out) = 0;
    virtual bool isEcuLog() { return false; }
    virtual bool hasEcuDefinition() { return false; }
    virtual bool canLoadCalibration() { return false; }
    virtual bool saveChanges(uint32_t, vorn::String*) { return false; }
    virtual bool ecuDefinitionQuery(uint32_t, uint32_t) { return false; }
    virtual bool loadCalibration(uint32_t, vorn::String*) { return false; }
    virtual void ecuIdentity(std::vector<vorn::String>& out) { out.clear(); }
    // The access groups of the log's set-up; null when it has none.
    virtual SetupAclInterface* setupAcl() { return nullptr; }
    // Writes this log's set-up, without samples, into an STF file object.
    virtual bool writeToStf(stf::File& file) = 0;
    virtual void createLoggerSetup(vorn::RCPtr<LoggerSetup>& out) = 0;
    // Writes the part of the log inside the range; progress gets fractions
    // from 0 to 1, and clearing *keepRunning cancels.
    virtual bool trim(const TRange& range, const std::function<void(double)>& progress, const uint8_t* keepRunning) = 0;

    // ---- notifications and limits (the channels' hooks) ----
    ReadWriteLock& sourceLock() override { return m_lock; }
    vorn::String sourceFilePath() const override { return m_filePath; }
    void notifyDataChanged(LogChannel& channel) override;
    void notifyPropertiesChanged(LogChannel& channel) override;
    void notifyLimitsChanged(LogChannel& channel) override;
    void notifyPeakDataChanged(LogChannel& channel) override;
    void requestLimits(LogChannel& channel) override;
    void prioritiseLimits(LogChannel& channel) override;
    void cancelLimits(LogChannel& channel) override;
    std::shared_ptr<const vorn::units::UnitsModel> unitsModel() const override {
        return m_host ? m_host->unitsModel() : std::shared_ptr<const vorn::units::UnitsModel>();
    }
    // Whether some channel of the name index still lacks a data range.
    bool needsLimits();

    // ---- dates ----
    // "notes/main/dates/logged" of the notes; the null date without one.
    vorn::DateTime loggedDate();
    // The logged date, else the created one, else the file's modification
    // time; the null date when none is known.
    vorn::DateTime logDate();

    // ---- opening and state ----
    bool open(const vorn::String& path, vorn::String* error);
    void close();
    void detachChannels();
    void setActivationManaged(bool managed);
    void setStreaming(bool streaming);
    bool setLapMarkerKind(uint8_t kind);
    uint8_t lapMarkerKind() const { return m_lapMarkerKind; }
    bool isActive() const;
    bool isOpen() const { return m_open; }
    bool isClosed() const { return m_closed; }
    bool isGlobal() const { return m_global; }
    void setActivation(bool requested);
    void refresh();
    void fillInfo(LogDataSourceInfo& out);
    static void presetInfo(LogDataSourceInfo& out) { out = LogDataSourceInfo(); }

    // ---- markers and laps ----
    void setMarkers(const std::deque<LogDataMarker>& markers);
    void setLaps(const std::vector<LogDataLap>& laps);
    vorn::RCPtr<LogDataMarkerInfo> markerInfo() const { return m_markers.load(); }
    vorn::RCPtr<LogDataLapInfo> lapInfo() const { return m_laps.load(); }
    // A lap's start and end; -1 from 0 to the end of the last lap (the
    // log's duration without laps); (0, 0) outside the table.
    std::pair<TimeValue, TimeValue> lap(int index) const;

    // ---- maths lists handed in by the log file ----
    bool setMathsChannels(MathsList list, const std::vector<LogChannelInfoPtr>& definitions, vorn::String* error);
    bool setMathsChannelsA(const std::vector<LogChannelInfoPtr>& d, vorn::String* e) { return setMathsChannels(MathsList::A, d, e); }
    bool setMathsChannelsB(const std::vector<LogChannelInfoPtr>& d, vorn::String* e) { return setMathsChannels(MathsList::B, d, e); }
    bool setMathsChannelsC(const std::vector<LogChannelInfoPtr>& d, vorn::String* e) { return setMathsChannels(MathsList::C, d, e); }

    // ---- the channel set ----
    ChannelsState channels() const { return m_channels.load(); }
    LogChannelPtr channelByName(const vorn::String& name) const;
    LogChannelPtr channelById(const vorn::Uuid& id) const;
    LogChannelPtr channelByAnyName(const std::vector<vorn::String>& names) const;
    void channelNames(std::vector<vorn::String>& out) const;
    void channelsByName(std::vector<LogChannelPtr>& inOut) const;
    LogChannelPtr distanceChannel() const { return channels()->distance; }
    // Picks the recorded distance channel the settings name, else builds
    // "Calculated Distance" from speed or GPS, and installs it as the set's
    // distance channel; null when none can be had. The same expression as
    // the installed calculated channel keeps that channel and publishes
    // nothing.
    LogChannelPtr updateDistanceChannel(const DistanceSettings& settings);
    // The expression of a distance channel built from this speed channel,
    // or from these positions (gate may be null); empty when the channels
    // are missing.
    static vorn::String speedDistanceExpression(const LogChannel& speed, const DistanceSettings& settings);
    static vorn::String gpsDistanceExpression(const LogChannel& longitude, const LogChannel& latitude,
                                              const LogChannel* gate, const DistanceSettings& settings);
    LogChannelPtr fastestChannel() const { return channels()->fastest; }
    TimeValue basePeriod() const { return channels()->basePeriod; }
    // Publishes the layers the channels compute across (the global layer's
    // work) and hands them to every channel.
    void setLayerSources(const std::vector<LogLayerSource>& sources, int32_t mode);
    void addChannel(const LogChannelPtr& channel);
    void removeChannel(const LogChannelPtr& channel);
    vorn::String filePath() const;
    // The host's maths catalogue, shared with the formats that compile
    // against it; null without a host.
    vorn::RCPtr<MathInfo> hostMathInfo() const;

protected:
    // The format's open: reads the file, publishes its markers (through
    // loadMarkers) and fills the new, private set (through buildChannels,
    // indexChannels and rebuildLaps).
    virtual bool load(const vorn::String& path, vorn::String* error, ChannelsStateImpl& set) = 0;
    virtual void unload() = 0;
    virtual void info(LogDataSourceInfo& out) = 0;
    virtual LogChannelInfoPtr channelInfo(uint32_t index) = 0;
    virtual LogChannelInfoPtr mathsChannelInfo(uint32_t) { return LogChannelInfoPtr(); }
    virtual void setActive(bool) {}
    virtual void streamingChanged(bool) {}

    // The steps every format's load runs.
    void loadMarkers(const std::deque<LogDataMarker>& markers);
    void buildChannels(ChannelsStateImpl& set);
    static void indexChannels(ChannelsStateImpl& set);
    void rebuildLaps();
    void clearActiveIfManaged();
    // Publishes a set with this distance channel and calculated distance
    // channel (either may be null); a calculated channel it replaces is
    // cancelled, and every channel of the old set hears of the old distance
    // channel's change.
    // With keepSameExpression, a newly built calculated channel whose
    // expression is that of the installed calculated distance channel gives
    // way to it and nothing is published. Returns the distance channel now
    // installed.
    LogChannelPtr installDistanceChannel(const LogChannelPtr& distance, const LogChannelPtr& calculated,
                                         bool keepSameExpression = false);
    void setLoadedLapMarkerKind(uint8_t kind) { m_lapMarkerKind = m_loadedLapMarkerKind = kind; }
    void setGlobal() { m_global = true; }
    bool activationManaged() const { return m_activationManaged; }
    bool streamingRequested() const { return m_streamingRequested; }

private:
    static ChannelsState cloneSet(const ChannelsStateImpl& set);
    // Binds each channel's source description to the channel of the set
    // with that description's identifier.
    static void bindSourceChannels(const ChannelsStateImpl& set);
    // requestLimits and cancelLimits of many channels under one hold of the
    // source's lock.
    void requestLimitsOf(const std::vector<LogChannelPtr>& channels);
    void cancelLimitsOf(const std::vector<LogChannelPtr>& channels);
    // Withdraws the set's limits tasks and waits until no worker still runs
    // one: a running job calls back into this source.
    void finishLimitsWork(const ChannelsStateImpl& set);
    void forEachChannel(void (*step)(LogChannel&, LogChannel&), LogChannel& changed);

    LogDataSourceHost* m_host;
    LogDataSourceServices m_services;
    vorn::AtomicRCPtr<LogDataLapInfo> m_laps;
    vorn::AtomicRCPtr<LogDataMarkerInfo> m_markers;
    std::deque<LogDataMarker> m_workingMarkers;
    uint8_t m_lapMarkerKind = 32;
    uint8_t m_loadedLapMarkerKind = 32;
    ReadWriteLock m_lock;
    // Flags read by the channels' threads without the lock.
    std::atomic<bool> m_activationManaged{true};
    std::atomic<bool> m_streamingRequested{true};
    std::atomic<bool> m_active{true};
    std::atomic<bool> m_open{false};
    bool m_global = false;
    vorn::AtomicRCPtr<ChannelsStateImpl> m_channels;
    std::atomic<bool> m_closed{false};
    vorn::String m_filePath;
};

using LogDataSourcePtr = vorn::RCPtr<LogDataSource>;

}  // namespace yev
