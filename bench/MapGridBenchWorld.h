#pragma once
// What the map grid's paint benchmarks share: a square map in calibration
// memory with the session its models come from, the texts the grid shows,
// and the peer: the framework's model grid painting those texts as plain
// text cells in a window of the same size.

#include "BenchToolkit.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/gui/tables/MetaGrid2.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Model.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <benchmark/benchmark.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace map_grid_bench {

// A side x side table of texts, row by row.
class TextTableModel : public vorn::Model {
public:
    explicit TextTableModel(int side) : side(side) {}

    int side;
    std::vector<vorn::String> texts;

    int rowCount(const vorn::ModelIndex& parent) const override { return parent.isInvalid() ? side : 0; }
    int columnCount(const vorn::ModelIndex&) const override { return side; }
    vorn::String text(const vorn::ModelIndex& index, int role) const override {
        if (role != vorn::DisplayRole || index.row() < 0 || index.row() >= side || index.column() < 0 ||
            index.column() >= side)
            return {};
        return texts[std::size_t(index.row() * side + index.column())];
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

inline void computedAxis(vorncom::Axis& axis, int count, double start, double step) {
    axis.setCount(count);
    axis.setFixedStart(vorncom::Var(start));
    axis.setFixedOffset(vorncom::Var(step));
}

// "Main" (calibration memory) with the side x side map "Big" of 2-byte
// cells (x 0.1) over RPM and Load in "Ram"; every cell at raw
// (7 c + 13 r) % 1000 with the state stateOf(c, r).
struct World {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    vorncom::Map* map = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
    std::unique_ptr<BenchSession> session;

    World(const wchar_t* name, int side, const std::function<uint8_t(int column, int row)>& stateOf) {
        using vorncom::EcuDataRef;
        vorncom::Vyn* d = definition.get();
        d->setName(vorn::String(name));
        const uint32_t mainSize = 2 * side * side + 64;
        d->regions().append(new vorncom::Region(d, mainSize, EcuDataRef{0x1000, 1, 0},
                                                EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, vorn::String(L"Main"), 0));
        d->regions().append(new vorncom::Region(d, 64, EcuDataRef{0x8000, 1, 0},
                                                EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, vorn::String(L"Ram"), 5));
        auto* rpm = static_cast<vorncom::Parameter*>(
            d->channels().append(new vorncom::Parameter(d, vorn::String(L"RPM"), {0x8000, 2, 0})));
        auto* load = static_cast<vorncom::Parameter*>(
            d->channels().append(new vorncom::Parameter(d, vorn::String(L"Load"), {0x8002, 2, 0})));
        map = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d, vorn::String(L"Big"), {0x1000, 2, 0})));
        computedAxis(map->xAxis(), side, 500.0, 500.0);
        map->xAxis().setSourceIndex(rpm->vynIndex());
        computedAxis(map->yAxis(), side, 10.0, 10.0);
        map->yAxis().setSourceIndex(load->vynIndex());
        map->setMultiplier(vorncom::Var(0.1));
        map->setFloatingPoint(true);
        calibration = vorncom::Calibration::create(d);
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c)
                map->setRaw(vorncom::Var(uint16_t((7 * c + 13 * r) % 1000)), vorncom::SiteIndex{uint32_t(c), uint32_t(r)},
                            stateOf(c, r), calibration.get());
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        session = std::make_unique<BenchSession>(&ecu);
    }
    ~World() {
        session.reset();
        ecu.setCalibration(nullptr);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    IMetaObjectModel* model() const { return session->modelManager()->model(map); }
};

// The texts the laid-out grid shows, read once from its cells proxy; the
// caller owns them.
inline TextTableModel* readTexts(MetaGrid2& grid, int side) {
    AbstractMetaObjectModelProxy* cells = grid.proxy(MetaGrid2::BlockKind::Cells);
    auto* texts = new TextTableModel(side);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            vorn::String text;
            cells->cellText(text, vorn::ModelIndex(r, c));
            texts->texts.push_back(text);
        }
    return texts;
}

// The grid's layout, printed before the results.
inline void printLayout(MetaGrid2& grid) {
    const meta_grid::LayoutResult& layout = grid.layout();
    const meta_grid::BlockGeometry& g = grid.geometry(MetaGrid2::BlockKind::Cells);
    std::printf("grid client %dx%d, cells %.1fx%.1f px, cells area %dx%d, scroll range %.0fx%.0f, font %.1f pt\n",
                grid.GetClientSize().x, grid.GetClientSize().y, layout.cellWidth, layout.cellHeight,
                layout.cells.width, layout.cells.height, g.maxScrollX(), g.maxScrollY(), grid.cellFontSize());
}

// The peer in a window of its own at the viewport's size, columns and rows
// sized so that the texts fill the viewport as well.
inline BenchModelGrid* showPeer(TextTableModel* texts, wxSize viewport) {
    auto* peerFrame = new wxFrame(nullptr, wxID_ANY, "model grid peer");
    auto* peer = new BenchModelGrid(peerFrame);
    peer->setDefaultRowHeight(float(viewport.y) / texts->side);
    peer->setModel(texts);
    for (int i = 0; i < texts->side; ++i) peer->setColWidth(i, float(viewport.x) / texts->side);
    auto* peerSizer = new wxBoxSizer(wxVERTICAL);
    peerSizer->Add(peer, 1, wxEXPAND);
    peerFrame->SetSizer(peerSizer);
    bench::showLaidOut(peerFrame, viewport);
    return peer;
}

// The peer's full repaint, once warmed.
inline void paintPeer(benchmark::State& state, BenchModelGrid& peer) {
    wxMemoryDC warm;
    peer.paintBuffer(warm);
    for (auto _ : state) {
        peer.refresh();
        wxMemoryDC dc;
        peer.paintBuffer(dc);
    }
}

}  // namespace map_grid_bench
