// The model grid over a 1,000,000-row, 20-column list model behind the
// sorting proxy in a 1920x1080 viewport: binding, a full repaint (also
// without the text-layout cache), a line and a page scroll step, one changed
// cell, 1,000 rows inserted at the top, and 20,000 rows and all rows
// selected and mapped to the root model. The peer is wxGrid over a virtual
// wxGridTableBase of the same texts, drawn by wxGrid::Render into a memory DC
// of the same size; the floor of a frame is a bare memory DC given the same
// texts by the toolkit's DrawText.
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/model_grid_bench
#include "BenchRatios.h"
#include "BenchToolkit.h"

#include "framework/core/Model.h"
#include "framework/core/ModelProxySort.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GridTextLayouts.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/sizer.h>

#include <vector>

namespace {

constexpr int kRows = 1000000;
constexpr int kColumns = 20;
const wxSize kViewport(1920, 1080);

wxString generatedText(int key, int column) {
    return wxString::Format("R%07d:C%02d %d", key, column, (key * 31 + column) % 997);
}

// A list of row keys; the texts are generated from the key.
class BenchListModel : public vorn::Model {
public:
    std::vector<int> keys;

    int rowCount(const vorn::ModelIndex& parent) const override {
        return parent.isInvalid() ? int(keys.size()) : 0;
    }
    int columnCount(const vorn::ModelIndex&) const override { return kColumns; }
    vorn::String text(const vorn::ModelIndex& index, int role) const override {
        if (role != vorn::DisplayRole || index.row() < 0 || index.row() >= int(keys.size())) return {};
        return vorn::String(generatedText(keys[std::size_t(index.row())], index.column()));
    }
    uint32_t flags(const vorn::ModelIndex&) const override { return 7; }
    void insertAtTop(int count) {
        keys.insert(keys.begin(), std::size_t(count), -1);
        rowsInserted(vorn::rootIndex(), 0, count - 1);
    }
    void removeFromTop(int count) {
        keys.erase(keys.begin(), keys.begin() + count);
        rowsRemoved(vorn::rootIndex(), 0, count - 1);
    }
};

class BenchTable : public wxGridTableBase {
public:
    int GetNumberRows() override { return kRows; }
    int GetNumberCols() override { return kColumns; }
    wxString GetValue(int row, int column) override { return generatedText(row, column); }
    void SetValue(int, int, const wxString&) override {}
};

class BenchModelGrid : public vorn::gui::wx::ModelGrid {
public:
    using ModelGrid::ModelGrid;
    using ModelGrid::paintBuffer;
};

BenchListModel* g_model = nullptr;
vorn::ModelProxySort* g_proxy = nullptr;
BenchModelGrid* g_grid = nullptr;
wxGrid* g_peer = nullptr;

void paintOnce() {
    wxMemoryDC dc;
    g_grid->paintBuffer(dc);
}

void showMiddle() {
    g_grid->scrollTo(0, 400000 * 20);
    g_grid->refresh();
    paintOnce();
}

void BM_ModelGridBind(benchmark::State& state) {
    for (auto _ : state) {
        g_grid->setModel(nullptr);
        g_grid->setModel(g_proxy);
    }
}

void BM_ModelGridFullRepaint(benchmark::State& state) {
    g_grid->scrollTo(0, 400000 * 20);
    for (auto _ : state) {
        g_grid->refresh();
        paintOnce();
    }
}

// The same without the text-layout cache: every text laid out again.
void BM_ModelGridFullRepaintUncached(benchmark::State& state) {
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

// The floor of a frame: a bare toolkit memory DC of the viewport's size
// cleared and given the same texts at the same cells in the grid's font,
// one DrawText each, with the cell lines; no model, no clipping, no cache.
void BM_BarePanelPaint(benchmark::State& state) {
    wxBitmap bitmap(kViewport, 32);
    const int rows = kViewport.y / 20 + 1;
    const int columns = std::min(kViewport.x / 110 + 1, kColumns);
    for (auto _ : state) {
        wxMemoryDC dc(bitmap);
        dc.SetFont(g_grid->viewport()->GetFont());
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(*wxLIGHT_GREY_PEN);
        dc.SetTextForeground(*wxBLACK);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) dc.DrawText(generatedText(400000 + r, c), c * 110 + 2, r * 20 + 2);
            dc.DrawLine(0, r * 20 + 19, kViewport.x, r * 20 + 19);
        }
        for (int c = 0; c < columns; ++c) dc.DrawLine(c * 110 + 109, 0, c * 110 + 109, kViewport.y);
    }
}

