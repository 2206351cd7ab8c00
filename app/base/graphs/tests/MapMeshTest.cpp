/*
 * Checks how a map's values and breakpoints become mesh sites: positions in the box, heights,
 * shades and trails. Each test fills a fake model and the settings, hands the model to the mesh,
 * which builds its vertices at that moment, and then reads sites by mesh column and row. Later
 * changes to the overlay reach the vertices through rebuild(). Mesh rows count against model rows
 * throughout, so in a map of R rows mesh row r shows model row R - 1 - r.
 */
#include "app/base/graphs/MapGraphSettings.h"
#include "app/base/graphs/MapMesh.h"
#include "app/base/graphs/tests/FakeMapModel.h"
#include "app/base/graphs/tests/TestSettings.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using graphs_test::FakeMapModel;

// Declaration order matters here: the mesh takes the settings by their member, so they must be
// built first. The model is left unset on purpose, because tests change values and modes before
// they call setModel().
struct MeshWorld {
    MeshWorld(int columns, int rows) : model(columns, rows), mesh(settings) {}
    bool ready = (graphs_test::testUserSettings(), true);  // the colours bind to the preferences
    MapGraphSettings settings;
    FakeMapModel model;
    MapMeshAgg mesh;
};

TEST(MapMesh, PlacementRulesOfTheScaleModes) {
    struct Case {
        int mode;
        std::vector<double> breakpoints;
        double range;
        std::vector<float> expected;
    };
    // With a range of 20, Fit places site j at -10 + j * 20 / 3, so site 1 is at -3.33. EvenSpace
    // steps by 1 from -3 / 2 and ignores the range. NonLinear goes by breakpoint: 10 of 40 is a
    // quarter of the way, -10 + 5 = -5.
    const std::vector<Case> cases = {
        {kScaleFit, {0, 1, 2}, 20.0, {-10.0f, -3.3333333f, 3.3333333f}},  // divides by n: short of the far side
        {kScaleEvenSpace, {0, 1, 2}, 20.0, {-1.5f, -0.5f, 0.5f}},
        {kScaleEvenSpace, {0, 1, 2}, 500.0, {-1.5f, -0.5f, 0.5f}},
        {kScaleNonLinear, {0, 10, 40}, 20.0, {-10.0f, -5.0f, 10.0f}},
        {kScaleDefault, {0, 10, 40}, 20.0, {-10.0f, -5.0f, 10.0f}},
        {kScaleNonLinear, {7, 7, 7}, 20.0, {0.0f, 0.0f, 0.0f}},  // no spread: the middle
        {99, {0, 1, 2}, 20.0, {-10.0f, -3.3333333f, 3.3333333f}},  // unknown reads as Fit
    };
    for (const Case& c : cases) {
        MeshWorld w(3, 2);
        w.settings.modeX = c.mode;
        w.settings.rangeX = c.range;
        w.model.setBreakpoints(0, c.breakpoints);
        // The mode, range and breakpoints must be set before this, as the positions are worked out
        // here.
        w.mesh.setModel(&w.model);
        ASSERT_EQ(w.mesh.columns(), 3u);
        for (uint32_t j = 0; j < 3; ++j) {
            EXPECT_NEAR(w.mesh.vertex(j, 0).x, c.expected[j], 1e-5) << "mode " << c.mode << " site " << j;
            EXPECT_EQ(w.mesh.vertex(j, 1).x, w.mesh.vertex(j, 0).x);
        }
    }
}

