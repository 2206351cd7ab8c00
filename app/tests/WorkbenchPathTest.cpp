// A calibration engineer's first day, end to end: the program's own start-up
// (the application object the calvix executable runs, its command line and
// its main loop) in processes of their own, each on the test's X server and
// HOME, driven through the menus, the windows and real input, against the
// simulated ECU through the real comms engine.
//
// The engineer installs the example definition that ships in examples/ by
// naming its archive on the command line, as the README's "Try it without
// an ECU" says, so that the path the README describes is the one this test
// walks. The test program runs each run of the path as a child of itself:
// the parent starts the runs one after the other with the same HOME, and
// reads back their exit status and the checks each run wrote. A child is
// told its run by CALVIX_PATH_RUN.

#include "app/base/core/AppCommandHistory.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/StatusBar.h"
#include "app/gui/graphs/MapGraphWin.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "app/gui/install/PortSettingsPanel.h"
#include "app/gui/layouts/CalBrowser.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/EcuProgressDialog.h"
#include "app/gui/mediator/SafetyWarningDialog.h"
#include "app/gui/settings/PreferencesDialog.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/simulator/EcuSimPanel.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/SetValuePopupWindow.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/grids/ScrollBar.h"
#include "framework/gui/shell/ScrolledWindow.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace fs = std::filesystem;
namespace gw = vorn::gui::wx;

// Where the example definition puts its calibration region and its fuel
// map (the parent checks that it still does): one kilobyte, within the
// 13-bit addresses of the protocol that a definition gets by default. The
// path reads, writes and verifies it several times, and its read still
// lasts long enough to be cut in the middle.
constexpr uint32_t kRegionStart = 0x1000;
constexpr uint32_t kRegionSize = 0x0400;
constexpr uint32_t kFuelAddress = 0x1040;
constexpr uint32_t kFuelBytes = 16 * 12 * 2;

// ---- the definition the engineer installs ----

const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
const std::string kExampleArchive = kExampleFolder + "/Example.ZolEcudef";

// The example definition as its file holds it: an ECU the simulator can
// play, one calibration region and a 16 x 12 fuel map over RPM and load.
vorn::RefCountedGuardedPtr<vorncom::Vyn> exampleDefinition() {
    return program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn");
}

vorncom::EcuIdentity pathIdentity() { return vorncom::definitionIdentity(exampleDefinition().get()); }

// ---- what a run writes for the parent ----

using Checks = program_runs::RunChecks;

using program_runs::chooseMenu;
using program_runs::clickCentre;
using program_runs::collectTexts;
using program_runs::expect;
using program_runs::findChild;
using program_runs::mainFrame;
using program_runs::plain;
using program_runs::clickAt;
using program_runs::clickGridRow;
using program_runs::connectSimulator;
using program_runs::connectThroughWarning;
using program_runs::noteWindows;
using program_runs::openDialog;
using program_runs::PromptAnswers;
using program_runs::chooseSimulatorPort;
using program_runs::boxesSaying;
using program_runs::runTransaction;
using program_runs::chooseRecent;
using program_runs::recentLabels;

// ---- input and windows ----

void saveScreenshot(wxWindow* window, const std::string& name) {
    expect(program_runs::saveScreenshot(window, name), "screenshot " + name + " saved");
}

// Brightness of a colour, 0 to 255.
int brightness(const wxColour& c) { return (299 * c.Red() + 587 * c.Green() + 114 * c.Blue()) / 1000; }

// The fuel map's bytes in the simulated ECU's memory.
std::vector<uint8_t> fuelBytesInSimulator() {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!sim) return {};
    return sim->image().readRange(vorncom::EcuDataRef{kFuelAddress, kFuelBytes, 0});
}

// The value the simulated ECU's memory holds at a site of the fuel map.
double fuelInSimulator(int column, int row) {
    const std::vector<uint8_t> bytes = fuelBytesInSimulator();
    const size_t at = 2 * size_t(column * 12 + row);  // the sites lie X by X
    if (bytes.size() < at + 2) return std::nan("");
    return 0.1 * (bytes[at] << 8 | bytes[at + 1]);
}

// ---- the runs ----

