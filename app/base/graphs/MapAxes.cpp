/*
 * Works out where the text of the 3D graph's axes goes, from window coordinates alone. The
 * direction from mapLabelDirection feeds placeMapLabel, which must have set each tick's label
 * position before thinMapLabels tests the rectangles. The occupied list is extended in place, so
 * axes laid out earlier win over later ones that share it.
 */
#include "app/base/graphs/MapAxes.h"

#include "framework/core/Translator.h"

#include <cmath>
#include <cstdio>

bool MapRect::meets(const MapRect& o) const {
    // Strict comparisons: rectangles that only share an edge, such as x 0 to 10 and 10 to 20, do
    // not meet.
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
}

std::array<float, 2> mapLabelDirection(const std::array<float, 3>& s, const std::array<float, 3>& e,
                                       const std::array<float, 3>& f) {
    const float dx = e[0] - s[0], dy = e[1] - s[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    // The sine of the line's angle to the horizontal: 0.866 is 60 degrees, 0.5 is 30. A line
    // without length gives 0 and so the downward direction.
    const float a = length > 0.0f ? std::fabs(dy) / length : std::fabs(dy);
    const bool away = f[0] > s[0];
    if (a > 0.8660254f) return away ? std::array<float, 2>{-1.0f, 0.0f} : std::array<float, 2>{1.0f, 0.0f};
    if (a < 0.5f) return {0.0f, 1.0f};
    return away ? std::array<float, 2>{-0.70710677f, 0.70710677f} : std::array<float, 2>{0.70710677f, 0.70710677f};
}

void placeMapLabel(MapTick& tick, const std::array<float, 2>& d, int dpiPercent) {
    const int gap = 15 * dpiPercent / 100;
    int x = int(tick.x + d[0] * float(gap));
    // Shifts left by a share of the width: none for d[0] = 1, half for 0, all of it for -1.
    x = int(double(x) - std::acos(double(d[0])) / M_PI * tick.labelWidth);
    int y = int(tick.y + d[1] * float(gap));
    y = int(double(y) + (std::asin(double(d[1])) / M_PI - 0.5) * tick.labelHeight);
    tick.labelX = x;
    tick.labelY = y;
}

namespace {

bool fits(const MapRect& r, const std::vector<MapRect>& occupied) {
    for (const MapRect& o : occupied)
        if (r.meets(o)) return false;
    return true;
}

void place(MapTick& tick, const vorn::ColourRgba& colour, std::vector<MapTextItem>& texts) {
    texts.push_back(MapTextItem{tick.label, tick.labelX, tick.labelY, colour});
}

// The next stride after e.
int finerStride(int e) {
    // f becomes the smallest divisor of e, or e itself for a prime: 12 gives stride 6 and 7 gives
    // 1. A divisor above 10 gives stride 10, so 13 goes to 10.
    int f = e;
    for (int d = 2; d <= e / 2; ++d)
        if (e % d == 0) {
            f = d;
            break;
        }
    return f <= 10 ? e / f : 10;
}

}  // namespace

void thinMapLabels(std::vector<MapTick>& ticks, const vorn::ColourRgba& colour, std::vector<MapRect>& occupied,
                   std::vector<MapTextItem>& texts) {
    const int n = int(ticks.size());
    if (n == 0) return;
    if (fits(ticks[0].labelRect(), occupied)) {
        occupied.push_back(ticks[0].labelRect());
        place(ticks[0], colour, texts);
    }
    ticks[0].labelled = true;
    if (n <= 2) return;
    int e = n - 1;
    while (e > 1) {
        e = finerStride(e);
        // The whole stride is tested before any of it is drawn. Rectangles join occupied at once,
        // so labels of one stride are tested against each other too.
        for (int i = 0; i < n; i += e) {
            if (ticks[std::size_t(i)].labelled) continue;
            const MapRect r = ticks[std::size_t(i)].labelRect();
            if (!fits(r, occupied)) return;
            occupied.push_back(r);
        }
        for (int i = 0; i < n; i += e) {
            MapTick& t = ticks[std::size_t(i)];
            if (t.labelled) continue;
            place(t, colour, texts);
            t.labelled = true;
        }
    }
}

int mapTickMarkLength(bool labelled, int dpiPercent) { return (labelled ? 8 : 3) * dpiPercent / 100; }

vorn::String percentChangeText(double fraction) {
    const double percent = fraction * 100.0;
    char number[64];
    std::snprintf(number, sizeof number, "%.2f%%", percent);
    vorn::String text = vorn::tr("Percent Change: ");
    if (percent > 0.0) text += L"+";
    text += vorn::String(number);
    return text;
}
