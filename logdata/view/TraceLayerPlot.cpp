/*
 * Keeps the points of one trace up to date through a background worker and turns them into
 * drawable columns. Both pixels and alarmColumns first run request, which compares the inputs with
 * the stamps in m_current and starts a job only when one differs, then collect, which fetches what
 * the job has so far. A finished plot that is replaced moves to m_previous, where it can stand in,
 * rescaled, for columns still to come. Points hold channel values, not pixels, so a new lane
 * height or value range needs no new job.
 */
#include "logdata/view/TraceLayerPlot.h"

#include "framework/core/Settings.h"
#include "framework/core/Variant.h"
#include "logdata/files/LogFile.h"

#include <cmath>
#include <utility>

namespace yev {

const wchar_t* const kEnablePeakDataSetting = L"Logs/enablePeakData";

bool peakDataEnabled() {
    vorn::ISettings* settings = vorn::appSettings();
    if (!settings) return true;
    return settings->value(vorn::String(kEnablePeakDataSetting), vorn::Variant(true)).toBool();
}

namespace {

bool sameKind(const RangeVariant& a, const RangeVariant& b) { return !a.isEmpty() && a.kind() == b.kind(); }

// NaN in either compares unequal, so such a plot is always made again.
bool sameTransform(const TracePlotState& s, double factor, double offset) {
    return s.unitFactor == factor && s.unitOffset == offset;
}

// The lambda holds a guarded pointer rather than the LayerPtr and asks it anew on each call. With
// the layer or its open file gone, ready stays false and request leaves the plot as it is; a null
// channel in an open file still counts as ready, and request then empties the points.
TraceLayerPlot::SourceLookup layerLookup(const LayerPtr& layer) {
    vorn::GuardedPtr<Layer> guarded(layer.get());
    return [guarded](const vorn::String& name) {
        TraceLayerPlot::Source source;
        Layer* l = guarded.get();
        if (!l) return source;
        LogFile* file = l->file.get();
        // Loaded is enough: a file keeps processing while a channel's range
        // is flat, and its limits replot the trace when they come.
        if (!file || !file->isOpen()) return source;
        source.ready = true;
        source.file = vorn::RefCountedGuardedPtr<LogFile>(file);
        source.channel = file->findChannel(name);
        source.placement = LayerPlacement{l->timeOffset, l->referenceStart, l->distanceOffset};
        source.exclusion = l->exclusion;
        return source;
    };
}

}  // namespace

TraceLayerPlot::TraceLayerPlot(LogViewAsync& worker, const LayerPtr& layer)
    : m_worker(worker), m_lookup(layerLookup(layer)) {}

TraceLayerPlot::TraceLayerPlot(LogViewAsync& worker, SourceLookup lookup)
    : m_worker(worker), m_lookup(std::move(lookup)) {}

TraceLayerPlot::~TraceLayerPlot() {
    if (m_job) m_job->cancel();
}

void TraceLayerPlot::request(const vorn::String& channelName, int32_t width, const RangeVariant& viewRange) {
    const Source source = m_lookup(channelName);
    if (!source.ready) return;
    // Without a channel these defaults serve as the stamps, so repeated requests for a missing one
    // compare equal and return early.
    double factor = 1.0, offset = 0.0;
    vorn::units::UnitID unit;
    uint32_t limitsVersion = 0, wordA = 0, wordB = 0;
    int32_t dataVersion = 0;
    if (source.channel) {
        const LogChannelInfoPtr info = source.channel->info();
        if (source.exclusion && info->flag(LogChannelInfo::LayerExcludable)) {
            clearForExclusion();
            return;
        }
        factor = info->conversionGain;
        offset = info->conversionOffset;
        unit = info->conversionUnits;
        // Any stamp that changes with the channel's data will do.
        wordA = uint32_t(source.channel->changeCounter());
        wordB = uint32_t(info->sampleCount);
        limitsVersion = source.channel->peakDataGeneration();
        dataVersion = source.channel->evaluationGeneration();
    }
    TracePlotState& c = m_current;
    // The stamps are written when a job is requested, not when it finishes, so asking again with
    // the same inputs while it runs does not restart it.
    if (c.width == width && c.viewRange == viewRange && c.layerPlacement == source.placement &&
        sameTransform(c, factor, offset) && c.unitId == unit && c.limitsVersion == limitsVersion &&
        c.infoWordA == wordA && c.infoWordB == wordB && c.dataVersion == dataVersion)
        return;
    // A running job's partial points are overwritten, not kept as previous.
    // The points of an earlier evaluation (a math channel since redefined)
    // fill in for nothing: they are of other data.
    if (c.dataVersion != dataVersion)
        m_previous = TracePlotState();
    else if (!m_job && !c.points.empty())
        std::swap(m_current, m_previous);
    // After a swap m_current holds the older plot, so each compared stamp is written anew and the
    // points are cleared; a stamp left over would spoil the comparison in the next request.
    m_current.width = width;
    m_current.viewRange = viewRange;
    m_current.layerPlacement = source.placement;
    m_current.infoWordA = wordA;
    m_current.infoWordB = wordB;
    m_current.unitFactor = factor;
    m_current.unitOffset = offset;
    m_current.limitsVersion = limitsVersion;
    m_current.dataVersion = dataVersion;
    m_current.unitId = unit;
    m_current.points.clear();
    if (!source.channel) return;

    TracePlotRequest r;
    r.columns = width;
    r.viewRange = viewRange;
    r.layerWord = -1;
    r.layerPlacement = source.placement;
    r.channel = source.channel;
    r.file = source.file;
    r.usePeakData = peakDataEnabled() ? 1 : 0;
    // Cancelled before the handle is overwritten, since m_job is the only hold this class has on
    // the old job.
    if (m_job) m_job->cancel();
    m_job = m_worker.requestTrace(r);
}

// Dropping the handle as well as cancelling keeps a later collect from filling m_current again.
void TraceLayerPlot::clearForExclusion() {
    if (m_job) m_job->cancel();
    m_job.reset();
    m_current = TracePlotState();
    m_current.viewRange = RangeVariant(TimeRange());
}

void TraceLayerPlot::collect() {
    if (!m_job) return;
    if (!m_job->isFinished()) {
        TracePlotData partial;
        // Starts from the points already held, so a peek that adds nothing does not blank the
        // trace.
        partial.points = m_current.points;
        m_worker.peekTrace(m_job, partial);
        m_current.points = std::move(partial.points);
        return;
    }
    TracePlotData data;
    // Finished but not filed yet: the worker's tracesReady comes next.
    if (!m_worker.takeTrace(m_job, data)) return;
    m_current.points = std::move(data.points);
    m_current.sampleCount = data.samples;
    // An empty handle marks the plot as complete, and lets the next request keep these points as
    // the previous plot.
    m_job = LogTraceFuturePtr();
}

// Starts no job and measures the points at hand. When there are none, or all are NaN, minimum and
// maximum are left untouched, so the caller must set them beforehand.
bool TraceLayerPlot::extent(double& minimum, double& maximum) {
    collect();
    bool first = true;
    for (const TracePoint& p : m_current.points) {
        // Gaps carry NaN; one at the front would stick to both ends.
        if (std::isnan(p.value)) continue;
        if (first) {
            minimum = maximum = p.value;
            first = false;
        } else {
            if (p.value < minimum) minimum = p.value;
            if (p.value > maximum) maximum = p.value;
        }
    }
    return !isPlotting();
}

void TraceLayerPlot::pushPixelPoint(std::vector<TracePoint>& out, int32_t column, double value, bool flag) {
    if (std::isinf(value)) value = value > 0 ? 1000000.0 : -1000000.0;
    out.emplace_back(column, value, flag);
}

// Example: a previous plot 500 wide over 0 to 100, now 1000 wide over 50 to 100, gives scale 2 x 2
// = 4 and offset -1000, so column 250 lands on 0 and column 500 on 1000. A previous width of 0
// gives scale 0 instead of a division by zero.
void TraceLayerPlot::previousToCurrent(int32_t width, const RangeVariant& range, double& scale, double& offset) const {
    const uint32_t previousWidth = uint32_t(m_previous.width);
    scale = previousWidth == 0 ? 0.0 : double(width) / double(previousWidth);
    offset = 0.0;
    if (m_previous.viewRange == range || !sameKind(m_previous.viewRange, range)) return;
    const double span = range.spanSeconds();
    if (span == 0.0) return;
    scale = m_previous.viewRange.spanSeconds() / span * scale;
    offset = (m_previous.viewRange.startSeconds() - range.startSeconds()) / span * double(width);
}

bool TraceLayerPlot::pixels(const vorn::String& channel, int32_t height, int32_t width, std::vector<TracePoint>& out,
                            const RangeVariant& range, double low, double high) {
    update(channel, width, range);
    const bool complete = !m_job || m_job->isFinished();
    out.clear();
    const std::size_t room = m_current.points.size() + m_previous.points.size();
    if (room == 0) return false;
    out.reserve(room);
    // Rows grow downwards: with height 200 and values 0 to 100, k is 2 and the value 25 lands at
    // 150. low and high must differ.
    const double k = double(height) / (high - low);
    const auto y = [&](double value) { return double(height) - (value - low) * k; };
    int32_t last = -1;
    for (const TracePoint& p : m_current.points) {
        pushPixelPoint(out, p.column(), y(p.value), p.isSingleSample());
        if (p.column() > last) last = p.column();
    }
    if (last < width && sameKind(m_previous.viewRange, range) && !m_previous.points.empty()) {
        double scale = 0.0, offset = 0.0;
        previousToCurrent(width, range, scale, offset);
        for (const TracePoint& p : m_previous.points) {
            const double x = p.column() * scale + offset;
            if (x >= width) break;
            const int32_t c = int32_t(x);
            // last stays put here, so both the low and the high point of a column pass. As it is
            // at least -1, columns left of the view are dropped.
            if (c > last) pushPixelPoint(out, c, y(p.value), p.isSingleSample());
        }
    }
    return complete;
}

bool TraceLayerPlot::alarmColumns(const vorn::String& channel, int32_t width, std::vector<TracePoint>& out,
                                  const AlarmLimits& limits, const RangeVariant& range) {
    update(channel, width, range);
    if (!m_current.points.empty()) {
        int32_t last = -1;
        for (const TracePoint& p : m_current.points) {
            // last moves only on a break, so a column is reported once, even if only its second
            // point breaks the limits. NaN compares false with both bounds and never counts.
            if (p.column() > last && limits.breaks(p.value) != 0) {
                pushPixelPoint(out, p.column(), 0.0, p.isSingleSample());
                last = p.column();
            }
        }
        return true;
    }
    if (width > -1 && sameKind(m_previous.viewRange, range) && !m_previous.points.empty()) {
        double scale = 0.0, offset = 0.0;
        previousToCurrent(width, range, scale, offset);
        // lastIndex counts in the previous plot's columns, lastColumn in the new ones. At scale 3
        // and offset 0, breaking columns 4 and 5 map to 12 and 15, and as 5 directly follows 4,
        // columns 13 and 14 are filled too.
        int32_t lastColumn = -1, lastIndex = -1;
        for (const TracePoint& p : m_previous.points) {
            const int32_t c = int32_t(p.column() * scale + offset);
            if (c > lastColumn && limits.breaks(p.value) != 0) {
                // Stretched neighbours stay one unbroken run.
                if (p.column() == lastIndex + 1)
                    for (int32_t gap = lastColumn + 1; gap < c; ++gap)
                        pushPixelPoint(out, gap, 0.0, false);
                pushPixelPoint(out, c, 0.0, false);
                lastIndex = p.column();
                lastColumn = c;
            }
        }
    }
    return false;
}

}  // namespace yev
