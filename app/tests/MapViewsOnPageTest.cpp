// The map views a user opens from View > Maps on the program's own start-up:
// the grid opens at the size its map needs, and the 3D graph lays out its
// surface, its axis labels, its gradient bar and its legend so that none of
// them covers another or leaves the window, at the size it opens at and at
// a narrow one. The grid's Function command runs its script on the script
// engine the program starts.
//
// The test program runs the program's application object as a child of
// itself, on the test's X server, with a HOME of the test's own: the run
// installs the definition archive named on its command line, opens a
// calibration of it and opens the views through the menus, as a user does.

#include "app/base/core/StartUpServices.h"
#include "app/base/graphs/MapGraphSettings.h"
#include "app/base/workspace/WorkPageLayout.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/graphs/MapCanvas.h"
#include "app/gui/graphs/MapGraphWin.h"
#include "app/gui/layouts/LayoutHierarchyPanel.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/pclog/LogMapBuilderDialog.h"
#include "app/gui/tables/FunctionDialog.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/MetaModelViewTools.h"
#include "app/gui/workspace/AddViewCommands.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/ScrollBar.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
namespace fs = std::filesystem;

constexpr const char* kCalibrationVariable = "CALVIX_MAP_VIEWS_CALIBRATION";

// A 16 x 12 fuel map over RPM and load, and a map too large for any page;
// the log map "Lambda" over the fuel map.
vorn::RefCountedGuardedPtr<vorncom::Vyn> viewsDefinition() {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
    vyn->setName(String("MAPVIEWS"));
    editors_test::addMainAndRam(*vyn, 0x2000);
    const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*vyn);
    vorncom::Map* fuel = editors_test::addFuelMap(*vyn, inputs);
    editors_test::addSizedMap(*vyn, inputs, L"Spark", 0x1200, 40, 40);
    editors_test::addLambdaLogMap(*vyn, *fuel);
    vyn->finishLoad();
    return vyn;
}

using program_runs::chooseMenu;
using program_runs::clickCentre;
using program_runs::environment;
using program_runs::expect;
using program_runs::findChild;
using program_runs::mainFrame;
using program_runs::note;
using program_runs::saveScreenshot;