// Steps 1 to 4: start, install, connect, read.
void firstRun(AppMainFrame* frame) {
    Checks& checks = Checks::instance();

    // 1. The main window with its menus, tool bar and status bar, dark.
    checks.step(1);
    expect(frame->IsShownOnScreen(), "the main window is shown");
    expect(frame->GetMenuBar() && frame->GetMenuBar()->GetMenuCount() >= 5, "the menu bar has its menus");
    expect(frame->toolBar() && frame->toolBar()->IsShownOnScreen(), "the tool bar is shown");
    expect(frame->statusBar() && frame->statusBar()->IsShownOnScreen(), "the status bar is shown");
    expect(brightness(frame->statusBar()->GetBackgroundColour()) < 100, "the default theme is dark");
    saveScreenshot(frame, "path-1-started.png");
    // A first start fills the screen; the engineer restores the window and
    // gives it most of the screen.
    expect(frame->IsMaximized(), "a first start maximises the main window");
    expect(program_runs::restoreMainWindow(frame, wxRect(0, 0, 1240, 960)), "the main window is restored and grows");

    // 2. The definition archive named on the command line is offered, and
    // installed once the prompt is answered.
    checks.step(2);
    const vorncom::EcuIdentity identity = pathIdentity();
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); },
                        60s),
           "the definition is installed");

    // 3. The simulated ECU's port chosen in the port settings, the
    // simulator given the installed definition, and connected through the
    // safety warning.
    checks.step(3);
    if (!chooseSimulatorPort(frame)) return;
    if (!connectSimulator(frame, identity)) return;
    // The status pane shows it in green.
    expect(runLoopUntil([&] {
               CommsStatePane* pane = frame->statusBar()->commsStatePane();
               vorn::testing_support::ScreenPixels shot(pane);
               const wxSize size = pane->GetSize();
               int green = 0;
               for (int y = 0; y < size.y; y += 2)
                   for (int x = 0; x < size.x; x += 2) {
                       const wxColour c = shot.at(x, y);
                       green += c.Green() > 100 && c.Green() > c.Red() + 50 && c.Green() > c.Blue() + 50;
                   }
               return green > size.x * size.y / 16;
           }, 10s),
           "the status pane shows Online in green");
    saveScreenshot(frame, "path-3-online.png");

    // 4. The calibration read from the ECU opens as a document titled with
    // its definition.
    checks.step(4);
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    // The simulated ECU's fuel map holds values of its own: 100.0 and up.
    if (vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0)) {
        std::vector<uint8_t> fuel(kFuelBytes);
        for (uint32_t i = 0; i < kFuelBytes / 2; ++i) {
            fuel[2 * i] = uint8_t((1000 + 7 * i) >> 8);
            fuel[2 * i + 1] = uint8_t((1000 + 7 * i) & 0xFF);
        }
        sim->image().writeRange(vorncom::EcuDataRef{kFuelAddress, kFuelBytes, 0}, fuel.data());
    }
    expect(chooseMenu(frame, "ECU", "Read Calibration"), "ECU > Read Calibration is there");
    if (!expect(runLoopUntil([&] { return mediator->transactions().empty() && mediator->calibration()->calibration().get(); },
                             90s),
                "the read ends with a calibration"))
        noteWindows();
    const std::string titled = "Untitled " + String(exampleDefinition()->name()).utf8_string() + " - ";
    expect(runLoopUntil([&] { return frame->GetTitle().utf8_string().rfind(titled, 0) == 0; }, 10s),
           "the title names the definition: " + frame->GetTitle().utf8_string());
    std::vector<uint8_t> ecuBytes = fuelBytesInSimulator();
    std::vector<uint8_t> read(ecuBytes.size());
    mediator->calibration()->peek(vorncom::EcuDataRef{kFuelAddress, uint32_t(read.size()), 0}, read.data(), nullptr);
    expect(!ecuBytes.empty() && read == ecuBytes, "the read calibration holds the ECU's fuel map");
    saveScreenshot(frame, "path-4-read.png");
}

// The fuel map of the session's definition.
vorncom::Map* fuelMap(AppMainFrame* frame) {
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    vorncom::Vyn* vyn = ecu ? ecu->vyn() : nullptr;
    if (!vyn) return nullptr;
    for (int i = 0; i < vyn->maps().count(); ++i)
        if (auto* map = vyn->maps().at(i)->asMap(); map && map->text(0) == String("Fuel")) return map;
    return nullptr;
}

// The value the open calibration holds at a site of the fuel map.
double fuelAt(AppMainFrame* frame, int column, int row) {
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    return editors_test::realAt(*fuelMap(frame), column, row, ecu->calibration().get());
}

// The number a grid cell shows; NaN when it shows none. The map grid shows
// the map's X axis down its rows.
double shownAt(MetaGrid2* grid, int column, int row) {
    std::swap(row, column);
    AbstractMetaObjectModelProxy* proxy = grid->proxy(meta_grid::BlockKind::Cells);
    if (!proxy) return std::nan("");
    String text;
    proxy->cellText(text, proxy->index(row, column, vorn::ModelIndex()));
    double value = 0;
    return wxString(text).ToCDouble(&value) ? value : std::nan("");
}

// How many pixels of a window differ from the colour at its centre's left
// edge: its drawing.
int drawnPixels(wxWindow* window) {
    vorn::testing_support::ScreenPixels shot(window);
    if (!shot.ok()) return -1;
    const wxSize size = window->GetSize();
    const wxColour ground = shot.at(1, size.y / 2);
    int n = 0;
    for (int y = 0; y < size.y; y += 2)
        for (int x = 0; x < size.x; x += 2)
            if (shot.at(x, y) != ground) ++n;
    return n;
}

