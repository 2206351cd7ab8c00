/*
 * Ties one log view together: it builds the plot panel, ruler, strip and zoom bar, feeds their
 * signals into one range object, and turns the events of the log context into range, marker and
 * repaint work. The range object reaches files, context and windows through RangeHost, whose
 * rangeApplied passes a new range on to the windows. The main layer is cached by refreshMainLayer,
 * which has to run before code that asks for the main file. Markers are requested from a worker
 * and taken over when its signal comes. The lanes live in the panel, and the lane calls here pass
 * through to it.
 */
#include "logdata/view/gui/LogViewImpl.h"

#include "framework/core/Archive.h"
#include "framework/gui/chart/ZoomScrollBar.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Layout.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Layers.h"
#include "logdata/config/Palette.h"
#include "logdata/config/Ranges.h"
#include "logdata/config/SnapSettings.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogContext.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/OpenLogFilesModel.h"
#include "logdata/view/ArchiveKey.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/LogTrace.h"
#include "logdata/view/gui/LogRuler.h"
#include "logdata/view/gui/LogTracePanel.h"
#include "logdata/view/gui/SegmentStrip.h"

#include <wx/sizer.h>
#include <wx/window.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace yev {

namespace {

// Follows the GUI font, so a metric of 15 gives a margin of 75 pixels.
int defaultXMargin() { return 5 * vorn::gui::wx::cachedGuiFontMetric(); }

}  // namespace

// What the range arithmetic reads of the view and its context.
class LogViewImpl::RangeHost : public LogViewRangeHost {
public:
    // Made while the view itself is still being constructed, so nothing but the reference may be
    // taken here.
    explicit RangeHost(LogViewImpl& view) : v(view) {}

    bool hasContext() const override { return v.context() != nullptr; }
    RangeVariant contextViewRange(int plotMode) const override {
        LogContext* c = v.context();
        // Plot mode 0 is time and 1 is distance; another mode, like a missing context, gives an
        // empty range.
        if (!c || (plotMode != 0 && plotMode != 1)) return {};
        return c->ranges().view(plotMode);
    }
    void setContextViewRange(const RangeVariant& range) override {
        if (LogContext* c = v.context()) c->ranges().setView(range);
    }
    RangeVariant ownRange(int plotMode) const override {
        if (plotMode == 0) return RangeVariant(v.m_ownTime);
        return RangeVariant(v.m_ownDistance);
    }
    // The other axis follows at once through the context's main layer.
    void setOwnRange(const RangeVariant& range, int) override {
        OpenLogFilesModel* files = v.openFiles();
        if (const TimeRange* t = range.time()) {
            v.m_ownTime = *t;
            // Without a main file there is nothing to convert with, so the other axis keeps its
            // last range.
            if (files && files->mainFile())
                v.m_ownDistance = DistanceRange(files->distanceAtTime(t->start), files->distanceAtTime(t->end));
        } else if (const DistanceRange* d = range.distance()) {
            v.m_ownDistance = *d;
            if (files && files->mainFile()) {
                TimeValue a = files->timeAtDistance(d->start), b = files->timeAtDistance(d->end);
                // The ends are converted one by one and can come out in falling order, for
                // instance from a distance range that runs backwards. The swap keeps the start at
                // or before the end.
                if (b < a) std::swap(a, b);
                v.m_ownTime = TimeRange(a, b);
            }
        }
    }
    std::optional<TimeRange> mainLayerTimeExtent() const override {
        LogFile* file = v.mainFile();
        if (!file) return std::nullopt;
        const TRange d = file->duration();
        return TimeRange(TimeValue(int64_t(d.low)), TimeValue(int64_t(d.high)));
    }
    std::optional<TimeRange> mainLayerShownRange() const override {
        Layers* layers = v.layers();
        Layer* main = layers ? layers->mainLayer() : nullptr;
        if (!main) return std::nullopt;
        // A lap counts only when it has a length: a lap from 60 to 150 is returned as it is, while
        // equal bounds fall through to the extent of the whole file.
        if (main->lapEnd.count > main->lapStart.count) return TimeRange(main->lapStart, main->lapEnd);
        return mainLayerTimeExtent();
    }
    TimeRange contextTimeExtent() const override {
        if (auto extent = mainLayerTimeExtent()) return *extent;
        // A fixed span stands in without a main file, so the range arithmetic still has a range
        // with some length to work on.
        return TimeRange(TimeValue(0), TimeValue(1000000000));
    }
    // refreshMainLayer computes this value; it keeps the last one while no main file is open.
    DistanceRange contextDistanceExtent() const override { return v.m_range.distanceExtent; }
    const SnapSettings* snapSettings() const override {
        LogContext* c = v.context();
        return c ? &c->snapping() : nullptr;
    }
    int64_t mainLayerSamplePeriod() const override {
        LogFile* file = v.mainFile();
        return file ? file->basePeriod().count : 0;
    }
    std::optional<int64_t> sampleIndexAt(TimeValue time) const override {
        LogFile* file = v.mainFile();
        // sampleTime looks up the same fastest channel. The two must agree, or an index found here
        // would be turned back into a time on another sample grid.
        LogChannelPtr channel = file ? file->fastestChannel() : LogChannelPtr();
        if (!channel) return std::nullopt;
        uint64_t index = 0;
        channel->indexAtTime(time, index);
        return int64_t(index);
    }
    TimeValue sampleTime(int64_t index) const override {
        LogFile* file = v.mainFile();
        LogChannelPtr channel = file ? file->fastestChannel() : LogChannelPtr();
        if (!channel) return {};
        // A step back from the first sample asks for index -1; held at 0 it stays on that sample
        // instead of wrapping to a huge unsigned index.
        return channel->timeAtIndex(uint64_t(std::max<int64_t>(0, index)));
    }
    std::optional<std::vector<TimeRange>> mainLayerLaps() const override {
        LogFile* file = v.mainFile();
        // No file gives no list at all, a file without laps an empty one, so the caller can tell
        // the two apart.
        if (!file) return std::nullopt;
        std::vector<TimeRange> laps;
        for (int i = 0; i < file->lapCount(); ++i) {
            const LogFile::LapTimes lap = file->lap(i);
            laps.push_back(TimeRange(lap.start, lap.end));
        }
        return laps;
    }
    TimeValue distanceToTime(double distance) const override {
        OpenLogFilesModel* files = v.openFiles();
        return files ? files->timeAtDistance(distance) : TimeValue();
    }
    double timeToDistance(TimeValue time) const override {
        OpenLogFilesModel* files = v.openFiles();
        return files ? files->distanceAtTime(time) : 0.0;
    }
    void rangeApplied(const RangeVariant& base, const RangeVariant& view) override {
        // The windows are tested for null because the constructor sets a view range before it
        // creates them.
        if (v.m_strip) v.m_strip->setRanges({base, view});
        if (v.m_ruler) {
            v.m_ruler->setRanges({base, view});
            // Read after setRanges, so that the spacing kept with the range belongs to the ticks
            // now on the ruler and not to those of the previous range.
            v.m_range.tickSpacing = v.m_ruler->ticks().step;
        }
        // Each window refreshes what it shows of the range; the host's own
        // pixels (the gaps beside them) do not change with it.
        if (v.m_panel) v.m_panel->repaint();
    }
    void zoomBarChanged(int64_t position, int64_t length, int64_t total) override {
        if (v.m_zoomBar) v.m_zoomBar->set(position, length, total);
    }
    void cursorShown(const LogCursor&) override {
        if (v.m_panel) v.m_panel->moveCursorLine();
    }
    void cursorChanged(const LogCursor& cursor) override { v.cursorChanged(cursor); }
    void sendCursorToContext(const LogCursor& cursor) override {
        OpenLogFilesModel* files = v.openFiles();
        if (!files) return;
        LogCursorRequest request;
        // Time and distance both go out; this flag tells the receiver which one leads, and the
        // CursorChanged handler below chooses by it.
        request.byDistance = !cursor.timeBased;
        request.time = cursor.time;
        request.distance = cursor.distance;
        files->setCursor(request);
    }
    void clearContextSelection() override {
        if (LogContext* c = v.context()) c->ranges().setSelection(RangeVariant(TimeRange()));
    }

private:
    LogViewImpl& v;
};

