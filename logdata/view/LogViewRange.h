#pragma once
// Which part of the horizontal axis a log view shows and where its cursor
// stands: following the context's shared range or the view's own, zooming
// around a point, scrolling by ruler pixels, the zoom bar's three integers,
// and a cursor that is snapped, clamped and sent to the context. No window
// code: the view implements the host and calls these from its mouse, keys,
// ruler, segment strip and zoom bar.

#include "logdata/config/RangeVariant.h"
#include "logdata/config/SnapSettings.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace yev {

// What the range arithmetic asks of the view and its log context. The
// defaults are those of a view without a context.
class LogViewRangeHost {
public:
    virtual ~LogViewRangeHost() = default;

    virtual bool hasContext() const { return false; }
    // The context's view range for plot mode 0 (time) or 1 (distance).
    virtual RangeVariant contextViewRange(int /*plotMode*/) const { return {}; }
    // The context raises ViewTime or ViewDistance to every view.
    virtual void setContextViewRange(const RangeVariant& /*range*/) {}
    // The view's own range, stored for the main layer and converted into the
    // other axis asynchronously; the host runs apply() when that completes.
    virtual RangeVariant ownRange(int plotMode) const = 0;
    virtual void setOwnRange(const RangeVariant& range, int mainLayer) = 0;

    // Of the main layer's log file; nothing when layer 0 has no live file.
    virtual std::optional<TimeRange> mainLayerTimeExtent() const { return std::nullopt; }
    // The time range layer 0 shows; nothing without a context or layer 0.
    virtual std::optional<TimeRange> mainLayerShownRange() const { return std::nullopt; }
    virtual TimeRange contextTimeExtent() const { return {}; }
    virtual DistanceRange contextDistanceExtent() const { return {}; }
    // Null without a context.
    virtual const SnapSettings* snapSettings() const { return nullptr; }
    // Nanoseconds; 0 when the main layer's file is not open.
    virtual int64_t mainLayerSamplePeriod() const { return 0; }
    // The sample index at a time of the main layer's file and back; nothing
    // when the file is not open.
    virtual std::optional<int64_t> sampleIndexAt(TimeValue /*time*/) const { return std::nullopt; }
    virtual TimeValue sampleTime(int64_t /*index*/) const { return {}; }
    // The laps of the main layer's file; nothing when it is not open.
    virtual std::optional<std::vector<TimeRange>> mainLayerLaps() const { return std::nullopt; }
    virtual TimeValue distanceToTime(double /*distance*/) const { return {}; }
    virtual double timeToDistance(TimeValue /*time*/) const { return 0.0; }

    // The ruler and segment strip get the base and the visible range; the
    // lane canvas and the window repaint.
    virtual void rangeApplied(const RangeVariant& /*base*/, const RangeVariant& /*view*/) {}
    // Only called when one of the three changed.
    virtual void zoomBarChanged(int64_t /*position*/, int64_t /*length*/, int64_t /*total*/) {}
    // The lane canvas shows the cursor.
    virtual void cursorShown(const LogCursor& /*cursor*/) {}
    // The view's cursorChanged signal, then the context completes the cursor.
    virtual void cursorChanged(const LogCursor& /*cursor*/) {}
    virtual void sendCursorToContext(const LogCursor& /*cursor*/) {}
    virtual void clearContextSelection() {}
};

class LogViewRange {
public:
    explicit LogViewRange(LogViewRangeHost& host) : m_host(host) {}

    // 0 time, 1 distance, anything else no axis.
    int plotMode = 0;
    int mainLayer = 0;
    bool trackGlobalViewRange = false;
    DistanceRange distanceExtent;
    // Usable pixels of the ruler and its tick spacing (seconds in time mode,
    // distance units otherwise).
    int rulerWidth = 0;
    double tickSpacing = 0.0;

    const RangeVariant& viewRange() const { return m_viewRange; }
    const LogCursor& cursor() const { return m_cursor; }
    // While the cursor is being sent to the context, whose echo is ignored.
    bool isNotifying() const { return m_notifying; }

    RangeVariant globalRange() const;
    bool syncRange();
    // Refuses an empty range, one with a NaN or infinite end, and one of
    // another kind than the plot mode's; returns whether the visible range
    // changed.
    bool setViewRange(const RangeVariant& range);
    void syncFromContext();
    void apply();

    RangeVariant zoomBase() const;
    // vorn::Exception when the visible range is neither time nor distance.
    AxisValue minimumRange() const;
    void zoomToSelection(const RangeVariant& selection) { setViewRange(selection); }
    void zoomToMainLayer();
    void zoomToAll() { setViewRange(zoomBase()); }
    // Zooms by e^(-x) around p; positive x zooms in.
    void zoomAround(const AxisValue& p, double x);
    void zoomAtCursor(double steps) { zoomAround(m_cursor.toAxisValue(), steps * 0.125); }
    void centreOnCursor();
    void scrollByPixels(int dx);
    void applyZoomOffset(double hzoom, double hoffset);
    // start to start + span kept inside zoomBase, the span kept where it fits.
    RangeVariant clamp(const AxisValue& start, const AxisValue& span) const;

    void onZoomBarRange(int64_t position, int64_t length, int64_t total);
    void onZoomBarDoubleClick();
    void updateZoomBar();
    int64_t zoomBarPosition() const { return m_barPosition; }
    int64_t zoomBarLength() const { return m_barLength; }
    int64_t zoomBarTotal() const { return m_barTotal; }
    // What the view stores as "hzoom" and "hoffset".
    double zoom() const;
    double offset() const;

    void setCursorAt(const AxisValue& v);
    void onAxisMouse(int ignored, int wheelRotation, int x, int ignored2);
    void setCursor(const LogCursor& c);
    void notifyCursor();
    double cursorPixel(const LogCursor& c) const;
    LogCursor cursorAtPixel(int x) const;
    void moveCursorByPixels(int dx);
    void moveCursorBySamples(int64_t n);
    LogCursor clampCursor(const LogCursor& c) const;
    LogCursor snap(const LogCursor& c) const;
    // Nanoseconds in time mode, distance units otherwise, as a cursor.
    LogCursor snapStep() const;
    int lapIndexAt(const LogCursor& c) const;
    LogCursor lapStart(int i) const;
    LogCursor lapEnd(int i) const;
    void clearSelection() { m_host.clearContextSelection(); }

private:
    bool usable(const RangeVariant& range) const;
    LogCursor lapCursor(TimeValue time) const;
    void cursorMoved(const LogCursor& before);

    LogViewRangeHost& m_host;
    RangeVariant m_viewRange;
    LogCursor m_cursor;
    bool m_notifying = false;
    int64_t m_barPosition = 0;
    int64_t m_barLength = 1;
    int64_t m_barTotal = 2;
};

}  // namespace yev
