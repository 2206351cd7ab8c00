// The map grid's cell painting over a 32 x 32 map filling a 1920x1080
// window: a full repaint in the state-and-gradient colour mode with cell
// states and locks, trails over a third of the sites and a soft selection,
// in milliseconds, with the DC's state changes counted (the budget is
// 8 ms). The peer is the framework's model grid painting the same 1,024
// texts as plain text cells in the same viewport.
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/grid_paint_bench
#include "BenchRatios.h"
#include "BenchToolkit.h"

#include "app/editors/browser/base/IMetaObjectModel.h"
#include "app/editors/tables/MetaGrid2.h"
#include "app/editors/browser/base/ModelManager.h"
#include "app/editors/browser/base/ObjectModelSession.h"
#include "app/settings/user/AppSettings.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Model.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <benchmark/benchmark.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSide = 32;
const wxSize kViewport(1920, 1080);

// The texts the map grid shows, read once from its cells proxy.
class TextTableModel : public vorn::Model {
public:
    std::vector<vorn::String> texts;

    int rowCount(const vorn::ModelIndex& parent) const override { return parent.isInvalid() ? kSide : 0; }
    int columnCount(const vorn::ModelIndex&) const override { return kSide; }
    vorn::String text(const vorn::ModelIndex& index, int role) const override {
        if (role != vorn::DisplayRole || index.row() < 0 || index.row() >= kSide || index.column() < 0 ||
            index.column() >= kSide)
            return {};
        return texts[std::size_t(index.row() * kSide + index.column())];
    }
    uint32_t flags(const vorn::ModelIndex&) const override { return 7; }
};

class BenchModelGrid : public vorn::gui::wx::ModelGrid {
public:
    using ModelGrid::ModelGrid;
    using ModelGrid::paintBuffer;
};

// The session the grid's models come from.
class BenchSession : public vorn::GuardedObject, public ObjectModelSession {
public:
    explicit BenchSession(vorncom::Ecu* ecu) : m_ecu(ecu), m_manager(std::make_unique<ModelManager>(this)) {}
    ~BenchSession() override { m_manager.reset(); }
    vorncom::Ecu* ecu() const override { return m_ecu; }
    ModelManager* modelManager() const override { return m_manager.get(); }

private:
    vorncom::Ecu* m_ecu;
    std::unique_ptr<ModelManager> m_manager;
};

void computedAxis(vorncom::Axis& axis, int count, double start, double step) {
    axis.setCount(count);
    axis.setFixedStart(vorncom::Var(start));
    axis.setFixedOffset(vorncom::Var(step));
}

// "Main" (calibration memory) with the 64 x 64 map "Big" of 2-byte cells
// (x 0.1) over RPM and Load in "Ram"; every cell at raw (7 c + 13 r) % 1000.
struct World {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    vorncom::Map* map = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
    std::unique_ptr<BenchSession> session;

    World() {
        using vorncom::EcuDataRef;
        vorncom::Vyn* d = definition.get();
        d->setName(vorn::String(L"GridPaintBench"));
        const uint32_t mainSize = 2 * kSide * kSide + 64;
        d->regions().append(new vorncom::Region(d, mainSize, EcuDataRef{0x1000, 1, 0},
                                                EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, vorn::String(L"Main"), 0));
        d->regions().append(new vorncom::Region(d, 64, EcuDataRef{0x8000, 1, 0},
                                                EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, vorn::String(L"Ram"), 5));
        auto* rpm = static_cast<vorncom::Parameter*>(
            d->channels().append(new vorncom::Parameter(d, vorn::String(L"RPM"), {0x8000, 2, 0})));
        auto* load = static_cast<vorncom::Parameter*>(
            d->channels().append(new vorncom::Parameter(d, vorn::String(L"Load"), {0x8002, 2, 0})));
        map = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d, vorn::String(L"Big"), {0x1000, 2, 0})));
        computedAxis(map->xAxis(), kSide, 500.0, 500.0);
        map->xAxis().setSourceIndex(rpm->vynIndex());
        computedAxis(map->yAxis(), kSide, 10.0, 10.0);
        map->yAxis().setSourceIndex(load->vynIndex());
        map->setMultiplier(vorncom::Var(0.1));
        map->setFloatingPoint(true);
        calibration = vorncom::Calibration::create(d);
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c)
                // The states 0 .. 7 spread over the cells, every fifth locked.
                map->setRaw(vorncom::Var(uint16_t((7 * c + 13 * r) % 1000)), vorncom::SiteIndex{uint32_t(c), uint32_t(r)},
                            uint8_t((c + 3 * r) % 8 | ((c + r) % 5 == 0 ? 0x80 : 0)), calibration.get());
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        session = std::make_unique<BenchSession>(&ecu);
    }
    ~World() {
        session.reset();
        ecu.setCalibration(nullptr);
    }
    IMetaObjectModel* model() const { return session->modelManager()->model(map); }
};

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

