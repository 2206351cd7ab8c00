// The command table of the main frame: each command bound to the help
// record of its id (label, default shortcut, tip and status text), found by
// its full help id, named for the shortcut files, and run by its handler; a
// checkable command is toggled before its handler sees the new state.

#include "app/automation/controllers/gui/LinkedControllersDialog.h"
#include "app/automation/controllers/gui/LiveTrimControl.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/WizardLibrary.h"
#include "app/settings/wizards/gui/UserWizardManagerDialog.h"
#include "framework/gui/controls/Menu.h"
#include "app/core/AppMainFrame.h"
#include "app/core/FullScreenOptions.h"
#include "app/core/StartUpHooks.h"
#include "app/mediator/EcuMediator.h"
#include "app/views/instruments/ViewCatalogues.h"
#include "app/testsupport/frame/FrameTestSettings.h"

#include "framework/core/Settings.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>

namespace {

using vorn::String;
using vorn::testing_support::runLoopFor;

class AppActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frameSettings.emplace(m_folder);
        m_frame = new AppMainFrame(App::mainFrameContext());
    }
    void TearDown() override {
        if (m_frame) m_frame->Destroy();
        runLoopFor(std::chrono::milliseconds(20));
        m_frameSettings.reset();
    }
    AppActions& actions() { return *m_frame->actions(); }

    vorn::testing_support::TempFolder m_folder;
    std::optional<FrameTestSettings> m_frameSettings;
    wxWeakRef<AppMainFrame> m_frame;
};

TEST_F(AppActionsTest, EachCommandTakesItsTextsAndShortcutFromItsHelpRecord) {
    struct Case {
        const char* helpId;
        const char* name;
        const char* label;
        int modifiers;
        int key;
    };
    const Case cases[] = {
        {"actions/connect", "ecu_connect_", "&Connect", wxACCEL_SHIFT, WXK_F7},
        {"actions/disconnect", "ecu_disconnect_", "&Disconnect", 0, 0},
        {"actions/undo", "edit_undo_", "&Undo", wxACCEL_CTRL, 'Z'},
        {"actions/redo", "edit_redo_", "&Redo", wxACCEL_CTRL, 'Y'},
        {"actions/fullscreen", "layout_fullscreen_", "Toggle full screen mode", 0, WXK_F11},
        {"actions/exit", "file_exit_", "E&xit", 0, 0},
        {"actions/safetyWarning", "actions/safetyWarning", "Safety &Warning...", 0, 0},
        {"actions/linkedControllers", "configure_linked_controllers_", "&Linked Controllers...", 0, 0},
        {"actions/liveTrimContol", "live_trim_control_", "&Live Trim Control", wxACCEL_CTRL, 'T'},
        {"actions/wizardsManage", "wizards_manage_", "&Manage Wizards...", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helpId);
        vorn::gui::wx::Action* action = actions().findAction(c.helpId);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->helpId(), c.helpId);
        EXPECT_EQ(String(action->label()).BeforeFirst('\t'), String(c.label));
        EXPECT_EQ(actions().nameOf(*action), String(c.name));
        const vorn::HelpIdData& record = vorn::HelpIds::instance().get(c.helpId);
        EXPECT_EQ(action->tip(), record.tip);
        EXPECT_EQ(action->statusText(), record.status);
        EXPECT_EQ(action->accelerator().GetKeyCode(), c.key);
        if (c.key) {
            EXPECT_EQ(action->accelerator().GetFlags(), c.modifiers);
        }
        EXPECT_EQ(action->defaultAccelerator().GetKeyCode(), c.key) << "the default is the record's shortcut";
        EXPECT_EQ(action->accelerator().GetCommand(), action->id());
    }
    // Every bound command is found under its id, and only those.
    std::set<const vorn::gui::wx::Action*> distinct;
    for (const Case& c : cases) distinct.insert(actions().findAction(c.helpId));
    EXPECT_EQ(distinct.size(), std::size(cases));
    EXPECT_EQ(actions().findAction("actions/noSuchCommand"), nullptr);
    EXPECT_EQ(actions().findAction("connect"), nullptr) << "the full help id is the key";
    EXPECT_EQ(appActions(), m_frame->actions());
}

