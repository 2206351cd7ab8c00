#pragma once
// The window-free rules of the 2D table graph: its display enumerations
// with their stored texts, the value axis' tick scale, the colour of the
// selection at a pixel column, the 8-bit channel blend, the placing of the
// X axis labels and the curve's vertices. The panel draws with them; they
// are kept apart so that the numbers can be checked without a window.
//
// GUI thread only (the enumeration tables are process-wide).

#include "app/base/tables/AxisLookup.h"
#include "framework/core/EnumPolicy.h"

#include <cstdint>
#include <utility>
#include <vector>

class TableInfo;
class WeightedSelection;

// How the curve joins its points: None as steps halfway between points.
enum TableInterpolationMode : int { kTableInterpolationNone = 0, kTableInterpolationLinear = 1 };
// Whether selected points colour the background; Default behaves as Yes.
enum TableBgSelection : int { kTableBgDefault = 0, kTableBgYes = 1, kTableBgNo = 2 };

namespace vorn {
template <>
EnumTable<TableInterpolationMode>& EnumRegistry<TableInterpolationMode>::instance();
template <>
EnumTable<TableBgSelection>& EnumRegistry<TableBgSelection>::instance();
// "Auto", "Lookup Axis", "Lookup Value".
template <>
EnumTable<AxisLookupMode>& EnumRegistry<AxisLookupMode>::instance();
}  // namespace vorn

namespace table_graph {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

// The 8-bit lerp from a towards b by f (0 to 255).
uint8_t lerp8(uint8_t a, uint8_t b, int f);
// Every channel, opacity included.
Rgba lerpColour(const Rgba& a, const Rgba& b, int f);
// The colour blended over an opaque pixel by its own opacity.
Rgba blendOver(const Rgba& pixel, const Rgba& colour);

// v rounded to three significant digits (0 stays 0).
double roundToThreeDigits(double v);

// The value axis' ticks: tick 0 at the bottom pixel, each step above it.
struct YTickScale {
    double first = 0.0;
    double last = 0.0;
    double spacing = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    double step = 0.0;
    int count = 0;

    YTickScale(double minimum, double maximum, double minimumSpacing, double topPixel, double bottomPixel);
    double value(int i) const { return first + double(i) * step; }
    // The pixel row of tick i.
    double pixel(int i) const;
};

// The selection colours of one plot: unselected, selected and hover.
struct SelectionColours {
    Rgba unselected;
    Rgba selected;
    Rgba hover;
};

// The colour at pixel column x (from the plot's left edge) of a plot of
// the width: the weights of the two points around x interpolated, the
// hovered point's neighbourhood fading to the hover colour.
Rgba selectionColourAt(TableInfo& info, const WeightedSelection& selection, int hoverColumn,
                       const SelectionColours& colours, int x, int width);

// An axis label's box.
struct LabelBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool intersects(const LabelBox& other) const;
    LabelBox grown(int by) const { return LabelBox{x - by, y - by, width + 2 * by, height + 2 * by}; }
};
// Which labels are drawn, in column order: a label whose box, grown by one
// pixel, meets a box already kept is skipped. The kept boxes are the grown
// ones; drawn[i] tells whether label i is drawn.
std::vector<LabelBox> placeLabels(const std::vector<LabelBox>& labels, std::vector<bool>& drawn);

// The vertices of the curve over points at (x[i], y[i]): the points
// themselves when Linear; with None, each point then the midpoint towards
// the next at this point's height and at the next point's height.
std::vector<std::pair<double, double>> curveVertices(const std::vector<double>& x, const std::vector<double>& y,
                                                     TableInterpolationMode mode);

}  // namespace table_graph
