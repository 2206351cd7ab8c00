#pragma once
// How a gauge keeps one of its coloured value bands in layouts: "minimum"
// and "maximum", the "shading_type", then the band's "gradient" when it is
// shaded, else its one "colour". Layouts written before bands could be
// shaded have no shading type; their bands read as solid.

namespace vorn {
class Archive;
class GaugeThreshold;
}  // namespace vorn

void serializeThreshold(vorn::Archive& archive, vorn::GaugeThreshold& threshold);
