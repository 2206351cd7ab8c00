#pragma once
// How a gauge keeps its coloured value bands in layouts. One band: the
// attributes "minimum", "maximum" and "shading_type" ("Solid" or
// "Gradient"; in binary archives the two numbers and the shading's number),
// then the band's "gradient" element when it is shaded, else its one
// "colour". Bands stored with the three as child elements read alike.
// Layouts written before bands could be shaded have no shading type; their
// bands read as solid, as do unknown names. A list: one "item" per band in
// order (binary archives: the count, then the bands).

#include "app/base/instruments/GaugeHelpers.h"

namespace vorn {
class Archive;
}  // namespace vorn

void serializeThreshold(vorn::Archive& archive, vorn::GaugeThreshold& threshold);
// Loading empties the list first; other children than "item" are ignored.
void serializeThresholds(vorn::Archive& archive, vorn::GaugeThresholdList& thresholds);
