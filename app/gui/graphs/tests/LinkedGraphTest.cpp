// A map grid on a work page and the 3D graph of its object: the grid's
// corner button opens one floating graph (a second press brings the same one
// forward), the graph takes the grid's overlay, and each follows the other's
// overlay choices afterwards; the slice position from the axis selections.
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/graphs/MapGraphWin.h"
#include "app/gui/graphs/TableGraphView.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ModelSelection.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

#include <memory>

using vorn::ModelIndex;
using vorn::String;

namespace {

// Both kinds of grid, map and table, are docked on a work page over one calibrated ECU, and the
// graphs they open are looked up among the live views by the model they show. The tests call the
// grid's own entry points, such as the corner button's handler, instead of clicking, and compare
// overlay, slice position and floating state on both sides. A graph can outlive the grid call that
// opened it, so the world's destructor closes graphs before it takes down page and session.
struct LinkedWorld {
    LinkedWorld() : definition(new vorncom::Vyn()) {
        appSettings();
        vorncom::Vyn* d = definition.get();
        d->setName(String(L"LinkedTest"));
        editors_test::addMainAndRam(*d);
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
        fuel = editors_test::addFuelMap(*d, inputs);
        trim = editors_test::addSizedMap(*d, inputs, L"Trim", 0x1300, 4, 3);
        ignition = editors_test::addSizedMap(*d, inputs, L"Ignition", 0x1400, 4, 3);
        boost = editors_test::addCurveTable(*d, inputs, L"Boost", 0x1500, {1000.0, 2000.0, 3000.0, 4000.0});
        calibration = vorncom::Calibration::create(d);
        // The definition goes in before the calibration made from it, and the session is created
        // last, over an ECU that already has both.
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        editors_test::fillFuelMap(*fuel, *calibration);
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
        page = new vorn::WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    // Graphs are closed first, because a floating one does not sit on the page and because finding
    // them needs the session's models. The panels follow, then the session, and last the ECU lets
    // go of the calibration.
    ~LinkedWorld() {
        for (MapGraphWin* graph : MapGraphWin::liveViews())
            if (graph->model() == session->metaObjectModel(fuel)) graph->closeInDock();
        for (TableGraphView* graph : TableGraphView::liveViews())
            if (graph->model() == session->metaObjectModel(boost)) graph->closeInDock();
        frame.frame->DestroyChildren();
        session.reset();
        ecu.setCalibration(nullptr);
    }

    // The panel gets its session before its model, and the model before buildTitle() is called for
    // the docked window. The page's window tree owns the panel, so callers must not delete it.
    MapGridPanel* dockGrid() {
        auto* view = new MapGridPanel(page);
        view->setSession(session.get());
        view->setMetaObjectModel(session->metaObjectModel(fuel));
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
            new vorn::DockedWindow(view, view->buildTitle(), vorn::gui::wx::Icon(), 0));
        page->addWindow(docked.get());
        frame.frame->Layout();
        return view;
    }
    // liveViews() is not limited to this world, so the graphs are filtered by model. The session
    // is expected to return the same model pointer for the same object each time.
    std::vector<MapGraphWin*> graphsOfFuel() {
        std::vector<MapGraphWin*> found;
        for (MapGraphWin* graph : MapGraphWin::liveViews())
            if (graph->model() == session->metaObjectModel(fuel)) found.push_back(graph);
        return found;
    }
    // Overlays are bound by description and not by pointer; a default MetaObjectDescription stands
    // for no overlay.
    MetaObjectDescription keyOf(vorncom::MetaObject* object) {
        MetaObjectDescription key;
        key.assign(object);
        return key;
    }

    // The definition and the calibration are declared before the ECU that is given their raw
    // pointers, so they are destroyed after it.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::Map* fuel = nullptr;
    vorncom::Map* trim = nullptr;
    vorncom::Map* ignition = nullptr;
    vorncom::Table* boost = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu{std::make_unique<vorncom::CommsApi>()};
    std::unique_ptr<Session> session;
    vorn::testing_support::TestFrame frame{"linked graph", wxSize(900, 640)};
    vorn::WorkPage* page = nullptr;
};

}  // namespace

