/*
 * Ties one channel's settings to a lane and to one plot per layer. The model, the palette and new
 * plots are reached through the lane. Attaching, replacing the settings and renaming run inside an
 * update scope; when its count returns to zero, changed is emitted first and the lane is told
 * second. Drawing takes two steps: requestPlots hands channel, width and range to the plots, and
 * plotLayer, dataExtent and alarmColumns read what they hold.
 */
#include "logdata/view/LogTrace.h"

#include "framework/core/Archive.h"
#include "logdata/config/ChannelSettings.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Layers.h"
#include "logdata/config/Palette.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/TraceLayerPlot.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <utility>

namespace yev {

// Opens an update scope for its lifetime; the trace may go meanwhile.
class LogTraceUpdate {
public:
    explicit LogTraceUpdate(LogTrace* trace) : m_trace(trace) { trace->beginUpdate(); }
    ~LogTraceUpdate() {
        if (LogTrace* trace = m_trace.get()) trace->endUpdate();
    }
    LogTraceUpdate(const LogTraceUpdate&) = delete;
    LogTraceUpdate& operator=(const LogTraceUpdate&) = delete;

private:
    vorn::GuardedPtr<LogTrace> m_trace;
};

LogTrace::LogTrace() { m_config.kind = 0; }

LogTrace::~LogTrace() = default;

void LogTrace::endUpdate() {
    if (--m_updateDepth != 0) return;
    // A listener of changed may release the trace, so the guard is asked before m_lane is read.
    vorn::GuardedPtr<LogTrace> alive(this);
    changed(this);
    if (alive.get() && m_lane) m_lane->traceChanged(this);
}

void LogTrace::attachToLane(LogLane* lane, const LogTraceInfoConfig& config) {
    LogTraceUpdate scope(this);
    // The lane comes first: updateRange takes the model from it and rebuildLayerPlots its plots.
    // The open scope keeps the count above zero, so a moved range announces nothing by itself and
    // listeners find the colour resolved.
    m_lane = lane;
    m_config = config;
    m_config.kind = 0;
    updateRange();
    if (m_lane) rebuildLayerPlots(m_lane->layerSet());
    resolveGlobalColour();
}

void LogTrace::setConfig(const LogTraceInfoConfig& config) {
    LogTraceUpdate scope(this);
    m_config = config;
    m_config.kind = 0;
}

void LogTrace::serialize(vorn::Archive& archive) {
    m_config.serializeTrace(archive);
    if (archive.isLoading()) resolveGlobalColour();
}

void LogTrace::updateRange() {
    // A reference, so after reads the refreshed values while before holds copies of the old ones.
    const LogTraceInfoConfig& c = m_config;
    const double before[] = {c.channelMinimum, c.channelMaximum, c.minimum, c.maximum};
    m_config.updateRange(m_lane ? m_lane->channelsModel() : nullptr);
    const double after[] = {c.channelMinimum, c.channelMaximum, c.minimum, c.maximum};
    // Reading the range tells the lane only when it moved: a paint reads
    // it, and the news would ask for another paint.
    if (std::memcmp(before, after, sizeof before) != 0) {
        // From a count of 0 this empty pair announces at once; inside an outer scope (1, 2, 1) it
        // leaves that to the outer one. Bytes are compared because a NaN never equals itself and
        // would count as moved at each read.
        beginUpdate();
        endUpdate();
    }
}

void LogTrace::range(double& minimum, double& maximum) {
    updateRange();
    minimum = m_config.minimum;
    maximum = m_config.maximum;
}

void LogTrace::renameChannel(const vorn::String& name) {
    LogTraceUpdate scope(this);
    // The plots stay as they are: the name is handed to them with each later request or draw.
    m_config.channel = name;
}

void LogTrace::resolveGlobalColour() {
    if (!m_lane) return;
    if (ChannelsModel* model = m_lane->channelsModel()) m_config.resolveGlobalColour(*model);
}

int32_t LogTrace::traceIndex() const { return m_lane ? m_lane->traceIndex(this) : -1; }

uint32_t LogTrace::layerColour(uint32_t layerIndex) const {
    const Palette* palette = m_lane ? m_lane->palette() : nullptr;
    const int32_t index = traceIndex();
    // A trace that its lane does not hold takes slot 0, like the first trace.
    const uint32_t slot = index < 0 ? 0u : uint32_t(index);
    if (!palette) {
        // Nothing to colour from but the trace's own fixed colour.
        const bool fixed = m_config.globalColourApplies || m_config.colourOverride;
        // The global colour wins when both apply; with neither the result is opaque black.
        return fixed ? packedColour(m_config.globalColourApplies ? m_config.globalColour : m_config.userColour)
                     : vorn::packRgba(vorn::kOpaqueBlack);
    }
    return m_config.layerColour(*palette, m_lane->layers(), slot, layerIndex);
}

void LogTrace::rebuildLayerPlots(LayerSet* layerSet) {
    m_plots.clear();
    if (!m_lane || !layerSet) return;
    for (const LayerPtr& layer : layerSet->layers.items) {
        if (!layer) continue;
        // Null layers and layers without a plot leave no gap: from A, null, B come plots 0 for A
        // and 1 for B. The indexes other methods take count plots, not layers.
        if (auto plot = m_lane->createLayerPlot(layer)) m_plots.push_back(std::move(plot));
    }
}

void LogTrace::requestPlots(int32_t width, const RangeVariant& viewRange) {
    for (auto& plot : m_plots) plot->update(m_config.channel, width, viewRange);
}

bool LogTrace::plotLayer(std::size_t layerIndex, int32_t height, int32_t width, std::vector<TracePoint>& points,
                         const RangeVariant& viewRange, double low, double high) {
    if (layerIndex >= m_plots.size()) return false;
    return m_plots[layerIndex]->pixels(m_config.channel, height, width, points, viewRange, low, high);
}

bool LogTrace::isPlotting() const {
    return std::any_of(m_plots.begin(), m_plots.end(), [](const auto& plot) { return plot->isPlotting(); });
}

int32_t LogTrace::layerSampleCount(std::size_t layerIndex) const {
    return layerIndex < m_plots.size() ? m_plots[layerIndex]->current().sampleCount : 0;
}

bool LogTrace::dataExtent(double& minimum, double& maximum) {
    bool complete = true;
    bool first = true;
    for (auto& plot : m_plots) {
        double lo = std::numeric_limits<double>::quiet_NaN();
        double hi = lo;
        // The call stands before the && so that a layer still plotting does not keep later ones
        // from being asked. Extents 2 to 5, NaN and 1 to 4 give 1 to 5; with NaN alone the
        // caller's values stay.
        complete = plot->extent(lo, hi) && complete;
        // A layer without values yet adds nothing.
        if (std::isnan(lo)) continue;
        if (first) {
            minimum = lo;
            maximum = hi;
            first = false;
        } else {
            minimum = std::min(minimum, lo);
            maximum = std::max(maximum, hi);
        }
    }
    return complete;
}

bool LogTrace::alarmColumns(int32_t width, std::vector<TracePoint>& columns, const RangeVariant& viewRange) {
    if (m_plots.empty() || !m_lane) return false;
    ChannelsModel* model = m_lane->channelsModel();
    if (!model) return false;
    const ChannelSettings& s = model->settings(m_config.channel);
    if (!s.alarmMinimum.set && !s.alarmMaximum.set) return false;
    AlarmLimits limits{s.alarmMinimum, s.alarmMaximum};
    // One enabled limit is enough to get here, and both are passed on.
    return m_plots.front()->alarmColumns(m_config.channel, width, columns, limits, viewRange);
}

}  // namespace yev
