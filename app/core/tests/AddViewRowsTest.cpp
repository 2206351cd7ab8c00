// The main frame's commands that add a view to the current work page and
// the tool bar's Add drop-down, on a real frame: the views land on the
// current page, nothing happens without a page or while the layout is
// locked, and the drop-down's button repeats the command last chosen from
// its list. Also the reset of the channels' observed ranges, and several
// views selected on a page edited as one.

#include "app/base/session/Session.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/WizardLibrary.h"
#include "app/core/tests/MenuEntryPages.h"
#include "app/gui/audit/AuditNodes.h"
#include "app/gui/audit/AuditView.h"
#include "app/gui/controls/ScopePanel.h"
#include "app/gui/controls/SensorCalibrationView.h"
#include "app/gui/docking/DockSplitter.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/graphs/MapGraphWin.h"
#include "app/gui/instruments/BarView.h"
#include "app/gui/instruments/Scope.h"
#include "app/gui/instruments/TachoView.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/OptionGridPanels.h"
#include "app/gui/tables/ParameterGridPanel.h"
#include "app/gui/wizards/UserWizardUI.h"
#include "app/gui/wizards/WizardView.h"
#include "app/gui/wizards/model/UserWizardModel.h"
#include "app/gui/workspace/AddViewCommands.h"
#include "app/gui/workspace/LayoutModel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/ViewsPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/grids/PropertyForm.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace gw = vorn::gui::wx;

class AddViewRows : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = std::make_unique<FrameTestSettings>(m_folder);
        vorn::setAppFolderOverride(1, vorn::fromNativePath(m_folder.file("appdata")));
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();
        m_frame->Raise();
        // Whatever lock of all tabs an earlier frame of the process left.
        m_frame->documentArea()->setLocked(false);

        vorncom::Vyn* d = m_definition.get();
        d->setName(String("ADDVIEWS"));
        editors_test::addMainAndRam(*d);
        m_inputs = editors_test::addRpmAndLoad(*d);
        m_fuel = editors_test::addFuelMap(*d, m_inputs);
        m_calibration = vorncom::Calibration::create(d);
        ASSERT_TRUE(m_frame->ecuMediator()->setCal(
            String(), vorn::RefCountedGuardedPtr<vorncom::ICalibration>(m_calibration.get())));
        ASSERT_NE(m_frame->session(), nullptr);

        // The object picker answers for the user.
        vorn::AddViewHooks hooks;
        hooks.pickObjects = [this](wxWindow*, vorncom::Vyn*, const String& title, vorn::AddViewPick) {
            m_pickerTitles.push_back(title);
            return m_picked;
        };
        vorn::setAddViewHooks(hooks);
    }
    void TearDown() override {
        vorn::setAddViewHooks(vorn::AddViewHooks());
        if (m_frame) {
            // The lock of all tabs is the process's, not the frame's.
            m_frame->documentArea()->setLocked(false);
            m_frame->ecuMediator()->setModified(false);
            m_frame->Destroy();
        }
        runLoopFor(20ms);
        vorn::setAppFolderOverride(1, String());
        m_settings.reset();
    }

    AppActions& actions() { return *m_frame->actions(); }

    vorn::WorkPage* addPage() {
        vorn::MainDocumentPanel* area = m_frame->documentArea();
        if (area->tabCount() == 0) area->addWorkPage(String("Page"));
        return area->currentWorkPage();
    }

    // The views on the page, in the order they were added.
    template <class View>
    std::vector<View*> viewsOnPage(vorn::WorkPage* page) {
        std::vector<vorn::DockComponent*> children;
        page->dockArea().getChildren(children);
        std::vector<View*> views;
        for (vorn::DockComponent* child : children)
            if (auto* window = dynamic_cast<vorn::DockedWindow*>(child)) {
                vorn::RCPtr<vorn::DockedWindowInfo> info = window->activeInfo();
                if (auto* view = info ? dynamic_cast<View*>(info->window()) : nullptr) views.push_back(view);
            }
        return views;
    }

    // A command as a menu or a shortcut runs it: true when it was handled.
    static bool trigger(gw::Action& action) {
        gw::ActionEventArgs args;
        args.action = &action;
        return gw::ActionHandler::instance().invoke(args);
    }

    // A press on the Add tool: its button, or its arrow.
    bool pressAddTool(bool arrow) {
        gw::AuiToolBar* bar = m_frame->toolBar();
        EXPECT_NE(bar, nullptr);
        if (!bar) return false;
        gw::Action& add = actions().addDropdown;
        wxAuiToolBarEvent press(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, add.id());
        press.SetEventObject(bar);
        press.SetItemRect(bar->GetToolRect(add.id()));
        gw::ActionEventArgs args;
        args.action = &add;
        args.toolbarEvent = &press;
        args.flags = arrow ? gw::ActionEventArgs::kDropDownPart : 0;
        return gw::ActionHandler::instance().invoke(args);
    }

    // Opens the Add list and, once it shows, walks down to the entry with
    // that label and chooses it (an empty label: Escape). The list's labels
    // as the popup held them.
    std::vector<std::string> chooseFromAddList(const std::string& label, const char* picture = nullptr) {
        std::vector<std::string> shown;
        wxMenu* open = nullptr;
        auto opened = [&](wxMenuEvent& event) {
            if (!open && event.GetMenu()) {
                open = event.GetMenu();
                for (wxMenuItem* item : open->GetMenuItems())
                    shown.push_back(wxMenuItem::GetLabelText(item->GetItemLabel()).utf8_string());
            }
            event.Skip();
        };
        m_frame->Bind(wxEVT_MENU_OPEN, opened);
        bool done = false;
        int ticks = 0;
        wxTimer driver;
        driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // Give the popup a moment to take the keyboard once it is open.
            if (done || !open || ++ticks < 4) return;
            done = true;
            if (picture) {
                wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
                vorn::testing_support::ScreenPixels screen(m_frame->GetScreenRect());
                if (screen.ok())
                    screen.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/" + picture, wxBITMAP_TYPE_PNG);
            }
            wxUIActionSimulator input;
            const auto at = std::find(shown.begin(), shown.end(), wxStripMenuCodes(label).utf8_string());
            if (label.empty() || at == shown.end()) {
                input.Char(WXK_ESCAPE);
                return;
            }
            for (auto i = shown.begin(); i <= at; ++i) input.Char(WXK_DOWN);
            input.Char(WXK_RETURN);
        });
        driver.Start(100);
        pressAddTool(true);
        driver.Stop();
        m_frame->Unbind(wxEVT_MENU_OPEN, opened);
        EXPECT_TRUE(done) << "the list opened";
        return shown;
    }

    vorn::testing_support::TempFolder m_folder;
    std::unique_ptr<FrameTestSettings> m_settings;
    wxWeakRef<AppMainFrame> m_frame;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition{new vorncom::Vyn()};
    editors_test::RpmAndLoad m_inputs{};
    vorncom::Map* m_fuel = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> m_calibration;
    std::vector<vorncom::MetaObject*> m_picked;
    std::vector<String> m_pickerTitles;
};

