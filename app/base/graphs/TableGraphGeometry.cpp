/*
 * Holds the number rules behind the drawn graph; apart from the process-wide enumeration tables,
 * nothing here keeps state between calls. Colour mixing comes down to one 8-bit lerp, used by the
 * blend and the selection colour alike. The selection colour asks TableInfo for point positions,
 * which may make it work out stale breakpoint positions first. Ticks, labels and curve depend on
 * their arguments alone.
 */
#include "app/base/graphs/TableGraphGeometry.h"

#include "app/base/graphs/TableInfo.h"
#include "app/base/tables/WeightedSelection.h"

#include <algorithm>
#include <cmath>

using vorn::String;

namespace {

template <class E>
vorn::EnumTable<E> makeTable(std::initializer_list<std::pair<E, const wchar_t*>> entries, E fallback) {
    vorn::EnumTable<E> table;
    for (const auto& [value, text] : entries) table.add(value, String(text));
    table.setDefault(fallback);
    return table;
}

}  // namespace

namespace vorn {

// Built on the first call and handed out by reference, so callers share one table.
template <>
EnumTable<TableInterpolationMode>& EnumRegistry<TableInterpolationMode>::instance() {
    static EnumTable<TableInterpolationMode> table = makeTable<TableInterpolationMode>(
        {{kTableInterpolationNone, L"None"}, {kTableInterpolationLinear, L"Linear"}}, kTableInterpolationLinear);
    return table;
}

template <>
EnumTable<TableBgSelection>& EnumRegistry<TableBgSelection>::instance() {
    static EnumTable<TableBgSelection> table =
        makeTable<TableBgSelection>({{kTableBgDefault, L"Default"}, {kTableBgYes, L"Yes"}, {kTableBgNo, L"No"}},
                                    kTableBgDefault);
    return table;
}

template <>
EnumTable<AxisLookupMode>& EnumRegistry<AxisLookupMode>::instance() {
    static EnumTable<AxisLookupMode> table = makeTable<AxisLookupMode>(
        {{kAxisLookupAuto, L"Auto"}, {kAxisLookupPlain, L"Lookup Axis"}, {kAxisLookupInverse, L"Lookup Value"}},
        kAxisLookupAuto);
    return table;
}

}  // namespace vorn

