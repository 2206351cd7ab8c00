#pragma once
// The small closed shape an XY plot draws at each of its points. Built once
// from the plot's marker settings, then moved to each point by setting its
// centre; it hands its vertices to the anti-aliased rasterizer as a vertex
// source (the rewind/vertex protocol and command codes of AGG paths).

#include <cstdint>
#include <vector>

namespace yev {

class PointMarkerShape {
public:
    // Path commands as the rasterizer reads them.
    static constexpr unsigned kStop = 0;
    static constexpr unsigned kMoveTo = 1;
    static constexpr unsigned kLineTo = 2;
    // End of polygon, closed, counter-clockwise.
    static constexpr unsigned kEndPolyClosedCcw = 0x0F | 0x40 | 0x10;

    enum Kind : int32_t { Circle = 0, Diamond = 1, Square = 2 };

    struct Point {
        double x = 0.0;
        double y = 0.0;
    };

    // Unknown kinds give a circle of size 1 so a bad setting still marks the point.
    void make(int32_t kind, double size, int32_t tag);
    void makeEllipse(double rx, double ry, int32_t count);

    void rewind(unsigned pathId = 0);
    unsigned vertex(double* x, double* y);

    void setCentre(double x, double y) {
        centreX_ = x;
        centreY_ = y;
    }
    double centreX() const { return centreX_; }
    double centreY() const { return centreY_; }
    int32_t tag() const { return tag_; }
    const std::vector<Point>& vertices() const { return vertices_; }

private:
    std::vector<Point> vertices_;
    double centreX_ = 0.0;
    double centreY_ = 0.0;
    int32_t readPos_ = 0;
    int32_t tag_ = 0;
};

}  // namespace yev