TEST_F(AddViewRows, TheCommandsAddToTheCurrentPageAndDeclineWithoutOneOrWhileLocked) {
    m_picked = {m_fuel};
    // No page: nothing is asked and the command stays unhandled.
    ASSERT_EQ(m_frame->documentArea()->tabCount(), 0);
    EXPECT_FALSE(trigger(actions().addMapGrid));
    EXPECT_TRUE(m_pickerTitles.empty());

    vorn::WorkPage* page = addPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(trigger(actions().addMapGrid));
    EXPECT_EQ(m_pickerTitles, (std::vector<String>{String("Pick Map(s)")}));
    const std::vector<MapGridPanel*> grids = viewsOnPage<MapGridPanel>(page);
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids[0]->currentObject(), m_fuel);
    EXPECT_TRUE(trigger(actions().addChannelList));
    EXPECT_EQ(viewsOnPage<ParameterGridPanel>(page).size(), 1u);
    EXPECT_TRUE(trigger(actions().addOptionsFull));
    EXPECT_EQ(viewsOnPage<OptionsFullGridPanel>(page).size(), 1u) << "the full list under its registered name";

    // The layout lock of all tabs: nothing asked, nothing added.
    m_frame->documentArea()->setLocked(true);
    EXPECT_FALSE(trigger(actions().addMapGraph));
    EXPECT_FALSE(trigger(actions().addChannelList));
    EXPECT_EQ(m_pickerTitles.size(), 1u);
    EXPECT_EQ(viewsOnPage<ParameterGridPanel>(page).size(), 1u);
    EXPECT_TRUE(viewsOnPage<MapGraphWin>(page).empty());
}

TEST_F(AddViewRows, OnlyCommandsWhoseViewsExistAreOfferedWithTheirShortcuts) {
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // Views of the program: in the View menu, under their ids.
    for (gw::Action* action : {&actions().addMapGraph, &actions().addMapGrid, &actions().addTableGrid,
                               &actions().addChannelList, &actions().addOptionsFull, &actions().addOptions,
                               &actions().addTacho, &actions().addSigGen, &actions().addPinoutView,
                               &actions().addWizardView}) {
        EXPECT_NE(action->owner(), nullptr) << action->helpId();
        EXPECT_NE(bar->FindItem(action->id()), nullptr) << action->helpId();
    }
    EXPECT_EQ(actions().findAction("actions/addMapGraph"), &actions().addMapGraph);
    EXPECT_EQ(actions().nameOf(actions().addMapGraph), String("layout_add_map_graph_"));

    struct Shortcut {
        gw::Action* action;
        int flags;
        int key;
    };
    for (const Shortcut& s : {Shortcut{&actions().addOptionsFull, wxACCEL_CTRL, 'L'},
                              Shortcut{&actions().addOptions, wxACCEL_CTRL | wxACCEL_SHIFT, 'L'},
                              Shortcut{&actions().addChannelList, wxACCEL_CTRL, 'P'},
                              Shortcut{&actions().resetChannelMinMax, 0, WXK_F7}}) {
        EXPECT_EQ(s.action->accelerator().GetFlags(), s.flags) << s.action->helpId();
        EXPECT_EQ(s.action->accelerator().GetKeyCode(), s.key) << s.action->helpId();
    }
}