// What the segment strip reads of the main layer: its file's laps.
class LogViewImpl::StripHost : public SegmentStripHost {
public:
    explicit StripHost(LogViewImpl& view) : v(view) {}

    bool stripSources(StripSources& sources, int32_t& mainLap) override {
        LogFile* file = v.mainFile();
        if (!file) return false;
        // Held in a member because sources.laps points into it. The pointer is good until the next
        // call replaces the reference, so a caller must not keep it longer than that.
        m_laps = file->lapInfo();
        if (!m_laps) return false;
        sources.laps = &m_laps->laps;
        // Lap indexes count from 0 and names from 1, so index 0 reads "Lap 1".
        sources.lapName = [](int32_t k) { return vorn::String::Format(L"Lap %d", int(k) + 1); };
        OpenLogFilesModel* files = v.openFiles();
        if (files) sources.distanceAt = [files](TimeValue t) { return files->distanceAtTime(t); };
        Layer* main = v.m_mainLayer.get();
        // -1 means that no main layer is known.
        mainLap = main ? main->lapIndex : -1;
        return true;
    }
    void setMainLap(int32_t lap) override {
        if (Layers* layers = v.layers()) layers->setMainLap(lap);
    }

private:
    LogViewImpl& v;
    vorn::RCPtr<LogDataLapInfo> m_laps;
};

