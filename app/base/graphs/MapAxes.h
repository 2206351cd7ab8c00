#pragma once
// The layout rules of the 3D map graph's axes that need no window: the
// direction in which an axis's labels leave its line, where a label sits
// beside its tick, the thinning that keeps labels from overlapping (each
// level of labels is added only when all of it fits), the length of the
// tick marks, and the percent-change read-out's text. Pixel sizes are at
// 96 DPI and scale by the window's DPI percentage. GUI thread only.

#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <array>
#include <vector>

struct MapRect {
    int x = 0, y = 0, width = 0, height = 0;
    // The two overlap in at least one pixel.
    bool meets(const MapRect& other) const;
};

struct MapTick {
    float x = 0.0f, y = 0.0f;  // the tick point in the window
    vorn::String label;
    int labelX = 0, labelY = 0, labelWidth = 0, labelHeight = 0;
    bool labelled = false;
    MapRect labelRect() const { return MapRect{labelX, labelY, labelWidth, labelHeight}; }
};

struct MapTextItem {
    vorn::String text;
    int x = 0, y = 0;
    vorn::ColourRgba colour{};
};

// The unit direction of the labels of an axis from start to end whose
// reference point (the same corner on the box's other side) is reference:
// sideways within 30 degrees of vertical, below within 30 degrees of
// horizontal, else diagonally down, always away from the reference.
std::array<float, 2> mapLabelDirection(const std::array<float, 3>& start, const std::array<float, 3>& end,
                                       const std::array<float, 3>& reference);

// Sets the label's position from its tick point, the direction and its
// size: a label to the right starts 15 pixels out, one to the left ends
// there, one below is centred under the tick.
void placeMapLabel(MapTick& tick, const std::array<float, 2>& direction, int dpiPercent);

// Labels tick 0 when it fits, then ever finer strides of ticks (the
// largest proper divisor step of n - 1, at most 10) as long as a whole
// stride fits. Placed labels go to texts in the colour, their rectangles
// to occupied; a stride that does not fit keeps the rectangles it has
// already taken (they keep later axes' labels away) and draws none.
void thinMapLabels(std::vector<MapTick>& ticks, const vorn::ColourRgba& colour, std::vector<MapRect>& occupied,
                   std::vector<MapTextItem>& texts);

// 8 pixels for a labelled tick, 3 otherwise.
int mapTickMarkLength(bool labelled, int dpiPercent);

// "Percent Change: " with a plus sign before a rise and the change in
// percent with two decimals: "Percent Change: +12.50%".
vorn::String percentChangeText(double fraction);