TEST_F(AddViewRows, TheAddButtonRepeatsTheCommandLastChosenFromItsList) {
    m_picked = {m_fuel};
    vorn::WorkPage* page = addPage();
    ASSERT_NE(page, nullptr);
    gw::Action& add = actions().addDropdown;
    ASSERT_NE(add.owner(), nullptr);
    EXPECT_TRUE(add.hasDropDown());
    // At first the button adds a map graph, with its label and picture.
    EXPECT_EQ(add.label(), actions().addMapGraph.label());
    EXPECT_TRUE(add.icon().hasSource());
    ASSERT_NE(m_frame->toolBar()->FindTool(add.id()), nullptr) << "on the tool bar";

    // From a menu or a shortcut: nothing.
    trigger(add);
    EXPECT_TRUE(m_pickerTitles.empty());

    pressAddTool(false);
    EXPECT_EQ(viewsOnPage<MapGraphWin>(page).size(), 1u);

    // The list holds the add commands the program has, in their order.
    const std::vector<std::string> shown = chooseFromAddList("Add Map Grid...", "add-dropdown-list.png");
    std::vector<std::string> expected;
    for (gw::Action* action :
         {&actions().addOptionsFull, &actions().addOptions, &actions().addChannelList, &actions().addBarGauge,
          &actions().addNumberGauge, &actions().addScope, &actions().addTacho, &actions().addImage,
          &actions().addNotes, &actions().addTableGraph, &actions().addTableGrid, &actions().addMapGraph,
          &actions().addMapGrid, &actions().addMapSlice, &actions().addMapSiteTarget, &actions().addLogMapController,
          &actions().addLogMapGraph, &actions().addLogMapGrid, &actions().addLogMapSlice,
          &actions().addLogMapSiteTarget, &actions().addLogMapTargetGraph, &actions().addLogMapTargetGrid,
          &actions().addLogMapTargetSlice})
        if (action->owner()) expected.push_back(wxStripMenuCodes(action->label().BeforeFirst('\t')).utf8_string());
    EXPECT_EQ(shown, expected);
    ASSERT_TRUE(runLoopUntil([&] { return viewsOnPage<MapGridPanel>(page).size() == 1; }, 30s)) << "chosen: a grid";
    EXPECT_EQ(add.label(), actions().addMapGrid.label()) << "the button now shows the grid command";

    pressAddTool(false);
    EXPECT_EQ(viewsOnPage<MapGridPanel>(page).size(), 2u);
    EXPECT_EQ(viewsOnPage<MapGraphWin>(page).size(), 1u);

    // Dismissed without a choice: unchanged.
    chooseFromAddList(std::string());
    runLoopFor(100ms);
    EXPECT_EQ(add.label(), actions().addMapGrid.label());

    // A choice that adds nothing (the page is locked) does not become the
    // button's command either.
    m_frame->documentArea()->setLocked(true);
    chooseFromAddList("Add Map Graph...");
    runLoopFor(100ms);
    EXPECT_EQ(add.label(), actions().addMapGrid.label());
    EXPECT_EQ(viewsOnPage<MapGraphWin>(page).size(), 1u);
}

// The audit view is offered under View > Other and adds a view that draws
// its graph and takes nodes.
TEST_F(AddViewRows, TheAuditViewIsOfferedAndAddsAWorkingView) {
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(actions().addAuditView.owner(), nullptr);
    EXPECT_NE(bar->FindItem(actions().addAuditView.id()), nullptr) << "in the View menu";
    vorn::WorkPage* page = addPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(trigger(actions().addAuditView));
    const std::vector<vorn::AuditView*> views = viewsOnPage<vorn::AuditView>(page);
    ASSERT_EQ(views.size(), 1u);
    vorn::AuditView* view = views[0];
    EXPECT_TRUE(view->icon().hasSource());
    view->setContextPoint(wxPoint(40, 30));
    view->addNotes();
    ASSERT_EQ(view->rootGraph().nodes().size(), 1u);
    EXPECT_NE(dynamic_cast<vorn::AuditNodeNotes*>(view->rootGraph().nodes()[0].get()), nullptr);
    EXPECT_TRUE(runLoopUntil([&] { return view->renderCount() > 0; }, 30s)) << "the view draws its graph";
}

