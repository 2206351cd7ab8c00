/*
 * Checks the four ways of filling the cells between chosen source cells, and the Delaunay
 * triangulation behind one of them. FillWorld joins a world, a view's proxy and a selection of
 * sources. Its run method hands these to a fill method, which returns one value per cell, row by
 * row, and writes nothing itself. An undefined value means the cell is left as it is, which is the
 * answer for the sources themselves. The triangulation is also driven directly, with points added
 * first, then triangulated, then rasterised.
 */
#include "app/base/tables/DelaunayTriangulation.h"
#include "app/base/tables/FillMethods.h"
#include "app/base/tables/MetaObjectModelProxy.h"

#include "app/base/tables/tests/TablesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>

using tables_test::TablesWorld;
using vorn::ModelIndex;
using vorncom::Var;

namespace {

// Triangles hold indices into the points of the same case. The type has to stand before the
// include below, whose data is built on it.
struct DelaunayCase {
    const double (*points)[2];
    int pointCount;
    const int (*triangles)[3];
    int triangleCount;
};
#include "app/base/tables/tests/data/delaunay_cases.inc"

using Triangle = std::array<uint32_t, 3>;

// Sorting the corners and collecting into a set makes two results equal whatever the order of
// triangles or the winding of their corners.
std::set<Triangle> triangleSet(const DelaunayTriangulation& t) {
    std::set<Triangle> out;
    for (const DelaunayTriangle& tri : t.triangles()) {
        Triangle v{tri.v[0], tri.v[1], tri.v[2]};
        std::sort(v.begin(), v.end());
        out.insert(v);
    }
    return out;
}

// A view's proxy over one object of the tables' world, with the sources
// given as (row, column, value) written into the object first.
struct FillWorld {
    // Tests that pass an object take it from another FillWorld, usually one made with a null
    // object. That one must be declared first, so that it is destroyed last and the object
    // outlives this proxy.
    explicit FillWorld(vorncom::MetaObject* object) {
        proxy.setSource(world.model(object), 0);
        rows = proxy.rowCount(ModelIndex());
        columns = proxy.columnCount(ModelIndex());
    }
    void source(int row, int column, double value) {
        // A failed assertion leaves this helper but not the calling test, and the cell is then not
        // added as a source.
        ASSERT_TRUE(world.model(proxy.object())->setReal(Var(value), ModelIndex(row, column), 2));
        sources.add(ModelIndex(row, column));
    }
    void source(int row, int column) { sources.add(ModelIndex(row, column)); }
    std::vector<Var> run(IFillMethod& method) {
        std::vector<Var> values;
        method.fill(values, proxy, sources);
        EXPECT_EQ(values.size(), std::size_t(rows * columns));
        return values;
    }
    const Var& at(const std::vector<Var>& values, int row, int column) const {
        // With the fuel map's 16 columns, row 4 and column 2 give index 4 * 16 + 2 = 66.
        return values[std::size_t(row * columns + column)];
    }
    double real(int row, int column) const { return proxy.cellValue(ModelIndex(row, column)).toDouble(); }

    TablesWorld world;
    // Declared after the world so that it is destroyed before the models it was given as its
    // source.
    MetaObjectModelProxy proxy;
    vorn::ModelSelection sources;
    int rows = 0;
    int columns = 0;
};

int countDefined(const std::vector<Var>& values) {
    return int(std::count_if(values.begin(), values.end(), [](const Var& v) { return v.isDefined(); }));
}

}  // namespace