TEST_F(AppActionsTest, LinkedControllersOpensOneWindowOverTheFrame) {
    ASSERT_EQ(vorn::openLinkedControllersDialog(), nullptr);
    EXPECT_TRUE(actions().linkedControllers.icon().hasSource());
    vorn::gui::wx::ActionEventArgs event;
    actions().linkedControllers.trigger(event);
    vorn::LinkedControllersDialog* window = vorn::openLinkedControllersDialog();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParent(), m_frame.get());
    EXPECT_EQ(window->GetTitle(), "Linked Controllers");
    EXPECT_TRUE(window->IsShown());
    // The open window comes back rather than a second one.
    actions().linkedControllers.trigger(event);
    EXPECT_EQ(vorn::openLinkedControllersDialog(), window);
    window->Close();
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([] { return !vorn::openLinkedControllersDialog(); }));
}

TEST_F(AppActionsTest, ManageWizardsOpensOneManagerAndItsChangesReachTheWizardsMenu) {
    WizardLibrary& library = m_frame->wizardLibrary();
    ASSERT_EQ(library.manager(), nullptr);
    ASSERT_NE(m_frame->wizardsMenu(), nullptr);
    ASSERT_GE(m_frame->wizardsMenu()->GetMenuItemCount(), 1u);
    EXPECT_EQ(m_frame->wizardsMenu()->FindItemByPosition(0)->GetId(), actions().wizardsManage.id())
        << "the menu starts with the command";
    vorn::gui::wx::ActionEventArgs event;
    actions().wizardsManage.trigger(event);
    vorn::UserWizardManagerDialog* manager = library.manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetParent(), m_frame.get());
    EXPECT_EQ(manager->GetTitle(), "Wizard Manager");
    EXPECT_TRUE(manager->IsShown());
    actions().wizardsManage.trigger(event);
    EXPECT_EQ(library.manager(), manager) << "the open one comes forward";

    auto wizard = std::make_shared<vorn::UserWizard>();
    wizard->title = L"Spark Setup";
    wizard->scriptId = "spark_setup";
    manager->addWizard(wizard);
    EXPECT_EQ(library.wizards().findWizard("spark_setup"), wizard);
    auto menuHas = [this](const wxString& label) {
        for (wxMenuItem* item : m_frame->wizardsMenu()->GetMenuItems())
            if (item->GetItemLabelText() == label) return true;
        return false;
    };
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return menuHas("Spark Setup"); }))
        << "the menu follows the tree";
    manager->Close();
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return !library.manager(); }));
    library.wizards().clear();
}

TEST_F(AppActionsTest, LiveTrimControlOpensANewWindowOverTheFrameEachTime) {
    ASSERT_EQ(vorn::openLiveTrimControl(), nullptr);
    EXPECT_TRUE(actions().liveTrimContol.icon().hasSource());
    vorn::gui::wx::ActionEventArgs event;
    actions().liveTrimContol.trigger(event);
    wxWeakRef<vorn::LiveTrimControlFrame> first = vorn::openLiveTrimControl();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetParent(), m_frame.get());
    EXPECT_EQ(first->GetTitle(), "Live Trim Control");
    EXPECT_EQ(first->session(), m_frame->session());
    actions().liveTrimContol.trigger(event);
    vorn::LiveTrimControlFrame* second = vorn::openLiveTrimControl();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.get());
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return !first; })) << "the old window closes";
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(second));
}

TEST_F(AppActionsTest, FullScreenOptionsAreCheckableAndToggledBeforeTheirHandler) {
    struct Case {
        vorn::gui::wx::Action* action;
        uint32_t bit;
    };
    const Case cases[] = {{&actions().fullscreenStatusBar, full_screen::StatusBar},
                          {&actions().fullscreenMenuBar, full_screen::MenuBar},
                          {&actions().fullscreenToolBar, full_screen::ToolBar},
                          {&actions().fullscreenDockedWindows, full_screen::DockedWindows}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        EXPECT_TRUE(c.action->isCheckable());
        EXPECT_FALSE(c.action->icon().hasSource()) << "a check mark while checked, nothing otherwise";
        EXPECT_TRUE(c.action->checkedIcon().hasSource());
        const bool before = (m_frame->fullScreenOptions() & c.bit) != 0;
        EXPECT_EQ(c.action->isChecked(), before) << "the frame's options shown";
        vorn::gui::wx::ActionEventArgs event;
        c.action->trigger(event);
        EXPECT_EQ(c.action->isChecked(), !before);
        EXPECT_EQ((m_frame->fullScreenOptions() & c.bit) != 0, !before) << "the handler got the new state";
        c.action->trigger(event);
        EXPECT_EQ((m_frame->fullScreenOptions() & c.bit) != 0, before);
    }
}

