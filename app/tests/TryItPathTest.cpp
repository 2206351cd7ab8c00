// The README's "Try it without an ECU", step by step as its words say, in
// the program as the user starts it: its own start-up and default panels,
// a fresh HOME, the example's archive on the command line, on a desktop of
// its own with a window manager (openbox), driven by clicks whose press and
// release come at once and by keys. Each step checks what the README says
// it shows, read from the simulated ECU, the calibration and the X server's
// windows; a failure names its step. The walk is cut into runs that each
// build the state they start from, so that each fits the suite's bound.

#include "app/base/simulator/EcuSimulation.h"
#include "app/core/AppMainFrame.h"
#include "app/core/StatusBar.h"
#include "app/gui/graphs/MapGraphWin.h"
#include "app/gui/instruments/TachoView.h"
#include "app/gui/layouts/CalBrowser.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/SafetyWarningDialog.h"
#include "app/gui/pclog/LogTransportConfigDialog.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "app/gui/pclog/LogViewPanel.h"
#include "app/gui/pclog/PcLogging.h"
#include "app/gui/pclog/PcLoggingCompleteDialog.h"
#include "app/gui/pclog/PcLoggingControls.h"
#include "app/gui/pclog/PcLoggingPanel.h"
#include "app/gui/settings/PreferencesDialog.h"
#include "app/base/sequencer/SeqProcessItems.h"
#include "app/gui/sequencer/SeqDialogs.h"
#include "app/gui/sequencer/SequencerTreeGrid.h"
#include "app/gui/sequencer/SequencerView.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/simulator/EcuSimPanel.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/ParameterGridPanel.h"
#include "app/base/tables/ChannelWaveform.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/SetValuePopupWindow.h"
#include "app/gui/controls/LabelView.h"
#include "app/gui/scripting/ScriptCodeEditor.h"
#include "app/gui/scripting/ScriptEditorFrame.h"
#include "app/gui/wizards/UserWizardConfigDialog.h"
#include "app/gui/wizards/UserWizardEditor.h"
#include "app/gui/wizards/UserWizardManagerDialog.h"
#include "app/gui/wizards/UserWizardUI.h"
#include "app/gui/wizards/model/UserWizardModel.h"
#include "app/core/WizardLibrary.h"
#include "framework/core/ArchiveXml.h"
#include "framework/gui/controls/ItemSelectorStrip.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/shell/Dialog.h"
#include "app/gui/controls/NumberEditView.h"
#include "app/gui/conversion/ComparePanel.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/layouts/FileBrowserPanel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/TabsView.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/tests/DesktopSteps.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "logdata/config/gui/ChannelSelectionDialog.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/gui/LogLaneConfigPanel.h"
#include "logdata/view/LogTrace.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/FileBrowseLabel.h"
#include "framework/gui/controls/LogTextView.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/files/FileGrids.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/services/system/Process.h"
#include "framework/testsupport/QuickClick.h"
#include "framework/gui/grids/ListViewComboPopup.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/utils.h>
#include <wx/display.h>
#include <wx/filedlg.h>

#include <gtk/gtk.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cctype>
#include <csignal>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <set>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using program_runs::clickCentre;
using program_runs::clickMenu;
using program_runs::desktopWindowTitled;
using program_runs::expect;
using program_runs::findChild;
using program_runs::note;
using program_runs::PromptAnswers;
using program_runs::boxesSaying;
using program_runs::RunChecks;
using vorn::String;
using vorn::testing_support::runLoopUntil;
namespace fs = std::filesystem;

const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
const std::string kExampleArchive = kExampleFolder + "/Example.ZolEcudef";

std::string rectText(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

wxPoint centreOf(const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); }

void step(int n) { RunChecks::instance().step(n); }

void screenshot(wxWindow* window, const std::string& name) { program_runs::saveScreenshot(window, "tryit-" + name); }

// A click of the user's: the pointer is where the X server says before the
// button goes down and comes up at once.
void clickAt(const wxPoint& at, bool twice = false) {
    wxUIActionSimulator input;
    input.MouseMove(at);
    runLoopUntil([&] { return wxGetMousePosition() == at; }, 5s);
    if (twice)
        input.MouseDblClick();
    else
        input.MouseClick();
}

void typeText(const std::string& text) {
    wxUIActionSimulator input;
    for (const char c : text) input.Char(c);
}

void pressKey(int key, int modifiers = wxMOD_NONE) { wxUIActionSimulator().Char(key, modifiers); }

// The X server's title of the main window.
std::string shownTitle(AppMainFrame* frame) {
    return program_runs::desktopWindowTitled(frame->GetTitle().utf8_string()).title;
}

// Whether the point shows the main window: the topmost window the X server
// has there is the main window's (or its manager's frame around it).
bool mainWindowAt(AppMainFrame* frame, const wxPoint& point) {
    const wxRect top = vorn::testing_support::topWindowRectAt(point);
    return top.Contains(centreOf(frame->GetScreenRect())) && top.width >= frame->GetScreenRect().width;
}

// ---- the example's definition and its fuel map ----

vorncom::EcuIdentity exampleIdentity() {
    return vorncom::definitionIdentity(program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn").get());
}

vorncom::Map* fuelMap(AppMainFrame* frame) {
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    vorncom::Vyn* vyn = ecu ? ecu->vyn() : nullptr;
    if (!vyn) return nullptr;
    for (int i = 0; i < vyn->maps().count(); ++i)
        if (auto* map = vyn->maps().at(i)->asMap(); map && map->text(0) == String("Fuel")) return map;
    return nullptr;
}

// A site of the fuel map: its row i (RPM, the map's first axis) and column
// j (Load), as the grid shows them.
struct Site {
    int i, j;
};

std::string siteText(const Site& s) { return "[" + std::to_string(s.i) + ", " + std::to_string(s.j) + "]"; }

// The value the open calibration holds at a site.
double calibrationAt(AppMainFrame* frame, const Site& s) {
    vorncom::Map* map = fuelMap(frame);
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    return map && ecu ? editors_test::realAt(*map, s.i, s.j, ecu->calibration().get()) : std::nan("");
}

// Whether the simulated ECU's memory holds at the site the bytes the open
// calibration holds there.
bool simulatorHoldsCalibrationAt(AppMainFrame* frame, const Site& s) {
    vorncom::Map* map = fuelMap(frame);
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!map || !ecu || !sim) return false;
    const int loads = 12;
    const vorncom::EcuDataRef site{map->dataRef().address + uint32_t(2 * (s.i * loads + s.j)), 2, 0};
    const std::vector<uint8_t> inEcu = sim->image().readRange(site);
    std::vector<uint8_t> inCalibration(2);
    ecu->peek(site, inCalibration.data(), nullptr);
    return inEcu == inCalibration;
}

// The number the grid's cell of a site shows; NaN when it shows none.
double shownAt(MetaGrid2* grid, const Site& s) {
    AbstractMetaObjectModelProxy* proxy = grid->proxy(meta_grid::BlockKind::Cells);
    if (!proxy) return std::nan("");
    String text;
    proxy->cellText(text, proxy->index(s.i, s.j, vorn::ModelIndex()));
    double value = 0;
    return wxString(text).ToCDouble(&value) ? value : std::nan("");
}

// The cell's rectangle on the screen.
wxRect cellOnScreen(MetaGrid2* grid, const Site& s) {
    const wxRect cell = grid->cellRect(meta_grid::BlockKind::Cells, s.i, s.j);
    return wxRect(grid->ClientToScreen(cell.GetTopLeft()), cell.GetSize());
}

// The highest window below the page that holds the one and not the other:
// a view's frame on the work page.
wxWindow* viewOf(wxWindow* inner, wxWindow* other) {
    wxWindow* w = inner;
    while (w->GetParent() && !w->GetParent()->IsDescendant(other)) w = w->GetParent();
    return w;
}

// What the window's parents let show of it on the screen: its rectangle
// cut to the client area of each window it lies in, up to its top-level
// window (a view scrolled past the page's edge shows nothing there).
wxRect visibleRectOf(wxWindow* window) {
    wxRect r = window->GetScreenRect();
    for (wxWindow* p = window->GetParent(); p && !r.IsEmpty(); p = p->GetParent()) {
        r = r.Intersect(wxRect(p->ClientToScreen(wxPoint(0, 0)), p->GetClientSize()));
        if (p->IsTopLevel()) break;
    }
    return r;
}

std::vector<wxColour> screenOf(wxWindow* window) {
    vorn::testing_support::ScreenPixels shot(window);
    std::vector<wxColour> pixels;
    const wxSize size = window->GetSize();
    for (int y = 0; y < size.y; y += 2)
        for (int x = 0; x < size.x; x += 2) pixels.push_back(shot.at(x, y));
    return pixels;
}

int changedPixels(const std::vector<wxColour>& before, const std::vector<wxColour>& after) {
    int n = 0;
    for (size_t k = 0; k < std::min(before.size(), after.size()); ++k) n += before[k] != after[k];
    return n;
}

// ---- the steps ----

struct Walk {
    AppMainFrame* frame = nullptr;
    vorncom::EcuIdentity identity;
    MetaGrid2* grid = nullptr;
    MapGraphWin* graph = nullptr;
    std::optional<Site> typed;
};

// 1. The archive on the command line is offered for installing; Install,
// then OK.
bool step1(Walk& w) {
    step(1);
    expect(w.frame->IsShownOnScreen(), "the main window shows");
    expect(runLoopUntil([] { return boxesSaying("Install ECU definition file?") > 0; }, 60s),
           "the program asks \"Install ECU definition file?\"");
    expect(boxesSaying("Install Example.ZolEcudef") > 0 || boxesSaying("Example.ZolEcudef") > 0,
           "the box names the example's archive");
    const bool installed = expect(
        runLoopUntil([&] { return bool(vorncom::EcuInstallHandler::instance().findByIdentity(w.identity)); }, 60s),
        "Install installs the example's definition");
    expect(runLoopUntil([] { return boxesSaying("Installed ECU Definition") > 0; }, 30s),
           "a box says the definition is installed, and OK closes it");
    screenshot(w.frame, "1-started.png");
    return installed;
}

// 2. ECU > Connection Setup... opens "Preferences" at its Port page; the
// row "ECU Simulator" clicked, Ok.
bool step2(Walk& w) {
    step(2);
    if (!expect(clickMenu(w.frame, {"ECU", "Connection Setup..."}), "ECU > Connection Setup... is clicked")) return false;
    vorn::PreferencesDialog* preferences = nullptr;
    if (!expect(runLoopUntil([&] {
                    preferences = program_runs::openDialog<vorn::PreferencesDialog>();
                    return preferences && preferences->IsShownOnScreen() &&
                           !desktopWindowTitled("Preferences").rect.IsEmpty();
                }, 30s),
                "a window \"Preferences\" opens"))
        return false;
    qvcore::PortSettingsBasic* ports = findChild<qvcore::PortSettingsBasic>(preferences);
    if (!expect(ports && runLoopUntil([&] { return ports->IsShownOnScreen(); }, 10s), "it opens at its Port page"))
        return false;
    expect(runLoopUntil([&] { return program_runs::clickRow(ports, "ECU Simulator"); }, 30s),
           "the row \"ECU Simulator\" is listed and clicked");
    expect(runLoopUntil([&] { return ports->selectedPort() && ports->selectedPort()->name == String("ECU Simulator"); },
                        10s),
           "the click selects the row");
    screenshot(preferences, "2-ports.png");
    if (wxWindow* ok = preferences->FindWindow(wxID_OK)) clickCentre(ok);
    expect(runLoopUntil([] { return !program_runs::openDialog<vorn::PreferencesDialog>(); }, 20s),
           "Ok closes \"Preferences\"");
    return expect(vorn::portSetting(appSettings().user, vorn::port_keys::kSelectedType) == int(vorn::PortKindSimulator),
                  "the simulator's port is the chosen one");
}

// The part of the simulator's window the screen shows, its manager's
// title bar with it; empty when it is not open.
wxRect simulatorShown() {
    wxRect sim = desktopWindowTitled("ECU Simulator").rect;
    if (sim.IsEmpty()) return sim;
    const int bar = 30;
    sim.y -= bar;
    sim.height += bar;
    return sim.Intersect(wxDisplay(0u).GetGeometry());
}

// Whether the X server shows the simulator's window over the main window
// where the screen shows it.
bool simulatorAboveMainWindow(AppMainFrame* frame) {
    const wxRect client = desktopWindowTitled("ECU Simulator").rect;
    const wxRect shown = client.Intersect(wxDisplay(0u).GetGeometry());
    if (shown.IsEmpty()) return false;
    const wxPoint at = centreOf(shown);
    const wxRect top = vorn::testing_support::topWindowRectAt(at);
    return top.Contains(client.GetTopLeft()) && !mainWindowAt(frame, at);
}

// A view (a child of the page) the README opens after step 3: the
// simulator's window left in the corner covers none of what the page shows
// of it.
void expectSimulatorClearOf(wxWindow* view, const std::string& what) {
    const wxRect sim = simulatorShown();
    if (sim.IsEmpty()) return;
    wxWindow* page = view->GetParent();
    const wxRect at =
        view->GetScreenRect().Intersect(wxRect(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize()));
    expect(!sim.Intersects(at), "the simulator's window in the corner at " + rectText(sim) + " covers none of " +
                                    what + " at " + rectText(at));
}

// 3. ECU > ECU Simulator; "..." beside its top field, EXAMPLE, a
// double-click on its version row: the field reads "EXAMPLE 01.00". The
// window stays open, clear of the main window's menus.
bool step3(Walk& w) {
    step(3);
    if (!expect(clickMenu(w.frame, {"ECU", "ECU Simulator"}), "ECU > ECU Simulator is clicked")) return false;
    vorncom::EcuSimFrameImpl* simulator = nullptr;
    if (!expect(runLoopUntil([&] {
                    simulator = vorncom::ecuSimFrame();
                    return simulator && simulator->IsShownOnScreen() &&
                           !desktopWindowTitled("ECU Simulator").rect.IsEmpty();
                }, 30s),
                "the simulator's window \"ECU Simulator\" opens"))
        return false;
    const bool chosen = program_runs::chooseSimulatorEcu(simulator, w.identity);
    const std::string field = simulator->panel()->ecuPicker()->textField()->GetValue().utf8_string();
    expect(chosen && field == "EXAMPLE 01.00", "the simulator's top field reads \"EXAMPLE 01.00\": " + field);
    const wxRect menus = w.frame->GetMenuBar() ? w.frame->GetMenuBar()->GetScreenRect() : wxRect();
    note("simulator at " + rectText(desktopWindowTitled("ECU Simulator").rect) + ", main window at " +
         rectText(w.frame->GetScreenRect()) + ", menus at " + rectText(menus));
    // Moved aside by its title bar, down to the screen's lower right corner,
    // where it covers none of the page the views of the later steps open on.
    const wxRect screen = wxDisplay(0u).GetGeometry();
    expect(program_runs::dragByTitleBar("ECU Simulator", wxPoint(screen.GetRight() - 360, screen.GetBottom() - 60)),
           "the simulator's window is moved aside by its title bar to " +
               rectText(desktopWindowTitled("ECU Simulator").rect));
    const wxRect sim = desktopWindowTitled("ECU Simulator").rect;
    expect(!sim.Intersects(menus), "the simulator's window does not cover the main window's menus");
    expect(simulatorAboveMainWindow(w.frame), "the simulator's window stays above the main window at " +
                                                  rectText(simulatorShown()));
    screenshot(w.frame, "3-simulator.png");
    return chosen;
}

