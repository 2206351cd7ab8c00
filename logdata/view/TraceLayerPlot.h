#pragma once
// The plot of one trace on one layer of a log view: it asks the view's
// worker for a new plot only when its inputs changed (width, range, layer
// placement, the channel's conversion, limits, data), picks up partial and
// final points, and turns them into pixel points and alarm columns. While a
// new plot is computed the previous one, rescaled to the new range, fills
// the columns the new one does not reach yet, unless the channel has been
// evaluated anew since. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/services/units/UnitId.h"
#include "logdata/config/ChannelSettings.h"
#include "logdata/config/Layers.h"
#include "logdata/view/LogViewAsync.h"
#include "logdata/view/TracePlot.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace yev {

// The settings key that lets zoomed-out plots come from peak data.
extern const wchar_t* const kEnablePeakDataSetting;
// Its value in the application's settings; true without a store.
bool peakDataEnabled();

struct TracePlotState {
    int32_t width = 0;
    RangeVariant viewRange;
    LayerPlacement layerPlacement;
    std::vector<TracePoint> points;
    int32_t sampleCount = 0;
    double unitFactor = 1.0;
    double unitOffset = 0.0;
    vorn::units::UnitID unitId;
    uint32_t limitsVersion = 0;
    int32_t dataVersion = 0;
    uint32_t infoWordA = 0;
    uint32_t infoWordB = 0;
};

// The channel's alarm bounds: 1 below an enabled minimum, 2 above an enabled
// maximum, else 0.
struct AlarmLimits {
    BoundSetting minimum;
    BoundSetting maximum;
    int32_t breaks(double value) const {
        if (minimum.set && value < minimum.value) return 1;
        if (maximum.set && value > maximum.value) return 2;
        return 0;
    }
};

class TraceLayerPlot {
public:
    // What a plot needs of its layer: the live file and the channel by name.
    struct Source {
        // False while there is no live, loaded file.
        bool ready = false;
        LogChannelPtr channel;
        vorn::RefCountedGuardedPtr<LogFile> file;
        LayerPlacement placement;
        // The layer's exclusion flag.
        bool exclusion = false;
    };
    using SourceLookup = std::function<Source(const vorn::String& channelName)>;

    TraceLayerPlot(LogViewAsync& worker, const LayerPtr& layer);
    // For tests: the layer's file and channel come from the lookup.
    TraceLayerPlot(LogViewAsync& worker, SourceLookup lookup);
    ~TraceLayerPlot();
    TraceLayerPlot(const TraceLayerPlot&) = delete;
    TraceLayerPlot& operator=(const TraceLayerPlot&) = delete;

    void request(const vorn::String& channel, int32_t width, const RangeVariant& viewRange);
    void collect();
    void update(const vorn::String& channel, int32_t width, const RangeVariant& viewRange) {
        request(channel, width, viewRange);
        collect();
    }
    bool isPlotting() const { return m_job && !m_job->isFinished(); }
    // The value extent of the current points; true when the plot is complete.
    bool extent(double& minimum, double& maximum);
    // Pixel points for a lane of the given height, values low..high; false
    // when there is nothing to draw, else whether the plot is complete.
    bool pixels(const vorn::String& channel, int32_t height, int32_t width, std::vector<TracePoint>& out,
                const RangeVariant& viewRange, double low, double high);
    // Columns whose values break the alarm limits; true when they came from
    // the current plot.
    bool alarmColumns(const vorn::String& channel, int32_t width, std::vector<TracePoint>& out,
                      const AlarmLimits& limits, const RangeVariant& viewRange);
    // Maps a column of the previous plot to one of a plot of this width and
    // range: column x scale + offset.
    void previousToCurrent(int32_t width, const RangeVariant& viewRange, double& scale, double& offset) const;
    // Infinite values become -/+1000000 by their sign; NaN stays.
    static void pushPixelPoint(std::vector<TracePoint>& out, int32_t column, double value, bool flag);

    const TracePlotState& current() const { return m_current; }
    const TracePlotState& previous() const { return m_previous; }
    const LogTraceFuturePtr& job() const { return m_job; }

private:
    // An excluded channel: no job, no points, every stamp back to zero.
    void clearForExclusion();
    LogViewAsync& m_worker;
    SourceLookup m_lookup;
    LogTraceFuturePtr m_job;
    TracePlotState m_current;
    TracePlotState m_previous;
};

}  // namespace yev
