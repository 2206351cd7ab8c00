#pragma once
// The controller of one log graph: it builds the graph's windows inside a
// host window (the lane canvas, the zoom bar, and the places of the segment
// strip and the ruler), attaches to one log context, follows its events,
// keeps the view's plot mode, range, cursor, selection and display options,
// and saves and restores the graph through an archive. It is no window
// itself; the host owns the child windows. The range and cursor arithmetic
// is LogViewRange's. GUI thread only.

#include "framework/core/EventDispatcher.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "logdata/config/Layers.h"
#include "logdata/config/RangeVariant.h"
#include "logdata/config/gui/LogViewOptionsPanel.h"
#include "logdata/files/LogEvents.h"
#include "logdata/view/LogViewAsync.h"
#include "logdata/view/LogViewRange.h"
#include "logdata/view/RulerScale.h"
#include "logdata/view/gui/LogTraceTraits.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class wxBoxSizer;
class wxWindow;

namespace vorn {
class Archive;
namespace gui::wx {
class ZoomScrollBar2;
}
}  // namespace vorn

namespace yev {

class ChannelsModel;
class LogContext;
class LogFile;
class LogLane;
class LogTracePanel;
struct LaneLegendRow;
class OpenLogFilesModel;
class Palette;
class Ruler;
class SegmentStrip;

// A marker being placed or moved in a view: while it is the view's active
// cursor object, a left press in the plot drags it by the pointer's way.
class LogCursorObject : public vorn::GuardedObject {
public:
    virtual ~LogCursorObject() = default;
    virtual AxisValue position() const = 0;
    virtual void moveTo(const AxisValue& position) = 0;
};

class LogViewImpl : public vorn::GuardedObject,
                    public LogViewOptionsHost,
                    public vorn::EventHandler<events::PlotModeChanged>,
                    public vorn::EventHandler<events::ViewChanged>,
                    public vorn::EventHandler<events::SelectionTime>,
                    public vorn::EventHandler<events::SelectionDistance>,
                    public vorn::EventHandler<events::DistanceScaleChanged>,
                    public vorn::EventHandler<events::CursorChanged>,
                    public vorn::EventHandler<events::CursorData>,
                    public vorn::EventHandler<events::LogLoaded>,
                    public vorn::EventHandler<events::ChannelPropertiesChanged>,
                    public vorn::EventHandler<events::ChannelChanged>,
                    public vorn::EventHandler<events::AlarmsChanged>,
                    public vorn::EventHandler<events::ViewTime>,
                    public vorn::EventHandler<events::ViewDistance>,
                    public vorn::EventHandler<events::ChannelSelected>,
                    public vorn::EventHandler<events::OffsetsChanged>,
                    public vorn::EventHandler<events::ChannelRenamed>,
                    public vorn::EventHandler<events::MarkersChanged>,
                    public vorn::EventHandler<events::LimitsChanged>,
                    public vorn::EventHandler<events::PeakDataChanged>,
                    public vorn::EventHandler<events::LayersChanged> {
public:
    static constexpr const wchar_t* kZoomBarTip = L"Double click slider to switch zoom between 'all' and 'main layer'";

    explicit LogViewImpl(wxWindow* host);
    ~LogViewImpl() override;
    LogViewImpl(const LogViewImpl&) = delete;
    LogViewImpl& operator=(const LogViewImpl&) = delete;

    // ---- attachment ----
    // A second context detaches the first.
    void setLogContext(LogContext* context);
    LogContext* logContext() const { return context(); }

    // ---- options ----
    void setTrackGlobalViewRange(bool on) override;
    void setShowViewBox(bool on) override;
    void setShowMarkers(bool on) override;
    void setShowLegends(bool on) override;
    void setHighlightNonPrimary(bool on) override;
    void setShowSamplePoints(bool on) override;
    void setShowOverlays(bool on) override;
    void setShowLapStrip(bool on) override;
    void setShowSegmentStrip(bool on) override;
    void setXMargin(int pixels) override;
    bool trackGlobalViewRange() const override { return m_range.trackGlobalViewRange; }
    bool showViewBox() const override { return m_showViewBox; }
    bool showMarkers() const override { return m_showMarkers; }
    bool showLegends() const override { return m_showLegends; }
    bool highlightNonPrimary() const override { return m_highlightNonPrimary; }
    bool showSamplePoints() const override { return m_showSamplePoints; }
    bool showOverlays() const override { return m_showOverlays; }
    bool showLapStrip() const override { return m_showLapStrip; }
    bool showSegmentStrip() const override { return m_showSegmentStrip; }
    int xMargin() const override;
    int rightMargin() const { return m_rightMargin; }

    // ---- lanes ----
    std::size_t laneCount() const;
    LogLane* lane(std::size_t index) const;
    LogLane* addLane();
    void removeLane(LogLane* lane);
    void removeAllLanes();
    LogLane* insertLaneBefore(LogLane* lane);
    LogLane* insertLaneAfter(LogLane* lane);
    void verticalExpandAll();
    void unExpandAll();
    // The channel whose curve the lanes keep flashing; empty when none is
    // latched. Flashing another channel lets go of the latch.
    void latchFlash(const vorn::String& channel);
    void clearFlashLatch() { latchFlash(vorn::String()); }
    const vorn::String& latchedFlashChannel() const;
    // A legend entry picked with the mouse: the context hears that its
    // channel is selected, which flashes it in every view of the context;
    // without a context this view flashes it.
    void selectItem(const LaneLegendRow& item);
    // Null for none, also once the object is gone.
    void setActiveCursorObject(LogCursorObject* object) { m_cursorObject = object; }
    LogCursorObject* activeCursorObject() const { return m_cursorObject.get(); }

    // ---- what the lanes read ----
    const Palette* palette() const;
    ChannelsModel* channelsModel() const;
    Layers* layers() const;
    LayerSet* layerSet() const;
    LogViewAsync& worker() { return m_async; }

    // ---- range and cursor ----
    int plotMode() const { return m_range.plotMode; }
    bool isTimeMode() const { return m_range.plotMode == 0; }
    bool isDistanceMode() const { return m_range.plotMode == 1; }
    const RangeVariant& viewRange() const { return m_range.viewRange(); }
    const LogCursor& cursor() const { return m_range.cursor(); }
    const RangeVariant& selection() const { return m_selection; }
    // The arithmetic the panel, the ruler and the strip call.
    LogViewRange& range() { return m_range; }
    void setViewRange(const RangeVariant& range) { m_range.setViewRange(range); }
    void setCursor(const LogCursor& cursor) { m_range.setCursor(cursor); }
    void setCursorAt(const AxisValue& value) { m_range.setCursorAt(value); }
    // The context's selection; nothing without a context.
    void setSelection(const RangeVariant& range);
    void clearSelection() { m_range.clearSelection(); }
    // The box of the context's shared range; setting it sets that range.
    RangeVariant viewBoxRange() const;
    void setViewBoxRange(const RangeVariant& range);
    // Plot pixels of a position and back, over the visible range.
    double xOf(const AxisValue& value) const;
    AxisValue valueAtX(double x) const;

    // ---- markers ----
    // The markers inside a range in view order, coloured by type (packed red
    // in the low byte, opaque); none while markers are hidden.
    void markersIn(const RangeVariant& range, std::vector<MarkerEntry>& out);
    static uint32_t markerColour(int32_t type);
    // The record of a marker index of the list; false past its end.
    bool markerAt(int32_t index, LogDataMarker& out) const;
    // Tests and hosts: take markers as the worker would hand them over.
    void setMarkers(std::deque<PlottedMarker> markers) { m_markers = std::move(markers); }

    vorn::gui::wx::ZoomScrollBar2* zoomBar() const { return m_zoomBar; }
    LogTracePanel* lanePanel() const { return m_panel; }
    Ruler* ruler() const { return m_ruler; }
    SegmentStrip* segmentStrip() const { return m_strip; }
    wxWindow* host() const { return m_host; }
    // The rows of the segment strip and the ruler.
    wxBoxSizer* segmentStripSlot() const { return m_stripSlot; }
    wxBoxSizer* rulerSlot() const { return m_rulerSlot; }

    // Whole view, "lanes" included; the caller has entered the view's element.
    void serialize(vorn::Archive& archive);

    // ---- lane tree ----
    // The lanes as a tree: a lane row with each lane's settings, under it a
    // copy of each of its traces' records.
    void fillLaneTree(LaneTreeModel& tree);
    // Replaces every lane and trace by those of the tree, which is only
    // read. Trace rows directly under the root have no lane and are skipped.
    void applyLaneTree(const LaneTreeModel& tree);

    vorn::Signal<LogCursor> cursorChanged;
    vorn::Signal<> lanesChanged;
    vorn::Signal<> selectionChanged;

    // The context is told that the view's settings changed.
    void viewSettingsChanged();
    // The panel's lanes changed.
    void onLanesChanged();
    void repaint();

    // ---- events ----
    void handle(const events::PlotModeChanged& e) override;
    void handle(const events::ViewChanged& e) override;
    void handle(const events::SelectionTime& e) override;
    void handle(const events::SelectionDistance& e) override;
    void handle(const events::DistanceScaleChanged& e) override;
    void handle(const events::CursorChanged& e) override;
    void handle(const events::CursorData& e) override;
    void handle(const events::LogLoaded& e) override;
    void handle(const events::ChannelPropertiesChanged& e) override;
    void handle(const events::ChannelChanged& e) override;
    void handle(const events::AlarmsChanged& e) override;
    void handle(const events::ViewTime& e) override;
    void handle(const events::ViewDistance& e) override;
    void handle(const events::ChannelSelected& e) override;
    void handle(const events::OffsetsChanged& e) override;
    void handle(const events::ChannelRenamed& e) override;
    void handle(const events::MarkersChanged& e) override;
    void handle(const events::LimitsChanged& e) override;
    void handle(const events::PeakDataChanged& e) override;
    void handle(const events::LayersChanged& e) override;

private:
    class RangeHost;
    friend class RangeHost;
    class StripHost;
    friend class StripHost;

    // Null also when a guarded context has gone.
    LogContext* context() const;
    OpenLogFilesModel* openFiles() const;
    LogFile* mainFile() const;
    void refreshMainLayer();
    void takeSelection();
    void refreshMarkers();
    void onMarkersReady();
    void layoutHost();
    void syncPlotMode(int32_t mode);
    void updateRulerLabel();

    wxWindow* m_host;
    LogContext* m_context = nullptr;
    vorn::GuardedPtr<vorn::GuardedObject> m_contextGuard;
    vorn::GuardedPtr<LogCursorObject> m_cursorObject;
    bool m_contextIsGuarded = false;
    LogViewAsync m_async;
    LogViewMarkers m_markerFeed;
    std::unique_ptr<RangeHost> m_rangeHost;
    std::unique_ptr<StripHost> m_stripHost;
    LogViewRange m_range;
    std::deque<PlottedMarker> m_markers;
    RangeVariant m_selection;
    TimeRange m_ownTime;
    DistanceRange m_ownDistance;
    LayerPtr m_mainLayer;
    bool m_lanesLoaded = false;
    bool m_showViewBox = false;
    bool m_showMarkers = true;
    bool m_showLegends = true;
    bool m_highlightNonPrimary = true;
    bool m_showSamplePoints = true;
    bool m_showLapStrip = true;
    bool m_showSegmentStrip = true;
    bool m_showOverlays = true;
    int m_rightMargin = 17;
    wxBoxSizer* m_stripSlot = nullptr;
    wxBoxSizer* m_rulerSlot = nullptr;
    vorn::gui::wx::ZoomScrollBar2* m_zoomBar = nullptr;
    LogTracePanel* m_panel = nullptr;
    Ruler* m_ruler = nullptr;
    SegmentStrip* m_strip = nullptr;
};

// Highlights a lane of a view while it lives, so that a menu shown for the
// lane makes plain which lane it acts on. Either may go first.
class LaneHighlightScope : public vorn::GuardedObject {
public:
    LaneHighlightScope(LogViewImpl* view, LogLane* lane);
    ~LaneHighlightScope() override;
    LaneHighlightScope(const LaneHighlightScope&) = delete;
    LaneHighlightScope& operator=(const LaneHighlightScope&) = delete;

private:
    vorn::GuardedPtr<LogViewImpl> m_view;
    vorn::RefCountedGuardedPtr<LogLane> m_lane;
};

}  // namespace yev