// The order of the work matters: the range object needs its host, and the ruler and the strip take
// their left margin from the panel, so the panel is created before them. The range's width is set
// last, when the panel can tell its plot width.
LogViewImpl::LogViewImpl(wxWindow* host)
    : m_host(host),
      m_markerFeed(m_async),
      m_rangeHost(std::make_unique<RangeHost>(*this)),
      m_stripHost(std::make_unique<StripHost>(*this)),
      m_range(*m_rangeHost) {
    m_range.trackGlobalViewRange = true;
    m_range.setViewRange(RangeVariant(TimeRange()));
    m_async.start();
    m_async.markersReady.connect([this] { onMarkersReady(); }, this);
    m_async.tracesReady.connect([this] { m_panel->onDataReady(); }, this);
    m_async.traceUpdated.connect([this](LogTraceFuturePtr) { repaint(); }, this);

    // 17 pixels at 100 percent and 25 at 150. The ruler, the strip, the panel's row and the zoom
    // bar's row all leave this gap, so they end at the same x.
    m_rightMargin = vorn::gui::wx::dpiScalePercent(host) * 16 / 100 + 1;
    m_zoomBar = new vorn::gui::wx::ZoomScrollBar2(host, wxHORIZONTAL);
    // A valid thumb covering half of the bar until a real range is known.
    m_zoomBar->set(0, 1, 2);
    m_zoomBar->SetToolTip(wxString(kZoomBarTip));
    m_zoomBar->changed.connect([this](int64_t p, int64_t l, int64_t t) { m_range.onZoomBarRange(p, l, t); }, this);
    m_zoomBar->doubleClicked.connect([this](const wxPoint&) { m_range.onZoomBarDoubleClick(); }, this);
    m_panel = new LogTracePanel(host, *this, defaultXMargin());
    m_ruler = new Ruler(host);
    m_ruler->setTitle(vorn::String("Time"));
    m_ruler->setMargins(m_panel->marginWidth(), m_rightMargin);
    // The ruler asks for markers when it needs them: markersIn gives entries that carry an index
    // into m_markers, and the ruler hands such an index to markerAt for the details.
    m_ruler->setMarkerProvider([this](const RangeVariant& r, std::vector<MarkerEntry>& out) { markersIn(r, out); });
    m_ruler->setMarkerInfo([this](int32_t index, LogDataMarker& out) { return markerAt(index, out); });
    m_ruler->clicked.connect([this](const AxisValue& v) { m_range.setCursorAt(v); }, this);
    // Shared by the ruler and the strip, so dragging or turning the wheel over either moves the
    // range in the same way.
    const auto axisMouse = [this](int32_t a, int32_t rotation, int32_t x, int32_t b) {
        m_range.onAxisMouse(a, rotation, x, b);
    };
    m_ruler->dragged.connect(axisMouse, this);
    m_ruler->wheelTurned.connect(axisMouse, this);
    m_strip = new SegmentStrip(host);
    m_strip->setHost(m_stripHost.get());
    m_strip->setMargins(m_panel->marginWidth(), m_rightMargin);
    m_strip->clicked.connect([this](const AxisValue& v) { m_range.setCursorAt(v); }, this);
    m_strip->dragged.connect(axisMouse, this);
    m_strip->wheelTurned.connect(axisMouse, this);
    m_strip->rangeChosen.connect([this](const RangeVariant& r) { m_range.setViewRange(r); }, this);

    auto* column = new wxBoxSizer(wxVERTICAL);
    // The strip and the ruler sit in slots that do not stretch; the panel's row has the one
    // vertical share and takes the height they leave.
    m_stripSlot = new wxBoxSizer(wxVERTICAL);
    m_rulerSlot = new wxBoxSizer(wxVERTICAL);
    column->Add(m_stripSlot, 0, wxEXPAND);
    m_stripSlot->Add(m_strip, 0, wxEXPAND);
    column->Add(m_rulerSlot, 0, wxEXPAND);
    m_rulerSlot->Add(m_ruler, 0, wxEXPAND);
    auto* canvasRow = new wxBoxSizer(wxHORIZONTAL);
    canvasRow->Add(m_panel, 1, wxEXPAND);
    canvasRow->AddSpacer(m_rightMargin);
    column->Add(canvasRow, 1, wxEXPAND);
    column->AddSpacer(1);
    auto* barRow = new wxBoxSizer(wxHORIZONTAL);
    barRow->Add(m_zoomBar, 1, wxEXPAND);
    barRow->AddSpacer(m_rightMargin);
    column->Add(barRow, 0, wxEXPAND);
    host->SetSizer(column);
    // xOf and valueAtX scale by this width, so it is kept at 1 or more even before the panel has a
    // size.
    m_range.rulerWidth = std::max(1, m_panel->plotWidth());
}

LogViewImpl::~LogViewImpl() {
    // context() gives null for a guarded context that has already gone, so nothing is unhooked
    // from a dead object.
    if (LogContext* c = context()) {
        c->removeListener(this);
        c->palette().dataChanged->disconnect(this);
    }
    // The canvas and the bar call back into the view, so they go with it.
    if (m_panel) m_panel->Destroy();
    if (m_ruler) m_ruler->Destroy();
    if (m_strip) {
        m_strip->setContext(nullptr);
        m_strip->Destroy();
    }
    if (m_zoomBar) m_zoomBar->Destroy();
    // The host outlives the view. Replacing its sizer by null deletes the sizer tree built in the
    // constructor, whose windows were destroyed above.
    if (m_host) m_host->SetSizer(nullptr);
    // Joined before the members go, so that no worker thread still reads them while they are
    // destroyed.
    m_async.stopAndJoin();
    m_async.tracesReady.disconnect(this);
    m_async.markersReady.disconnect(this);
    m_async.traceUpdated.disconnect(this);
}

// Whether the context is a guarded object is noted when it is attached, because an empty guard
// alone is ambiguous: it means gone for a guarded context, but is the normal state for one that
// never was guarded, whose plain pointer is then returned.
LogContext* LogViewImpl::context() const {
    if (!m_context) return nullptr;
    // A context that is a guarded object is dropped when it goes.
    if (m_contextIsGuarded && !m_contextGuard) return nullptr;
    return m_context;
}

