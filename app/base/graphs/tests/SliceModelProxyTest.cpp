// One row or column of a 5 x 4 map seen as a table: counts, index mapping
// both ways, refused slice indexes, selections and the followed point, and
// the values read and written through the slice.
#include "app/base/graphs/SliceModelProxy.h"

#include "app/base/tables/WeightedSelection.h"
#include "app/testsupport/editors/TableGraphWorld.h"

#include <gtest/gtest.h>

namespace {

using editors_test::TableGraphWorld;
using vorn::ModelIndex;
using vorncom::Var;

TEST(SliceModelProxy, CountsAndIndexMappingPerAxis) {
    TableGraphWorld world;
    vorn::RefCountedGuardedPtr<SliceModelProxy> proxy(new SliceModelProxy());
    EXPECT_EQ(proxy->rowCount(ModelIndex()), 1);
    EXPECT_EQ(proxy->columnCount(ModelIndex()), 0);
    EXPECT_EQ(proxy->sliceCount(), 0);
    proxy->setSourceModel(world.model(world.grid));

    const struct {
        int axis, index;
        int columns, slices;
        ModelIndex proxyCell, sourceCell, offSlice;
        double value;
    } cases[] = {{0, 2, 5, 4, ModelIndex(0, 3), ModelIndex(2, 3), ModelIndex(1, 3), 2.3},
                 {1, 4, 4, 5, ModelIndex(0, 1), ModelIndex(1, 4), ModelIndex(1, 3), 1.4}};
    for (const auto& c : cases) {
        proxy->setSliceAxis(c.axis);
        proxy->setSliceIndex(c.index);
        EXPECT_EQ(proxy->sliceIndex(), c.index);
        EXPECT_EQ(proxy->rowCount(ModelIndex()), 1);
        EXPECT_EQ(proxy->columnCount(ModelIndex()), c.columns);
        EXPECT_EQ(proxy->sliceCount(), c.slices);
        EXPECT_EQ(proxy->mapToSource(c.proxyCell), c.sourceCell);
        EXPECT_EQ(proxy->mapFromSource(c.sourceCell), c.proxyCell);
        EXPECT_TRUE(proxy->mapFromSource(c.offSlice).isInvalid());
        Var v;
        proxy->getReal(v, c.proxyCell, nullptr);
        EXPECT_NEAR(v.toDouble(), c.value, 1e-9) << "axis " << c.axis;
    }
}

TEST(SliceModelProxy, RefusedIndexStillAnnouncesAReset) {
    TableGraphWorld world;
    vorn::RefCountedGuardedPtr<SliceModelProxy> proxy(new SliceModelProxy());
    proxy->setSourceModel(world.model(world.grid));
    int resets = 0;
    vorn::SignalConnection c = proxy->layoutChanged->connect([&] { ++resets; });
    proxy->setSliceIndex(3);
    EXPECT_EQ(proxy->sliceIndex(), 3);
    proxy->setSliceIndex(4);  // four rows: 0 .. 3
    EXPECT_EQ(proxy->sliceIndex(), 3);
    proxy->setSliceIndex(-1);
    EXPECT_EQ(proxy->sliceIndex(), 3);
    EXPECT_EQ(resets, 3);
    // The axis changes, the index stays.
    proxy->setSliceAxis(1);
    EXPECT_EQ(proxy->sliceAxis(), 1);
    EXPECT_EQ(proxy->sliceIndex(), 3);
    EXPECT_EQ(resets, 4);
}

TEST(SliceModelProxy, AxisQueriesAreMapped) {
    TableGraphWorld world;
    IMetaObjectModel* map = world.model(world.grid);
    vorn::RefCountedGuardedPtr<SliceModelProxy> proxy(new SliceModelProxy());
    proxy->setSourceModel(map);
    EXPECT_EQ(proxy->axisCount(), 1);
    proxy->setSliceIndex(2);
    EXPECT_EQ(proxy->axis(0), map->axis(0));
    vorn::String own, source;
    proxy->axisValueText(own, 0, 3, -1);
    map->axisValueText(source, 0, 3, -1);
    EXPECT_EQ(own, source);
    // The slice's own axis value: Y breakpoint 2 of the map (30).
    map->axisValueText(source, 1, 2, -1);
    EXPECT_EQ(proxy->sliceAxisValueText(), source);
    proxy->setSliceAxis(1);
    EXPECT_EQ(proxy->axis(0), map->axis(1));
    map->axisValueText(source, 0, 2, -1);
    EXPECT_EQ(proxy->sliceAxisValueText(), source);
}

TEST(SliceModelProxy, SelectionsKeepOnlyTheSlice) {
    TableGraphWorld world;
    vorn::RefCountedGuardedPtr<SliceModelProxy> proxy(new SliceModelProxy());
    proxy->setSourceModel(world.model(world.grid));
    proxy->setSliceIndex(1);  // row 1

    WeightedSelection map;
    map.resize(5, 4);
    map.add(ModelIndex(1, 0));
    map.add(ModelIndex(1, 4));
    map.add(ModelIndex(2, 2));
    WeightedSelection slice;
    proxy->mapSelectionFromSource(map, slice);
    EXPECT_EQ(slice.columns(), 5u);
    EXPECT_EQ(slice.rows(), 1u);
    ASSERT_EQ(slice.count(), 2);
    EXPECT_TRUE(slice.contains(ModelIndex(0, 0)));
    EXPECT_TRUE(slice.contains(ModelIndex(0, 4)));
    EXPECT_FLOAT_EQ(slice.weightAt(0, 4), 1.0f);

    WeightedSelection off;
    off.resize(5, 4);
    off.add(ModelIndex(3, 1));
    proxy->mapSelectionFromSource(off, slice);
    EXPECT_EQ(slice.count(), 0);

    // Back to the map, with a followed point along the slice.
    WeightedSelection fromSlice;
    fromSlice.resize(5, 1);
    fromSlice.add(ModelIndex(0, 2));
    fromSlice.setFollowPoint(2.5, 0.0);
    WeightedSelection back;
    proxy->mapSelectionToSource(fromSlice, back);
    EXPECT_EQ(back.columns(), 5u);
    EXPECT_EQ(back.rows(), 4u);
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.at(0), ModelIndex(1, 2));
    EXPECT_DOUBLE_EQ(back.followX(), 2.5);
    EXPECT_DOUBLE_EQ(back.followY(), 1.0);
    // The weights stay on the slice's row.
    EXPECT_GT(back.weightAt(1, 2), 0.0f);
    EXPECT_GT(back.weightAt(1, 3), 0.0f);
    EXPECT_FLOAT_EQ(back.weightAt(0, 2), 0.0f);
    EXPECT_FLOAT_EQ(back.weightAt(2, 2), 0.0f);

    proxy->setSliceAxis(1);  // column 1
    proxy->mapSelectionToSource(fromSlice, back);
    EXPECT_EQ(back.at(0), ModelIndex(2, 1));
    EXPECT_DOUBLE_EQ(back.followX(), 1.0);
    EXPECT_DOUBLE_EQ(back.followY(), 2.5);
}

TEST(SliceModelProxy, WritesReachTheSourceCell) {
    TableGraphWorld world;
    vorn::RefCountedGuardedPtr<SliceModelProxy> proxy(new SliceModelProxy());
    proxy->setSourceModel(world.model(world.grid));
    proxy->setSliceAxis(1);
    proxy->setSliceIndex(3);
    ASSERT_TRUE(proxy->setReal(Var(7.5), ModelIndex(0, 2), 2));
    vorncom::Var v;
    world.grid->getReal(v, vorncom::SiteIndex{3u, 2u}, nullptr, world.calibration.get());
    EXPECT_NEAR(v.toDouble(), 7.5, 1e-9);
}

}  // namespace