// 4. ECU > Connect: the warning ticked and Ok; the example has no layout
// yet: Cancel, then "Use Empty Layout".
bool step4(Walk& w) {
    step(4);
    CommsStatePane* pane = w.frame->statusBar()->commsStatePane();
    int warnings = 0;
    {
        using Warning = vorn::testing_support::ModalDriver<SafetyWarningDialog>;
        Warning driver({[&](SafetyWarningDialog* d) {
                            ++warnings;
                            if (!d->acknowledgeCheck()->IsChecked()) clickCentre(d->acknowledgeCheck());
                        },
                        [](SafetyWarningDialog* d) {
                            if (!d->acknowledgeCheck()->IsChecked()) return Warning::stayOnThisStep();
                            clickCentre(d->okButton());
                        }});
        expect(clickMenu(w.frame, {"ECU", "Connect"}), "ECU > Connect is clicked");
        expect(runLoopUntil([&] { return pane->state() == CommsStatePane::Online; }, 90s), "the ECU comes online");
    }
    expect(warnings > 0, "the safety warning comes first");
    EcuMediator* mediator = w.frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty() && !program_runs::matchingCalibrationAsked(); },
                        90s),
           "the connect's work ends");
    expect(boxesSaying("No default layout found") > 0, "the program says \"No default layout found\"");
    expect(boxesSaying("Open Layout for EXAMPLE 01.00") > 0, "it offers \"Open Layout for EXAMPLE 01.00\"");
    screenshot(w.frame, "4-online.png");
    return pane->state() == CommsStatePane::Online;
}

// 5. ECU > Read Calibration: the title becomes "Untitled EXAMPLE".
bool step5(Walk& w) {
    step(5);
    EcuMediator* mediator = w.frame->ecuMediator();
    expect(clickMenu(w.frame, {"ECU", "Read Calibration"}), "ECU > Read Calibration is clicked");
    expect(runLoopUntil([&] { return mediator->transactions().empty() && mediator->calibration() &&
                                     mediator->calibration()->calibration().get() &&
                                     !program_runs::matchingCalibrationAsked(); },
                        90s),
           "the read ends with a calibration");
    return expect(runLoopUntil([&] { return shownTitle(w.frame).rfind("Untitled EXAMPLE", 0) == 0; }, 20s),
                  "the title becomes \"Untitled EXAMPLE\": " + shownTitle(w.frame));
}

// 6. View > Maps > Fuel > Grid, then Graph.
bool step6(Walk& w) {
    step(6);
    MapGridPanel* view = nullptr;
    expect(clickMenu(w.frame, {"View", "Maps", "Fuel", "Grid"}), "View > Maps > Fuel > Grid is clicked");
    if (!expect(runLoopUntil([&] {
                    view = findChild<MapGridPanel>(w.frame);
                    return view && view->IsShownOnScreen() && view->grid()->proxy(meta_grid::BlockKind::Cells);
                }, 30s),
                "the map's grid shows"))
        return false;
    w.grid = view->grid();
    for (const Site& s : {Site{0, 0}, Site{3, 2}, Site{15, 11}})
        expect(std::abs(shownAt(w.grid, s) - calibrationAt(w.frame, s)) < 0.051,
               "the grid shows the calibration's value at " + siteText(s));
    expect(clickMenu(w.frame, {"View", "Maps", "Fuel", "Graph"}), "View > Maps > Fuel > Graph is clicked");
    if (!expect(runLoopUntil([&] { return (w.graph = findChild<MapGraphWin>(w.frame)) && w.graph->IsShownOnScreen(); },
                             30s),
                "the map's 3D graph shows"))
        return false;
    const wxRect gridView = viewOf(w.grid, w.graph)->GetScreenRect();
    const wxRect graphView = viewOf(w.graph, w.grid)->GetScreenRect();
    note("grid view at " + rectText(gridView) + ", graph view at " + rectText(graphView) + ", page at " +
         rectText(viewOf(w.grid, w.graph)->GetParent()->GetScreenRect()));
    expectSimulatorClearOf(viewOf(w.grid, w.graph), "the grid");
    expectSimulatorClearOf(viewOf(w.graph, w.grid), "the graph");
    screenshot(w.frame, "6-map.png");
    return true;
}

// Whether the page shows as much of the window as it can: the whole of
// it, or where it is taller or wider than the page, its top or left edge
// and the page's whole height or width from there.
bool shownInPage(wxWindow* page, wxWindow* window) {
    const wxRect c(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize());
    const wxRect r = window->GetScreenRect();
    const auto along = [](int start, int size, int from, int length) {
        return (start >= from && start + size <= from + length) ||
               (size > length && start >= from && start < from + length) ||
               (size > length && start <= from && start + size >= from + length);
    };
    return window->IsShownOnScreen() && along(r.x, r.width, c.x, c.width) && along(r.y, r.height, c.y, c.height);
}

// The page scrolled as the user scrolls it, with clicks on its scroll
// bars' arrows, until it shows as much of the window as it can.
bool scrollPageToShow(wxWindow* page, wxWindow* window) {
    for (const int way : {wxVERTICAL, wxHORIZONTAL}) {
        if (shownInPage(page, window)) return true;
        const wxRect c(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize());
        const wxRect r = window->GetScreenRect();
        const bool forward = way == wxVERTICAL ? r.GetBottom() > c.GetBottom() && r.y > c.y
                                               : r.GetRight() > c.GetRight() && r.x > c.x;
        const auto done = [&] {
            const wxRect now = window->GetScreenRect(), shown(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize());
            return way == wxVERTICAL ? (now.y >= shown.y && now.GetBottom() <= shown.GetBottom()) ||
                                           (now.y <= shown.y && now.GetBottom() >= shown.GetBottom())
                                     : (now.x >= shown.x && now.GetRight() <= shown.GetRight()) ||
                                           (now.x <= shown.x && now.GetRight() >= shown.GetRight());
        };
        if (!done()) program_runs::scrollUntil(page, way, forward, done);
    }
    return shownInPage(page, window);
}

// 7. A cell that shows clicked, 42.5 typed and Return: the grid shows it
// and the title starts with "[Modified]"; a click on the graph's part
// beside the grid brings it back to the front, showing the new value.
bool step7(Walk& w) {
    step(7);
    if (!expect(w.grid && w.graph, "the grid and the graph are open")) return false;
    wxWindow* gridView = viewOf(w.grid, w.graph);
    wxWindow* graphView = viewOf(w.graph, w.grid);
    const auto inFront = [&](wxWindow* view, wxWindow* other) {
        const wxWindowList& order = view->GetParent()->GetChildren();
        return order.IndexOf(view) > order.IndexOf(other);
    };
    // What shows of a cell: the largest part of it inside the grid's client
    // area and, while the graph is in front, clear of it, where the main
    // window is the one on the screen; empty when nothing of it shows.
    const auto shownOf = [&](const Site& s) {
        const wxRect client(w.grid->ClientToScreen(wxPoint(0, 0)), w.grid->GetClientSize());
        const wxRect cell = cellOnScreen(w.grid, s).Intersect(client).Intersect(visibleRectOf(w.grid));
        if (cell.IsEmpty()) return wxRect();
        std::vector<wxRect> parts{cell};
        const wxRect graph = graphView->GetScreenRect();
        if (inFront(graphView, gridView) && graph.Intersects(cell)) {
            // From corner to corner, empty where they cross.
            const auto span = [](int left, int top, int right, int bottom) {
                return right < left || bottom < top ? wxRect() : wxRect(left, top, right - left + 1, bottom - top + 1);
            };
            parts = {span(cell.x, cell.y, std::min(cell.GetRight(), graph.x - 1), cell.GetBottom()),
                     span(std::max(cell.x, graph.GetRight() + 1), cell.y, cell.GetRight(), cell.GetBottom()),
                     span(cell.x, cell.y, cell.GetRight(), std::min(cell.GetBottom(), graph.y - 1)),
                     span(cell.x, std::max(cell.y, graph.GetBottom() + 1), cell.GetRight(), cell.GetBottom())};
        }
        wxRect best;
        for (const wxRect& part : parts)
            if (part.width > 0 && part.height > 0 && part.width * part.height > best.width * best.height &&
                mainWindowAt(w.frame, centreOf(part)))
                best = part;
        return best;
    };
    // The page and what it shows on the screen: a point must reach the
    // graph itself, where the page's border or a scroll bar beside it would
    // take the click instead.
    wxWindow* page = graphView->GetParent();
    const auto pageClient = [&] { return wxRect(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize()); };
    const auto graphInSight = [&] { return pageClient().Contains(graphView->GetScreenRect()); };
    // Where the graph lies past what the page shows: right of the grid
    // beyond the page's right edge, or below it beyond its bottom edge.
    const auto graphPast = [&]() -> std::optional<int> {
        const wxRect graph = graphView->GetScreenRect(), shown = pageClient();
        if (graph.x >= shown.GetRight()) return wxHORIZONTAL;
        if (graph.y >= shown.GetBottom()) return wxVERTICAL;
        return std::nullopt;
    };
    std::set<int> scrolled;
    const auto scrollToGraph = [&] {
        const std::optional<int> way = graphPast();
        if (!way) return true;
        scrolled.insert(*way);
        note("the graph lies past what the page shows, at " + rectText(graphView->GetScreenRect()) +
             "; the page shows " + rectText(pageClient()) + ": the page is scrolled " +
             (*way == wxHORIZONTAL ? "right" : "down") + " to it");
        return expect(program_runs::scrollUntil(page, *way, true, graphInSight) &&
                          !graphView->GetScreenRect().Intersects(gridView->GetScreenRect()),
                      std::string("scrolled ") + (*way == wxHORIZONTAL ? "right" : "down") +
                          ", the page shows the graph whole, " + (*way == wxHORIZONTAL ? "right of" : "below") +
                          " the grid");
    };
    // Where the grid fills what the page shows (a large font scale, a small
    // screen), the user scrolls to the graph to look at it and back to the
    // grid, so that its surface before the new value is known.
    if (!scrollToGraph()) return false;
    const std::vector<wxColour> graphBefore = screenOf(w.graph);
    // Back to the grid the way the page was scrolled to the graph.
    for (const int way : scrolled)
        expect(program_runs::scrollUntil(page, way, false,
                                         [&] {
                                             const wxPoint corner = gridView->GetScreenRect().GetTopLeft();
                                             return way == wxHORIZONTAL ? corner.x >= pageClient().x
                                                                        : corner.y >= pageClient().y;
                                         }),
               std::string("scrolled back ") + (way == wxHORIZONTAL ? "left" : "up") + ", the page shows the grid's " +
                   (way == wxHORIZONTAL ? "left" : "top") + " edge");
    if (!pageClient().Contains(gridView->GetScreenRect().GetTopLeft()))
        note("the grid's top left corner at " + rectText(gridView->GetScreenRect()) + " lies past what the page shows, " +
             rectText(pageClient()));
    // The page scrolls to the graph as it opens: where that leaves no cell
    // of the grid in sight, the user scrolls back to the grid.
    const auto anyCellShows = [&] {
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 12; ++j)
                if (const wxRect part = shownOf({i, j}); part.width >= 4 && part.height >= 4) return true;
        return false;
    };
    if (!anyCellShows()) {
        note("no cell of the grid at " + rectText(gridView->GetScreenRect()) + " shows in the page's " +
             rectText(pageClient()) + ": the page is scrolled back to the grid");
        scrollPageToShow(page, gridView);
    }
    // The cell that shows most, a whole one where any does; of those the
    // lowest, leftmost one.
    std::optional<Site> target;
    wxRect cellShown;
    for (int i = 15; i >= 0; --i)
        for (int j = 0; j < 12; ++j) {
            // Not RPM 2000, Load 30: step 18 types 42.5 there through the
            // Number Edit's script and looks for it to change.
            if ((i == 3 && j == 2) || std::abs(calibrationAt(w.frame, {i, j}) - 42.5) <= 0.05) continue;
            const wxRect part = shownOf({i, j});
            if (part.width >= 4 && part.height >= 4 && part.width * part.height > cellShown.width * cellShown.height)
                target = Site{i, j}, cellShown = part;
        }
    if (!expect(target.has_value(), "a cell of the grid shows")) return false;
    const wxRect whole = cellOnScreen(w.grid, *target);
    note("the cell clicked: " + siteText(*target) + " at " + rectText(whole) + ", of which " + rectText(cellShown) +
         " shows");
    if (cellShown != whole)
        note("no cell of the grid shows whole: the graph covers the rest of them");
    clickAt(centreOf(cellShown));
    expect(runLoopUntil([&] { return w.grid->HasFocus() || w.grid->IsDescendant(wxWindow::FindFocus()); }, 20s),
           "the click gives the grid the keyboard");
    expect(runLoopUntil([&] { return inFront(gridView, graphView); }, 20s), "the click brings the grid to the front");
    typeText("42.5");
    SetValuePopupWindow* popup = nullptr;
    expect(runLoopUntil([&] {
               popup = findChild<SetValuePopupWindow>(w.grid);
               return popup && popup->IsShownOnScreen() && popup->edit()->GetValue() == "42.5";
           }, 20s),
           "the typed value shows as it is typed");
    pressKey(WXK_RETURN);
    w.typed = target;
    expect(runLoopUntil([&] { return std::abs(shownAt(w.grid, *target) - 42.5) < 0.051; }, 20s),
           "the grid shows 42.5 at " + siteText(*target) + ": " + std::to_string(shownAt(w.grid, *target)));
    expect(runLoopUntil([&] { return std::abs(calibrationAt(w.frame, *target) - 42.5) < 0.051; }, 20s),
           "the calibration holds 42.5");
    expect(runLoopUntil([&] { return shownTitle(w.frame).rfind("[Modified]", 0) == 0; }, 20s),
           "the title starts with \"[Modified]\": " + shownTitle(w.frame));
    // The simulator's window in the corner stays above the main window
    // that the click went to.
    expect(simulatorAboveMainWindow(w.frame), "the simulator's window stays above the main window");
    // The graph's part beside or below the grid, the page scrolled to it
    // where it lies past what the page shows.
    if (!scrollToGraph()) return false;
    const wxRect grid = gridView->GetScreenRect();
    const wxRect graph = graphView->GetScreenRect();
    std::optional<wxPoint> beside;
    const wxRect shown = pageClient();
    note("the page's client area at " + rectText(shown));
    const auto graphAt = [&](const wxPoint& p) {
        if (!shown.Contains(p)) return false;
        wxWindow* hit = wxFindWindowAtPoint(p);
        return hit && (hit == graphView || graphView->IsDescendant(hit));
    };
    // Over what the page shows of the graph, from its lower right corner.
    const wxRect graphShown = graph.Intersect(shown);
    for (int y = graphShown.GetBottom() - 4; y > graphShown.y && !beside; y -= 6)
        for (int x = graphShown.GetRight() - 4; x > graphShown.x && !beside; x -= 4)
            if (!grid.Contains(wxPoint(x, y)) && graphAt(wxPoint(x, y)) && graphAt(wxPoint(x - 2, y)) &&
                graphAt(wxPoint(x + 2, y)) && mainWindowAt(w.frame, wxPoint(x, y)))
                beside = wxPoint(x, y);
    if (!expect(beside.has_value(), "a part of the graph shows beside or below the grid")) {
        const wxPoint probe(graph.GetRight() - 5, graph.y + graph.height / 2);
        note("grid view at " + rectText(grid) + ", graph view at " + rectText(graph) + "; at " + std::to_string(probe.x) + "," + std::to_string(probe.y) + " the X server shows " +
             rectText(vorn::testing_support::topWindowRectAt(probe)) + "; the simulator is at " +
             rectText(desktopWindowTitled("ECU Simulator").rect));
        screenshot(w.frame, "7-failed.png");
        return false;
    }
    note("the graph's part clicked: " + std::to_string(beside->x) + "," + std::to_string(beside->y) + " on " +
         wxString(wxFindWindowAtPoint(*beside)->GetClassInfo()->GetClassName()).utf8_string());
    clickAt(*beside);
    if (!expect(runLoopUntil([&] { return inFront(graphView, gridView); }, 20s),
                "a click on the graph's part beside the grid brings it back to the front")) {
        screenshot(w.frame, "7-graph-not-raised.png");
        return false;
    }
    expect(runLoopUntil([&] { return changedPixels(graphBefore, screenOf(w.graph)) > 0; }, 20s),
           "the graph's surface shows the new value");
    screenshot(w.frame, "7-typed.png");
    return true;
}