// Step 5: the map's grid and graph.
void mapViews(AppMainFrame* frame) {
    Checks& checks = Checks::instance();
    checks.step(5);
    if (!expect(fuelMap(frame) != nullptr, "the definition has its fuel map")) return;
    expect(chooseMenu(frame, {"View", "Maps", "Fuel", "Grid"}), "View > Maps > Fuel > Grid is there");
    MapGridPanel* view = nullptr;
    if (!expect(runLoopUntil([&] {
                    view = findChild<MapGridPanel>(frame);
                    return view && view->IsShownOnScreen() && view->grid()->proxy(meta_grid::BlockKind::Cells);
                }, 20s),
                "the fuel map's grid view shows on the page")) {
        checks.note(std::string("session ") + (frame->session() ? "yes" : "no") + ", document area " +
                    (frame->documentArea() ? "yes" : "no") + ", page " +
                    (frame->documentArea() && frame->documentArea()->currentWorkPage() ? "yes" : "no") + ", tabs " +
                    std::to_string(frame->documentArea() ? frame->documentArea()->tabCount() : -1) + ", registered " +
                    (vorn::ViewRegistry::instance().entry(String("MapGridPanel")) ? "yes" : "no") + ", model " +
                    (frame->session() && frame->session()->metaObjectModel(fuelMap(frame)) ? "yes" : "no") +
                    ", view " + (findChild<MapGridPanel>(frame) ? "yes" : "no") + ", shown " +
                    (view && view->IsShownOnScreen() ? "yes" : "no") + ", cells " +
                    (view && view->grid() && view->grid()->proxy(meta_grid::BlockKind::Cells) ? "yes" : "no") +
                    ", size " + (view ? std::to_string(view->GetSize().x) + "x" + std::to_string(view->GetSize().y) : ""));
        saveScreenshot(frame, "path-5-failed.png");
        return;
    }
    MetaGrid2* grid = view->grid();
    const std::vector<uint8_t> ecu = fuelBytesInSimulator();
    for (const auto& [column, row] : {std::pair{0, 0}, std::pair{7, 5}, std::pair{15, 11}}) {
        const uint32_t at = 2 * uint32_t(column * 12 + row);  // the sites lie X by X
        const double inEcu = ecu.empty() ? -1 : 0.1 * (ecu[at] << 8 | ecu[at + 1]);
        expect(std::abs(fuelAt(frame, column, row) - inEcu) < 1e-6,
               "the calibration's site " + std::to_string(column) + "," + std::to_string(row) + " is the ECU's");
        expect(std::abs(shownAt(grid, column, row) - inEcu) < 0.051,
               "the grid shows the ECU's value at " + std::to_string(column) + "," + std::to_string(row) + ": " +
                   std::to_string(shownAt(grid, column, row)) + " for " + std::to_string(inEcu));
    }
    runLoopFor(300ms);
    expect(runLoopUntil([&] { return drawnPixels(grid) > 200; }, 10s), "the grid's cells are drawn");
    expect(chooseMenu(frame, {"View", "Maps", "Fuel", "Graph"}), "View > Maps > Fuel > Graph is there");
    MapGraphWin* graph = nullptr;
    expect(runLoopUntil([&] {
               graph = findChild<MapGraphWin>(frame);
               return graph && graph->IsShownOnScreen() && view->IsShownOnScreen();
           }, 20s),
           "the graph shows beside the grid");
    runLoopFor(300ms);
    if (graph) expect(runLoopUntil([&] { return drawnPixels(graph) > 200; }, 10s), "the graph's surface is drawn");
    saveScreenshot(frame, "path-5-map.png");
}

// The pixels of a window as the screen shows them, to tell a redraw that
// changed something from one that did not.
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
    for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) n += before[i] != after[i];
    return n;
}