std::string sizeText(const wxSize& s) { return std::to_string(s.x) + "x" + std::to_string(s.y); }
std::string rectText(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// Every size event of a page's window, from the moment it is watched: the
// client sizes that fall short of the window's size less its own scroll
// bars. The window keeps the handler, so the record is shared with it.
struct SizeRecord {
    int sizes = 0;
    std::vector<std::string> shortfalls;
};

std::shared_ptr<SizeRecord> watchSizes(vorn::PlacedDockAreaWindow* window) {
    auto record = std::make_shared<SizeRecord>();
    window->Bind(wxEVT_SIZE, [window, record](wxSizeEvent& event) {
        event.Skip();
        ++record->sizes;
        const auto bar = [&](int orientation) {
            vorn::gui::wx::WindowScrollBar* b = window->scrollBar(orientation);
            return b ? b->GetBestSize() : wxSize(0, 0);
        };
        const wxSize size = window->GetSize();
        const wxSize client = window->GetClientSize();
        if (client.x < size.x - bar(wxVERTICAL).x || client.y < size.y - bar(wxHORIZONTAL).y)
            record->shortfalls.push_back("client " + sizeText(client) + " in " + sizeText(size));
    });
    return record;
}

// The program's own application object; the run's script starts once the
// frame's start-up has finished, from the main loop.
class ViewsApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<program_runs::BoxAnswers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame && frame->startUpFinished(), "the main frame finishes its start-up") && open(frame)) {
            if (run() == "grid") grid(frame);
            if (run() == "graph") graph(frame);
            if (run() == "function") function(frame);
            if (run() == "dock") dock(frame);
            if (run() == "importlog") importLog(frame);
            if (run() == "placed") placed(frame);
        }
        if (frame) frame->ecuMediator()->setModified(false);
        if (wxWindow* top = GetTopWindow()) top->Close(true);
    }

    // The main window at a size of its own, the definition installed and a
    // calibration of it open on an empty page.
    bool open(AppMainFrame* frame) {
        frame->Hide();
        frame->Maximize(false);
        frame->Show();
        runLoopUntil([&] { return frame->IsShownOnScreen() && !frame->IsMaximized(); }, 10s);
        const wxSize size = run() == "placed" ? wxSize(1400, 1000) : wxSize(1240, 960);
        frame->SetSize(wxRect(wxPoint(0, 0), size));
        runLoopUntil([&] { return frame->GetSize() == size; }, 10s);
        const vorncom::EcuIdentity identity = vorncom::definitionIdentity(viewsDefinition().get());
        if (!expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
                    "the definition is installed"))
            return false;
        EcuMediator* mediator = frame->ecuMediator();
        if (!expect(mediator->open(String::FromUTF8(environment(kCalibrationVariable).c_str()), false),
                    "the calibration opens"))
            return false;
        vorn::MainDocumentPanel* area = frame->documentArea();
        if (!expect(area != nullptr, "the document area is there")) return false;
        area->clearTabs();
        area->addWorkPage(String("Maps"));
        return expect(runLoopUntil([&] { return area->currentWorkPage() && area->currentWorkPage()->IsShownOnScreen(); },
                                   10s),
                      "an empty page is shown");
    }

    // The value the open calibration holds at a site of the fuel map.
    static double fuelAt(AppMainFrame* frame, int column, int row) {
        vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
        vorncom::Vyn* vyn = ecu ? ecu->vyn() : nullptr;
        if (!vyn) return std::nan("");
        return editors_test::realAt(*vyn->maps().at(0)->asMap(), column, row, ecu->calibration().get());
    }

    // View > Maps > Fuel > Grid, and the grid once it shows on the page.
    MapGridPanel* openFuelGrid(AppMainFrame* frame, vorn::WorkPage* page) {
        expect(chooseMenu(frame, {"View", "Maps", "Fuel", "Grid"}), "View > Maps > Fuel > Grid is there");
        MapGridPanel* view = nullptr;
        if (!expect(runLoopUntil([&] {
                        view = findChild<MapGridPanel>(page);
                        return view && view->IsShownOnScreen() && view->grid()->proxy(meta_grid::BlockKind::Cells);
                    }, 20s),
                    "the fuel map's grid shows on the page"))
            return nullptr;
        return view;
    }

    // The grid's Function command with a script of the run's globals: every
    // site moves by its column index.
    void function(AppMainFrame* frame) {
        vorn::WorkPage* page = frame->documentArea()->currentWorkPage();
        MapGridPanel* view = openFuelGrid(frame, page);
        if (!view) return;
        std::vector<double> before;
        for (int column = 0; column < 16; ++column)
            for (int row = 0; row < 12; ++row) before.push_back(fuelAt(frame, column, row));
        FunctionDialog::rememberedApplyToSelection() = false;
        if (!expect(runViewToolAction(*view, "actions/context/function"), "the grid's Function command runs")) return;
        FunctionDialog* dialog = nullptr;
        if (!expect(runLoopUntil([&] {
                        for (wxWindow* top : wxTopLevelWindows)
                            if (auto* d = dynamic_cast<FunctionDialog*>(top); d && d->IsShownOnScreen()) dialog = d;
                        return dialog != nullptr;
                    }, 10s),
                    "the Apply Function dialog shows"))
            return;
        dialog->setScript(String("v + x"));
        saveScreenshot(dialog, "map-views-function.png");
        wxWindow* ok = dialog->FindWindow(wxID_OK);
        if (!expect(ok != nullptr, "the dialog has its OK button")) return;
        clickCentre(ok);
        const auto moved = [&] {
            for (int column = 0; column < 16; ++column)
                for (int row = 0; row < 12; ++row)
                    if (!(std::abs(fuelAt(frame, column, row) - before[size_t(column * 12 + row)] - column) < 0.051))
                        return false;
            return true;
        };
        expect(runLoopUntil(moved, 20s), "v + x moved every site of the map by its column: site 15,11 holds " +
                                              std::to_string(fuelAt(frame, 15, 11)) + " after " +
                                              std::to_string(before.back()));
    }

    // The grid, then the graph, on a main window of 1400 x 1000: the graph is not
    // laid inside the grid, and each keeps a square that raises it (the
    // title bar's start, a bottom corner) clear of the other, so a click
    // reaches either whichever is in front.
    void placed(AppMainFrame* frame) {
        vorn::WorkPage* page = frame->documentArea()->currentWorkPage();
        if (!openFuelGrid(frame, page)) return;
        expect(chooseMenu(frame, {"View", "Maps", "Fuel", "Graph"}), "View > Maps > Fuel > Graph is there");
        MapGraphWin* graph = nullptr;
        if (!expect(runLoopUntil([&] {
                        graph = findChild<MapGraphWin>(page);
                        return graph && graph->IsShownOnScreen();
                    }, 20s),
                    "the fuel map's graph shows on the page"))
            return;
        std::vector<vorn::DockComponent*> windows;
        page->dockArea().getChildren(windows);
        if (!expect(windows.size() == 2, "the page holds the grid and the graph")) return;
        std::vector<vorn::PageRect> rects;
        for (vorn::DockComponent* c : windows) {
            const vorn::DockLayoutRecord& r = c->layout();
            rects.push_back(vorn::PageRect{r.horz.position, r.vert.position, r.horz.size, r.vert.size});
        }
        const auto text = [](const vorn::PageRect& r) {
            return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.width) + "x" +
                   std::to_string(r.height);
        };
        const wxSize client = page->dockArea().areaWindow()->GetClientSize();
        note("page " + sizeText(client) + ", grid " + text(rects[0]) + ", graph " + text(rects[1]));
        const auto inside = [](const vorn::PageRect& a, const vorn::PageRect& b) {
            return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
        };
        expect(!inside(rects[1], rects[0]), "the graph does not lie inside the grid");
        for (size_t i = 0; i < 2; ++i) {
            bool clear = false;
            for (const vorn::PageRect& square : vorn::reachableSquares(rects[i]))
                clear = clear || !square.intersects(rects[1 - i]);
            expect(clear, std::string(i == 0 ? "the grid" : "the graph") + " keeps a square clear of the other");
        }
    }

    // The page's stretch layout runs on every size of the page's window: at
    // each, its client size is its size less our own scroll bars, and never
    // less, while the grid and the graph open and a panel docks beside the
    // page.
    void dock(AppMainFrame* frame) {
        vorn::WorkPage* page = frame->documentArea()->currentWorkPage();
        vorn::PlacedDockAreaWindow* window = page->dockArea().areaWindow();
        const std::shared_ptr<SizeRecord> watch = watchSizes(window);
        expect(chooseMenu(frame, {"View", "Maps", "Fuel", "Grid"}), "View > Maps > Fuel > Grid is there");
        if (!expect(runLoopUntil([&] {
                        auto* view = findChild<MapGridPanel>(page);
                        return view && view->IsShownOnScreen();
                    }, 20s),
                    "the fuel map's grid shows on the page"))
            return;
        expect(chooseMenu(frame, {"View", "Maps", "Fuel", "Graph"}), "View > Maps > Fuel > Graph is there");
        MapGraphWin* graph = nullptr;
        if (!expect(runLoopUntil([&] {
                        graph = findChild<MapGraphWin>(page);
                        return graph && graph->IsShownOnScreen() && graph->canvas()->framesPainted() > 0;
                    }, 20s),
                    "the fuel map's graph shows on the page"))
            return;
        const wxSize before = window->GetSize();
        expect(chooseMenu(frame, {"Layout", "Layout Hierarchy..."}), "Layout > Layout Hierarchy is there");
        expect(runLoopUntil([&] {
                   vorn::LayoutHierarchyPanel* panel = vorn::LayoutHierarchyPanel::instance();
                   return panel && panel->IsShownOnScreen() && window->GetSize().x < before.x;
               }, 20s),
               "the Layout Hierarchy docks beside the page");
        runLoopUntil([&] { return !graph->canvas()->isDirty(); }, 5s);
        note(std::to_string(watch->sizes) + " sizes of the page's window, the last " + sizeText(window->GetSize()));
        expect(watch->sizes > 0, "the page's window was sized");
        std::string shortText;
        for (size_t i = 0; i < std::min<size_t>(watch->shortfalls.size(), 6); ++i) shortText += " " + watch->shortfalls[i];
        if (watch->shortfalls.size() > 6) shortText += " ... (" + std::to_string(watch->shortfalls.size()) + " in all)";
        expect(watch->shortfalls.empty(), "the page's client size never falls short of its size less the bars:" + shortText);
    }

    // A log map's grid added from the View menu: its context menu's "Import
    // Log..." is enabled in the program and opens the Log Map Builder with
    // its file dialog; a second choice shows the same builder.
    void importLog(AppMainFrame* frame) {
        vorn::WorkPage* page = frame->documentArea()->currentWorkPage();
        vorncom::Vyn* vyn = frame->ecuMediator()->calibration() ? frame->ecuMediator()->calibration()->vyn() : nullptr;
        vorncom::LogMap* lambda =
            vyn && vyn->logMaps().count() == 1 ? dynamic_cast<vorncom::LogMap*>(vyn->logMaps().at(0)) : nullptr;
        if (!expect(lambda != nullptr, "the definition has its log map")) return;
        // The picker's choice, as the user makes it.
        vorn::AddViewHooks hooks;
        hooks.pickObjects = [lambda](wxWindow*, vorncom::Vyn*, const String&, vorn::AddViewPick) {
            return std::vector<vorncom::MetaObject*>{static_cast<vorncom::MetaObject*>(lambda)};
        };
        vorn::setAddViewHooks(hooks);
        expect(chooseMenu(frame, {"View", "Log Maps (Automapping)", "Add Log Map Grid..."}),
               "View > Log Maps (Automapping) > Add Log Map Grid... is there");
        MapGridPanel* view = nullptr;
        if (!expect(runLoopUntil([&] {
                        view = findChild<MapGridPanel>(page);
                        return view && view->IsShownOnScreen() && view->model();
                    }, 20s),
                    "the log map's grid shows on the page"))
            return;
        int fileDialogs = 0;
        const vorn::gui::wx::FileDialogChooser previous = vorn::gui::wx::setFileDialogChooser(
            [&](vorn::gui::wx::FileDialog&, vorn::gui::wx::FileDialogChoice&) {
                ++fileDialogs;
                return int(wxID_CANCEL);
            });
        const auto builders = [] {
            std::vector<vorn::LogMapBuilderDialog*> out;
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* d = dynamic_cast<vorn::LogMapBuilderDialog*>(top); d && d->IsShown()) out.push_back(d);
            return out;
        };
        for (int time = 1; time <= 2; ++time) {
            vorn::gui::wx::MenuPopup menu;
            view->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
            wxMenuItem* entry = nullptr;
            for (wxMenuItem* item : menu.GetMenuItems())
                if (program_runs::plain(item->GetItemLabelText()) == "Import Log") entry = item;
            if (!expect(entry && entry->IsEnabled(), "the grid's context menu has Import Log enabled")) break;
            menu.SendEvent(entry->GetId());
            expect(runLoopUntil([&] { return builders().size() == 1; }, 10s),
                   "Import Log shows one Log Map Builder (choice " + std::to_string(time) + ")");
        }
        expect(fileDialogs == 1, "the builder's file dialog opened once, with the builder (" +
                                     std::to_string(fileDialogs) + " times)");
        if (!builders().empty()) {
            vorn::LogMapBuilderDialog* builder = builders()[0];
            builder->Raise();
            runLoopUntil([&] { return builder->IsShownOnScreen() && builder->applyButton()->IsShownOnScreen(); }, 10s);
            saveScreenshot(builder, "map-views-log-map-builder.png");
        }
        vorn::gui::wx::setFileDialogChooser(previous);
    }

    void grid(AppMainFrame* frame) {
        vorn::WorkPage* page = frame->documentArea()->currentWorkPage();
        const wxSize pageSize = page->GetClientSize();
        note("page " + sizeText(pageSize));
        MapGridPanel* view = openFuelGrid(frame, page);
        if (!view) return;
        MetaGrid2* grid = view->grid();
        // The grid shows the map's X axis down its rows: 12 columns, 16 rows.
        const std::vector<std::pair<int, int>> corners{{0, 0}, {15, 11}, {15, 0}, {0, 11}};
        const auto allShown = [&] {
            const wxRect shown(wxPoint(0, 0), grid->GetClientSize());
            for (const auto& [column, row] : corners)
                if (!shown.Contains(grid->cellRect(meta_grid::BlockKind::Cells, column, row))) return false;
            return true;
        };
        runLoopUntil(allShown, 5s);
        saveScreenshot(frame, "map-views-grid.png");
        const wxRect shown(wxPoint(0, 0), grid->GetClientSize());
        note("grid view " + sizeText(view->GetSize()) + ", grid client " + sizeText(grid->GetClientSize()));
        // What the whole map needs: its last cell's far corner, and the
        // view's own frame around the grid. At a large font scale the cells
        // grow and the map may need more than the page has: the view then
        // takes the page in that direction and the grid scrolls.
        const wxRect last = grid->cellRect(meta_grid::BlockKind::Cells, 15, 11);
        const wxSize needed = wxSize(last.GetRight() + 1, last.GetBottom() + 1) + view->GetSize() - grid->GetClientSize();
        // The room is the page's from where the view is placed.
        const wxRect onPage(view->GetScreenPosition() - page->GetScreenPosition(), view->GetSize());
        const wxSize room(pageSize.x - onPage.x, pageSize.y - onPage.y);
        const bool wideEnough = needed.x <= room.x, highEnough = needed.y <= room.y;
        note("the map needs " + sizeText(needed) + ", the page has " + sizeText(room) + " from the view's place");
        for (const auto& [column, row] : corners) {
            const wxRect cell = grid->cellRect(meta_grid::BlockKind::Cells, column, row);
            const bool inReach = (wideEnough || cell.GetRight() < room.x * 9 / 10) &&
                                 (highEnough || cell.GetBottom() < room.y * 9 / 10);
            if (inReach)
                expect(shown.Contains(cell), "cell " + std::to_string(column) + "," + std::to_string(row) + " at " +
                                                 rectText(cell) + " shows in the grid's " + rectText(shown));
        }
        if (!wideEnough)
            expect(onPage.width > room.x * 9 / 10, "the grid view " + rectText(onPage) +
                                                        " takes the page's width " + sizeText(pageSize));
        if (!highEnough)
            expect(onPage.height > room.y * 9 / 10, "the grid view " + rectText(onPage) +
                                                         " takes the page's height " + sizeText(pageSize));
        expect(wxRect(wxPoint(0, 0), pageSize).Contains(onPage),
               "the grid view " + rectText(onPage) + " lies on the page " + sizeText(pageSize));

        // A map larger than the page gets the page, and no more.
        vorn::MainDocumentPanel* area = frame->documentArea();
        area->addWorkPage(String("Large"));
        vorn::WorkPage* large = nullptr;
        if (!expect(runLoopUntil([&] {
                        large = area->currentWorkPage();
                        return large && large != page && large->IsShownOnScreen();
                    }, 10s),
                    "a second page is shown"))
            return;
        expect(chooseMenu(frame, {"View", "Maps", "Spark", "Grid"}), "View > Maps > Spark > Grid is there");
        MapGridPanel* spark = nullptr;
        if (!expect(runLoopUntil([&] {
                        spark = findChild<MapGridPanel>(large);
                        return spark && spark->IsShownOnScreen();
                    }, 20s),
                    "the large map's grid shows on its page"))
            return;
        const wxSize largeSize = large->GetClientSize();
        runLoopUntil([&] { return spark->GetSize().x > largeSize.x * 9 / 10; }, 5s);
        saveScreenshot(frame, "map-views-large-grid.png");
        const wxRect sparkOnPage(spark->GetScreenPosition() - large->GetScreenPosition(), spark->GetSize());
        note("large page " + sizeText(largeSize) + ", large grid view " + rectText(sparkOnPage));
        expect(wxRect(wxPoint(0, 0), largeSize).Contains(sparkOnPage),
               "the large grid view " + rectText(sparkOnPage) + " lies on the page " + sizeText(largeSize));
        expect(sparkOnPage.width > largeSize.x * 9 / 10 && sparkOnPage.height > largeSize.y * 9 / 10,
               "the large grid view " + rectText(sparkOnPage) + " takes the page " + sizeText(largeSize));
    }

    void graph(AppMainFrame* frame) {
        vorn::WorkPage* page = frame->documentArea()->currentWorkPage();
        expect(chooseMenu(frame, {"View", "Maps", "Fuel", "Graph"}), "View > Maps > Fuel > Graph is there");
        MapGraphWin* view = nullptr;
        if (!expect(runLoopUntil([&] {
                        view = findChild<MapGraphWin>(page);
                        return view && view->IsShownOnScreen() && view->canvas()->framesPainted() > 0;
                    }, 20s),
                    "the fuel map's graph shows on the page"))
            return;
        MapCanvasAgg* canvas = view->canvas();
        checkTexts(canvas, "at the size it opens at", "map-views-graph.png");

        // Narrow: the docked window at half its width, and taller.
        vorn::DockedWindow* docked = view->dockedWindow();
        if (!expect(docked != nullptr, "the graph is docked")) return;
        const vorn::DockLayoutRecord r = docked->layout();
        const int narrow = std::max(120, r.horz.size / 2);
        docked->setGeometry(r.horz.position, r.vert.position, narrow, r.vert.size + 80, 3);
        page->dockArea().applyGeometry();
        const int frames = canvas->framesPainted();
        expect(runLoopUntil([&] {
                   return canvas->GetClientSize().x < r.horz.size * 3 / 4 && canvas->framesPainted() > frames;
               }, 10s),
               "the graph is made narrow");
        checkTexts(canvas, "narrow", "map-views-graph-narrow.png");
    }

    // The window's own texts show on nothing but the background, and
    // nothing is cut at the window's edges: every pixel of the legend's
    // area and of the gradient bar's labels is grey (the background, the
    // texts and their shadows; a label of an axis or the surface would be
    // coloured), and the outermost pixels are the background.
    void checkTexts(MapCanvasAgg* canvas, const std::string& when, const std::string& screenshot) {
        struct Counts {
            int cut = 0, legend = 0, labels = 0;
            bool read = false;
        };
        const MapCanvasAgg::TextAreas& areas = canvas->textAreas();
        const auto grey = [](const wxColour& c) {
            const int lo = std::min({c.Red(), c.Green(), c.Blue()}), hi = std::max({c.Red(), c.Green(), c.Blue()});
            return hi - lo <= 40;
        };
        const auto count = [&] {
            Counts out;
            const vorn::testing_support::ScreenPixels shot(canvas);
            if (!shot.ok()) return out;
            out.read = true;
            const wxSize size = canvas->GetClientSize();
            const vorn::ColourRgba ground = canvas->settings().colour(kMapGraphBackground);
            const wxColour background(ground.red, ground.green, ground.blue);
            for (int x = 0; x < size.x; ++x)
                out.cut += (shot.at(x, 0) != background) + (shot.at(x, size.y - 1) != background);
            for (int y = 0; y < size.y; ++y)
                out.cut += (shot.at(0, y) != background) + (shot.at(size.x - 1, y) != background);
            const auto coloured = [&](const MapRect& area, int fromX) {
                int n = 0;
                for (int y = std::max(0, area.y); y < std::min(size.y, area.y + area.height); ++y)
                    for (int x = std::max(fromX, area.x); x < std::min(size.x, area.x + area.width); ++x)
                        n += !grey(shot.at(x, y));
                return n;
            };
            out.legend = coloured(areas.legend, 0);
            // Right of the bar and its ticks: its labels.
            out.labels = coloured(areas.gradientBar, 30 * vorn::gui::wx::dpiScalePercent(canvas) / 100 + 2);
            return out;
        };
        // The frame reaches the screen a moment after it was painted.
        Counts counts;
        runLoopUntil([&] {
            counts = count();
            return !canvas->isDirty() && counts.read && counts.cut == 0 && counts.legend == 0 && counts.labels == 0;
        }, 5s);
        saveScreenshot(canvas, screenshot);
        note(when + ": canvas " + sizeText(canvas->GetClientSize()));
        if (!expect(counts.read, "the screen is read")) return;
        expect(areas.legend.width > 0 && areas.gradientBar.width > 0, when + ": the legend and the gradient bar are drawn");
        expect(counts.cut == 0, when + ": nothing reaches the window's edges (" + std::to_string(counts.cut) + " pixels do)");
        expect(counts.legend == 0, when + ": the legend shows on the background alone (" +
                                       std::to_string(counts.legend) + " coloured pixels)");
        expect(counts.labels == 0, when + ": the gradient bar's labels show on the background alone (" +
                                       std::to_string(counts.labels) + " coloured pixels)");
    }
};