// 8. ECU > Send Current Calibration: "Calibration written to the ECU.".
bool step8(Walk& w) {
    step(8);
    expect(clickMenu(w.frame, {"ECU", "Send Current Calibration"}), "ECU > Send Current Calibration is clicked");
    const auto statusLine = [&] {
        return w.frame->GetStatusBar() ? w.frame->GetStatusBar()->GetStatusText(0).utf8_string() : std::string();
    };
    expect(runLoopUntil([&] { return statusLine() == "Calibration written to the ECU."; }, 90s),
           "the status line says \"Calibration written to the ECU.\": " + statusLine());
    EcuMediator* mediator = w.frame->ecuMediator();
    runLoopUntil([&] { return mediator->transactions().empty(); }, 60s);
    return expect(w.typed && simulatorHoldsCalibrationAt(w.frame, *w.typed) &&
                      std::abs(calibrationAt(w.frame, *w.typed) - 42.5) < 0.051,
                  "the simulated ECU holds the typed value");
}

// 9. ECU > Verify Calibration... says "No Differences".
bool step9(Walk& w) {
    step(9);
    const int before = boxesSaying("No Differences");
    expect(clickMenu(w.frame, {"ECU", "Verify Calibration..."}), "ECU > Verify Calibration... is clicked");
    const bool same = expect(runLoopUntil([&] { return boxesSaying("No Differences") > before; }, 90s),
                             "a box says \"No Differences\"");
    expect(boxesSaying("Differences Detected") == 0, "no differences are reported");
    runLoopUntil([&] { return w.frame->ecuMediator()->transactions().empty(); }, 60s);
    return same;
}

// 10. File > Save As...: a name typed and Save; the file goes to
// ~/Documents/Zol/Calvix/Calibrations and the title names it.
bool step10(Walk& w, const std::string& name, int number = 10) {
    step(number);
    EcuMediator* mediator = w.frame->ecuMediator();
    PromptAnswers::browserDriven() = true;
    bool typed = false;
    {
        using Browser = vorn::testing_support::ModalDriver<vorn::layouts::CalBrowser>;
        Browser driver({[&](vorn::layouts::CalBrowser* b) {
                            if (!program_runs::holdsFocus(b)) return Browser::stayOnThisStep();
                            typeText(name);
                        },
                        [&](vorn::layouts::CalBrowser* b) {
                            if (fs::path(b->selectedPath().utf8_string()).stem().string().rfind(name, 0) != 0)
                                return Browser::stayOnThisStep();
                            typed = true;
                            screenshot(b, "10-save-as.png");
                            clickCentre(b->acceptButton());
                        }});
        expect(clickMenu(w.frame, {"File", "Save As..."}), "File > Save As... is clicked");
        expect(runLoopUntil([&] { return !mediator->calibrationFileName().empty() && !mediator->isModified(); }, 60s),
               "Save saves the calibration under the name");
    }
    PromptAnswers::browserDriven() = false;
    expect(typed, "the typed name shows in the file browser");
    const fs::path saved = mediator->calibrationFileName().utf8_string();
    const fs::path folder = fs::path(vorn::String(wxGetHomeDir()).utf8_string()) / "Documents/Zol/Calvix/Calibrations";
    expect(saved.parent_path() == folder && fs::exists(saved),
           "the file is in ~/Documents/Zol/Calvix/Calibrations: " + saved.string());
    return expect(runLoopUntil([&] { return shownTitle(w.frame).rfind(saved.filename().string(), 0) == 0; }, 20s),
                  "the title names the file: " + shownTitle(w.frame));
}

// The simulator's channel table.
ParameterGridPanel* simulatorChannels() {
    vorncom::EcuSimFrameImpl* simulator = vorncom::ecuSimFrame();
    return simulator ? simulator->panel()->channelsList() : nullptr;
}

// The table's row of the channel; -1 when it has none.
int channelRow(ParameterGridPanel* channels, const char* name) {
    for (int row = 0; row < channels->parameterModel()->entryCount(); ++row)
        if (vorncom::Parameter* p = channels->channelOfRow(row); p && p->name() == String(name)) return row;
    return -1;
}

// A double-click on the table's cell of that row and column, and the
// editor it opens; null when none opens.
wxWindow* editCell(ParameterGridPanel* channels, int row, int columnId) {
    ParameterGrid* grid = channels->parameterGrid();
    const int column = channels->parameterModel()->columnOfId(columnId);
    if (column < 0) return nullptr;
    grid->ensureVisible(row, column);
    wxWindow* editor = nullptr;
    for (int attempt = 0; attempt < 3 && !editor; ++attempt) {
        const wxRect cell = grid->clientCellRect(row, column);
        clickAt(grid->viewport()->ClientToScreen(wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2)), true);
        runLoopUntil([&] { return (editor = grid->editor()) && editor->IsShownOnScreen() &&
                                  program_runs::holdsFocus(editor); },
                     10s);
    }
    return editor;
}

// A value typed into the cell's editor and Return.
bool typeIntoCell(ParameterGridPanel* channels, int row, int columnId, const std::string& text) {
    wxWindow* editor = editCell(channels, row, columnId);
    if (!editor) return false;
    typeText(text);
    pressKey(WXK_RETURN);
    return runLoopUntil([&] { return channels->parameterGrid()->editor() == nullptr; }, 10s);
}

// The screen point of a point of a GTK widget; false when it is not on the
// screen.
bool widgetPointOnScreen(GtkWidget* widget, int x, int y, wxPoint& at) {
    if (!widget || !gtk_widget_get_mapped(widget)) return false;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = top ? gtk_widget_get_window(top) : nullptr;
    int tx = 0, ty = 0, ox = 0, oy = 0;
    if (!window || !gtk_widget_translate_coordinates(widget, top, x, y, &tx, &ty)) return false;
    gdk_window_get_origin(window, &ox, &oy);
    at = wxPoint(ox + tx, oy + ty);
    return true;
}

// The wave chosen in the Wave cell's list: the cell's editor opened, a
// click on it opens its list, a click on the entry takes it and closes the
// list.
bool chooseWave(ParameterGridPanel* channels, int row, int shape, const char* label) {
    auto* combo = dynamic_cast<vorn::gui::wx::ComboBox*>(editCell(channels, row, kItemColumnWave));
    if (!combo) return false;
    const ChannelWaveform* wave = channels->waveformOfRow(row);
    for (int attempt = 0; attempt < 3 && !combo->IsPopupShown(); ++attempt) {
        clickAt(centreOf(combo->GetScreenRect()));
        runLoopUntil([&] { return combo->IsPopupShown(); }, 5s);
    }
    vorn::gui::wx::ListViewComboPopup* list = combo->popup();
    if (!expect(combo->IsPopupShown() && list, "a click on the Wave cell's field opens its list")) return false;
    auto* view = GTK_TREE_VIEW(list->m_treeview);
    const int entry = list->FindString(label, true);
    if (!expect(entry != wxNOT_FOUND, std::string("the list offers ") + label)) return false;
    wxPoint at;
    const bool placed = runLoopUntil([&] {
        if (!gtk_widget_get_mapped(GTK_WIDGET(view))) return false;
        GtkTreePath* path = gtk_tree_path_new_from_indices(entry, -1);
        GdkRectangle area;
        gtk_tree_view_get_background_area(view, path, nullptr, &area);
        gtk_tree_path_free(path);
        if (area.height <= 0) return false;
        int x = 0, y = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(view, area.x + 20, area.y + area.height / 2, &x, &y);
        // Where the popup has come to rest: the same point twice, inside it.
        const wxPoint last = at;
        return widgetPointOnScreen(GTK_WIDGET(view), x, y, at) && at == last &&
               list->GetScreenRect().Contains(at);
    }, 10s);
    note("the Wave list at " + rectText(list->GetScreenRect()) + ", its entry " + label + " at " +
         std::to_string(at.x) + "," + std::to_string(at.y));
    if (!expect(placed, "the list shows its entries")) return false;
    clickAt(at);
    runLoopUntil([&] { return !combo->IsPopupShown() && wave && wave->shape == shape; }, 10s);
    // The cell's edit ends with the next cell's double-click.
    return !combo->IsPopupShown() && wave && wave->shape == shape;
}

// 11. RPM and Load added to the simulator's channel table, given a Sine
// from 800 to 6000 and a Saw Up from 10 to 120: their values move.
bool step11(Walk& w) {
    step(11);
    expect(clickMenu(w.frame, {"ECU", "ECU Simulator"}), "ECU > ECU Simulator is clicked");
    vorncom::EcuSimFrameImpl* simulator = vorncom::ecuSimFrame();
    if (!expect(simulator && runLoopUntil([&] { return program_runs::onTopAt(simulator); }, 20s),
                "the simulator's window comes to the front"))
        return false;
    expect(program_runs::dragByTitleBar("ECU Simulator", wxPoint(20, 90)),
           "the simulator's window is dragged back up by its title bar: " +
               rectText(desktopWindowTitled("ECU Simulator").rect));
    ParameterGridPanel* channels = simulatorChannels();
    if (!expect(channels != nullptr, "the simulator shows its channel table")) return false;
    for (const char* name : {"RPM", "Load"}) {
        const int empty = channels->parameterModel()->entryCount();
        expect(typeIntoCell(channels, empty, kItemColumnName, name),
               std::string("the empty Name cell takes ") + name + " and Return");
        expect(runLoopUntil([&] { return channelRow(channels, name) >= 0; }, 10s),
               std::string("the table lists ") + name);
    }
    const int rpm = channelRow(channels, "RPM"), load = channelRow(channels, "Load");
    if (!expect(rpm >= 0 && load >= 0, "both channels have rows")) return false;
    expect(chooseWave(channels, rpm, kWaveSine, "Sine"), "RPM's Wave is chosen from its list");
    expect(typeIntoCell(channels, rpm, kItemColumnWaveMin, "800"), "RPM's Min takes 800");
    expect(typeIntoCell(channels, rpm, kItemColumnWaveMax, "6000"), "RPM's Max takes 6000");
    expect(chooseWave(channels, load, kWaveSawUp, "Saw Up"), "Load's Wave is chosen from its list");
    expect(typeIntoCell(channels, load, kItemColumnWaveMin, "10"), "Load's Min takes 10");
    expect(typeIntoCell(channels, load, kItemColumnWaveMax, "120"), "Load's Max takes 120");
    const ChannelWaveform* rpmWave = channels->waveformOfRow(rpm);
    const ChannelWaveform* loadWave = channels->waveformOfRow(load);
    expect(rpmWave && rpmWave->shape == kWaveSine && rpmWave->minimum == 800 && rpmWave->maximum == 6000,
           "RPM has a Sine from 800 to 6000: " + (rpmWave ? std::to_string(rpmWave->shape) + " " + std::to_string(rpmWave->minimum) + " " + std::to_string(rpmWave->maximum) : std::string()));
    expect(loadWave && loadWave->shape == kWaveSawUp && loadWave->minimum == 10 && loadWave->maximum == 120,
           "Load has a Saw Up from 10 to 120");
    // The Value column moves: what the simulated ECU holds and the cell
    // shows changes, within the wave's ends.
    vorncom::Parameter* rpmChannel = channels->channelOfRow(rpm);
    const int valueColumn = channels->parameterModel()->columnOfId(kItemColumnValue);
    const String firstShown = channels->parameterGrid()->cellText(rpm, valueColumn);
    const String firstHeld = program_runs::simulatedText(w.frame, *rpmChannel);
    expect(runLoopUntil([&] { return channels->parameterGrid()->cellText(rpm, valueColumn) != firstShown &&
                                     program_runs::simulatedText(w.frame, *rpmChannel) != firstHeld; }, 30s),
           "RPM's Value moves: " + channels->parameterGrid()->cellText(rpm, valueColumn).utf8_string());
    const double held = program_runs::simulatedValue(w.frame, *rpmChannel).toDouble();
    expect(held >= 799 && held <= 6001, "RPM stays within the Sine's ends: " + std::to_string(held));
    screenshot(simulator, "11-channels.png");
    // Back down to the corner, clear of the page, as in step 3.
    const wxRect screen = wxDisplay(0u).GetGeometry();
    return expect(program_runs::dragByTitleBar("ECU Simulator", wxPoint(screen.GetRight() - 360, screen.GetBottom() - 60)),
                  "the simulator's window is moved down to the corner again");
}

// The window's close button on its manager's title bar, clicked: the
// rightmost button of openbox's title bar, at the client's right edge.
bool closeByTitleBar(const std::string& title) {
    const wxRect client = desktopWindowTitled(title).rect;
    if (client.IsEmpty()) return false;
    clickAt(wxPoint(client.GetRight() - 9, client.y - 10));
    return runLoopUntil([&] { return desktopWindowTitled(title).rect.IsEmpty(); }, 20s);
}

// The seconds the PC-logging controls' time label counts; -1 for none.
int loggedSeconds(vorn::PCLoggingControls* controls) {
    const std::string text = controls->timeLabel()->GetLabel().utf8_string();
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text.front())) ? std::atoi(text.c_str()) : -1;
}

// 12. Logging > PC Logging > Configure PC Logging opens "PC Logging"; RPM
// and Load added to its Channels table follow the simulator.
bool step12(Walk& w) {
    step(12);
    expect(clickMenu(w.frame, {"Logging", "PC Logging", "Configure PC Logging"}),
           "Logging > PC Logging > Configure PC Logging is clicked");
    vorn::PCLoggingFrame* logging = nullptr;
    if (!expect(runLoopUntil([&] {
                    logging = vorn::pcLoggingFrame();
                    return logging && logging->IsShownOnScreen() && !desktopWindowTitled("PC Logging").rect.IsEmpty();
                }, 30s),
                "a window \"PC Logging\" opens"))
        return false;
    note("PC Logging at " + rectText(desktopWindowTitled("PC Logging").rect));
    vorn::PCLoggingPanel* panel = logging->panel();
    ParameterGridPanel* channels = panel->channelGrid();
    for (const char* name : {"RPM", "Load"}) {
        const int empty = channels->parameterModel()->entryCount();
        expect(typeIntoCell(channels, empty, kItemColumnName, name),
               std::string("the empty Name cell takes ") + name + " and Return");
        expect(runLoopUntil([&] { return channelRow(channels, name) >= 0; }, 10s),
               std::string("the Channels table lists ") + name);
    }
    const int rpm = channelRow(channels, "RPM");
    if (rpm < 0) return false;
    const int valueColumn = channels->parameterModel()->columnOfId(kItemColumnValue);
    const String first = channels->parameterGrid()->cellText(rpm, valueColumn);
    expect(runLoopUntil([&] { return channels->parameterGrid()->cellText(rpm, valueColumn) != first; }, 30s),
           "RPM's Value follows the simulator: " + first.utf8_string());
    screenshot(logging, "12-pc-logging.png");
    return true;
}

// 13. Start, the seconds count, Stop, Ok in "Enter log notes:": the log in
// ~/Documents/Zol/Calvix/Logs; "PC Logging" closed by its title bar.
bool step13(Walk& w, std::string& log) {
    step(13);
    vorn::PCLoggingFrame* logging = vorn::pcLoggingFrame();
    if (!expect(logging != nullptr, "\"PC Logging\" is open")) return false;
    vorn::PCLoggingControls* controls = logging->panel()->controls();
    expect(runLoopUntil([&] { return controls->startEnabled(); }, 20s), "Start is enabled");
    expect(controls->timeLabel()->GetLabel() == "0s", "the time beside the buttons reads \"0s\": " +
                                                       controls->timeLabel()->GetLabel().utf8_string());
    clickCentre(controls->startButton());
    if (!expect(runLoopUntil([&] { return controls->state() == vorn::PCLoggingState::Started; }, 20s),
                "Start starts the log"))
        return false;
    expect(runLoopUntil([&] { return loggedSeconds(controls) >= 3; }, 30s),
           "the seconds count: " + controls->timeLabel()->GetLabel().utf8_string());
    log = controls->lastPreparedLog().utf8_string();
    vorn::GuardedPtr<vorn::PCLoggingCompleteDialog> done;
    PromptAnswers::looking() = [](wxDialog* d) { return dynamic_cast<vorn::PCLoggingCompleteDialog*>(d) != nullptr; };
    clickCentre(controls->stopButton());
    expect(runLoopUntil([&] {
               for (wxWindow* t : wxTopLevelWindows)
                   if (auto* d = dynamic_cast<vorn::PCLoggingCompleteDialog*>(t); d && d->IsShownOnScreen()) done = d;
               return done.get() != nullptr;
           }, 30s),
           "Stop asks \"Enter log notes:\"");
    if (done) {
        std::string texts;
        program_runs::collectTexts(done.get(), texts);
        expect(texts.find("Enter log notes:") != std::string::npos, "the box says \"Enter log notes:\": " + texts);
        PromptAnswers::looking() = nullptr;
        runLoopUntil([&] { return program_runs::holdsFocus(done.get()); }, 10s);
        if (done) clickCentre(done->okButton());
        expect(runLoopUntil([&] { return !done || !done->IsShown(); }, 20s), "Ok closes it");
    }
    PromptAnswers::looking() = nullptr;
    const fs::path folder = fs::path(vorn::String(wxGetHomeDir()).utf8_string()) / "Documents/Zol/Calvix/Logs";
    expect(fs::path(log).parent_path() == folder && fs::path(log).extension() == ".ZolPcLog" && fs::exists(log),
           "the log is in ~/Documents/Zol/Calvix/Logs: " + log);
    return expect(closeByTitleBar("PC Logging"), "\"PC Logging\" closes with its title bar's close button");
}

