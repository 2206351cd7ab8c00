/*
 * Works out in whole pixels where the operating point falls among the nested squares, and then
 * which polygon to fill. The layout step settles orientation, squares, point and fill side in that
 * order; the polygon step reads only the finished figure, so it must be given one that layout
 * produced.
 */
#include "app/base/graphs/SiteTargetGeometry.h"

#include <cmath>

namespace site_target {

Figure layout(int width, int height, double xOffset, double yOffset, uint32_t orientation) {
    Figure f;
    f.w = width - 1;
    f.h = height - 1;
    double u = xOffset;
    double v = yOffset;
    if (orientation & 1u) {
        u = yOffset;
        v = xOffset;
    }
    // The swap is already done, so the two sign flags act on the picture's axes and not on the
    // input offsets.
    if (orientation & 2u) u = -u;
    if (!(orientation & 4u)) v = -v;
    f.u = u;
    f.v = v;
    f.cx = f.w / 2;
    f.cy = f.h / 2;
    // For a width of 101, w is 100 and cx is 50, and the squares span columns 38 to 63, 25 to 75,
    // 13 to 88 and 0 to 100.
    for (int k = 1; k <= 4; ++k) {
        Square& s = f.squares[std::size_t(k - 1)];
        const int sw = int(f.w * k * 0.25);
        const int sh = int(f.h * k * 0.25);
        s.left = int(f.cx - sw / 2);
        s.top = int(f.cy - sh / 2);
        s.width = sw + 1;
        s.height = sh + 1;
    }
    f.px = int(f.w * u + f.cx);
    // Rows grow downwards, hence the subtraction: with h at 100, a v of 0.3 gives row 20.
    f.py = int(f.h - (f.h * v + f.cy));
    f.onSite = !(std::fabs(u) > 0.25 || std::fabs(v) > 0.25);
    if (f.squares[0].contains(f.px, f.py)) {
        f.fill = Fill::Centre;
        f.band = 0;
        // Set regardless of the offsets, because pixel rounding can put a larger offset in here:
        // in a picture of 1 by 1 pixels every finite offset lands in the centre.
        f.onSite = true;
        return f;
    }
    // Searching outwards finds the smallest square first. At width 101 and v of 0, a u of 0.3
    // gives column 80, outside square 1 but inside square 2, so band 2 is filled on the right.
    for (int k = 1; k <= 3; ++k) {
        if (!f.squares[std::size_t(k)].contains(f.px, f.py)) continue;
        f.band = k;
        if (std::fabs(u) > std::fabs(v))
            f.fill = u < 0 ? Fill::Left : Fill::Right;
        else
            f.fill = v < 0 ? Fill::Bottom : Fill::Top;
        return f;
    }
    // Reached when the point lies outside the whole picture, such as a u of 0.6.
    f.fill = Fill::None;
    return f;
}

bool fillPolygon(const Figure& f, std::array<std::array<double, 2>, 4>& c) {
    if (f.fill == Fill::None) return false;
    auto corners = [](const Square& s, double& l, double& t, double& r, double& b) {
        l = s.left;
        t = s.top;
        r = s.left + s.width - 1;
        b = s.top + s.height - 1;
    };
    double ol, ot, orr, ob;
    if (f.fill == Fill::Centre) {
        corners(f.squares[0], ol, ot, orr, ob);
        // Through the pixel centres, as the outlines run.
        c = {{{ol + 0.5, ot + 0.5}, {orr + 0.5, ot + 0.5}, {orr + 0.5, ob + 0.5}, {ol + 0.5, ob + 0.5}}};
        return true;
    }
    double il, it, ir, ib;
    corners(f.squares[std::size_t(f.band)], ol, ot, orr, ob);
    // A side fill implies a band of at least 1, so the next inner square exists.
    corners(f.squares[std::size_t(f.band - 1)], il, it, ir, ib);
    switch (f.fill) {
    case Fill::Left: c = {{{ol, ot}, {il, it}, {il, ib}, {ol, ob}}}; break;
    case Fill::Right: c = {{{orr, ot}, {ir, it}, {ir, ib}, {orr, ob}}}; break;
    case Fill::Top: c = {{{ol, ot}, {il, it}, {ir, it}, {orr, ot}}}; break;
    case Fill::Bottom: c = {{{ol, ob}, {il, ib}, {ir, ib}, {orr, ob}}}; break;
    default: return false;
    }
    return true;
}

}  // namespace site_target
