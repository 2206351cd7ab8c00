// The map grid's cell painting over a 32 x 32 map filling a 1920x1080
// window: a full repaint in the state-and-gradient colour mode with cell
// states and locks, trails over a third of the sites and a soft selection,
// in milliseconds, with the DC's state changes counted (the budget is
// 8 ms). The peer is the framework's model grid painting the same 1,024
// texts as plain text cells in the same viewport.
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/grid_paint_bench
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
#include <utility>

namespace {

using map_grid_bench::BenchModelGrid;
using map_grid_bench::TextTableModel;
using map_grid_bench::World;

constexpr int kSide = 32;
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

int g_stateChanges = 0;

// Mode 5 (state colours with the value gradient), trails over a third of
// the sites and a soft selection of range 3 around five sites.
void BM_GridFullRepaintStatesTrailsSoft(benchmark::State& state) {
    renderGrid();
    for (auto _ : state) renderGrid();
    g_stateChanges = g_grid->paintStateChanges();
    state.counters["dc_state_changes"] = g_stateChanges;
}

void BM_ModelGridSameTexts(benchmark::State& state) { map_grid_bench::paintPeer(state, *g_peer); }

BENCHMARK(BM_GridFullRepaintStatesTrailsSoft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelGridSameTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startBareApp(argv)) return 1;
    vorn::gui::wx::installColourServices();
    vorn::gui::wx::registerGuiResources(vorn::gui::wx::resourceCollection());
    (void)appSettings();

    g_world = new World(L"GridPaintBench", kSide, [](int c, int r) {
        // The states 0 .. 7 spread over the cells, every fifth locked.
        return uint8_t((c + 3 * r) % 8 | ((c + r) % 5 == 0 ? 0x80 : 0));
    });
    auto* frame = new wxFrame(nullptr, wxID_ANY, "grid paint bench");
    g_grid = new MetaGrid2(frame);
    g_grid->setColourMode(5);
    g_grid->setModel(g_world->model());
    g_grid->setTrailWeights([](int column, int row) { return (column + row) % 3 == 0 ? 0.1 * ((column * row) % 10) : 0.0; });
    g_grid->setTrailMode(1);
    vorn::ModelSelection picked;
    for (const auto& [r, c] : {std::pair{4, 4}, {10, 20}, {16, 16}, {25, 5}, {28, 30}}) picked.add(vorn::ModelIndex(r, c));
    g_grid->setCellsSelection(picked);
    g_grid->setSoftSelectionRange(3.0);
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
        {{"32 x 32 grid full repaint with states, trails and soft weights, vs the model grid on the same texts",
          "BM_GridFullRepaintStatesTrailsSoft", "BM_ModelGridSameTexts", 0},
         {"32 x 32 grid full repaint vs its 8 ms budget", "BM_GridFullRepaintStatesTrailsSoft", "", 1.0, 8.0}});
    std::printf("DC state changes per repaint: %d\n", g_stateChanges);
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
