#pragma once
// The settings of one entry of a log view's lane configuration: a lane
// (kind 1) or a trace drawn in it (kind 0). The record chooses a trace's
// vertical range from the channels model, picks its colour for each layer
// and reads and writes the trace's keys of the view's archive. The lane
// configuration panel uses these operations on entries that belong to no
// trace, so nothing here needs a window or a lane.

#include "framework/core/SmartColour.h"
#include "framework/core/String.h"

#include <cstdint>

namespace vorn {
class Archive;
}

namespace yev {

class ChannelsModel;
class Layers;
class Palette;

struct LogTraceInfoConfig {
    uint8_t kind = 1;  // 1 lane entry, 0 trace entry
    vorn::String channel;
    bool autoMinMax = true;
    double channelMinimum = 0.0;
    double channelMaximum = 1.0;
    double userMinimum = 0.0;
    double userMaximum = 1.0;
    double minimum = 0.0;
    double maximum = 0.0;
    double verticalZoom = 1.0;
    double verticalOffset = 0.0;
    double percentMul = 100.0;
    double percentOffset = 0.0;
    bool drawAlarms = true;
    bool drawAlarmBounds = true;
    bool showLegend = true;
    bool showLayerLegend = true;
    bool showDeltaLegend = true;
    bool multiAxis = true;
    bool drawAxis = true;
    bool drawHLines = true;
    int32_t axisColumn = -1;  // -1: the first free column
    bool colourOverride = false;
    vorn::SmartColour userColour;
    // Resolved from the channels model, never stored.
    bool globalColourApplies = false;
    vorn::SmartColour globalColour;

    // Reads the channel's view range from the model (creating its record on
    // first use) and sets minimum and maximum: the channel's range, ordered,
    // with autoMinMax, else the user's bounds exactly as typed. Without a
    // model only the choice between the two is made again.
    void updateRange(ChannelsModel* model);
    // The channel's colour and whether it applies (the model's "on all
    // channels" flag or the channel's own flag).
    void resolveGlobalColour(ChannelsModel& model);

    // Packed colour (red in the low byte) on a layer. layers is the lane
    // view's layer styles, null when the lane or its view is gone or the view
    // has no current layer set; then the palette decides.
    uint32_t layerColour(const Palette& palette, Layers* layers, uint32_t traceIndex, uint32_t layerIndex) const;
    vorn::SmartColour mainColour(const Palette& palette, Layers* layers, uint32_t traceIndex) const;

    // The keys of one "trace" element; the caller has entered it. A key that
    // is missing or does not read as a usable value keeps its field.
    void serializeTrace(vorn::Archive& archive);
};

// y = height - height / (high - low) * (value - low); NaN stays NaN. An
// empty or non-finite span puts values at or below low on the bottom edge
// and values above it on the top edge instead of dividing by zero.
double valueToPixel(double value, double low, double high, double height);

}  // namespace yev