// The channels of a log view's lanes, lane by lane ("RPM+Load").
std::vector<std::string> laneChannels(vorn::LogViewPanel* view) {
    std::vector<std::string> lanes;
    for (std::size_t i = 0; i < view->laneCount(); ++i) {
        std::string text;
        for (const yev::LogTracePtr& trace : view->view().lane(i)->traces())
            text += (text.empty() ? "" : "+") + trace->config().channel.utf8_string();
        lanes.push_back(text);
    }
    return lanes;
}

// 14. Logging > Log Playback > Log Playback docks "Log Transport"; "Select
// Log..." opens the chooser in the Logs folder; the new log chosen and
// Open: the ruler shows the log's seconds and one empty lane.
bool step14(Walk& w, const std::string& log) {
    step(14);
    expect(clickMenu(w.frame, {"Logging", "Log Playback", "Log Playback"}),
           "Logging > Log Playback > Log Playback is clicked");
    vorn::LogTransportPanel* transport = nullptr;
    if (!expect(runLoopUntil([&] {
                    transport = vorn::LogTransportPanel::existing();
                    return transport && transport->IsShownOnScreen();
                }, 30s),
                "\"Log Transport\" shows"))
        return false;
    expect(wxGetTopLevelParent(transport) == w.frame, "\"Log Transport\" is docked in the main window");
    // GTK's own file chooser cannot be driven on the test's X server: the
    // chooser the program opens is read where it opens, and answered with
    // the new log when that folder lists it, as a click on it and Open
    // answer it.
    std::string folder;
    const vorn::gui::wx::FileDialogChooser before = vorn::gui::wx::setFileDialogChooser(
        [&](vorn::gui::wx::FileDialog& dialog, vorn::gui::wx::FileDialogChoice& choice) {
            folder = dialog.GetDirectory().utf8_string();
            std::error_code error;
            if (!fs::exists(fs::path(folder) / fs::path(log).filename(), error)) return int(wxID_CANCEL);
            choice.paths = {String::FromUTF8((fs::path(folder) / fs::path(log).filename()).string().c_str())};
            choice.directory = dialog.GetDirectory();
            return int(wxID_OK);
        });
    expect(clickCentre(transport->chooser()->browseButton()), "\"Select Log...\" is clicked where it shows");
    expect(runLoopUntil([&] { return transport->isLogLoaded(); }, 60s),
           "Open in the chooser loads the log: " + transport->fileName().utf8_string());
    vorn::gui::wx::setFileDialogChooser(before);
    const fs::path logs = fs::path(log).parent_path();
    expect(fs::path(folder) == logs, "the chooser opens in the Logs folder: " + folder);
    expect(transport->fileName().utf8_string() == log, "the panel shows the new log");
    vorn::LogViewPanel* view = transport->logView();
    expect(runLoopUntil([&] { return view->laneCount() == 1 && laneChannels(view) == std::vector<std::string>{""}; },
                        20s),
           "the log view has one empty lane");
    // The ruler spans the log's seconds: step 13 logged three or more.
    const auto shownSeconds = [&] {
        const yev::RangeVariant range = view->range();
        return range.time() ? double((range.time()->end - range.time()->start).count) / 1e9 : 0.0;
    };
    expect(runLoopUntil([&] { return shownSeconds() >= 2.0; }, 20s),
           "the time ruler shows the log's seconds: " + std::to_string(shownSeconds()));
    screenshot(w.frame, "14-playback.png");
    return true;
}

// The channel picked in "Add Channels...": its row clicked, Ok.
bool addLaneChannel(yev::LogLaneConfigPanel* lanes, const char* name) {
    using Picker = vorn::testing_support::ModalDriver<yev::ChannelSelectionDialog>;
    PromptAnswers::looking() = [](wxDialog* d) { return dynamic_cast<yev::ChannelSelectionDialog*>(d) != nullptr; };
    bool picked = false;
    {
        Picker driver({[&](yev::ChannelSelectionDialog* d) {
                           vorn::gui::wx::ModelGrid* grid = d->grid();
                           std::string rows;
                           for (int row = 0; row < grid->rowCount(); ++row)
                               rows += grid->cellText(row, 0).utf8_string() + ";";
                           note("the picker lists " + rows);
                           for (int row = 0; row < grid->rowCount(); ++row)
                               if (grid->cellText(row, 0) == String(name)) {
                                   const wxRect cell = grid->clientCellRect(row, 0);
                                   clickAt(grid->viewport()->ClientToScreen(
                                       wxPoint(cell.x + 5, cell.y + cell.height / 2)));
                                   return;
                               }
                           Picker::stayOnThisStep();
                       },
                       [&](yev::ChannelSelectionDialog* d) {
                           const std::vector<String> chosen = d->selectedChannels();
                           if (chosen.size() != 1 || chosen.front() != String(name)) return Picker::stayOnThisStep();
                           picked = true;
                           clickCentre(d->okButton());
                       }});
        // The dialog framed by the manager and at rest, so that the button
        // is where the toolkit says.
        wxTopLevelWindow* owner = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(lanes));
        wxRect last;
        int same = 0;
        runLoopUntil([&] {
            const wxRect now = lanes->addChannelButton()->GetScreenRect();
            same = now == last ? same + 1 : 0;
            last = now;
            return owner && owner->GetSize() != owner->GetClientSize() && same >= 5;
        }, 10s);
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            clickCentre(lanes->addChannelButton());
            opened = runLoopUntil([&] { return Picker::running() != nullptr || picked; }, 5s);
        }
        runLoopUntil([&] { return picked && !Picker::running(); }, 30s);
        if (!picked)
            note(std::string("Add Channels... at ") + rectText(lanes->addChannelButton()->GetScreenRect()) +
                 (lanes->addChannelButton()->IsEnabled() ? ", enabled" : ", disabled") + "; the X server has " +
                 rectText(vorn::testing_support::topWindowRectAt(centreOf(lanes->addChannelButton()->GetScreenRect()))) +
                 " there; a picker " + (Picker::running() ? "runs" : "does not run"));
    }
    PromptAnswers::looking() = nullptr;
    return picked;
}

// 15. The panel's first button opens "Configure Log Playback" on its
// Lanes page with "Lane 1" selected; RPM and Load added through "Add
// Channels..."; Ok: the lane shows the two traces.
bool step15(Walk& w) {
    step(15);
    vorn::LogTransportPanel* transport = vorn::LogTransportPanel::existing();
    if (!expect(transport != nullptr, "\"Log Transport\" is there")) return false;
    expect(clickCentre(transport->configureButton()), "the panel's first button is clicked where it shows");
    vorn::LogTransportConfigDialog* dialog = nullptr;
    if (!expect(runLoopUntil([&] {
                    dialog = transport->configDialog();
                    return dialog && dialog->IsShownOnScreen() &&
                           !desktopWindowTitled("Configure Log Playback").rect.IsEmpty();
                }, 30s),
                "\"Configure Log Playback\" opens"))
        return false;
    yev::LogLaneConfigPanel* lanes = dialog->lanesPage();
    expect(runLoopUntil([&] { return lanes->IsShownOnScreen(); }, 10s), "it opens on its Lanes page");
    expect(lanes->selectedLanes().size() == 1, "a lane is selected");
    expect(lanes->grid()->isSelected(0, 0) && lanes->grid()->cellText(0, 0) == String("Lane 1"),
           "the selected lane is \"Lane 1\": " + lanes->grid()->cellText(0, 0).utf8_string());
    for (const char* name : {"RPM", "Load"}) expect(addLaneChannel(lanes, name), std::string("Add Channels... adds ") + name);
    screenshot(dialog, "15-lanes.png");
    vorn::GuardedPtr<vorn::LogTransportConfigDialog> open(dialog);
    clickCentre(dialog->okButton());
    expect(runLoopUntil([&] { return !open || !open->IsShown(); }, 20s), "Ok closes the dialog");
    vorn::LogViewPanel* view = transport->logView();
    expect(runLoopUntil([&] { return laneChannels(view) == std::vector<std::string>{"RPM+Load"}; }, 20s),
           "the lane shows the two traces");
    // The legend is rebuilt at each paint: a value or "-" for each channel.
    const auto legendValues = [&] {
        std::string text;
        if (view->laneCount() != 1) return text;
        for (const yev::LaneLegendRow& row : view->view().lane(0)->legendRows())
            text += (text.empty() ? "" : ";") + row.key.utf8_string() + "=" + row.value.utf8_string();
        return text;
    };
    const auto shown = [](const std::string& text) {
        if (text == "-") return true;
        char* end = nullptr;
        std::strtod(text.c_str(), &end);
        return end != text.c_str();
    };
    const bool legend = runLoopUntil([&] {
               if (view->laneCount() != 1) return false;
               const auto& rows = view->view().lane(0)->legendRows();
               return rows.size() == 2 && rows[0].key == String("RPM") && rows[1].key == String("Load") &&
                      shown(rows[0].value.utf8_string()) && shown(rows[1].value.utf8_string());
           }, 20s);
    expect(legend, "the legend shows the two values at the cursor: " + legendValues());
    screenshot(w.frame, "15-traces.png");
    return true;
}

// A view just docked on the page, brought into the page's sight: where
// the README says so ("scroll the page right or down to it"), scrolled to
// as the user scrolls; elsewhere the README has the user go on with the
// view as it docks, so a view docked past what the page shows fails the
// step, and is scrolled to for the steps after it.
bool intoSight(vorn::WorkPage* page, wxWindow* view, const std::string& what, bool readmeScrolls) {
    const wxRect shown(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize());
    const bool inSight = shownInPage(page, view);
    note(what + " at " + rectText(view->GetScreenRect()) + ", the page's client area at " + rectText(shown));
    if (!readmeScrolls)
        expect(inSight, what + " docks where the page shows it (whole, or as much as the page holds): at " +
                            rectText(view->GetScreenRect()) + ", the page shows " + rectText(shown));
    if (inSight) return true;
    return expect(scrollPageToShow(page, view), what + " shows in the page, scrolled to: " +
                                                    rectText(view->GetScreenRect()) + " in " +
                                                    rectText(wxRect(page->ClientToScreen(wxPoint(0, 0)),
                                                                    page->GetClientSize())));
}

// 16. View > Channels > Add Tacho...: RPM picked in "Pick Channel(s)"; the
// tacho docks on the work page with a scale of 0 to 8000 and its needle and
// number follow the simulator's Sine.
bool step16(Walk& w) {
    step(16);
    vorncom::Ecu* ecu = w.frame->ecuMediator()->calibration();
    vorncom::Vyn* vyn = ecu ? ecu->vyn() : nullptr;
    vorncom::Parameter* rpm = vyn ? vyn->findChannelByName(String(L"RPM")) : nullptr;
    if (!expect(rpm != nullptr, "the definition has RPM")) return false;
    std::vector<vorn::TachoView*> before;
    program_runs::collectChildren(w.frame, before);
    // "Pick Channel(s)" as the user answers it: a click on RPM's row once
    // the picker is placed and has the keyboard, then a click on Ok.
    using Picker = vorn::testing_support::ModalDriver<VynObjectSelectDialog>;
    PromptAnswers::objectPickerDriven() = true;
    std::string title, rows;
    bool picked = false;
    {
        std::optional<wxPoint> at;
        Picker driver({[&](VynObjectSelectDialog* d) {
                           title = program_runs::plain(d->GetTitle());
                           vorn::gui::wx::TreeGrid* list = d->currentView() ? d->currentView()->grid() : nullptr;
                           if (!list || !program_runs::holdsFocus(d)) return Picker::stayOnThisStep();
                           rows.clear();
                           int row = -1;
                           for (int r = 0; r < list->rowCount(); ++r) {
                               rows += list->cellText(r, 0).utf8_string() + ";";
                               if (list->cellText(r, 0) == String("RPM")) row = r;
                           }
                           if (row < 0) return Picker::stayOnThisStep();
                           const wxRect cell = list->clientCellRect(row, 0);
                           if (!wxRect(list->viewport()->GetClientSize()).Contains(cell))
                               return Picker::stayOnThisStep();
                           at = vorn::testing_support::screenPointNow(list->viewport(),
                                                                      wxPoint(cell.x + 10, cell.y + cell.height / 2));
                           if (!at) return Picker::stayOnThisStep();
                           wxUIActionSimulator().MouseMove(*at);
                       },
                       [&](VynObjectSelectDialog*) {
                           if (wxGetMousePosition() != *at) return Picker::stayOnThisStep();
                           wxUIActionSimulator().MouseClick();
                       },
                       [&](VynObjectSelectDialog* d) {
                           if (d->selectedObject() != rpm) return Picker::stayOnThisStep();
                           picked = true;
                           screenshot(d, "16-pick.png");
                           if (!vorn::testing_support::clickCentreNow(d->okButton())) Picker::stayOnThisStep();
                       }});
        expect(clickMenu(w.frame, {"View", "Channels", "Add Tacho..."}), "View > Channels > Add Tacho... is clicked");
        expect(runLoopUntil([&] { return picked && !Picker::running(); }, 60s),
               "a click on RPM and Ok answer \"" + title + "\"");
    }
    PromptAnswers::objectPickerDriven() = false;
    expect(title == "Pick Channel(s)", "\"Pick Channel(s)\" opens: " + title);
    expect(rows.find("RPM;") != std::string::npos && rows.find("Load;") != std::string::npos,
           "it lists the definition's channels: " + rows);
    vorn::TachoView* tacho = nullptr;
    expect(runLoopUntil([&] {
               std::vector<vorn::TachoView*> now;
               program_runs::collectChildren(w.frame, now);
               for (vorn::TachoView* v : now)
                   if (std::find(before.begin(), before.end(), v) == before.end()) tacho = v;
               return tacho && tacho->IsShownOnScreen();
           }, 20s),
           "a tacho shows");
    if (!expect(tacho != nullptr, "the tacho docks on the work page")) return false;
    vorn::WorkPage* page = w.frame->documentArea()->currentWorkPage();
    expect(page && page->IsDescendant(tacho), "the tacho is on the work page");
    if (page) {
        wxWindow* view = viewOf(tacho, page);
        intoSight(page, view, "the tacho", false);
        expectSimulatorClearOf(view, "the tacho");
    }
    expect(tacho->handler().object() == rpm, "the tacho shows RPM");
    const auto scale = [&] {
        vorn::TachoRenderer& r = tacho->renderer();
        const vorn::TachoMetrics m = r.metrics(tacho->canvas().drawSize().x, tacho->canvas().drawSize().y);
        return std::pair<double, double>(m.minimum, m.maximum);
    };
    expect(runLoopUntil([&] { return scale() == std::pair<double, double>(0.0, 8000.0); }, 20s),
           "its scale is 0 to 8000: " + std::to_string(scale().first) + " to " + std::to_string(scale().second));
    // The Sine moves the value: the number drawn takes new values within the
    // wave's 800 to 6000, each the simulator's at the time it was drawn.
    std::set<std::string> drawn;
    std::set<double> angles;
    const bool follows = runLoopUntil([&] {
        vorn::TachoRenderer& r = tacho->renderer();
        if (tacho->handler().isDirty() || !tacho->drawnLive()) return false;
        const std::string text = r.drawn().valueText.utf8_string();
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && value >= 799.5 && value <= 6000.5) {
            drawn.insert(text);
            angles.insert(r.drawn().needleAngle);
        }
        return drawn.size() >= 3 && angles.size() >= 3;
    }, 60s);
    std::string seen;
    for (const std::string& text : drawn) seen += (seen.empty() ? "" : ", ") + text;
    expect(follows, "the needle and the number follow the simulator's RPM: " + seen);
    screenshot(w.frame, "16-tacho.png");
    return true;
}

