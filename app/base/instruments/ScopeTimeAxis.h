#pragma once
// The scope's time axis and plot area, measured without a window: the
// caption and unit that the time per division calls for, the labels of the
// 30-pixel divisions, and where the plot goes once the axes and the legend
// have taken their room (each given up when it would leave the plot less
// than 10 pixels high).

#include "app/base/instruments/ViewNameTables.h"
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

// The value axis columns of the channels, in channel order: -1 for a
// channel that draws no axis or has no parameter; an explicit column (>= 0)
// as given; an automatic one (negative) the smallest column no explicit
// column and no earlier automatic channel has.
struct ScopeAxisRequest {
    bool drawsAxis = true;
    bool hasParameter = true;
    int column = -1;
};
std::vector<int> scopeAxisColumns(const std::vector<ScopeAxisRequest>& channels);

struct ScopeRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScopeRect&) const = default;
};

// One legend entry: all zero for a channel without a parameter.
struct ScopeLegendPlace {
    ScopeRect entry;
    ScopeRect colourBox;
    int textX = 0;
    int textY = 0;
};

struct ScopeLegendLayout {
    std::vector<ScopeLegendPlace> entries;
    // The room the rows take above the plot; 0 without entries.
    int height = 0;
};

// nameWidths: each channel's name width in the window font, negative for a
// channel without a parameter; textHeight: the height of "Ag".
ScopeLegendLayout scopeLegendLayout(const std::vector<int>& nameWidths, int textHeight, int clientWidth,
                                    bool axesDrawn);