TEST_F(AppActionsTest, DisconnectWithoutAConnectionDoesNothingAndExitClosesTheFrame) {
    // Disconnect runs the frame's handler: nothing is connected, so nothing
    // happens, and the command is disabled until a connection exists.
    EXPECT_FALSE(actions().disconnect.isEnabled());
    vorn::gui::wx::ActionEventArgs event;
    actions().disconnect.trigger(event);
    EXPECT_FALSE(m_frame->ecuMediator()->isClosing());
    // Exit closes the frame through its close path.
    actions().exit.trigger(event);
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return !m_frame; }, std::chrono::seconds(5)));
}

// InvokeAction of a script: a given toggle sets a checkable command and
// raises it only on a change; without one the command runs as a click would
// and flips; an unknown id does nothing.
TEST_F(AppActionsTest, AScriptsInvokeSetsOrFlipsACheckableCommandAndIgnoresAnUnknownOne) {
    vorn::gui::wx::Action* freeze = actions().findAction("actions/fullscreenStatusBar");
    ASSERT_NE(freeze, nullptr);
    ASSERT_TRUE(freeze->isCheckable());
    std::vector<bool> raised;
    vorn::SignalConnection watch = freeze->triggered.connect([&](bool checked, vorn::gui::wx::ActionEventArgs&) {
        raised.push_back(checked);
    });
    freeze->setChecked(false);
    raised.clear();
    actions().invokeFromScript(String("actions/fullscreenStatusBar"), true, true);
    EXPECT_TRUE(freeze->isChecked());
    actions().invokeFromScript(String("actions/fullscreenStatusBar"), true, true);  // no change: not raised
    actions().invokeFromScript(String("actions/fullscreenStatusBar"), false, false);  // no toggle: flips
    EXPECT_FALSE(freeze->isChecked());
    EXPECT_EQ(raised, (std::vector<bool>{true, false}));
    actions().invokeFromScript(String("actions/noSuchCommand"), false, false);  // nothing happens
    freeze->setChecked(false);
}

}  // namespace

// The views' action properties read the frame's commands while the frame
// lives: the label with its shortcut, the tooltip, every id in key order.
TEST_F(AppActionsTest, TheViewsActionPropertiesReadTheFramesCommands) {
    ASSERT_NE(actionCatalogue(), nullptr);
    EXPECT_EQ(actionLabel("actions/connect"), String("Connect (Shift+F7)"));
    EXPECT_EQ(actionToolTip("actions/connect").BeforeFirst(L'\n', nullptr), String("Connect"));
    EXPECT_TRUE(actionToolTip("actions/connect").StartsWith(String("Connect\nShift+F7\n\n")))
        << actionToolTip("actions/connect");
    EXPECT_EQ(actionLabel("actions/no-such-command"), String());
    const std::vector<std::string> ids = actionCatalogue()->actionIds();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_NE(std::find(ids.begin(), ids.end(), "actions/connect"), ids.end());
    EXPECT_EQ(ids.size(), actions().boundCount());

    // A button's action runs the frame's command as a click would.
    vorn::gui::wx::Action* bar = actions().findAction("actions/fullscreenStatusBar");
    ASSERT_NE(bar, nullptr);
    const bool wasChecked = bar->isChecked();
    EXPECT_TRUE(runCatalogueAction("actions/fullscreenStatusBar"));
    EXPECT_NE(bar->isChecked(), wasChecked) << "the command ran";
    EXPECT_TRUE(runCatalogueAction("actions/fullscreenStatusBar"));
    EXPECT_EQ(bar->isChecked(), wasChecked);
    EXPECT_FALSE(runCatalogueAction("actions/no-such-command"));
    EXPECT_FALSE(runCatalogueAction("wizard/no-such-wizard")) << "no wizard catalogue";
    m_frame->Destroy();
    runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(actionCatalogue(), nullptr) << "the table goes with its frame";
    EXPECT_EQ(actionLabel("actions/connect"), String());
    EXPECT_FALSE(runCatalogueAction("actions/connect")) << "nothing runs once the frame is gone";
}