// The topmost window under the point is the main window, the point lies
// in what the window's parents show of it and the toolkit's window there
// is the one given or inside it: a click there reaches it.
bool reaches(AppMainFrame* frame, wxWindow* window, const wxPoint& at) {
    // The toolkit's look-up does not cut a window to its parents: a point
    // past the page's edge must not count for a view scrolled there.
    if (!visibleRectOf(window).Contains(at)) return false;
    wxWindow* hit = wxFindWindowAtPoint(at);
    return hit && (hit == window || window->IsDescendant(hit)) && mainWindowAt(frame, at);
}

// A button clicked at its centre as the user clicks it, once the screen
// shows it there (the main window topmost, nothing docked over it).
bool clickWhereShown(AppMainFrame* frame, wxWindow* button, const std::string& what) {
    const wxRect at = vorn::testing_support::screenRect(button);
    if (!expect(reaches(frame, button, centreOf(at)), what + " shows on the screen at " + rectText(at)))
        return false;
    clickAt(centreOf(at));
    return true;
}

// A row of the property grid whose name cell reads the text; -1 for none.
int propertyRow(vorn::gui::wx::PropertyGrid* grid, const char* name) {
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->cellText(row, 0) == String(name)) return row;
    return -1;
}

// A property's value given as the README says: the wheel over the
// properties until its row shows, a click on its value, a second click
// opens the field, the text typed and Return; true once the step holds it.
bool typeProperty(AppMainFrame* frame, vorn::SequencerView* view, const char* name, const std::string& text,
                  const std::function<bool()>& taken) {
    vorn::gui::wx::PropertyGrid* grid = view->propertyGrid()->grid();
    wxWindow* port = grid->viewport();
    const int row = propertyRow(grid, name);
    if (!expect(row >= 0, std::string("the properties list ") + name)) return false;
    // A point of the value cell near its left end: at a narrow width the
    // value column reaches past the grid's right edge.
    const auto valuePoint = [&] {
        const wxRect cell = grid->clientCellRect(row, 1);
        return wxPoint(cell.x + std::min(20, cell.width / 2), cell.y + cell.height / 2);
    };
    const auto shows = [&] {
        const wxRect cell = grid->clientCellRect(row, 1);
        const wxRect client(port->GetClientSize());
        return !cell.IsEmpty() && cell.y >= 0 && cell.GetBottom() <= client.GetBottom() &&
               client.Contains(valuePoint()) && reaches(frame, port, port->ClientToScreen(valuePoint()));
    };
    const wxRect area = vorn::testing_support::screenRect(port);
    if (!expect(reaches(frame, port, centreOf(area)), "the properties show on the screen at " + rectText(area)))
        return false;
    int notches = 0, stuck = 0;
    for (; !shows() && notches < 40 && stuck < 3; ++notches) {
        if (!vorn::testing_support::pointerTo(centreOf(area))) break;
        int first = 0, last = 0;
        grid->visibleRows(first, last);
        vorn::testing_support::quickClick(5);
        const bool moved = runLoopUntil([&] {
            int nowFirst = 0, nowLast = 0;
            grid->visibleRows(nowFirst, nowLast);
            return nowFirst != first;
        }, 5s);
        stuck = moved ? 0 : stuck + 1;
    }
    note(std::string("the wheel turned ") + std::to_string(notches) + " notches to " + name + "; its value cell at " +
         rectText(grid->clientCellRect(row, 1)) + " in the grid's " + rectText(wxRect(port->GetClientSize())));
    if (!expect(shows(), std::string("the wheel scrolls the properties to ") + name)) {
        screenshot(frame, std::string("19-no-") + name + ".png");
        return false;
    }
    const wxPoint at = port->ClientToScreen(valuePoint());
    wxWindow* editor = nullptr;
    const auto editing = [&] {
        editor = grid->editor();
        return editor && editor->IsShownOnScreen() && program_runs::holdsFocus(editor);
    };
    clickAt(at);
    runLoopUntil([&] { return grid->currentRow() == row || editing(); }, 10s);
    note(std::string("the first click on ") + name + "'s value " + (editing() ? "opened its field" : "selected its row"));
    for (int attempt = 0; attempt < 3 && !editing(); ++attempt) {
        clickAt(at);
        runLoopUntil(editing, 10s);
    }
    if (!expect(editing(), std::string("a second click on ") + name + "'s value opens its field")) return false;
    typeText(text);
    runLoopUntil([&] {
        auto* field = dynamic_cast<wxTextEntry*>(grid->editor());
        return field && field->GetValue().utf8_string() == text;
    }, 10s);
    pressKey(WXK_RETURN);
    return expect(runLoopUntil(taken, 10s), std::string(name) + " takes " + text);
}

// 19. View > Other > Add Sequencer... docks a "Sequencer"; a right-click on
// its empty step list, Add Item..., "Run Process / Batch" and OK list
// "Item1" with its properties on the right; Program /bin/sleep and
// Arguments 60 given there; Run: Status Running, the trace says "Run
// Process"; Cancel: "Failed: Process closed", "Canceled: Item1", Status
// Canceled, and the sleep is ended.
bool step19(Walk& w) {
    step(19);
    std::vector<vorn::SequencerView*> before;
    program_runs::collectChildren(w.frame, before);
    expect(clickMenu(w.frame, {"View", "Other", "Add Sequencer..."}), "View > Other > Add Sequencer... is clicked");
    vorn::SequencerView* view = nullptr;
    if (!expect(runLoopUntil([&] {
                    std::vector<vorn::SequencerView*> now;
                    program_runs::collectChildren(w.frame, now);
                    for (vorn::SequencerView* v : now)
                        if (std::find(before.begin(), before.end(), v) == before.end()) view = v;
                    return view && view->IsShownOnScreen();
                }, 30s),
                "a Sequencer docks on the work page"))
        return false;
    expect(view->title() == String("Sequencer"), "the view is titled \"Sequencer\": " + view->title().utf8_string());
    vorn::WorkPage* page = w.frame->documentArea()->currentWorkPage();
    if (!expect(page && page->IsDescendant(view), "the Sequencer is on the work page")) return false;
    intoSight(page, viewOf(view, page), "the Sequencer", false);
    expectSimulatorClearOf(viewOf(view, page), "the Sequencer");
    vorn::SequencerTreeGrid* steps = view->grid();
    wxWindow* list = steps->viewport();
    // Where the page is lower than the Sequencer, each part is scrolled to
    // before the user uses it.
    if (!shownInPage(page, list)) scrollPageToShow(page, list);
    const wxRect listArea = vorn::testing_support::screenRect(list);
    // The step list's empty part: below its rows, where it shows.
    const wxPoint empty(listArea.x + listArea.width / 2, listArea.y + listArea.height * 2 / 3);
    if (!expect(steps->rowCount() == 0 && reaches(w.frame, list, empty),
                "the empty step list shows at " + rectText(listArea))) {
        screenshot(w.frame, "19-no-list.png");
        return false;
    }
    using Picker = vorn::testing_support::ModalDriver<vorn::SeqItemTypeDialog>;
    PromptAnswers::looking() = [](wxDialog* d) { return dynamic_cast<vorn::SeqItemTypeDialog*>(d) != nullptr; };
    bool picked = false;
    {
        Picker driver({[&](vorn::SeqItemTypeDialog* d) {
                           vorn::gui::wx::StandardItemGrid* kinds = d->list();
                           for (int row = 0; row < kinds->rowCount(); ++row)
                               if (kinds->cellText(row, 0) == String("Run Process / Batch")) {
                                   const wxRect cell = kinds->clientCellRect(row, 0);
                                   if (!wxRect(kinds->viewport()->GetClientSize()).Contains(cell)) break;
                                   vorn::testing_support::clickAt(kinds->viewport(),
                                                                  wxPoint(cell.x + 10, cell.y + cell.height / 2));
                                   return;
                               }
                           note("\"Add Item\" shows no row \"Run Process / Batch\"");
                           Picker::stayOnThisStep();
                       },
                       [&](vorn::SeqItemTypeDialog* d) {
                           const vorn::SeqItemPtr chosen = d->createSelectedStep();
                           if (!dynamic_cast<vorn::SeqItemRunProcess*>(chosen.get())) return Picker::stayOnThisStep();
                           picked = true;
                           screenshot(d, "19-add-item.png");
                           clickCentre(d->okButton());
                       }});
        program_runs::PopupMenuClick entry("Add Item...");
        vorn::testing_support::clickAt(list, list->ScreenToClient(empty), wxMOUSE_BTN_RIGHT);
        expect(runLoopUntil([&] { return entry.clicked(); }, 30s),
               "the right-click opens the step list's menu and Add Item... is clicked");
        expect(runLoopUntil([&] { return picked && !Picker::running(); }, 30s),
               "\"Run Process / Batch\" is clicked in \"Add Item\" and OK closes it");
    }
    PromptAnswers::looking() = nullptr;
    std::vector<vorn::SeqItem*> items = view->stepModel().allItems();
    auto* item = items.size() == 1 ? dynamic_cast<vorn::SeqItemRunProcess*>(items.front()) : nullptr;
    if (!expect(item != nullptr, "the step list holds one Run Process step: " + std::to_string(items.size()))) return false;
    const auto shownRow = [&] { return steps->fromRoot(view->stepModel().indexOf(item)).row(); };
    expect(runLoopUntil([&] { return steps->rowCount() == 1 && steps->cellText(0, 0) == String("Item1"); }, 10s),
           "the step \"Item1\" is listed: " + (steps->rowCount() > 0 ? steps->cellText(0, 0).utf8_string() : ""));
    vorn::gui::wx::PropertyGrid* properties = view->propertyGrid()->grid();
    expect(runLoopUntil([&] { return view->propertiesShown() && view->propertyGrid()->IsShownOnScreen() &&
                                     propertyRow(properties, "Program") >= 0; }, 10s),
           "its properties show on the sequencer's right");
    const wxRect right = view->propertyGrid()->GetScreenRect(), left = listArea;
    expect(right.x >= left.GetRight(), "the properties lie right of the steps: " + rectText(right));
    if (!shownInPage(page, properties->viewport())) scrollPageToShow(page, properties->viewport());
    typeProperty(w.frame, view, "Program", "/bin/sleep", [&] { return item->program() == String("/bin/sleep"); });
    typeProperty(w.frame, view, "Arguments", "60", [&] { return item->arguments() == String("60"); });
    screenshot(w.frame, "19-properties.png");

    const auto status = [&] {
        return steps->rowCount() > shownRow() ? steps->cellText(shownRow(), 2).utf8_string() : std::string();
    };
    const auto trace = [&] { return view->traceWindow()->GetValue().utf8_string(); };
    if (!shownInPage(page, view->runButton())) scrollPageToShow(page, view->runButton());
    expect(clickWhereShown(w.frame, view->runButton(), "Run"), "Run is clicked where it shows");
    int pid = -1;
    const bool running = runLoopUntil([&] {
        if (!item->process() || !item->process()->isRunning()) return false;
        pid = item->process()->processId();
        return pid > 0 && status() == "Running" && trace().find("Run Process") != std::string::npos;
    }, 30s);
    if (!expect(running, "Run: the Status reads Running and the trace says \"Run Process\": " + status() + "; " +
                             trace()))
        return false;
    expect(::kill(pid, 0) == 0, "the sleep runs: pid " + std::to_string(pid));
    screenshot(w.frame, "19-running.png");
    if (!shownInPage(page, view->cancelButton())) scrollPageToShow(page, view->cancelButton());
    expect(clickWhereShown(w.frame, view->cancelButton(), "Cancel"), "Cancel is clicked where it shows");
    const bool canceled = runLoopUntil([&] {
        const std::string text = trace();
        return status() == "Canceled" && text.find("Failed: Process closed") != std::string::npos &&
               text.find("Canceled: Item1") != std::string::npos;
    }, 30s);
    expect(canceled, "Cancel: the trace says \"Failed: Process closed\" and \"Canceled: Item1\" and the Status "
                     "reads Canceled: " + status() + "; " + trace());
    expect(runLoopUntil([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, 20s), "the sleep is ended");
    screenshot(w.frame, "19-canceled.png");
    return canceled;
}

// ---- step 20: a wizard of the user's, kept with the layout ----

// A modal dialog that the program runs, driven from a timer while its modal
// loop runs, as the user goes through it: toward its goals one at a time,
// each what the user does and what shows it done. An act whose effect has
// not shown within 5 s is made again (a click lost on a loaded machine),
// unless it may be made only once (keys typed); nothing is done while a box
// opened over the dialog runs. A goal not reached within 30 s fails: the
// dialog is cancelled, so that the run goes on and says which goal it was.
template <class D>
class DialogGoals : public wxTimer {
public:
    struct Goal {
        std::string what;
        std::function<bool(D*)> act;  // false: not possible yet, tried again on the next tick
        std::function<bool(D*)> reached;
        bool once = false;
    };
    // What the dialog shows, said with a goal that fails.
    using Describe = std::function<std::string(D*)>;
    DialogGoals(std::vector<Goal> goals, Describe describe)
        : m_goals(std::move(goals)), m_describe(std::move(describe)) {
        Start(50);
    }
    ~DialogGoals() override { Stop(); }
    bool seen() const { return m_seen; }
    const std::string& failure() const { return m_failure; }
    // The goal reached last ("" before the first).
    std::string lastReached() const { return m_at > 0 ? m_goals[m_at - 1].what : std::string(); }

    void Notify() override {
        D* dialog = nullptr;
        std::size_t at = 0, mine = 0;
        bool over = false;
        for (wxWindow* w : wxTopLevelWindows) {
            auto* modal = dynamic_cast<wxDialog*>(w);
            if (modal && modal->IsModal()) {
                if (auto* d = dynamic_cast<D*>(w)) dialog = d, mine = at;
                else if (dialog && at > mine) over = true;
            }
            ++at;
        }
        if (!dialog || !m_failure.empty()) return;
        m_seen = true;
        if (over) return;
        while (m_at < m_goals.size() && m_goals[m_at].reached(dialog)) {
            ++m_at;
            m_ticks = m_waited = 0;
            m_acted = false;
        }
        if (m_at == m_goals.size()) return;
        Goal& goal = m_goals[m_at];
        if (++m_waited > 600) {
            m_failure = goal.what + " (the dialog shows " + m_describe(dialog) + ")";
            dialog->EndModal(wxID_CANCEL);
            return;
        }
        if (m_acted && (goal.once || ++m_ticks < 100)) return;
        m_ticks = 0;
        m_acted = goal.act(dialog);
    }

private:
    std::vector<Goal> m_goals;
    Describe m_describe;
    std::size_t m_at = 0;
    int m_ticks = 0;
    int m_waited = 0;
    bool m_acted = false;
    bool m_seen = false;
    std::string m_failure;
};

// The text prompts the program opens (a field, OK and Cancel), each
// answered with the next text as the user answers it: once the field has
// the keyboard with its text selected, the text is typed, and OK clicked
// once the field shows it.
class TypedPrompts : public wxTimer {
public:
    explicit TypedPrompts(std::vector<std::string> texts) : m_texts(std::move(texts)) { Start(50); }
    ~TypedPrompts() override { Stop(); }
    static vorn::gui::wx::TextEdit* fieldOf(wxDialog* dialog) {
        auto* prompt = dynamic_cast<vorn::gui::wx::CustomDialog*>(dialog);
        return prompt ? findChild<vorn::gui::wx::TextEdit>(prompt) : nullptr;
    }
    // The prompts answered: typed into and closed.
    std::size_t answered() const { return m_answered + (closedTyped() ? 1 : 0); }
    // What the prompts showed: their titles and the fields' first texts.
    const std::vector<std::string>& shown() const { return m_shown; }

    void Notify() override {
        if (closedTyped()) {
            ++m_answered;
            ++m_next;
            m_typed = false;
        }
        wxDialog* prompt = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->IsShownOnScreen() && fieldOf(d)) prompt = d;
        if (!prompt) return;
        vorn::gui::wx::TextEdit* field = fieldOf(prompt);
        if (prompt != m_current.get()) {
            if (m_next >= m_texts.size()) return;
            m_current = prompt;
            m_typed = false;
            m_ticks = 0;
            m_shown.push_back(program_runs::plain(prompt->GetTitle()) + ": " + field->GetValue().utf8_string());
        }
        const std::string& text = m_texts[m_next];
        if (!m_typed) {
            if (!program_runs::holdsFocus(field) || field->GetStringSelection() != field->GetValue()) return;
            m_typed = program_runs::typeOnKeyboard(text);
            return;
        }
        if (field->GetValue().utf8_string() != text || m_ticks++ % 100 != 0) return;
        if (wxWindow* ok = prompt->FindWindow(wxID_OK)) vorn::testing_support::clickCentreNow(ok);
    }

private:
    std::vector<std::string> m_texts;
    std::size_t m_next = 0, m_answered = 0;
    wxWeakRef<wxDialog> m_current;
    bool m_typed = false;
    int m_ticks = 0;
    std::vector<std::string> m_shown;

    bool closedTyped() const { return m_typed && (!m_current || !m_current->IsModal()); }
};

