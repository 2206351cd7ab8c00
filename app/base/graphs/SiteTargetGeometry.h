#pragma once
// The figure of the site-target view, worked out without a window: four
// nested squares round the centre of the picture, the operating point from
// the two offsets (in breakpoint spacings, -0.5 .. 0.5), and which part of
// the target is filled in which colour.
//
// The centre of the picture is the nearest site; the edges are half a
// spacing away. Square 0 is the innermost (a quarter of the size), square 3
// the whole picture. A point inside square 0 fills it; otherwise the band
// segment between the smallest square holding the point and the next inner
// one is filled on the side of the point (left or right when |u| > |v|,
// else bottom or top), in the on-site colour when both offsets are within
// a quarter spacing.

#include <array>
#include <cstdint>

namespace site_target {

struct Square {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool contains(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
};

enum class Fill { None, Centre, Left, Right, Top, Bottom };

struct Figure {
    int w = 0;  // picture width less one
    int h = 0;
    int cx = 0;
    int cy = 0;
    std::array<Square, 4> squares{};
    double u = 0.0;  // horizontal offset after the orientation
    double v = 0.0;  // vertical offset, positive up
    int px = 0;
    int py = 0;
    Fill fill = Fill::None;
    // The square whose band is filled (its inner edge is the next inner
    // square); 0 for the centre.
    int band = 0;
    bool onSite = false;
};

// Orientation flags: bit 0 swap X and Y, bit 1 invert X, bit 2 invert Y;
// without bit 2 the Y offset is negated, so the default (4) draws a
// positive Y offset upwards.
Figure layout(int width, int height, double xOffset, double yOffset, uint32_t orientation);

// The four corners of the filled shape in drawing order (outer, inner,
// inner, outer; the centre square's four corners); false for no fill.
bool fillPolygon(const Figure& figure, std::array<std::array<double, 2>, 4>& corners);

}  // namespace site_target
