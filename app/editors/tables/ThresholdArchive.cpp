/*
 * Loads and saves a gauge threshold with the same code: the limits come first, then the shading,
 * which decides whether a gradient or a colour element follows.
 */
#include "app/editors/tables/ThresholdArchive.h"

#include "app/views/instruments/base/GaugeHelpers.h"
#include "framework/core/Archive.h"

void serializeThreshold(vorn::Archive& archive, vorn::GaugeThreshold& threshold) {
    if (vorn::ArchiveElement element{archive, L"minimum"}) vorn::Archive::transferValue(archive, threshold.minimum);
    if (vorn::ArchiveElement element{archive, L"maximum"}) vorn::Archive::transferValue(archive, threshold.maximum);
    // Saving always writes the element. When loading an archive without it, the threshold keeps
    // the shading it came with.
    if (!archive.isLoading() || archive.hasChild(L"shading_type")) {
        int32_t shading = threshold.shading;
        if (vorn::ArchiveElement element{archive, L"shading_type"}) vorn::Archive::transferValue(archive, shading);
        // Any number other than GradientFill becomes Solid, so an unknown value cannot reach the
        // enum.
        threshold.shading = shading == vorn::GaugeThreshold::GradientFill ? vorn::GaugeThreshold::GradientFill
                                                                         : vorn::GaugeThreshold::Solid;
    }
    // The shading must be settled before this point. Only the matching fill is transferred; on
    // loading, the other one keeps its value.
    if (threshold.shading == vorn::GaugeThreshold::GradientFill) {
        if (vorn::ArchiveElement element{archive, L"gradient"}) threshold.gradient.serialize(archive);
    } else if (vorn::ArchiveElement element{archive, L"colour"}) {
        threshold.colour.serialize(archive);
    }
}
