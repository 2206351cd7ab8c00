/*
 * Converts between axis values and ruler pixels, and uses that to place, draw and hit-test markers
 * and to build their tooltips. The visible range covers the plot width to the right of leftMargin.
 * Painting goes through xOf and placeMarkers, while markerUnder goes back from a pixel through
 * valueAt.
 */
#include "logdata/view/RulerScale.h"

#include "framework/core/Translator.h"
#include "framework/services/system/DateTime.h"
#include "logdata/files/TimeValue.h"

#include <algorithm>

namespace yev {

// Both ends count as inside.
bool rangeContains(const RangeVariant& range, const AxisValue& value) {
    if (range.isEmpty() || range.kind() != value.kind()) return false;
    return !(value < range.start()) && !(range.end() < value);
}

int32_t RulerScale::offsetOf(const AxisValue& value) const {
    if (visibleRange.isEmpty() || visibleRange.kind() != value.kind()) return 0;
    // The range spreads over plotWidth() - 1 steps, so its end falls on the last pixel: with 401
    // pixels, a quarter of the way is offset 100.
    return int32_t(visibleRange.invLerp(value) * double(plotWidth() - 1));
}

// Values left of the range or of another kind give -1; values to the right give the first pixel
// after the plot.
int32_t RulerScale::xOf(const AxisValue& value) const {
    if (rangeContains(visibleRange, value)) return offsetOf(value) + leftMargin;
    if (visibleRange.isEmpty() || visibleRange.kind() != value.kind() || value < visibleRange.start()) return -1;
    return plotWidth() + leftMargin;
}

AxisValue RulerScale::valueAt(int32_t x) const {
    if (visibleRange.isEmpty()) return AxisValue(TimeValue(0));
    const int32_t width = plotWidth();
    const double t = width < 2 ? 0.0 : double(x - leftMargin) / double(width - 1);
    return visibleRange.lerp(t);
}

std::pair<int32_t, int32_t> RulerScale::spanOf(const RangeVariant& range) const {
    if (range.isEmpty() || visibleRange.isEmpty() || range.kind() != visibleRange.kind()) return {-1, -1};
    const RangeVariant part = intersect(visibleRange, range);
    // Disjoint ranges meet in a single point outside one of them.
    if (part.isEmpty() || !rangeContains(range, part.start()) || !rangeContains(visibleRange, part.start()))
        return {-1, -1};
    return {xOf(part.start()), xOf(part.end())};
}

// A height of 16 gives a glyph 14 high with its top at 2, and width 4 becomes 5. The odd width
// leaves a middle column for the marker's exact pixel.
MarkerGlyph markerGlyph(int32_t clientHeight) {
    MarkerGlyph g;
    g.height = clientHeight * 14 / 16;
    g.width = clientHeight / 4;
    if (g.width % 2 == 0) g.width += 1;
    g.top = clientHeight - g.height;
    return g;
}

// A box with a point at the bottom. For the height of 16, the shoulders are at y 13 and the tip at
// 16; the added 0.5 puts corners on pixel centres.
std::array<std::pair<double, double>, 5> markerOutline(int32_t x, const MarkerGlyph& g) {
    const int32_t half = g.width / 2;
    const auto at = [](int32_t px, int32_t py) { return std::pair<double, double>(px + 0.5, py + 0.5); };
    return {at(x - half, g.top), at(x + half, g.top), at(x + half, g.top + g.height - half - 1),
            at(x, g.top + g.height), at(x - half, g.top + g.height - half - 1)};
}

std::vector<PlacedMarker> placeMarkers(const std::vector<MarkerEntry>& entries, const RulerScale& scale) {
    std::vector<PlacedMarker> out;
    if (scale.clientWidth < 0) return out;
    // One slot more than the width, since x may equal clientWidth.
    std::vector<bool> used(std::size_t(scale.clientWidth) + 1, false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!rangeContains(scale.visibleRange, entries[i].position)) continue;
        const int32_t x = scale.xOf(entries[i].position);
        // The first entry on a pixel takes it and later ones there are skipped, so entry order
        // decides what shows.
        if (x < 0 || x > scale.clientWidth || used[std::size_t(x)]) continue;
        used[std::size_t(x)] = true;
        out.push_back(PlacedMarker{i, x});
    }
    return out;
}

int32_t markerUnder(const std::vector<MarkerEntry>& entries, const RulerScale& scale, int32_t x, int32_t glyphWidth) {
    if (scale.visibleRange.isEmpty() || entries.empty()) return -1;
    // Tests the span a glyph centred on x would cover: for width 5 and x 100, pixels 98 to 102.
    const int32_t left = x - glyphWidth / 2;
    const RangeVariant box(scale.valueAt(left), scale.valueAt(left + glyphWidth - 1));
    // Runs backwards, so the highest index wins where several markers lie in the box.
    for (std::size_t i = entries.size(); i-- > 0;)
        if (rangeContains(box, entries[i].position)) return int32_t(i);
    return -1;
}

// Kinds 8 to 254 have no name and give an empty string.
vorn::String markerKindName(uint8_t kind) {
    static const char* const kNames[] = {"Power",   "Hand",          "Record",  "Custom",
                                         "Looped",  "Overrun",       "Overrun Reset", "Underrun"};
    if (kind < 8) return vorn::tr(kNames[kind]);
    if (kind == 255) return vorn::tr("Beacon");
    return vorn::String();
}

vorn::String markerToolTip(const LogDataMarker& marker) {
    vorn::String text = markerKindName(marker.kind);
    text += L"\n";
    text += timeText(marker.time, -1);
    if (!marker.name.empty()) text += L" - " + marker.name;
    // A stamp with only a time of day still shows, without a date.
    if (marker.date.dayNumber() != 0 || marker.date.timeOfDayNs() != 0) {
        vorn::String stamp;
        vorn::formatDateTime(marker.date, stamp, marker.date.dayNumber() != 0 ? "dd/MM/yy hh:mm:ss.f" : "hh:mm:ss.f");
        text += L"\n" + stamp;
    }
    // Together with the break added below, this leaves a blank line before the note.
    text += L"\n";
    if (!marker.note.empty()) text += L"\n" + marker.note;
    return text;
}

}  // namespace yev
