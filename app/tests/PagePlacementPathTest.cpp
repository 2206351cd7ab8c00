// Views on a work page as a user meets them on a small screen (1024 x 768),
// in the program as it starts, on a desktop with openbox: the example's
// calibration read from the simulated ECU, then views added one after the
// other from the View menu, and places and sizes written in the Properties
// panel and by a client.
//
// A new view comes into sight (the page scrolls to it), at no less than the
// size its content is drawn whole at, and covers no part of the views
// before it where the page has room beside or below them, so that every
// cell of the grid stays under the pointer. A place or size written in the
// Properties panel or by a client through SetProperty stays the view's
// after a click on another view, as one a drag of its caption leaves.

#include "app/core/AppMainFrame.h"
#include "app/gui/controls/NumberEditView.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/DockedWindowPanel.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/graphs/MapGraphWin.h"
#include "app/gui/instruments/TachoView.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "app/gui/sequencer/SequencerTreeGrid.h"
#include "app/gui/sequencer/SequencerView.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/tests/DesktopSteps.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/grids/PropertyForm.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/PostedWork.h"
#include "framework/testsupport/QuickClick.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/textctrl.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using program_runs::clickMenu;
using program_runs::expect;
using program_runs::findChild;
using program_runs::note;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::runPostedDelegates;

const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
const std::string kExampleArchive = kExampleFolder + "/Example.ZolEcudef";

