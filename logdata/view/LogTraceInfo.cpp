/*
 * Works out how a trace is scaled, coloured and stored, and which pixel row a value falls on.
 * updateRange and resolveGlobalColour copy the channels model's answers into the record. The
 * colour getters read only that copy of the channel's colour, so resolveGlobalColour has to run
 * again once the channel's colour settings change.
 */
#include "logdata/view/LogTraceInfo.h"

#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "logdata/config/ChannelSettings.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Layers.h"
#include "logdata/config/Palette.h"
#include "logdata/view/ArchiveKey.h"

#include <cmath>
#include <utility>

namespace yev {

namespace {

bool finite(double v) { return std::isfinite(v); }

}  // namespace

void LogTraceInfoConfig::updateRange(ChannelsModel* model) {
    if (model) {
        const ChannelSettings& s = model->settings(channel);
        // The limits pass fills these; before it the last values stay.
        if (s.limitMinimum.set) channelMinimum = s.limitMinimum.value;
        if (s.limitMaximum.set) channelMaximum = s.limitMaximum.value;
    }
    // Limits of 5 and 2 become 2 and 5. Only the channel's pair is ordered; a reversed user pair
    // passes through below unchanged.
    if (channelMinimum > channelMaximum) std::swap(channelMinimum, channelMaximum);
    if (autoMinMax) {
        minimum = channelMinimum;
        maximum = channelMaximum;
    } else {
        minimum = userMinimum;
        maximum = userMaximum;
    }
}

void LogTraceInfoConfig::resolveGlobalColour(ChannelsModel& model) {
    const auto [settings, applies] = model.colourChoice(channel);
    // Without settings the colour resolved earlier stays, while the flag below is replaced either
    // way.
    if (settings) globalColour = settings->colour;
    globalColourApplies = applies;
}

uint32_t LogTraceInfoConfig::layerColour(const Palette& palette, Layers* layers, uint32_t traceIndex,
                                         uint32_t layerIndex) const {
    const vorn::SmartColour* fixed = globalColourApplies ? &globalColour : colourOverride ? &userColour : nullptr;
    // The base layer shows the fixed colour unaltered. On other layers the layer style derives a
    // shade from it, and without a current layer set they take the palette's colour even when a
    // fixed one exists.
    if (fixed && layerIndex == 0) return packedColour(*fixed);
    if (layers && layers->currentSet()) {
        const LayerStyle& style = layers->style(layerIndex);
        if (fixed) return style.traceColour(packedColour(*fixed), traceIndex, layerIndex, palette);
        return style.colourFor(traceIndex, layerIndex, palette);
    }
    return palette.colourValue(traceIndex, layerIndex);
}

vorn::SmartColour LogTraceInfoConfig::mainColour(const Palette& palette, Layers* layers, uint32_t traceIndex) const {
    if (globalColourApplies) return globalColour;
    if (colourOverride) return userColour;
    if (layers && layers->currentSet()) return layers->style(0).smartColour(traceIndex, palette);
    return palette.colour(traceIndex, 0);
}

void LogTraceInfoConfig::serializeTrace(vorn::Archive& archive) {
    archiveKey(archive, L"channel", channel);
    archiveKey(archive, L"minimum", minimum, finite);
    archiveKey(archive, L"maximum", maximum, finite);
    archiveKey(archive, L"draw_alarms", drawAlarms);
    archiveKey(archive, L"draw_alarm_bounds", drawAlarmBounds);
    archiveKey(archive, L"auto_minmax", autoMinMax);
    archiveKey(archive, L"user_minimum", userMinimum, finite);
    archiveKey(archive, L"user_maximum", userMaximum, finite);
    archiveKey(archive, L"percent_mul", percentMul, finite);
    archiveKey(archive, L"percent_offset", percentOffset, finite);
    archiveKey(archive, L"colour_override", colourOverride);
    {
        vorn::ArchiveElement element(archive, L"user_colour");
        if (element) {
            if (!archive.isLoading()) {
                userColour.serialize(archive);
            } else {
                // A colour that does not read leaves the one there was.
                vorn::SmartColour read(userColour);
                // The colour is read into a copy, so a read that fails halfway cannot leave
                // userColour partly changed.
                try {
                    if (read.serialize(archive)) userColour = read;
                } catch (const vorn::Exception&) {
                }
            }
        }
    }
    archiveKey(archive, L"draw_axis", drawAxis);
    archiveKey(archive, L"draw_hlines", drawHLines);
    archiveKey(archive, L"axis_column", axisColumn, [](int32_t v) { return v >= -1; });
}

double valueToPixel(double value, double low, double high, double height) {
    if (std::isnan(value)) return value;
    const double span = high - low;
    if (span == 0.0 || !std::isfinite(span)) return value > low ? 0.0 : height;
    // With height 100 and a range of 0 to 10, the value 2.5 lands on 100 - 10 * 2.5 = 75. Nothing
    // is clamped: 12 gives -20, above the top edge. A reversed range has a negative span and turns
    // the scale upside down.
    return height - height / span * (value - low);
}

}  // namespace yev
