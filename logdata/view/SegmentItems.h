#pragma once
// The boxes of the segment strip above the ruler: one per lap of the main
// log and one per track segment inside each lap, placed by the ruler's
// scale, with their short labels, row geometry and hit tests. No window
// code; the strip draws what these give.

#include "framework/core/String.h"
#include "logdata/config/RangeVariant.h"
#include "logdata/files/LogValueTypes.h"
#include "logdata/view/RulerScale.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace yev {

// The first character and the run of digits that first follows it:
// "Lap 12" gives "L12", "Out Lap" "O", "3rd" "3".
vorn::String shortLabel(const vorn::String& label);

// A corner or straight of the track, from the lap's start.
struct SegmentDefinition {
    vorn::String name;
    double startDistance = 0.0;
    int32_t cornerKind = 0;  // 1 left, 2 right, else none
};

struct StripItem {
    int32_t x0 = 0;
    int32_t x1 = 0;
    vorn::String label;
    vorn::String shortLabel;
    RangeVariant range;
    int32_t lap = -1;        // -1 for a segment item
    int32_t cornerKind = 0;  // the strip picks the colour from it
};

struct StripRows {
    std::vector<StripItem> laps;
    std::vector<StripItem> segments;
};

struct StripSources {
    const std::vector<LogDataLap>* laps = nullptr;
    // The display name of the main file's layer of lap k.
    std::function<vorn::String(int32_t)> lapName;
    std::vector<SegmentDefinition> segments;
    // The distance at a time, for a distance view.
    std::function<double(TimeValue)> distanceAt;
    bool withSegments = true;
};

// Both rows for the scale's visible range; empty rows for a plot narrower
// than a pixel or without laps. A time view splits a lap at its split times
// only when it has one per segment.
StripRows buildStripRows(const StripSources& sources, const RulerScale& scale);

struct StripBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
// The rows' tops and heights for a client height: with both rows the lap row
// is the upper half plus one pixel.
struct StripRowGeometry {
    int32_t top = 0;
    int32_t height = 0;
};
StripRowGeometry stripRow(int32_t row, bool bothRows, int32_t clientHeight);
// The item's box inside the plot area; width 0 or less when nothing shows.
StripBox itemBox(const StripItem& item, const StripRowGeometry& row, const RulerScale& scale);
// The row under y: 0 laps, 1 segments, -1 none.
int32_t stripRowAt(int32_t y, int32_t clientHeight, bool lapRow, bool segmentRow);
// The first item with x0 <= x < x1; -1 when none or x is outside the plot.
int32_t stripItemAt(const std::vector<StripItem>& items, int32_t x, const RulerScale& scale);
// 0 the label, 1 the short label, -1 neither fits the box.
int32_t labelChoice(int32_t labelWidth, int32_t shortWidth, int32_t boxWidth);

}  // namespace yev