std::string rectText(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

bool settled() {
    for (int round = 0; round < 3; ++round)
        if (!runPostedDelegates()) return false;
    return true;
}

vorn::DockedWindow* dockedOf(wxWindow* window) {
    vorn::AppView* view = window ? vorn::AppView::viewOfWindow(window) : nullptr;
    return view ? view->dockedWindow() : nullptr;
}

wxRect recordRect(const vorn::DockedWindow* docked) {
    const vorn::DockLayoutRecord& r = docked->layout();
    return wxRect(r.horz.position, r.vert.position, r.horz.size, r.vert.size);
}

// What the page shows of its views on the screen.
wxRect pageShown(vorn::WorkPage* page) {
    wxWindow* shown = page->dockArea().areaWindow();
    return wxRect(shown->ClientToScreen(wxPoint(0, 0)), shown->GetClientSize());
}

// The view's docked window shows whole in what the page shows, or, where
// the page's scroll steps cannot show it whole (it is larger than what
// shows, or nearly as large), from its top-left corner on, that corner
// within the first step.
bool inSight(vorn::WorkPage* page, vorn::DockedWindow* docked) {
    if (!docked || !docked->panel() || !docked->panel()->IsShownOnScreen()) return false;
    const wxRect r = docked->panel()->GetScreenRect(), shown = pageShown(page);
    int ux = 0, uy = 0;
    page->dockArea().areaWindow()->GetScrollPixelsPerUnit(&ux, &uy);
    const auto fits = [](int at, int length, int from, int visible, int unit) {
        if (at >= from && at + length <= from + visible) return true;
        return length > visible - unit && at >= from && at < from + unit;
    };
    return fits(r.x, r.width, shown.x, shown.width, ux) && fits(r.y, r.height, shown.y, shown.height, uy);
}

// The docked window is at least the size its view's content is drawn
// whole at, and it is laid out at the size it has. A view that scrolls
// inside itself (a map's grid, the Sequencer's lists) is drawn whole at its
// least size: it is placed at its best size up to what the page shows, and
// the page's stretch may later take it down to its least size.
bool wholeSize(vorn::DockedWindow* docked, std::string& seen, bool placedJustNow = true) {
    docked->updateSizeHints();
    const wxSize best = vorn::PlacedDockArea::insertionSize(*docked);
    const wxSize page = docked->area() ? docked->area()->layoutRect().GetSize() : best;
    const vorn::DockLayoutRecord& limits = docked->layout();
    const bool scrolls = vorn::scrollsInside(*docked);
    const wxSize placed(std::max(std::min(best.x, page.x), limits.horz.min),
                        std::max(std::min(best.y, page.y), limits.vert.min));
    const wxSize least = !scrolls ? best : placedJustNow ? placed : wxSize(limits.horz.min, limits.vert.min);
    const wxRect r = recordRect(docked);
    const wxSize drawn = docked->panel()->GetSize();
    seen = "the view is " + std::to_string(r.width) + "x" + std::to_string(r.height) + " (drawn " +
           std::to_string(drawn.x) + "x" + std::to_string(drawn.y) + "), its content needs " +
           std::to_string(least.x) + "x" + std::to_string(least.y);
    return r.width >= least.x && r.height >= least.y && drawn.x == r.width && drawn.y == r.height;
}

struct Page {
    AppMainFrame* frame = nullptr;
    vorn::WorkPage* page = nullptr;
};

// The calibration read from the simulated ECU and a work page shown.
bool setUp(Page& p) {
    const vorn::RefCountedGuardedPtr<vorncom::Vyn> example =
        program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn");
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(example.get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    if (!program_runs::chooseSimulatorPort(p.frame) || !program_runs::connectSimulator(p.frame, identity))
        return false;
    EcuMediator* mediator = p.frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    if (!expect(program_runs::runTransaction(p.frame, {"ECU", "Read Calibration"}, 90s) == 0,
                "the calibration is read"))
        return false;
    // The simulator's window goes out of the way, as the user moves it off
    // the main window.
    if (wxFrame* simulator = vorncom::ecuSimFrame()) simulator->Hide();
    p.frame->Raise();
    vorn::MainDocumentPanel* area = p.frame->documentArea();
    return expect(runLoopUntil([&] { return (p.page = area->currentWorkPage()) && p.page->IsShownOnScreen(); }, 20s),
                  "a work page shows");
}

// A view the menu entry adds, clicked as the user clicks it: the new one
// of its class, once it shows.
template <class View>
View* addByMenu(Page& p, const std::vector<std::string>& entry) {
    std::vector<View*> before;
    program_runs::collectChildren(p.frame, before);
    std::string named;
    for (const std::string& level : entry) named += (named.empty() ? "" : " > ") + level;
    if (!expect(clickMenu(p.frame, entry), named + " is clicked")) return nullptr;
    View* view = nullptr;
    expect(runLoopUntil([&] {
               std::vector<View*> now;
               program_runs::collectChildren(p.frame, now);
               for (View* v : now)
                   if (std::find(before.begin(), before.end(), v) == before.end()) view = v;
               return view && view->IsShownOnScreen() && dockedOf(view);
           }, 30s),
           named + " docks a view on the page");
    return view;
}

// A new view: in sight once the page has laid it out, at its whole size,
// covering none of the views before it.
void expectPlacedWell(Page& p, wxWindow* view, const std::string& what, const std::vector<wxWindow*>& before) {
    vorn::DockedWindow* docked = dockedOf(view);
    if (!expect(docked != nullptr, what + " is docked")) return;
    expect(runLoopUntil([&] { return settled() && inSight(p.page, docked); }, 30s),
           what + " is brought into sight: at " + rectText(docked->panel()->GetScreenRect()) + ", the page shows " +
               rectText(pageShown(p.page)));
    std::string seen;
    const bool whole = wholeSize(docked, seen);
    expect(whole, what + " is not squeezed: " + seen);
    for (wxWindow* other : before)
        if (vorn::DockedWindow* o = dockedOf(other))
            expect(!recordRect(o).Intersects(recordRect(docked)),
                   what + " at " + rectText(recordRect(docked)) + " covers no part of the view at " +
                       rectText(recordRect(o)));
}

// A cell of the grid that the page shows, clicked with a quick hand: the
// grid takes the keyboard.
bool clickShownCell(Page& p, MapGridPanel* gridView) {
    MetaGrid2* grid = gridView->grid();
    const wxRect shown =
        pageShown(p.page).Intersect(wxRect(grid->ClientToScreen(wxPoint(0, 0)), grid->GetClientSize()));
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 12; ++j) {
            const wxRect cell = grid->cellRect(meta_grid::BlockKind::Cells, i, j);
            const wxRect onScreen(grid->ClientToScreen(cell.GetTopLeft()), cell.GetSize());
            if (!shown.Contains(onScreen)) continue;
            const wxPoint at(onScreen.x + onScreen.width / 2, onScreen.y + onScreen.height / 2);
            if (!vorn::testing_support::pointerTo(at)) return false;
            vorn::testing_support::quickClick(1);
            return expect(runLoopUntil([&] { return program_runs::holdsFocus(grid); }, 30s) && settled(),
                          "a quick click on the grid's cell " + std::to_string(i) + "," + std::to_string(j) +
                              " that shows gives the grid the keyboard");
        }
    return expect(false, "a cell of the grid shows on the page: the grid at " + rectText(grid->GetScreenRect()) +
                             ", the page shows " + rectText(pageShown(p.page)));
}

// 1. Views added in a row on a small page: the grid, its graph, the Log
// Transport docked (which leaves the page a strip), a tacho, a Number
// Edit, a Sequencer and more Number Edits up to twelve views.
void placementRun(Page& p) {
    MapGridPanel* grid = addByMenu<MapGridPanel>(p, {"View", "Maps", "Fuel", "Grid"});
    if (!grid) return;
    std::vector<wxWindow*> placed{grid};
    MapGraphWin* graph = addByMenu<MapGraphWin>(p, {"View", "Maps", "Fuel", "Graph"});
    if (!graph) return;
    expectPlacedWell(p, graph, "the graph", placed);
    placed.push_back(graph);
    clickShownCell(p, grid);

    expect(clickMenu(p.frame, {"Logging", "Log Playback", "Log Playback"}),
           "Logging > Log Playback > Log Playback is clicked");
    expect(runLoopUntil([&] {
               vorn::LogTransportPanel* transport = vorn::LogTransportPanel::existing();
               return transport && transport->IsShownOnScreen() && settled();
           }, 30s),
           "the Log Transport docks in the main window");
    note("with the Log Transport docked the page shows " + rectText(pageShown(p.page)));

    vorncom::Ecu* ecu = p.frame->ecuMediator()->calibration();
    vorncom::Parameter* rpm = ecu && ecu->vyn() ? ecu->vyn()->findChannelByName(String(L"RPM")) : nullptr;
    if (!expect(rpm != nullptr, "the definition has RPM")) return;
    auto* tacho = program_runs::addPickedView<vorn::TachoView>(p.frame, rpm, {"View", "Channels", "Add Tacho..."});
    if (!expect(tacho != nullptr, "the tacho docks on the page")) return;
    expectPlacedWell(p, tacho, "the tacho", placed);
    placed.push_back(tacho);

    auto* number = addByMenu<vorn::NumberEditView>(p, {"View", "Other", "Add Number Edit..."});
    if (!number) return;
    expectPlacedWell(p, number, "the Number Edit", placed);
    placed.push_back(number);

    auto* sequencer = addByMenu<vorn::SequencerView>(p, {"View", "Other", "Add Sequencer..."});
    if (!sequencer) return;
    expectPlacedWell(p, sequencer, "the Sequencer", placed);
    placed.push_back(sequencer);
    // Its buttons are reached by scrolling the page, never cut off by a
    // squeeze.
    wxWindow* run = sequencer->runButton();
    const auto runShows = [&] { return run->IsShownOnScreen() && pageShown(p.page).Contains(run->GetScreenRect()); };
    expect(runShows() || program_runs::scrollUntil(p.page->dockArea().areaWindow(), wxVERTICAL, true, runShows),
           "the Sequencer's Run button comes into sight: at " + rectText(run->GetScreenRect()) + ", the page shows " +
               rectText(pageShown(p.page)));
    std::string seen;
    const bool whole = wholeSize(dockedOf(sequencer), seen, false);
    expect(whole, "the Sequencer whole: " + seen);

    while (placed.size() < 12) {
        const std::string what = "view " + std::to_string(placed.size() + 1) + ", a Number Edit";
        auto* more = addByMenu<vorn::NumberEditView>(p, {"View", "Other", "Add Number Edit..."});
        if (!more) return;
        expectPlacedWell(p, more, what, placed);
        placed.push_back(more);
    }
    // What the later views set off left each one whole.
    for (wxWindow* view : placed) {
        std::string size;
        const bool whole = wholeSize(dockedOf(view), size, false);
        expect(whole, "after twelve views, still whole: " + size);
    }
    note("every view came into sight whole, clear of the others");
}

// The text field of the Properties panel's row of that property.
wxTextCtrl* rowField(vorn::PropertiesPanel* panel, const char* name) {
    for (const auto& group : panel->form()->groups())
        for (const auto& row : group->rows)
            if (row->property && row->property->name() == String(name) && row->editor) {
                auto* field = dynamic_cast<wxTextCtrl*>(row->editor.get());
                if (!field) field = findChild<wxTextCtrl>(row->editor.get());
                return field;
            }
    return nullptr;
}

// A quick click on a window of the view that takes the keyboard (the page
// scrolled to it first): the panel shows the view.
bool clickInto(Page& p, vorn::PropertiesPanel* panel, wxWindow* view, wxWindow* target, const std::string& what) {
    if (!expect(target != nullptr, what + " is there")) return false;
    wxWindow* scrolled = p.page->dockArea().areaWindow();
    const auto shows = [&] { return target->IsShownOnScreen() && pageShown(p.page).Contains(target->GetScreenRect()); };
    if (!shows()) {
        program_runs::scrollUntil(scrolled, wxVERTICAL, false, shows);
        program_runs::scrollUntil(scrolled, wxHORIZONTAL, false, shows);
        program_runs::scrollUntil(scrolled, wxVERTICAL, true, shows);
        program_runs::scrollUntil(scrolled, wxHORIZONTAL, true, shows);
    }
    if (!expect(shows(), what + " shows on the page: at " + rectText(target->GetScreenRect()) + ", the page shows " +
                             rectText(pageShown(p.page))))
        return false;
    const wxRect c = target->GetScreenRect();
    if (!expect(vorn::testing_support::pointerTo(wxPoint(c.x + c.width / 2, c.y + c.height / 2)),
                "the pointer is on " + what))
        return false;
    vorn::testing_support::quickClick(1);
    return expect(runLoopUntil([&] {
                      return panel->currentProvider() == dynamic_cast<vorn::IPropertyProvider*>(view) && settled();
                  }, 30s),
                  "a click on " + what + " shows its view in the Properties panel");
}

// A value typed into the panel's row as the user types it: a click on the
// field (the form scrolled to it first), everything in it selected, the
// digits and Return.
bool typeIntoRow(vorn::PropertiesPanel* panel, const char* name, const std::string& digits) {
    wxTextCtrl* field = nullptr;
    if (!expect(runLoopUntil([&] { return (field = rowField(panel, name)) != nullptr && field->IsShownOnScreen(); },
                             30s),
                std::string("the panel has the row ") + name))
        return false;
    wxWindow* form = panel->form();
    const auto fieldShows = [&] {
        field = rowField(panel, name);
        const wxRect shown(form->ClientToScreen(wxPoint(0, 0)), form->GetClientSize());
        return field && shown.Contains(field->GetScreenRect());
    };
    if (!expect(program_runs::scrollUntil(form, wxVERTICAL, true, fieldShows) ||
                    program_runs::scrollUntil(form, wxVERTICAL, false, fieldShows),
                std::string("the row ") + name + " shows in the panel"))
        return false;
    if (!expect(vorn::testing_support::clickAt(field, wxPoint(field->GetClientSize().x / 2, field->GetClientSize().y / 2)),
                std::string("the field of ") + name + " is clicked") ||
        !expect(runLoopUntil([&] { return program_runs::holdsFocus(field); }, 30s),
                std::string("the field of ") + name + " takes the keyboard"))
        return false;
    vorn::testing_support::quickKeys({XK_a}, {XK_Control_L});
    if (!expect(runLoopUntil([&] {
                    long from = 0, to = 0;
                    field->GetSelection(&from, &to);
                    return from == 0 && to == field->GetLastPosition();
                }, 30s),
                std::string("Ctrl+A selects the field of ") + name))
        return false;
    if (!expect(program_runs::typeOnKeyboard(digits), "the digits are typed")) return false;
    if (!expect(runLoopUntil([&] { return field->GetValue().utf8_string() == digits; }, 30s),
                std::string("the field of ") + name + " shows " + digits + ": " + field->GetValue().utf8_string()))
        return false;
    vorn::testing_support::quickKeys({XK_Return});
    return true;
}

// The docked window's rectangle once it is that one, after what the page
// then laid out.
bool holdsRect(vorn::DockedWindow* docked, const wxRect& wanted) {
    return runLoopUntil([&] { return settled() && recordRect(docked) == wanted && docked->panel()->GetSize() == wanted.GetSize(); },
                        30s);
}

// The view's place on the screen, from the page's client origin as the page
// is scrolled: where the record says it is.
bool drawnWhereRecorded(Page& p, vorn::DockedWindow* docked) {
    const wxRect onPage =
        p.page->dockArea().windowToComponent(wxRect(docked->panel()->GetPosition(), docked->panel()->GetSize()));
    return onPage == recordRect(docked);
}

// 2. A place and size typed in the Properties panel, and a place written by
// a client, then a click on another view's caption: they stay.
void geometryRun(Page& p) {
    MapGridPanel* grid = addByMenu<MapGridPanel>(p, {"View", "Maps", "Fuel", "Grid"});
    auto* number = addByMenu<vorn::NumberEditView>(p, {"View", "Other", "Add Number Edit..."});
    auto* sequencer = addByMenu<vorn::SequencerView>(p, {"View", "Other", "Add Sequencer..."});
    if (!grid || !number || !sequencer) return;
    expect(clickMenu(p.frame, {"View", "Properties"}), "View > Properties is clicked");
    vorn::PropertiesPanel* panel = nullptr;
    if (!expect(runLoopUntil([&] { return (panel = vorn::PropertiesPanel::existing()) && panel->IsShownOnScreen() && settled(); },
                             30s),
                "the Properties panel shows"))
        return;
    vorn::DockedWindow* numberDocked = dockedOf(number);
    vorn::DockedWindow* sequencerDocked = dockedOf(sequencer);

    // The Number Edit: X 500 and Width 200 typed.
    if (!clickInto(p, panel, number, number->editor(), "the Number Edit's box")) return;
    const wxRect start = recordRect(numberDocked);
    if (typeIntoRow(panel, "x", "500"))
        expect(holdsRect(numberDocked, wxRect(500, start.y, start.width, start.height)),
               "X 500 moves the Number Edit: " + rectText(recordRect(numberDocked)));
    if (typeIntoRow(panel, "width", "200"))
        expect(holdsRect(numberDocked, wxRect(500, start.y, 200, start.height)),
               "Width 200 widens the Number Edit: " + rectText(recordRect(numberDocked)));
    const wxRect typed = recordRect(numberDocked);
    if (clickInto(p, panel, grid, grid->grid(), "the grid"))
        expect(holdsRect(numberDocked, typed) && drawnWhereRecorded(p, numberDocked),
               "after a click on the grid the Number Edit keeps X and Width as typed: " +
                   rectText(recordRect(numberDocked)) + " for " + rectText(typed));

    // The Sequencer: Width and Height typed, larger than it is.
    if (!clickInto(p, panel, sequencer, findChild<vorn::SequencerTreeGrid>(sequencer), "the Sequencer's step list")) return;
    const wxRect before = recordRect(sequencerDocked);
    const int width = before.width + 40, height = before.height + 30;
    if (typeIntoRow(panel, "width", std::to_string(width)))
        expect(holdsRect(sequencerDocked, wxRect(before.x, before.y, width, before.height)),
               "Width widens the Sequencer: " + rectText(recordRect(sequencerDocked)));
    if (typeIntoRow(panel, "height", std::to_string(height)))
        expect(holdsRect(sequencerDocked, wxRect(before.x, before.y, width, height)),
               "Height heightens the Sequencer: " + rectText(recordRect(sequencerDocked)));
    const wxRect sized = recordRect(sequencerDocked);
    if (clickInto(p, panel, grid, grid->grid(), "the grid"))
        expect(holdsRect(sequencerDocked, sized) && drawnWhereRecorded(p, sequencerDocked),
               "after a click on the grid the Sequencer keeps its typed size: " +
                   rectText(recordRect(sequencerDocked)) + " for " + rectText(sized));

    // A client's SetProperty of the Number Edit's x.
    const std::string output = program_runs::environment("HOME") + "/automate.txt";
    std::string printed;
    const int status = program_runs::runProgram(
        {CALVIX_AUTOMATE_PROGRAM, "call", "SetProperty", "method",
         "[{\"id\": \"" + std::to_string(number->GetId()) + "\"}, \"x\", 320]"},
        output, printed);
    expect(status == 0, "the client's SetProperty of x answers: " + std::to_string(status) + " " + printed);
    const wxRect set(320, typed.y, typed.width, typed.height);
    expect(holdsRect(numberDocked, set), "the client's x moves the Number Edit: " + rectText(recordRect(numberDocked)));
    if (clickInto(p, panel, sequencer, findChild<vorn::SequencerTreeGrid>(sequencer), "the Sequencer's step list"))
        expect(holdsRect(numberDocked, set) && drawnWhereRecorded(p, numberDocked),
               "after a click on the Sequencer the Number Edit keeps the client's x: " +
                   rectText(recordRect(numberDocked)));
    note("what the panel and the client wrote stayed");
}

void pageRun(AppMainFrame* frame) {
    Page p;
    p.frame = frame;
    if (!setUp(p)) return;
    if (program_runs::currentRun() == std::string("placement"))
        placementRun(p);
    else
        geometryRun(p);
}

// A run on a desktop of its own at 1024 x 768: the launcher's server with
// openbox, its home in /tmp whatever TMPDIR is (the program's sockets go
// below it).
program_runs::RunResult runOnSmallScreen(const std::string& name) {
    vorn::testing_support::TempFolder home{"page-" + name, "/tmp"};
    return program_runs::runChild(home, name, {kExampleArchive}, {"CALVIX_WINDOW_MANAGER=openbox"},
                                  {CALVIX_GUI_TEST_LAUNCHER, "--no-leak-check", "--screen", "1024x768x24"});
}

void expectReachedEnd(const program_runs::RunResult& result, const std::string& what) {
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE " + what), std::string::npos) << result.checks;
}

TEST(PagePlacementPath, ANewViewComesIntoSightWholeAndLeavesTheViewsBeforeItUncovered) {
    expectReachedEnd(runOnSmallScreen("placement"), "every view came into sight whole, clear of the others");
}

TEST(PagePlacementPath, APlaceOrSizeWrittenInThePropertiesPanelOrByAClientStays) {
    expectReachedEnd(runOnSmallScreen("geometry"), "what the panel and the client wrote stayed");
}

}  // namespace

int main(int argc, char** argv) { return program_runs::runPathTestsOrProgram(argc, argv, pageRun); }
