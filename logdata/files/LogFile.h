#pragma once
// The handle of one open log. A worker thread of the file's own loads it
// (the type from the content, the format's data source created, opened and
// access-checked) and then stays as the file's service thread, rebuilding
// the channel list when the source's set changes. Results reach the GUI
// thread through one coalesced notification, whose dispatch emits the
// file's signals and sends its events in a fixed order. Ordinary files fall
// back to the global layer's file when a channel name is not their own.

#include "framework/core/EventDispatcher.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/DistanceMap.h"
#include "logdata/files/DistanceSettings.h"
#include "logdata/files/LogCursorData.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogDataFuture.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/LogValueTypes.h"
#include "logdata/files/MathInfo.h"
#include "logdata/files/TimeSegments.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vorncom {
class EcuIdentity;
class Vyn;
}  // namespace vorncom

namespace yev {

class LogFileImpl;

struct LogFileError {
    bool ok = false;
    // Empty when ok.
    vorn::String message;
};

class LogFile : public vorn::RefCountedGuardedObject, public LogDataSourceHost, public MathInfoProvider {
public:
    // Without a global-layer file the file is the global layer itself.
    explicit LogFile(vorn::RefCountedGuardedPtr<LogFile> globalLayerFile = {});
    ~LogFile() override;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // ---- names ----
    // Sends LogFileRenamed when a name that was set changes.
    void setFileName(const vorn::String& name);
    vorn::String fileName() const override;
    vorn::String displayName() const;
    vorn::String openedFileName() const;

    // ---- loading (GUI thread) ----
    // Starts the load on the file's thread; its result comes as LogLoaded.
    // Throws vorn::Exception when a thread exists or the name is empty.
    void open();
    void openGlobalLayer();
    // Stops and joins the thread, closes the source and dispatches what is
    // pending at once.
    void close();
    void stop();
    void join();
    bool isOpen() const;
    bool isProcessing() const;
    bool isGlobalLayer() const;
    LogDataSource* dataSource() const;

    // Settings handed to the data source on every load.
    void setActivationManaged(bool managed);
    void setStreaming(bool streaming);
    // -1 keeps the file's own kind.
    void setLapMarkerKind(int32_t kind);
    void setLowPriority(bool low);

    bool isActive() const;
    void setActive(bool active);

    // ---- events ----
    void addEventHandler(vorn::GuardedObject* listener);
    void notifyOffsetsChanged();

    // ---- channels ----
    // The list as last announced by ChannelsChanged.
    std::vector<vorn::String> channels() const;
    // Through the global layer when this file has no such channel.
    LogChannelPtr findChannel(const vorn::String& name) const;
    bool hasChannel(const vorn::String& name) const { return bool(findChannel(name)); }
    LogChannelInfoPtr findChannelInfo(const vorn::String& name) const;
    LogChannelPtr fastestChannel() const;
    // 1 ns without a source.
    TimeValue basePeriod() const;

    // ---- what the source knows ----
    LogDataSourceInfo sourceInfo() const;
    // 0 to the source's duration when open, else 0 to 1 s.
    TRange duration() const;
    vorn::RCPtr<LogDataMarkerInfo> markerInfo() const;
    vorn::RCPtr<LogDataLapInfo> lapInfo() const;
    int lapCount() const;

    // ---- distance ----
    // The names and choices the distance channel is picked or built from;
    // the file's thread applies them. A new file's hold no names.
    void setDistanceSettings(const DistanceSettings& settings);
    DistanceSettings distanceSettings() const;
    // The source's distance channel when open, else null.
    LogChannelPtr distanceChannel() const;
    // Sets the reader to the distance channel, giving metres, linearly
    // interpolated.
    void distanceReader(ChannelSampleReader& reader) const;
    // The distance channel's range in metres; empty without one.
    TRange distanceRange() const;
    // Both ends (nanoseconds) moved by the layer's offsets; any thread.
    TRange shiftRange(const TRange& range, const LayerReference& reference) const;
    // The distance-axis times of the log view's columns; it follows the
    // file's distance channel by itself. Any thread.
    TimeSegmentCache& timeSegmentCache();