// The centre of a site's cell on the screen (sites by map column and row;
// the grid shows the map's X axis down its rows).
wxPoint siteOnScreen(MetaGrid2* grid, int column, int row) {
    const wxRect cell = grid->cellRect(meta_grid::BlockKind::Cells, column, row);
    return vorn::testing_support::screenPoint(grid, wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
}

// Sends keys to the focused window the way the keyboard does.
void pressKey(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
}

// Step 6: a block raised by the small step, one value typed, undone and
// redone, with the grid, the graph and the title following.
void editMap(AppMainFrame* frame) {
    Checks& checks = Checks::instance();
    checks.step(6);
    MapGridPanel* view = findChild<MapGridPanel>(frame);
    MapGraphWin* graph = findChild<MapGraphWin>(frame);
    if (!expect(view && graph, "the grid and the graph are open")) return;
    MetaGrid2* grid = view->grid();
    struct Site {
        int column, row;
    };
    // The graph opens clear of the grid, beside or below it, and the page
    // scrolls to the graph, so part of the grid may be scrolled out of
    // sight. The engineer clicks a cell that shows, which gives the grid
    // the keyboard and brings it to the front; the clicks below then check
    // that every site they press shows. The two views are the highest
    // windows that hold the one and not the other.
    const auto viewOf = [](wxWindow* inner, wxWindow* other) {
        wxWindow* w = inner;
        while (w->GetParent() && !w->GetParent()->IsDescendant(other)) w = w->GetParent();
        return w;
    };
    wxWindow* const graphView = viewOf(graph, grid);
    wxWindow* const gridView = viewOf(grid, graph);
    expect(!graphView->GetScreenRect().Intersects(gridView->GetScreenRect()),
           "the graph does not cover the grid: graph " + std::to_string(graphView->GetPosition().x) + "," +
               std::to_string(graphView->GetPosition().y) + " " + std::to_string(graphView->GetSize().x) + "x" +
               std::to_string(graphView->GetSize().y) + ", grid " + std::to_string(gridView->GetPosition().x) +
               "," + std::to_string(gridView->GetPosition().y) + " " + std::to_string(gridView->GetSize().x) +
               "x" + std::to_string(gridView->GetSize().y));
    // The example's Fuel map: 16 RPM (map columns) by 12 Load (map rows).
    constexpr int kFuelColumns = 16, kFuelRows = 12;
    // A cell shows when the whole of it lies in the client area of the grid
    // and of every window around it up to the main window (the page, the
    // document area), and the graph is not over it.
    const auto shows = [&](const Site& s) {
        const wxRect cell = grid->cellRect(meta_grid::BlockKind::Cells, s.column, s.row);
        if (cell.IsEmpty()) return false;
        const wxRect onScreen(grid->ClientToScreen(cell.GetTopLeft()), cell.GetSize());
        for (wxWindow* w = grid; w; w = w->GetParent()) {
            const wxRect client(w->ClientToScreen(wxPoint(0, 0)), w->GetClientSize());
            if (!client.Contains(onScreen)) return false;
            if (w->IsTopLevel()) break;
        }
        return !graphView->GetScreenRect().Intersects(onScreen);
    };
    const auto inFront = [&] {
        const wxWindowList& order = gridView->GetParent()->GetChildren();
        return order.IndexOf(gridView) > order.IndexOf(graphView);
    };
    const auto focused = [&] { return grid->HasFocus() || grid->IsDescendant(wxWindow::FindFocus()); };
    std::optional<Site> showing;
    for (int c = kFuelColumns - 1; c >= 0 && !showing; --c)
        for (int r = 0; r < kFuelRows && !showing; ++r)
            if (shows({c, r})) showing = Site{c, r};
    if (!expect(showing.has_value(), "a cell of the grid shows on the page")) return;
    clickAt(siteOnScreen(grid, showing->column, showing->row));
    if (!expect(runLoopUntil([&] { return inFront() && focused(); }, 10s),
                "a click on a cell of the grid gives the grid the keyboard and brings it in front of the graph"))
        return;
    const std::vector<Site> block = {{1, 10}, {2, 10}, {1, 11}, {2, 11}};
    const Site outside{3, 11}, typed{5, 10};
    const auto allShow = [&] {
        for (const Site& s : {block[0], block[3], outside, typed})
            if (!shows(s)) return false;
        return true;
    };
    // Sites scrolled out of sight above: the engineer clicks the page's
    // scroll bar at its up arrow, a line at a time, until they show.
    if (!allShow()) {
        auto* page = dynamic_cast<vorn::gui::wx::ScrolledWindowPanel*>(gridView->GetParent());
        wxWindow* bar = page ? page->scrollBar(wxVERTICAL) : nullptr;
        if (!expect(bar && bar->IsShownOnScreen(), "the page shows its vertical scroll bar")) return;
        const int across = bar->GetClientSize().x;
        const wxPoint upArrow = vorn::testing_support::screenPoint(bar, wxPoint(across / 2, across / 2));
        for (int line = 0; line < 200 && !allShow(); ++line) {
            const wxPoint gridWas = grid->GetScreenPosition();
            clickAt(upArrow);
            if (!expect(runLoopUntil([&] { return grid->GetScreenPosition() != gridWas; }, 10s),
                        "a click on the scroll bar's up arrow scrolls the page"))
                return;
        }
    }
    for (const Site& s : {block[0], block[3], outside, typed})
        if (!expect(shows(s), "the grid shows its site " + std::to_string(s.column) + "," + std::to_string(s.row)))
            return;
    std::vector<double> before;
    for (const Site& s : block) before.push_back(fuelAt(frame, s.column, s.row));
    const double outsideBefore = fuelAt(frame, outside.column, outside.row);
    const double typedBefore = fuelAt(frame, typed.column, typed.row);
    expect(frame->GetTitle().utf8_string().rfind("[Modified] ", 0) != 0, "the title starts unmodified");

    // The block: a click on its first site, then Shift+arrows.
    clickAt(siteOnScreen(grid, block[0].column, block[0].row));
    expect(runLoopUntil([&] { return grid->HasFocus() || grid->IsDescendant(wxWindow::FindFocus()); }, 10s),
           "a click on the grid focuses it");
    pressKey(WXK_DOWN, wxMOD_SHIFT);  // the next map column, one grid row down
    pressKey(WXK_RIGHT, wxMOD_SHIFT);
    expect(runLoopUntil([&] { return grid->selection(meta_grid::BlockKind::Cells).count() == 4; }, 10s),
           "Shift and the arrows select a block of four cells: " +
               std::to_string(grid->selection(meta_grid::BlockKind::Cells).count()));
    pressKey('+');
    const auto raised = [&] {
        for (size_t i = 0; i < block.size(); ++i)
            if (!(fuelAt(frame, block[i].column, block[i].row) > before[i] + 1e-9)) return false;
        return true;
    };
    expect(runLoopUntil(raised, 10s), "+ raises the selected cells");
    const double step = fuelAt(frame, block[0].column, block[0].row) - before[0];
    for (size_t i = 0; i < block.size(); ++i) {
        const double now = fuelAt(frame, block[i].column, block[i].row);
        expect(std::abs(now - before[i] - step) < 1e-6, "each cell of the block rises by the same step");
        expect(runLoopUntil([&] { return std::abs(shownAt(grid, block[i].column, block[i].row) - now) < 0.051; }, 10s),
               "the grid shows the raised value " + std::to_string(now));
    }
    expect(std::abs(fuelAt(frame, outside.column, outside.row) - outsideBefore) < 1e-9, "a cell beside the block stays");
    // Made while connected: the edits go on to the ECU as they are made.
    for (const auto& site : block)
        expect(runLoopUntil([&] {
                   return std::abs(fuelInSimulator(site.column, site.row) - fuelAt(frame, site.column, site.row)) < 0.051;
               }, 30s),
               "the raised value reaches the ECU at " + std::to_string(site.column) + "," + std::to_string(site.row) +
                   ": " + std::to_string(fuelInSimulator(site.column, site.row)));
    expect(runLoopUntil([&] { return frame->GetTitle().utf8_string().rfind("[Modified] ", 0) == 0; }, 10s),
           "the title says the calibration is modified: " + frame->GetTitle().utf8_string());

    // One value typed into one cell.
    clickAt(siteOnScreen(grid, typed.column, typed.row));
    expect(runLoopUntil([&] { return grid->selection(meta_grid::BlockKind::Cells).count() == 1; }, 10s),
           "a click selects one cell");
    // The graph's scale spans the map's whole raw range: a raise by one step
    // moves its surface by less than a pixel, the typed value visibly.
    std::vector<wxColour> graphBefore = screenOf(graph);
    // Typed key by key at a person's pace: the first digit opens the value
    // popup with it, and the keys that follow, also those that come before
    // the popup has the keyboard, make up the rest of the value.
    for (const char key : std::string("321.5")) {
        pressKey(key);
        runLoopFor(120ms);
    }
    SetValuePopupWindow* popup = nullptr;
    expect(runLoopUntil([&] {
               popup = findChild<SetValuePopupWindow>(grid);
               return popup && popup->IsShownOnScreen();
           }, 10s),
           "a digit opens the value popup");
    if (popup) {
        expect(runLoopUntil([&] { return popup->edit()->GetValue() == "321.5"; }, 10s),
               "the popup's field holds every key typed: " + popup->edit()->GetValue().utf8_string());
        pressKey(WXK_RETURN);
    }
    expect(runLoopUntil([&] { return std::abs(fuelAt(frame, typed.column, typed.row) - 321.5) < 1e-6; }, 10s),
           "the typed value is stored: " + std::to_string(fuelAt(frame, typed.column, typed.row)));
    expect(runLoopUntil([&] { return std::abs(shownAt(grid, typed.column, typed.row) - 321.5) < 0.051; }, 10s),
           "the grid shows the typed value");
    expect(runLoopUntil([&] { return std::abs(fuelInSimulator(typed.column, typed.row) - 321.5) < 0.051; }, 30s),
           "the typed value reaches the ECU: " + std::to_string(fuelInSimulator(typed.column, typed.row)));
    expect(runLoopUntil([&] { return changedPixels(graphBefore, screenOf(graph)) > 0; }, 10s),
           "the graph redraws the typed value");

    // Undo takes the typed value back, redo brings it again; the raise stays.
    expect(chooseMenu(frame, "Edit", "Undo"), "Edit > Undo is there and enabled");
    expect(runLoopUntil([&] { return std::abs(fuelAt(frame, typed.column, typed.row) - typedBefore) < 1e-6; }, 10s),
           "undo restores the cell's value");
    expect(runLoopUntil([&] { return std::abs(shownAt(grid, typed.column, typed.row) - typedBefore) < 0.051; }, 10s),
           "the grid shows the restored value");
    expect(raised(), "undo leaves the raised block");
    expect(runLoopUntil([&] { return std::abs(fuelInSimulator(typed.column, typed.row) - typedBefore) < 0.051; }, 30s),
           "the undo reaches the ECU: " + std::to_string(fuelInSimulator(typed.column, typed.row)));
    expect(chooseMenu(frame, "Edit", "Redo"), "Edit > Redo is there and enabled after the undo");
    expect(runLoopUntil([&] { return std::abs(fuelAt(frame, typed.column, typed.row) - 321.5) < 1e-6; }, 10s),
           "redo types the value again");
    expect(runLoopUntil([&] { return std::abs(shownAt(grid, typed.column, typed.row) - 321.5) < 0.051; }, 10s),
           "the grid shows the value again");
    expect(runLoopUntil([&] { return std::abs(fuelInSimulator(typed.column, typed.row) - 321.5) < 0.051; }, 30s),
           "the redo reaches the ECU: " + std::to_string(fuelInSimulator(typed.column, typed.row)));
    expect(frame->GetTitle().utf8_string().rfind("[Modified] ", 0) == 0, "the title still says modified");
    saveScreenshot(frame, "path-6-edited.png");
}

// The sites the edit changed and the values they hold after it.
struct EditedSite {
    int column, row;
    double value;
};

std::vector<EditedSite> editedSites(AppMainFrame* frame) {
    std::vector<EditedSite> sites;
    for (const auto& [column, row] : {std::pair{1, 10}, std::pair{2, 10}, std::pair{1, 11}, std::pair{2, 11}, std::pair{5, 10}})
        sites.push_back({column, row, fuelAt(frame, column, row)});
    return sites;
}

// Step 7: the edited calibration written to the ECU and verified there.
void writeAndVerify(AppMainFrame* frame) {
    Checks& checks = Checks::instance();
    checks.step(7);
    const std::vector<EditedSite> edited = editedSites(frame);
    const long written = runTransaction(frame, {"ECU", "Send Current Calibration"}, 90s);
    expect(written == 0, "the write ends in success: " + std::to_string(written));
    for (const EditedSite& site : edited)
        expect(std::abs(fuelInSimulator(site.column, site.row) - site.value) < 0.051,
               "the ECU holds the edited value at " + std::to_string(site.column) + "," + std::to_string(site.row) +
                   ": " + std::to_string(fuelInSimulator(site.column, site.row)) + " for " + std::to_string(site.value));
    const int noDifferences = boxesSaying("No Differences");
    const long verified = runTransaction(frame, {"ECU", "Verify Calibration..."}, 90s);
    expect(verified == 0, "the verification ends in success: " + std::to_string(verified));
    expect(runLoopUntil([&] { return boxesSaying("No Differences") > noDifferences; }, 20s),
           "the verification finds no differences");
    expect(boxesSaying("Differences Detected!") == 0, "no differences are reported");
}

constexpr const char* kSavedName = "first-day";

// Step 8: saved, closed, opened again from the recent files, and compared
// with the ECU.
void saveAndReopen(AppMainFrame* frame) {
    Checks& checks = Checks::instance();
    checks.step(8);
    EcuMediator* mediator = frame->ecuMediator();
    const std::vector<EditedSite> edited = editedSites(frame);
    {
        PromptAnswers::browserDriven() = true;
        using Browser = vorn::testing_support::ModalDriver<vorn::layouts::CalBrowser>;
        Browser driver({[](vorn::layouts::CalBrowser* b) { b->setFileName(String(kSavedName)); },
                        [](vorn::layouts::CalBrowser* b) { clickCentre(b->acceptButton()); }});
        expect(chooseMenu(frame, "File", "Save As..."), "File > Save As... is there");
        expect(runLoopUntil([&] { return !mediator->calibrationFileName().empty() && !mediator->isModified(); }, 30s),
               "the calibration is saved under a name");
        PromptAnswers::browserDriven() = false;
    }
    const std::string saved = mediator->calibrationFileName().utf8_string();
    expect(saved.find(kSavedName) != std::string::npos && fs::exists(saved), "the file is written: " + saved);
    expect(runLoopUntil([&] { return frame->GetTitle().utf8_string().rfind("[Modified] ", 0) != 0; }, 10s),
           "the title no longer says modified: " + frame->GetTitle().utf8_string());

    expect(chooseMenu(frame, "File", "Close Calibration"), "File > Close Calibration is there");
    expect(runLoopUntil([&] { return !mediator->calibration() || !mediator->calibration()->calibration().get(); }, 20s),
           "the calibration is closed");
    expect(runLoopUntil([&] { return !findChild<MapGridPanel>(frame); }, 20s), "its views close with it");

    if (!expect(chooseRecent(frame, kSavedName), "the saved file is in the recent files: " + recentLabels(frame))) return;
    expect(runLoopUntil([&] { return mediator->calibration() && mediator->calibration()->calibration().get() &&
                                     mediator->transactions().empty(); }, 30s),
           "the recent file opens");
    expect(mediator->calibrationFileName().utf8_string() == saved, "the opened calibration is the saved file");
    for (const EditedSite& site : edited)
        expect(std::abs(fuelAt(frame, site.column, site.row) - site.value) < 1e-6,
               "the reopened file holds the edited value at " + std::to_string(site.column) + "," +
                   std::to_string(site.row));

    // Opening a file ends the connection: the engineer connects again and
    // compares.
    expect(connectThroughWarning(frame), "the ECU is online again");
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    const int noDifferences = boxesSaying("No Differences");
    const long verified = runTransaction(frame, {"ECU", "Verify Calibration..."}, 90s);
    expect(verified == 0, "the comparison with the ECU ends in success: " + std::to_string(verified));
    expect(runLoopUntil([&] { return boxesSaying("No Differences") > noDifferences; }, 20s),
           "the file and the ECU have no differences");
    saveScreenshot(frame, "path-8-reopened.png");
}

// Where the first run leaves the main window, for the second to find.
const wxRect kFrameGeometry(40, 30, 1180, 820);

// Opens the fuel map's grid and graph unless they show.
bool openMapViews(AppMainFrame* frame) {
    if (!findChild<MapGridPanel>(frame)) chooseMenu(frame, {"View", "Maps", "Fuel", "Grid"});
    if (!findChild<MapGraphWin>(frame)) chooseMenu(frame, {"View", "Maps", "Fuel", "Graph"});
    return runLoopUntil([&] {
        MapGridPanel* grid = findChild<MapGridPanel>(frame);
        MapGraphWin* graph = findChild<MapGraphWin>(frame);
        return grid && graph && grid->IsShownOnScreen() && graph->IsShownOnScreen();
    }, 20s);
}

// Step 9, first half: the working layout saved with the grid and the graph
// on it, the window moved, and the program left through File > Exit.
void saveLayoutAndLeave(AppMainFrame* frame) {
    Checks& checks = Checks::instance();
    checks.step(9);
    expect(openMapViews(frame), "the grid and the graph show");
    frame->SetSize(kFrameGeometry);
    expect(runLoopUntil([&] { return frame->GetRect() == kFrameGeometry; }, 10s), "the main window moves");
    expect(chooseMenu(frame, {"Layout", "Working Layout", "Save Working Layout Now"}),
           "Layout > Working Layout > Save Working Layout Now is there");
}

// Step 9, second half: a new start finds the window where it was, the
// saved file in the recent files, and opening it brings the layout back.
void startAgain(AppMainFrame* frame) {
    Checks& checks = Checks::instance();
    checks.step(9);
    expect(frame->GetRect() == kFrameGeometry,
           "the main window is where it was left: " + std::to_string(frame->GetRect().x) + "," +
               std::to_string(frame->GetRect().y) + " " + std::to_string(frame->GetRect().width) + "x" +
               std::to_string(frame->GetRect().height));
    if (!expect(chooseRecent(frame, kSavedName), "the saved file is in the recent files: " + recentLabels(frame)))
        return;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->calibration() && mediator->calibration()->calibration().get() &&
                                     mediator->transactions().empty(); }, 30s),
           "the recent file opens");
    expect(runLoopUntil([&] {
               MapGridPanel* grid = findChild<MapGridPanel>(frame);
               MapGraphWin* graph = findChild<MapGraphWin>(frame);
               return grid && graph && grid->IsShownOnScreen() && graph->IsShownOnScreen();
           }, 30s),
           "the working layout brings the grid and the graph back");
    for (const EditedSite& site : editedSites(frame))
        if (site.column == 5) expect(std::abs(site.value - 321.5) < 1e-6, "the file holds the typed value");
    saveScreenshot(frame, "path-9-again.png");
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The texts of the comms progress windows that show.
std::string progressTexts() {
    std::string texts;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<EcuProgressDialog*>(w); dialog && dialog->IsShown()) collectTexts(dialog, texts);
    return texts;
}