OpenLogFilesModel* LogViewImpl::openFiles() const {
    LogContext* c = context();
    // Also null when the context's model is of another type, so callers test the result even where
    // a context is certain.
    return c ? dynamic_cast<OpenLogFilesModel*>(&c->logFileModel()) : nullptr;
}

Layers* LogViewImpl::layers() const {
    LogContext* c = context();
    return c ? c->contextLayers() : nullptr;
}

LayerSet* LogViewImpl::layerSet() const {
    Layers* l = layers();
    return l ? l->currentSet() : nullptr;
}

// Goes by the cached main layer and not by the context, so after a change of layers the answer is
// current only once refreshMainLayer has run. A file that is not open counts as none.
LogFile* LogViewImpl::mainFile() const {
    Layer* main = m_mainLayer.get();
    LogFile* file = main ? main->file.get() : nullptr;
    return file && file->isOpen() ? file : nullptr;
}

const Palette* LogViewImpl::palette() const {
    if (LogContext* c = context()) return &c->palette();
    // One palette shared by the views without a context; being static, it keeps the returned
    // pointer valid for the rest of the program.
    static Palette fallback;
    return &fallback;
}

ChannelsModel* LogViewImpl::channelsModel() const {
    LogContext* c = context();
    return c ? &c->channelsModel() : nullptr;
}

// ---- attachment ----

void LogViewImpl::setLogContext(LogContext* next) {
    LogContext* previous = context();
    // Setting the same context again neither unhooks nor hooks, so the view is not registered
    // twice and does not hear each event double.
    if (previous && previous != next) {
        previous->removeListener(this);
        previous->palette().dataChanged->disconnect(this);
    }
    // The strip lets go of the old context before the pointer changes and gets the new one further
    // down, when range and cursor have been taken over.
    m_strip->setContext(nullptr);
    m_context = next;
    m_contextGuard = dynamic_cast<vorn::GuardedObject*>(next);
    m_contextIsGuarded = m_contextGuard.get() != nullptr;
    if (next && next != previous) {
        next->addListener(this);
        next->palette().dataChanged->connect([this](const vorn::ModelSelection&, const vorn::Model*) { repaint(); },
                                             this);
    }
    // An attached view has at least one lane, even when nothing was loaded into it.
    if (m_panel->laneCount() == 0) m_panel->appendLane();
    // Comes before the range, cursor and marker steps, because they read the main file and the
    // distance extent that this sets.
    refreshMainLayer();
    if (context()) {
        // The mode does not change here; the call renews the range and the ruler's title for the
        // new context.
        syncPlotMode(m_range.plotMode);
        m_range.syncFromContext();
        if (OpenLogFilesModel* files = openFiles()) {
            const LogCursorRequest& at = files->cursor();
            LogCursor cursor;
            if (at.byDistance)
                cursor.setDistance(at.distance);
            else
                cursor.setTime(at.time);
            m_range.setCursor(cursor);
        }
    }
    m_strip->setContext(context());
    takeSelection();
    refreshMarkers();
    // Runs without a context as well, so the windows do not go on showing the range of the one
    // that left.
    m_range.apply();
}

// ---- options ----

void LogViewImpl::viewSettingsChanged() {
    if (LogContext* c = context()) c->noOperation();
}

void LogViewImpl::setTrackGlobalViewRange(bool on) {
    m_range.trackGlobalViewRange = on;
    viewSettingsChanged();
}
void LogViewImpl::setShowViewBox(bool on) {
    m_showViewBox = on;
    viewSettingsChanged();
    // The view box is part of the overlay, so the lanes beneath it need not be drawn again.
    m_panel->refreshOverlay();
}
void LogViewImpl::setShowMarkers(bool on) {
    m_showMarkers = on;
    viewSettingsChanged();
    // Markers show on the ruler as well as in the panel. While they are off markersIn returns
    // none, so the ruler has to ask again.
    if (m_ruler) m_ruler->markersChanged();
    repaint();
}
void LogViewImpl::setShowLegends(bool on) {
    m_showLegends = on;
    viewSettingsChanged();
    m_panel->refreshOverlay();
}
void LogViewImpl::setHighlightNonPrimary(bool on) {
    m_highlightNonPrimary = on;
    viewSettingsChanged();
    repaint();
}
void LogViewImpl::setShowSamplePoints(bool on) {
    m_showSamplePoints = on;
    viewSettingsChanged();
    repaint();
}
void LogViewImpl::setShowOverlays(bool on) {
    m_showOverlays = on;
    viewSettingsChanged();
    repaint();
}
void LogViewImpl::setShowLapStrip(bool on) {
    m_showLapStrip = on;
    viewSettingsChanged();
    m_strip->showLapStrip(on);
    // The strip's slot takes the height the strip wants, so the host must share out its space
    // anew.
    layoutHost();
}
void LogViewImpl::setShowSegmentStrip(bool on) {
    m_showSegmentStrip = on;
    viewSettingsChanged();
    m_strip->showSegmentStrip(on);
    layoutHost();
}
// Panel, ruler and strip must carry the same left margin, or one x would mean different values in
// them. The range's width is read after the panel has its new margin, because the plot is what the
// margin leaves. A negative margin is ignored.
void LogViewImpl::setXMargin(int pixels) {
    if (pixels < 0) return;
    m_panel->setMarginWidth(pixels);
    m_ruler->setMargins(pixels, m_rightMargin);
    m_strip->setMargins(pixels, m_rightMargin);
    m_range.rulerWidth = std::max(1, m_panel->plotWidth());
    viewSettingsChanged();
}
int LogViewImpl::xMargin() const { return m_panel->marginWidth(); }

