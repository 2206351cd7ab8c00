// The main frame's commands that add a view to the current work page and
// the tool bar's Add drop-down, on a real frame: the views land on the
// current page, nothing happens without a page or while the layout is
// locked, and the drop-down's button repeats the command last chosen from
// its list. Also the reset of the channels' observed ranges.

#include "app/automation/audit/gui/AuditNodes.h"
#include "app/automation/audit/gui/AuditView.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/WizardLibrary.h"
#include "app/editors/graphs/MapGraphWin.h"
#include "app/editors/tables/GridViews.h"
#include "app/editors/tables/OptionGridPanels.h"
#include "app/editors/tables/ParameterGridPanel.h"
#include "app/editors/testsupport/EditorTestWorld.h"
#include "app/mediator/EcuMediator.h"
#include "app/mediator/Session.h"
#include "app/settings/wizards/UserWizardModel.h"
#include "app/settings/wizards/gui/UserWizardUI.h"
#include "app/settings/wizards/gui/WizardView.h"
#include "app/workspace/docking/DockedWindow.h"
#include "app/workspace/views/AddViewCommands.h"
#include "app/workspace/views/MainDocumentPanel.h"
#include "app/workspace/views/ViewCreation.h"
#include "app/workspace/views/WorkPage.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/core/AppFolders.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "app/testsupport/frame/FrameTestSettings.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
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
        vorn::setAppFolderOverride(1, String(m_folder.file("appdata").c_str()));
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
                               &actions().addTacho, &actions().addSigGen}) {
        EXPECT_NE(action->owner(), nullptr) << action->helpId();
        EXPECT_NE(bar->FindItem(action->id()), nullptr) << action->helpId();
    }
    EXPECT_EQ(actions().findAction("actions/addMapGraph"), &actions().addMapGraph);
    EXPECT_EQ(actions().nameOf(actions().addMapGraph), String("layout_add_map_graph_"));
    EXPECT_EQ(actions().nameOf(actions().addPinoutView), String()) << "not in the table without its view";
    // A view the program does not have yet gives no entry that adds nothing.
    for (gw::Action* action : {&actions().addPinoutView})
        EXPECT_EQ(bar->FindItem(action->id()), nullptr) << action->helpId();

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
    ASSERT_TRUE(runLoopUntil([&] { return viewsOnPage<MapGridPanel>(page).size() == 1; }, 5s)) << "chosen: a grid";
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
    EXPECT_TRUE(runLoopUntil([&] { return view->renderCount() > 0; }, 5s)) << "the view draws its graph";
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

}  // namespace