TEST(FillMethods, NamesAndValueConversion) {
    NearestFill nearest;
    IdwFill idw;
    Linear1dFill linear;
    DelaunayFill delaunay;
    EXPECT_EQ(nearest.name(), vorn::String(L"Nearest"));
    EXPECT_EQ(idw.name(), vorn::String(L"Inverse Distance Weighting"));
    EXPECT_EQ(linear.name(), vorn::String(L"Linear"));
    EXPECT_EQ(delaunay.name(), vorn::String(L"Delaunay Triangulation"));
    EXPECT_DOUBLE_EQ(idw.power, 2.0);

    EXPECT_DOUBLE_EQ(fillValueOf(Var(2.5)), 2.5);
    EXPECT_DOUBLE_EQ(fillValueOf(Var(1.25f)), 1.25);
    EXPECT_DOUBLE_EQ(fillValueOf(Var(int16_t(-7))), -7.0);
    EXPECT_DOUBLE_EQ(fillValueOf(Var(uint16_t(40000))), 40000.0);
    EXPECT_DOUBLE_EQ(fillValueOf(Var()), 0.0);
    // At the centre each corner counts a quarter: (0 + 10 + 20 + 40) / 4 = 17.5.
    EXPECT_DOUBLE_EQ(bilinearBlend(0.0, 10.0, 20.0, 40.0, 0.5, 0.5), 17.5);
}

TEST(FillMethods, WithoutSourcesNearestAndLinearGiveZeroTheOthersNothing) {
    FillWorld w(nullptr);
    FillWorld fuel((w.world.fuel));
    NearestFill nearest;
    Linear1dFill linear;
    IdwFill idw;
    DelaunayFill delaunay;
    // The casts give both entries the one type that the braced list needs.
    for (IFillMethod* method : {static_cast<IFillMethod*>(&nearest), static_cast<IFillMethod*>(&linear)}) {
        const std::vector<Var> values = fuel.run(*method);
        ASSERT_EQ(countDefined(values), fuel.rows * fuel.columns) << method->name();
        for (const Var& v : values) {
            EXPECT_EQ(v.type(), vorncom::kTypeDouble);
            EXPECT_EQ(v.toDouble(), 0.0);
        }
    }
    EXPECT_EQ(countDefined(fuel.run(idw)), 0);
    EXPECT_EQ(countDefined(fuel.run(delaunay)), 0);
}

TEST(FillMethods, NearestTiesGoToTheFirstSourceInTheSelection) {
    // The same two sources are entered in both orders. Column 4 is two columns from either, so
    // entry order alone decides it, while the far corners must come out the same both times.
    for (bool leftFirst : {true, false}) {
        FillWorld w(nullptr);
        FillWorld fuel(w.world.fuel);
        if (leftFirst) {
            fuel.source(4, 2, 10.0);
            fuel.source(4, 6, 30.0);
        } else {
            fuel.source(4, 6, 30.0);
            fuel.source(4, 2, 10.0);
        }
        NearestFill nearest;
        const std::vector<Var> values = fuel.run(nearest);
        EXPECT_DOUBLE_EQ(fuel.at(values, 4, 4).toDouble(), leftFirst ? 10.0 : 30.0) << "equally far from both";
        EXPECT_DOUBLE_EQ(fuel.at(values, 0, 0).toDouble(), 10.0);
        EXPECT_DOUBLE_EQ(fuel.at(values, 11, 15).toDouble(), 30.0);
        EXPECT_FALSE(fuel.at(values, 4, 2).isDefined()) << "a source keeps its value";
        EXPECT_FALSE(fuel.at(values, 4, 6).isDefined());
        EXPECT_EQ(countDefined(values), fuel.rows * fuel.columns - 2);
    }
}

TEST(FillMethods, InverseDistanceWeightsByPower) {
    FillWorld w(nullptr);
    FillWorld fuel(w.world.fuel);
    fuel.source(0, 0, 10.0);
    fuel.source(0, 3, 40.0);
    IdwFill idw;
    std::vector<Var> values = fuel.run(idw);
    // (0, 1): distances 1 and 2, weights 1 and 1/4.
    EXPECT_NEAR(fuel.at(values, 0, 1).toDouble(), (10.0 + 40.0 / 4.0) / 1.25, 1e-12);
    // With power 1 the weights are 1 and 1/2, so the value rises from 16 to (10 + 20) / 1.5 = 20
    // as the distant source counts for more.
    idw.power = 1.0;
    values = fuel.run(idw);
    EXPECT_NEAR(fuel.at(values, 0, 1).toDouble(), (10.0 + 40.0 / 2.0) / 1.5, 1e-12);
    // A source is at distance 0 from itself, where an inverse distance weight has no finite value,
    // so its cell is skipped.
    EXPECT_FALSE(fuel.at(values, 0, 0).isDefined());
}