TEST(MapMesh, MeshRowsRunOppositeToModelRowsAndShadesAreClamped) {
    MeshWorld w(2, 3);
    w.settings.modeY = kScaleEvenSpace;
    // Model row r, column c holds 10 r + c: row 0 lowest.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) w.model.set(r, c, 10.0 * r + c);
    w.mesh.setModel(&w.model);
    EXPECT_EQ(w.mesh.valueRange(), (std::pair<double, double>{0.0, 21.0}));
    EXPECT_DOUBLE_EQ(w.mesh.valueSpan(), 21.0);
    // Mesh row 0 shows model row 2.
    EXPECT_FLOAT_EQ(w.mesh.valueAt(1, 0), 21.0f);
    // Heights run linearly from -10 at the lowest value to 10 at the highest: 21 is the top, 0 the
    // bottom.
    EXPECT_FLOAT_EQ(w.mesh.vertex(1, 0).z, 10.0f);
    EXPECT_FLOAT_EQ(w.mesh.vertex(0, 2).z, -10.0f);
    EXPECT_FLOAT_EQ(w.mesh.vertex(0, 0).y, -1.5f);
    // The mesh takes column then row, while ModelIndex takes row then column.
    EXPECT_EQ(w.mesh.modelIndex(1, 0), vorn::ModelIndex(2, 1));
    EXPECT_FLOAT_EQ(w.mesh.vertex(1, 0).shade, 0.99f);
    EXPECT_FLOAT_EQ(w.mesh.vertex(0, 2).shade, 0.01f);
    // The shade is the value's share of the range, here 10 of 21 or about 0.476. The ends, 0 and
    // 1, are held to 0.01 and 0.99.
    EXPECT_NEAR(w.mesh.vertex(0, 1).shade, 10.0f / 21.0f, 1e-6);
    EXPECT_EQ(w.mesh.axisBounds(0), (std::pair<double, double>{0.0, 1.0}));
}

TEST(MapMesh, AFlatMapSitsInTheMiddleWithTheLowestShade) {
    MeshWorld w(3, 3);
    w.model.setAll(42.0);
    // The span is 0 here, so a value has no share of the range; the mesh must give fixed results
    // for height and shade.
    w.mesh.setModel(&w.model);
    for (const MapVertex& v : w.mesh.vertices()) {
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_FLOAT_EQ(v.shade, 0.01f);
    }
}

TEST(MapMesh, AFlatMapUnderTheRangesOwnModeHasTheLowestShadeEverywhere) {
    for (const int mode : {kRangeDefault, kRangePreferred, kRangeAuto}) {
        MeshWorld w(3, 2);
        w.model.setRangeMode(mode);
        w.model.setAll(7.0);
        // Brings the model's own range up to date with the new values before the mesh reads it.
        w.model.updateDisplayRange();
        w.mesh.setModel(&w.model);
        w.mesh.rebuild();
        EXPECT_EQ(w.mesh.valueRange(), (std::pair<double, double>{7.0, 7.0})) << rangeModeText(mode);
        for (const MapVertex& v : w.mesh.vertices()) {
            EXPECT_EQ(v.z, 0.0f) << rangeModeText(mode);
            EXPECT_FLOAT_EQ(v.shade, 0.01f) << rangeModeText(mode);
        }
    }
}

TEST(MapMesh, PreviewValuesAndOverlayShades) {
    MeshWorld w(2, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) w.model.set(r, c, r * 2 + c);
    // Model (0, 0) is mesh site (0, 1) in a map of two rows.
    w.model.setPreview(0, 0, 3.0);
    w.mesh.setModel(&w.model);
    EXPECT_FLOAT_EQ(w.mesh.valueAt(0, 1), 0.0f) << "previews count only while active";
    w.model.setPreviewActive(true);
    // valueAt() follows the preview switch at once, with no rebuild in between.
    EXPECT_FLOAT_EQ(w.mesh.valueAt(0, 1), 3.0f);
    EXPECT_FLOAT_EQ(w.mesh.valueAt(1, 1), 1.0f) << "a site without a preview keeps its value";

    // The overlay runs the other way: its values and range give the shades.
    w.model.setPreviewActive(false);
    FakeMapModel overlay(2, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) overlay.set(r, c, 100.0 - 10.0 * (r * 2 + c));
    w.mesh.setOverlay(&overlay);
    w.mesh.rebuild();
    EXPECT_FLOAT_EQ(w.mesh.vertex(0, 1).shade, 0.99f);  // model (0, 0): overlay 100, its maximum
    EXPECT_FLOAT_EQ(w.mesh.vertex(1, 0).shade, 0.01f);  // model (1, 1): overlay 70
    // Mesh (1, 1) is model (0, 1), where the overlay holds 90: (90 - 70) / 30 = 0.667.
    EXPECT_NEAR(w.mesh.vertex(1, 1).shade, 20.0f / 30.0f, 1e-6);
    EXPECT_FLOAT_EQ(w.mesh.vertex(1, 0).z, 10.0f) << "heights stay the map's";
}