// Step 10: the simulated ECU stops answering in the middle of a read.
void dropMidRead(AppMainFrame* frame) {
    Checks& checks = Checks::instance();
    checks.step(10);
    const std::string saved = vorn::String(appSettings().recentCalibrations.file(0)).utf8_string();
    const std::string savedBytes = fileBytes(saved);
    expect(!savedBytes.empty(), "the saved calibration is there: " + saved);
    if (!connectSimulator(frame, pathIdentity())) return;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    vorncom::EcuSimPanel* panel = vorncom::ecuSimFrame()->panel();
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!expect(sim != nullptr, "the simulation is there")) return;
    // The line goes dead halfway through the calibration region, however
    // fast the read runs: the first read that reaches the region's second
    // half goes unanswered and so does everything after it, so the read
    // cannot end before the simulator is stopped. The fuel map, which the
    // open views may read, lies in the first half.
    static_assert(kFuelAddress + kFuelBytes <= kRegionStart + kRegionSize / 2);
    sim->cutAfterServing(vorncom::EcuDataRef{kRegionStart + kRegionSize / 2, kRegionSize / 2, 0}, 0);

    long result = -1;
    vorn::SignalConnection watched;
    expect(chooseMenu(frame, "ECU", "Read Calibration"), "ECU > Read Calibration is there");
    expect(runLoopUntil([&] {
               if (mediator->transactions().empty() || !mediator->transactions().front().get()) return false;
               watched = mediator->transactions().front()->completed.connect(
                   [&](vorncom::EcuError code, vorncom::EcuTransaction*) { result = long(code); });
               return true;
           }, 20s),
           "the read starts");
    expect(runLoopUntil([] {
               for (wxWindow* w : wxTopLevelWindows)
                   if (auto* d = dynamic_cast<EcuProgressDialog*>(w); d && d->IsShown() && d->gauge()->GetValue() > 0)
                       return true;
               return false;
           }, 20s),
           "the read shows its progress");
    expect(runLoopUntil([&] { return sim->isSilenced(); }, 30s), "the ECU goes silent in the middle of the read");
    const size_t boxesBefore = PromptAnswers::seenSoFar().size();
    // The simulator's window may lie under the main window: it is raised
    // and its button clicked again until the simulation stops.
    bool stopped = false;
    for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
        vorncom::ecuSimFrame()->Raise();
        wxTheApp->ProcessPendingEvents();
        clickCentre(panel->runButton());
        stopped = runLoopUntil([&] { return !panel->isRunning(); }, 2s);
    }
    expect(stopped, "the simulator stops");
    expect(result != 0, "the read did not succeed before the ECU went silent");
    std::string shown, offline;
    auto lastClick = std::chrono::steady_clock::time_point();
    expect(runLoopUntil([&] {
               const std::string now = progressTexts();
               if (!now.empty()) shown = now;
               if (auto* question = dynamic_cast<gw::TaskDialog*>(wxWindow::FindWindowByName("EcuWentOfflineDialog"));
                   question && question->IsShownOnScreen()) {
                   if (offline.empty()) collectTexts(question, offline);
                   // The box may come up before the simulator's window was
                   // raised to stop it, and lie under it: the engineer brings
                   // the box to the front and clicks again.
                   if (std::chrono::steady_clock::now() - lastClick > 1s) {
                       lastClick = std::chrono::steady_clock::now();
                       question->Raise();
                       if (wxWindow* disconnect = question->FindWindow(wxID_CLOSE)) clickCentre(disconnect);
                   }
               }
               return result >= 0 && mediator->transactions().empty();
           }, 90s),
           "the read ends");
    expect(result > 0, "the read ends in a failure: " + std::to_string(result));
    std::string boxes;
    for (size_t i = boxesBefore; i < PromptAnswers::seenSoFar().size(); ++i) boxes += PromptAnswers::seenSoFar()[i] + " / ";
    checks.note("progress: " + shown + "; offline: " + offline + "; boxes: " + boxes);
    if (result < 0) noteWindows();
    expect(shown.find("Error") != std::string::npos || !offline.empty() || boxes.find("rror") != std::string::npos,
           "a clear message says the read failed");
    expect(runLoopUntil([] { return progressTexts().empty(); }, 30s), "the progress window ends");
    expect(fileBytes(saved) == savedBytes, "the saved calibration is untouched");
    // The program goes on: the saved file opens with its values.
    expect(chooseRecent(frame, kSavedName), "the saved file is in the recent files: " + recentLabels(frame));
    expect(runLoopUntil([&] { return mediator->calibration() && mediator->calibration()->calibration().get() &&
                                     mediator->transactions().empty() &&
                                     mediator->calibrationFileName().utf8_string() == saved; }, 30s),
           "the saved file opens after the failed read");
    if (fuelMap(frame)) expect(std::abs(fuelAt(frame, 5, 10) - 321.5) < 1e-6, "the file holds the typed value");
    saveScreenshot(frame, "path-10-dropped.png");
}



