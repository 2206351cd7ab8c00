// The map grid of the map and table views over a 64 x 64 map filling a
// 1920x1080 window: a full repaint with the cell texts cached (the budget
// is one 60 Hz frame), and the first paint after the texts were dropped
// (the grid bound anew, so every text is made again). The peer is the
// framework's model grid painting the same 4,096 texts from a plain model
// in the same viewport.
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/map_grid_bench
#include "BenchRatios.h"
#include "BenchToolkit.h"
#include "MapGridBenchWorld.h"

#include "app/base/settings/AppSettings.h"
#include "app/gui/tables/MetaGrid2.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Resources.h"

#include <benchmark/benchmark.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <cstdio>

namespace {

using map_grid_bench::BenchModelGrid;
using map_grid_bench::TextTableModel;
using map_grid_bench::World;

constexpr int kSide = 64;
const wxSize kViewport(1920, 1080);

World* g_world = nullptr;
MetaGrid2* g_grid = nullptr;
TextTableModel* g_texts = nullptr;
BenchModelGrid* g_peer = nullptr;
wxBitmap* g_bitmap = nullptr;

void renderGrid() {
    wxMemoryDC dc(*g_bitmap);
    g_grid->render(dc);
}

void BM_MapGridFullRepaintCached(benchmark::State& state) {
    renderGrid();
    for (auto _ : state) renderGrid();
}

// The grid bound anew before each paint: fresh proxies with empty text
// caches, a layout pass, and every text made again from the values.
void BM_MapGridFirstPaintEmptyCache(benchmark::State& state) {
    for (auto _ : state) {
        g_grid->setModel(nullptr);
        g_grid->setModel(g_world->model());
        renderGrid();
    }
}

void BM_ModelGridSameTexts(benchmark::State& state) { map_grid_bench::paintPeer(state, *g_peer); }

BENCHMARK(BM_MapGridFullRepaintCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapGridFirstPaintEmptyCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelGridSameTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startBareApp(argv)) return 1;
    vorn::gui::wx::installColourServices();
    vorn::gui::wx::registerGuiResources(vorn::gui::wx::resourceCollection());
    (void)appSettings();

    g_world = new World(L"MapGridBench", kSide, [](int, int) { return uint8_t(1); });
    auto* frame = new wxFrame(nullptr, wxID_ANY, "map grid bench");
    g_grid = new MetaGrid2(frame);
    g_grid->setColourMode(4);
    g_grid->setModel(g_world->model());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(g_grid, 1, wxEXPAND);
    frame->SetSizer(sizer);
    bench::showLaidOut(frame, kViewport);
    g_grid->layoutNow();
    g_bitmap = new wxBitmap(g_grid->GetClientSize(), 24);

    g_texts = map_grid_bench::readTexts(*g_grid, kSide);
    map_grid_bench::printLayout(*g_grid);
    g_peer = map_grid_bench::showPeer(g_texts, kViewport);

    const int result = bench::runWithRatios(
        argc, argv,
        {{"map grid full repaint, texts cached, vs the model grid on the same texts", "BM_MapGridFullRepaintCached",
          "BM_ModelGridSameTexts", 0},
         {"map grid full repaint, texts cached, vs a frame", "BM_MapGridFullRepaintCached", "", 16 / bench::kFrameMs,
          bench::kFrameMs},
         {"map grid first paint, empty text cache, vs the model grid", "BM_MapGridFirstPaintEmptyCache",
          "BM_ModelGridSameTexts", 0}});
    g_grid->setModel(nullptr);
    g_peer->setModel(nullptr);
    frame->Destroy();
    g_peer->GetParent()->Destroy();
    wxTheApp->Yield();
    delete g_bitmap;
    delete g_texts;
    delete g_world;
    wxEntryCleanup();
    return result;
}
