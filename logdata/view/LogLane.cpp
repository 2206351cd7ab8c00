/*
 * Keeps the traces of one lane of the log view, works out which value range the lane shows, and
 * paints traces, alarms, selection and legend data from it. Trace ranges or the user's range pass
 * through the lane's zoom and offset to give the drawn range, which paintPlot() uses for curves
 * and alarm bounds alike. Plots are computed elsewhere: requestPlots() asks for them, and painting
 * draws the points there are and reports whether some are still to come. Changes of settings run
 * inside a ChangeScope, so that nested changes reach the host as one notice. The host may be null,
 * and then nothing is notified or plotted.
 */
#include "logdata/view/LogLane.h"

#include "framework/core/Archive.h"
#include "logdata/config/ChannelSettings.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Layers.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/view/ArchiveKey.h"
#include "logdata/view/LaneStroke.h"
#include "logdata/view/TraceLayerPlot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cwchar>
#include <vector>

namespace yev {

namespace {

// Value checks that serialize() hands to archiveKey(); NaN fails both.
bool finite(double v) { return std::isfinite(v); }
bool share(double v) { return v >= 0.0 && v <= 1.0; }

}  // namespace

std::unique_ptr<TraceLayerPlot> LogLaneHost::createLayerPlot(const LayerPtr& layer) {
    LogViewAsync* async = worker();
    if (!async) return nullptr;
    return std::make_unique<TraceLayerPlot>(*async, layer);
}

// Null without a host, and also when the host has no worker, so callers must be ready for a trace
// layer without a plot.
std::unique_ptr<TraceLayerPlot> LogLane::createLayerPlot(const LayerPtr& layer) {
    return m_host ? m_host->createLayerPlot(layer) : nullptr;
}

LogLane::LogLane(LogLaneHost* host) : m_host(host) {}

LogLane::~LogLane() = default;

// The slider takes its width from the left, and the plot area leaves 8 pixels free above and
// below. A lane of 500 x 100 at 0,0 with a slider of 20 draws at 20,0 in 480 x 100 and plots at
// 20,8 in 480 x 84. A lane lower than 16 pixels gets plot height 0; the width is not clamped,
// which is why requestPlots() tests it.
void LogLane::setRect(const LaneRect& rect, int32_t sliderWidth) {
    m_laneRect = rect;
    m_sliderWidth = sliderWidth;
    m_drawRect = LaneRect{rect.x + sliderWidth, rect.y, rect.width - sliderWidth, rect.height};
    m_plotRect = LaneRect{m_drawRect.x, m_drawRect.y + 8, m_drawRect.width, std::max(0, m_drawRect.height - 16)};
}

// Does not look for duplicates; addChannel() does. The returned pointer does not own the trace and
// is good only as long as something, normally m_traces, holds it.
LogTrace* LogLane::addTrace(const LogTraceInfoConfig& config) {
    LogTracePtr trace(new LogTrace());
    trace->attachToLane(this, config);
    m_traces.push_back(trace);
    if (m_host) m_host->viewSettingsChanged();
    return trace.get();
}

// Changes nothing and returns false when the lane shows the channel already, or when there is no
// model or no row of that name in it.
bool LogLane::addChannel(const vorn::String& name) {
    if (showsChannel(name)) return false;
    ChannelsModel* model = channelsModel();
    if (!model || !model->findRow(name)) return false;
    LogTraceInfoConfig config;
    config.channel = name;
    addTrace(config);
    return true;
}

// The erase may drop the last reference, so trace is only compared and must not be used
// afterwards. The host repaints in any case, but hears of changed settings and lanes only when a
// trace really went.
void LogLane::removeTrace(LogTrace* trace) {
    const std::size_t before = m_traces.size();
    std::erase_if(m_traces, [trace](const LogTracePtr& t) { return t.get() == trace; });
    if (m_host) m_host->repaint();
    if (m_traces.size() != before && m_host) {
        m_host->viewSettingsChanged();
        m_host->lanesChanged();
    }
}

void LogLane::removeAllTracesBut(LogTrace* trace) {
    const std::size_t before = m_traces.size();
    std::erase_if(m_traces, [trace](const LogTracePtr& t) { return t.get() != trace; });
    if (m_host) m_host->repaint();
    if (m_traces.size() != before && m_host) {
        m_host->viewSettingsChanged();
        m_host->lanesChanged();
    }
}

// Null entries are skipped and stay in the list, whereas removeTracesNotNamed() drops them as
// well.
bool LogLane::removeTracesNamed(const vorn::String& name) {
    const std::size_t removed =
        std::erase_if(m_traces, [&name](const LogTracePtr& t) { return t && t->config().channel == name; });
    if (removed && m_host) {
        m_host->viewSettingsChanged();
        m_host->lanesChanged();
        m_host->repaint();
    }
    return removed != 0;
}

bool LogLane::removeTracesNotNamed(const vorn::String& name) {
    const std::size_t removed =
        std::erase_if(m_traces, [&name](const LogTracePtr& t) { return !t || t->config().channel != name; });
    if (removed && m_host) {
        m_host->viewSettingsChanged();
        m_host->lanesChanged();
        m_host->repaint();
    }
    return removed != 0;
}

// Null is answered before the search, so it never matches an empty entry of the list.
int32_t LogLane::traceIndex(const LogTrace* trace) const {
    if (!trace) return -1;
    for (std::size_t i = 0; i < m_traces.size(); ++i)
        if (m_traces[i].get() == trace) return int32_t(i);
    return -1;
}

bool LogLane::showsChannel(const vorn::String& name) const {
    return std::any_of(m_traces.begin(), m_traces.end(),
                       [&name](const LogTracePtr& t) { return t && t->config().channel == name; });
}

// Goes on after the first match, because addTrace() lets several traces show the same channel.
bool LogLane::renameChannel(const vorn::String& oldName, const vorn::String& newName) {
    bool any = false;
    for (const LogTracePtr& t : m_traces) {
        if (!t || t->config().channel != oldName) continue;
        t->renameChannel(newName);
        any = true;
    }
    return any;
}

bool LogLane::updateColours() {
    bool any = false;
    for (const LogTracePtr& t : m_traces) {
        if (!t) continue;
        const bool applied = t->config().globalColourApplies;
        // A copy, not a reference: resolveGlobalColour() rewrites the config, and the comparison
        // below needs the old colour.
        const vorn::ColourRgba before = t->config().globalColour.value();
        t->resolveGlobalColour();
        if (applied != t->config().globalColourApplies || !(before == t->config().globalColour.value())) any = true;
    }
    return any;
}

bool LogLane::isPlotting() const {
    return std::any_of(m_traces.begin(), m_traces.end(), [](const LogTracePtr& t) { return t && t->isPlotting(); });
}

// True only when at least one plot job is under way and no layer with a job has points to show
// meanwhile. A single such layer with older points makes the answer false; layers without a job do
// not count either way.
bool LogLane::waitsForPlots() const {
    bool waiting = false;
    for (const LogTracePtr& t : m_traces) {
        if (!t) continue;
        for (std::size_t layer = 0; layer < t->layerPlotCount(); ++layer) {
            const TraceLayerPlot& plot = t->layerPlot(layer);
            // A job that finished but is not taken yet has no points here
            // either.
            if (!plot.job()) continue;
            if (!plot.current().points.empty()) return false;
            waiting = true;
        }
    }
    return waiting;
}

void LogLane::requestPlots() {
    // A slider as wide as the lane leaves no columns to compute points for.
    if (m_drawRect.width <= 0 || !m_host) return;
    const RangeVariant range = m_host->visibleRange();
    for (const LogTracePtr& t : m_traces)
        if (t) t->requestPlots(m_drawRect.width, range);
}

void LogLane::rebuildLayerPlots() {
    for (const LogTracePtr& t : m_traces)
        if (t) t->rebuildLayerPlots(layerSet());
}

void LogLane::traceChanged(LogTrace* trace) {
    if (m_host) m_host->traceChanged(trace);
}

// Fills in the lane-wide fields only and leaves the others of config as they are; applySettings()
// is the way back.
void LogLane::settings(LogTraceInfoConfig& config) const {
    config.kind = 1;
    config.verticalZoom = m_verticalZoom;
    config.verticalOffset = m_verticalOffset;
    config.showLegend = m_showLegend;
    config.showLayerLegend = m_showLayerLegend;
    config.showDeltaLegend = m_showDeltaLegend;
    config.multiAxis = m_multiAxis;
    config.autoMinMax = m_autoMinMax;
    config.userMinimum = m_userMinimum;
    config.userMaximum = m_userMaximum;
}

void LogLane::applySettings(const LogTraceInfoConfig& config) {
    // Holds the change depth above zero, so the setters' own scopes do not report and the host
    // gets a single laneChanged() at the end, even if no value differed.
    ChangeScope scope(*this);
    onSliderChanged(config.verticalZoom, config.verticalOffset);
    setShowLegend(config.showLegend);
    setShowLayerLegend(config.showLayerLegend);
    setShowDeltaLegend(config.showDeltaLegend);
    setMultiAxis(config.multiAxis);
    setAutoMinMax(config.autoMinMax);
    setUserRange(config.userMinimum, config.userMaximum);
}

// The test comes before the scope is opened: setting the value already there causes neither a
// repaint nor a notice to the host.
template <class T>
void LogLane::setFlag(T& member, T value) {
    if (member == value) return;
    ChangeScope scope(*this);
    member = value;
    if (m_host) m_host->repaint();
}

void LogLane::setShowLegend(bool on) { setFlag(m_showLegend, on); }
void LogLane::setShowLayerLegend(bool on) { setFlag(m_showLayerLegend, on); }
void LogLane::setShowDeltaLegend(bool on) { setFlag(m_showDeltaLegend, on); }
void LogLane::setMultiAxis(bool on) { setFlag(m_multiAxis, on); }
void LogLane::setAutoMinMax(bool on) { setFlag(m_autoMinMax, on); }

// The range is stored in automatic mode too, but valueRange() uses it only while m_autoMinMax is
// off.
void LogLane::setUserRange(double minimum, double maximum) {
    if (m_userMinimum == minimum && m_userMaximum == maximum) return;
    ChangeScope scope(*this);
    m_userMinimum = minimum;
    m_userMaximum = maximum;
    if (m_host) m_host->repaint();
}

// The range before zoom: the user's own, or the union of the trace ranges. A lane without traces
// gives 0..1.
void LogLane::valueRange(double& low, double& high) {
    if (!m_autoMinMax) {
        low = m_userMinimum;
        high = m_userMaximum;
        return;
    }
    bool first = true;
    low = 0.0;
    high = 1.0;
    for (const LogTracePtr& t : m_traces) {
        if (!t) continue;
        double lo = 0.0;
        double hi = 0.0;
        t->range(lo, hi);
        // The first trace replaces the default instead of joining it; otherwise traces within 5..9
        // would give 0..9.
        if (first) {
            low = lo;
            high = hi;
            first = false;
        } else {
            low = std::min(low, lo);
            high = std::max(high, hi);
        }
    }
}

// Cuts the share m_verticalZoom out of low..high. Offset 1 puts the cut at the bottom and offset 0
// at the top: for 0..100 with zoom 0.25, offset 1 gives 0..25, offset 0 gives 75..100 and offset
// 0.2 gives 60..85. At zoom 1 the offset has no effect.
void LogLane::applyZoom(double& low, double& high) const {
    const double span = high - low;
    const double shown = span * m_verticalZoom;
    low = (1.0 - m_verticalOffset) * (span - shown) + low;
    high = low + shown;
}

void LogLane::visibleRange(double& low, double& high) {
    valueRange(low, high);
    applyZoom(low, high);
}

// Widens a trace's range so that the trace fills percentMul of the axis, starting percentOffset
// above its bottom. For 0..100 with 50 and 25, the span becomes 200 and the axis -50..150, so 0
// lies a quarter of the way up and 100 three quarters. A percentMul of 0 leaves the range alone,
// as it would divide by zero.
void LogLane::traceAxisRange(const LogTraceInfoConfig& trace, double& low, double& high) {
    if (trace.percentMul == 0.0) return;
    const double span = (high - low) / (trace.percentMul / 100.0);
    low -= trace.percentOffset / 100.0 * span;
    high = low + span;
}

// The reverse of applyZoom(): finds the zoom and offset at which the drawn range equals the joint
// extent of the data.
void LogLane::fitToData() {
    double dataMin = 0.0;
    double dataMax = 1.0;
    bool first = true;
    for (const LogTracePtr& t : m_traces) {
        // NaN marks the extent as unknown, so a trace whose dataExtent() leaves the pair untouched
        // is skipped below.
        double lo = std::nan("");
        double hi = lo;
        if (!t) continue;
        t->dataExtent(lo, hi);
        if (std::isnan(lo) || std::isnan(hi)) continue;
        if (first) {
            dataMin = lo;
            dataMax = hi;
            first = false;
        } else {
            dataMin = std::min(dataMin, lo);
            dataMax = std::max(dataMax, hi);
        }
    }
    double lo = 0.0;
    double hi = 1.0;
    valueRange(lo, hi);
    const double rangeSpan = hi - lo;
    const double dataSpan = dataMax - dataMin;
    // A flat trace or an empty range has no zoom that shows it: keep the
    // one there is rather than divide by zero.
    if (!(rangeSpan != 0.0) || !(dataSpan > 0.0) || !std::isfinite(rangeSpan) || !std::isfinite(dataSpan)) return;
    const double zoom = dataSpan / rangeSpan;
    const double rest = rangeSpan - dataSpan;
    // With the range 0..100 and data 20..70, zoom is 0.5, rest 50 and offset 1 - 20/50 = 0.6;
    // applyZoom() then gives 0.4 * 50 = 20 to 70. Data that spans the whole range or more leaves
    // no rest to divide by and takes offset 0.
    const double offset = rest > 0.0 ? 1.0 - (dataMin - lo) / rest : 0.0;
    onSliderChanged(zoom, offset);
}

// The offset can stay, since applyZoom() gives the full range at zoom 1 whatever it is.
void LogLane::resetZoom() { onSliderChanged(1.0, m_verticalOffset); }

// Takes both values or neither: a zoom that is not positive and finite, or an offset that is not
// finite, changes nothing. Opens no ChangeScope, so the host only repaints; laneChanged() follows
// only if the caller holds a scope, as applySettings() does.
void LogLane::onSliderChanged(double zoom, double offset) {
    if (!std::isfinite(zoom) || zoom <= 0.0 || !std::isfinite(offset)) return;
    m_verticalZoom = zoom;
    m_verticalOffset = offset;
    if (m_host) m_host->repaint();
}

// On a shared axis all traces use the lane's range. With several axes each trace starts from its
// own range, is placed by its percentages, and only then zoomed, so the lane's zoom acts on the
// placed picture as a whole.
void LogLane::traceDrawRange(LogTrace& trace, double& low, double& high) {
    if (!m_multiAxis) {
        visibleRange(low, high);
        return;
    }
    trace.range(low, high);
    traceAxisRange(trace.config(), low, high);
    applyZoom(low, high);
}

// Paints from back to front: background, alarm columns, selection, shading, traces, alarm bounds.
// Returns true when a layer had no points and its trace is still plotting, so the picture is not
// complete yet.
bool LogLane::paintPlot(LaneStroker& stroker, const LanePaintStyle& style) {
    // Keeps the lane alive until the end, should a call below drop the last other reference.
    LogLanePtr hold(this);
    const int32_t width = stroker.width();
    const int32_t height = stroker.height();
    // Comes before the test for an empty lane, so a lane without traces still gets its background.
    if (style.fillBackground) stroker.fill(style.background, 255);
    if (m_traces.empty() || width <= 0 || height <= 0) return false;
    const RangeVariant& range = style.viewRange;
    std::vector<TracePoint> points;

    // Alarm columns.
    for (const LogTracePtr& t : m_traces) {
        if (!t || !t->config().drawAlarms) continue;
        points.clear();
        t->alarmColumns(width, points, range);
        for (const TracePoint& p : points) stroker.fill(style.alarm, 127, p.column(), p.column() + 1);
    }

    // The selection, when it is of the view's kind.
    if (!style.selectionRange.isEmpty() && !range.isEmpty() && style.selectionRange.kind() == range.kind()) {
        // Clipping to the view keeps the columns inside the picture. A selection that misses the
        // view leaves nothing to fill.
        const RangeVariant part = intersect(style.selectionRange, range);
        if (!part.isEmpty() && part.start() < part.end()) {
            const int32_t x0 = int32_t(range.invLerp(part.start()) * width);
            const int32_t x1 = int32_t(range.invLerp(part.end()) * width);
            // At least one column wide: in a view of 0..100 over 1000 columns, 20..20.05 starts
            // and ends in column 200 and would vanish otherwise.
            stroker.fill(style.selection, 127, x0, std::max(x1, x0 + 1));
        }
    }

    // A negative column means that there is no main section to set off; otherwise the parts to its
    // left and right are shaded.
    if (style.shadeNonPrimary && style.mainStartColumn >= 0 && style.mainEndColumn >= 0) {
        const uint32_t grey = 0xFFAAAAAAu;
        stroker.fill(grey, 16, 0, style.mainStartColumn);
        stroker.fill(grey, 16, style.mainEndColumn, width);
    }

    // The traces, the last layer first so the main layer lies on top.
    bool previewPending = false;
    Layers* styles = layers();
    for (const LogTracePtr& t : m_traces) {
        if (!t) continue;
        double low = 0.0, high = 1.0;
        traceDrawRange(*t, low, high);
        // The index is unsigned, so it is tested before it is lowered: three layers are drawn as
        // 2, 1, 0.
        for (std::size_t layer = t->layerPlotCount(); layer-- > 0;) {
            points.clear();
            t->plotLayer(layer, height, width, points, range, low, high);
            if (points.empty()) {
                if (t->isPlotting()) previewPending = true;
                continue;
            }
            double lineWidth = 1.0, opacity = 1.0;
            if (styles) {
                const LayerStyle& ls = styles->style(uint32_t(layer));
                lineWidth = ls.lineWidth;
                opacity = ls.opacity;
            }
            const uint32_t colour = t->layerColour(uint32_t(layer));
            // Clamped before the cast to uint8_t below, where an opacity outside 0..1 would wrap.
            // 0.5 gives 127.
            const int32_t alpha = std::clamp(int32_t(opacity * 255.0), 0, 255);
            if (!style.flashChannel.empty() && t->config().channel == style.flashChannel) {
                const FlashStroke under = flashStroke(colour, style.flash, style.flashPhase, opacity);
                // Drawn first and 2 wider than the trace, so the flash shows as a rim of 1 on each
                // side of the line.
                stroker.stroke(points, under.colour, under.alpha, lineWidth + 2.0);
            }
            stroker.stroke(points, colour, uint8_t(alpha), lineWidth);
            if (style.showSamplePoints) {
                const int32_t markers = sampleMarkerAlpha(t->layerSampleCount(layer), width, alpha);
                // A negative marker alpha means no markers, while 0 and up is an alpha to draw
                // with.
                if (markers >= 0) stroker.sampleMarkers(points, colour, uint8_t(markers));
            }
        }
    }

    // Alarm bound lines.
    if (ChannelsModel* model = channelsModel()) {
        for (const LogTracePtr& t : m_traces) {
            if (!t || !t->config().drawAlarmBounds) continue;
            const ChannelSettings& s = model->settings(t->config().channel);
            double low = 0.0, high = 1.0;
            // The same range the trace was drawn with, so that its bounds lie at the right height
            // also with several axes.
            traceDrawRange(*t, low, high);
            for (const BoundSetting* b : {&s.alarmMinimum, &s.alarmMaximum}) {
                if (!b->set) continue;
                const double y = valueToPixel(b->value, low, high, height);
                stroker.stroke({TracePoint(0, y), TracePoint(width - 1, y)}, style.alarmBounds, 102, 1.0);
            }
        }
    }
    return previewPending;
}

LogLane::ChangeScope::ChangeScope(LogLane& lane) : m_lane(&lane) { ++lane.m_changeDepth; }

// Only the outermost scope brings the depth back to 0 and reports. In applySettings() the depth
// goes to 1, each changed flag takes it to 2 and back, and the one notice comes when
// applySettings() returns.
LogLane::ChangeScope::~ChangeScope() {
    LogLane* lane = m_lane.get();
    if (!lane) return;
    if (--lane->m_changeDepth == 0 && lane->m_host) lane->m_host->laneChanged(lane);
}

namespace {

// The difference of the second layer's value from the first's, in the
// channel's decimals, after a capital delta.
vorn::String deltaText(double value, int32_t places) {
    wchar_t buffer[64];
    // The places are kept within 0..15; 1.5 with 2 places reads 1.50 after the delta.
    std::swprintf(buffer, 64, L"\u0394 %.*f", int(std::clamp(places, 0, 15)), value);
    return vorn::String(buffer);
}

}  // namespace

// Makes one row per trace, in the order of m_traces. The second layer's value and the difference
// are filled in only with more than one layer and their legend switched on; otherwise those texts
// stay empty, unless there is no model, when all three show a dash.
void LogLane::buildLegendRows(uint32_t layerCount) {
    std::vector<LaneLegendRow> rows;
    rows.reserve(m_traces.size());
    ChannelsModel* model = channelsModel();
    const bool layered = layerCount > 1;
    for (const LogTracePtr& t : m_traces) {
        if (!t) continue;
        LaneLegendRow row;
        const vorn::String& name = t->config().channel;
        row.key = name;
        row.trace = vorn::GuardedPtr<LogTrace>(t.get());
        row.colour = t->layerColour(0);
        row.secondColour = t->layerColour(1);
        if (!model) {
            row.name = name;
            row.value = row.layerValue = row.delta = vorn::String(L"-");
        } else {
            row.name = model->nameWithUnits(name);
            if (model->findRow(name)) {
                const LogChannelPtr channel = model->findChannel(name);
                // A row in the model does not ensure a channel; without one, info is null and
                // noLayerValues keeps its default.
                const LogChannelInfoPtr info = channel ? channel->info() : LogChannelInfoPtr();
                row.noLayerValues = info && info->flag(LogChannelInfo::LayerExcludable);
            }
            row.value = model->cursorValueText(name, 0);
            if (layered && m_showLayerLegend)
                row.layerValue = row.noLayerValues ? vorn::String(L"-") : model->cursorValueText(name, 1);
            if (layered && m_showDeltaLegend)
                row.delta = row.noLayerValues
                                ? vorn::String(L"-")
                                : deltaText(model->cursorValue(name, 1) - model->cursorValue(name, 0),
                                            model->decimalPlaces(name));
        }
        // Hover survives the rebuild for the same trace.
        for (const LaneLegendRow& old : m_legendRows)
            if (old.trace.get() == t.get()) row.hovered = old.hovered;
        rows.push_back(std::move(row));
    }
    // Replaced only after the loop, which reads the hover flags of the old rows. Row pointers
    // handed out by hoveredRow(), rowAt() or updateHover() are invalid from here on.
    m_legendRows = std::move(rows);
}

// Both the lane and the host must want legends; without a host the lane's own flag decides.
bool LogLane::legendVisible() const { return m_showLegend && (!m_host || m_host->showLegends()); }

const LaneLegendRow* LogLane::hoveredRow() const {
    if (!legendVisible()) return nullptr;
    for (const LaneLegendRow& r : m_legendRows)
        if (r.hovered) return &r;
    return nullptr;
}

// The first matching row wins where rows overlap. The pointer is good until the next
// buildLegendRows().
const LaneLegendRow* LogLane::rowAt(int32_t x, int32_t y) const {
    if (!legendVisible()) return nullptr;
    for (const LaneLegendRow& r : m_legendRows)
        if (r.contains(x, y)) return &r;
    return nullptr;
}

// left means that the pointer has gone from the lane: every row loses its hover and the result is
// null. The flags are kept up to date even while the legend is hidden, but then rowAt() returns
// null.
const LaneLegendRow* LogLane::updateHover(int32_t x, int32_t y, bool left) {
    bool changed = false;
    for (LaneLegendRow& r : m_legendRows) {
        const bool now = !left && r.contains(x, y);
        // Repaints are asked for only when some row's flag flips, so moving the pointer within one
        // row costs none.
        changed |= now != r.hovered;
        r.hovered = now;
    }
    if (changed && m_host) m_host->repaint();
    return left ? nullptr : rowAt(x, y);
}

// The same calls load and save, so the two cannot drift apart; the key names are part of the
// stored layout, and renaming one would lose that value from layouts already saved.
void LogLane::serialize(vorn::Archive& archive) {
    archiveKey(archive, L"layout_proportion", m_layoutProportion, [](double v) { return std::isfinite(v) && v > 0; });
    archiveKey(archive, L"vzoom", m_verticalZoom, [](double v) { return std::isfinite(v) && v > 0 && v <= 1; });
    archiveKey(archive, L"voffset", m_verticalOffset, share);
    archiveKey(archive, L"show_legend", m_showLegend);
    archiveKey(archive, L"show_layer_legend", m_showLayerLegend);
    archiveKey(archive, L"show_delta_legend", m_showDeltaLegend);
    archiveKey(archive, L"multi_axis", m_multiAxis);
    archiveKey(archive, L"auto_minmax", m_autoMinMax);
    archiveKey(archive, L"user_minimum", m_userMinimum, finite);
    archiveKey(archive, L"user_maximum", m_userMaximum, finite);
    if (archive.isLoading()) {
        // Each stored trace is added with a default config and then reads its own fields. The list
        // is not cleared first, so loading into a lane that has traces adds to them.
        vorn::ArchiveElementIterator traces(archive, vorn::String(L"trace"));
        while (traces.next()) addTrace(LogTraceInfoConfig())->serialize(archive);
        return;
    }
    for (const LogTracePtr& t : m_traces) {
        if (!t) continue;
        // Must live until the trace is written, so that the trace's keys go inside its own
        // element.
        vorn::ArchiveElement element(archive, L"trace");
        t->serialize(archive);
    }
}

}  // namespace yev
