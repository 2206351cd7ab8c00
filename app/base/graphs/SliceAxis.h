#pragma once
// Which way a map is cut into slices: "Slice X" shows a row of the map
// (values along the X axis, slices numbered along Y), "Slice Y" a column
// (values along Y, slices numbered along X). Stored in layouts by its text;
// an unknown text reads as "Slice X".

#include "framework/core/EnumPolicy.h"

enum SliceAxis : int { kSliceX = 0, kSliceY = 1 };

namespace vorn {
template <>
EnumTable<SliceAxis>& EnumRegistry<SliceAxis>::instance();
}  // namespace vorn

// The map axis that runs across the slices (the axis whose input picks the
// slice): 1 for "Slice X", 0 for "Slice Y".
inline int sliceCrossAxis(int axis) { return axis == kSliceY ? 0 : 1; }
