// The custom-drawn grid over 1,000,000 rows x 20 columns of generated text in
// a 1920x1080 viewport: a full repaint into the backing bitmap, line and page
// scroll steps, one invalid cell and hit tests. The peer is wxGrid over a
// virtual wxGridTableBase, drawn by wxGrid::Render into a memory DC of the
// same size. The full repaint runs with the grid's text cache (the
// program's path: texts shaped or laid out before are only drawn again),
// without it (the cache emptied before every paint: each text is shaped or
// laid out anew, as on the first paint of a page never shown) and through
// the toolkit's DrawText, which lays out every text every time.
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/grid_bench
#include "BenchRatios.h"
#include "BenchToolkit.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/grids/AbstractGrid.h"
#include "framework/gui/grids/GridTextLayouts.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/sizer.h>

#include <random>

namespace {

constexpr int kRows = 1000000;
constexpr int kColumns = 20;
const wxSize kViewport(1920, 1080);

wxString generatedText(int row, int column) { return wxString::Format("R%07d:C%02d %d", row, column, (row * 31 + column) % 997); }

class BenchGrid : public vorn::gui::wx::AbstractGrid {
public:
    using AbstractGrid::AbstractGrid;
    using AbstractGrid::paintBuffer;
    vorn::String cellText(int row, int column) override { return generatedText(row, column); }
};

class BenchTable : public wxGridTableBase {
public:
    int GetNumberRows() override { return kRows; }
    int GetNumberCols() override { return kColumns; }
    wxString GetValue(int row, int column) override { return generatedText(row, column); }
    void SetValue(int, int, const wxString&) override {}
};

wxFrame* g_frame = nullptr;
BenchGrid* g_grid = nullptr;
wxGrid* g_peer = nullptr;

void paintOnce() {
    wxMemoryDC dc;
    g_grid->paintBuffer(dc);
}

void BM_GridFullRepaint(benchmark::State& state) {
    g_grid->scrollTo(0, 400000 * 20);
    for (auto _ : state) {
        g_grid->refresh();
        paintOnce();
    }
}

// The same without the text cache: nothing kept from the paint before.
void BM_GridFullRepaintUncached(benchmark::State& state) {
    auto& layouts = vorn::gui::wx::GridTextLayouts::shared();
    g_grid->scrollTo(0, 400000 * 20);
    for (auto _ : state) {
        layouts.clear();
        g_grid->refresh();
        paintOnce();
    }
}

// The same through the toolkit's DrawText for every text.
void BM_GridFullRepaintToolkit(benchmark::State& state) {
    auto& layouts = vorn::gui::wx::GridTextLayouts::shared();
    layouts.setEnabled(false);
    g_grid->scrollTo(0, 400000 * 20);
    for (auto _ : state) {
        g_grid->refresh();
        paintOnce();
    }
    layouts.setEnabled(true);
}

void BM_WxGridRender(benchmark::State& state) {
    wxBitmap bitmap(kViewport, 32);
    const int rows = kViewport.y / g_peer->GetDefaultRowSize() + 1;
    const int columns = kViewport.x / g_peer->GetDefaultColSize() + 1;
    for (auto _ : state) {
        wxMemoryDC dc(bitmap);
        g_peer->Render(dc, wxPoint(0, 0), kViewport, wxGridCellCoords(400000, 0),
                       wxGridCellCoords(400000 + rows, std::min(columns, kColumns) - 1), wxGRID_DRAW_CELL_LINES);
    }
}

void scrollSteps(benchmark::State& state, int step) {
    g_grid->scrollTo(0, 400000 * 20);
    g_grid->refresh();
    paintOnce();
    int direction = 1;
    int y = 400000 * 20;
    for (auto _ : state) {
        y += direction * step;
        direction = -direction;
        g_grid->scrollTo(0, y);
        paintOnce();
    }
}

void BM_GridLineScroll(benchmark::State& state) { scrollSteps(state, 20); }
void BM_GridPageScroll(benchmark::State& state) { scrollSteps(state, (kViewport.y / 20 - 1) * 20); }

void BM_GridInvalidCell(benchmark::State& state) {
    g_grid->scrollTo(0, 400000 * 20);
    g_grid->refresh();
    paintOnce();
    for (auto _ : state) {
        g_grid->refreshRegion(vorn::ModelSelection(vorn::ModelIndex(400010, 7)));
        paintOnce();
    }
}

void BM_GridHitTest(benchmark::State& state) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> xs(0, g_grid->columnAxis()->totalSize() - 1);
    std::uniform_int_distribution<int> ys(0, g_grid->rowAxis()->totalSize() - 1);
    int row = 0, column = 0;
    for (auto _ : state) {
        g_grid->hitTest(xs(random), ys(random), &row, &column);
        benchmark::DoNotOptimize(row + column);
    }
}

BENCHMARK(BM_GridFullRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFullRepaintUncached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFullRepaintToolkit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WxGridRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLineScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPageScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridInvalidCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridHitTest)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startBareApp(argv)) return 1;
    vorn::gui::wx::installColourServices();

    g_frame = new wxFrame(nullptr, wxID_ANY, "grid bench");
    g_grid = new BenchGrid(g_frame);
    g_grid->setDefaultRowHeight(20.0f);
    g_grid->setColumnCount(kColumns);
    for (int i = 0; i < kColumns; ++i) g_grid->setColWidth(i, 110.0f);
    g_grid->setRowCount(kRows);
    g_peer = new wxGrid(g_frame, wxID_ANY);
    g_peer->SetTable(new BenchTable, true);
    g_peer->SetDefaultRowSize(20);
    g_peer->SetDefaultColSize(110);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(g_grid, 1, wxEXPAND);
    g_frame->SetSizer(sizer);
    g_peer->Hide();
    bench::showLaidOut(g_frame, kViewport);
    std::printf("viewport %dx%d\n", g_grid->viewport()->GetClientSize().x, g_grid->viewport()->GetClientSize().y);

    const int result = bench::runWithRatios(argc, argv,
                                            {{"full repaint 1920x1080 vs wxGrid::Render", "BM_GridFullRepaint",
                                              "BM_WxGridRender", 0},
                                             {"full repaint without the layout cache vs wxGrid::Render",
                                              "BM_GridFullRepaintUncached", "BM_WxGridRender", 0},
                                             {"full repaint through the toolkit's DrawText vs wxGrid::Render",
                                              "BM_GridFullRepaintToolkit", "BM_WxGridRender", 0},
                                             {"full repaint without the layout cache vs a frame",
                                              "BM_GridFullRepaintUncached", "", 12 / bench::kFrameMs, bench::kFrameMs},
                                             {"page scroll vs a frame", "BM_GridPageScroll", "", 8 / bench::kFrameMs,
                                              bench::kFrameMs}});
    g_frame->Destroy();
    wxEntryCleanup();
    return result;
}