void LogViewImpl::layoutHost() {
    if (m_host) m_host->Layout();
}

void LogViewImpl::repaint() {
    if (m_panel) m_panel->repaint();
}

// ---- lanes ----

std::size_t LogViewImpl::laneCount() const { return m_panel->laneCount(); }
LogLane* LogViewImpl::lane(std::size_t index) const { return m_panel->lane(index); }
LogLane* LogViewImpl::addLane() { return m_panel->appendLane(); }
void LogViewImpl::removeLane(LogLane* lane) { m_panel->removeLane(lane); }
void LogViewImpl::removeAllLanes() { m_panel->removeAllLanes(); }
LogLane* LogViewImpl::insertLaneBefore(LogLane* lane) { return m_panel->insertLaneBefore(lane); }
LogLane* LogViewImpl::insertLaneAfter(LogLane* lane) { return m_panel->insertLaneAfter(lane); }
void LogViewImpl::verticalExpandAll() {
    for (std::size_t i = 0; i < laneCount(); ++i)
        if (LogLane* l = lane(i)) l->fitToData();
    repaint();
}
void LogViewImpl::unExpandAll() {
    for (std::size_t i = 0; i < laneCount(); ++i)
        if (LogLane* l = lane(i)) l->resetZoom();
    repaint();
}
void LogViewImpl::onLanesChanged() { lanesChanged(); }
void LogViewImpl::latchFlash(const vorn::String& channel) {
    // Latching the same channel again must not start its flash over.
    if (m_panel->keepFlashingChannel() == channel) return;
    // Set before flash(), which clears the mark when asked for a channel other than the one kept.
    // An empty name just takes the latch off.
    m_panel->setKeepFlashing(channel);
    if (!channel.empty()) m_panel->flash(channel);
    repaint();
}

const vorn::String& LogViewImpl::latchedFlashChannel() const { return m_panel->keepFlashingChannel(); }

void LogViewImpl::selectItem(const LaneLegendRow& item) {
    const LogTrace* trace = item.trace.get();
    if (!trace) return;
    const vorn::String channel = trace->config().channel;
    if (OpenLogFilesModel* files = openFiles())
        if (LogChannelPtr picked = files->findChannel(channel)) {
            // The views that receive this event flash the channel in their ChannelSelected
            // handler, so there is no flash of its own here. A channel the open files do not know
            // is flashed by this view alone, below.
            files->listeners().send(events::ChannelSelected{picked});
            return;
        }
    m_panel->flash(channel);
}

// The lane stays highlighted for as long as this object lives. A null view or lane makes it do
// nothing at either end.
LaneHighlightScope::LaneHighlightScope(LogViewImpl* view, LogLane* lane) : m_view(view), m_lane(lane) {
    if (!view || !lane) return;
    lane->setHighlighted(true);
    view->repaint();
}

// Either may have gone meanwhile; then there is nothing to restore.
LaneHighlightScope::~LaneHighlightScope() {
    LogLane* lane = m_lane.get();
    LogViewImpl* view = m_view.get();
    if (!lane || !view) return;
    lane->setHighlighted(false);
    view->repaint();
}

// ---- range, cursor and selection ----

void LogViewImpl::setSelection(const RangeVariant& range) {
    // m_selection is left alone: the context holds the selection, and takeSelection copies it when
    // the context's selection events arrive. Without a context the call has no effect.
    if (LogContext* c = context()) c->ranges().setSelection(range);
}

RangeVariant LogViewImpl::viewBoxRange() const {
    LogContext* c = context();
    if (!c || (m_range.plotMode != 0 && m_range.plotMode != 1)) return {};
    return c->ranges().view(m_range.plotMode);
}

void LogViewImpl::setViewBoxRange(const RangeVariant& range) {
    LogContext* c = context();
    // A range's kind uses the numbers of the plot mode, so this refuses a distance range while the
    // view plots time and the reverse.
    if (!c || range.isEmpty() || range.kind() != m_range.plotMode) return;
    c->ranges().setView(range);
}

// Pixels from the plot's left edge, without the margin: with a view from 10 to 20 and a width of
// 800, the value 12.5 lies at 0.25 and gives 200. The result is also 0 without a view range, for a
// value of the other axis, and where the fraction is not finite, so 0 alone does not prove that
// the value lies at the left edge.
double LogViewImpl::xOf(const AxisValue& value) const {
    const RangeVariant& view = m_range.viewRange();
    if (view.isEmpty() || view.kind() != value.kind()) return 0.0;
    const double t = view.invLerp(value);
    return std::isfinite(t) ? t * m_range.rulerWidth : 0.0;
}

// The inverse of xOf: x 200 of 800 gives the value a quarter into the view. Without a view range
// the answer is a default time, whatever the plot mode.
AxisValue LogViewImpl::valueAtX(double x) const {
    const RangeVariant& view = m_range.viewRange();
    if (view.isEmpty() || m_range.rulerWidth <= 0) return AxisValue(TimeValue());
    return view.lerp(x / m_range.rulerWidth);
}

