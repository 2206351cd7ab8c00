/*
 * Builds a marker outline around the origin and plays it back as path commands. make or
 * makeEllipse fills the vertices once; for each point the caller sets the centre, rewinds and
 * calls vertex until kStop. The centre is added only on reading, so moving the marker needs no
 * rebuild.
 */
#include "logdata/view/PointMarkerShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace yev {

namespace {
constexpr int32_t kMaxCircleVertices = 4096;
}  // namespace

void PointMarkerShape::make(int32_t kind, double size, int32_t tag) {
    tag_ = tag;
    vertices_.clear();
    readPos_ = 0;
    const double r = size / 2.0;
    switch (kind) {
    case Circle: {
        // A NaN or huge size from a settings file must not become an
        // undefined conversion or an enormous vertex array.
        int32_t n = 6;
        // One vertex per unit of size, so 10.7 gives 10; sizes up to 6 and non-finite ones keep 6.
        if (std::isfinite(size) && size > 6.0)
            n = size >= kMaxCircleVertices ? kMaxCircleVertices : static_cast<int32_t>(size);
        makeEllipse(r, r, n);
        break;
    }
    case Diamond:
        // Listed in the same turning direction as makeEllipse, matching the counter-clockwise end
        // command.
        vertices_ = {{r, 0.0}, {0.0, r}, {-r, 0.0}, {0.0, -r}};
        break;
    case Square:
        vertices_ = {{r, r}, {-r, r}, {-r, -r}, {r, -r}};
        break;
    default:
        makeEllipse(0.5, 0.5, 6);
        break;
    }
}

void PointMarkerShape::makeEllipse(double rx, double ry, int32_t count) {
    vertices_.clear();
    readPos_ = 0;
    if (count <= 0) return;
    vertices_.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // The last vertex stops short of the first; the closing command joins them.
        const double a = static_cast<double>(i) / count * 2.0 * std::numbers::pi;
        vertices_.push_back({std::cos(a) * rx, std::sin(a) * ry});
    }
}

void PointMarkerShape::rewind(unsigned) { readPos_ = 0; }

unsigned PointMarkerShape::vertex(double* x, double* y) {
    const auto count = static_cast<int32_t>(vertices_.size());
    if (readPos_ < count) {
        const Point& p = vertices_[static_cast<size_t>(readPos_)];
        *x = centreX_ + p.x;
        *y = centreY_ + p.y;
        return readPos_++ == 0 ? kMoveTo : kLineTo;
    }
    if (readPos_ == count) {
        // Steps past the count so that the next call returns kStop.
        ++readPos_;
        return kEndPolyClosedCcw;
    }
    return kStop;
}

}  // namespace yev