void BM_ModelGridSameTexts(benchmark::State& state) {
    wxMemoryDC warm;
    g_peer->paintBuffer(warm);
    for (auto _ : state) {
        g_peer->refresh();
        wxMemoryDC dc;
        g_peer->paintBuffer(dc);
    }
}

BENCHMARK(BM_GridFullRepaintStatesTrailsSoft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelGridSameTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startBareApp(argv)) return 1;
    vorn::gui::wx::installColourServices();
    vorn::gui::wx::registerGuiResources(vorn::gui::wx::resourceCollection());
    (void)appSettings();

    g_world = new World;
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

    AbstractMetaObjectModelProxy* cells = g_grid->proxy(MetaGrid2::BlockKind::Cells);
    g_texts = new TextTableModel;
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            vorn::String text;
            cells->cellText(text, vorn::ModelIndex(r, c));
            g_texts->texts.push_back(text);
        }
    const meta_grid::LayoutResult& layout = g_grid->layout();
    const meta_grid::BlockGeometry& g = g_grid->geometry(MetaGrid2::BlockKind::Cells);
    std::printf("grid client %dx%d, cells %.1fx%.1f px, cells area %dx%d, scroll range %.0fx%.0f, font %.1f pt\n",
                g_grid->GetClientSize().x, g_grid->GetClientSize().y, layout.cellWidth, layout.cellHeight,
                layout.cells.width, layout.cells.height, g.maxScrollX(), g.maxScrollY(), g_grid->cellFontSize());

    // The peer in a window of its own at the same size, columns and rows
    // sized so that the 4,096 texts fill the viewport as well.
    auto* peerFrame = new wxFrame(nullptr, wxID_ANY, "model grid peer");
    g_peer = new BenchModelGrid(peerFrame);
    g_peer->setDefaultRowHeight(float(kViewport.y) / kSide);
    g_peer->setModel(g_texts);
    for (int i = 0; i < kSide; ++i) g_peer->setColWidth(i, float(kViewport.x) / kSide);
    auto* peerSizer = new wxBoxSizer(wxVERTICAL);
    peerSizer->Add(g_peer, 1, wxEXPAND);
    peerFrame->SetSizer(peerSizer);
    bench::showLaidOut(peerFrame, kViewport);

    const int result = bench::runWithRatios(
        argc, argv,
        {{"32 x 32 grid full repaint with states, trails and soft weights, vs the model grid on the same texts",
          "BM_GridFullRepaintStatesTrailsSoft", "BM_ModelGridSameTexts", 0},
         {"32 x 32 grid full repaint vs its 8 ms budget", "BM_GridFullRepaintStatesTrailsSoft", "", 1.0, 8.0}});
    std::printf("DC state changes per repaint: %d\n", g_stateChanges);
    g_grid->setModel(nullptr);
    g_peer->setModel(nullptr);
    frame->Destroy();
    peerFrame->Destroy();
    wxTheApp->Yield();
    delete g_bitmap;
    delete g_texts;
    delete g_world;
    wxEntryCleanup();
    return result;
}
