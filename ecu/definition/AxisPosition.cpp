/*
 * Finds the breakpoint nearest a real value and the signed fraction of a spacing between them. The
 * functions over an object's values or a table dimension share searchBreakpoints, which reads
 * breakpoints through a callback; axes given by start and step are solved by arithmetic. The raw
 * variants first turn the raw value into a real one with the axis's channel, then hand over to
 * their real counterpart. Index -1 reports that no position exists.
 */
#include "ecu/definition/AxisPosition.h"

#include "ecu/definition/Axis.h"
#include "ecu/definition/MetaObject.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vorncom {

namespace {

// Compares type and payload, so equal numbers held in different types do not count as identical.
bool identical(const Var& a, const Var& b) { return a.type() == b.type() && a.payload() == b.payload(); }

// The shared scan; `dimensionRules` selects the variant of a table dimension.
AxisPosition searchBreakpoints(int n, const std::function<Var(int)>& v, const Var& value, bool dimensionRules) {
    AxisPosition r;
    if (n <= 0) return r;
    // Stops at the first breakpoint not below the value, or at the last one, so breakpoints have
    // to ascend. With 10, 20, 40, the value 25 stops at 40: prev is 20, next is 40 and d, the
    // index of next, is 2.
    int i = 0;
    while (i < n - 1 && v(i) < value) ++i;
    const Var vi = v(i);
    Var prev, next;
    int d;
    if (value <= vi && i == 0) {
        // A virtual breakpoint mirrored below the first: 10 and 20 give 0. A single breakpoint has
        // no spacing, so prev equals next and the span becomes 0.
        prev = n > 1 ? vi + vi - v(1) : vi;
        next = vi;
        d = 0;
    } else if (value > vi) {
        prev = vi;
        next = n > 1 ? vi + (vi - v(i - 1)) : vi;
        d = i + 1;
    } else {
        prev = v(i - 1);
        next = vi;
        d = i;
    }
    const auto below = [](int d) { return d > 0 ? d - 1 : 0; };
    if (dimensionRules) {
        if (identical(next, prev)) return {0, -0.5};
        if (value < prev) return {below(d), 0.0};
    } else {
        if (identical(value, next)) {
            // A value on the virtual breakpoint past the end stays on the last one.
            if (d > n - 1) return {n - 1, 0.5};
            return {d, 0.0};
        }
        if (value < prev) return {below(d), -0.5};
    }
    const double span = (next - prev).toDouble();
    double w = (value - prev).toDouble();
    if (span == 0.0) {
        if (std::fabs(w) < 1e-6) return {std::min(d, n - 1), 0.0};
        return {std::min(d, n - 1), w > 0 ? 0.5 : -0.5};
    }
    w /= span;
    // Continuing 10, 20, 40: 25 gives w 0.25 and the result {1, 0.25}, while 35 gives w 0.75 and
    // {2, -0.25}. When d is 0, prev is virtual, so index 0 is kept with -0.5.
    if (w < 0.5) {
        r = {below(d), d == 0 ? -0.5 : w};
    } else if (d > n - 1) {
        r = {n - 1, value > prev ? 0.5 : w - 1.0};
    } else {
        r = {d, w - 1.0};
    }
    if (r.fraction > 0.5) r.fraction = 0.5;
    return r;
}

Var realAt(const MetaObject& object, const SiteIndex& site) {
    return object.realFromRaw(object.getRaw(site, nullptr, nullptr), site, nullptr);
}

}  // namespace

AxisPosition positionOnBreakpoints(const MetaObject& values, const Var& value) {
    const int n = intSites(values.siteCount());
    return searchBreakpoints(
        n, [&](int i) { return realAt(values, SiteIndex{uint32_t(i)}); }, value, false);
}

bool positionAlongDimension(const MetaObject& table, int dimension, const Var& value, AxisPosition& out) {
    if (dimension < 0 || dimension >= table.axisCount()) return false;
    const MetaObject* axis = table.axis(dimension);
    const int n = intSites(axis ? axis->siteCount() : table.siteCount());
    const int coordinates = std::min(table.axisCount(), 3);
    out = searchBreakpoints(
        n,
        [&](int i) {
            uint32_t indices[3] = {0, 0, 0};
            // The other coordinates stay 0, so the search runs along the table's first row or
            // column.
            indices[dimension] = uint32_t(i);
            return table.getReal(SiteIndex(indices, coordinates));
        },
        value, true);
    return true;
}

AxisPosition positionOnComputedAxis(double start, double step, int count, const Var& value) {
    if (step == 0.0 || count <= 0) return {};
    const double g = (value.toDouble() - start) / step;
    // NaN passes both comparisons below as false, and casting it to an integer would be undefined.
    if (std::isnan(g)) return {};
    // The clamps keep the rounded index inside the axis. With start 0, step 10 and count 5, 23
    // gives {2, 0.3} and 48 gives {4, 0.25}.
    if (g < -0.25) return {0, -0.25};
    if (g > count - 0.75) return {count - 1, 0.25};
    const double index = std::round(g);
    return {static_cast<int32_t>(index), g - index};
}

AxisPosition positionOnAxis(const Axis& axis, const Var& value) {
    if (const MetaObject* table = axis.axisTable()) return positionOnBreakpoints(*table, value);
    return positionOnComputedAxis(axis.breakpointValue(0).toDouble(), axis.breakpointStep().toDouble(),
                                  intSites(axis.siteCount()), value);
}

AxisPosition rawPositionOnAxis(const Axis& axis, const Var& raw) {
    const MetaObject* channel = axis.axisChannel();
    if (!channel) return {};
    return positionOnAxis(axis, channel->realFromRaw(raw, SiteIndex::empty(), nullptr));
}

bool rawPositionAlongDimension(const MetaObject& table, int dimension, const Var& raw, AxisPosition& out) {
    const MetaObject* axis = table.axis(dimension);
    const MetaObject* channel = axis ? axis->axisChannel(0) : nullptr;
    if (!channel) {
        out = {};
        return false;
    }
    return positionAlongDimension(table, dimension, channel->realFromRaw(raw, SiteIndex::empty(), nullptr), out);
}

AxisPosition rawPositionOnBreakpoints(const MetaObject& values, const Var& raw) {
    const MetaObject* axis = values.axis(0);
    const MetaObject* channel = axis ? axis->axisChannel(0) : nullptr;
    if (!channel) return {};
    return positionOnBreakpoints(values, channel->realFromRaw(raw, SiteIndex::empty(), nullptr));
}

}  // namespace vorncom