const char* const kWizardTitle = "Idle Check";
const char* const kWizardEditorTitle = "Editing Wizard: Idle Check (idle_check)";
const char* const kIdleLabel = "Check the idle speed";
const char* const kWizardScriptLines[] = {
    "wizard.setEnableNext(true);",
    "wizard.on('next', function () { wizard.gotoStep('done'); });",
};

std::string wizardScriptText() { return std::string(kWizardScriptLines[0]) + "\n" + kWizardScriptLines[1]; }

// The text with its trailing blanks and line ends taken off.
std::string trimmedEnd(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// Whether a colour is a blue: blue well above red and green.
bool bluish(const wxColour& c) { return c.Blue() > c.Red() + 40 && c.Blue() > c.Green() + 10; }

// The colour the strip's item shows near its top left corner, inside its
// cell and clear of its label.
wxColour stripItemColour(vorn::gui::wx::ItemSelectorStrip* strip, int index) {
    vorn::testing_support::ScreenPixels pixels(strip);
    return pixels.at(index * strip->cellWidth() + 3, 3);
}

// The editor tool bar's button with that tooltip; null when it has none.
vorn::gui::wx::Button* toolTipped(wxWindow* bar, const std::string& tip) {
    std::vector<vorn::gui::wx::Button*> buttons;
    program_runs::collectChildren(bar, buttons);
    for (vorn::gui::wx::Button* b : buttons)
        if (b->GetToolTipText().utf8_string() == tip) return b;
    return nullptr;
}

// The wizard "idle_check" as the layout file keeps it, read back from the
// file with the archive the program reads layouts with; its script too.
struct KeptWizard {
    bool found = false;
    std::string title, steps, script;
    bool inMenu = false, strip = false, back = false, next = false, finish = false, cancel = false;
};

KeptWizard keptWizard(const std::string& layoutPath) {
    KeptWizard kept;
    try {
        vorn::ArchiveXml archive(String::FromUTF8(layoutPath.c_str()), vorn::Archive::Load);
        vorn::ArchiveElement top(archive, L"template");
        vorn::ArchiveElement wizards(archive, L"wizards");
        if (!top || !wizards) return kept;
        vorn::ArchiveElementIterator each(archive, String(L"wizard"));
        while (each.next()) {
            vorn::UserWizard wizard;
            wizard.serialize(archive);
            if (wizard.scriptId != "idle_check") continue;
            kept.found = true;
            kept.title = wizard.title.utf8_string();
            for (const vorn::UserWizardStep& s : wizard.steps.items)
                kept.steps += (kept.steps.empty() ? "" : ",") + s.title.utf8_string() + "(" + s.scriptId + ")";
            String script;
            wizard.readScript(script);
            kept.script = script.utf8_string();
            kept.inMenu = wizard.showInMenu;
            kept.strip = wizard.showButtonStrip;
            kept.back = wizard.showBackButton;
            kept.next = wizard.showNextButton;
            kept.finish = wizard.showFinishButton;
            kept.cancel = wizard.showCancelButton;
        }
    } catch (const std::exception& error) {
        note(std::string("the layout file does not read: ") + error.what());
    }
    return kept;
}

// The files below a folder whose names end so.
std::vector<std::string> filesEnding(const fs::path& folder, const std::string& ending) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            found.push_back(it->path().string());
    }
    return found;
}

// 20. Wizards > Manage Wizards... > Add Wizard opens "New Wizard": the title
// typed, "Show in Menu" and "Show Button Strip" ticked (Back, Next, Finish
// and Cancel on, blue), the steps Check and Done added by the "+"; Ok opens
// the editor at Check. A label and the script are added, the wizard saved
// and its editor closed by its title bar; Wizards > Idle Check runs it:
// the label and Next show, Next goes to Done, Finish closes it. The wizard
// is kept in the working layout, not in a file of its own.
bool step20(Walk& w) {
    step(20);
    if (!expect(clickMenu(w.frame, {"Wizards", "Manage Wizards..."}), "Wizards > Manage Wizards... is clicked"))
        return false;
    vorn::UserWizardManagerDialog* manager = nullptr;
    if (!expect(runLoopUntil([&] {
                    manager = program_runs::openDialog<vorn::UserWizardManagerDialog>();
                    return manager && manager->IsShownOnScreen() && !desktopWindowTitled("Wizard Manager").rect.IsEmpty();
                }, 30s),
                "the \"Wizard Manager\" opens"))
        return false;
    note("the Wizard Manager at " + rectText(desktopWindowTitled("Wizard Manager").rect));
    vorn::UserWizardModel& library = w.frame->wizardLibrary().wizards();

    // "New Wizard", driven as the user goes through it; the prompts of its
    // "+" are typed into.
    using Config = vorn::UserWizardConfigDialog;
    using Goals = DialogGoals<Config>;
    std::string title, strip, stripColours;
    const auto stripState = [](Config* d) {
        std::string text;
        for (const auto& item : d->buttonSelector->items())
            if (item.selected) text += (text.empty() ? "" : ",") + item.label.utf8_string();
        return text;
    };
    const auto clickOnce = [](wxWindow* control) { return vorn::testing_support::clickCentreNow(control); };
    std::vector<Goals::Goal> goals = {
        {"the dialog is framed and has the keyboard",
         [](Config*) { return true; },
         [&](Config* d) {
             title = program_runs::plain(d->GetTitle());
             return !desktopWindowTitled(title).rect.IsEmpty() && program_runs::holdsFocus(d);
         }},
        {"a click on the Title field gives it the keyboard, its text selected",
         [&](Config* d) { return clickOnce(d->titleEdit); },
         [](Config* d) {
             return program_runs::holdsFocus(d->titleEdit) &&
                    d->titleEdit->GetStringSelection() == d->titleEdit->GetValue();
         }},
        {"Idle Check is typed as the Title",
         [](Config*) {
             return program_runs::typeOnKeyboard(kWizardTitle);
         },
         [](Config* d) { return d->titleEdit->text() == String(kWizardTitle); }, true},
        {"\"Show in Menu\" is ticked", [&](Config* d) { return clickOnce(d->showInMenu); },
         [](Config* d) { return d->showInMenu->GetValue(); }},
        {"\"Show Button Strip\" is ticked", [&](Config* d) { return clickOnce(d->showButtonStrip); },
         [](Config* d) { return d->showButtonStrip->GetValue(); }},
        {"the strip is read once it has been drawn enabled",
         [](Config*) { return true; },
         [&, reads = 0](Config* d) mutable {
             strip = stripState(d);
             stripColours.clear();
             bool blue = d->buttonSelector->IsEnabled();
             for (const auto& item : d->buttonSelector->items()) {
                 const wxColour c = stripItemColour(d->buttonSelector, item.index);
                 stripColours += item.label.utf8_string() + "=" + c.GetAsString(wxC2S_HTML_SYNTAX).utf8_string() + " ";
                 blue = blue && bluish(c) == item.selected;
             }
             // Read again for a while: the strip is drawn anew after the tick.
             return blue || ++reads > 40;
         }},
        {"the \"+\" beside Steps adds Check", [&](Config* d) { return clickOnce(d->stepsEditor()->addButton()); },
         [](Config* d) { return d->steps().count() >= 1; }},
        {"the \"+\" adds Done", [&](Config* d) { return clickOnce(d->stepsEditor()->addButton()); },
         [](Config* d) { return d->steps().count() >= 2; }},
        {"Ok is pressed", [&](Config* d) { return clickOnce(d->okButton); }, [](Config*) { return false; }},
    };
    PromptAnswers::drivenDialogs() = [](wxDialog* d) {
        return dynamic_cast<Config*>(d) != nullptr || TypedPrompts::fieldOf(d) != nullptr;
    };
    std::string promptsShown;
    std::size_t stepsTyped = 0;
    {
        Goals config(std::move(goals), [&](Config* d) {
            const wxWindow* focus = vorn::gui::wx::App::instance().focusWindow();
            return "Title \"" + d->titleEdit->text().utf8_string() + "\", Script ID \"" +
                   d->scriptIdEdit->text().utf8_string() + "\", in menu " + std::to_string(d->showInMenu->GetValue()) +
                   ", strip " + std::to_string(d->showButtonStrip->GetValue()) + " " + stripState(d) + ", " +
                   std::to_string(d->steps().count()) + " steps, the keyboard in " +
                   (focus ? wxString(focus->GetClassInfo()->GetClassName()).utf8_string() : std::string("nothing"));
        });
        TypedPrompts names({"Check", "Done"});
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            clickCentre(manager->addWizardButton);
            opened = runLoopUntil([&] { return config.seen(); }, 10s);
        }
        if (expect(opened, "Add Wizard opens \"New Wizard\""))
            runLoopUntil([&] { return !vorn::testing_support::ModalDriver<Config>::running(); }, 60s);
        expect(config.failure().empty(), "in \"New Wizard\": " + config.failure() + " (after: " + config.lastReached() +
                                             "; the strip's items " + stripColours + ")");
        for (const std::string& s : names.shown()) promptsShown += s + "; ";
        stepsTyped = names.answered();
    }
    PromptAnswers::drivenDialogs() = nullptr;
    expect(title == "New Wizard", "the dialog is titled \"New Wizard\": " + title);
    expect(strip == "Back,Next,Finish,Cancel",
           "with the strip ticked its Back, Next, Finish and Cancel are on: " + strip + "; " + stripColours);
    note("the step prompts: " + promptsShown);
    expect(stepsTyped == 2, "the two step names are typed and OK pressed: " + std::to_string(stepsTyped));
    vorn::UserWizardPtr made = library.findWizard("idle_check");
    if (!expect(made != nullptr, "Ok adds the wizard \"Idle Check\" (idle_check)")) return false;
    expect(made->title == String(kWizardTitle) && made->showInMenu && made->showButtonStrip && made->showBackButton &&
               made->showNextButton && made->showFinishButton && made->showCancelButton,
           "the wizard has its title, is in the menu and shows its four buttons");
    expect(made->steps.count() == 2 && made->steps.items[0].scriptId == "check" && made->steps.items[1].scriptId == "done",
           "the wizard has the steps Check and Done");

    // The editor, at the step Check.
    vorn::UserWizardDialog* editing = nullptr;
    if (!expect(runLoopUntil([&] {
                    editing = dynamic_cast<vorn::UserWizardDialog*>(made->editDialog.get());
                    return editing && editing->IsShownOnScreen() && editing->ui().editor() &&
                           editing->ui().currentStepId() == "check" &&
                           !desktopWindowTitled(kWizardEditorTitle).rect.IsEmpty();
                }, 30s),
                std::string("Ok opens \"") + kWizardEditorTitle + "\" at the step Check: " +
                    (editing ? editing->GetTitle().utf8_string() + " at '" + editing->ui().currentStepId() + "'"
                             : std::string("no editor"))))
        return false;
    vorn::UserWizardEditor& editor = *editing->ui().editor();
    vorn::UserWizardPanel& panel = *editing->ui().panel();
    expect(editor.stepChooser->GetValue().utf8_string() == "Check (check)",
           "its step chooser shows Check: " + editor.stepChooser->GetValue().utf8_string());
    const auto buttonStates = [](vorn::UserWizardUI& ui) {
        std::string text;
        for (vorn::gui::wx::Button* b : {ui.backButton(), ui.nextButton(), ui.finishButton(), ui.cancelButton()})
            if (b) text += program_runs::plain(b->GetLabel()) + (b->IsEnabled() ? " on; " : " off; ");
        return text;
    };
    note("the editor's buttons at the step Check: " + buttonStates(editing->ui()));
    note("the editor at " + rectText(desktopWindowTitled(kWizardEditorTitle).rect));
    screenshot(editing, "20-editor.png");

    // The tool bar's "T" (Add Label): its text typed into the prompt.
    vorn::gui::wx::Button* addLabel = toolTipped(editor.toolBar(), "Add Label");
    if (!expect(addLabel != nullptr, "the tool bar has Add Label")) return false;
    vorn::LabelView* label = nullptr;
    {
        PromptAnswers::drivenDialogs() = [](wxDialog* d) { return TypedPrompts::fieldOf(d) != nullptr; };
        TypedPrompts text({kIdleLabel});
        clickCentre(addLabel);
        expect(runLoopUntil([&] { return text.answered() == 1; }, 30s), "Add Label asks for a text, and OK takes it");
        for (const std::string& s : text.shown()) note("the label prompt: " + s);
        PromptAnswers::drivenDialogs() = nullptr;
    }
    expect(runLoopUntil([&] {
               label = findChild<vorn::LabelView>(&panel);
               return label && label->IsShownOnScreen() && label->label() == String(kIdleLabel);
           }, 20s),
           std::string("the label \"") + kIdleLabel + "\" shows on the step Check");
    screenshot(editing, "20-label.png");

    // "Edit Script": the two lines typed, Apply, Close.
    clickCentre(editor.editScriptTool);
    jscript::ScriptEditorFrame* script = nullptr;
    if (!expect(runLoopUntil([&] {
                    script = jscript::ScriptEditorFrame::existing(panel);
                    // Found by its own window: it bears the editor's title.
                    return script && vorn::testing_support::placedOnScreen(script);
                }, 30s),
                "Edit Script opens the wizard's script")) {
        std::string windows;
        for (wxWindow* t : wxTopLevelWindows)
            windows += wxString(t->GetClassInfo()->GetClassName()).utf8_string() + " \"" + t->GetLabel().utf8_string() +
                       "\" " + (t->IsShown() ? "shown" : "hidden") + "; ";
        note("the windows: " + windows + (script ? "a script window" : "no script window"));
        screenshot(editing, "20-no-script.png");
        return false;
    }
    const std::string scriptTitle = program_runs::plain(script->GetTitle());
    note("the script window \"" + scriptTitle + "\" at " + rectText(script->GetScreenRect()) +
         ", holding \"" + script->editor()->text().utf8_string() + "\"");
    expect(script->editor()->text().empty(), "the new wizard's script is empty");
    if (!expect(runLoopUntil([&] { return program_runs::holdsFocus(script->editor()); }, 20s),
                "the script's text has the keyboard")) {
        const wxWindow* focus = vorn::gui::wx::App::instance().focusWindow();
        const wxWindow* top = focus ? wxGetTopLevelParent(const_cast<wxWindow*>(focus)) : nullptr;
        note("the keyboard is in " +
             (focus ? wxString(focus->GetClassInfo()->GetClassName()).utf8_string() + " of \"" +
                          (top ? top->GetLabel().utf8_string() : std::string()) + "\""
                    : std::string("nothing")) +
             "; the script window is " + (script->IsActive() ? "active" : "not active"));
        screenshot(script, "20-script-without-keys.png");
        // The user sees the keys go nowhere and clicks into the script.
        clickCentre(script->editor()->control());
        expect(runLoopUntil([&] { return program_runs::holdsFocus(script->editor()); }, 20s),
               "a click into the script's text gives it the keyboard");
    }
    expect(program_runs::typeOnKeyboard(std::string(kWizardScriptLines[0]) + "\n") &&
               program_runs::typeOnKeyboard(kWizardScriptLines[1]),
           "the keyboard has the script's characters");
    expect(runLoopUntil([&] { return trimmedEnd(script->editor()->text().utf8_string()) == wizardScriptText(); }, 20s),
           "the script shows the two lines as typed: \"" + script->editor()->text().utf8_string() + "\"");
    clickCentre(script->applyButton());
    expect(runLoopUntil([&] { return trimmedEnd(panel.script().utf8_string()) == wizardScriptText(); }, 20s),
           "Apply gives the wizard its script");
    wxWeakRef<jscript::ScriptEditorFrame> scriptOpen(script);
    clickCentre(script->closeButton());
    expect(runLoopUntil([&] { return !scriptOpen || !scriptOpen->IsShown(); }, 20s), "Close closes the script");

    // The tool bar's first button saves: the library goes into the working
    // layout, by the program's saving rules.
    wxWindow* first = editor.toolBar()->GetChildren().empty() ? nullptr : editor.toolBar()->GetChildren().front();
    expect(first == editor.saveTool, "the tool bar's first button is Save");
    const std::string layoutPath = w.frame->workingLayoutPath().utf8_string();
    clickCentre(editor.saveTool);
    expect(runLoopUntil([&] { return !editor.modified() && made->layout; }, 20s), "Save keeps the wizard's page");
    const bool stored = runLoopUntil([&] {
        std::error_code error;
        return fs::exists(layoutPath, error) && keptWizard(layoutPath).found;
    }, 30s);
    note("boxes asking to store the layout: " + std::to_string(boxesSaying("Store current layout as the default?")));
    expect(stored, "the wizard is stored in the working layout " + layoutPath);
    screenshot(editing, "20-saved.png");
    wxWeakRef<vorn::UserWizardDialog> editorOpen(editing);
    expect(closeByTitleBar(kWizardEditorTitle), "the editor closes with its title bar's close button");
    expect(runLoopUntil([&] { return !editorOpen && !made->editDialog; }, 20s), "the editor is gone");

    // Wizards > Idle Check runs it.
    if (!expect(clickMenu(w.frame, {"Wizards", kWizardTitle}), "Wizards > Idle Check is clicked")) return false;
    vorn::UserWizardDialog* running = nullptr;
    if (!expect(runLoopUntil([&] {
                    running = dynamic_cast<vorn::UserWizardDialog*>(made->runDialog.get());
                    return running && running->IsShownOnScreen() && running->ui().currentStepId() == "check" &&
                           !desktopWindowTitled(program_runs::plain(running->GetTitle())).rect.IsEmpty();
                }, 30s),
                "the wizard runs at its step Check"))
        return false;
    vorn::UserWizardUI& ui = running->ui();
    vorn::LabelView* shownLabel = findChild<vorn::LabelView>(running);
    expect(runLoopUntil([&] {
               return shownLabel && shownLabel->IsShownOnScreen() && shownLabel->label() == String(kIdleLabel);
           }, 20s),
           "the label shows");
    expect(runLoopUntil([&] {
               return ui.nextButton() && ui.nextButton()->IsShownOnScreen() && ui.nextButton()->IsEnabled();
           }, 20s),
           "Next shows, enabled");
    if (ui.nextButton())
        expect(program_runs::plain(ui.nextButton()->GetLabel()) == "Next >",
               "the button reads \"Next >\": " + program_runs::plain(ui.nextButton()->GetLabel()));
    screenshot(running, "20-run-check.png");
    clickCentre(ui.nextButton());
    expect(runLoopUntil([&] { return ui.currentStepId() == "done"; }, 20s), "Next goes to the step Done: at '" + ui.currentStepId() + "'");
    expect(runLoopUntil([&] {
               return ui.finishButton() && ui.finishButton()->IsShownOnScreen() && ui.finishButton()->IsEnabled();
           }, 20s),
           "Finish shows, enabled");
    screenshot(running, "20-run-done.png");
    wxWeakRef<vorn::UserWizardDialog> runOpen(running);
    clickCentre(ui.finishButton());
    expect(runLoopUntil([&] { return !runOpen && !made->runDialog; }, 20s), "Finish closes the wizard");

    // Kept with the layout, not as a file of its own.
    const KeptWizard kept = keptWizard(layoutPath);
    expect(kept.found && kept.title == kWizardTitle && kept.steps == "Check(check),Done(done)" && kept.inMenu &&
               kept.strip && kept.back && kept.next && kept.finish && kept.cancel,
           "the working layout keeps the wizard with its steps and buttons: " + kept.title + " " + kept.steps);
    expect(trimmedEnd(kept.script) == wizardScriptText(), "the working layout keeps its script: " + kept.script);
    std::string layoutText;
    {
        std::ifstream in(layoutPath);
        layoutText.assign(std::istreambuf_iterator<char>(in), {});
    }
    expect(layoutText.find(kIdleLabel) != std::string::npos, "the working layout keeps its label");
    const std::vector<std::string> files =
        filesEnding(fs::path(vorn::String(wxGetHomeDir()).utf8_string()), std::string(".") + vorn::UserWizard::kFileExtension);
    expect(files.empty(), "no wizard file of its own is written: " + (files.empty() ? std::string() : files.front()));
    // The README leaves the Wizard Manager open for the steps after it.
    const wxRect managerShown = desktopWindowTitled("Wizard Manager").rect;
    note("the Wizard Manager is left open at " + rectText(managerShown));
    return expect(!managerShown.IsEmpty(), "the Wizard Manager is still open");
}