int runViews(const std::string& run, int argc, char** argv) {
    // The program's scripts run on V8, as the calvix executable has them.
    setScriptPlatform(&engineScriptPlatform());
    wxApp::SetInstance(new ViewsApp(run));
    const int status = wxEntry(argc, argv);
    const int failures = program_runs::RunChecks::instance().failures();
    return failures == 0 ? status : 100 + failures;
}

// ---- the parent ----

class MapViewsOnPage : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_home.file("files"));
        vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = viewsDefinition();
        vorncom::VynFileData data;
        const std::vector<uint8_t> bytes = vorncom::writeVyn(*definition, data);
        const std::string vyn = m_home.file("files/mapviews.vyn");
        std::ofstream(vyn, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(vorncom::packEcuDefinition(vorn::fromNativePath(vyn), vorn::fromNativePath(m_archive)));
        auto calibration = vorncom::Calibration::create(definition.get());
        // A hill over the fuel map, so that the graph has a surface to show.
        const vorncom::Map& fuel = *definition->maps().at(0)->asMap();
        for (int column = 0; column < 16; ++column)
            for (int row = 0; row < 12; ++row)
                editors_test::setRealAt(fuel, column, row, 20.0 + 4.0 * column + 3.0 * row, calibration.get());
        ASSERT_EQ(calibration->save(vorn::fromNativePath(m_calibration)), vorncom::kCalibrationOk);
    }

    void expectRun(const std::string& name) {
        const program_runs::RunResult result = program_runs::runChild(
            m_home, name, {m_archive}, {std::string(kCalibrationVariable) + "=" + m_calibration});
        EXPECT_EQ(result.status, 0) << result.checks;
        EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    }

    vorn::testing_support::TempFolder m_home{"map-views"};
    std::string m_archive = m_home.file("files/mapviews.ZolEcudef");
    std::string m_calibration = m_home.file("files/maps.ZolTune");
};

TEST_F(MapViewsOnPage, AMapGridOpensAtTheSizeItsMapNeedsUpToThePage) { expectRun("grid"); }

TEST_F(MapViewsOnPage, TheGraphsTextsAndSurfaceLeaveEachOtherRoom) { expectRun("graph"); }

TEST_F(MapViewsOnPage, TheGridsFunctionRunsItsScriptOnTheProgramsEngine) { expectRun("function"); }

TEST_F(MapViewsOnPage, ThePagesLayoutRunsOnItsWholeClientSizeAsAPanelDocksBeside) { expectRun("dock"); }

TEST_F(MapViewsOnPage, ImportLogOnALogMapsGridOpensTheLogMapBuilder) { expectRun("importlog"); }

TEST_F(MapViewsOnPage, TheGraphOpensBesideTheGridAndEachStaysReachable) { expectRun("placed"); }

}  // namespace

int main(int argc, char** argv) {
    if (const char* run = program_runs::currentRun()) return runViews(run, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
