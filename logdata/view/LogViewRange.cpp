/*
 * Keeps the visible part of a log view's axis and its cursor, and turns zoom, scroll, zoom bar and
 * cursor input into new values for both. Range requests end in setViewRange, which hands the range
 * to the host and then reads back what globalRange returns, so m_viewRange is assigned in
 * syncRange alone. Cursor moves copy the old cursor, let setCursor snap, store and show the new
 * one, then call cursorMoved to report a real change. Time is kind 0 and distance kind 1
 * throughout, and values of different kinds are not mixed.
 */
#include "logdata/view/LogViewRange.h"

#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace yev {

namespace {

// Folds every nonzero plot mode into 1, which makes the result comparable with
// RangeVariant::kind().
int modeIndex(int plotMode) { return plotMode == 0 ? 0 : 1; }

// Uses the same numbering as RangeVariant::kind(), so a cursor can be checked against a range
// before the two are combined.
int cursorKind(const LogCursor& c) { return c.timeBased ? 0 : 1; }

// A double of nanoseconds or of distance units scaled into 64 bits without
// leaving the type's range; NaN gives 0.
int64_t toInt64(double v) {
    // Only NaN differs from itself; std::clamp would pass it through and the cast would be
    // undefined.
    if (!(v == v)) return 0;
    // Just below 2^63, about 9.223e18, so both limits convert without overflow.
    constexpr double lim = 9.2e18;
    return int64_t(std::clamp(v, -lim, lim));
}

}  // namespace

// The gate for every range that becomes visible: the end must lie after the start, and a distance
// range must also be finite. A variant holding neither kind fails.
bool LogViewRange::usable(const RangeVariant& range) const {
    if (const TimeRange* t = range.time()) return t->end > t->start;
    if (const DistanceRange* d = range.distance())
        return std::isfinite(d->start) && std::isfinite(d->end) && d->end > d->start;
    return false;
}

RangeVariant LogViewRange::globalRange() const {
    if (trackGlobalViewRange && m_host.hasContext()) return m_host.contextViewRange(modeIndex(plotMode));
    return m_host.ownRange(modeIndex(plotMode));
}

bool LogViewRange::syncRange() {
    const RangeVariant g = globalRange();
    // An unusable range leaves the old one on screen, and an unchanged one ends here without
    // another repaint.
    if (g == m_viewRange || !usable(g)) return false;
    // Stored before apply(), which passes m_viewRange to the host and computes the zoom bar from
    // it.
    m_viewRange = g;
    apply();
    return true;
}

bool LogViewRange::setViewRange(const RangeVariant& range) {
    if (!usable(range)) return false;
    // Without a context there is no shared range to follow: the own range
    // is what globalRange shows then.
    if (trackGlobalViewRange && m_host.hasContext()) {
        // A range of the other kind is not sent to the context, because globalRange reads only the
        // range of the current mode.
        if (range.kind() == modeIndex(plotMode)) m_host.setContextViewRange(range);
    } else {
        m_host.setOwnRange(range, mainLayer);
    }
    // The visible range comes from the host's answer rather than from the argument, so the result
    // is false if the host still reports the old range.
    return syncRange();
}

// Copies the context's range into the view's own range even when tracking is off, so the view
// jumps to the shared range once and keeps it as its own.
void LogViewRange::syncFromContext() {
    if (!m_host.hasContext()) return;
    const RangeVariant r = m_host.contextViewRange(modeIndex(plotMode));
    if (usable(r)) m_host.setOwnRange(r, mainLayer);
    syncRange();
}

void LogViewRange::apply() {
    m_host.rangeApplied(zoomBase(), m_viewRange);
    updateZoomBar();
}

