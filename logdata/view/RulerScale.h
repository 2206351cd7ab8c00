#pragma once
// The horizontal mapping the ruler and the segment strip share: the view's
// visible range (time or distance) across the pixel columns between the
// margins, and the ruler's markers (glyph size, which glyph each column
// shows, the marker under the pointer and its tooltip). No window code.

#include "framework/core/String.h"
#include "logdata/config/RangeVariant.h"
#include "logdata/files/LogValueTypes.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace yev {

// Both ends included; false for an empty range or a value of the other kind.
bool rangeContains(const RangeVariant& range, const AxisValue& value);

struct RulerScale {
    RangeVariant visibleRange;
    int32_t leftMargin = 0;
    int32_t rightMargin = 0;
    int32_t clientWidth = 0;

    int32_t plotWidth() const { return clientWidth - leftMargin - rightMargin; }
    // 0 for an empty range or a value of the other kind.
    int32_t offsetOf(const AxisValue& value) const;
    // -1 before the range (or with no range), plotWidth + leftMargin after it.
    int32_t xOf(const AxisValue& value) const;
    // The range's start on a plot narrower than 2 pixels; a zero time
    // without a range.
    AxisValue valueAt(int32_t x) const;
    // The window columns of the part of range that is visible; (-1, -1) when
    // none is.
    std::pair<int32_t, int32_t> spanOf(const RangeVariant& range) const;
};

struct MarkerEntry {
    int32_t index = 0;  // in the view's marker list
    AxisValue position;
    uint32_t colour = 0;  // red in the low byte; alpha is replaced when drawn
};

// Sized from the client height: 40 gives 11 x 35, the width always odd.
struct MarkerGlyph {
    int32_t width = 0;
    int32_t height = 0;
    int32_t top = 0;
};
MarkerGlyph markerGlyph(int32_t clientHeight);
// The pentagon of a glyph centred on column x, each vertex shifted by half
// a pixel.
std::array<std::pair<double, double>, 5> markerOutline(int32_t x, const MarkerGlyph& glyph);

// Alpha the glyphs are filled with.
inline constexpr uint8_t kMarkerAlpha = 144;

struct PlacedMarker {
    std::size_t entry = 0;
    int32_t x = 0;
};
// The glyphs to draw, in entry order: entries in the visible range mapped
// inside [0, clientWidth], the first entry of a column winning.
std::vector<PlacedMarker> placeMarkers(const std::vector<MarkerEntry>& entries, const RulerScale& scale);
// The entry whose glyph box covers column x, searched from the last entry;
// -1 for none.
int32_t markerUnder(const std::vector<MarkerEntry>& entries, const RulerScale& scale, int32_t x, int32_t glyphWidth);

// "Power", "Hand", "Record", "Custom", "Looped", "Overrun", "Overrun Reset",
// "Underrun" for kinds 0 to 7, "Beacon" for 255, else empty.
vorn::String markerKindName(uint8_t kind);
// Kind name, time, name, wall-clock stamp and notes, one per line.
vorn::String markerToolTip(const LogDataMarker& marker);

}  // namespace yev
