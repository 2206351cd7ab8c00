#pragma once
// The context of one set of open logs: the log files, their layers, the
// view and selection ranges, the channels model, the snapping settings and
// the palette that the views of those logs share, and the hub through which
// every log event reaches those views. Its owner (the transport panel, the
// log map builder) makes one; there is no global context. GUI thread only.

#include "framework/core/EventDispatcher.h"
#include "framework/core/GuardedPtr.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Layers.h"
#include "logdata/config/Palette.h"
#include "logdata/config/Ranges.h"
#include "logdata/config/SnapSettings.h"
#include "logdata/config/Track.h"
#include "logdata/config/TrackCreator.h"
#include "logdata/files/LogContext.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/OpenLogFilesModel.h"

#include <functional>
#include <memory>

namespace yev {

// The palette dialog is a window, which the context cannot make: the GUI
// registers a maker, and the context keeps a weak pointer to what it made.
class PaletteDialogWindow : public vorn::GuardedObject {
public:
    ~PaletteDialogWindow() override = default;
    // Shown, raised and focused; the dialog's answer.
    virtual int showInFront() = 0;
    // The context is going: the window goes before the palette it shows.
    virtual void destroyWindow() {}
};
using PaletteDialogMaker = std::function<PaletteDialogWindow*(Palette& palette)>;

class LogContextImpl : public vorn::GuardedObject,
                       public LogContext,
                       public vorn::EventHandler<events::LogLoaded>,
                       public vorn::EventHandler<events::LogClosed>,
                       public vorn::EventHandler<events::DistanceScaleChanged>,
                       public vorn::EventHandler<events::CursorChanged>,
                       public vorn::EventHandler<events::CursorData>,
                       public vorn::EventHandler<events::CursorDataAll>,
                       public vorn::EventHandler<events::LapDataChanged>,
                       public vorn::EventHandler<events::ChannelChanged>,
                       public vorn::EventHandler<events::ChannelsChanged>,
                       public vorn::EventHandler<events::PeakDataChanged>,
                       public vorn::EventHandler<events::BaseUnitsChanged>,
                       public vorn::EventHandler<events::LimitsChanged>,
                       public vorn::EventHandler<events::OffsetsChanged>,
                       public vorn::EventHandler<events::MarkersChanged>,
                       public vorn::EventHandler<events::LogFileRenamed>,
                       public vorn::EventHandler<events::TrackChanged>,
                       public vorn::EventHandler<events::GpsLapBeaconsChanged>,
                       public vorn::EventHandler<events::LayersChanged>,
                       public vorn::EventHandler<events::LayerConfigChanged>,
                       public vorn::EventHandler<events::PlotModeChanged>,
                       public vorn::EventHandler<events::ChannelSelected>,
                       public vorn::EventHandler<events::SelectionTime>,
                       public vorn::EventHandler<events::SelectionDistance>,
                       public vorn::EventHandler<events::SelectionCorrelated>,
                       public vorn::EventHandler<events::ViewTime>,
                       public vorn::EventHandler<events::ViewDistance>,
                       public vorn::EventHandler<events::ViewCorrelated>,
                       public vorn::EventHandler<events::LayerSelectionCorrelatedAll> {
public:
    LogContextImpl();
    ~LogContextImpl() override;
    LogContextImpl(const LogContextImpl&) = delete;
    LogContextImpl& operator=(const LogContextImpl&) = delete;

    // How the GUI makes palette dialogs; without a maker showPaletteDialog
    // shows nothing and answers 0.
    static void setPaletteDialogMaker(PaletteDialogMaker maker);

    // ---- LogContext ----
    // A listener is listed once; one removed during a forward gets nothing
    // more of it and its entry goes when the outermost forward ends.
    void addListener(vorn::GuardedObject* listener) override { m_listeners.addListener(listener); }
    void removeListener(vorn::GuardedObject* listener) override { m_listeners.removeListener(listener); }
    Ranges& ranges() override { return *m_ranges; }
    LogFileModel& logFileModel() override { return m_files; }
    ChannelsModel& channelsModel() override;
    Palette& palette() override { return m_palette; }
    SnapSettings& snapping() override { return m_snapping; }
    Layers* contextLayers() override { return &m_layers; }
    int showPaletteDialog() override;

    // The concrete parts, for the owner and the views.
    OpenLogFilesModel& openFiles() { return m_files; }
    Layers& layers() { return m_layers; }
    // Listed objects that still live.
    int listenerCount() const { return m_listeners.listenerCount(); }

    // ---- the track of a log ----
    // The settings requests start from; names left empty are filled from
    // the log's channels, an empty time range with the whole log.
    TrackParams& trackParams() { return m_trackParams; }
    // Builds the file's track on the track thread; the status reads
    // kCalculatingTrack until it is ready, when the listeners get
    // TrackChanged.
    void requestTrack(const LogFilePtr& file);
    // The last finished track, good or failed; null before one is ready.
    TrackPtr track() const { return m_track; }
    // Empty before the first request and for a good track.
    vorn::String trackStatus() const { return m_trackStatus; }
    void setTrackProgressTasks(TrackProgressTasks tasks);
    static constexpr const char* kCalculatingTrack = "Calculating Track...";
    static constexpr const char* kTrackFailed = "Failed to create track";

    // ---- the log component's events, forwarded to the listeners ----
    void handle(const events::LogLoaded& e) override;
    void handle(const events::LogClosed& e) override { forward(e); }
    void handle(const events::DistanceScaleChanged& e) override { forward(e); }
    void handle(const events::CursorChanged& e) override { forward(e); }
    void handle(const events::CursorData& e) override { forward(e); }
    void handle(const events::CursorDataAll& e) override { forward(e); }
    void handle(const events::LapDataChanged& e) override { forward(e); }
    void handle(const events::ChannelChanged& e) override { forward(e); }
    void handle(const events::ChannelsChanged& e) override { forward(e); }
    void handle(const events::PeakDataChanged& e) override { forward(e); }
    void handle(const events::BaseUnitsChanged& e) override { forward(e); }
    void handle(const events::LimitsChanged& e) override { forward(e); }
    void handle(const events::OffsetsChanged& e) override { forward(e); }
    void handle(const events::MarkersChanged& e) override { forward(e); }
    void handle(const events::LogFileRenamed& e) override { forward(e); }
    void handle(const events::TrackChanged& e) override { forward(e); }
    void handle(const events::GpsLapBeaconsChanged& e) override { forward(e); }
    void handle(const events::LayersChanged& e) override;
    void handle(const events::LayerConfigChanged& e) override;
    void handle(const events::PlotModeChanged& e) override { forward(e); }
    void handle(const events::ChannelSelected& e) override { forward(e); }
    void handle(const events::SelectionTime& e) override { forward(e); }
    void handle(const events::SelectionDistance& e) override { forward(e); }
    void handle(const events::SelectionCorrelated& e) override { forward(e); }
    void handle(const events::ViewTime& e) override { forward(e); }
    void handle(const events::ViewDistance& e) override { forward(e); }
    void handle(const events::ViewCorrelated& e) override { forward(e); }
    void handle(const events::LayerSelectionCorrelatedAll& e) override { forward(e); }

private:
    // The open files compute their cursor values for the active layers:
    // each hears of its own, with the main layer's start.
    void pushLayerRecords();
    template <class E>
    void forward(const E& event) {
        m_listeners.send(event);
    }

    vorn::EventDispatcher m_listeners;
    OpenLogFilesModel m_files;
    Layers m_layers;
    std::unique_ptr<Ranges> m_ranges;
    std::unique_ptr<ChannelsModel> m_channels;
    SnapSettings m_snapping;
    Palette m_palette;
    vorn::GuardedPtr<PaletteDialogWindow> m_paletteDialog;
    void trackReady();

    TrackParams m_trackParams;
    TrackProgressTasks m_trackTasks;
    TrackPtr m_track;
    vorn::String m_trackStatus;
    vorn::SignalConnection m_trackConnection;
    // Last, so that its thread ends before the files it reads go.
    std::unique_ptr<TrackCreator> m_trackCreator;
};

}  // namespace yev
