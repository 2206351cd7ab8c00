/*
 * Builds triangles over scattered points one point at a time and then walks them row by row to
 * hand interpolated values to a sink. Points are collected first, and their bounding box sizes the
 * enclosing triangle that triangulate starts from; rasterise reads the triangles left by the last
 * triangulate. Triangles refer to points by index, so the order of adding fixes the indexes. While
 * points are inserted, triangles are marked removed and their slots reused; only at the end is the
 * list compacted.
 */
#include "app/base/tables/DelaunayTriangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Blends along x on both sides, then along y. With 0, 10, 20, 30, fx 0.25 and fy 0.5, g is 2.5, h
// is 22.5 and the result 12.5. Fractions outside 0 to 1 are not clamped and extrapolate.
double bilinearBlend(double a, double b, double c, double d, double fx, double fy) {
    const double g = a + (b - a) * fx;
    const double h = c + (d - c) * fx;
    return g + (h - g) * fy;
}

DelaunayTriangle DelaunayTriangulation::makeTriangle(const FillPoint& p0, const FillPoint& p1, const FillPoint& p2,
                                                     uint32_t i0, uint32_t i1, uint32_t i2) {
    DelaunayTriangle t;
    t.v[0] = i0;
    t.v[1] = i1;
    t.v[2] = i2;
    // Twice the signed area, which is zero for collinear or coincident points; returning early
    // then avoids dividing by zero below.
    const double cross = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    if (cross == 0.0) {
        t.cx = 0.0;
        t.cy = 0.0;
        t.radius = std::numeric_limits<double>::max();
        return t;
    }
    const double d = 2.0 * cross;
    const double s0 = p0.x * p0.x + p0.y * p0.y;
    const double s1 = p1.x * p1.x + p1.y * p1.y;
    const double s2 = p2.x * p2.x + p2.y * p2.y;
    // For (0,0), (4,0), (0,4) the cross product is 16 and d is 32; s1 and s2 are 16, so the centre
    // is (64 / 32, 64 / 32) = (2,2) and the radius about 2.83.
    t.cx = (s0 * (p1.y - p2.y) + s1 * (p2.y - p0.y) + s2 * (p0.y - p1.y)) / d;
    t.cy = (s0 * (p2.x - p1.x) + s1 * (p0.x - p2.x) + s2 * (p1.x - p0.x)) / d;
    t.radius = std::hypot(p0.x - t.cx, p0.y - t.cy);
    return t;
}

DelaunayTriangle DelaunayTriangulation::triangleOf(uint32_t a, uint32_t b, uint32_t c) const {
    return makeTriangle(vertex(a), vertex(b), vertex(c), a, b, c);
}

// The bounds keep their old values here; the next addPoint finds no points and starts them afresh.
void DelaunayTriangulation::reset() {
    m_points.clear();
    m_triangles.clear();
    m_bad.clear();
}

void DelaunayTriangulation::reserve(std::size_t n) {
    m_points.reserve(n);
    m_triangles.reserve(n);
}

// Triangles already built are left as they are, so a new point takes part only after triangulate
// runs again.
void DelaunayTriangulation::addPoint(const FillPoint& p) {
    if (m_points.empty()) {
        m_minX = m_maxX = p.x;
        m_minY = m_maxY = p.y;
    } else {
        m_minX = std::min(m_minX, p.x);
        m_maxX = std::max(m_maxX, p.x);
        m_minY = std::min(m_minY, p.y);
        m_maxY = std::max(m_maxY, p.y);
    }
    m_points.push_back(p);
}

