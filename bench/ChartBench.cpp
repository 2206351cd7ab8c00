// The 2D chart with one layer of 1,000,000 samples in a 1920x1080 bitmap:
// layout and draw through the Cairo renderer, with the polyline decimated
// per pixel column. The peer strokes the same points undecimated in the same
// chart. Also one recompute of an axis's tick generator.
//   xvfb-run -a build/bench/chart_bench
#include "BenchRatios.h"
#include "BenchToolkit.h"

#include "framework/gui/chart/Chart2D.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>

#include <cmath>

namespace {

using namespace vorn::gui::wx;

const wxSize kSize(1920, 1080);

// Both settings of decimate build the same chart over the same data, so the two timings differ
// only in how the layer strokes its line.
struct Fixture {
    explicit Fixture(bool decimate) {
        auto x = std::make_shared<ChartAxis>();
        x->min = 0;
        x->max = 1e6;
        x->title = "Sample";
        auto y = std::make_shared<ChartAxis>();
        y->horizontal = false;
        y->min = -1.5;
        y->max = 1.5;
        y->title = "Value";
        auto set = std::make_shared<ChartDataSet>();
        set->dimensions.push_back({[](double t) { return t; }, [](double v) { return v; }, x});
        // The sum stays within ±1.3, inside the axis range of ±1.5. The fast term repeats about
        // every 17 samples and a pixel column covers at least 520, so each column holds many full
        // swings.
        set->dimensions.push_back({[](double t) { return std::sin(t * 0.001) + 0.3 * std::sin(t * 0.37); }, nullptr, y});
        set->tStart = 0;
        set->tEnd = 999999;
        set->tStep = 1;
        layer = std::make_shared<ChartLayer2DLine>(set);
        layer->decimate = decimate;
        chart.addLayer(layer);
    }
    // Layout measures through the renderer, so it comes after begin. It is repeated on every pass
    // and its cost is part of the timing.
    void run() {
        renderer.begin(bitmap);
        chart.layout(wxRect(wxPoint(0, 0), kSize), renderer);
        chart.draw(renderer);
        renderer.end();
    }
    Chart2D chart;
    std::shared_ptr<ChartLayer2DLine> layer;
    ChartRendererGC renderer;
    wxBitmap bitmap{kSize, 24};
};

void BM_ChartDecimated(benchmark::State& state) {
    Fixture f(true);
    for (auto _ : state) f.run();
    // Read after the loop, as the list of stroked points belongs to the last draw.
    state.counters["stroked"] = double(f.layer->stroked.size());
}

void BM_ChartUndecimated(benchmark::State& state) {
    Fixture f(false);
    for (auto _ : state) f.run();
    state.counters["stroked"] = double(f.layer->points.size());
}

void BM_TickRecompute(benchmark::State& state) {
    Fixture f(true);
    // One full pass lays the chart out first, so the ticks are recomputed for an axis that has its
    // place.
    f.run();
    AxisTickGen& ticks = f.chart.xAxes[0]->ticks;
    f.renderer.begin(f.bitmap);
    // Outside run() the metrics are given the renderer by hand.
    f.chart.metrics->renderer = &f.renderer;
    for (auto _ : state) ticks.recompute();
    // Cleared before the drawing ends, and because the renderer, declared after the chart, is
    // destroyed before it.
    f.chart.metrics->renderer = nullptr;
    f.renderer.end();
}

BENCHMARK(BM_ChartDecimated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartUndecimated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickRecompute)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startBareApp(argv)) return 1;
    const int result = bench::runWithRatios(
        argc, argv, {{"1,000,000 samples decimated vs stroked whole", "BM_ChartDecimated", "BM_ChartUndecimated", 0}});
    wxEntryCleanup();
    return result;
}
