#include "logdata/view/LogTraceInfo.h"

#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "logdata/config/ChannelSettings.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Layers.h"
#include "logdata/config/Palette.h"

#include <cmath>
#include <utility>

namespace yev {

namespace {

// One key as an element holding its value. On load a value that is absent,
// does not read or is refused by the check leaves the field as it was, so a
// damaged layout keeps the defaults of the keys it spoils.
template <class T, class Check>
void key(vorn::Archive& archive, const wchar_t* name, T& field, Check check) {
    vorn::ArchiveElement element(archive, name);
    if (!element) return;
    if (!archive.isLoading()) {
        archive.writeValue(field);
        return;
    }
    T value = field;
    try {
        archive.readValue(value);
    } catch (const vorn::Exception&) {
        return;
    }
    if (check(value)) field = std::move(value);
}

template <class T>
void key(vorn::Archive& archive, const wchar_t* name, T& field) {
    key(archive, name, field, [](const T&) { return true; });
}

bool finite(double v) { return std::isfinite(v); }

}  // namespace

void LogTraceInfoConfig::updateRange(ChannelsModel* model) {
    if (model) {
        const ChannelSettings& s = model->settings(channel);
        // The limits pass fills these; before it the last values stay.
        if (s.limitMinimum.set) channelMinimum = s.limitMinimum.value;
        if (s.limitMaximum.set) channelMaximum = s.limitMaximum.value;
    }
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
    if (settings) globalColour = settings->colour;
    globalColourApplies = applies;
}

uint32_t LogTraceInfoConfig::layerColour(const Palette& palette, Layers* layers, uint32_t traceIndex,
                                         uint32_t layerIndex) const {
    const vorn::SmartColour* fixed = globalColourApplies ? &globalColour : colourOverride ? &userColour : nullptr;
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
    key(archive, L"channel", channel);
    key(archive, L"minimum", minimum, finite);
    key(archive, L"maximum", maximum, finite);
    key(archive, L"draw_alarms", drawAlarms);
    key(archive, L"draw_alarm_bounds", drawAlarmBounds);
    key(archive, L"auto_minmax", autoMinMax);
    key(archive, L"user_minimum", userMinimum, finite);
    key(archive, L"user_maximum", userMaximum, finite);
    key(archive, L"percent_mul", percentMul, finite);
    key(archive, L"percent_offset", percentOffset, finite);
    key(archive, L"colour_override", colourOverride);
    {
        vorn::ArchiveElement element(archive, L"user_colour");
        if (element) {
            if (!archive.isLoading()) {
                userColour.serialize(archive);
            } else {
                // A colour that does not read leaves the one there was.
                vorn::SmartColour read(userColour);
                try {
                    if (read.serialize(archive)) userColour = read;
                } catch (const vorn::Exception&) {
                }
            }
        }
    }
    key(archive, L"draw_axis", drawAxis);
    key(archive, L"draw_hlines", drawHLines);
    key(archive, L"axis_column", axisColumn, [](int32_t v) { return v >= -1; });
}

double valueToPixel(double value, double low, double high, double height) {
    if (std::isnan(value)) return value;
    const double span = high - low;
    if (span == 0.0 || !std::isfinite(span)) return value > low ? 0.0 : height;
    return height - height / span * (value - low);
}

}  // namespace yev