// The outer limits for zooming and clamping. Time mode without a main layer extent falls back to 0
// to 1 s, written in nanoseconds.
RangeVariant LogViewRange::zoomBase() const {
    if (plotMode == 0) {
        if (const auto extent = m_host.mainLayerTimeExtent()) return *extent;
        return TimeRange(TimeValue(0), TimeValue(1'000'000'000));
    }
    if (plotMode == 1) return distanceExtent;
    return TimeRange();
}

// The shortest span zoomAround may produce: 100 ns or 0.0001 distance units.
AxisValue LogViewRange::minimumRange() const {
    if (m_viewRange.time()) return AxisValue(TimeValue(100));
    if (m_viewRange.distance()) return AxisValue(0.0001);
    throw vorn::Exception(vorn::String("LogViewRange::minimumRange() not handled for axis value type."));
}

void LogViewRange::zoomToMainLayer() {
    if (!m_host.hasContext()) return;
    if (const auto shown = m_host.mainLayerShownRange()) setViewRange(*shown);
}

// Moves the range before it shortens it. With a base of 0 to 10, start 8 and span 4 reach 12, so
// the result is 6 to 10. Mixed kinds or an empty base give an empty range, which setViewRange
// refuses.
RangeVariant LogViewRange::clamp(const AxisValue& startIn, const AxisValue& span) const {
    const RangeVariant base = zoomBase();
    if (base.isEmpty() || base.kind() != startIn.kind() || span.kind() != startIn.kind()) return {};
    AxisValue start = startIn;
    if (start < base.start()) start = base.start();
    AxisValue end = start + span;
    if (base.end() < end) {
        end = base.end();
        start = end - span;
    }
    // Takes effect when the span is longer than the base: start 8 and span 14 become -4 to 10
    // above, and 0 to 10 here.
    if (start < base.start()) start = base.start();
    return RangeVariant(start, end);
}

void LogViewRange::zoomAround(const AxisValue& p, double x) {
    // Throws when the visible range is neither time nor distance, so a range must have been
    // applied before zooming.
    const AxisValue minimum = minimumRange();
    if (!std::isfinite(x) || p.kind() != m_viewRange.kind()) return;
    // Both sides of p are scaled by the same factor, which keeps p at its place on screen. With k
    // = 0.5, a view of 0 to 10 around 4 becomes 2 to 7, and p stays at 40 percent.
    const double k = std::exp(-x);
    // A zoom out past the base ends at the base, so neither side needs to
    // grow beyond its span; this keeps the nanosecond arithmetic in range.
    const RangeVariant base = zoomBase();
    const double cap = base.kind() == p.kind() ? std::fabs(base.span().asDouble()) * (p.isTime() ? 1e9 : 1.0) : 0.0;
    const auto side = [&](const AxisValue& a, const AxisValue& b) {
        const double raw = p.isTime() ? double((b.time() - a.time()).count) : b.distance() - a.distance();
        // The limit is never less than the side's present length, so a view already wider than the
        // base is not cut here. It is applied to both signs because raw is negative when p lies
        // outside the view.
        const double limit = std::max(cap, std::fabs(raw));
        return std::clamp(raw * k, -limit, limit);
    };
    const double left = side(m_viewRange.start(), p);
    const double right = side(p, m_viewRange.end());
    if (p.isTime()) {
        int64_t l = toInt64(left);
        int64_t spanNs = l + toInt64(right);
        if (spanNs < minimum.time().count) {
            spanNs = minimum.time().count;
            // The raised span is divided by p's share of the old view: at a quarter of the way, 25
            // of the 100 ns go before p.
            l = toInt64(double(spanNs) * m_viewRange.invLerp(p));
        }
        setViewRange(clamp(AxisValue(p.time() - TimeValue(l)), AxisValue(TimeValue(spanNs))));
    } else {
        double l = left;
        double span = left + right;
        // The negated comparison also catches NaN, which arises when a side of length 0 is
        // multiplied by an infinite k.
        if (!(span >= minimum.distance())) {
            span = minimum.distance();
            l = span * m_viewRange.invLerp(p);
        }
        setViewRange(clamp(AxisValue(p.distance() - l), AxisValue(span)));
    }
}

// Keeps the span and puts its middle on the cursor, except near the ends of the base: a view of 2
// to 6 with the cursor at 10 becomes 8 to 12, or 7 to 11 if the base ends at 11.
void LogViewRange::centreOnCursor() {
    if (m_viewRange.isEmpty() || cursorKind(m_cursor) != m_viewRange.kind()) return;
    const AxisValue half = m_viewRange.lerp(0.5) - m_viewRange.start();
    setViewRange(clamp(m_cursor.toAxisValue() - half, m_viewRange.span()));
}

void LogViewRange::scrollByPixels(int dx) {
    if (rulerWidth <= 0 || m_viewRange.isEmpty()) return;
    // The shift is a fraction of the visible span: 100 pixels on a 400 pixel ruler move the start
    // by a quarter of it.
    const double f = double(dx) / double(rulerWidth);
    setViewRange(clamp(m_viewRange.lerp(f), m_viewRange.span()));
}

// Turns a zoom and offset pair back into a range, the reverse of zoom() and offset() when the bar
// total equals the base's span. With a span of 100, hzoom 0.25 and hoffset 0.5 give 37.5 to 62.5.
void LogViewRange::applyZoomOffset(double hzoom, double hoffset) {
    if (!std::isfinite(hzoom) || !std::isfinite(hoffset)) return;
    const RangeVariant base = zoomBase();
    if (base.isEmpty()) return;
    const double span = base.spanSeconds();
    const double zoomed = span * hzoom;
    const double start = (span - zoomed) * hoffset;
    if (base.time())
        setViewRange(TimeRange(TimeValue(toInt64(start * 1e9)), TimeValue(toInt64((start + zoomed) * 1e9))));
    else
        setViewRange(DistanceRange(start, start + zoomed));
}

void LogViewRange::onZoomBarRange(int64_t position, int64_t length, int64_t total) {
    (void)total;
    // Tests the sum by subtraction, since position + length itself could overflow. With length
    // positive, only the upper limit matters.
    if (length <= 0 || position > std::numeric_limits<int64_t>::max() - length) return;
    // The bar counts nanoseconds in time mode and millionths of a distance unit otherwise, the
    // same scale updateZoomBar uses.
    if (plotMode == 0)
        setViewRange(TimeRange(TimeValue(position), TimeValue(position + length)));
    else
        setViewRange(DistanceRange(double(position) / 1e6, double(position + length) / 1e6));
}

void LogViewRange::onZoomBarDoubleClick() {
    // Equal length and total mean the whole extent is shown, so the double click then goes to the
    // main layer's range instead.
    if (m_barLength == m_barTotal)
        zoomToMainLayer();
    else
        zoomToAll();
}

void LogViewRange::updateZoomBar() {
    // These equal the members' initial values, so a view without a context does not report a bar
    // change at the start.
    int64_t position = 0, length = 1, total = 2;
    if (m_host.hasContext()) {
        if (const TimeRange* t = m_viewRange.time()) {
            const TimeRange extent = m_host.contextTimeExtent();
            position = t->start.count;
            length = (t->end - t->start).count;
            total = (extent.end - extent.start).count;
        } else if (const DistanceRange* d = m_viewRange.distance()) {
            const DistanceRange extent = m_host.contextDistanceExtent();
            position = toInt64(d->start * 1e6);
            // Subtracting the converted ends keeps position + length on the converted end: 1.5 and
            // 3.4 millionths become 1 and 3, so the length is 2, where converting the difference
            // would give 1.
            length = toInt64(d->end * 1e6) - position;
            total = toInt64(extent.end * 1e6) - toInt64(extent.start * 1e6);
        }
    }
    if (position == m_barPosition && length == m_barLength && total == m_barTotal) return;
    // Stored before the host is told, so an updateZoomBar call made from inside zoomBarChanged
    // finds nothing new and returns.
    m_barPosition = position;
    m_barLength = length;
    m_barTotal = total;
    m_host.zoomBarChanged(position, length, total);
}

double LogViewRange::zoom() const { return m_barTotal == 0 ? 1.0 : double(m_barLength) / double(m_barTotal); }

double LogViewRange::offset() const {
    // A full bar has no room to move, and dividing by the difference would divide by zero.
    return m_barTotal == m_barLength ? 0.0 : double(m_barPosition) / double(m_barTotal - m_barLength);
}

// Expects the cursor as it was before setCursor; a move that snapping or clamping cancels is
// therefore not reported.
void LogViewRange::cursorMoved(const LogCursor& before) {
    if (!(m_cursor == before)) notifyCursor();
}

void LogViewRange::setCursorAt(const AxisValue& vIn) {
    AxisValue v = vIn;
    if (!m_viewRange.isEmpty() && v.kind() == m_viewRange.kind()) {
        if (m_viewRange.end() < v)
            v = m_viewRange.end();
        else if (v < m_viewRange.start())
            v = m_viewRange.start();
    }
    const LogCursor before = m_cursor;
    setCursor(LogCursor(v));
    cursorMoved(before);
}

void LogViewRange::onAxisMouse(int, int wheelRotation, int x, int) {
    const LogCursor before = m_cursor;
    // The inner max keeps the upper bound from falling below 0 when the ruler has no width, as
    // std::clamp requires ordered bounds.
    const int px = std::clamp(x, 0, std::max(0, rulerWidth - 1));
    LogCursor c = m_cursor;
    // A cursor already on this pixel keeps its exact value instead of being rounded to the
    // pixel's.
    if (px != int(cursorPixel(c))) c = cursorAtPixel(px);
    c = snap(c);
    // A rotation of 120 gives x = 1.2 and shrinks the span to about 30 percent. Zooming comes
    // before setCursor, so the host shows the cursor against the new range.
    if (wheelRotation != 0) zoomAround(c.toAxisValue(), wheelRotation / 100.0);
    setCursor(c);
    cursorMoved(before);
}

// Shows the cursor but does not announce it; callers that want that follow with cursorMoved or
// notifyCursor.
void LogViewRange::setCursor(const LogCursor& c) {
    m_cursor = snap(c);
    m_host.cursorShown(m_cursor);
}

void LogViewRange::notifyCursor() {
    // Breaks the loop when the host or context sets the cursor again while it is being told about
    // it.
    if (m_notifying) return;
    // Clears the flag on every way out, including an exception from the host; otherwise later
    // cursor changes would go unreported.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_notifying};
    m_notifying = true;
    // Both calls get the same value even if the first one moves m_cursor.
    const LogCursor copy = m_cursor;
    m_host.cursorChanged(copy);
    m_host.sendCursorToContext(copy);
}

double LogViewRange::cursorPixel(const LogCursor& c) const {
    if (m_viewRange.isEmpty() || cursorKind(c) != m_viewRange.kind()) return 0.0;
    return m_viewRange.invLerp(c.toAxisValue()) * rulerWidth;
}

LogCursor LogViewRange::cursorAtPixel(int x) const {
    if (m_viewRange.isEmpty()) return m_cursor;
    // Pixel rulerWidth - 1 maps to the end of the range: on a 401 pixel ruler, pixel 100 is a
    // quarter of the way. Narrower than 2 pixels, the divisor would not be positive.
    const double t = rulerWidth < 2 ? 0.0 : double(x) / double(rulerWidth - 1);
    return LogCursor(m_viewRange.lerp(t));
}

// With snapping off the step is the ruler's tick spacing; with it on, the settings derive the step
// from that spacing and, for time, from the sample period.
LogCursor LogViewRange::snapStep() const {
    const SnapSettings* s = m_host.hasContext() ? m_host.snapSettings() : nullptr;
    const bool on = s && s->isEnabled();
    LogCursor step;
    if (plotMode == 0) {
        const int64_t tick = toInt64(tickSpacing * 1e9);
        if (!on) {
            step.setTime(TimeValue(tick));
        } else {
            const int64_t period = m_host.mainLayerSamplePeriod();
            step.setTime(TimeValue(s->timeStep(tick, period > 0 ? period : 1)));
        }
    } else {
        step.setDistance(on ? s->distanceStep(tickSpacing) : tickSpacing);
    }
    return step;
}

LogCursor LogViewRange::snap(const LogCursor& c) const {
    const SnapSettings* s = m_host.hasContext() ? m_host.snapSettings() : nullptr;
    if (!s || !s->isEnabled() || cursorKind(c) != modeIndex(plotMode)) return c;
    const LogCursor step = snapStep();
    LogCursor r = c;
    if (plotMode == 0) {
        // A zero step leaves the cursor where it is, as does a zero or non-finite distance step
        // below.
        if (step.time.count != 0) r.setTime(TimeValue(s->snapTime(c.time.count, step.time.count)));
    } else if (step.distance != 0.0 && std::isfinite(step.distance)) {
        r.setDistance(s->snapDistance(c.distance, step.distance));
    }
    return r;
}

void LogViewRange::moveCursorByPixels(int dx) {
    if (rulerWidth <= 0 || m_viewRange.isEmpty()) return;
    const LogCursor before = m_cursor;
    // A cursor of the other kind cannot be shifted along this axis, so the move starts from the
    // left edge.
    LogCursor c = cursorKind(m_cursor) == m_viewRange.kind() ? m_cursor : LogCursor(m_viewRange.start());
    const SnapSettings* s = m_host.hasContext() ? m_host.snapSettings() : nullptr;
    const bool snapping = s && s->isEnabled();
    const LogCursor step = snapStep();
    if (const TimeRange* t = m_viewRange.time()) {
        int64_t product;
        int64_t delta;
        // The integer product stays exact while it fits. A span of 1e15 ns times 10000 pixels is
        // 1e19, beyond 64 bits, and goes through double instead.
        if (__builtin_mul_overflow((t->end - t->start).count, int64_t(dx), &product))
            delta = toInt64(double((t->end - t->start).count) * dx / rulerWidth);
        else
            delta = product / rulerWidth;
        // A move shorter than the snap step is lengthened to one step, or snapping could pull the
        // cursor back: 1 pixel worth 10 ms with a 100 ms step moves 100 ms.
        if (snapping && std::llabs(delta) < step.time.count) delta = dx < 0 ? -step.time.count : step.time.count;
        c.setTime(c.time + TimeValue(delta));
    } else {
        const DistanceRange* d = m_viewRange.distance();
        double delta = (d->end - d->start) * dx / rulerWidth;
        if (snapping && std::fabs(delta) < step.distance) delta = dx < 0 ? -step.distance : step.distance;
        c.setDistance(c.distance + delta);
    }
    if (snapping) c = snap(c);
    setCursor(clampCursor(c));
    cursorMoved(before);
}

// Time mode steps through sample indices, while distance mode adds n whole distance units. If the
// layer has no file or the index is unknown, the cursor stays and is only clamped.
void LogViewRange::moveCursorBySamples(int64_t n) {
    const LogCursor before = m_cursor;
    LogCursor c = m_cursor;
    if (m_host.hasContext() && m_host.mainLayerTimeExtent()) {
        if (plotMode == 0 && c.timeBased) {
            if (const auto index = m_host.sampleIndexAt(c.time)) c.setTime(m_host.sampleTime(*index + n));
        } else if (plotMode != 0 && !c.timeBased) {
            c.setDistance(c.distance + double(n));
        }
    }
    setCursor(clampCursor(c));
    cursorMoved(before);
}

// Limits the cursor to the whole zoom base, not to the visible part as setCursorAt does.
LogCursor LogViewRange::clampCursor(const LogCursor& c) const {
    const RangeVariant base = zoomBase();
    if (base.isEmpty() || base.kind() != cursorKind(c)) return c;
    const LogCursor start(base.start()), end(base.end());
    if (c > end) return end;
    if (c < start) return start;
    return c;
}

// Laps are stored as times, so distance mode has to convert them.
LogCursor LogViewRange::lapCursor(TimeValue time) const {
    LogCursor c;
    if (plotMode == 0)
        c.setTime(time);
    else
        c.setDistance(m_host.timeToDistance(time));
    return c;
}

// Finds the first lap that ends after the cursor, which relies on laps in ascending order. With
// laps 0 to 60 and 60 to 125, time 60 gives 1, and 130 gives 2, one past the last lap.
int LogViewRange::lapIndexAt(const LogCursor& c) const {
    const auto laps = m_host.mainLayerLaps();
    if (!laps) return 0;
    const TimeValue time = c.timeBased ? c.time : m_host.distanceToTime(c.distance);
    int i = 0;
    while (size_t(i) < laps->size() && !(time < (*laps)[size_t(i)].end)) ++i;
    return i;
}

LogCursor LogViewRange::lapStart(int i) const {
    const auto laps = m_host.mainLayerLaps();
    if (!laps) return LogCursor();
    const RangeVariant base = zoomBase();
    if (i < 0) return LogCursor(base.start());
    // The index lapIndexAt returns past the last lap lands here and becomes the end of the base.
    if (size_t(i) >= laps->size()) return LogCursor(base.end());
    return lapCursor((*laps)[size_t(i)].start);
}

LogCursor LogViewRange::lapEnd(int i) const {
    const auto laps = m_host.mainLayerLaps();
    if (!laps) return LogCursor();
    if (i < 0 || size_t(i) >= laps->size()) return LogCursor(zoomBase().end());
    return lapCursor((*laps)[size_t(i)].end);
}

}  // namespace yev
