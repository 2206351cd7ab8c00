#pragma once
// Where a real value sits along an axis: the nearest breakpoint and the
// signed offset from it in units of the local breakpoint spacing (negative
// toward the previous breakpoint). Values past either end are measured
// against a virtual breakpoint one spacing beyond it; the index never leaves
// the breakpoints, and a fraction is at most 0.5 either way.

#include "ecu/definition/Var.h"

#include <cstdint>

namespace vorncom {

class Axis;
class MetaObject;

struct AxisPosition {
    int32_t index = -1;
    double fraction = 0.0;
};

// Over the object's real values at sites 0 to siteCount - 1.
AxisPosition positionOnBreakpoints(const MetaObject& values, const Var& value);
// Over a table's real values along one dimension (the other coordinates 0);
// false when the table has no such dimension.
bool positionAlongDimension(const MetaObject& table, int dimension, const Var& value, AxisPosition& out);
// A computed axis (start plus step); index -1 when the step is 0.
AxisPosition positionOnComputedAxis(double start, double step, int count, const Var& value);
// A table axis searches its table's values; any other axis is computed.
AxisPosition positionOnAxis(const Axis& axis, const Var& value);

// The raw value of the live channel converted to real first; (-1, 0)
// without a channel.
AxisPosition rawPositionOnAxis(const Axis& axis, const Var& raw);
bool rawPositionAlongDimension(const MetaObject& table, int dimension, const Var& raw, AxisPosition& out);
AxisPosition rawPositionOnBreakpoints(const MetaObject& values, const Var& raw);

}  // namespace vorncom
