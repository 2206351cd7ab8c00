#pragma once
// One lane of a log view: its traces in legend order, its vertical value
// range and zoom, its legend settings, its place in the lane canvas and its
// keys in the view's archive. The canvas that holds the lanes is reached
// through LogLaneHost, so the lane's arithmetic and trace list need no
// window. The same class carries the settings and drawing other views of
// logs add. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "logdata/config/Layers.h"
#include "logdata/config/RangeVariant.h"
#include "logdata/view/LaneStroke.h"
#include "logdata/view/LogTrace.h"
#include "logdata/view/LogTraceInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>


namespace vorn {
class Archive;
}

namespace yev {

class ChannelsModel;
class LogViewAsync;
class Palette;
class TraceLayerPlot;

// What a lane reads of its canvas and its view; every answer may be null
// when the view or its context is gone.
class LogLaneHost {
public:
    virtual ~LogLaneHost() = default;
    virtual ChannelsModel* channelsModel() = 0;
    virtual const Palette* palette() = 0;
    // The layer styles; null when the view has no current layer set.
    virtual Layers* layers() = 0;
    virtual LayerSet* layerSet() = 0;
    virtual LogViewAsync* worker() = 0;
    virtual RangeVariant visibleRange() = 0;
    virtual void repaint() = 0;
    // The context is told that the view's settings changed.
    virtual void viewSettingsChanged() = 0;
    virtual void lanesChanged() = 0;
    virtual void traceChanged(LogTrace* trace) = 0;
    // A trace's plot of one layer; by default through the view's worker,
    // null without one.
    virtual std::unique_ptr<TraceLayerPlot> createLayerPlot(const LayerPtr& layer);
    // The lane's settings changed; told once per outermost change.
    virtual void laneChanged(LogLane* /*lane*/) {}
    // The view's "show_legends" option.
    virtual bool showLegends() { return true; }
};

// One row of a lane's legend, rebuilt at every paint. Colours are packed
// red in the low byte.
struct LaneLegendRow {
    vorn::String key;
    vorn::String name;
    vorn::String value;
    vorn::String layerValue;
    vorn::String delta;
    // The channel has cursor values in the first layer only.
    bool noLayerValues = false;
    uint32_t colour = 0;
    uint32_t secondColour = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool hovered = false;
    vorn::GuardedPtr<LogTrace> trace;

    bool contains(int32_t px, int32_t py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

class LaneStroker;

// What one paint of a lane's plot area reads of its view: colours packed
// red in the low byte, the horizontal range, the selection and the main
// layer's columns.
struct LanePaintStyle {
    uint32_t background = 0xFFFFFFFFu;
    uint32_t alarm = 0xFF0000FFu;
    uint32_t alarmBounds = 0xFF0000FFu;
    uint32_t selection = 0xFFFF9933u;
    RangeVariant viewRange;
    RangeVariant selectionRange;
    bool showSamplePoints = false;
    // Shade what lies outside the main layer's columns.
    bool shadeNonPrimary = false;
    // The channel the view flashes, its phase in [0, 1) (outside it no
    // flash shows) and the colour it flashes towards.
    vorn::String flashChannel;
    double flashPhase = -1.0;
    uint32_t flash = 0xFF00FFFFu;
    // Off when the caller has already laid the background and grid lines
    // into the buffer.
    bool fillBackground = true;
    int32_t mainStartColumn = -1;
    int32_t mainEndColumn = -1;
};

// The lane's last plot picture: the stroker calls that drew its background,
// grid and traces and their pixels (RGBA), the horizontal range and each
// trace's value range it was drawn for, and the legend's calls that go over
// the pixels on the device. The canvas keeps it; a paint whose calls come
// out the same draws none of them again.
struct LanePlotImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<StrokeOp> ops;
    std::vector<uint8_t> pixels;
    // False while the picture of ops went straight onto the device and the
    // pixels are not it: they are made from ops when they are needed.
    bool pixelsKept = true;
    RangeVariant viewRange;
    std::vector<std::pair<double, double>> valueRanges;
    std::vector<StrokeOp> legendOps;
    // The pixels and the legend's calls are the picture a paint last put on
    // the device (not a stretched stand-in).
    bool complete = false;
    // What its last paint read, as the painter sums it up; and what the
    // row's margin (its value axes) was last drawn from, empty when it was
    // drawn without them.
    std::wstring rowKey;
    std::wstring marginKey;
    // Paints that drew the calls, and paints that showed the pixels moved
    // and stretched to another range while its plots were on their way.
    uint64_t strokes = 0;
    uint64_t stretches = 0;
};

struct LaneRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const LaneRect&, const LaneRect&) = default;
};