void LogViewImpl::syncPlotMode(int32_t mode) {
    // Stored first, because RangeHost picks the own range by mode and the ruler's title below is
    // chosen by it.
    m_range.plotMode = mode;
    m_range.syncRange();
    updateRulerLabel();
}

void LogViewImpl::updateRulerLabel() {
    if (!m_ruler) return;
    if (m_range.plotMode == 0) {
        m_ruler->setTitle(vorn::String("Time"));
    } else if (m_range.plotMode == 1) {
        OpenLogFilesModel* files = openFiles();
        vorn::String units = files ? files->distanceUnitsText() : vorn::String();
        // Metres until the main log's distance channel names its units.
        if (units.empty()) units = vorn::String("m");
        // Distance is named by its unit alone, such as "[m]"; modes other than time and distance
        // get an empty title.
        m_ruler->setTitle(vorn::String("[") + units + vorn::String("]"));
    } else {
        m_ruler->setTitle(vorn::String());
    }
}

void LogViewImpl::refreshMainLayer() {
    LogContext* c = context();
    if (!c) return;
    Layers* l = layers();
    Layer* main = l ? l->mainLayer() : nullptr;
    // Dropped before the test, so a main layer without an open file leaves the view without one
    // instead of with the previous layer.
    m_mainLayer = LayerPtr();
    if (main && main->file && main->file->isOpen()) {
        m_mainLayer = LayerPtr(main);
        LogFile* file = main->file.get();
        const TRange extent = file->distanceRange();
        // Distances count from the layer's time offset: a file from 0 to 5000 whose offset lies at
        // distance 200 gets the extent -200 to 4800.
        const double origin = openFiles() ? openFiles()->distanceAtTime(main->timeOffset) : 0.0;
        m_range.distanceExtent = DistanceRange(extent.low - origin, extent.high - origin);
    }
    // Done even when no main layer was found, since the lanes hold plots per layer that must not
    // outlast a change of layers.
    for (std::size_t i = 0; i < laneCount(); ++i)
        if (LogLane* lane = this->lane(i)) lane->rebuildLayerPlots();
}

void LogViewImpl::takeSelection() {
    LogContext* c = context();
    if (!c || (m_range.plotMode != 0 && m_range.plotMode != 1)) return;
    const RangeVariant next = c->ranges().selection(m_range.plotMode);
    // The time event and the distance event both lead here; when they tell of one change, the
    // second finds the selection already stored and stops.
    if (next == m_selection) return;
    // A selection from 5 to 5 shows as little as an empty one. A change between the two is stored
    // and announced, but there is nothing to draw again.
    const bool bothEmpty = (m_selection.isEmpty() || !(m_selection.start() < m_selection.end())) &&
                           (next.isEmpty() || !(next.start() < next.end()));
    m_selection = next;
    if (!bothEmpty) repaint();
    selectionChanged();
}

// ---- markers ----

uint32_t LogViewImpl::markerColour(int32_t type) {
    switch (type) {
    case 0: return 0xFF0000FFu;
    case 1: return 0xFFFF0000u;
    case 2: return 0xFF00FF00u;
    case 255: return 0xFFFFFF00u;
    // Types without a case of their own share this colour, so an unknown type is still visible.
    default: return 0xFFFF00FFu;
    }
}

bool LogViewImpl::markerAt(int32_t index, LogDataMarker& out) const {
    // The index comes from an earlier markersIn, and the list may have been replaced by a shorter
    // one since then.
    if (index < 0 || std::size_t(index) >= m_markers.size()) return false;
    out = m_markers[std::size_t(index)].marker;
    return true;
}

void LogViewImpl::refreshMarkers() {
    LogFile* file = mainFile();
    if (!file) {
        m_markers.clear();
        return;
    }
    Layer* main = m_mainLayer.get();
    // Only asks for the markers: m_markers is not touched here and keeps its old content until
    // onMarkersReady takes over the answer.
    m_markerFeed.update(vorn::RefCountedGuardedPtr<LogFile>(file), m_range.viewRange(),
                        std::max(1, m_panel->plotWidth()), true, main ? main->timeOffset : TimeValue());
    if (m_ruler) m_ruler->markersChanged();
    repaint();
}

void LogViewImpl::onMarkersReady() {
    m_markerFeed.collect();
    // Replaces the whole list, so indexes handed out before no longer fit. The ruler is told next
    // and fetches its entries again.
    m_markerFeed.markers(m_markers);
    if (m_ruler) m_ruler->markersChanged();
    repaint();
}

// Entries carry their place in the whole list, not in the result, because markerAt looks them up
// there: markers at 5, 15 and 25 with a range from 10 to 20 give one entry with index 1. Markers
// exactly on either end of the range are included.
void LogViewImpl::markersIn(const RangeVariant& range, std::vector<MarkerEntry>& out) {
    out.clear();
    if (!m_showMarkers || range.isEmpty()) return;
    const bool byTime = range.time() != nullptr;
    int32_t index = 0;
    for (const PlottedMarker& m : m_markers) {
        const AxisValue at = byTime ? AxisValue(m.marker.time) : AxisValue(m.distance);
        if (at < range.start()) {
            ++index;
            continue;
        }
        // Ending at the first marker past the range relies on the list being in ascending order on
        // the axis shown.
        if (range.end() < at) break;
        out.push_back(MarkerEntry{index, at, markerColour(m.marker.markerClass)});
        ++index;
    }
}