// The program's own application object, with the path's script run once
// its main loop runs.
class PathApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<PromptAnswers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (!expect(frame != nullptr, "the main frame exists")) return exitNow();
        if (!expect(frame->IsShownOnScreen() && frame->startUpFinished(),
                    "the main frame shows and finishes its start-up")) {
            Checks::instance().note(std::string("shown ") + (frame->IsShownOnScreen() ? "yes" : "no") + ", started " +
                                    (frame->startUpFinished() ? "yes" : "no"));
            for (wxWindow* w : wxTopLevelWindows)
                Checks::instance().note("window " + wxString(w->GetClassInfo()->GetClassName()).utf8_string() + " '" +
                                        w->GetLabel().utf8_string() + "' shown " + (w->IsShown() ? "yes" : "no"));
            return exitNow();
        }
        if (run() == "first") {
            firstRun(frame);
            if (Checks::instance().failures() == 0) mapViews(frame);
            if (Checks::instance().failures() == 0) editMap(frame);
            if (Checks::instance().failures() == 0) writeAndVerify(frame);
            if (Checks::instance().failures() == 0) saveAndReopen(frame);
            if (Checks::instance().failures() == 0) saveLayoutAndLeave(frame);
        } else if (run() == "again") {
            startAgain(frame);
        } else if (run() == "drop") {
            dropMidRead(frame);
        }
        // A run that failed on the way leaves without being asked to save.
        if (Checks::instance().failures() > 0 && frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        // File > Exit ends the run as the engineer ends it.
        expect(chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }
    void exitNow() {
        if (wxWindow* top = GetTopWindow()) top->Destroy();
        ExitMainLoop();
    }

};