class LogLane : public vorn::RefCountedGuardedObject {
public:
    explicit LogLane(LogLaneHost* host);
    ~LogLane() override;
    LogLane(const LogLane&) = delete;
    LogLane& operator=(const LogLane&) = delete;

    // ---- geometry ----
    // The draw rectangle leaves the slider strip, the plot rectangle 8
    // pixels at the top and the bottom.
    void setRect(const LaneRect& rect, int32_t sliderWidth);
    const LaneRect& laneRect() const { return m_laneRect; }
    const LaneRect& drawRect() const { return m_drawRect; }
    const LaneRect& plotRect() const { return m_plotRect; }

    // ---- traces ----
    LogTrace* addTrace(const LogTraceInfoConfig& config);
    // False when a trace shows the name already or the model does not know
    // the channel.
    bool addChannel(const vorn::String& name);
    void removeTrace(LogTrace* trace);
    void removeAllTracesBut(LogTrace* trace);
    // Without notification.
    void clearTraces() { m_traces.clear(); }
    const std::vector<LogTracePtr>& traces() const { return m_traces; }
    int32_t traceIndex(const LogTrace* trace) const;
    bool showsChannel(const vorn::String& name) const;
    // Traces whose channel is exactly the old name.
    bool renameChannel(const vorn::String& oldName, const vorn::String& newName);
    bool updateColours();
    bool isPlotting() const;
    void requestPlots();
    void rebuildLayerPlots();
    // Every trace whose channel is (or is not) exactly the name; true when
    // any went, and only then is the view told.
    bool removeTracesNamed(const vorn::String& name);
    bool removeTracesNotNamed(const vorn::String& name);

    // ---- what the host gives ----
    ChannelsModel* channelsModel() const { return m_host ? m_host->channelsModel() : nullptr; }
    const Palette* palette() const { return m_host ? m_host->palette() : nullptr; }
    Layers* layers() const { return m_host ? m_host->layers() : nullptr; }
    LayerSet* layerSet() const { return m_host ? m_host->layerSet() : nullptr; }
    LogViewAsync* worker() const { return m_host ? m_host->worker() : nullptr; }
    void traceChanged(LogTrace* trace);
    std::unique_ptr<TraceLayerPlot> createLayerPlot(const LayerPtr& layer);

    // ---- settings ----
    void settings(LogTraceInfoConfig& config) const;
    void applySettings(const LogTraceInfoConfig& config);
    void setShowLegend(bool on);
    void setShowLayerLegend(bool on);
    void setShowDeltaLegend(bool on);
    void setMultiAxis(bool on);
    void setAutoMinMax(bool on);
    void setUserRange(double minimum, double maximum);
    bool showLegend() const { return m_showLegend; }
    bool showLayerLegend() const { return m_showLayerLegend; }
    bool showDeltaLegend() const { return m_showDeltaLegend; }
    bool multiAxis() const { return m_multiAxis; }
    bool autoMinMax() const { return m_autoMinMax; }
    double layoutProportion() const { return m_layoutProportion; }
    void setLayoutProportion(double share) { m_layoutProportion = share; }

