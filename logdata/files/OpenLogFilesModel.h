#pragma once
// The log files one log context has open, as a one-level model for lists and
// pickers: it makes the global layer's file and every ordinary file, decides
// which files are active (those of the layers and the three chosen last),
// relays the files' events to the context's listeners and answers the
// context's file queries. The layer set itself comes with the layers; the
// model is told which files its layers show.

#include "framework/core/EventDispatcher.h"
#include "framework/core/Model.h"
#include "framework/core/Signal.h"
#include "logdata/files/DistanceMap.h"
#include "logdata/files/DistanceSettings.h"
#include "logdata/files/LogContext.h"
#include "logdata/files/LogCursorData.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/MathInfo.h"

#include <vector>

namespace yev {

class OpenLogFilesModel : public vorn::Model,
                          public LogFileModel,
                          public MathInfoProvider,
                          public vorn::EventHandler<events::LogLoaded>,
                          public vorn::EventHandler<events::DistanceScaleChanged>,
                          public vorn::EventHandler<events::CursorData>,
                          public vorn::EventHandler<events::LapDataChanged>,
                          public vorn::EventHandler<events::ChannelChanged>,
                          public vorn::EventHandler<events::ChannelsChanged>,
                          public vorn::EventHandler<events::PeakDataChanged>,
                          public vorn::EventHandler<events::BaseUnitsChanged>,
                          public vorn::EventHandler<events::LimitsChanged>,
                          public vorn::EventHandler<events::OffsetsChanged>,
                          public vorn::EventHandler<events::MarkersChanged>,
                          public vorn::EventHandler<events::LogFileRenamed> {
public:
    // Opens the global layer's file at once.
    OpenLogFilesModel();
    ~OpenLogFilesModel() override;

    LogFilePtr createLogFile(const vorn::String& path);
    LogFilePtr openLogFile(const vorn::String& path);
    void closeAll();
    // Closes the one file (an unknown one: nothing); the others stay open.
    void closeFile(LogFile* file);
    void stopAll();
    // The current layer's file, the layers' files, every open file, then the
    // global layer.
    LogChannelPtr findChannel(const vorn::String& name) const;
    bool isKnownFile(const LogFile* file) const;
    LogFile& globalLayerFile() const { return *m_global; }

    // The files the layers show, the current layer's first.
    void setLayerFiles(const std::vector<LogFile*>& files);
    void updateActiveFiles();
    const std::vector<vorn::GuardedPtr<LogFile>>& recentFiles() const { return m_recent; }

    // ---- what every file is handed ----
    // The records of the current layer set; each file keeps its own.
    void setLayers(const std::vector<LogLayerRecord>& layers);
    const std::vector<LogLayerRecord>& layers() const { return m_layers; }
    void pushLayers();
    // Hands the global layer the sources of the layers whose files are open,
    // with the layer mode (0 on the time axis).
    void pushLayerSources();
    void setLayerSourcesMode(int32_t mode);
    int32_t layerSourcesMode() const { return m_layerSourcesMode; }
    // Every file, and each file as it finishes loading.
    void setGpsLapBeacons(const std::vector<LogLapBeacon>& beacons);
    // The one cursor of the context: completed with the distance of its time
    // (or the time of its distance) on the main layer, of the axis's kind
    // (byDistance unless the layer-sources mode is 0); each file and the
    // global layer are given it and CursorChanged is sent, once per change.
    // True while cursor data is still expected from some file.
    bool setCursor(const LogCursorRequest& cursor);
    const LogCursorRequest& cursor() const { return m_cursor; }
    // The main file's latest cursor data.
    const LogCursorValues& mainCursorData() const { return m_mainCursorData; }

    // ---- distance on the main layer (layer 0 of the set) ----
    // Relative to the main layer's start and offsets; 0 without a main file
    // or a distance channel.
    double distanceAtTime(TimeValue time);
    TimeValue timeAtDistance(double distance);
    LayerReference mainPlacement() const;
    LogFile* mainFile() const;
    // The end of the main file's whole-log range; 0 without a main file.
    TimeValue mainEndTime() const;
    // Points the lookup at the main file's distance channel and takes the
    // extent and the units again.
    void refreshDistance();
    void refreshDistanceUnits();
    // The distance channel's units text ("m" when it has none), and the
    // factor and offset from metres to it.
    const vorn::String& distanceUnitsText() const { return m_distanceUnits; }
    double distanceScale() const { return m_distanceScale; }
    double distanceScaleOffset() const { return m_distanceOffset; }
    TRange distanceExtent() const { return m_distanceExtent; }

    // Handed to every file, and to each new one; they start as the usual
    // channel names.
    void setDistanceSettings(const DistanceSettings& settings);
    const DistanceSettings& distanceSettings() const { return m_distanceSettings; }

    // Relative names are looked up below it; displayPath cuts it off.
    void setLogFolder(const vorn::String& folder) { m_folder = folder; }

    // The context's listeners receive the files' events through it.
    vorn::EventDispatcher& listeners() { return m_listeners; }
    // Set by every event that can change what maths can refer to.
    bool takeChanged();
    vorn::Signal<> mathInfoChanged;

    // ---- MathInfoProvider: the catalogue of the global layer (GUI thread) ----
    // The built-in functions and constants, the global layer's units, and
    // the channels of every loaded file, then the global layer's own; built
    // again after a file loads or closes or its channels, laps, offsets or
    // base units change.
    MathInfoPtr getMathInfo() override;
    void collectFiles(std::vector<LogFile*>& files) override;
    vorn::Signal<>& mathsChangedSignal() override { return mathInfoChanged; }

    // ---- LogFileSource ----
    LogFile* lookupLogFile(const vorn::String& path) override;
    vorn::String displayPath(const vorn::String& path) override;
    uint32_t logFileCount() override { return uint32_t(m_files.size()); }
    LogFile* logFileAt(uint32_t index) override { return index < m_files.size() ? m_files[index].get() : nullptr; }

    // ---- the model: one row per file; role 5 the display name, 6 the file name ----
    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex&) const override { return 1; }
    vorn::ModelIndex parent(const vorn::ModelIndex&) const override { return vorn::invalidIndex(); }
    vorn::String text(const vorn::ModelIndex& index, int role) const override;