// ---- steps 17, 18 and 21 to 23: a value script, a comparison, the automation client ----

// The fuel map's site that README's script reads: RPM 2000, Load 30.
constexpr Site kScriptSite{3, 2};

// What a shown Number Edit holds, and how the click on its box left it.
std::string boxText(vorn::NumberEditView* number) {
    long from = 0, to = 0;
    number->editor()->GetSelection(&from, &to);
    return "\"" + number->editor()->GetValue().utf8_string() + "\" selected " + std::to_string(from) + "-" +
           std::to_string(to);
}

bool boxSelectedWhole(vorn::NumberEditView* number) {
    long from = 0, to = 0;
    number->editor()->GetSelection(&from, &to);
    return from == 0 && to > 0 && to == number->editor()->GetLastPosition();
}

// A point of the window, as near its centre as the screen shows it: the
// main window topmost there and the window itself under it (no view, no
// window over it); none when nothing of it shows.
std::optional<wxPoint> shownPointOf(AppMainFrame* frame, wxWindow* window) {
    const wxRect r = visibleRectOf(window);
    if (r.width < 4 || r.height < 4) return std::nullopt;
    const wxPoint centre = centreOf(r);
    std::optional<wxPoint> best;
    long bestDistance = 0;
    const int stepX = std::max(2, r.width / 24), stepY = std::max(2, r.height / 12);
    for (int y = r.y + 2; y < r.GetBottom() - 1; y += stepY)
        for (int x = r.x + 2; x < r.GetRight() - 1; x += stepX) {
            const long distance = long(x - centre.x) * (x - centre.x) + long(y - centre.y) * (y - centre.y);
            if (best && distance >= bestDistance) continue;
            if (reaches(frame, window, wxPoint(x, y))) best = wxPoint(x, y), bestDistance = distance;
        }
    return best;
}

// The Number Edit clicked as the user clicks it: on its box where the box
// shows, else on its title, where what the later steps docked over it
// leaves only that.
bool clickNumberEdit(AppMainFrame* frame, vorn::NumberEditView* number) {
    vorn::gui::wx::DoubleEdit* box = number->editor();
    vorn::testing_support::waitUntilPlaced(box);
    vorn::DockedWindow* docked = number->dockedWindow();
    const auto find = [&](std::string& where) {
        std::optional<wxPoint> at = shownPointOf(frame, box);
        where = "its box";
        if (!at && docked && docked->caption()) {
            at = shownPointOf(frame, docked->caption());
            where = "its title (the box does not show)";
        }
        return at;
    };
    std::string where;
    std::optional<wxPoint> at = find(where);
    // Where the page was scrolled away from it (to a view docked later),
    // the user scrolls back to it.
    vorn::WorkPage* page = frame->documentArea()->currentWorkPage();
    if (!at && page && page->IsDescendant(number) && !shownInPage(page, viewOf(number, page))) {
        note("the Number Edit at " + rectText(viewOf(number, page)->GetScreenRect()) +
             " lies past what the page shows: the page is scrolled back to it");
        scrollPageToShow(page, viewOf(number, page));
        at = find(where);
    }
    // A window of the program's left open over it (the Wizard Manager of
    // step 20) is moved aside by its title bar, as step 12 has the user
    // move "PC Logging".
    const wxRect manager = desktopWindowTitled("Wizard Manager").rect;
    if (!at && !manager.IsEmpty() && manager.Intersects(box->GetScreenRect())) {
        const wxRect screen = wxDisplay(0u).GetGeometry();
        note("the Wizard Manager at " + rectText(manager) + " covers the Number Edit: it is moved aside");
        const wxPoint aside(screen.GetRight() - 120, screen.y + 40);
        bool moved = false;
        for (int attempt = 0; attempt < 2 && !moved; ++attempt)
            moved = program_runs::dragByTitleBar("Wizard Manager", aside);
        expect(moved, "the Wizard Manager is dragged aside by its title bar: it is at " +
                          rectText(desktopWindowTitled("Wizard Manager").rect) + ", the X server has " +
                          rectText(vorn::testing_support::topWindowRectAt(
                              wxPoint(manager.x + std::min(60, manager.width / 3), manager.y - 6))) +
                          " at its title bar");
        // The toolkit learns of the move from the X server after it.
        if (vorn::UserWizardManagerDialog* dialog = program_runs::openDialog<vorn::UserWizardManagerDialog>())
            runLoopUntil([&] { return !dialog->GetScreenRect().Intersects(box->GetScreenRect()); }, 10s);
        at = find(where);
    }
    if (!at) {
        const wxPoint centre = centreOf(box->GetScreenRect());
        wxWindow* hit = wxFindWindowAtPoint(centre);
        note("at the box's centre the toolkit has " +
             (hit ? wxString(hit->GetClassInfo()->GetClassName()).utf8_string() + " of \"" +
                        wxGetTopLevelParent(hit)->GetLabel().utf8_string() + "\""
                  : std::string("nothing")) +
             ", the X server " + rectText(vorn::testing_support::topWindowRectAt(centre)) + "; the box shows " +
             rectText(visibleRectOf(box)));
    }
    if (!expect(at.has_value(), "the Number Edit shows on the screen at " + rectText(box->GetScreenRect()))) {
        screenshot(frame, "number-edit-hidden.png");
        return false;
    }
    note("the Number Edit clicked on " + where + " at " + std::to_string(at->x) + "," + std::to_string(at->y) +
         "; the box at " + rectText(box->GetScreenRect()));
    clickAt(*at);
    return true;
}

// The Number Edit clicked as the user clicks it, the keyboard there after
// the click, the text then as the click left it; the value typed over it
// and Return. False when the click or the keys did not reach the box; the
// value it then holds is checked, and the caller's steps go on.
bool typeIntoNumberEdit(AppMainFrame* frame, vorn::NumberEditView* number, const std::string& value,
                        bool selectedWhole) {
    vorn::gui::wx::DoubleEdit* box = number->editor();
    if (!clickNumberEdit(frame, number)) return false;
    if (!expect(runLoopUntil([&] { return program_runs::holdsFocus(box); }, 20s),
                "a click on the Number Edit gives it the keyboard"))
        return false;
    if (selectedWhole)
        expect(runLoopUntil([&] { return boxSelectedWhole(number); }, 10s),
               "the click selects the Number Edit's text: " + boxText(number));
    expect(program_runs::typeByKeys(value, [&] { return box->GetValue().utf8_string(); }),
           "the box takes the typed " + value);
    pressKey(WXK_RETURN);
    const double wanted = std::strtod(value.c_str(), nullptr);
    expect(runLoopUntil([&] { return std::abs(number->value() - wanted) < 1e-9; }, 20s),
           "Return gives the Number Edit " + value + ": it holds " + std::to_string(number->value()) + ", " +
               boxText(number));
    return true;
}

vorn::NumberEditView* shownNumberEdit(AppMainFrame* frame) {
    auto* number = findChild<vorn::NumberEditView>(frame);
    return number && number->IsShownOnScreen() ? number : nullptr;
}

// 17. View > Other > Add Number Edit... docks a "Number Edit" (scrolled to
// where the page has no room in sight); its title's Edit Script... opens
// "Number Edit - Script" with an example, Ctrl+A and the two functions
// typed, Apply, Close: the box shows the map's value at [3, 2].
bool step17(Walk& w) {
    step(17);
    expect(clickMenu(w.frame, {"View", "Other", "Add Number Edit..."}), "View > Other > Add Number Edit... is clicked");
    vorn::NumberEditView* number = nullptr;
    if (!expect(runLoopUntil([&] { return (number = shownNumberEdit(w.frame)) != nullptr; }, 30s),
                "a Number Edit docks on the work page"))
        return false;
    vorn::DockedWindow* docked = number->dockedWindow();
    vorn::DockCaption* caption = docked ? docked->caption() : nullptr;
    if (!expect(caption != nullptr, "the Number Edit has a title")) return false;
    const std::string title = docked->title().utf8_string();
    expect(title == "Number Edit", "its title reads \"Number Edit\": " + title);
    vorn::WorkPage* page = w.frame->documentArea()->currentWorkPage();
    intoSight(page, viewOf(number, page), "the Number Edit", true);
    expectSimulatorClearOf(viewOf(number, page), "the Number Edit");
    screenshot(w.frame, "17-number-edit.png");
    const wxRect bar = vorn::testing_support::screenRect(caption);
    if (!expect(program_runs::rightClickAndChoose(wxPoint(bar.x + std::min(30, bar.width / 4), bar.y + bar.height / 2),
                                                  "Edit Script..."),
                "a right click on its title offers Edit Script..., and it is clicked"))
        return false;
    jscript::ScriptEditorFrame* editor = nullptr;
    if (!expect(runLoopUntil([&] {
                    editor = jscript::ScriptEditorFrame::existing(*number);
                    return editor && editor->IsShownOnScreen() &&
                           !desktopWindowTitled("Number Edit - Script").rect.IsEmpty();
                }, 30s),
                "\"Number Edit - Script\" opens"))
        return false;
    jscript::CodeEditor* code = editor->editor();
    const auto text = [&] { return code->text().utf8_string(); };
    expect(!text().empty() && text() == number->defaultScript().utf8_string(), "it shows the example: " + text());
    if (!program_runs::holdsFocus(code)) clickCentre(code->control());
    if (!expect(runLoopUntil([&] { return program_runs::holdsFocus(code); }, 20s), "the script's text takes the keyboard"))
        return false;
    const std::string example = text();
    vorn::testing_support::quickKeys({XK_a}, {XK_Control_L});
    expect(runLoopUntil([&] { return code->control()->GetSelectionStart() == 0 &&
                                     code->control()->GetSelectionEnd() == code->control()->GetLength(); }, 10s),
           "Ctrl+A selects all of it");
    const std::string script = "function onGetValue() { return ecu.map('Fuel').getReal([3, 2]); }\n"
                               "function onSetValue(v) { ecu.map('Fuel').setReal(v, [3, 2]); }";
    expect(program_runs::typeByKeys(script, text), "the two functions are typed in its place");
    expect(text() == script, "the editor holds what was typed: " + text());
    clickCentre(editor->applyButton());
    expect(runLoopUntil([&] { return number->script().utf8_string() == script; }, 20s),
           "Apply gives the Number Edit the script: " + number->script().utf8_string());
    screenshot(editor, "17-script.png");
    clickCentre(editor->closeButton());
    expect(runLoopUntil([&] { return !jscript::ScriptEditorFrame::existing(*number) &&
                                     desktopWindowTitled("Number Edit - Script").rect.IsEmpty(); }, 20s),
           "Close closes the script's window");
    const double site = calibrationAt(w.frame, kScriptSite);
    return expect(runLoopUntil([&] { return std::abs(number->value() - site) < 1e-6; }, 20s),
                  "the Number Edit shows the map's value at RPM 2000, Load 30 (" + std::to_string(site) +
                      "): " + std::to_string(number->value()));
}