    // ---- vertical range and zoom ----
    // The union of the traces' ranges with autoMinMax (0 to 1 without
    // traces), else the user's range.
    void valueRange(double& low, double& high);
    // The part the zoom shows: offset 1 the bottom of the range, 0 the top.
    void applyZoom(double& low, double& high) const;
    void visibleRange(double& low, double& high);
    // A trace's own range in a multi-axis lane: widened so that the trace
    // takes percentMul percent of the lane, lifted by percentOffset.
    static void traceAxisRange(const LogTraceInfoConfig& trace, double& low, double& high);
    // Zooms so that the visible range is the plotted data.
    void fitToData();
    void resetZoom();
    void onSliderChanged(double zoom, double offset);
    double verticalZoom() const { return m_verticalZoom; }
    double verticalOffset() const { return m_verticalOffset; }

    // ---- painting ----
    // The plot area into the stroker, which covers plotRect: background,
    // then with traces alarm columns, selection, main-layer shading, every
    // layer of every trace (last layer first) and the alarm bound lines.
    // True when a trace had nothing to show yet while still plotting (the
    // canvas then writes "Generating Preview...").
    bool paintPlot(LaneStroker& stroker, const LanePaintStyle& style);
    // The value range a trace is drawn against: the lane's visible range,
    // or in a multi-axis lane the trace's own, widened and zoomed.
    void traceDrawRange(LogTrace& trace, double& low, double& high);

    // The "lane" element's keys; the caller has entered the element.
    void serialize(vorn::Archive& archive);

    // ---- legend ----
    // One row per trace for a view drawing layerCount layers: names with
    // units, cursor values of the first two layers and their difference.
    void buildLegendRows(uint32_t layerCount);
    std::vector<LaneLegendRow>& legendRows() { return m_legendRows; }
    const std::vector<LaneLegendRow>& legendRows() const { return m_legendRows; }
    // None while this lane's or the view's legend is hidden.
    const LaneLegendRow* hoveredRow() const;
    const LaneLegendRow* rowAt(int32_t x, int32_t y) const;
    // Rows under the mouse become hovered, all of them lose it when the
    // mouse left; repaints on a change. Returns the row under the mouse.
    const LaneLegendRow* updateHover(int32_t x, int32_t y, bool left);
    bool legendVisible() const;

    LanePlotImage& plotImage() { return m_plotImage; }
    const LanePlotImage& plotImage() const { return m_plotImage; }
    // A trace waits for a plot and has no points of it yet, so what it
    // would draw is only its previous plot moved.
    bool waitsForPlots() const;

    // A drag hovers the lane.
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool on) { m_highlighted = on; }

    // ---- change scopes ----
    // Nested scopes tell the host once, when the outermost ends.
    class ChangeScope {
    public:
        explicit ChangeScope(LogLane& lane);
        ~ChangeScope();
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

    private:
        vorn::RefCountedGuardedPtr<LogLane> m_lane;
    };
    int32_t changeDepth() const { return m_changeDepth; }

private:
    template <class T>
    void setFlag(T& member, T value);

    LogLaneHost* m_host;
    LaneRect m_laneRect;
    LaneRect m_drawRect;
    LaneRect m_plotRect;
    int32_t m_sliderWidth = 0;
    std::vector<LogTracePtr> m_traces;
    double m_verticalZoom = 1.0;
    double m_verticalOffset = 0.0;
    double m_layoutProportion = 1.0;
    bool m_showLegend = true;
    bool m_showLayerLegend = true;
    bool m_showDeltaLegend = false;
    bool m_multiAxis = true;
    bool m_autoMinMax = true;
    double m_userMinimum = 0.0;
    double m_userMaximum = 1.0;
    std::vector<LaneLegendRow> m_legendRows;
    bool m_highlighted = false;
    int32_t m_changeDepth = 0;
    LanePlotImage m_plotImage;
};

using LogLanePtr = vorn::RefCountedGuardedPtr<LogLane>;

}  // namespace yev