    // ---- layers, cursor and laps ----
    // Keeps the records of this file's layers; the cursor is computed again.
    void setLayers(const std::vector<LogLayerRecord>& layers);
    // Computed again on the file's thread when it differs or when forced.
    void setCursor(const LogCursorRequest& cursor, bool force);
    // The last computed values; ready when nothing is pending.
    void cursorData(LogCursorValues& out, bool* ready = nullptr) const;
    bool isCursorDataReady() const;
    // Each lap gets the times at which it crosses the beacons.
    void setGpsLapBeacons(const std::vector<LogLapBeacon>& beacons);
    // -1 the whole log; a lap of the table its span; else, or without a
    // table, both ends 0. Nanoseconds.
    TRange lapRange(int index) const;
    // A lap of the table: its start, end and length; all zero for an index
    // outside the table or without one.
    struct LapTimes {
        TimeValue start;
        TimeValue end;
        TimeValue length;
        friend bool operator==(const LapTimes&, const LapTimes&) = default;
    };
    LapTimes lap(int index) const;

    // The global layer's file only: the layers of the open files its
    // channels compute across, with the layer mode; other files ignore it.
    void setLayerSources(const std::vector<LogLayerSource>& sources, const int32_t& mode);

    // ---- markers ----
    // Handed to the source on the file's thread: they replace its markers,
    // or, with flagsOnly, only lend their flags to the markers of the same
    // class, time and kind.
    void setMarkers(const std::deque<LogDataMarker>& markers, bool flagsOnly = false);

    // ---- requests answered on the file's thread ----
    // Converts a time range (nanoseconds, kind 0) into the distances from
    // the distance at offset, or such a distance range (metres, kind 1)
    // back into times. The callback runs on the GUI thread with the future
    // unless it was cancelled; the caller holds the future once and calls
    // release when done with it.
    std::shared_ptr<LogDataFuture> requestRange(const LogDataRangeValue& range, TimeValue offset,
                                                LogDataFuture::Callback callback);
    // The distance at time less the distance at offset, as a distance range
    // of one point.
    std::shared_ptr<LogDataFuture> requestDistance(TimeValue time, TimeValue offset, LogDataFuture::Callback callback);
    // The requested range and the result; false while not done.
    bool requestResult(const LogDataFuture& future, LogDataRangeValue out[2]) const;
    void cancelRequest(LogDataFuture& future);

    // ---- the data source's side ----
    void notifyChannelChanged(LogChannel& channel) override;
    void notifyBaseUnitsChanged() override;
    void notifyLimitsChanged() override;
    void notifyPeakDataChanged(LogChannel& channel) override;
    void notifyChannelsChanged() override;

    // On the worker thread: asks the GUI thread for the right on the
    // set-up's access interface; false when refused or the file stops.
    bool syncMainThreadGrantAccess(SetupAclInterface* acl, const vorn::String& fileName, const std::string& right);
    // On the worker thread: the ECU definition of the identity, looked up on
    // the GUI thread; null when there is none. Throws
    // vorn::OperationAbortedException when the file stops meanwhile; a
    // failing look-up becomes the load's error text.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> threadOpenVyn(const vorncom::EcuIdentity& identity);

    // ---- maths catalogue ----
    // On the GUI thread: builds a new catalogue when the last one is stale
    // (from the provider's catalogue, else the built-ins, then the channel
    // definitions of this file and its global layer). On another thread:
    // the cached one, or, without one, asks the GUI thread and waits; null
    // when the file stops meanwhile.
    MathInfoPtr getMathInfo() override;
    MathInfoPtr cachedMathInfo() override;
    void collectFiles(std::vector<LogFile*>& files) override { files.push_back(this); }
    vorn::Signal<>& mathsChangedSignal() override { return mathInfoChanged; }
    // The open-files model whose catalogue this file's builds on; may be
    // null. Not owned.
    void setMathInfoProvider(MathInfoProvider* provider);
    // The next request builds a new catalogue (files, channels, laps,
    // offsets or base units changed).
    void markMathInfoStale();
    vorn::Signal<> mathInfoChanged;

    // ---- signals (GUI thread) ----
    vorn::Signal<LogFileError, vorn::RCPtr<LogFile>> loadFinished;
    vorn::Signal<LogChannel*> channelChanged;
    vorn::Signal<LogChannel*> peakDataChanged;
    vorn::Signal<LogFile*> baseUnitsChanged;
    vorn::Signal<LogFile*> channelsChanged;
    vorn::Signal<LogFile*> distanceScaleChanged;
    vorn::Signal<LogFile*> cursorDataReady;
    vorn::Signal<LogFile*> lapDataChanged;
    vorn::Signal<> limitsChanged;

private:
    friend class LogFileImpl;
    std::unique_ptr<LogFileImpl> m_impl;
};

using LogFilePtr = vorn::RCPtr<LogFile>;

}  // namespace yev