// ---- events ----

void LogViewImpl::handle(const events::PlotModeChanged& e) {
    if (e.mode == m_range.plotMode) return;
    syncPlotMode(e.mode);
}
void LogViewImpl::handle(const events::ViewChanged&) {
    // The distance extent has to be renewed before the range is applied, since the range
    // arithmetic reads it.
    refreshMainLayer();
    updateRulerLabel();
    m_range.apply();
}
void LogViewImpl::handle(const events::DistanceScaleChanged&) {
    refreshMainLayer();
    updateRulerLabel();
    m_range.apply();
}
void LogViewImpl::handle(const events::SelectionTime&) { takeSelection(); }
void LogViewImpl::handle(const events::SelectionDistance&) { takeSelection(); }
void LogViewImpl::handle(const events::CursorChanged& e) {
    // The echo of this view's own notification changes nothing.
    LogCursor cursor;
    if (e.cursor)
        cursor = *e.cursor;
    else if (e.position.byDistance)
        cursor.setDistance(e.position.distance);
    else
        cursor.setTime(e.position.time);
    if (m_range.isNotifying()) return;
    m_range.setCursor(cursor);
}
void LogViewImpl::handle(const events::CursorData&) {
    // The legends' values are drawn with the lanes, so new cursor values
    // redraw the lanes; without legends the overlay is enough.
    if (m_showLegends)
        m_panel->repaintSoon();
    else
        m_panel->refreshOverlay();
}
void LogViewImpl::handle(const events::LogLoaded& e) {
    // Puts back the default mouse pointer, whether the load succeeded or not.
    if (m_host) m_host->SetCursor(wxNullCursor);
    refreshMainLayer();
    // Asked after refreshMainLayer, so a file that has just become the main one counts. A file of
    // another layer leaves range and markers as they are and only brings a repaint.
    if (e.success && e.logFile && e.logFile.get() == mainFile()) {
        if (m_range.trackGlobalViewRange) m_range.syncFromContext();
        refreshMarkers();
    }
    repaint();
}
void LogViewImpl::handle(const events::ChannelPropertiesChanged&) {
    for (std::size_t i = 0; i < laneCount(); ++i)
        if (LogLane* l = lane(i)) l->updateColours();
    repaint();
}
void LogViewImpl::handle(const events::ChannelChanged& e) {
    // New data of a channel a lane shows (a math channel compiled or
    // redefined): its traces see the new stamps at the next paint and plot
    // it again. Nothing else need announce it.
    if (!e.channel) return;
    const vorn::String name = e.channel->info()->name;
    for (std::size_t i = 0; i < laneCount(); ++i) {
        const LogLane* l = lane(i);
        if (!l) continue;
        for (const LogTracePtr& t : l->traces())
            if (t && t->config().channel == name) {
                repaint();
                // One repaint covers all lanes, so the first match ends the search.
                return;
            }
    }
}
void LogViewImpl::handle(const events::AlarmsChanged&) { repaint(); }
void LogViewImpl::handle(const events::OffsetsChanged&) { repaint(); }
void LogViewImpl::handle(const events::LimitsChanged&) { repaint(); }
void LogViewImpl::handle(const events::ViewTime& e) {
    if (m_range.plotMode != 0) return;
    // A view that tracks takes over the context's range. One that does not keeps its own, and just
    // its view box, which shows the context's range, moves.
    if (m_range.trackGlobalViewRange && e.range) m_range.setViewRange(*e.range);
    if (m_showViewBox) m_panel->refreshOverlay();
}
void LogViewImpl::handle(const events::ViewDistance& e) {
    // The distance event concerns this view only while it plots distance; in time mode the
    // ViewTime handler does the same work.
    if (m_range.plotMode != 1) return;
    if (m_range.trackGlobalViewRange && e.range) m_range.setViewRange(*e.range);
    if (m_showViewBox) m_panel->refreshOverlay();
}
void LogViewImpl::handle(const events::ChannelSelected& e) {
    if (e.channel) m_panel->flash(e.channel->name());
    repaint();
}
void LogViewImpl::handle(const events::ChannelRenamed&) { repaint(); }
void LogViewImpl::handle(const events::MarkersChanged&) { refreshMarkers(); }
void LogViewImpl::handle(const events::PeakDataChanged&) { repaint(); }
void LogViewImpl::handle(const events::LayersChanged& e) {
    refreshMainLayer();
    // The markers come from the main layer's file, so changes to other layers need no new request.
    if (e.mainLayerChanged) refreshMarkers();
    repaint();
}

// ---- persistence ----

