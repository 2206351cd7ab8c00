#pragma once
// The scope's time axis and plot area, measured without a window: the
// caption and unit that the time per division calls for, the labels of the
// 30-pixel divisions, and where the plot goes once the axes and the legend
// have taken their room (each given up when it would leave the plot less
// than 10 pixels high).

#include "app/views/instruments/base/ViewNameTables.h"
#include "framework/core/String.h"

#include <vector>

struct ScopeTimeUnit {
    // Untranslated: "Time [µs]", "Time [ms]" or "Time [s]".
    const wchar_t* caption;
    // Milliseconds to the caption's unit.
    double factor;
};

// Microseconds below 0.1 ms a division, seconds above 100 ms.
ScopeTimeUnit scopeTimeUnit(double msPerDivision);
// The label of each division that starts inside the client width, from the
// left (or, scrolling from the right, from the right edge and negated), in
// the caption's unit with up to ten significant digits.
std::vector<vorn::String> scopeTimeLabels(int clientWidth, double msPerDivision, ScopeType type);

// Plots smaller than this give up their axes or their legend.
inline constexpr int kScopeMinimumPlotHeight = 10;

struct ScopePlotLayout {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool axes = false;
    bool legend = false;
};

struct ScopeLayoutInput {
    int clientWidth = 0;
    int clientHeight = 0;
    bool drawAxes = true;
    int textHeight = 0;    // of "A" in the axis font
    int labelWidth = 0;    // the widest time label
    int digitHeight = 0;   // of "0123456789." in the axis font: a rotated label's width
    int axisColumns = 0;   // value axis columns in use (highest column + 1)
    bool drawLegend = true;
    int legendHeight = 0;  // the legend's rows and their margin; 0 without entries
};

ScopePlotLayout scopePlotLayout(const ScopeLayoutInput& input);