// With the wizard view registered, View > Other offers it again, and a
// view made for a wizard of the layout runs it in place.
TEST_F(AddViewRows, TheWizardViewIsOfferedAndRunsTheLayoutsWizard) {
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(actions().addWizardView.owner(), nullptr);
    EXPECT_NE(bar->FindItem(actions().addWizardView.id()), nullptr) << "in the View menu";
    vorn::UserWizardModel& wizards = m_frame->wizardLibrary().wizards();
    auto wizard = std::make_shared<vorn::UserWizard>();
    wizard->title = L"Idle";
    wizard->scriptId = "idle";
    wizards.append(vorn::UserWizardItem{wizard});
    wizards.reset();
    vorn::WorkPage* page = addPage();
    ASSERT_NE(page, nullptr);
    vorn::AppView* made = nullptr;
    vorn::DockedViewPtr docked = vorn::createWizardView(m_frame->session(), page, &made, String("idle"));
    ASSERT_TRUE(docked);
    page->addWindow(docked.get());
    auto* view = dynamic_cast<vorn::WizardView*>(made);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->wizardUi(), nullptr);
    EXPECT_EQ(view->wizardUi()->mode(), vorn::UserWizardMode::View);
    EXPECT_EQ(view->title(), String("Idle"));
    EXPECT_TRUE(view->wizardUi()->finishButton() != nullptr) << "its buttons sit in the view";
    wizards.clear();
}

// The page's own "Add View" menu creates its views for the frame's session.
TEST_F(AddViewRows, ThePagesOwnAddViewMenuAddsForTheFramesSession) {
    m_picked = {m_fuel};
    vorn::WorkPage* page = addPage();
    ASSERT_NE(page, nullptr);
    gw::MenuPopup menu;
    vorn::addAddViewMenuItems(*page, menu);
    wxMenuItem* maps = nullptr;
    for (wxMenuItem* item : menu.GetMenuItems())
        if (item->GetItemLabel() == "&Map") maps = item;
    ASSERT_TRUE(maps && maps->GetSubMenu());
    gw::MenuItem* grid = nullptr;
    for (wxMenuItem* item : maps->GetSubMenu()->GetMenuItems())
        if (item->GetItemLabel() == "Grid...") grid = dynamic_cast<gw::MenuItem*>(item);
    ASSERT_TRUE(grid && grid->callback());
    grid->callback()();
    const std::vector<MapGridPanel*> grids = viewsOnPage<MapGridPanel>(page);
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids[0]->currentObject(), m_fuel);
}

// The page's own menu, as a right-click on its background opens it: each
// entry that adds a view is the add command's, and the command's page names
// the entry as this menu shows it, beside the title and shortcut the View
// menu gives the command.
TEST_F(AddViewRows, ThePagesAddEntriesAreNamedOnTheirCommandsPages) {
    vorn::WorkPage* page = addPage();
    ASSERT_NE(page, nullptr);
    gw::MenuPopup menu;
    page->addPageMenuItems(menu, vorn::MenuStyleOwn, nullptr);
    const std::filesystem::path help = std::filesystem::path(CALVIX_EXECUTABLE).parent_path() / "help";
    std::vector<menu_entry_pages::Entry> entries;
    std::vector<std::string> wrong = menu_entry_pages::faults(menu, help, &entries);
    // The tab bar's menu holds the same entries under "Current Tab".
    gw::MenuPopup tabBar;
    m_frame->documentArea()->fillTabBarContextMenu(tabBar, nullptr);
    std::vector<menu_entry_pages::Entry> tabBarEntries;
    for (const std::string& w : menu_entry_pages::faults(tabBar, help, &tabBarEntries)) wrong.push_back("tab bar: " + w);
    std::set<std::string> tabBarPaths;
    for (const menu_entry_pages::Entry& e : tabBarEntries) tabBarPaths.insert(e.path);
    EXPECT_TRUE(tabBarPaths.count("Current Tab &gt; Add View &gt; Channel List"));
    EXPECT_TRUE(tabBarPaths.count("Current Tab &gt; Add Option Full List"));
    std::map<std::string, std::set<std::string>> paths;
    for (const menu_entry_pages::Entry& e : entries) paths[e.id].insert(e.path);
    const struct {
        const char* id;
        const char* path;
    } expected[] = {{"actions/addChannelList", "Add Channel List"},
                    {"actions/addChannelList", "Add View &gt; Channel List"},
                    {"actions/addOptionsFull", "Add Option Full List"},
                    {"actions/addOptions", "Add Option Selection List"},
                    {"actions/addMapGrid", "Add View &gt; Map &gt; Grid..."},
                    {"actions/addLogMapTargetSlice", "Add View &gt; Log Map (Automapping) &gt; Target Slice..."}};
    for (const auto& e : expected) EXPECT_TRUE(paths[e.id].count(e.path)) << e.id << " at " << e.path;
    EXPECT_GE(entries.size(), 50u);
    std::string named;
    for (const std::string& w : wrong) named += "\n" + w;
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << entries.size()
                               << " entries differ from their pages:" << named;
    // Beside the View menu's shortcut, the page says the entry shows none.
    const std::string channels = menu_entry_pages::pageEntry(help, "actions/addChannelList");
    EXPECT_NE(channels.find("<p><b>Shortcut:</b> Ctrl+P</p>"), std::string::npos) << channels;
    EXPECT_NE(channels.find("context menu:</b> Add Channel List (no shortcut shown there; Ctrl+P works)</p>"),
              std::string::npos)
        << channels;
}

