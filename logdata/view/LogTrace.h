#pragma once
// One channel drawn in one lane of a log view: its settings, its vertical
// range, its colour on each layer, its keys in the view's archive and one
// asynchronous plot per layer of the view. Changes made in several steps
// count nested update scopes and announce themselves once, when the
// outermost scope closes. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "logdata/config/RangeVariant.h"
#include "logdata/view/LogTraceInfo.h"
#include "logdata/view/TracePlot.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {
class Archive;
}

namespace yev {

class LayerSet;
class LogLane;
class TraceLayerPlot;

class LogTrace : public vorn::RefCountedGuardedObject {
public:
    LogTrace();
    ~LogTrace() override;
    LogTrace(const LogTrace&) = delete;
    LogTrace& operator=(const LogTrace&) = delete;

    // Takes the lane and a copy of the settings (always as a trace entry),
    // reads the range, makes the layer plots and resolves the global colour.
    void attachToLane(LogLane* lane, const LogTraceInfoConfig& config);
    // Only the settings; the caller refreshes what shows them.
    void setConfig(const LogTraceInfoConfig& config);
    const LogTraceInfoConfig& config() const { return m_config; }
    LogLane* lane() const { return m_lane; }

    void serialize(vorn::Archive& archive);
    void updateRange();
    void range(double& minimum, double& maximum);
    void renameChannel(const vorn::String& name);
    void resolveGlobalColour();

    // -1 when the lane is gone or does not hold the trace.
    int32_t traceIndex() const;
    uint32_t layerColour(uint32_t layerIndex) const;

    void rebuildLayerPlots(LayerSet* layerSet);
    std::size_t layerPlotCount() const { return m_plots.size(); }
    const TraceLayerPlot& layerPlot(std::size_t index) const { return *m_plots[index]; }
    void requestPlots(int32_t width, const RangeVariant& viewRange);
    // False for a layer that has no plot.
    bool plotLayer(std::size_t layerIndex, int32_t height, int32_t width, std::vector<TracePoint>& points,
                   const RangeVariant& viewRange, double low, double high);
    bool isPlotting() const;
    int32_t layerSampleCount(std::size_t layerIndex) const;
    // Over every layer; true when no layer is still plotting. Untouched
    // without layer plots.
    bool dataExtent(double& minimum, double& maximum);
    // Columns where the first layer breaks the channel's enabled alarm
    // limits; false without plots, model or enabled limit.
    bool alarmColumns(int32_t width, std::vector<TracePoint>& columns, const RangeVariant& viewRange);

    vorn::Signal<LogTrace*> changed;

private:
    friend class LogTraceUpdate;
    void beginUpdate() { ++m_updateDepth; }
    void endUpdate();

    LogLane* m_lane = nullptr;
    std::vector<std::unique_ptr<TraceLayerPlot>> m_plots;
    LogTraceInfoConfig m_config;
    int32_t m_updateDepth = 0;
};

using LogTracePtr = vorn::RefCountedGuardedPtr<LogTrace>;

}  // namespace yev