// 18. 42.5 typed into the Number Edit and Return: the grid of step 6
// shows 42.5 at RPM 2000, Load 30 and the title starts with "[Modified]".
bool step18(Walk& w) {
    step(18);
    vorn::NumberEditView* number = shownNumberEdit(w.frame);
    if (!expect(number && w.grid, "the Number Edit and the grid are open")) return false;
    expect(std::abs(calibrationAt(w.frame, kScriptSite) - 42.5) > 0.05, "the site does not hold 42.5 yet");
    if (!typeIntoNumberEdit(w.frame, number, "42.5", false)) return false;
    expect(runLoopUntil([&] { return std::abs(calibrationAt(w.frame, kScriptSite) - 42.5) < 0.051; }, 20s),
           "the calibration holds 42.5 at RPM 2000, Load 30");
    expect(runLoopUntil([&] { return std::abs(shownAt(w.grid, kScriptSite) - 42.5) < 0.051; }, 20s),
           "the grid shows 42.5 in row 2000, column 30: " + std::to_string(shownAt(w.grid, kScriptSite)));
    screenshot(w.frame, "18-typed.png");
    return expect(runLoopUntil([&] { return shownTitle(w.frame).rfind("[Modified]", 0) == 0; }, 20s),
                  "the title starts with \"[Modified]\": " + shownTitle(w.frame));
}

// 21. File > Save As... `first`: the file is first.EXAMPLE.01.00.ZolTune;
// a click on the Number Edit selects its text, 60 typed and Return.
bool step21(Walk& w) {
    if (!step10(w, "first", 21)) return false;
    const fs::path saved = w.frame->ecuMediator()->calibrationFileName().utf8_string();
    expect(saved.filename() == "first.EXAMPLE.01.00.ZolTune", "the file is first.EXAMPLE.01.00.ZolTune: " + saved.string());
    vorn::NumberEditView* number = shownNumberEdit(w.frame);
    if (!expect(number != nullptr, "the Number Edit is open")) return false;
    // The steps after it go on whatever the box wrote: their own checks
    // say what the calibration holds then.
    if (!typeIntoNumberEdit(w.frame, number, "60", true)) return false;
    expect(runLoopUntil([&] { return std::abs(calibrationAt(w.frame, kScriptSite) - 60) < 0.051; }, 20s),
           "the calibration holds 60 at RPM 2000, Load 30: " + std::to_string(calibrationAt(w.frame, kScriptSite)));
    return true;
}

// Whether a grid shows the header and a few rows in sight: a list the user
// can read.
bool readable(vorn::gui::wx::AbstractModelGrid* grid) {
    const wxRect row = grid->clientCellRect(0, 0);
    const int rows = std::max(row.height, grid->FromDIP(16));
    return grid->IsShownOnScreen() && grid->viewport()->GetClientSize().y >= 3 * rows;
}

// 22. File > Compare Calibration...: "Compare Calibration (Source)" in the
// Calibrations folder, first.EXAMPLE.01.00.ZolTune clicked and Open; the
// tab lists "Fuel Map" under Differences and the site RPM 2000, Load 30;
// the tab's icon's Close Tab and OK give the work page back.
bool step22(Walk& w) {
    step(22);
    const std::string file = "first.EXAMPLE.01.00.ZolTune";
    const fs::path calibrations =
        fs::path(vorn::String(wxGetHomeDir()).utf8_string()) / "Documents/Zol/Calvix/Calibrations";
    std::string title, folder;
    bool picked = false;
    PromptAnswers::browserDriven() = true;
    {
        using Browser = vorn::testing_support::ModalDriver<vorn::layouts::CalBrowser>;
        vorn::gui::wx::FileListGrid* list = nullptr;
        const auto rowOf = [&](vorn::layouts::CalBrowser* b) {
            list = b->fileBrowser()->fileList();
            vorn::Model* shown = list->model();
            for (int r = 0; r < shown->rowCount(vorn::invalidIndex()); ++r)
                if (shown->text(shown->index(r, 0, vorn::invalidIndex()), vorn::DisplayRole).utf8_string().rfind("first", 0) == 0)
                    return r;
            return -1;
        };
        std::optional<wxPoint> at;
        Browser driver({[&](vorn::layouts::CalBrowser* b) {
                            title = b->GetTitle().utf8_string();
                            folder = b->currentFolder().utf8_string();
                            const int row = rowOf(b);
                            if (row < 0 || !program_runs::holdsFocus(b)) return Browser::stayOnThisStep();
                            const wxRect cell = list->clientCellRect(row, 0);
                            at = vorn::testing_support::screenPointNow(list->viewport(),
                                                                       wxPoint(cell.x + 20, cell.y + cell.height / 2));
                            if (!at) return Browser::stayOnThisStep();
                            wxUIActionSimulator().MouseMove(*at);
                        },
                        [&](vorn::layouts::CalBrowser*) {
                            if (wxGetMousePosition() != *at) return Browser::stayOnThisStep();
                            wxUIActionSimulator().MouseClick();
                        },
                        [&](vorn::layouts::CalBrowser* b) {
                            if (fs::path(b->selectedPath().utf8_string()).filename() != file)
                                return Browser::stayOnThisStep();
                            picked = true;
                            screenshot(b, "22-source.png");
                            if (!vorn::testing_support::clickCentreNow(b->acceptButton())) Browser::stayOnThisStep();
                        }});
        expect(clickMenu(w.frame, {"File", "Compare Calibration..."}), "File > Compare Calibration... is clicked");
        expect(runLoopUntil([&] { return picked && !Browser::running(); }, 60s), "the chooser is answered");
    }
    PromptAnswers::browserDriven() = false;
    expect(title == "Compare Calibration (Source)", "\"Compare Calibration (Source)\" opens: " + title);
    expect(fs::path(folder) == calibrations, "it opens in the Calibrations folder: " + folder);
    expect(picked, "a click on " + file + " selects it");
    vorncom::ComparePanel* panel = nullptr;
    if (!expect(runLoopUntil([&] {
                    const auto panels = vorncom::ComparePanel::panels();
                    panel = panels.size() == 1 ? panels[0] : nullptr;
                    return panel && panel->comparisons() >= 1 && panel->IsShownOnScreen();
                }, 30s),
                "Open opens a comparison tab"))
        return false;
    vorn::MainDocumentPanel* documents = w.frame->documentArea();
    const std::string tab = documents->tabTitle(documents->currentTab()).utf8_string();
    const std::string heading = panel->titleLabel()->GetLabel().utf8_string();
    expect(tab == "Comparison" && heading == "Comparing " + file + " with Current ECU",
           "a tab \"Comparison\" opens, headed \"Comparing " + file + " with Current ECU\": " + tab + ", " + heading);
    std::string sources;
    for (const auto& model : panel->sources().items) sources += (sources.empty() ? "" : ", ") + model->title().utf8_string();
    expect(sources == "Fuel Map", "Differences lists \"Fuel Map\": " + sources);
    vorn::gui::wx::ModelGrid* items = panel->sourcesGrid();
    vorn::gui::wx::ModelGrid* sites = panel->differencesGrid();
    expect(runLoopUntil([&] { return items->rowCount() == 1 && items->cellText(0, 0) == String("Fuel Map"); }, 10s),
           "the list shows \"Fuel Map\"");
    // The differing site beside it, once the item is chosen there.
    std::string row;
    const auto siteRow = [&] {
        row.clear();
        if (sites->rowCount() != 1) return false;
        for (int c = 0; c < sites->columnCount(); ++c) row += wxString(sites->cellText(0, c)).Strip(wxString::both).utf8_string() + "|";
        return row.find("2000") != std::string::npos && row.find("|30|") != std::string::npos;
    };
    if (!runLoopUntil(siteRow, 5s)) {
        const wxRect first = items->clientCellRect(0, 0);
        clickAt(vorn::testing_support::screenPoint(items->viewport(), wxPoint(first.x + 5, first.y + first.height / 2)));
    }
    expect(runLoopUntil(siteRow, 20s), "beside it the differing site: RPM 2000, Load 30: " + row);
    // What the tab shows of the panel.
    const wxRect page = panel->GetScreenRect();
    note("the comparison tab at " + rectText(panel->GetScreenRect()) + ", its list at " +
         rectText(items->GetScreenRect()) + ", the sites at " + rectText(sites->GetScreenRect()));
    // Where the tab is short (a docked panel beside it at a large font
    // scale) the user scrolls it down to the lists, the wheel over its part
    // around them.
    const auto inAList = [&](wxWindow* hit) { return hit == items || items->IsDescendant(hit) || hit == sites || sites->IsDescendant(hit); };
    if (!page.Contains(items->viewport()->GetScreenRect()))
        expect(program_runs::scrollPageTo(panel, items, inAList),
               "the tab scrolls to the lists: " + rectText(items->GetScreenRect()) + " in " + rectText(panel->GetScreenRect()));
    for (auto* grid : {items, sites})
        expect(readable(grid) && page.Contains(grid->viewport()->GetScreenRect()),
               "the list and its sites show a few rows within the tab: " + rectText(grid->viewport()->GetScreenRect()) +
                   " in " + rectText(page));
    screenshot(w.frame, "22-comparison.png");
    // The tab's icon in the column at the page's left edge.
    vorn::gui::wx::TabSidebar* bar = documents->tabsView()->sidebar();
    int index = -1;
    for (int r = 0; r < bar->model()->count(); ++r)
        if (bar->model()->items[size_t(r)].label == documents->tabTitle(documents->currentTab())) index = r;
    if (!expect(index >= 0, "the column lists the tab")) return false;
    const wxRect cell = bar->grid()->clientCellRect(index, 0);
    const wxPoint icon =
        vorn::testing_support::screenPoint(bar->grid()->viewport(), wxPoint(cell.x + 8, cell.y + cell.height / 2));
    expect(program_runs::rightClickAndChoose(icon, "Close Tab"), "a right click on the tab's icon offers Close Tab");
    expect(runLoopUntil([] { return vorncom::ComparePanel::panels().empty(); }, 30s), "Close Tab and OK close the tab");
    return expect(runLoopUntil([&] {
                      vorn::WorkPage* work = documents->currentWorkPage();
                      return work && work->IsShownOnScreen();
                  }, 20s),
                  "the work page is back");
}

// 23. The automation client from the build's tools/automate: the ECU is
// connected, the map's site reads the Number Edit's 60, SetReal 55 writes
// it, and the grid and the Number Edit show 55.
bool step23(Walk& w) {
    step(23);
    const std::string output = program_runs::environment("HOME") + "/automate.txt";
    const std::string automate = CALVIX_AUTOMATE_PROGRAM;
    expect(fs::path(automate).parent_path().filename() == "automate" &&
               fs::path(automate).parent_path().parent_path().filename() == "tools",
           "the client is the build's tools/automate/automate: " + automate);
    std::string printed;
    int status = program_runs::runProgram({automate, "call", "IsEcuConnected", "get"}, output, printed);
    expect(status == 0 && printed == "1", "IsEcuConnected prints 1: status " + std::to_string(status) + ", " + printed);
    status = program_runs::runProgram(
        {automate, "call", "GetObject", "method", "[\"Map\", \"Fuel\"]", "then", "GetReal", "method", "[[3, 2]]"}, output,
        printed);
    expect(status == 0 && std::abs(std::strtod(printed.c_str(), nullptr) - 60) < 0.051,
           "GetReal [[3, 2]] prints the site's 60: status " + std::to_string(status) + ", " + printed);
    status = program_runs::runProgram(
        {automate, "call", "GetObject", "method", "[\"Map\", \"Fuel\"]", "then", "SetReal", "method", "[55, [3, 2]]"},
        output, printed);
    expect(status == 0 && printed == "null", "SetReal prints null: status " + std::to_string(status) + ", " + printed);
    expect(runLoopUntil([&] { return std::abs(calibrationAt(w.frame, kScriptSite) - 55) < 0.051; }, 20s),
           "the calibration holds 55 at RPM 2000, Load 30");
    expect(runLoopUntil([&] { return w.grid && std::abs(shownAt(w.grid, kScriptSite) - 55) < 0.051; }, 20s),
           "the grid shows 55: " + std::to_string(w.grid ? shownAt(w.grid, kScriptSite) : std::nan("")));
    vorn::NumberEditView* number = shownNumberEdit(w.frame);
    const bool shown = expect(number && runLoopUntil([&] { return std::abs(number->value() - 55) < 1e-6 &&
                                                                  number->editor()->GetValue() == "55"; }, 20s),
                              "the Number Edit shows 55: " + (number ? boxText(number) : std::string()));
    screenshot(w.frame, "23-automated.png");
    return shown;
}

// ---- the runs ----

void tryIt(AppMainFrame* frame) {
    const std::string run = program_runs::currentRun();
    Walk w;
    w.frame = frame;
    w.identity = exampleIdentity();
    const auto firstTen = [&](const char* savedAs) {
        return step1(w) && step2(w) && step3(w) && step4(w) && step5(w) && step6(w) && step7(w) && step8(w) &&
               step9(w) && step10(w, savedAs);
    };
    if (run == "first") {
        firstTen("tried");
    } else if (run == "whole") {
        // Every step in the README's order, each in the state the ones
        // before it leave: the simulator's window in its corner, the log
        // transport docked, the views on one page, the Wizard Manager open.
        std::string log;
        firstTen("tried") && step11(w) && step12(w) && step13(w, log) && step14(w, log) && step15(w) && step16(w) &&
            step17(w) && step18(w) && step19(w) && step20(w) && step21(w) && step22(w) && step23(w);
    }
    note(run + " reached its end");
}

// A run on a desktop of its own: the launcher's server with openbox, the
// example's archive on the command line as run.sh passes it. Its home is in
// /tmp whatever TMPDIR is, so that the launcher's and the program's socket
// paths fit. A screen given ("1024x768x24") is the server's; else the
// launcher's own size.
program_runs::RunResult runOnDesktop(const std::string& name, const std::string& screen = std::string(),
                                     std::vector<std::string> variables = {},
                                     std::chrono::seconds bound = program_runs::runBound()) {
    vorn::testing_support::TempFolder home{"tryit-" + name, "/tmp"};
    std::vector<std::string> launcher{CALVIX_GUI_TEST_LAUNCHER, "--no-leak-check"};
    if (!screen.empty()) launcher.insert(launcher.begin() + 1, {"--screen", screen});
    variables.push_back("CALVIX_WINDOW_MANAGER=openbox");
    return program_runs::runChild(home, name, {kExampleArchive}, variables, launcher, bound);
}

// The whole walk takes about two minutes on a quiet machine; on a loaded
// one it is given up to just below CTest's bound of the test.
constexpr std::chrono::seconds kWholeWalkBound{270};

TEST(TryItPath, StepsOneToTenInstallConnectReadEditWriteVerifyAndSave) {
    program_runs::expectRunReachedItsEnd(runOnDesktop("first"), "first");
}

// Steps 1 to 23 in one walk on the launcher's screen, at the suite's scale
// (96 DPI, and 1.5 in the window-manager phase).
TEST(TryItPath, EveryStepInOneWalkInTheStateTheStepsBeforeItLeave) {
    program_runs::expectRunReachedItsEnd(runOnDesktop("whole", std::string(), {}, kWholeWalkBound), "whole");
}

// The same walk on a small screen at 96 DPI: the views of the later steps
// dock over, beside and below the earlier ones on a page of 1024 x 768.
TEST(TryItPath, EveryStepInOneWalkOnA1024x768ScreenAt96Dpi) {
    program_runs::expectRunReachedItsEnd(
        runOnDesktop("whole", "1024x768x24", {"GDK_DPI_SCALE=1", "CALVIX_TEST_DPI=96"}, kWholeWalkBound), "whole");
}

}  // namespace

int main(int argc, char** argv) { return program_runs::runPathTestsOrProgram(argc, argv, &tryIt); }