TEST(LinkedGraph, TheCornerButtonOpensOneFloatingGraphAndTheOverlaysFollowEachOther) {
    LinkedWorld w;
    MapGridPanel* grid = w.dockGrid();
    // Bound before any graph exists, so the later check on the graph covers what it takes over on
    // opening and not what it is told afterwards.
    grid->bindOverlay(w.keyOf(w.trim));
    ASSERT_EQ(grid->overlayObject(), w.trim);
    ASSERT_TRUE(w.graphsOfFuel().empty());

    // The graph is looked up right after the call without running the event loop, so opening has
    // to be finished when this returns.
    grid->grid()->cornerButtonActivated();
    std::vector<MapGraphWin*> graphs = w.graphsOfFuel();
    ASSERT_EQ(graphs.size(), 1u);
    MapGraphWin* graph = graphs.front();
    EXPECT_EQ(grid->linkedGraph(), graph);
    ASSERT_NE(graph->dockedWindow(), nullptr);
    EXPECT_NE(graph->dockedWindow()->floatFrame(), nullptr) << "the graph floats";
    EXPECT_EQ(graph->overlayObject(), w.trim) << "the graph shows the grid's overlay";

    // A second press brings the same graph forward.
    grid->grid()->cornerButtonActivated();
    EXPECT_EQ(w.graphsOfFuel().size(), 1u);

    // The grid follows the graph's choice, and the graph the grid's.
    graph->bindOverlay(w.keyOf(w.ignition));
    EXPECT_EQ(grid->overlayObject(), w.ignition);
    grid->bindOverlay(w.keyOf(w.trim));
    EXPECT_EQ(graph->overlayObject(), w.trim);
    grid->bindOverlay(MetaObjectDescription());
    EXPECT_EQ(graph->overlayObject(), nullptr);
    EXPECT_EQ(grid->overlayObject(), nullptr);
}

TEST(LinkedGraph, TheSliceIsPlacedAtTheFirstSelectedAxisEntryInTheObjectsOwnAxes) {
    LinkedWorld w;
    MapGridPanel* grid = w.dockGrid();
    using Position = std::pair<int, int>;
    // The pair is the object's axis, or -1 for none, and the entry on that axis.
    EXPECT_EQ(grid->slicePosition(), Position(-1, 0)) << "nothing selected on the axes";

    // A new map grid is swapped: its X block shows the object's second axis.
    grid->grid()->setXAxisSelection(vorn::ModelSelection(ModelIndex(0, 3), ModelIndex(0, 3)));
    EXPECT_EQ(grid->slicePosition(), Position(1, 3));
    // The Y block is a single column, so the entry is the row. Rows 2 to 4 are selected and the
    // first one counts, which gives (0, 2), although the test never cleared the X selection
    // itself.
    grid->grid()->setYAxisSelection(vorn::ModelSelection(ModelIndex(2, 0), ModelIndex(4, 0)));
    EXPECT_EQ(grid->slicePosition(), Position(0, 2));

    // Unswapped and mirrored along Y: the Y block is the object's second
    // axis, counted from the other end.
    grid->setOrientation(kOrientMirrorRows);
    // Read after the orientation change, since that changes which axis the Y block shows and so
    // how many rows it has.
    const int rows = int(grid->grid()->selection(MetaGrid2::BlockKind::YAxis).rows());
    ASSERT_GT(rows, 2);
    grid->grid()->setYAxisSelection(vorn::ModelSelection(ModelIndex(1, 0), ModelIndex(1, 0)));
    // Row 1 from the top is entry rows - 1 - 1 of the object: with 12 rows it would be entry 10.
    EXPECT_EQ(grid->slicePosition(), Position(1, rows - 2));
}

TEST(LinkedGraph, ATableGridRaisesItsOpenGraphAndItsCaptionOpensTheGraphPopup) {
    LinkedWorld w;
    auto* grid = new TableGridPanel(w.page);
    grid->setSession(w.session.get());
    grid->setMetaObjectModel(w.session->metaObjectModel(w.boost));
    vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
        new vorn::DockedWindow(grid, grid->buildTitle(), vorn::gui::wx::Icon(), 0));
    w.page->addWindow(docked.get());
    w.frame.frame->Layout();
    // Collects anew on each call, so the same lambda shows the state before and after a graph
    // opens or closes.
    const auto graphs = [&] {
        std::vector<TableGraphView*> found;
        for (TableGraphView* graph : TableGraphView::liveViews())
            if (graph->model() == w.session->metaObjectModel(w.boost)) found.push_back(graph);
        return found;
    };

    // The caption offers the graph popup beside the object and tool bar
    // buttons.
    vorn::RCPtr<vorn::DockedWindowInfo> found = docked->findInfo(grid);
    vorn::DockedWindowInfo* info = found.get();
    ASSERT_NE(info, nullptr);
    bool popupButton = false;
    // The button is recognised by its tool tip, so a changed text there fails this test.
    for (const vorn::RCPtr<vorn::DockButton>& button : info->captionButtons)
        if (button->toolTip() == String("Show graph view popup")) popupButton = true;
    EXPECT_TRUE(popupButton);

    grid->viewGraph();
    ASSERT_EQ(graphs().size(), 1u);
    EXPECT_EQ(graphs().front()->dockedWindow()->floatFrame(), nullptr) << "View Graph docks it on the page";
    // Both ways of opening are tried while the docked graph is there, and neither may add a second
    // one.
    grid->viewGraph();
    grid->showGraphPopup();
    EXPECT_EQ(graphs().size(), 1u) << "the open graph is brought forward";

    graphs().front()->closeInDock();
    // The old graph has to be gone before the popup is asked for, as an open graph would just be
    // raised and stay docked.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return graphs().empty(); }));
    grid->showGraphPopup();
    ASSERT_EQ(graphs().size(), 1u);
    EXPECT_NE(graphs().front()->dockedWindow()->floatFrame(), nullptr) << "the popup floats";
}