TEST_F(AddViewRows, ResettingTheChannelRangesForgetsWhatTheChannelsSaw) {
    vorncom::Parameter* rpm = m_inputs.rpm;
    ASSERT_NE(rpm, nullptr);
    rpm->observe(vorncom::Var(2500.0));
    rpm->observe(vorncom::Var(4000.0));
    ASSERT_NEAR(rpm->observedRealMax().toDouble(), 4000.0, 1.0);
    trigger(actions().resetChannelMinMax);
    rpm->observe(vorncom::Var(1200.0));
    EXPECT_NEAR(rpm->observedRealMin().toDouble(), 1200.0, 1.0);
    EXPECT_NEAR(rpm->observedRealMax().toDouble(), 1200.0, 1.0) << "the earlier maximum is forgotten";
}

// Several views of a kind selected on a page edit as one: the properties
// panel, following the page once a band drawn with the mouse selects them,
// shows one row for each property they share, and an edit made there
// reaches every selected view and no other.
TEST_F(AddViewRows, SelectedViewsOfAKindShowTheirSharedPropertiesAndAnEditReachesEach) {
    // The panel's editors, as the program's start-up installs them.
    vorn::gui::wx::installPropertyEditorHost();
    vorncom::Table* curve = editors_test::addCurveTable(*m_definition, m_inputs, L"Coolant", 0x1200, {0, 50, 100});
    ASSERT_NE(curve, nullptr);
    vorn::WorkPage* page = addPage();
    ASSERT_NE(page, nullptr);
    m_frame->SetSize(wxSize(1200, 900));
    m_picked = {m_inputs.rpm, m_inputs.load};
    ASSERT_TRUE(trigger(actions().addScope));
    m_picked = {curve};
    gw::MenuPopup menu;
    vorn::addAddViewMenuItems(*page, menu);
    gw::MenuItem* sensorEntry = nullptr;
    for (wxMenuItem* item : menu.GetMenuItems())
        if (item->GetItemLabel() == "Sensor Calibration") sensorEntry = dynamic_cast<gw::MenuItem*>(item);
    ASSERT_TRUE(sensorEntry && sensorEntry->callback());
    sensorEntry->callback()();
    sensorEntry->callback()();
    const std::vector<vorn::ScopePanel*> scopes = viewsOnPage<vorn::ScopePanel>(page);
    const std::vector<vorn::SensorCalibrationView*> sensors = viewsOnPage<vorn::SensorCalibrationView>(page);
    ASSERT_EQ(scopes.size(), 2u);
    ASSERT_EQ(sensors.size(), 2u);

    // The scopes side by side at the top, the sensor views below them.
    const auto place = [&](wxWindow* view, int x, int y, int width, int height) {
        vorn::DockComponent* docked = vorn::hostComponentOfWindow(view);
        ASSERT_NE(docked, nullptr);
        docked->setGeometry(x, y, width, height, 3);
    };
    place(scopes[0], 10, 10, 260, 160);
    place(scopes[1], 290, 10, 260, 160);
    place(sensors[0], 10, 240, 260, 180);
    place(sensors[1], 290, 240, 260, 180);
    page->dockArea().applyGeometry();
    scopes[0]->setAmplitude(1.0);
    scopes[1]->setAmplitude(2.0);
    sensors[0]->interpolateOutput = true;
    sensors[1]->interpolateOutput = true;

    ASSERT_TRUE(trigger(actions().viewProperties));
    vorn::PropertiesPanel* panel = vorn::PropertiesPanel::existing();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return page->IsShownOnScreen() && panel->IsShownOnScreen(); }, 30s));

    // A band pressed on the page's empty ground and dragged with the mouse
    // over the views it should select.
    const auto bandSelect = [&](wxPoint from, wxPoint to, std::vector<wxWindow*> views) {
        wxUIActionSimulator mouse;
        mouse.MouseMove(page->ClientToScreen(from));
        runLoopFor(30ms);
        mouse.MouseDown();
        for (int step = 1; step <= 8; ++step) {
            mouse.MouseMove(page->ClientToScreen(from + (to - from) * step / 8));
            runLoopFor(15ms);
        }
        mouse.MouseUp();
        return runLoopUntil(
            [&] {
                std::vector<wxWindow*> selected;
                for (const vorn::GuardedPtr<vorn::DockComponent>& c : page->dockArea().selection())
                    for (wxWindow* view : views)
                        if (c.get() && c.get() == vorn::hostComponentOfWindow(view)) selected.push_back(view);
                return selected.size() == views.size() && page->dockArea().selection().size() == views.size();
            },
            5s);
    };
    // The panel's row for the property, once the panel stands for the page.
    const auto shownRow = [&](const char* name) -> gw::PropertyFormRow* {
        if (panel->currentProvider() != static_cast<vorn::IPropertyProvider*>(page) || !panel->form()) return nullptr;
        for (const auto& group : panel->form()->groups())
            for (const auto& row : group->rows)
                if (row->property && row->property->name() == String(name)) return row.get();
        return nullptr;
    };

    const auto describePanel = [&] {
        std::string out = panel->currentProvider() == static_cast<vorn::IPropertyProvider*>(page) ? "page:" : "other:";
        for (const auto& group : panel->form()->groups())
            for (const auto& row : group->rows)
                if (row->property) out += " " + row->property->name().ToStdString() + (row->property->isMulti() ? "*" : "");
        return out;
    };
    ASSERT_TRUE(bandSelect(wxPoint(580, 190), wxPoint(5, 5), {scopes[0], scopes[1]}))
        << "the band selects the two scopes";
    gw::PropertyFormRow* amplitude = nullptr;
    ASSERT_TRUE(runLoopUntil(
        [&] { return (amplitude = shownRow("amplitude")) && amplitude->property->isMulti() && amplitude->editor; }, 5s))
        << "the panel shows the page, with one amplitude for both scopes: " << describePanel();
    EXPECT_FALSE(amplitude->property->hasUniformValue()) << "1 and 2 disagree";
    // The editor's text field: the editor itself or a part of it.
    const std::function<wxTextCtrl*(wxWindow*)> textOf = [&](wxWindow* window) -> wxTextCtrl* {
        if (auto* text = dynamic_cast<wxTextCtrl*>(window)) return text;
        for (wxWindow* child : window ? window->GetChildren() : wxWindowList())
            if (wxTextCtrl* text = textOf(child)) return text;
        return nullptr;
    };
    wxTextCtrl* edit = textOf(amplitude->editor.get());
    ASSERT_NE(edit, nullptr) << (amplitude->editor ? amplitude->editor->GetClassInfo()->GetClassName() : L"none");
    EXPECT_TRUE(edit->GetValue().empty()) << "no value shown for views that disagree";
    EXPECT_EQ(shownRow("interpolate_output"), nullptr) << "no sensor view is selected";
    {
        ASSERT_TRUE(vorn::testing_support::focusAndWait(edit));
        wxUIActionSimulator keys;
        keys.Text("3.5");
        keys.Char(WXK_RETURN);
    }
    ASSERT_TRUE(runLoopUntil([&] { return scopes[0]->amplitude() == 3.5 && scopes[1]->amplitude() == 3.5; }, 30s))
        << "the edit reaches both scopes: " << scopes[0]->amplitude() << ", " << scopes[1]->amplitude();
    EXPECT_DOUBLE_EQ(scopes[0]->scope()->amplitude(), 3.5);
    EXPECT_DOUBLE_EQ(scopes[1]->scope()->amplitude(), 3.5);

    // The two sensor views: their own properties, one row each.
    ASSERT_TRUE(bandSelect(wxPoint(5, 440), wxPoint(400, 230), {sensors[0], sensors[1]}))
        << "the band selects the two sensor views: the page is " << page->GetClientSize().x << " x "
        << page->GetClientSize().y;
    gw::PropertyFormRow* interpolate = nullptr;
    ASSERT_TRUE(runLoopUntil(
        [&] { return (interpolate = shownRow("interpolate_output")) && interpolate->property->isMulti(); }, 5s))
        << "the panel shows one interpolation row for both sensor views: " << describePanel();
    EXPECT_EQ(shownRow("amplitude"), nullptr) << "the scopes are no longer selected";
    // Set through the row's property, as its Yes/No drop-down sets it.
    interpolate->property->setValueVariant(vorn::Variant(false));
    EXPECT_TRUE(runLoopUntil([&] { return !sensors[0]->interpolateOutput && !sensors[1]->interpolateOutput; }, 30s))
        << "the click reaches both sensor views: " << sensors[0]->interpolateOutput << ", "
        << sensors[1]->interpolateOutput;
    EXPECT_DOUBLE_EQ(scopes[0]->amplitude(), 3.5) << "views not selected keep theirs";
    m_frame->ecuMediator()->setModified(false);
}

