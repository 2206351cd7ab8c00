#pragma once
// Delaunay triangulation of scattered samples (Bowyer-Watson over a
// super-triangle) and the scan-line raster that turns its triangles into
// per-cell values. Used by the sparse fill of the table tools and by the
// log-map corrections to fill cells that have no reading of their own.
//
// Coordinates are cell positions (x column, y row). A triangle's vertices
// are indexes into the points (or, while triangulating, into the three
// super-triangle vertices that follow them). Not thread-safe; one user at a
// time.

#include <cstdint>
#include <functional>
#include <vector>

struct FillPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct DelaunayTriangle {
    // Three vertices as point indexes: first, second, third.
    uint32_t v[3] = {0, 0, 0};
    double cx = 0.0;
    double cy = 0.0;
    // The circumradius itself, not its square. Collinear vertices get the
    // largest finite double, so every later point lies inside.
    double radius = 0.0;
    bool removed = false;
};

// g + (h - g) * fy with g = a + (b - a) * fx and h = c + (d - c) * fx.
double bilinearBlend(double a, double b, double c, double d, double fx, double fy);

class DelaunayTriangulation {
public:
    // Receives (x, y, z) of every rasterised cell.
    using CellSink = std::function<void(double x, double y, double z)>;

    void reset();
    void reserve(std::size_t n);
    void addPoint(const FillPoint& point);
    // Rebuilds the triangles from the points: none below three points, the
    // one triangle of exactly three as it stands.
    void triangulate();
    void rasterise(const CellSink& sink) const;

    const std::vector<FillPoint>& points() const { return m_points; }
    const std::vector<DelaunayTriangle>& triangles() const { return m_triangles; }
    double minX() const { return m_minX; }
    double minY() const { return m_minY; }
    double maxX() const { return m_maxX; }
    double maxY() const { return m_maxY; }

    // The triangle over three points (centre and radius as above).
    static DelaunayTriangle makeTriangle(const FillPoint& p0, const FillPoint& p1, const FillPoint& p2,
                                         uint32_t i0, uint32_t i1, uint32_t i2);

private:
    const FillPoint& vertex(uint32_t i) const { return i < m_points.size() ? m_points[i] : m_super[i - m_points.size()]; }
    DelaunayTriangle triangleOf(uint32_t a, uint32_t b, uint32_t c) const;

    std::vector<FillPoint> m_points;
    std::vector<DelaunayTriangle> m_triangles;
    std::vector<uint32_t> m_bad;
    std::vector<uint32_t> m_free;
    std::vector<std::pair<uint32_t, uint32_t>> m_edges;
    FillPoint m_super[3];
    double m_minX = 0.0;
    double m_minY = 0.0;
    double m_maxX = 0.0;
    double m_maxY = 0.0;
};