void LogViewImpl::serialize(vorn::Archive& archive) {
    // One body saves and loads. Plain flags go straight into their members, while zoom, offset,
    // tracking, range and margin pass through locals, because putting them to use needs the lanes
    // and the main layer, which are ready only near the end.
    const bool loading = archive.isLoading();
    const auto finite = [](double v) { return std::isfinite(v) && v >= 0.0 && v <= 1.0; };
    double hzoom = m_range.zoom(), hoffset = m_range.offset();
    bool track = m_range.trackGlobalViewRange;
    int64_t low = m_ownTime.start.count, high = m_ownTime.end.count;
    const bool shown = m_panel->IsShown();
    // Hidden while its lanes are replaced, so that no half-loaded state is painted. The state
    // noted above keeps a panel that was hidden before from being shown at the end.
    if (loading) m_panel->Hide();

    // The zoom must lie above 0, where the offset may be 0, because a zoom of 0 would leave a view
    // without length.
    archiveKey(archive, L"hzoom", hzoom, [](double v) { return std::isfinite(v) && v > 0.0 && v <= 1.0; });
    archiveKey(archive, L"hoffset", hoffset, finite);
    archiveKey(archive, L"track_global_view_range", track);
    bool rangeRead = false;
    {
        vorn::ArchiveElement element(archive, L"range");
        if (element) {
            if (loading) {
                // The locals hold the present own range for saving. Cleared here, an element with
                // neither bound fails the low < high test below instead of passing with the old
                // values.
                low = 0;
                high = 0;
                rangeRead = true;
            }
            archiveKey(archive, L"min", low);
            archiveKey(archive, L"max", high);
        }
    }
    archiveKey(archive, L"show_view_box", m_showViewBox);
    archiveKey(archive, L"show_markers", m_showMarkers);
    archiveKey(archive, L"show_legends", m_showLegends);
    archiveKey(archive, L"highlight_non_primary", m_highlightNonPrimary);
    archiveKey(archive, L"show_sample_points", m_showSamplePoints);
    archiveKey(archive, L"show_lap_strip", m_showLapStrip);
    archiveKey(archive, L"show_segment_strip", m_showSegmentStrip);
    archiveKey(archive, L"show_overlays", m_showOverlays);
    // Goes through a local since a new margin has to reach the panel, the ruler and the strip,
    // which setXMargin does below.
    int margin = xMargin();
    archiveKey(archive, L"xmargin", margin, [](int v) { return v >= 0 && v <= 10000; });

    if (!loading) {
        vorn::ArchiveElement lanes(archive, L"lanes");
        for (std::size_t i = 0; i < laneCount(); ++i) {
            LogLane* l = lane(i);
            if (!l) continue;
            vorn::ArchiveElement element(archive, L"lane");
            l->serialize(archive);
        }
        return;
    }

    {
        vorn::ArchiveElement lanes(archive, L"lanes");
        // An archive without this element leaves the present lanes in place.
        if (lanes) {
            m_panel->removeAllLanes();
            vorn::ArchiveElementIterator each(archive, vorn::String(L"lane"));
            while (each.next()) {
                LogLanePtr fresh(new LogLane(m_panel));
                // Read completely before it is appended, so the panel does not take in a half-read
                // lane.
                fresh->serialize(archive);
                m_panel->appendLane(fresh);
            }
            m_lanesLoaded = true;
        }
    }
    m_range.trackGlobalViewRange = track;
    m_panel->layoutLanes();
    refreshMainLayer();
    const bool rangeValid = rangeRead && low < high;
    // Stored even when the view tracks the context, so there is an own range to fall back on once
    // tracking is switched off.
    if (rangeValid) m_rangeHost->setOwnRange(RangeVariant(TimeRange(TimeValue(low), TimeValue(high))), 0);
    // Three sources in order of rank: the context's range for a tracking view, else the stored
    // range if it has a length, else the zoom and offset. A stored range from 100 to 100 therefore
    // falls through to the last.
    if (track)
        m_range.syncFromContext();
    else if (rangeValid)
        m_range.syncRange();
    else
        m_range.applyZoomOffset(hzoom, hoffset);
    m_range.updateZoomBar();
    // The two flags were read past their setters, so the strip has not heard of them yet.
    m_strip->showLapStrip(m_showLapStrip);
    m_strip->showSegmentStrip(m_showSegmentStrip);
    setXMargin(margin);
    layoutHost();
    if (shown) m_panel->Show();
    repaint();
}

}  // namespace yev

namespace yev {

// ---- lane tree ----

void LogViewImpl::fillLaneTree(LaneTreeModel& tree) { LogTraceTraits::fillFromView(*this, tree); }

void LogViewImpl::applyLaneTree(const LaneTreeModel& tree) {
    if (!m_panel) return;
    // Holds back painting of the host until the function returns, so the lanes are not seen
    // vanishing and coming back one by one.
    wxWindowUpdateLocker freeze(m_host);
    removeAllLanes();
    // Collected first so that the later pass can pair the row at index i with the lane at index i.
    // The pointers belong to the tree, which must stay unchanged meanwhile.
    std::vector<const LaneTreeNode*> laneRows;
    for (const auto& node : tree.root->children)
        if (node && node->value.kind != 0) laneRows.push_back(node.get());
    for (const LaneTreeNode* row : laneRows) {
        LogLane* lane = addLane();
        if (!lane) continue;
        lane->clearTraces();
        // Applied before the traces are added and again after all lanes are built, since adding
        // traces can overwrite part of it.
        lane->applySettings(row->value);
        for (const auto& child : row->children)
            if (child && child->value.kind == 0) lane->addTrace(child->value);
    }
    // Adding traces moves a lane's automatic range; the lane's own settings
    // are put back over it.
    for (std::size_t i = 0; i < laneRows.size() && i < laneCount(); ++i)
        if (LogLane* lane = this->lane(i)) lane->applySettings(laneRows[i]->value);
    layoutHost();
    lanesChanged();
    repaint();
}

}  // namespace yev