// What of the properties pane's form is cut: a name not shown whole in its
// label, a label or an editor reaching past the form's visible width, a
// value's text wider than its field, a choice narrower than its longest
// item (an editor's parts, the field beside its buttons, too). Each text is
// measured in its own window's font. Empty when every row shows whole.
// A text field's frame is measured on an empty field of its border: the
// toolkit's measure of a field with text counts how far the text is
// scrolled.
int emptyFieldFrame(wxWindow* field) {
    auto* probe = new wxTextCtrl(field->GetParent(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 field->GetWindowStyleFlag() & wxBORDER_MASK);
    const int frame = probe->GetSizeFromTextSize(0).x;
    probe->Destroy();
    return frame;
}

std::string cutValue(wxWindow* field) {
    if (auto* entry = dynamic_cast<wxTextEntry*>(field)) {
        const wxString text = entry->GetValue();
        if (!text.empty() && field->GetSize().x < field->GetTextExtent(text).x + emptyFieldFrame(field))
            return " value \"" + text.utf8_string() + "\"";
    } else if (auto* choice = dynamic_cast<wxChoice*>(field); choice && field->GetSize().x < field->GetBestSize().x) {
        return " choice \"" + choice->GetStringSelection().utf8_string() + "\"";
    }
    return "";
}

std::string cutRows(vorn::PropertiesPanel& panel) {
    gw::PropertyForm* form = panel.form();
    const int visible = form->GetClientSize().x;
    std::string cut;
    for (const auto& group : form->groups())
        for (const auto& row : group->rows) {
            const std::string name = row->property ? row->property->label().utf8_string() : "?";
            if (wxWindow* label = row->label.get()) {
                const int text = label->GetTextExtent(label->GetLabel()).x;
                if (label->GetSize().x < text || label->GetPosition().x < 0 || label->GetRect().GetRight() >= visible)
                    cut += " name of \"" + name + "\"";
            }
            if (wxWindow* editor = row->editor.get()) {
                if (editor->GetRect().GetRight() >= visible) cut += " editor of \"" + name + "\"";
                std::string values = cutValue(editor);
                for (wxWindow* part : editor->GetChildren())
                    if (part->IsShown() && !part->IsTopLevel()) values += cutValue(part);
                if (!values.empty()) cut += " of \"" + name + "\":" + values;
            }
        }
    return cut;
}

// The longest name of the rows shown, in its label's font.
std::pair<std::string, int> longestName(vorn::PropertiesPanel& panel) {
    std::pair<std::string, int> longest{"", 0};
    for (const auto& group : panel.form()->groups())
        for (const auto& row : group->rows)
            if (wxWindow* label = row->label.get())
                if (const int text = label->GetTextExtent(label->GetLabel()).x; text > longest.second)
                    longest = {label->GetLabel().utf8_string(), text};
    return longest;
}

// The side-by-side split nearest above the pane, and whether the pane is
// its first side.
std::pair<vorn::DockSplitter*, bool> columnsOf(vorn::DockComponent* component) {
    for (vorn::DockComponent* child = component, *p = component ? component->parent() : nullptr; p;
         child = p, p = p->parent())
        if (auto* split = dynamic_cast<vorn::DockSplitter*>(p); split && split->orientation() == vorn::DockSplitter::Columns)
            return {split, split->firstChild() == child};
    return {nullptr, false};
}

// The properties pane opened in each of the ways a user opens it, over a
// page with a tacho, a bar gauge and a scope: the pane's first width with
// the tacho's properties shows every name and value whole, the tacho's
// longest name included; the bar gauge and the scope shown afterwards widen
// it as far as they need, and it never narrows by itself. A width the user
// then gives it by dragging the sash is kept when another view is shown.
class PropertiesPaneWidth : public AddViewRows {
protected:
    void opensWideEnough(const std::function<void(vorn::TachoView&)>& open) {
        // The pane's editors, as the program's start-up installs them.
        vorn::gui::wx::installPropertyEditorHost();
        vorn::WorkPage* page = addPage();
        ASSERT_NE(page, nullptr);
        m_frame->SetSize(wxSize(1200, 900));
        m_picked = {m_inputs.rpm};
        ASSERT_TRUE(trigger(actions().addTacho));
        ASSERT_TRUE(trigger(actions().addBarGauge));
        ASSERT_TRUE(trigger(actions().addScope));
        const std::vector<vorn::TachoView*> tachos = viewsOnPage<vorn::TachoView>(page);
        const std::vector<vorn::BarView*> bars = viewsOnPage<vorn::BarView>(page);
        const std::vector<vorn::ScopePanel*> scopes = viewsOnPage<vorn::ScopePanel>(page);
        ASSERT_EQ(tachos.size(), 1u);
        ASSERT_EQ(bars.size(), 1u);
        ASSERT_EQ(scopes.size(), 1u);
        ASSERT_TRUE(runLoopUntil([&] { return tachos[0]->IsShownOnScreen(); }, 30s));
        ASSERT_EQ(vorn::PropertiesPanel::existing(), nullptr) << "an earlier test left the pane";

        open(*tachos[0]);
        vorn::PropertiesPanel* panel = vorn::PropertiesPanel::existing();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(runLoopUntil(
            [&] {
                return panel->IsShownOnScreen() &&
                       panel->currentProvider() == static_cast<vorn::IPropertyProvider*>(tachos[0]);
            },
            5s));
        const int first = panel->GetSize().x;
        const auto [name, extent] = longestName(*panel);
        ASSERT_GT(extent, 0);
        EXPECT_EQ(cutRows(*panel), "") << "at " << first << " pixels, the longest name \"" << name << "\" " << extent
                                       << " pixels";
        // The name column holds the longest name: every editor starts right of it.
        for (const auto& group : panel->form()->groups())
            for (const auto& row : group->rows)
                if (row->label && row->editor) {
                    EXPECT_GE(row->editor->GetPosition().x, extent) << row->property->label().utf8_string();
                }

        int widest = first;
        for (vorn::AppView* view : std::vector<vorn::AppView*>{bars[0], scopes[0]}) {
            vorn::showPropertiesPanelFor(*view);
            ASSERT_EQ(panel->currentProvider(), static_cast<vorn::IPropertyProvider*>(view));
            EXPECT_EQ(cutRows(*panel), "") << view->title().utf8_string() << " at " << panel->GetSize().x << " pixels";
            EXPECT_GE(panel->GetSize().x, widest) << "the pane never narrows by itself";
            widest = std::max(widest, panel->GetSize().x);
        }

        // The user narrows the pane by its sash: showing the tacho again,
        // which needed more, keeps the user's width.
        const auto [split, paneFirst] = columnsOf(m_frame->dockArea()->findComponentOfWindow(panel));
        ASSERT_NE(split, nullptr);
        vorn::DockSash* sash = split->sash();
        ASSERT_NE(sash, nullptr);
        const int narrower = panel->form()->GetMinSize().x + (widest - panel->form()->GetMinSize().x) / 2;
        ASSERT_LT(narrower, widest) << "the pane's least width leaves no room to narrow it";
        wxUIActionSimulator input;
        const wxPoint start = sash->GetScreenRect().GetPosition() + wxPoint(sash->GetSize().x / 2, sash->GetSize().y / 2);
        const int dx = paneFirst ? narrower - widest : widest - narrower;
        input.MouseMove(start);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == start; }));
        input.MouseDown();
        for (int step = 1; step <= 4; ++step) {
            const wxPoint at(start.x + dx * step / 4, start.y);
            input.MouseMove(at);
            ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at && sash->hint(); }));
        }
        input.MouseUp();
        ASSERT_TRUE(runLoopUntil([&] { return !sash->hint() && panel->GetSize().x < widest; }))
            << panel->GetSize().x << " after the drag";
        const int byHand = panel->GetSize().x;
        vorn::showPropertiesPanelFor(*tachos[0]);
        ASSERT_EQ(panel->currentProvider(), static_cast<vorn::IPropertyProvider*>(tachos[0]));
        EXPECT_EQ(panel->GetSize().x, byHand) << "the user's width is kept";
    }
};

