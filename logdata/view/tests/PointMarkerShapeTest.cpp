/*
 * Checks the outlines PointMarkerShape builds for plot markers and how it hands them out as a
 * stream of drawing commands. make() or makeEllipse() fills the vertices around the origin,
 * setCentre() places them, and rewind() followed by repeated vertex() calls reads them back. The
 * draw() helper performs that reading, so one built shape can be drawn again at another centre.
 */
#include "logdata/view/PointMarkerShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace yev {
namespace {

struct Drawn {
    std::vector<unsigned> commands;
    std::vector<PointMarkerShape::Point> points;
};

// Reads the shape the way the rasterizer does, a little past its end.
Drawn draw(PointMarkerShape& shape) {
    Drawn d;
    shape.rewind(0);
    // Three reads beyond the vertices cover the closing command and two stops, showing that
    // reading past the end keeps giving stop.
    for (size_t i = 0; i < shape.vertices().size() + 3; ++i) {
        // Far-off starting values would show up in the points if vertex() returned a drawing
        // command without writing the coordinates.
        double x = -1e9, y = -1e9;
        const unsigned cmd = shape.vertex(&x, &y);
        d.commands.push_back(cmd);
        if (cmd == PointMarkerShape::kMoveTo || cmd == PointMarkerShape::kLineTo) d.points.push_back({x, y});
    }
    return d;
}

TEST(PointMarkerShapeTest, KindsBuildTheirVertices) {
    // Size is the full width: a circle of 12.7 has radius 6.35 and gets 12 vertices. A square of
    // 10 has half-sides of 5, so its corners lie at 5 * sqrt(2).
    struct Case {
        int32_t kind;
        double size;
        size_t count;
        double radius;  // distance of every vertex from the centre
    } cases[] = {
        {PointMarkerShape::Circle, 4.0, 6, 2.0},  // the minimum vertex count
        {PointMarkerShape::Circle, 12.7, 12, 6.35},
        {PointMarkerShape::Diamond, 10.0, 4, 5.0},
        {PointMarkerShape::Square, 10.0, 4, 5.0 * std::sqrt(2.0)},
        {7, 20.0, 6, 0.5},  // unknown kind: a small circle
        {-1, 20.0, 6, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " size " << c.size);
        PointMarkerShape shape;
        shape.make(c.kind, c.size, 42);
        EXPECT_EQ(shape.tag(), 42);
        ASSERT_EQ(shape.vertices().size(), c.count);
        for (const auto& v : shape.vertices()) EXPECT_NEAR(std::hypot(v.x, v.y), c.radius, 1e-12);
    }
}

TEST(PointMarkerShapeTest, DiamondAndSquareCornersInOrder) {
    PointMarkerShape shape;
    shape.make(PointMarkerShape::Diamond, 10.0, 0);
    const std::vector<std::pair<double, double>> diamond = {{5, 0}, {0, 5}, {-5, 0}, {0, -5}};
    // Halves of these sizes are exact in a double, so the corners are compared without a
    // tolerance.
    for (size_t i = 0; i < diamond.size(); ++i) {
        EXPECT_EQ(shape.vertices()[i].x, diamond[i].first);
        EXPECT_EQ(shape.vertices()[i].y, diamond[i].second);
    }
    shape.make(PointMarkerShape::Square, 4.0, 0);
    const std::vector<std::pair<double, double>> square = {{2, 2}, {-2, 2}, {-2, -2}, {2, -2}};
    for (size_t i = 0; i < square.size(); ++i) {
        EXPECT_EQ(shape.vertices()[i].x, square[i].first);
        EXPECT_EQ(shape.vertices()[i].y, square[i].second);
    }
}

TEST(PointMarkerShapeTest, EllipseStartsOnTheXAxisAndTurnsCounterClockwise) {
    PointMarkerShape shape;
    // Four vertices are a quarter turn apart, giving (3, 0), (0, 1) and (-3, 0). The sine and
    // cosine may miss zero slightly, hence the tolerance.
    shape.makeEllipse(3.0, 1.0, 4);
    ASSERT_EQ(shape.vertices().size(), 4u);
    EXPECT_NEAR(shape.vertices()[0].x, 3.0, 1e-12);
    EXPECT_NEAR(shape.vertices()[0].y, 0.0, 1e-12);
    EXPECT_NEAR(shape.vertices()[1].x, 0.0, 1e-12);
    EXPECT_NEAR(shape.vertices()[1].y, 1.0, 1e-12);
    EXPECT_NEAR(shape.vertices()[2].x, -3.0, 1e-12);
}

TEST(PointMarkerShapeTest, VertexSourceCommandsAndRedrawAtAnotherCentre) {
    PointMarkerShape shape;
    shape.make(PointMarkerShape::Square, 2.0, 0);
    shape.setCentre(10.0, 20.0);
    Drawn first = draw(shape);
    // One move, three lines, the closing command, then stops.
    const std::vector<unsigned> expected = {1, 2, 2, 2, 95, 0, 0};
    EXPECT_EQ(first.commands, expected);
    ASSERT_EQ(first.points.size(), 4u);
    // The centre is added as vertices are read: corner (1, 1) becomes (11, 21) and (-1, -1)
    // becomes (9, 19).
    EXPECT_EQ(first.points[0].x, 11.0);
    EXPECT_EQ(first.points[0].y, 21.0);
    EXPECT_EQ(first.points[2].x, 9.0);
    EXPECT_EQ(first.points[2].y, 19.0);

    // No new make() is needed: moving the centre and rewinding is enough.
    shape.setCentre(-5.0, 0.0);
    Drawn second = draw(shape);
    EXPECT_EQ(second.commands, expected);
    ASSERT_EQ(second.points.size(), 4u);
    EXPECT_EQ(second.points[0].x, -4.0);
    EXPECT_EQ(second.points[0].y, 1.0);
}

TEST(PointMarkerShapeTest, UnusableSizesStayBounded) {
    PointMarkerShape shape;
    // The circle's vertex count is derived from its size, so NaN, negative and huge sizes must
    // still end up within 6..4096.
    for (double size : {std::nan(""), -3.0, 1e30}) {
        SCOPED_TRACE(size);
        shape.make(PointMarkerShape::Circle, size, 0);
        EXPECT_GE(shape.vertices().size(), 6u);
        EXPECT_LE(shape.vertices().size(), 4096u);
    }
    // With no vertices there is no move command: the stream opens with the closing command and
    // then stops.
    shape.makeEllipse(1.0, 1.0, 0);
    double x = 0, y = 0;
    shape.rewind();
    EXPECT_EQ(shape.vertex(&x, &y), PointMarkerShape::kEndPolyClosedCcw);
    EXPECT_EQ(shape.vertex(&x, &y), PointMarkerShape::kStop);
}

}  // namespace
}  // namespace yev