int runPath(const std::string& run, int argc, char** argv) {
    wxApp::SetInstance(new PathApp(run));
    const int status = wxEntry(argc, argv);
    return Checks::instance().failures() == 0 ? status : 100 + Checks::instance().failures();
}

// ---- the parent ----

class WorkbenchPath : public ::testing::Test {
protected:
    // Runs the path's run of that name with the given files on its command
    // line; its exit status, and its checks in m_checks.
    int run(const std::string& name, const std::vector<std::string>& files) {
        const program_runs::RunResult result = program_runs::runChild(m_home, name, files);
        m_checks = result.checks;
        return result.status;
    }

    // The newest log file of the runs.
    std::string runLog() const {
        const fs::path dir = fs::path(m_home.file("config")) / "Zol/Calvix/log";
        std::error_code error;
        fs::path newest;
        fs::file_time_type newestTime = fs::file_time_type::min();
        for (const auto& entry : fs::directory_iterator(dir, error))
            if (entry.path().extension() == ".log" && entry.last_write_time() >= newestTime) {
                newest = entry.path();
                newestTime = entry.last_write_time();
            }
        std::ifstream in(newest);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    vorn::testing_support::TempFolder m_home{"workbench-path"};
    std::string m_checks;
};

TEST_F(WorkbenchPath, TheFirstDayFromAnEmptyHomeToAVerifiedSavedCalibrationARestartAndALostLink) {
    // The shipped example, where the path expects its region and its map.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = exampleDefinition();
    ASSERT_EQ(definition->regions().count(), 1);
    EXPECT_EQ(definition->region(0)->start().address, kRegionStart);
    EXPECT_EQ(definition->region(0)->length(), kRegionSize);
    const vorncom::Map* fuel = definition->findMap(String(L"Fuel"), vorncom::NameMatch());
    ASSERT_NE(fuel, nullptr);
    EXPECT_EQ(fuel->dataRef().address, kFuelAddress);
    EXPECT_EQ(fuel->siteCount() * fuel->elementSize(), int(kFuelBytes));
    const std::string shipped = fileBytes(kExampleArchive);
    ASSERT_FALSE(shipped.empty()) << kExampleArchive;

    EXPECT_EQ(run("first", {kExampleArchive}), 0) << m_checks;
    EXPECT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks << "\nThe run's log:\n" << runLog();
    // The run wrote its log from its start to its end.
    const std::string log = runLog();
    EXPECT_NE(log.find("Calvix Version: "), std::string::npos);
    EXPECT_NE(log.find("App::OnExit"), std::string::npos) << "File > Exit ended the run";

    // 9. The same HOME again: the window, the recent files and the layout.
    EXPECT_EQ(run("again", {}), 0) << m_checks;
    EXPECT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks << "\nThe run's log:\n" << runLog();
    EXPECT_EQ(runLog().find("Saving the layout failed"), std::string::npos)
        << "the layout of a calibration opened over another is saved at the end";
    EXPECT_EQ(fileBytes(kExampleArchive), shipped) << "installing the example leaves the shipped file as it was";

    // 10. A run whose ECU stops answering in the middle of a read.
    EXPECT_EQ(run("drop", {}), 0) << m_checks;
    EXPECT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks << "\nThe run's log:\n" << runLog();
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* run = program_runs::currentRun()) return runPath(run, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