TEST_F(PropertiesPaneWidth, FromTheViewsOwnPropertiesCommand) {
    opensWideEnough([](vorn::TachoView& tacho) { vorn::showPropertiesPanelFor(tacho); });
}

TEST_F(PropertiesPaneWidth, FromViewPropertiesThenTheViewsCommand) {
    opensWideEnough([this](vorn::TachoView& tacho) {
        ASSERT_TRUE(trigger(actions().viewProperties));
        ASSERT_NE(vorn::PropertiesPanel::existing(), nullptr);
        vorn::showPropertiesPanelFor(tacho);
    });
}

// The default workspace's place: below the view explorer, in its column.
// A click into the tacho shows its properties without moving the page under
// the pointer (the pane keeps its width); its Properties command fits it.
TEST_F(PropertiesPaneWidth, BelowTheViewExplorerFollowingAClickIntoTheView) {
    opensWideEnough([this](vorn::TachoView& tacho) {
        ASSERT_TRUE(trigger(actions().viewSelector));
        ASSERT_TRUE(trigger(actions().viewProperties));
        ASSERT_NE(vorn::PropertiesPanel::existing(), nullptr);
        vorn::DockComponent* column = m_frame->dockArea()->findComponentOfWindow(vorn::PropertiesPanel::existing());
        ASSERT_TRUE(column && column->parent() &&
                    column->parent() == m_frame->dockArea()->findComponentOfWindow(vorn::ViewsPanel::instance())->parent())
            << "the pane shares the explorer's column";
        wxUIActionSimulator mouse;
        const wxPoint centre = tacho.GetScreenRect().GetPosition() + wxPoint(tacho.GetSize().x / 2, tacho.GetSize().y / 2);
        mouse.MouseMove(centre);
        runLoopUntil([&] { return wxGetMousePosition() == centre; }, 5s);
        vorn::PropertiesPanel* panel = vorn::PropertiesPanel::existing();
        const int before = panel->GetSize().x;
        mouse.MouseClick();
        ASSERT_TRUE(runLoopUntil(
            [&] { return panel->currentProvider() == static_cast<vorn::IPropertyProvider*>(&tacho); }, 5s))
            << "the pane follows the click";
        EXPECT_EQ(panel->GetSize().x, before) << "a click into a view does not move the page";
        vorn::showPropertiesPanelFor(tacho);
    });
}

}  // namespace