void BM_ModelGridScrollStep(benchmark::State& state) {
    showMiddle();
    int direction = 1;
    int y = 400000 * 20;
    for (auto _ : state) {
        y += direction * 20;
        direction = -direction;
        g_grid->scrollTo(0, y);
        paintOnce();
    }
}

// A page down and back up: all but one row of the viewport is new.
void BM_ModelGridPageScroll(benchmark::State& state) {
    showMiddle();
    const int page = (kViewport.y / 20 - 1) * 20;
    int direction = 1;
    int y = 400000 * 20;
    for (auto _ : state) {
        y += direction * page;
        direction = -direction;
        g_grid->scrollTo(0, y);
        paintOnce();
    }
}

void BM_ModelGridChangedCell(benchmark::State& state) {
    showMiddle();
    const vorn::ModelSelection changed(vorn::ModelIndex(400010, 7));
    for (auto _ : state) {
        g_model->notifyChanged(changed);
        paintOnce();
    }
}

void BM_ModelGridInsert1000AtTop(benchmark::State& state) {
    showMiddle();
    for (auto _ : state) {
        g_model->insertAtTop(1000);
        paintOnce();
        state.PauseTiming();
        g_model->removeFromTop(1000);
        paintOnce();
        state.ResumeTiming();
    }
}

// The selection is built before timing; the grid's part (normalising,
// mapping to the root, the painting lookups) is what is measured, up to every
// row of the list.
void BM_ModelGridSelectRowsToRoot(benchmark::State& state) {
    const int count = int(state.range(0));
    vorn::ModelSelection rows;
    for (int r = 0; r < count; ++r) rows.add(vorn::ModelIndex(r, -1));
    for (auto _ : state) {
        g_grid->setSelection(rows);
        benchmark::DoNotOptimize(g_grid->rootSelection().count());
        state.PauseTiming();
        g_grid->setSelection(vorn::ModelSelection());
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ModelGridBind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelGridFullRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelGridFullRepaintUncached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WxGridRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePanelPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelGridScrollStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelGridPageScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelGridChangedCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelGridInsert1000AtTop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelGridSelectRowsToRoot)->Arg(20000)->Arg(kRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startBareApp(argv)) return 1;
    vorn::gui::wx::installColourServices();

    g_model = new BenchListModel;
    g_model->keys.resize(kRows);
    for (int i = 0; i < kRows; ++i) g_model->keys[std::size_t(i)] = i;
    g_proxy = new vorn::ModelProxySort;
    g_proxy->setSourceModel(g_model);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "model grid bench");
    g_grid = new BenchModelGrid(frame);
    g_grid->setDefaultRowHeight(20.0f);
    g_grid->setSelectionUnit(1);
    g_grid->setModel(g_proxy);
    for (int i = 0; i < kColumns; ++i) g_grid->setColWidth(i, 110.0f);
    g_peer = new wxGrid(frame, wxID_ANY);
    g_peer->SetTable(new BenchTable, true);
    g_peer->SetDefaultRowSize(20);
    g_peer->SetDefaultColSize(110);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(g_grid, 1, wxEXPAND);
    frame->SetSizer(sizer);
    g_peer->Hide();
    bench::showLaidOut(frame, kViewport);
    std::printf("viewport %dx%d, rows %d\n", g_grid->viewport()->GetClientSize().x,
                g_grid->viewport()->GetClientSize().y, g_grid->rowCount());

    const int result = bench::runWithRatios(
        argc, argv,
        {{"model grid full repaint 1920x1080 vs wxGrid::Render", "BM_ModelGridFullRepaint", "BM_WxGridRender", 0},
         {"full repaint without the layout cache vs a frame", "BM_ModelGridFullRepaintUncached", "",
          12 / bench::kFrameMs, bench::kFrameMs},
         {"floor: bare toolkit panel, same texts, vs a frame", "BM_BarePanelPaint", "", 0, bench::kFrameMs},
         {"full repaint without the layout cache vs the floor", "BM_ModelGridFullRepaintUncached",
          "BM_BarePanelPaint", 0},
         {"page scroll vs a frame", "BM_ModelGridPageScroll", "", 8 / bench::kFrameMs, bench::kFrameMs}});
    g_grid->setModel(nullptr);
    frame->Destroy();
    delete g_proxy;
    delete g_model;
    wxEntryCleanup();
    return result;
}
