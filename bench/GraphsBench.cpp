// One frame of the 3D map graph at 1920x1080: maps of 8 x 8, 32 x 32 and
// 100 x 100 sites in the gradient and the state colour modes, with trails
// on the wire, a soft selection and the percent-change preview on. A frame
// after the camera moved draws the whole window; with the camera still, a
// frame after the ECU's site moved, and one after a cell was edited (the
// mesh rebuilt as the canvas does), draw again only what changed over the
// kept picture. Beside each frame, the sort of its primitives alone, for
// the share the painter's order costs. The floor is the same faces filled
// by AGG alone on one thread (four flat triangles each with an anti-aliased
// and a covering pass, no scene, no sort, no edges). Headless.
//   build/bench/graphs_bench
#include "BenchRatios.h"

#include "app/base/graphs/MapGraphSettings.h"
#include "app/base/graphs/MapMesh.h"
#include "app/base/graphs/MapRenderer.h"
#include "app/base/graphs/tests/FakeMapModel.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/tables/DelaunayTriangulation.h"
#include "app/base/tables/FillMethods.h"
#include "app/base/tables/MetaObjectModelProxy.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Scene {
    Scene(int n, int colourMode) : model(n, n), mesh(settings), renderer(settings), pixels(std::size_t(kWidth) * kHeight * 3) {
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) model.set(r, c, std::sin(r * 6.0 / n) * std::cos(c * 5.0 / n) * 50.0 + 50.0);
        settings.resetView();
        settings.colourMode = colourMode;
        settings.trailMode = kTrailYes;
        settings.trailValue = [n](int column, int row) { return (column + row) % 7 == 0 ? 1.0 : 0.0; };
        settings.ecuConnected = true;
        settings.ecuXIndex = n / 2;
        settings.ecuYIndex = n / 3;
        settings.ecuXFraction = 0.2;
        settings.selection.resize(uint32_t(n), uint32_t(n));
        settings.selection.setSoftRange(2.0);
        settings.selection.add(vorn::ModelIndex(n / 2, n / 2));
        settings.selection.rebuildWeights();
        settings.percentChangeActive = true;
        settings.percentChange = 0.2;
        renderer.setMesh(&mesh);
        mesh.setModel(&model);
        renderer.render(frame());  // sizes the working storage
    }
    MapFrame frame() { return MapFrame{pixels.data(), kWidth * 3, kWidth, kHeight, 100}; }

    bool ready = (appSettings(), true);
    MapGraphSettings settings;
    graphs_test::FakeMapModel model;
    MapMeshAgg mesh;
    MapRendererAgg renderer;
    std::vector<uint8_t> pixels;
};

// The camera moves a little every frame, so nothing of the last picture
// stands.
void BM_Render(benchmark::State& state, int n, int mode) {
    Scene scene(n, mode);
    const float x = scene.settings.translation[0];
    int frame = 0;
    for (auto _ : state) {
        scene.settings.translation[0] = x + (++frame % 2 ? 0.001f : 0.0f);
        scene.renderer.render(scene.frame());
        benchmark::DoNotOptimize(scene.pixels.data());
    }
}

// The ECU's site walks across the map by tenths of a site.
void BM_RenderLiveSite(benchmark::State& state, int n, int mode) {
    Scene scene(n, mode);
    int step = 0;
    for (auto _ : state) {
        ++step;
        scene.settings.ecuXIndex = n / 4 + (step / 10) % (n / 2);
        scene.settings.ecuXFraction = (step % 10) / 10.0;
        scene.renderer.render(scene.frame());
        benchmark::DoNotOptimize(scene.pixels.data());
    }
}

// One cell inside the value range changes back and forth.
void BM_RenderEdit(benchmark::State& state, int n, int mode) {
    Scene scene(n, mode);
    int step = 0;
    for (auto _ : state) {
        scene.model.set(n / 3, n / 4, ++step % 2 ? 40.0 : 60.0);
        scene.mesh.rebuild();
        scene.renderer.render(scene.frame());
        benchmark::DoNotOptimize(scene.pixels.data());
    }
}

void BM_Sort(benchmark::State& state, int n, int mode) {
    Scene scene(n, mode);
    scene.renderer.buildScene(kWidth, kHeight);
    for (auto _ : state) {
        scene.renderer.sortScene();
        benchmark::DoNotOptimize(scene.renderer.drawOrder().data());
    }
}

void BM_AggFloor(benchmark::State& state, int n) {
    Scene scene(n, kColourGraphSolid);
    scene.renderer.buildScene(kWidth, kHeight);
    for (auto _ : state) {
        scene.renderer.fillFacesOnly(scene.frame());
        benchmark::DoNotOptimize(scene.pixels.data());
    }
}

// The ratio table finds rows by name, so every case is named.
BENCHMARK_CAPTURE(BM_Render, gradient_8, 8, kColourGraphGradient)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, state_8, 8, kColourGraphState)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, gradient_32, 32, kColourGraphGradient)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, state_32, 32, kColourGraphState)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, gradient_100, 100, kColourGraphGradient)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, state_100, 100, kColourGraphState)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderLiveSite, gradient_32, 32, kColourGraphGradient)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderLiveSite, state_32, 32, kColourGraphState)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderLiveSite, gradient_100, 100, kColourGraphGradient)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderEdit, gradient_32, 32, kColourGraphGradient)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderEdit, gradient_100, 100, kColourGraphGradient)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sort, gradient_32, 32, kColourGraphGradient)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sort, gradient_100, 100, kColourGraphGradient)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sort, state_100, 100, kColourGraphState)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AggFloor, 8, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AggFloor, 32, 32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AggFloor, 100, 100)->Unit(benchmark::kMillisecond);