TEST(MapMesh, SurfacePointBlendsAndClampsAtTheEdges) {
    MeshWorld w(3, 2);
    w.settings.modeX = kScaleEvenSpace;
    w.settings.modeY = kScaleEvenSpace;
    // Heights by mesh site: model row 1 is mesh row 0.
    const double values[2][3] = {{0, 10, 20}, {30, 40, 60}};  // model rows
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) w.model.set(r, c, values[r][c]);
    w.mesh.setModel(&w.model);
    auto z = [&](int c, int r) { return w.mesh.vertex(uint32_t(c), uint32_t(r)).z; };

    // Mesh row 0 holds 30, 40, 60 and row 1 holds 0, 10, 20. Halfway between columns 1 and 2 these
    // give 50 and 15, and a quarter of the way between the rows gives 41.25, a height of 3.75.
    const MapPoint p = w.mesh.surfacePoint(1.5f, 0.25f);
    const float z0 = z(1, 0) + (z(2, 0) - z(1, 0)) * 0.5f;
    const float z1 = z(1, 1) + (z(2, 1) - z(1, 1)) * 0.5f;
    EXPECT_FLOAT_EQ(p.z, z0 + (z1 - z0) * 0.25f);
    EXPECT_FLOAT_EQ(p.x, 0.0f);   // halfway between -0.5 and 0.5
    EXPECT_FLOAT_EQ(p.y, -0.75f);

    // Between -1 and 0 the first cell extrapolates; beyond, the edge site.
    EXPECT_FLOAT_EQ(w.mesh.surfacePoint(-0.5f, 0.0f).x, -2.0f);
    EXPECT_FLOAT_EQ(w.mesh.surfacePoint(-3.0f, 0.0f).x, -1.5f);
    const MapPoint far = w.mesh.surfacePoint(7.0f, 5.0f);
    EXPECT_FLOAT_EQ(far.x, w.mesh.vertex(2, 1).x);
    EXPECT_FLOAT_EQ(far.z, z(2, 1));
}

TEST(MapMesh, BaselineStaysInTheBoxAndTrailsAreClamped) {
    MeshWorld w(2, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) w.model.set(r, c, 5.0 + r * 2 + c);
    // The function receives model coordinates, so its 1.0 at column 1, row 0 shows up at mesh (1,
    // 1).
    w.settings.trailValue = [](int column, int row) { return column == 1 && row == 0 ? 1.0 : 0.5 * column; };
    w.mesh.setModel(&w.model);
    // The values run from 5 to 8, so 0 would come out at -10 - 5 / 3 * 20 = -43.3; it is held at
    // the bottom of the box.
    EXPECT_FLOAT_EQ(w.mesh.baselinePoint(0, 0).z, -10.0f) << "value 0 lies below a map of positive values";
    EXPECT_FLOAT_EQ(w.mesh.vertex(1, 1).trail, 0.99f);  // model (0, 1)
    EXPECT_FLOAT_EQ(w.mesh.vertex(0, 1).trail, 0.01f);
    EXPECT_FLOAT_EQ(w.mesh.vertex(1, 0).trail, 0.5f);

    // Taking the model away must leave a mesh that can still be asked: no rows, and a surface
    // point at height 0.
    w.mesh.setModel(nullptr);
    EXPECT_TRUE(w.mesh.empty());
    EXPECT_EQ(w.mesh.rows(), 0u);
    EXPECT_EQ(w.mesh.surfacePoint(0.5f, 0.5f).z, 0.0f);
}

}  // namespace