namespace table_graph {

// Divides d * f by 255 with rounding but without a division: adding x >> 8 before the last shift
// corrects 1/256 to 1/255. From 0 to 255 at f = 128, x is 32640 + 128 = 32768 and (32768 + 128) >>
// 8 gives 128. f = 0 yields exactly a, f = 255 exactly b; for b below a this relies on the shift
// rounding down.
uint8_t lerp8(uint8_t a, uint8_t b, int f) {
    const int d = int(b) - int(a);
    const int x = d * f + (b >= a ? 128 : 127);
    return uint8_t(int(a) + ((x + (x >> 8)) >> 8));
}

Rgba lerpColour(const Rgba& a, const Rgba& b, int f) {
    return Rgba{lerp8(a.r, b.r, f), lerp8(a.g, b.g, f), lerp8(a.b, b.b, f), lerp8(a.a, b.a, f)};
}

// The pixel keeps its own opacity; colour.a is only the blend factor.
Rgba blendOver(const Rgba& pixel, const Rgba& colour) {
    return Rgba{lerp8(pixel.r, colour.r, colour.a), lerp8(pixel.g, colour.g, colour.a),
                lerp8(pixel.b, colour.b, colour.a), pixel.a};
}

double roundToThreeDigits(double v) {
    // Zero has no finite logarithm, so it must leave before log10 is taken.
    if (v == 0.0 || !std::isfinite(v)) return v;
    // d is the power of ten above v, with v's sign: 1234 gives 10000, the quotient 123.4 rounds to
    // 123 and the result is 1230.
    const double d = std::copysign(std::pow(10.0, std::floor(std::log10(std::fabs(v))) + 1.0), v);
    const double n = std::round(v / d * 1000.0);
    return n / 1000.0 * d;
}

YTickScale::YTickScale(double minimum, double maximum, double minimumSpacing, double topPixel, double bottomPixel)
    : first(roundToThreeDigits(minimum)),
      last(roundToThreeDigits(maximum)),
      spacing(minimumSpacing),
      top(topPixel),
      bottom(bottomPixel) {
    const double pixels = bottom - top;
    // The value span covered by the minimum pixel spacing; the chosen step must not be smaller, or
    // ticks would crowd.
    const double a = pixels != 0.0 ? (last - first) * spacing / pixels : 0.0;
    double s = 0.000001;
    step = a;
    // Picks the first of 1, 2 or 5 times a power of ten above a. For 0 to 90 on 300 pixels with
    // spacing 40, a is 12 and the step becomes 20. If no decade fits, the step stays a.
    for (int decade = 0; decade < 100; ++decade) {
        if (s > a) {
            step = s;
            break;
        }
        if (a < 2 * s) {
            step = 2 * s;
            break;
        }
        if (a < 5 * s) {
            step = 5 * s;
            break;
        }
        s *= 10.0;
    }
    // Counts tick 0 too: 90 / 20 + 1 = 5.5 gives five ticks, 0 to 80. The cap bounds the drawing
    // loop when the span is huge against the step; a reversed range gets one tick.
    const double c = step > 0.0 ? (last - first) / step + 1.0 : 1.0;
    count = std::isfinite(c) && c > 0.0 ? int(std::min(c, 100000.0)) : 1;
}

double YTickScale::pixel(int i) const {
    const double span = last - first;
    if (span == 0.0) return bottom;
    return top + (span - double(i) * step) * (bottom - top) / span;
}

Rgba selectionColourAt(TableInfo& info, const WeightedSelection& selection, int hoverColumn,
                       const SelectionColours& colours, int x, int width) {
    // The nearest point may lie beyond the selection's columns; the check below then leaves the
    // pixel unselected.
    const int c = info.nearestPoint(double(x), double(width));
    const int n = int(selection.columns());
    double e = 0.0, d = 0.0;
    if (c >= 0 && c < n && selection.rows() > 0) {
        auto pixelOf = [&](int i) { return int(info.xFraction(i) * double(width)); };
        const int g = pixelOf(c);
        // i and j become the points left and right of x. At the outer edges they stay equal, so t
        // is 0 and the end point's own weight holds.
        int i = c, j = c, gi = g, gj = g;
        if (g < x) {
            if (c + 1 < n) {
                j = c + 1;
                gj = pixelOf(j);
            }
        } else if (c > 0) {
            i = c - 1;
            gi = pixelOf(i);
        }
        // With points at pixels 0 and 100 weighing 0 and 1, x = 25 gives t = 0.25 and a selection
        // share of 0.25.
        const double t = gi < gj ? double(x - gi) / double(gj - gi) : 0.0;
        const double wi = selection.weightAt(0, i);
        const double wj = selection.weightAt(0, j);
        e = wi + (wj - wi) * t;
        if (i == hoverColumn)
            d = 1.0 - t;
        else if (j == hoverColumn)
            d = t;
    }
    Rgba result = colours.unselected;
    if (e >= 1.0)
        result = colours.selected;
    else if (e > 0.0)
        result = lerpColour(colours.unselected, colours.selected, int(std::lround(e * 255.0)));
    // Applied after the selection, so the hover colour covers it in full at the hovered point
    // itself.
    if (colours.hover.a != 0 && d > 0.0) result = lerpColour(result, colours.hover, int(std::lround(d * 255.0)));
    return result;
}

// Strict comparisons: boxes that only share an edge do not intersect.
bool LabelBox::intersects(const LabelBox& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
}

std::vector<LabelBox> placeLabels(const std::vector<LabelBox>& labels, std::vector<bool>& drawn) {
    std::vector<LabelBox> kept;
    drawn.assign(labels.size(), false);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Both compared boxes are grown, so drawn labels keep two pixels between them: after a
        // label at 0 of width 10, one at 11 is skipped and one at 12 is drawn. Earlier labels win,
        // and a skipped one blocks nothing.
        const LabelBox box = labels[i].grown(1);
        const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const LabelBox& k) { return k.intersects(box); });
        if (overlaps) continue;
        drawn[i] = true;
        kept.push_back(box);
    }
    return kept;
}

std::vector<std::pair<double, double>> curveVertices(const std::vector<double>& x, const std::vector<double>& y,
                                                     TableInterpolationMode mode) {
    std::vector<std::pair<double, double>> out;
    const std::size_t n = std::min(x.size(), y.size());
    // Also keeps 3 * n - 2 below from wrapping around.
    if (n == 0) return out;
    if (mode != kTableInterpolationNone) {
        for (std::size_t i = 0; i < n; ++i) out.emplace_back(x[i], y[i]);
        return out;
    }
    // Points (0, 1) and (10, 5) become (0, 1), (5, 1), (5, 5), (10, 5): the step stands halfway,
    // and the last point adds no midpoint.
    out.reserve(3 * n - 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.emplace_back(x[i], y[i]);
        if (i + 1 == n) break;
        const double mid = (x[i] + x[i + 1]) / 2.0;
        out.emplace_back(mid, y[i]);
        out.emplace_back(mid, y[i + 1]);
    }
    return out;
}

}  // namespace table_graph