// A Delaunay fill of a 64 x 64 map from n sources spread at random over
// it, through the view's proxy as the sparse-fill tool runs it; the floor
// is the triangulation of the same (skewed) points alone.
struct FillScene {
    explicit FillScene(int n) : model(64, 64), proxy(new MetaObjectModelProxy()) {
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) model.set(r, c, std::sin(r / 9.0) * std::cos(c / 7.0) * 50.0 + 50.0);
        proxy->setSource(&model, 0);
        std::mt19937 random(20261220);
        std::uniform_int_distribution<int> cell(0, 63);
        while (sources.count() < n) sources.add(vorn::ModelIndex(cell(random), cell(random)));
        for (int i = 0; i < sources.count(); ++i) {
            const vorn::ModelIndex s = sources.at(i);
            const double x = s.column() + 0.0001 * s.row() * s.row();
            points.push_back(FillPoint{x, s.row() + 0.0001 * x * x, 1.0});
        }
    }
    bool ready = (appSettings(), true);
    graphs_test::FakeMapModel model;
    vorn::RefCountedGuardedPtr<MetaObjectModelProxy> proxy;
    vorn::ModelSelection sources;
    std::vector<FillPoint> points;
};

void BM_DelaunayFill(benchmark::State& state, int n) {
    FillScene scene(n);
    DelaunayFill fill;
    std::vector<vorncom::Var> values;
    for (auto _ : state) {
        values.clear();
        fill.fill(values, *scene.proxy, scene.sources);
        benchmark::DoNotOptimize(values.data());
    }
}

void BM_Triangulate(benchmark::State& state, int n) {
    FillScene scene(n);
    DelaunayTriangulation t;
    for (auto _ : state) {
        t.reset();
        t.reserve(scene.points.size());
        for (const FillPoint& p : scene.points) t.addPoint(p);
        t.triangulate();
        benchmark::DoNotOptimize(t.triangles().data());
    }
}

BENCHMARK_CAPTURE(BM_DelaunayFill, 40, 40)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DelaunayFill, 2000, 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Triangulate, 40, 40)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Triangulate, 2000, 2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const std::string gradient100 = "BM_Render/gradient_100", state100 = "BM_Render/state_100";
    return bench::runWithRatios(
        argc, argv,
        {{"32 x 32, gradient: frame vs the 60 Hz frame", "BM_Render/gradient_32", "", 1.0, bench::kFrameMs},
         {"32 x 32, state: frame vs the 60 Hz frame", "BM_Render/state_32", "", 1.0, bench::kFrameMs},
         {"32 x 32, gradient: frame vs AGG-only floor", "BM_Render/gradient_32", "BM_AggFloor/32", 1.3},
         {"32 x 32, state: frame vs AGG-only floor", "BM_Render/state_32", "BM_AggFloor/32", 1.3},
         {"100 x 100, gradient: frame vs two 60 Hz frames", gradient100, "", 1.0, 2 * bench::kFrameMs},
         {"100 x 100, state: frame vs two 60 Hz frames", state100, "", 1.0, 2 * bench::kFrameMs},
         {"32 x 32, gradient: ECU site moved vs the 60 Hz frame", "BM_RenderLiveSite/gradient_32", "", 1.0,
          bench::kFrameMs},
         {"32 x 32, state: ECU site moved vs the 60 Hz frame", "BM_RenderLiveSite/state_32", "", 1.0, bench::kFrameMs},
         {"100 x 100, gradient: ECU site moved vs the 60 Hz frame", "BM_RenderLiveSite/gradient_100", "", 1.0,
          bench::kFrameMs},
         {"32 x 32, gradient: cell edited vs the 60 Hz frame", "BM_RenderEdit/gradient_32", "", 1.0, bench::kFrameMs},
         {"100 x 100, gradient: cell edited vs the 60 Hz frame", "BM_RenderEdit/gradient_100", "", 1.0,
          bench::kFrameMs},
         {"100 x 100, gradient: frame vs the 16 ms budget", gradient100, "", 1.0, 16.0},
         {"100 x 100, state: frame vs the 16 ms budget", state100, "", 1.0, 16.0},
         {"100 x 100, gradient: frame vs AGG-only floor", gradient100, "BM_AggFloor/100", 0},
         {"100 x 100, state: frame vs AGG-only floor", state100, "BM_AggFloor/100", 0},
         {"100 x 100, gradient: share spent sorting", "BM_Sort/gradient_100", gradient100, 0},
         {"100 x 100, state: share spent sorting", "BM_Sort/state_100", state100, 0},
         {"32 x 32, gradient: share spent sorting", "BM_Sort/gradient_32", "BM_Render/gradient_32", 0},
         {"64 x 64 Delaunay fill, 40 sources, vs the 50 ms budget", "BM_DelaunayFill/40", "", 1.0, 50.0},
         {"64 x 64 Delaunay fill, 2000 sources, vs the 50 ms budget", "BM_DelaunayFill/2000", "", 1.0, 50.0},
         {"64 x 64 Delaunay fill, 40 sources, vs the triangulation alone", "BM_DelaunayFill/40", "BM_Triangulate/40", 0},
         {"64 x 64 Delaunay fill, 2000 sources, vs the triangulation alone", "BM_DelaunayFill/2000",
          "BM_Triangulate/2000", 0}});
}