void DelaunayTriangulation::triangulate() {
    m_triangles.clear();
    m_free.clear();
    const auto n = uint32_t(m_points.size());
    if (n < 3) return;
    if (n == 3) {
        m_triangles.push_back(triangleOf(0, 1, 2));
        return;
    }
    const double mx = (m_minX + m_maxX) / 2.0;
    const double my = (m_minY + m_maxY) / 2.0;
    const double dmax = std::max(m_maxX - m_minX, m_maxY - m_minY);
    // The enclosing triangle is made huge so that its corners hardly affect the circles near the
    // data. For bounds 0 to 10 on both axes the corners are (-9999995,-5), (5,10000005) and
    // (10000005,-5).
    const double big = dmax * 1000000.0;
    m_super[0] = FillPoint{mx - big, my - dmax, 0.0};
    m_super[1] = FillPoint{mx, my + big, 0.0};
    m_super[2] = FillPoint{mx + big, my - dmax, 0.0};
    // Indexes n to n + 2 resolve through vertex() to m_super, so the corners must be set before
    // this call.
    m_triangles.push_back(triangleOf(n, n + 1, n + 2));

    // Neighbouring triangles may list a common edge in opposite directions, so both orders count
    // as equal.
    auto sameEdge = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return (a == c && b == d) || (a == d && b == c);
    };
    for (uint32_t i = 0; i < n; ++i) {
        const FillPoint& p = m_points[i];
        m_bad.clear();
        for (uint32_t t = 0; t < m_triangles.size(); ++t) {
            const DelaunayTriangle& tri = m_triangles[t];
            if (tri.removed) continue;
            const double dx = p.x - tri.cx;
            const double dy = p.y - tri.cy;
            // Strict: a point on the circle lies outside.
            if (tri.radius * tri.radius > dx * dx + dy * dy) m_bad.push_back(t);
        }
        // Collects the outline of the hole that the bad triangles leave. For (0,1,2) and (2,1,3)
        // the edge 1-2 is shared and dropped; the other four edges each form a new triangle with
        // the point, two in freed slots and two appended.
        m_edges.clear();
        for (uint32_t b : m_bad) {
            const DelaunayTriangle& tri = m_triangles[b];
            for (int e = 0; e < 3; ++e) {
                const uint32_t ea = tri.v[e];
                const uint32_t eb = tri.v[(e + 1) % 3];
                bool shared = false;
                for (uint32_t o : m_bad) {
                    if (o == b) continue;
                    const DelaunayTriangle& other = m_triangles[o];
                    for (int f = 0; f < 3 && !shared; ++f)
                        shared = sameEdge(ea, eb, other.v[f], other.v[(f + 1) % 3]);
                    if (shared) break;
                }
                if (!shared) m_edges.emplace_back(ea, eb);
            }
        }
        // Slots are released only after the outline is complete, because the edge search still
        // reads the bad triangles.
        for (uint32_t b : m_bad) {
            m_triangles[b].removed = true;
            m_free.push_back(b);
        }
        for (const auto& [a, b] : m_edges) {
            DelaunayTriangle tri = triangleOf(a, b, i);
            if (!m_free.empty()) {
                m_triangles[m_free.back()] = tri;
                m_free.pop_back();
            } else {
                m_triangles.push_back(tri);
            }
        }
    }
    // Triangles that touch a corner of the enclosing triangle are not part of the result;
    // afterwards every index left is below n.
    for (DelaunayTriangle& tri : m_triangles)
        if (tri.v[0] >= n || tri.v[1] >= n || tri.v[2] >= n) tri.removed = true;
    // Compacting moves the triangles, so stored slot numbers no longer fit.
    m_free.clear();
    m_triangles.erase(std::remove_if(m_triangles.begin(), m_triangles.end(),
                                     [](const DelaunayTriangle& t) { return t.removed; }),
                      m_triangles.end());
}

// Cells along an edge common to two triangles are reported by both, so the sink must accept
// repeats; the triangle later in the list reports last.
void DelaunayTriangulation::rasterise(const CellSink& sink) const {
    std::vector<FillPoint> hits;
    hits.reserve(6);
    for (const DelaunayTriangle& tri : m_triangles) {
        FillPoint v[3] = {vertex(tri.v[0]), vertex(tri.v[1]), vertex(tri.v[2])};
        const double ymin = std::min({v[0].y, v[1].y, v[2].y});
        const double ymax = std::max({v[0].y, v[1].y, v[2].y});
        for (FillPoint& p : v) {
            p.x = std::floor(p.x);
            p.y = std::floor(p.y);
        }
        const auto first = static_cast<long long>(std::trunc(ymin));
        const auto last = static_cast<long long>(std::trunc(ymax));
        for (long long row = first; row <= last; ++row) {
            const double s = double(row);
            hits.clear();
            for (int e = 0; e < 3; ++e) {
                const FillPoint& a = v[e];
                const FillPoint& b = v[(e + 1) % 3];
                // A horizontal edge would divide by zero below, so it supplies both ends on its
                // own row and nothing elsewhere.
                if (a.y == b.y) {
                    if (a.y == s) {
                        hits.push_back(a);
                        hits.push_back(b);
                    }
                    continue;
                }
                // Corners (0,0,0), (4,0,8), (0,4,4) on row 2 are hit at x 2 with z 6 and at x 0
                // with z 2, so cells 0, 1 and 2 receive 2, 4 and 6.
                const double t = (s - a.y) / (b.y - a.y);
                if (t < 0.0 || t > 1.0) continue;
                hits.push_back(FillPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
            }
            if (hits.empty()) continue;
            std::stable_sort(hits.begin(), hits.end(), [](const FillPoint& l, const FillPoint& r) { return l.x < r.x; });
            const FillPoint& L = hits.front();
            const FillPoint& R = hits.back();
            if (R.x == L.x) {
                sink(L.x, L.y, L.z);
                continue;
            }
            const double lo = std::min(L.z, R.z);
            const double hi = std::max(L.z, R.z);
            const auto k0 = static_cast<long long>(std::trunc(L.x));
            const auto k1 = static_cast<long long>(std::trunc(R.x));
            for (long long k = k0; k <= k1; ++k) {
                // Truncation can put the first cell left of the hit. From x 1.5, z 2 to x 3.5, z
                // 6, cell 1 computes to 1 and is clamped to 2.
                const double z = L.z + (double(k) - L.x) / (R.x - L.x) * (R.z - L.z);
                sink(double(k), s, std::clamp(z, lo, hi));
            }
        }
    }
}
