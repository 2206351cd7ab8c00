/*
 * Stores and loads gauge bands, with the archive deciding the direction, so most statements serve
 * both. A structured archive finds values by name and can accept older layouts; in any other
 * archive the order of the calls is the format, and reading must follow it exactly.
 * serializeThresholds handles the list and calls serializeThreshold for each band.
 */
#include "app/gui/tables/ThresholdArchive.h"

#include "framework/core/Archive.h"

#include <algorithm>

void serializeThreshold(vorn::Archive& archive, vorn::GaugeThreshold& threshold) {
    if (!archive.isStructured()) {
        // Without element names the fields follow each other.
        vorn::Archive::transferValue(archive, threshold.minimum);
        vorn::Archive::transferValue(archive, threshold.maximum);
        // The enumeration goes through an int32_t to give it a fixed width in the stream. On
        // loading, any number other than GradientFill's becomes Solid.
        int32_t shading = threshold.shading;
        vorn::Archive::transferValue(archive, shading);
        threshold.shading =
            shading == vorn::GaugeThreshold::GradientFill ? vorn::GaugeThreshold::GradientFill : vorn::GaugeThreshold::Solid;
        // Only the gradient or the colour is in the stream, so the shading must be settled first;
        // taking the wrong branch would misplace everything read after it.
        if (threshold.shading == vorn::GaugeThreshold::GradientFill)
            threshold.gradient.serialize(archive);
        else
            threshold.colour.serialize(archive);
        return;
    }
    // Written as attributes; layouts of the first gauges with bands hold the
    // same three as child elements, which are read where no attribute is.
    const bool hasMinimum = vorn::archiveDoubleAttribute(archive, L"minimum", threshold.minimum);
    const bool hasMaximum = vorn::archiveDoubleAttribute(archive, L"maximum", threshold.maximum);
    // Filled with the current shading's name beforehand, because this is the text written when
    // saving.
    vorn::String shading = vorn::shadingTypeText(threshold.shading);
    bool hasShading = vorn::archiveStringAttribute(archive, L"shading_type", shading);
    if (archive.isLoading() && !hasMinimum)
        if (vorn::ArchiveElement element{archive, L"minimum"}) vorn::Archive::transferValue(archive, threshold.minimum);
    if (archive.isLoading() && !hasMaximum)
        if (vorn::ArchiveElement element{archive, L"maximum"}) vorn::Archive::transferValue(archive, threshold.maximum);
    if (archive.isLoading()) {
        // The child element is consulted only where the attribute is missing, so an attribute wins
        // if a layout has both.
        if (!hasShading && archive.hasChild(L"shading_type"))
            if (vorn::ArchiveElement element{archive, L"shading_type"}) {
                vorn::Archive::transferValue(archive, shading);
                hasShading = true;
            }
        // With neither form present the shading keeps the value the band came with.
        if (hasShading) {
            bool named = false;
            threshold.shading = vorn::shadingTypeFromText(shading.trimmed(), &named);
            // Layouts of the first shaded bands wrote the number.
            if (!named && shading.trimmed() == vorn::String("1")) threshold.shading = vorn::GaugeThreshold::GradientFill;
        }
    }
    // Uses the shading settled above, so on loading the element looked for matches the type just
    // read.
    if (threshold.shading == vorn::GaugeThreshold::GradientFill) {
        if (vorn::ArchiveElement element{archive, L"gradient"}) threshold.gradient.serialize(archive);
    } else if (vorn::ArchiveElement element{archive, L"colour"}) {
        threshold.colour.serialize(archive);
    }
}

void serializeThresholds(vorn::Archive& archive, vorn::GaugeThresholdList& thresholds) {
    if (archive.isStructured()) {
        if (!archive.isLoading()) {
            for (vorn::GaugeThreshold& threshold : thresholds) {
                vorn::ArchiveElement element(archive, L"item");
                serializeThreshold(archive, threshold);
            }
            return;
        }
        thresholds.clear();
        vorn::ArchiveElementIterator it(archive, vorn::String(L"item"));
        while (it.next()) {
            // The band is added first and then filled in place, so fields the layout lacks keep a
            // new band's defaults.
            thresholds.emplace_back();
            serializeThreshold(archive, thresholds.back());
        }
        return;
    }
    // When saving, this is the number of bands; when loading, it is overwritten by the stored
    // count. A count of zero or less leaves the list empty.
    int32_t count = int32_t(thresholds.size());
    vorn::Archive::transferValue(archive, count);
    if (archive.isLoading()) {
        thresholds.clear();
        // A count read from the stream is not trusted with one allocation.
        for (int32_t i = 0; i < count; ++i) {
            thresholds.emplace_back();
            serializeThreshold(archive, thresholds.back());
        }
        return;
    }
    for (vorn::GaugeThreshold& threshold : thresholds) serializeThreshold(archive, threshold);
}