    // ---- the files' events ----
    void handle(const events::LogLoaded& e) override;
    void handle(const events::DistanceScaleChanged& e) override;
    void handle(const events::CursorData& e) override;
    void handle(const events::LapDataChanged& e) override;
    void handle(const events::ChannelChanged& e) override;
    void handle(const events::ChannelsChanged& e) override;
    void handle(const events::PeakDataChanged& e) override { m_listeners.send(e); }
    void handle(const events::BaseUnitsChanged& e) override;
    void handle(const events::LimitsChanged& e) override { m_listeners.send(e); }
    void handle(const events::OffsetsChanged& e) override;
    void handle(const events::MarkersChanged& e) override { m_listeners.send(e); }
    void handle(const events::LogFileRenamed& e) override { m_listeners.send(e); }

private:
    void listenTo(LogFile& file);
    void closeRemoved(const LogFilePtr& file);
    void afterClosing();
    static bool sameFile(const vorn::String& a, const vorn::String& b);

    std::vector<LogFilePtr> m_files;
    LogFilePtr m_global;
    std::vector<LogFile*> m_layerFiles;
    std::vector<vorn::GuardedPtr<LogFile>> m_recent;
    vorn::EventDispatcher m_listeners;
    vorn::String m_folder;
    // Something maths can refer to changed: m_changed for takeChanged, the
    // catalogue's own flag for getMathInfo.
    void markChanged() {
        m_changed = true;
        m_mathStale = true;
    }

    bool m_changed = true;
    bool m_mathStale = true;
    MathInfoPtr m_mathInfo;
    std::vector<LogLayerRecord> m_layers;
    std::vector<LogLapBeacon> m_beacons;
    LogCursorRequest m_cursor;
    DistanceSettings m_distanceSettings = DistanceSettings::modelDefaults();
    int32_t m_layerSourcesMode = 0;
    // Files whose cursor data for the current cursor has not come yet.
    std::vector<vorn::GuardedPtr<LogFile>> m_pendingCursor;
    LogCursorValues m_mainCursorData;
    DistanceMap m_distance;
    vorn::String m_distanceUnits;
    double m_distanceScale = 1.0;
    double m_distanceOffset = 0.0;
    TRange m_distanceExtent;
};

}  // namespace yev
