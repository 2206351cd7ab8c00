// The geometry of the 2D table graph over tables of a definition built in
// code: breakpoint positions per scale mode, the value window under zoom
// and scroll, pixel conversions, nearest points, the axis lookup of the
// ECU position and the follow step it drives.
#include "app/base/graphs/TableInfo.h"

#include "app/base/tables/WeightedSelection.h"
#include "app/testsupport/editors/TableGraphWorld.h"

#include <gtest/gtest.h>

namespace {

using editors_test::TableGraphWorld;
using vorncom::Var;

TEST(TableInfo, PositionsFollowTheScaleMode) {
    TableGraphWorld world;
    TableInfo info(world.model(world.curve));
    ASSERT_EQ(info.pointCount(), 3);
    const struct {
        ScaleMode mode;
        double expected[3];
    } cases[] = {{kScaleDefault, {0.0, 0.25, 1.0}},
                 {kScaleNonLinear, {0.0, 0.25, 1.0}},
                 {kScaleFit, {0.0, 0.5, 1.0}},
                 {kScaleEvenSpace, {0.0, 0.5, 1.0}}};
    for (const auto& c : cases) {
        info.setXScaleMode(c.mode);
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(info.xFraction(i), c.expected[i]) << int(c.mode) << " point " << i;
        EXPECT_DOUBLE_EQ(info.xPixel(1, 10.0, 200.0), 10.0 + c.expected[1] * 200.0);
    }
    // Beyond the cache a value-placed point sits at 0.
    info.setXScaleMode(kScaleNonLinear);
    EXPECT_DOUBLE_EQ(info.xFraction(7), 0.0);
}

TEST(TableInfo, OnePointSitsInTheMiddleAndIsAlwaysNearest) {
    TableGraphWorld world;
    TableInfo info(world.model(world.single));
    ASSERT_EQ(info.pointCount(), 1);
    for (ScaleMode mode : {kScaleDefault, kScaleFit}) {
        info.setXScaleMode(mode);
        EXPECT_DOUBLE_EQ(info.xFraction(0), 0.5);
        for (double x : {0.0, 50.0, 100.0, 1000.0}) EXPECT_EQ(info.nearestPoint(x, 100.0), 0);
    }
}

TEST(TableInfo, ValueWindowUnderZoomAndScroll) {
    TableGraphWorld world;
    IMetaObjectModel* model = world.model(world.even);
    TableGraphWorld::userRange(model, 0.0, 100.0);
    TableInfo info(model);
    const struct {
        double zoom, scroll, lower, upper;
    } cases[] = {{1.0, 0.0, 0.0, 100.0}, {1.0, 0.7, 0.0, 100.0}, {0.5, 0.0, 50.0, 100.0},
                 {0.5, 1.0, 0.0, 50.0},  {0.5, 0.5, 25.0, 75.0}, {0.25, 0.0, 75.0, 100.0}};
    for (const auto& c : cases) {
        info.setZoom(c.zoom, c.scroll);
        const TableInfo::Window w = info.valueWindow();
        EXPECT_NEAR(w.lower, c.lower, 1e-9) << c.zoom << " " << c.scroll;
        EXPECT_NEAR(w.upper, c.upper, 1e-9) << c.zoom << " " << c.scroll;
        EXPECT_NEAR(w.width, c.upper - c.lower, 1e-9);
    }
}

TEST(TableInfo, ValuesAndPixelsInTheWindow) {
    TableGraphWorld world;
    IMetaObjectModel* model = world.model(world.even);
    TableGraphWorld::userRange(model, 0.0, 100.0);
    world.setPoint(world.even, 0, 20.0);
    world.setPoint(world.even, 1, 60.0);
    TableInfo info(model);
    info.setZoom(0.5, 0.0);  // 50 .. 100
    EXPECT_NEAR(info.yFraction(1), 0.2, 1e-6);
    EXPECT_NEAR(info.yFraction(0), -0.6, 1e-6);
    EXPECT_NEAR(info.yPixel(1, 0.0, 100.0), 80.0, 1e-4);
    EXPECT_NEAR(info.yPixelOfValue(75.0, 200.0), 100.0, 1e-9);
    // The pixel row counted from the top; outside the plot it is clamped.
    const struct {
        double y, value;
    } rows[] = {{0.0, 100.0}, {100.0, 50.0}, {50.0, 75.0}, {-40.0, 100.0}, {180.0, 50.0}};
    for (const auto& r : rows) {
        const Var v = info.valueAtPixel(r.y, 100.0);
        EXPECT_EQ(v.type(), Var(0.0).type());
        EXPECT_NEAR(v.toDouble(), r.value, 1e-9) << r.y;
    }
    // Between points along the signed lookup offset.
    EXPECT_NEAR(info.yFractionAt(-0.5, 1), (-0.6 + 0.2) / 2.0, 1e-6);
    EXPECT_NEAR(info.xFractionAt(0.5, 1), 0.375, 1e-9);
    EXPECT_NEAR(info.xFractionAt(0.5, 4), 1.0, 1e-9);
}

TEST(TableInfo, ZeroWidthWindowGivesHeightZero) {
    TableGraphWorld world;
    IMetaObjectModel* model = world.model(world.even);
    TableGraphWorld::userRange(model, 30.0, 30.0);
    world.setPoint(world.even, 2, 55.0);
    TableInfo info(model);
    EXPECT_EQ(info.valueWindow().width, 0.0);
    EXPECT_EQ(info.yFraction(2), 0.0);
}

TEST(TableInfo, NearestPointTiesGoToTheLowerIndex) {
    TableGraphWorld world;
    TableInfo info(world.model(world.curve));
    // Positions 0, 0.25, 1 over 400 pixels: 0, 100, 400.
    const struct {
        ScaleMode mode;
        double x;
        int expected;
    } cases[] = {{kScaleNonLinear, 50.0, 0},  {kScaleNonLinear, 50.1, 1}, {kScaleNonLinear, 250.0, 1},
                 {kScaleNonLinear, 251.0, 2}, {kScaleNonLinear, -30.0, 0}, {kScaleNonLinear, 900.0, 2},
                 {kScaleFit, 100.0, 1},       {kScaleFit, 99.0, 0},        {kScaleFit, 300.0, 2},
                 {kScaleFit, -300.0, 0},      {kScaleFit, 5000.0, 2}};
    for (const auto& c : cases) {
        info.setXScaleMode(c.mode);
        EXPECT_EQ(info.nearestPoint(c.x, 400.0), c.expected) << int(c.mode) << " at " << c.x;
    }
}

TEST(TableInfo, ValueChangesKeepTheCachedPositions) {
    TableGraphWorld world;
    TableInfo info(world.model(world.curve));
    EXPECT_DOUBLE_EQ(info.xFraction(1), 0.25);
    EXPECT_FALSE(info.positionsStale());
    world.setPoint(world.curve, 1, 42.0);
    EXPECT_FALSE(info.positionsStale());
    info.invalidate();
    EXPECT_TRUE(info.positionsStale());
    EXPECT_DOUBLE_EQ(info.xFraction(1), 0.25);
}

TEST(TableInfo, AxisLookupPlacesTheEcuPosition) {
    TableGraphWorld world;
    IMetaObjectModel* model = world.model(world.curve);
    TableGraphWorld::userRange(model, 0.0, 100.0);
    world.setPoint(world.curve, 0, 0.0);
    world.setPoint(world.curve, 1, 50.0);
    world.setPoint(world.curve, 2, 100.0);
    TableInfo info(model);
    info.setXScaleMode(kScaleNonLinear);
    EXPECT_EQ(info.axisParameter(), world.inputs.rpm);
    // RPM 5 lies halfway between breakpoints 0 and 10.
    const auto point = info.followPoint(Var(5.0));
    ASSERT_TRUE(point.has_value());
    EXPECT_NEAR(point->first, 0.125, 1e-9);
    EXPECT_NEAR(point->second, 0.25, 1e-6);
    EXPECT_NEAR(info.xPixelOfAxisValue(40.0, 200.0), 200.0, 1e-9);
    EXPECT_FALSE(info.followPoint(Var()).has_value());

    WeightedSelection selection;
    selection.resize(3, 1);
    EXPECT_TRUE(info.selectAxisValue(kFollowHardSelection, selection, Var(32.0)));
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(selection.at(0).column(), 2);
    EXPECT_FLOAT_EQ(selection.weightAt(0, 2), 1.0f);
    EXPECT_FALSE(info.selectAxisValue(kFollowHardSelection, selection, Var(32.0)));
    EXPECT_FALSE(info.selectAxisValue(kFollowDisabled, selection, Var(3.0)));
    EXPECT_FALSE(info.selectAxisValue(kFollowSoftSelection, selection, Var()));
    // Soft following spreads bilinear weights around the fractional site.
    EXPECT_TRUE(info.selectAxisValue(kFollowSoftSelection, selection, Var(12.5)));
    EXPECT_EQ(selection.count(), 0);
    EXPECT_NEAR(selection.followX(), 1.0 + 2.5 / 30.0, 1e-9);
    EXPECT_GT(selection.weightAt(0, 1), 0.5f);
    EXPECT_GT(selection.weightAt(0, 2), 0.0f);
    EXPECT_FLOAT_EQ(selection.weightAt(0, 0), 0.0f);
}

TEST(TableInfo, PointWritesGoThroughTheModel) {
    TableGraphWorld world;
    TableInfo info(world.model(world.even));
    EXPECT_TRUE(info.setPointValue(3, Var(12.5)));
    EXPECT_NEAR(world.point(world.even, 3), 12.5, 1e-9);
}

TEST(TableInfo, WithoutAModelEverythingIsEmpty) {
    TableInfo info(nullptr);
    EXPECT_EQ(info.pointCount(), 0);
    EXPECT_EQ(info.xFraction(0), 0.0);
    EXPECT_EQ(info.nearestPoint(10.0, 100.0), 0);
    EXPECT_EQ(info.axisObject(), nullptr);
    EXPECT_FALSE(info.followPoint(Var(1.0)).has_value());
    EXPECT_FALSE(info.setPointValue(0, Var(1.0)));
    EXPECT_EQ(info.range().mode(), 0);
}

}  // namespace