TEST(FillMethods, LinearInterpolatesAlongTheColumnsAndClampsAtBothEnds) {
    FillWorld w(nullptr);
    FillWorld boost(w.world.boost);
    ASSERT_EQ(boost.rows, 1);
    ASSERT_EQ(boost.columns, 8);
    boost.source(0, 2, 10.0);
    boost.source(0, 6, 30.0);
    Linear1dFill linear;
    const std::vector<Var> values = boost.run(linear);
    // The -1 entries mark the sources, which must come back undefined. Column 4 lies halfway
    // between columns 2 and 6, giving 10 + 20 * 2 / 4 = 20. Columns 0, 1 and 7 lie outside and
    // repeat the nearer end.
    const double expected[] = {10, 10, -1, 15, 20, 25, -1, 30};
    for (int c = 0; c < 8; ++c) {
        if (expected[c] < 0) {
            EXPECT_FALSE(boost.at(values, 0, c).isDefined()) << c;
            continue;
        }
        EXPECT_DOUBLE_EQ(boost.at(values, 0, c).toDouble(), expected[c]) << c;
    }
    EXPECT_DOUBLE_EQ(boost.real(0, 2), 10.0) << "the fill itself writes nothing";

    // On a map the row is ignored: every row gets the same line.
    FillWorld fuel(w.world.fuel);
    fuel.source(0, 2, 10.0);
    fuel.source(9, 6, 30.0);
    const std::vector<Var> map = fuel.run(linear);
    EXPECT_DOUBLE_EQ(fuel.at(map, 5, 4).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(fuel.at(map, 11, 15).toDouble(), 30.0);
    // Row 9, column 2 shares its column with the source on row 0, yet it is an ordinary cell and
    // receives that source's value.
    EXPECT_DOUBLE_EQ(fuel.at(map, 9, 2).toDouble(), 10.0) << "only the source cell itself keeps its value";
}

TEST(FillMethods, DelaunayNeedsThreeSourcesAndFillsOnlyTheirTriangle) {
    FillWorld w(nullptr);
    DelaunayFill delaunay;
    {
        FillWorld fuel(w.world.fuel);
        fuel.source(1, 1, 10.0);
        EXPECT_EQ(countDefined(fuel.run(delaunay)), 0) << "one source";
        fuel.source(8, 10, 20.0);
        EXPECT_EQ(countDefined(fuel.run(delaunay)), 0) << "two sources";
    }
    // A new FillWorld starts with an empty selection, so the two sources of the block above take
    // no part.
    FillWorld fuel(w.world.fuel);
    // A right triangle (row, column): (2, 2) = 10, (2, 8) = 40, (8, 2) = 70.
    fuel.source(2, 2, 10.0);
    fuel.source(2, 8, 40.0);
    fuel.source(8, 2, 70.0);
    const std::vector<Var> values = fuel.run(delaunay);
    ASSERT_EQ(delaunay.triangulation().triangles().size(), 1u);
    for (int r = 0; r < fuel.rows; ++r)
        for (int c = 0; c < fuel.columns; ++c) {
            const Var& v = fuel.at(values, r, c);
            if (r < 2 || r > 8) {
                EXPECT_FALSE(v.isDefined()) << "outside the triangle's rows " << r << "," << c;
            }
            if (c < 2) {
                EXPECT_FALSE(v.isDefined()) << "left of the triangle " << r << "," << c;
            }
            if (v.isDefined()) {
                // A value inside a triangle is a blend of its corners and cannot leave their range
                // of 10 to 70. The small margin allows for rounding.
                EXPECT_GE(v.toDouble(), 10.0 - 1e-9);
                EXPECT_LE(v.toDouble(), 70.0 + 1e-9);
            }
        }
    EXPECT_FALSE(fuel.at(values, 2, 2).isDefined());
    EXPECT_FALSE(fuel.at(values, 2, 8).isDefined());
    EXPECT_FALSE(fuel.at(values, 8, 2).isDefined());
    // Along the top edge the values run linearly from 10 to 40.
    EXPECT_NEAR(fuel.at(values, 2, 5).toDouble(), 25.0, 0.05);
    // Down the left edge from 10 to 70.
    EXPECT_NEAR(fuel.at(values, 5, 2).toDouble(), 40.0, 0.1);
    // The hypotenuse joins (2, 8) and (8, 2), where row plus column is 10. This cell adds up to 14
    // and lies outside.
    EXPECT_FALSE(fuel.at(values, 7, 7).isDefined()) << "beyond the hypotenuse";
}

TEST(FillMethods, DelaunayOnThreeSourcesOfOneRowBlendsTheOuterTwo) {
    FillWorld w(nullptr);
    FillWorld fuel(w.world.fuel);
    fuel.source(3, 1, 10.0);
    fuel.source(3, 5, 100.0);  // does not shape the blend
    fuel.source(3, 9, 50.0);
    DelaunayFill delaunay;
    const std::vector<Var> values = fuel.run(delaunay);
    for (int c = 2; c < 9; ++c) {
        if (c == 5) {
            EXPECT_FALSE(fuel.at(values, 3, c).isDefined());
            continue;
        }
        ASSERT_TRUE(fuel.at(values, 3, c).isDefined()) << c;
        // Three points on one line enclose no area, so the row is blended from column 1 to column
        // 9 instead. Column 3 has t = 2 / 8 and gets 10 + 0.25 * 40 = 20, with no influence from
        // the 100 at column 5.
        const double t = (c - 1) / 8.0;
        EXPECT_NEAR(fuel.at(values, 3, c).toDouble(), 10.0 + t * 40.0, 0.05) << c;
    }
    EXPECT_EQ(countDefined(values), 6) << "only that row between the outer two";
}

TEST(FillMethods, DelaunaySpansStartAtTheFloorOfTheirLeftEndAndClampPerRow) {
    // A hand-made triangle straight on the rasteriser: the left edge leans,
    // so on row 1 the span starts at x = 0.5, and its cell 0 gets the
    // clamped left-end value.
    DelaunayTriangulation t;
    // Points are given as x, y and value, the reverse of the (row, column) order used with the
    // fills above.
    t.addPoint(FillPoint{0.0, 0.0, 0.0});
    t.addPoint(FillPoint{4.0, 0.0, 40.0});
    t.addPoint(FillPoint{1.0, 2.0, 20.0});
    t.triangulate();
    ASSERT_EQ(t.triangles().size(), 1u);
    std::vector<std::array<double, 3>> cells;
    t.rasterise([&](double x, double y, double z) { cells.push_back({x, y, z}); });
    // Keeps the first cell reported on row 1. There the left edge is at x = 0.5 with value 10 and
    // the right edge at x = 2.5 with value 30, a slope of 10 per cell. Carrying that line on to
    // cell 0 would give 5, and the clamp holds it at 10.
    double row1First = -1.0, row1FirstZ = -1.0;
    for (const auto& c : cells)
        if (c[1] == 1.0 && row1First < 0.0) {
            row1First = c[0];
            row1FirstZ = c[2];
        }
    EXPECT_EQ(row1First, 0.0) << "floor of the left end 0.5";
    EXPECT_DOUBLE_EQ(row1FirstZ, 10.0) << "clamped to the left end's value";
    for (const auto& c : cells) {
        EXPECT_GE(c[2], 0.0);
        EXPECT_LE(c[2], 40.0);
    }
    // Row 0 runs 0..4 with 0, 10, 20, 30, 40.
    std::vector<double> row0;
    for (const auto& c : cells)
        if (c[1] == 0.0) row0.push_back(c[2]);
    ASSERT_GE(row0.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(row0[k], 10.0 * k);
}

TEST(DelaunayTriangulation, CollinearTrianglesHaveAnEndlessCircle) {
    const DelaunayTriangle t = DelaunayTriangulation::makeTriangle(FillPoint{0, 0, 0}, FillPoint{1, 1, 0},
                                                                   FillPoint{2, 2, 0}, 0, 1, 2);
    // Points on one line have no finite circle through them. The largest double stands in for the
    // radius, and the centre stays at 0.
    EXPECT_EQ(t.radius, std::numeric_limits<double>::max());
    EXPECT_EQ(t.cx, 0.0);
    const DelaunayTriangle r = DelaunayTriangulation::makeTriangle(FillPoint{0, 0, 0}, FillPoint{2, 0, 0},
                                                                   FillPoint{0, 2, 0}, 0, 1, 2);
    // In a right triangle the centre is the middle of the hypotenuse, here (1, 1), at a distance
    // of sqrt(2) from each corner.
    EXPECT_DOUBLE_EQ(r.cx, 1.0);
    EXPECT_DOUBLE_EQ(r.cy, 1.0);
    EXPECT_DOUBLE_EQ(r.radius, std::sqrt(2.0));

    DelaunayTriangulation few;
    few.addPoint(FillPoint{3, 4, 0});
    // The first point must set the bounds by itself. Bounds that began at 0 would give a minimum
    // of 0 here instead of 3.
    EXPECT_EQ(few.minX(), 3.0);
    EXPECT_EQ(few.maxY(), 4.0);
    few.addPoint(FillPoint{-1, 9, 0});
    EXPECT_EQ(few.minX(), -1.0);
    EXPECT_EQ(few.maxY(), 9.0);
    few.triangulate();
    EXPECT_TRUE(few.triangles().empty());
}

TEST(DelaunayTriangulation, MatchesQhullOnRandomPoints) {
    for (const DelaunayCase& c : kDelaunayCases) {
        DelaunayTriangulation t;
        t.reserve(std::size_t(c.pointCount));
        for (int i = 0; i < c.pointCount; ++i) t.addPoint(FillPoint{c.points[i][0], c.points[i][1], double(i)});
        t.triangulate();
        // The corners are inserted as listed, so the reference data has to give them in ascending
        // order to match the sorted triples.
        std::set<Triangle> expected;
        for (int i = 0; i < c.triangleCount; ++i)
            expected.insert(Triangle{uint32_t(c.triangles[i][0]), uint32_t(c.triangles[i][1]),
                                     uint32_t(c.triangles[i][2])});
        EXPECT_EQ(triangleSet(t), expected) << c.pointCount << " points";
        // Every triangle's circle holds no other point.
        for (const DelaunayTriangle& tri : t.triangles())
            for (int i = 0; i < c.pointCount; ++i) {
                if (uint32_t(i) == tri.v[0] || uint32_t(i) == tri.v[1] || uint32_t(i) == tri.v[2]) continue;
                const double d = std::hypot(c.points[i][0] - tri.cx, c.points[i][1] - tri.cy);
                // The relative margin accepts points that lie on the circle itself and fall just
                // inside it through rounding.
                EXPECT_GE(d, tri.radius * (1.0 - 1e-9));
            }
        // Triangulating again gives the same set (reused slots, fresh state).
        const std::set<Triangle> first = triangleSet(t);
        t.triangulate();
        EXPECT_EQ(triangleSet(t), first);
    }
}
