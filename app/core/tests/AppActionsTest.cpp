// The command table of the main frame: each command bound to the help
// record of its id (label, default shortcut, tip and status text), found by
// its full help id, named for the shortcut files, and run by its handler; a
// checkable command is toggled before its handler sees the new state.

#include "app/base/core/ClassRegistries.h"
#include "app/base/core/HelpPages.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/settings/AppSettings.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/FullScreenOptions.h"
#include "app/core/StartUpHooks.h"
#include "app/core/WizardLibrary.h"
#include "app/gui/browser/CalAspectOpenDialog.h"
#include "app/gui/controllers/LinkedControllersDialog.h"
#include "app/gui/controllers/LiveTrimControl.h"
#include "app/gui/instruments/ViewCatalogues.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/wizards/ActionConfigDialog.h"
#include "app/gui/wizards/UserWizardManagerDialog.h"
#include "app/gui/wizards/model/ActionGroupModel.h"
#include "app/gui/workspace/AddViewCommands.h"
#include "app/gui/workspace/UiDescription.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "framework/core/FsPath.h"
#include "framework/core/HookSlots.h"
#include "framework/gui/controls/Menu.h"

#include "framework/core/Logger.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <sstream>
#include <functional>
#include <optional>
#include <set>

namespace {

using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Fixture that builds a real main frame over settings of its own and reaches the command table
// through it. The tests change live state such as open windows, checked options and the wizard
// tree, so they work on a frame built anew for each test.
class AppActionsTest : public ::testing::Test {
protected:
    // The settings come up before the frame, because the frame's construction may already read
    // them. TearDown undoes the two in the opposite order.
    void SetUp() override {
        m_frameSettings.emplace(m_folder);
        m_frame = new AppMainFrame(App::mainFrameContext());
    }
    // The frame may already be gone here: the exit test closes it and the catalogue test destroys
    // it. The weak reference is null by then, so the frame is not destroyed a second time.
    void TearDown() override {
        if (m_frame) m_frame->Destroy();
        // Destroy on a top-level window only queues the deletion, which happens when the event
        // loop gets to it. The short run lets the frame really go before the settings it worked
        // with are reset.
        runLoopFor(std::chrono::milliseconds(20));
        m_frameSettings.reset();
    }
    // Dereferences the weak reference without a check, so a test may call this only while its
    // frame lives. The exit test and the catalogue test make no call to it after their frame has
    // gone.
    AppActions& actions() { return *m_frame->actions(); }

    // Declared before the settings built on it, so it is destroyed after them: members go in
    // reverse order of declaration.
    vorn::testing_support::TempFolder m_folder;
    std::optional<FrameTestSettings> m_frameSettings;
    // wxWidgets clears a wxWeakRef when the window it points to is destroyed. The tests use that
    // as their signal that the frame is gone, where a plain pointer would dangle.
    wxWeakRef<AppMainFrame> m_frame;
};

// Checks eleven commands against literal values and against the help record at once. Label, name
// and key are spelled out in the table, while tip and status text are compared with the record of
// the same id, so a reworded tip needs no change here.
TEST_F(AppActionsTest, EachCommandTakesItsTextsAndShortcutFromItsHelpRecord) {
    // The label is the part before any tab, with its mnemonic ampersand. A key of 0 means no
    // shortcut, and the modifiers are then not compared. The name equals the help id where the
    // command has no separate one, as for the safety warning.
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
        {"actions/darkMode", "configure_dark_mode_", "Toggle Dark Theme", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helpId);
        vorn::gui::wx::Action* action = actions().findAction(c.helpId);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->helpId(), c.helpId);
        // A menu label may carry its shortcut after a tab, as in "&Save\tCtrl+Shift+W". Cutting at
        // the tab compares the text alone, and a label without a tab is compared whole.
        EXPECT_EQ(String(action->label()).BeforeFirst('\t'), String(c.label));
        EXPECT_EQ(actions().nameOf(*action), String(c.name));
        const vorn::HelpIdData& record = vorn::HelpIds::instance().get(c.helpId);
        EXPECT_EQ(action->tip(), record.tip);
        EXPECT_EQ(action->statusText(), record.status);
        EXPECT_EQ(action->accelerator().GetKeyCode(), c.key);
        // Without a key the flags mean nothing, so they are compared only for commands that have
        // one: for connect, wxACCEL_SHIFT with WXK_F7.
        if (c.key) {
            EXPECT_EQ(action->accelerator().GetFlags(), c.modifiers);
        }
        EXPECT_EQ(action->defaultAccelerator().GetKeyCode(), c.key) << "the default is the record's shortcut";
        EXPECT_EQ(action->accelerator().GetCommand(), action->id());
    }
    // Every bound command is found under its id, and only those.
    std::set<const vorn::gui::wx::Action*> distinct;
    // The pointers go into a set, so two ids leading to one command would shrink it. Eleven cases
    // must leave eleven entries; a null cannot hide among them, since the loop above asserted each
    // pointer.
    for (const Case& c : cases) distinct.insert(actions().findAction(c.helpId));
    EXPECT_EQ(distinct.size(), std::size(cases));
    EXPECT_EQ(actions().findAction("actions/noSuchCommand"), nullptr);
    EXPECT_EQ(actions().findAction("connect"), nullptr) << "the full help id is the key";
    EXPECT_EQ(appActions(), m_frame->actions());
}

// Runs the command twice and compares the window pointers. The lookup function returns null while
// no window is open, so it serves both to find the window and to see that it has closed.
TEST_F(AppActionsTest, LinkedControllersOpensOneWindowOverTheFrame) {
    // Establishes that no window is left from elsewhere. Otherwise the pointer found after the
    // trigger would not prove that the command opened it.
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
    // Closing does not delete the window on the spot, so the test waits in the event loop until
    // the lookup returns null. That also has the dialog gone before TearDown destroys its parent.
    window->Close();
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([] { return !vorn::openLinkedControllersDialog(); }));
}

// Follows one wizard along its whole path: added through the manager dialog, found in the
// library's tree by its script id, then shown as an item of the frame's Wizards menu.
TEST_F(AppActionsTest, ManageWizardsOpensOneManagerAndItsChangesReachTheWizardsMenu) {
    WizardLibrary& library = m_frame->wizardLibrary();
    ASSERT_EQ(library.manager(), nullptr);
    ASSERT_NE(m_frame->wizardsMenu(), nullptr);
    ASSERT_GE(m_frame->wizardsMenu()->GetMenuItemCount(), 1u);
    // Compares ids rather than labels, so the check holds whatever text the item shows. The
    // assertion above makes sure that position 0 exists.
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

    // The title and the script id are separate keys: the tree is searched by "spark_setup" and the
    // menu by "Spark Setup". The tree must hand back this very object, not an equal one.
    auto wizard = std::make_shared<vorn::UserWizard>();
    wizard->title = L"Spark Setup";
    wizard->scriptId = "spark_setup";
    manager->addWizard(wizard);
    EXPECT_EQ(library.wizards().findWizard("spark_setup"), wizard);
    // Looks only at the menu's direct items, not into submenus. GetItemLabelText drops mnemonics
    // and shortcut, so the plain title can be compared.
    auto menuHas = [this](const wxString& label) {
        for (wxMenuItem* item : m_frame->wizardsMenu()->GetMenuItems())
            if (item->GetItemLabelText() == label) return true;
        return false;
    };
    // Polled while the event loop runs, so the menu may be refilled by a later event and need not
    // be up to date when addWizard returns.
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return menuHas("Spark Setup"); }))
        << "the menu follows the tree";
    manager->Close();
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return !library.manager(); }));
    // Empties the tree once the manager is gone, so the wizard made here is not left in the
    // library when the frame is torn down.
    library.wizards().clear();
}

// Differs from the linked controllers: a second trigger replaces the window instead of bringing it
// back. The session comparison shows that the window works on the frame's own session.
TEST_F(AppActionsTest, LiveTrimControlOpensANewWindowOverTheFrameEachTime) {
    ASSERT_EQ(vorn::openLiveTrimControl(), nullptr);
    EXPECT_TRUE(actions().liveTrimContol.icon().hasSource());
    vorn::gui::wx::ActionEventArgs event;
    actions().liveTrimContol.trigger(event);
    // Held weakly because the next trigger closes this window. The reference turning null is what
    // the wait further down looks for, and a plain pointer could not show it.
    wxWeakRef<vorn::LiveTrimControlFrame> first = vorn::openLiveTrimControl();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetParent(), m_frame.get());
    EXPECT_EQ(first->GetTitle(), "Live Trim Control");
    EXPECT_EQ(first->session(), m_frame->session());
    actions().liveTrimContol.trigger(event);
    vorn::LiveTrimControlFrame* second = vorn::openLiveTrimControl();
    ASSERT_NE(second, nullptr);
    // The old window's deletion may still be pending here, so two frames can exist for a moment.
    // The lookup must already name the new one.
    EXPECT_NE(second, first.get());
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return !first; })) << "the old window closes";
    // Destroys the second window and waits for it to go, so that TearDown starts with no trim
    // window open over the frame.
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(second));
}

// Covers the four full screen options, each tied to one bit of the frame's option mask. The check
// mark and the bit are compared separately, because the command holds the first and the frame the
// second, and the two must stay in step.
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
        // The starting state is read instead of assumed, so the test holds for either value. With
        // the bit set beforehand, the first trigger must leave the command unchecked and the bit
        // clear, and the second must set it again.
        const bool before = (m_frame->fullScreenOptions() & c.bit) != 0;
        EXPECT_EQ(c.action->isChecked(), before) << "the frame's options shown";
        vorn::gui::wx::ActionEventArgs event;
        c.action->trigger(event);
        EXPECT_EQ(c.action->isChecked(), !before);
        EXPECT_EQ((m_frame->fullScreenOptions() & c.bit) != 0, !before) << "the handler got the new state";
        // The second trigger is both a test of the way back and the clean-up: each option ends as
        // it began, so the next case starts from the frame's original mask.
        c.action->trigger(event);
        EXPECT_EQ((m_frame->fullScreenOptions() & c.bit) != 0, before);
    }
}

// Both commands run through trigger, the same path a menu click takes in these tests. Exit comes
// last because it takes the frame away, and with it the command table that actions() returns.
TEST_F(AppActionsTest, DisconnectWithoutAConnectionDoesNothingAndExitClosesTheFrame) {
    // Disconnect runs the frame's handler: nothing is connected, so nothing
    // happens, and the command is disabled until a connection exists.
    EXPECT_FALSE(actions().disconnect.isEnabled());
    vorn::gui::wx::ActionEventArgs event;
    actions().disconnect.trigger(event);
    EXPECT_FALSE(m_frame->ecuMediator()->isClosing());
    // Exit closes the frame through its close path.
    actions().exit.trigger(event);
    // A null weak reference is the proof that the frame was really destroyed and not merely
    // hidden. Closing a whole frame can take a while, hence the explicit limit of 30 seconds.
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return !m_frame; }, std::chrono::seconds(30)));
}

// InvokeAction of a script: a given toggle sets a checkable command and
// raises it only on a change; without one the command runs as a click would
// and flips; an unknown id does nothing.
// The dark theme's command is there to be invoked, with its picture, and
// changes nothing: no window opens, the theme stays; no menu offers it.
TEST_F(AppActionsTest, TheDarkThemeCommandIsBoundChangesNothingAndNoMenuOffersIt) {
    // Found by its help id instead of through a member of the table, since the point is that a
    // caller who knows just the id can reach it.
    vorn::gui::wx::Action* dark = actions().findAction("actions/darkMode");
    ASSERT_NE(dark, nullptr);
    EXPECT_TRUE(dark->icon().hasSource());
    EXPECT_FALSE(dark->isCheckable());
    const bool themeBefore = vorn::gui::wx::App::hasColourTheme();
    // wxTopLevelWindows is the list wxWidgets keeps of all top-level windows. An equal size before
    // and after shows that running the command left no extra dialog or frame behind.
    const std::size_t windowsBefore = wxTopLevelWindows.size();
    int raised = 0;
    // Counts how often the command is raised. Without this, unchanged theme and windows would also
    // be the result of a command that never ran. The expected 2 is one for trigger and one for the
    // script's call.
    vorn::SignalConnection watch =
        dark->triggered.connect([&](bool, vorn::gui::wx::ActionEventArgs&) { ++raised; });
    vorn::gui::wx::ActionEventArgs event;
    dark->trigger(event);
    actions().invokeFromScript(String("actions/darkMode"), false, false);
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(vorn::gui::wx::App::hasColourTheme(), themeBefore);
    EXPECT_EQ(wxTopLevelWindows.size(), windowsBefore);
    // A std::function and not a plain lambda, because it calls itself for submenus and so must
    // have a name it can capture. It compares command ids, so an item counts even under another
    // label, at any depth of the menu tree.
    std::function<bool(wxMenu*)> offers = [&](wxMenu* menu) {
        for (wxMenuItem* item : menu->GetMenuItems())
            if (item->GetId() == dark->id() || (item->GetSubMenu() && offers(item->GetSubMenu()))) return true;
        return false;
    };
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
        EXPECT_FALSE(offers(bar->GetMenu(i))) << "in the menu " << bar->GetMenuLabelText(i);
}

// The second argument of invokeFromScript says whether a toggle is given and the third is its
// value. With (true, true) the command is set to checked; with (false, false) the value is not
// used and the command flips.
TEST_F(AppActionsTest, AScriptsInvokeSetsOrFlipsACheckableCommandAndIgnoresAnUnknownOne) {
    vorn::gui::wx::Action* freeze = actions().findAction("actions/fullscreenStatusBar");
    ASSERT_NE(freeze, nullptr);
    ASSERT_TRUE(freeze->isCheckable());
    std::vector<bool> raised;
    // Records the state handed to the listeners at each raise, so the test sees the number of
    // raises, their order and what each one carried.
    vorn::SignalConnection watch = freeze->triggered.connect([&](bool checked, vorn::gui::wx::ActionEventArgs&) {
        raised.push_back(checked);
    });
    freeze->setChecked(false);
    // Setting the starting state may itself raise the command when the option was checked before.
    // Clearing the record afterwards leaves just the raises of the script calls to be compared.
    raised.clear();
    actions().invokeFromScript(String("actions/fullscreenStatusBar"), true, true);
    EXPECT_TRUE(freeze->isChecked());
    actions().invokeFromScript(String("actions/fullscreenStatusBar"), true, true);  // no change: not raised
    actions().invokeFromScript(String("actions/fullscreenStatusBar"), false, false);  // no toggle: flips
    EXPECT_FALSE(freeze->isChecked());
    // Traced from unchecked: the first call sets it and raises true, the second finds it set and
    // raises nothing, the third flips it and raises false. Three calls therefore leave two
    // entries.
    EXPECT_EQ(raised, (std::vector<bool>{true, false}));
    actions().invokeFromScript(String("actions/noSuchCommand"), false, false);  // nothing happens
    freeze->setChecked(false);
}

}  // namespace

// The views' action properties read the frame's commands while the frame
// lives: the label with its shortcut, the tooltip, every id in key order.
TEST_F(AppActionsTest, TheViewsActionPropertiesReadTheFramesCommands) {
    // The catalogue is reached through a free function and not through the frame, so it is null
    // when no frame has put its table there. The end of this test checks that side as well.
    ASSERT_NE(actionCatalogue(), nullptr);
    // The catalogue's label is made for display: the mnemonic ampersand is gone and the shortcut
    // follows in brackets. The tooltip instead puts label and shortcut on lines of their own, then
    // a blank line before whatever text comes next.
    EXPECT_EQ(actionLabel("actions/connect"), String("Connect (Shift+F7)"));
    EXPECT_EQ(actionToolTip("actions/connect").BeforeFirst(L'\n', nullptr), String("Connect"));
    EXPECT_TRUE(actionToolTip("actions/connect").StartsWith(String("Connect\nShift+F7\n\n")))
        << actionToolTip("actions/connect");
    // An unknown id gives an empty string, so a view that refers to a command the table does not
    // hold can still ask for its label.
    EXPECT_EQ(actionLabel("actions/no-such-command"), String());
    const std::vector<std::string> ids = actionCatalogue()->actionIds();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_NE(std::find(ids.begin(), ids.end(), "actions/connect"), ids.end());
    // The id list must be as long as the table itself. Together with the sort check this shows
    // that the catalogue offers the bound commands and no selection of them.
    EXPECT_EQ(ids.size(), actions().boundCount());

    // A button's action runs the frame's command as a click would.
    vorn::gui::wx::Action* bar = actions().findAction("actions/fullscreenStatusBar");
    ASSERT_NE(bar, nullptr);
    // The option is run twice so that the frame's setting ends where it started. The return value
    // tells whether a command was found and run, and the check state shows that it had an effect.
    const bool wasChecked = bar->isChecked();
    EXPECT_TRUE(runCatalogueAction("actions/fullscreenStatusBar"));
    EXPECT_NE(bar->isChecked(), wasChecked) << "the command ran";
    EXPECT_TRUE(runCatalogueAction("actions/fullscreenStatusBar"));
    EXPECT_EQ(bar->isChecked(), wasChecked);
    EXPECT_FALSE(runCatalogueAction("actions/no-such-command"));
    EXPECT_FALSE(runCatalogueAction("wizard/no-such-wizard")) << "no wizard catalogue";
    // Destroys the frame in the middle of the test to see what the views get afterwards: a null
    // catalogue, empty labels and false from a run, not a dangling table. TearDown then finds its
    // weak reference null.
    ASSERT_TRUE(vorn::testing_support::destroyAndWait(m_frame.get()));
    EXPECT_EQ(actionCatalogue(), nullptr) << "the table goes with its frame";
    EXPECT_EQ(actionLabel("actions/connect"), String());
    EXPECT_FALSE(runCatalogueAction("actions/connect")) << "nothing runs once the frame is gone";
}

// The whole command list: every command found by its help id once, named for
// the shortcut files, with its default shortcut; a default is shared only
// where the list shares it.
TEST_F(AppActionsTest, TheCommandListIsCompleteWithItsNamesAndDefaultShortcuts) {
    // One row per command. The shortcut is text in the form parseAccelerator reads, with either
    // "-" or "+" between the parts, as in "Ctrl-O" and "Shift+F7"; an empty text means no default.
    // The category decides further down whether the shortcut model must list the command.
    struct Row {
        const char* category;  // empty: in no category
        const char* helpId;
        const char* name;
        const char* shortcut;
    };
    // The rows are the full expectation, including commands this build may leave out. A new
    // command needs a row here, and also an entry in the table of hiding conditions if it can be
    // unbound.
    const Row rows[] = {
        {"File", "actions/newCalibration", "file_new_", ""},
        {"File", "actions/openCalibration", "file_open_", "Ctrl-O"},
        {"File", "actions/openAspect", "file_open_aspect_", ""},
        {"File", "actions/saveCalibration", "file_save_", "Ctrl-S"},
        {"File", "actions/saveCalibrationAs", "file_save_as_", "Ctrl-Shift-S"},
        {"File", "actions/saveCalibrationNewVersion", "file_save_new_version_", ""},
        {"File", "actions/saveAspect", "file_save_aspect_", ""},
        {"File", "actions/closeCalibration", "file_close_", ""},
        {"File", "actions/compareCalibration", "file_quick_compare_", ""},
        {"File", "actions/compareCalibrationDefaults", "file_compare_defaults_", ""},
        {"File", "actions/convertCalibration", "file_convert_", ""},
        {"File", "actions/editConversionTemplate", "file_conv_template_", ""},
        {"File", "actions/exit", "file_exit_", ""},
        {"Edit", "actions/undo", "edit_undo_", "Ctrl-Z"},
        {"Edit", "actions/redo", "edit_redo_", "Ctrl-Y"},
        {"Edit", "actions/undoHistory", "edit_history_", "Ctrl-H"},
        {"Edit", "actions/editCut", "edit_cut_", "Ctrl-X"},
        {"Edit", "actions/editCopy", "edit_copy_", "Ctrl-C"},
        {"Edit", "actions/editPaste", "edit_paste_", "Ctrl-V"},
        {"Edit", "actions/editDelete", "edit_delete_", "Del"},
        {"Edit", "actions/selectAll", "edit_select_all_", "Ctrl-A"},
        {"Edit", "actions/selectNone", "edit_select_none_", "ESC"},
        {"Edit", "actions/selectRow", "edit_select_row_", "R"},
        {"Edit", "actions/selectColumn", "edit_select_column_", "C"},
        {"Edit", "actions/find", "edit_find_in_layout_", "Ctrl-F"},
        {"ECU", "actions/setupConnection", "ecu_connection_setup_", ""},
        {"ECU", "actions/connect", "ecu_connect_", "Shift+F7"},
        {"ECU", "actions/disconnect", "ecu_disconnect_", ""},
        {"ECU", "actions/sendCalibration", "ecu_upload_cal_", ""},
        {"ECU", "actions/sendCurrentCalibration", "ecu_upload_current_", ""},
        {"ECU", "actions/receiveCalibration", "ecu_download_cal_", ""},
        {"ECU", "actions/clearCalibration", "ecu_clear_cal_", ""},
        {"ECU", "actions/verifyCalibration", "ecu_verify_", ""},
        {"ECU", "actions/programFirmware", "ecu_isp_", ""},
        {"ECU", "actions/ecuStoreChanges", "ecu_program_checksum_", "Ctrl+K"},
        {"ECU", "actions/liveTrimContol", "live_trim_control_", "Ctrl-T"},
        {"ECU", "actions/setPassword", "ecu_set_password_", ""},
        {"ECU", "actions/clearPassword", "ecu_clear_password_", ""},
        {"ECU", "actions/resetDefaultPassword", "ecu_reset_default_password_", ""},
        {"ECU", "actions/manageEcudefExtensions", "manage_ecudef_extensions_", ""},
        {"ECU", "actions/ecuInfo", "ecu_info_", ""},
        {"Telemetry", "actions/canTelemetrySetup", "telemetry_can_setup_", ""},
        {"Telemetry", "actions/canRxSetup", "telemetry_can_rx_setup_", ""},
        {"Logging", "actions/setupInternalLogging", "logging_internal_setup_", ""},
        {"Logging", "actions/receiveInternalLog", "logging_internal_download_", ""},
        {"Logging", "actions/pcLogging", "logging_pc_logging_", ""},
        {"Logging", "actions/pcLoggingStart", "logging_pc_logging_start_", "F6"},
        {"Logging", "actions/pcLoggingStop", "logging_pc_logging_stop_", "Ctrl-F6"},
        {"Logging", "actions/pcLoggingAddMarker", "logging_pc_logging_add_marker_", "Alt-F6"},
        {"Logging", "actions/playbackLog", "logging_playback_", ""},
        {"Logging", "actions/playbackLogStartStop", "logging_playback_start_", "F9"},
        {"Logging", "actions/playbackLogRewind", "logging_playback_rewind_", "Shift-F9"},
        {"View", "actions/viewSelector", "view_view_selector_", "Alt-F7"},
        {"View", "actions/viewProperties", "view_properties_", "Alt-Enter"},
        {"View", "actions/descriptions", "view_descriptions_", "Ctrl-D"},
        {"View", "actions/viewReset", "view_reset_", ""},
        {"View", "actions/nextObject", "layout_next_object_", "Ctrl-Shift-PGDN"},
        {"View", "actions/prevObject", "layout_prev_object_", "Ctrl-Shift-PGUP"},
        {"View", "actions/switchGraphGrid", "layout_switch_graph_grid_", "Ctrl-G"},
        {"View", "actions/addBarGauge", "layout_add_bar_", ""},
        {"View", "actions/addButton", "layout_add_button_", ""},
        {"View", "actions/addCanTelemetryView", "layout_add_can_telemetry_", ""},
        {"View", "actions/addCanRxView", "layout_add_can_rx_", ""},
        {"View", "actions/addCheckBox", "layout_add_checkbox_", ""},
        {"View", "actions/addComboBox", "layout_add_combobox_", ""},
        {"View", "actions/addGridView", "layout_add_grid_view_", ""},
        {"View", "actions/addGroup", "layout_add_group_", ""},
        {"View", "actions/addImage", "layout_add_image_", ""},
        {"View", "actions/addLabel", "layout_add_label_", ""},
        {"View", "actions/addLogMapController", "layout_add_logmap_controller_", ""},
        {"View", "actions/addLogMapGraph", "layout_add_logmap_graph_", ""},
        {"View", "actions/addLogMapGrid", "layout_add_logmap_grid_", ""},
        {"View", "actions/addLogMapSlice", "layout_add_logmap_slice_", ""},
        {"View", "actions/addLogMapSiteTarget", "layout_add_logmap_site_target_", ""},
        {"View", "actions/addLogMapTargetGraph", "layout_add_logmap_target_graph_", ""},
        {"View", "actions/addLogMapTargetGrid", "layout_add_logmap_target_grid_", ""},
        {"View", "actions/addLogMapTargetSlice", "layout_add_logmap_target_slice_", ""},
        {"View", "actions/addMapGraph", "layout_add_map_graph_", ""},
        {"View", "actions/addMapGrid", "layout_add_map_grid_", ""},
        {"View", "actions/addMapSlice", "layout_add_map_slice_", ""},
        {"View", "actions/addMapSiteTarget", "layout_add_map_site_target_", ""},
        {"View", "actions/addNotes", "layout_add_notes_", ""},
        {"View", "actions/addNumberGauge", "layout_add_number_", ""},
        {"View", "actions/addNumberEdit", "layout_add_numberedit_", ""},
        {"View", "actions/addOptionEditor", "layout_add_option_editor_", ""},
        {"View", "actions/addOptionsFull", "layout_add_options_full_", "Ctrl-L"},
        {"View", "actions/addOptions", "layout_add_options_", "Ctrl-Shift-L"},
        {"View", "actions/addChannelList", "layout_add_parameters_", "Ctrl-P"},
        {"View", "actions/addPinoutView", "actions/addPinoutView", ""},
        {"View", "actions/addRadioButton", "layout_add_radiobutton_", ""},
        {"View", "actions/addScope", "layout_add_scope_", ""},
        {"View", "actions/addTableGraph", "layout_add_table_graph_", ""},
        {"View", "actions/addTableGrid", "layout_add_table_grid_", ""},
        {"View", "actions/addTacho", "layout_add_tacho_", ""},
        {"View", "actions/addToggleButton", "layout_add_togglebutton_", ""},
        {"View", "actions/addWizardListView", "layout_add_wizard_list_view_", ""},
        {"View", "actions/addWizardView", "layout_add_wizard_view_", ""},
        {"Wizards", "actions/wizardsManage", "wizards_manage_", ""},
        {"Tools", "actions/toggleFreeze", "tools_toggle_freeze_", "F8"},
        {"Tools", "actions/resetChannelMinMax", "tools_reset_param_min_max_", "F7"},
        {"Tools", "actions/mathsQuickKeys", "tools_maths_quick_keys_", "M"},
        {"Tools", "actions/optionsQuickKeys", "tools_options_quick_keys_", "O"},
        {"Tools", "actions/selectionQuickKeys", "tools_selection_quick_keys_", "S"},
        {"Tools", "actions/toggleCoarseEdit", "tools_toggle_coarse_edit_", "F4"},
        {"Layout", "actions/layoutHierarchy", "layout_hierarachy_", ""},
        {"Layout", "actions/newTab", "layout_new_tab_", "Ctrl-B"},
        {"Layout", "actions/newNestedTab", "layout_new_nested_tab_", ""},
        {"Layout", "actions/openLayout", "layout_open_layout_", ""},
        {"Layout", "actions/saveLayout", "layout_save_layout_", ""},
        {"Layout", "actions/previewInUserMode", "layout_preview_in_user_mode_", ""},
        {"Layout", "actions/launchUserMode", "layout_launch_user_mode_", ""},
        {"Layout", "actions/layoutFileButtons", "layout_configure_layout_file_buttons_", ""},
        {"Layout", "actions/layoutClear", "layout_clear_", ""},
        {"Layout", "actions/lock", "layout_lock_", "Ctrl-Alt-L"},
        {"Layout > Save Cached Tabs", "actions/saveWorkingLayout", "layout_save_default_tabs_", ""},
        {"Configure", "actions/preferences", "configure_preferences_", "Alt-F7"},
        {"Configure", "actions/actions", "configure_actions_", ""},
        {"Configure", "actions/units", "configure_units_", ""},
        {"Configure", "actions/linkedControllers", "configure_linked_controllers_", ""},
        {"Object Menu", "actions/context/configure", "actions/context/configure", ""},
        {"Object Menu", "actions/context/rename", "object_rename_", "Ctrl-R"},
        {"Object Menu", "actions/context/floatWindow", "object_float_", ""},
        {"Object Menu", "actions/context/screenshot", "object_screenshot_", ""},
        {"Object Menu", "actions/context/interpolate", "object_interpolate_", "I"},
        {"Object Menu", "actions/context/interpolateRows", "object_interpolate_rows_", "X"},
        {"Object Menu", "actions/context/interpolateCols", "object_interpolate_cols_", "Y"},
        {"Object Menu", "actions/context/siteLock", "object_toggle_site_lock_", ""},
        {"Object Menu", "actions/context/siteUnlock", "object_unlock_all_sites_", "U"},
        {"Object Menu", "actions/context/sortAscending", "object_sort_ascending_", ""},
        {"Object Menu", "actions/context/sortDescending", "object_sort_descending_", ""},
        {"Object Menu", "actions/context/sortNone", "object_sort_none_", ""},
        {"Object Menu", "actions/context/percentChange", "object_percent_change_", "Ctrl-Shift-P"},
        {"Object Menu", "actions/context/absoluteChange", "object_absolute_change_", "Ctrl-Shift-A"},
        {"Object Menu", "actions/context/function", "object_function_", "Ctrl-F"},
        {"Object Menu", "actions/context/smooth", "object_smooth_", "Alt-S"},
        {"Object Menu", "actions/context/copyFill", "object_copy_fill_", ""},
        {"Object Menu", "actions/context/fill", "object_fill_", ""},
        {"Object Menu", "actions/context/showRawValues", "object_show_raw_values_", "Ctrl-Shift-R"},
        {"Object Menu", "actions/context/defaultsReset", "object_defaults_reset_", ""},
        {"Object Menu", "actions/context/applyCorrections", "object_apply_corrections_", ""},
        {"Object Menu", "actions/context/importLog", "object_import_log_", ""},
        {"Object Menu", "actions/context/setLimits", "object_set_limits_", "Alt-L"},
        {"Object Menu", "actions/context/insert", "object_insert_", "INS"},
        {"Object Menu", "actions/context/lockGrid", "object_lock_grid_", ""},
        {"Object Menu", "actions/context/maptableMenu", "object_maptable_menu_", ""},
        {"Object Menu", "actions/context/followHard", "object_toggle_follow_hard_", "L"},
        {"Object Menu", "actions/context/followSoft", "object_toggle_follow_soft_", ""},
        {"Object Menu", "actions/context/resetTrails", "object_reset_trails_", "Alt-T"},
        {"Object Menu", "actions/context/configureTrails", "object_configure_trails_", ""},
        {"Object Menu", "actions/context/selectSiteAtCursor", "object_select_site_at_cursor_", "SPACE"},
        {"Object Menu", "actions/context/zoomInFine", "object_zoom_in_fine_", "Z"},
        {"Object Menu", "actions/context/zoomInCoarse", "object_zoom_in_coarse_", "SHIFT-Z"},
        {"Object Menu", "actions/context/zoomOutFine", "object_zoom_out_fine_", "A"},
        {"Object Menu", "actions/context/zoomOutCoarse", "object_zoom_out_coarse_", "SHIFT-A"},
        {"Object Menu", "actions/context/rotationMode", "object_toggle_rotation_mode_", ""},
        {"Object Menu", "actions/context/setStateUnchanged", "object_set_state_unchanged_", ""},
        {"Object Menu", "actions/context/setStateCalibrated", "object_set_state_calibrated_", ""},
        {"Object Menu", "actions/context/setStateChanged", "object_set_state_changed_", ""},
        {"Object Menu", "actions/context/setStateCalculated", "object_set_state_calculated_", ""},
        {"Object Menu", "actions/context/setStatePasted", "object_set_state_pasted_", ""},
        {"Object Menu", "actions/context/setStateOptimized", "object_set_state_optimized_", ""},
        {"Object Menu", "actions/context/selectStateUnchanged", "object_select_state_unchanged_", ""},
        {"Object Menu", "actions/context/selectStateCalibrated", "object_select_state_calibrated_", ""},
        {"Object Menu", "actions/context/selectStateChanged", "object_select_state_changed_", ""},
        {"Object Menu", "actions/context/selectStateCalculated", "object_select_state_calculated_", ""},
        {"Object Menu", "actions/context/selectStatePasted", "object_select_state_pasted_", ""},
        {"Object Menu", "actions/context/selectStateOptimized", "object_select_state_optimized_", ""},
        {"Object Menu", "actions/context/colourModeDefault", "object_colour_mode_default_", ""},
        {"Object Menu", "actions/context/colourModeNone", "object_colour_mode_none_", ""},
        {"Object Menu", "actions/context/colourModeState", "object_colour_mode_state_", ""},
        {"Object Menu", "actions/context/colourModeStateText", "object_colour_mode_state_text_", ""},
        {"Object Menu", "actions/context/colourModeGradient", "object_colour_mode_gradient_", ""},
        {"Object Menu", "actions/context/colourModeStateAndGradient", "object_colour_mode_state_and_gradient_", ""},
        {"Object Menu", "actions/context/editPalette", "actions/context/editPalette", ""},
        {"Object Menu", "actions/context/zoomToSelection", "actions/context/zoomToSelection", "S"},
        {"Object Menu", "actions/context/zoomToMainLayer", "actions/context/zoomToMainLayer", "M"},
        {"Object Menu", "actions/context/zoomToAll", "actions/context/zoomToAll", "M"},
        {"Object Menu", "actions/context/verticalExpandAll", "actions/context/verticalExpandAll", "V"},
        {"Object Menu", "actions/context/verticalUnExpandAll", "actions/context/verticalUnExpandAll", "U"},
        {"Object Menu", "actions/context/closeLog", "actions/context/closeLog", ""},
        {"", "actions/openCalibrationDropdown", "actions/openCalibrationDropdown", ""},
        {"", "actions/resetCalStates", "actions/resetCalStates", ""},
        {"", "actions/encryptCalibration", "actions/encryptCalibration", ""},
        {"", "actions/decryptCalibration", "actions/decryptCalibration", ""},
        {"", "actions/createPackage", "file_pkg_create_", ""},
        {"", "actions/createBackupPackage", "file_pkg_create_backup_", ""},
        {"", "actions/installPackage", "file_pkg_install_", ""},
        {"", "actions/sendCalibrationDropdown", "ecu_upload_cal_dropdown_", ""},
        {"", "actions/ecuSimulator", "ecu_ecu_simulator_", ""},
        {"", "actions/exportPcLogZOL", "logging_export_pc_log_to_stf_", ""},
        {"", "actions/viewNext", "actions/viewNext", "Ctrl-Tab"},
        {"", "actions/switchLayout", "layout_switch_layout_", ""},
        {"", "actions/autoSaveLayoutAlwaysAsk", "actions/autoSaveLayoutAlwaysAsk", ""},
        {"", "actions/autoSaveLayoutAlwaysSave", "actions/autoSaveLayoutAlwaysSave", ""},
        {"", "actions/autoSaveLayoutAlwaysDiscard", "actions/autoSaveLayoutAlwaysDiscard", ""},
        {"", "actions/revertToLastWorkingLayout", "layout_revert_to_last_working_layout_", ""},
        {"", "actions/deleteWorkingLayout", "layout_delete_working_layout_", ""},
        {"", "actions/addDropdown", "actions/addDropdown", ""},
        {"", "actions/addAuditView", "layout_add_audit_", ""},
        {"", "actions/addAspectSelector", "layout_add_aspect_selector_", ""},
        {"", "actions/addDial", "actions/addDial", ""},
        {"", "actions/addSequencer", "actions/addSequencer", ""},
        {"", "actions/addSigGen", "actions/addSigGen", ""},
        {"", "actions/fullscreen", "layout_fullscreen_", "F11"},
        {"", "actions/fullscreenStatusBar", "layout_fullscreen_opt_statusbar_", ""},
        {"", "actions/fullscreenMenuBar", "layout_fullscreen_opt_menubar_", ""},
        {"", "actions/fullscreenToolBar", "layout_fullscreen_opt_toolbar_", ""},
        {"", "actions/fullscreenDockedWindows", "layout_fullscreen_opt_dockedwindows_", ""},
        {"", "actions/darkMode", "configure_dark_mode_", ""},
        {"", "actions/programSerial", "actions/programSerial", ""},
        {"", "actions/help", "actions/help", "F1"},
        {"", "actions/about", "actions/about", "Shift-F1"},
        {"", "actions/safetyWarning", "actions/safetyWarning", ""},
        {"", "actions/helpDiagnostics", "help_diagnostics_", ""},
        {"", "actions/checkForUpdate", "actions/checkForUpdate", ""},
        {"", "actions/updateUseBetaChannel", "actions/updateUseBetaChannel", ""},
        {"", "actions/context/fuel/viewRaw", "actions/context/fuel/viewRaw", ""},
        {"", "actions/context/fuel/viewDutyCycle", "actions/context/fuel/viewDutyCycle", ""},
        {"", "actions/context/fuel/changeInjectors", "actions/context/fuel/changeInjectors", ""},
        {"", "actions/developer/checkForUpdateTest", "actions/developer/checkForUpdateTest", ""},
    };
    // The count is written out so that a row lost or added by accident is noticed before the
    // comparisons start. The check of the bound commands near the end relies on the same number.
    ASSERT_EQ(std::size(rows), 220u);
    {
        // An action that was never bound. The lookup that hands out a stored name returns null for
        // it, while the one that returns a string gives an empty string. The braces end its life
        // before the table is walked.
        vorn::gui::wx::Action stranger;
        EXPECT_EQ(actions().heldNameOf(stranger), nullptr) << "no name for a command the table does not hold";
        EXPECT_TRUE(actions().nameOf(stranger).empty());
    }
    // insert reports in second whether the value was new. Help ids and names must each be unique,
    // since both serve as keys: the id for findAction and the name for commandNamed and the
    // shortcut files.
    std::set<std::string> helpIds, names;
    // Groups help ids by their default keys, as a pair of modifier flags and key code. The groups
    // with more than one member are the shared defaults compared later.
    std::map<std::pair<int, int>, std::set<std::string>> byDefault;
    std::vector<std::string> missing;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.helpId);
        EXPECT_TRUE(helpIds.insert(row.helpId).second) << "listed twice";
        EXPECT_TRUE(names.insert(row.name).second) << "name used twice";
        vorn::gui::wx::Action* action = actions().findAction(row.helpId);
        // An absent command is noted and the row left, because the checks below would dereference
        // a null pointer. Whether the absence is allowed is decided after the loop, so one run
        // reports all the missing commands together.
        if (!action) {
            missing.push_back(row.helpId);
            continue;
        }
        EXPECT_EQ(actions().nameOf(*action), String(row.name));
        const String* held = actions().heldNameOf(*action);
        ASSERT_NE(held, nullptr) << "the table hands out the names it keeps";
        EXPECT_EQ(*held, String(row.name));
        // The way back: the name must lead to the very command it was taken from. The shortcut
        // files store names, so reading one depends on this lookup.
        EXPECT_EQ(actions().commandNamed(String(row.name)), action);
        EXPECT_EQ(action->helpId(), row.helpId);
        // Both stay 0 for a row without a shortcut, which is also what the command must then
        // report. For "Ctrl-S" the parser must deliver wxACCEL_CTRL and the key 'S'.
        int flags = 0, key = 0;
        if (*row.shortcut) {
            ASSERT_TRUE(vorn::parseAccelerator(String(row.shortcut), flags, key));
        }
        EXPECT_EQ(action->defaultAccelerator().GetKeyCode(), key);
        EXPECT_EQ(action->defaultAccelerator().GetFlags(), flags);
        EXPECT_EQ(action->accelerator().GetKeyCode(), key) << "no shortcut file: the default is current";
        // Commands without a default are left out. They would otherwise all meet under the pair
        // (0, 0) and count as one large shared shortcut.
        if (key) byDefault[{flags, key}].insert(row.helpId);
    }
    // A command is left out, never bound without a working handler, while
    // what it works through is absent: an empty hook slot, an unregistered
    // view class, the aspect reader, the update test address. Three have no
    // behaviour to run at all (the user modes, the serial programming) and
    // are never bound.
    auto slotEmpty = [](const char* name) {
        // Returns a condition to be asked later, not an answer: the slots are looked at when a
        // missing command is judged. The name is captured by value, so the inner lambda does not
        // depend on the outer one's parameter.
        return [name] {
            for (const vorn::HookSlot* slot : vorn::hookSlots())
                if (std::string(slot->name()) == name) return !slot->filled();
            // A slot that is not in the list at all counts as empty, so its commands may be absent
            // too.
            return true;
        };
    };
    auto viewMissing = [](vorn::PageViewKind kind) {
        // True as soon as one view class of the kind has no registry entry. A kind with no classes
        // at all gives false, so its command would then have to be bound.
        return [kind] {
            for (const char* name : vorn::viewClassesOfKind(kind))
                if (!vorn::ViewRegistry::instance().entry(String(name))) return true;
            return false;
        };
    };
    const std::function<bool()> notBuilt = [] { return true; };
    // Maps a help id to the condition under which it may be absent. An id without an entry here
    // must be bound in every build, whatever else is missing.
    const std::map<std::string, std::function<bool()>> hiddenWhile = {
        {"actions/openAspect", [] { return !calAspectOpening().load; }},
        {"actions/pcLogging", slotEmpty("PcLoggingServices")},
        {"actions/pcLoggingStart", slotEmpty("PcLoggingServices")},
        {"actions/pcLoggingStop", slotEmpty("PcLoggingServices")},
        {"actions/pcLoggingAddMarker", slotEmpty("PcLoggingServices")},
        {"actions/exportPcLogZOL", slotEmpty("PcLoggingServices")},
        {"actions/playbackLog", slotEmpty("PcLoggingServices")},
        {"actions/playbackLogStartStop", slotEmpty("PcLoggingServices")},
        {"actions/playbackLogRewind", slotEmpty("PcLoggingServices")},
        {"actions/addSequencer", viewMissing(vorn::PageViewKind::Sequencer)},
        {"actions/developer/checkForUpdateTest", [] { return App::updateCheckUrlOverride().empty(); }},
        {"actions/previewInUserMode", notBuilt},
        {"actions/launchUserMode", notBuilt},
        {"actions/programSerial", notBuilt},
    };
    for (const std::string& id : missing) {
        const auto reason = hiddenWhile.find(id);
        // The find comes first, and the condition is called just when there is one. So an absent
        // command fails the test either because nothing excuses it or because its excuse does not
        // hold at the moment.
        EXPECT_TRUE(reason != hiddenWhile.end() && reason->second()) << id << " is missing";
    }
    // Closes the gap the loop leaves: it saw only listed commands, so an extra one would go
    // unnoticed. If just the three commands without behaviour are absent, the table must hold 217.
    EXPECT_EQ(actions().boundCount(), 220u - missing.size()) << "nothing bound beyond the list";
    std::set<std::set<std::string>> shared;
    // Keeps the groups of two or more ids and drops the keys, so the comparison below is about who
    // shares with whom. Sets make it independent of the order in which the commands were met.
    for (const auto& [keys, ids] : byDefault)
        if (ids.size() > 1) shared.insert(ids);
    // The comparison is exact, so a new clash fails and so does one that has disappeared. None of
    // these ids has a hiding condition above, which keeps the expectation the same whatever
    // optional parts a build has.
    const std::set<std::set<std::string>> listed = {
        {"actions/viewSelector", "actions/preferences"},
        {"actions/find", "actions/context/function"},
        {"actions/mathsQuickKeys", "actions/context/zoomToMainLayer", "actions/context/zoomToAll"},
        {"actions/selectionQuickKeys", "actions/context/zoomToSelection"},
        {"actions/context/siteUnlock", "actions/context/verticalUnExpandAll"},
    };
    EXPECT_EQ(shared, listed);

    // Every command of a kept category is in the shortcut model twice (its
    // category and "All"); the others are in none.
    vorn::ActionGroupModel model(actions());
    // Counts, for each help id, in how many groups of the model it turns up. Looking up an id that
    // was not counted creates a zero, which is the expected number for the commands in no group.
    std::map<std::string, int> listings;
    for (int g = 0; g < model.count(); ++g)
        for (const vorn::ActionInfo& info : model.group(g)->rows.items) ++listings[info.action->helpId()];
    for (const Row& row : rows) {
        if (!actions().findAction(row.helpId)) continue;
        const std::string category = row.category;
        // Three kinds of rows stay out of the model: those with no category, the Telemetry ones
        // and the cached tabs one. So "actions/undo" must be counted twice and
        // "actions/canRxSetup" not at all. Commands that are not bound were skipped just before.
        const bool modelled = !category.empty() && category != "Telemetry" && category != "Layout > Save Cached Tabs";
        EXPECT_EQ(listings[row.helpId], modelled ? 2 : 0) << row.helpId;
    }
}

namespace {

// A logger target that appends each line to a list owned by the fixture, so a test can search what
// was logged during start-up. It keeps a reference, so the list must outlive the installed logger;
// TearDown takes the logger out while the list still exists.
class StartUpLog : public vorn::logging::LoggerPolicy {
public:
    explicit StartUpLog(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

// The main frame reading the user's shortcut file while it starts.
class StartUpShortcuts : public ::testing::Test {
protected:
    // The data folder is redirected first, before the settings and the frame exist. XDG_DATA_HOME
    // names the base folder for a user's data on Linux desktops, so from here on the shortcut file
    // is sought under the temporary folder and not under the real user's.
    void SetUp() override {
        m_environment.set("XDG_DATA_HOME", m_data.str());
        m_settings.emplace(m_folder);
    }
    // The logger stays installed until the frame has gone, so that lines written while it closes
    // still find a target. It is then removed before the fixture's members, and with them the line
    // list, are destroyed.
    void TearDown() override {
        if (m_frame) m_frame->Destroy();
        runLoopFor(std::chrono::milliseconds(20));
        vorn::logging::Logger::install(nullptr);
        m_settings.reset();
    }
    // Writes to the path the model itself reports, so the test and the program agree on the file
    // without naming it twice. An earlier file is replaced. The stream is a temporary that closes
    // at the end of the statement, so the file is complete when the function returns.
    void writeShortcuts(const std::string& text) {
        const std::filesystem::path path = vorn::toFsPath(vorn::ActionGroupModel::actionsFilePath());
        std::ofstream(path) << text;
    }
    // Stands for one start of the program: a file written earlier is read while the frame is
    // built. The returned table belongs to that frame, so the reference ends with it. A test that
    // starts twice must let the first frame go before it calls this again.
    AppActions& start() {
        // Installed before the frame is constructed, because a complaint about the shortcut file
        // comes during construction. The new logger writes to the same list as any earlier one, so
        // lines add up over two starts.
        vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<StartUpLog>(m_log)));
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();
        return *m_frame->actions();
    }
    // Gives the raw label, with mnemonic and the shortcut after a tab, since the tests check
    // precisely what the menu shows. For a command in no menu it gives a readable marker, so a
    // failed comparison tells the reason instead of crashing.
    std::string menuLabel(const vorn::gui::wx::Action& action) {
        wxMenuItem* item = m_frame->GetMenuBar()->FindItem(action.id());
        return item ? item->GetItemLabel().utf8_string() : "<not in the menus>";
    }

    // The folders are declared first and so are destroyed last, after the environment and the
    // settings that point to them.
    vorn::testing_support::TempFolder m_data;
    vorn::testing_support::TempFolder m_folder;
    vorn::testing_support::ScopedEnvironment m_environment;
    std::optional<FrameTestSettings> m_settings;
    // Filled by the installed logger through a reference. A failing test can print it whole to
    // show what was logged.
    std::vector<std::string> m_log;
    wxWeakRef<AppMainFrame> m_frame;
};

// Tries the cases one shortcut file can hold: a new key, an empty one that takes the default away,
// and entries for two commands that the shortcut model does not list. The last two must be passed
// over although their names are known and their keys valid.
TEST_F(StartUpShortcuts, TheFileSetsTheListedCommandsAndTheMenusShowIt) {
    writeShortcuts(R"(<actions name="Mine">
  <group name="File"><action name="file_save_" accel="Ctrl+Shift+W"/><action name="actions/help" accel="F5"/></group>
  <group name="Edit"><action name="edit_undo_" accel=""/></group>
  <group name="Layout > Save Cached Tabs"><action name="layout_save_default_tabs_" accel="F5"/></group>
</actions>)");
    AppActions& table = start();
    EXPECT_EQ(table.schemeName, String("Mine"));
    EXPECT_EQ(table.saveCalibration.accelerator().GetKeyCode(), 'W');
    EXPECT_EQ(table.saveCalibration.accelerator().GetFlags(), wxACCEL_CTRL | wxACCEL_SHIFT);
    EXPECT_EQ(table.undo.accelerator().GetKeyCode(), 0) << "a removed default stays removed";
    EXPECT_EQ(table.help.accelerator().GetKeyCode(), WXK_F1) << "a command in no category keeps its default";
    // Compared with its own default rather than a literal: the F5 in the file must have had no
    // effect on this command.
    EXPECT_EQ(table.saveWorkingLayout.accelerator().GetKeyCode(), table.saveWorkingLayout.defaultAccelerator().GetKeyCode());
    // The menu text may follow in a later pass of the event loop, so it is polled. The key itself
    // was compared above without waiting, since the table must have it as soon as the frame is
    // built.
    EXPECT_TRUE(runLoopUntil([&] { return menuLabel(table.saveCalibration) == "&Save\tCtrl+Shift+W"; }))
        << menuLabel(table.saveCalibration);
    EXPECT_EQ(menuLabel(table.undo), "&Undo");
    // The list of keys the action handler keeps for this window. The search below wants key,
    // modifiers and command id in one entry, so Ctrl+Shift+W bound to another command would not
    // pass.
    const std::vector<wxAcceleratorEntry>* keys = vorn::gui::wx::ActionHandler::instance().acceleratorList(m_frame);
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(std::any_of(keys->begin(), keys->end(), [&](const wxAcceleratorEntry& e) {
        return e.GetKeyCode() == 'W' && e.GetFlags() == (wxACCEL_CTRL | wxACCEL_SHIFT) &&
               e.GetCommand() == table.saveCalibration.id();
    }));
}

// A file read again while the frame is shown, as the shortcut dialog's
// OK has it: two commands swap their keys, a third takes a new one. The
// keys work at once (the accelerator table), the menus show them, the tool
// bar's tips name them, and the bar, which shows no text, keeps its layout.
TEST_F(StartUpShortcuts, AFileReadAgainReachesTheKeysMenusAndTipsAndTheBarKeepsItsLayout) {
    // Starts without a shortcut file, so the defaults apply: Ctrl+S for save, Ctrl+Z for undo and
    // Ctrl+Y for redo. The file written below then changes commands that are already in use.
    AppActions& table = start();
    auto& handler = vorn::gui::wx::ActionHandler::instance();
    // Lets the updates left over from start-up finish first. Otherwise a tool bar laid out late
    // for that reason would be counted against the reload.
    ASSERT_TRUE(runLoopUntil([&] { return !handler.updatePending() && !handler.structureChanged(); }));
    vorn::gui::wx::AuiToolBar* bar = m_frame->toolBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->FindTool(table.undo.id()), nullptr);
    // The rest depends on this: on a bar that shows text, a changed label could call for a new
    // layout, and the unchanged count at the end could not be expected.
    ASSERT_EQ(bar->GetWindowStyleFlag() & wxAUI_TB_TEXT, 0);
    // Save and undo exchange keys, so for a moment during loading two commands may want the same
    // one. Redo goes from Ctrl+Y to Alt+Shift+F7, a combination with two modifiers and a function
    // key.
    writeShortcuts(R"(<actions name="Swapped">
  <group name="File"><action name="file_save_" accel="Ctrl+Z"/></group>
  <group name="Edit"><action name="edit_undo_" accel="Ctrl+S"/><action name="edit_redo_" accel="Alt+Shift+F7"/></group>
</actions>)");
    // Taken directly before the reload. The handler counts how often it has laid out tool bars,
    // and the number must be the same afterwards.
    const int realized = handler.toolbarsRealized();
    // No event loop runs between this call and the checks below, so keys, menu labels and tips
    // must all be up to date when it returns.
    table.loadShortcuts();

    struct Case {
        vorn::gui::wx::Action* action;
        int flags;
        int keyCode;
        const char* label;
    };
    const Case cases[] = {{&table.saveCalibration, wxACCEL_CTRL, 'Z', "&Save\tCtrl+Z"},
                          {&table.undo, wxACCEL_CTRL, 'S', "&Undo\tCtrl+S"},
                          {&table.redo, wxACCEL_ALT | wxACCEL_SHIFT, WXK_F7, "&Redo\tAlt+Shift+F7"}};
    const std::vector<wxAcceleratorEntry>* keys = handler.acceleratorList(m_frame);
    ASSERT_NE(keys, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.action->accelerator().GetFlags(), c.flags);
        EXPECT_EQ(c.action->accelerator().GetKeyCode(), c.keyCode);
        EXPECT_EQ(menuLabel(*c.action), c.label);
        // Each key names its new command alone in the window's table.
        std::vector<int> commands;
        // Collects all commands under the combination, not just the expected one. For Ctrl+Z the
        // result must be save alone; if undo's former entry had survived the swap, there would be
        // two ids and the comparison would fail.
        for (const wxAcceleratorEntry& e : *keys)
            if (e.GetKeyCode() == c.keyCode && e.GetFlags() == c.flags) commands.push_back(e.GetCommand());
        EXPECT_EQ(commands, std::vector<int>{c.action->id()});
        // A command need not be on the tool bar, so tips are checked for those found there. Undo
        // was asserted to be among them, which means this branch runs at least once.
        if (const wxAuiToolBarItem* tool = bar->FindTool(c.action->id())) {
            EXPECT_EQ(tool->GetShortHelp(), c.action->toolTip());
            EXPECT_NE(tool->GetShortHelp().Find(c.action->acceleratorText()), wxNOT_FOUND);
        }
    }
    EXPECT_EQ(handler.toolbarsRealized(), realized) << "only the tips changed";
    EXPECT_FALSE(handler.updatePending());
}

// The text breaks off inside an element, so the parser cannot complete it. The frame must start
// all the same, with Ctrl+S still on save.
TEST_F(StartUpShortcuts, AMalformedFileIsLoggedAndTheDefaultsStay) {
    writeShortcuts("<actions name=\"x\"><group name=\"File\"><action name=\"file_save_\" accel=\"F5\"");
    AppActions& table = start();
    EXPECT_EQ(table.saveCalibration.accelerator().GetKeyCode(), 'S');
    EXPECT_EQ(table.saveCalibration.accelerator().GetFlags(), wxACCEL_CTRL);
    // The scheme name stood in the part before the break, so it could have been read. That it
    // stays empty shows that nothing from a broken file is taken over.
    EXPECT_TRUE(table.schemeName.empty());
    // Both texts must stand in the same line: the severity and the reason. On failure the whole
    // log is printed, which shows what was written in their place.
    const auto warning = std::find_if(m_log.begin(), m_log.end(), [](const std::string& line) {
        return line.find("Warning") != std::string::npos && line.find("Corrupted XML Archive") != std::string::npos;
    });
    EXPECT_NE(warning, m_log.end()) << ::testing::PrintToString(m_log);
}

}  // namespace

namespace {

// Goes round the full circle: open the dialog, change a shortcut, accept it, and start again. The
// dialog works on the model's rows, so the commands keep their keys until OK carries the rows
// over.
TEST_F(StartUpShortcuts, KeyboardShortcutsOpensOneDialogWhoseOkReachesTheMenusAndTheNextStart) {
    AppActions& table = start();
    EXPECT_EQ(table.findAction("actions/actions"), &table.actions);
    EXPECT_EQ(menuLabel(table.actions), "Keyboard &Shortcuts...");
    // Counts the frame's signal that commands have changed. One OK must give one signal, however
    // many rows the dialog holds.
    int changes = 0;
    m_frame->commandsChanged.connect([&changes] { ++changes; });
    vorn::gui::wx::ActionEventArgs event;
    table.actions.trigger(event);
    vorn::ActionConfigDialog* dialog = m_frame->shortcutDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetParent(), m_frame.get());
    table.actions.trigger(event);
    EXPECT_EQ(m_frame->shortcutDialog(), dialog) << "the open one comes forward";
    // Looks for the row by the command it belongs to, so the order of the rows does not matter.
    // The pointer refers into the dialog's own model and is valid only while the dialog exists.
    vorn::ActionInfo* save = nullptr;
    for (vorn::ActionInfo& row : dialog->model().group(0)->rows.items)
        if (row.action == &table.saveCalibration) save = &row;
    ASSERT_NE(save, nullptr);
    // Puts Ctrl+Shift+W into the row. The check that follows still finds 'S' on the command
    // itself, so a dialog left without OK would leave the shortcuts alone.
    ASSERT_TRUE(dialog->assignShortcut(*save, wxACCEL_CTRL | wxACCEL_SHIFT, 'W'));
    EXPECT_EQ(table.saveCalibration.accelerator().GetKeyCode(), 'S') << "nothing changes before OK";
    // Calls the handler directly instead of sending a click, so its effect on the commands can be
    // checked at once. The menu and the dialog's disappearance are waited for separately.
    dialog->onOk();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(runLoopUntil([&] { return menuLabel(table.saveCalibration) == "&Save\tCtrl+Shift+W"; }))
        << menuLabel(table.saveCalibration);
    EXPECT_TRUE(runLoopUntil([&] { return m_frame->shortcutDialog() == nullptr; }));

    // The next start reads it back.
    m_frame->Destroy();
    // The first frame must be gone before a second is started, as both use the same weak
    // reference. From here on the first table's reference is dead, and the second start has one of
    // its own.
    runLoopUntil([&] { return !m_frame; });
    // Nothing but the file that OK wrote carries the shortcut over, since this frame and its
    // command table are built anew.
    AppActions& again = start();
    EXPECT_TRUE(runLoopUntil([&] { return menuLabel(again.saveCalibration) == "&Save\tCtrl+Shift+W"; }))
        << menuLabel(again.saveCalibration);
}

}  // namespace

namespace {

// What Python's json makes of a document: "ok" and the help ids with their
// counts, one per line, or the parser's complaint.
std::string pythonReading(const std::string& helpFile, const std::string& windowsFile) {
    // Has an independent parser judge the two files. The script also asserts that the window
    // document holds one window with a rectangle. It prints a line with the menu names, then one
    // line per help id, sorted, with the count first: "1 actions/connect".
    const std::string script =
        "import json,sys,collections\n"
        "h=json.load(open(sys.argv[1]));w=json.load(open(sys.argv[2]))\n"
        "assert isinstance(w['windows'],list) and len(w['windows'])==1 and 'rect' in w['windows'][0]\n"
        "menus=[m['labelText'] for m in h['menu']]\n"
        "print('menus', '|'.join(menus))\n"
        "for i,n in sorted(collections.Counter(x['id'] for x in h['helpIds']).items()): print(n,i)\n";
    vorn::testing_support::TempFolder folder;
    folder.put("read.py", script);
    // Quoted for the shell: a temporary folder's name may hold blanks.
    const auto quoted = [](const std::string& word) {
        std::string q = "'";
        // Inside single quotes a shell takes everything literally except the single quote itself.
        // That one is written by closing the quotes, adding an escaped quote and opening them
        // again, so it's becomes 'it'\''s'.
        for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    // Standard error is joined to the output, so a failed assertion or a syntax complaint comes
    // back in the returned text and shows up in the test's failure message.
    const std::string command =
        "python3 " + quoted(folder.file("read.py")) + " " + quoted(helpFile) + " " + quoted(windowsFile) + " 2>&1";
    std::string out;
    // If the command cannot be started at all, the result is an empty string. The callers notice
    // it because the counts they expect are then missing.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The next "<count> <id>" line of that reading; the id is the rest of the
// line, as an id may hold blanks (one of the link dialog's ends in four).
bool nextCountedId(std::istream& lines, int& count, std::string& id) {
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first blank only. "1 actions/connect" gives 1 and "actions/connect", and
        // blanks within or at the end of the id are kept, which splitting into words would lose.
        const std::size_t blank = line.find(' ');
        // Lines with no blank, or with one at the start, cannot hold a count and an id, and are
        // passed over. The two results are written just when a line fits, so at the end of the
        // text they keep their last values.
        if (blank == std::string::npos || blank == 0) continue;
        count = std::atoi(line.substr(0, blank).c_str());
        id = line.substr(blank + 1);
        return true;
    }
    return false;
}

// Compares the written help document with the records in memory, in both directions, after a real
// start. The frame has to run first, since the documents describe its menus and window.
TEST_F(StartUpShortcuts, TheAutomationDocumentsDescribeTheRunningFrameAndEveryHelpIdOnce) {
    start();
    vorn::testing_support::TempFolder out;
    EXPECT_EQ(vorn::saveHelpInfo(vorn::fromNativePath(out.file("help.json"))), 0);
    EXPECT_EQ(vorn::saveWindowEnumeration(vorn::fromNativePath(out.file("windows.json"))), 0);
    EXPECT_EQ(out.get("help.json"), vorn::generateHelpInfoText()) << "the file holds the text form";
    const std::string reading = pythonReading(out.file("help.json"), out.file("windows.json"));
    std::istringstream lines(reading);
    std::string menus;
    // The first line holds the menu names and must be taken off before the counting loop. It too
    // has a blank after its first word, so it would otherwise be read as a help id.
    std::getline(lines, menus);
    EXPECT_NE(menus.find("menus File|"), std::string::npos) << reading;
    EXPECT_NE(menus.find("|Configure|"), std::string::npos) << reading;
    // "|Context" has 8 characters, so the last 8 are compared to show that this menu comes last.
    // The length is tested first because substr throws when it is asked to start beyond the end.
    EXPECT_TRUE(menus.size() > 8 && menus.substr(menus.size() - 8) == "|Context") << menus;
    std::map<std::string, int> counted;
    int count = 0;
    std::string id;
    while (nextCountedId(lines, count, id)) counted[id] = count;
    const auto& records = vorn::HelpIds::instance().records();
    // Must come before the loop below: asking the map for an absent key adds it, which would
    // change the size. Equal sizes together with a count of 1 for each record mean that the
    // document has no id the program lacks and none twice.
    EXPECT_EQ(counted.size(), records.size()) << reading.substr(0, 400);
    for (const auto& [key, record] : records) EXPECT_EQ(counted[key], 1) << key;
    EXPECT_EQ(counted["actions/actions"], 1);
    // A path that cannot be written gives the stream's error.
    EXPECT_NE(vorn::saveHelpInfo(vorn::fromNativePath(out.file("no/such/folder/help.json"))), 0);
}

// The help the build installs beside the program has an entry for every
// help id the help document lists, on the page of its group.
TEST_F(StartUpShortcuts, EveryHelpIdOfTheHelpDocumentHasItsEntryInTheInstalledHelp) {
    start();
    // The help folder is sought beside the built program itself, so the test reads the pages as
    // they are installed and not their sources.
    const std::filesystem::path help = std::filesystem::path(CALVIX_EXECUTABLE).parent_path() / "help";
    vorn::testing_support::TempFolder out;
    ASSERT_EQ(vorn::saveHelpInfo(vorn::fromNativePath(out.file("help.json"))), 0);
    ASSERT_EQ(vorn::saveWindowEnumeration(vorn::fromNativePath(out.file("windows.json"))), 0);
    std::istringstream lines(pythonReading(out.file("help.json"), out.file("windows.json")));
    std::string menus;
    std::getline(lines, menus);
    // Pages already read, by name. Many ids share a page, so each file is opened once instead of
    // once per id.
    std::map<std::string, std::string> pages;
    std::vector<std::string> missing;
    int listed = 0;
    int count = 0;
    std::string id;
    while (nextCountedId(lines, count, id)) {
        ++listed;
        const std::string page = vorn::help_pages::pageOfId(id);
        if (!pages.count(page)) {
            std::ifstream in(help / page);
            // A page that does not exist reads as an empty text. No special case is needed: all
            // ids that belong on it are then reported as missing, with the page's name behind
            // them.
            pages[page] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        std::string anchor;
        // The id is searched as it stands inside a quoted HTML attribute, where an ampersand and a
        // double quote are written as entities. An id with "a&b" is therefore looked for as
        // "a&amp;b".
        for (char c : id) anchor += c == '&' ? std::string("&amp;") : c == '"' ? std::string("&quot;") : std::string(1, c);
        // The closing quote belongs to the search text. Without it, an id that is the beginning of
        // a longer one would be found in the longer one's entry.
        if (pages[page].find("id=\"" + anchor + "\"") == std::string::npos) missing.push_back(id + " (" + page + ")");
    }
    // Guards against an empty pass: if the document could not be read, the loop would not run and
    // nothing would be missing. The bound requires a reading of more than 500 ids.
    EXPECT_GT(listed, 500);
    std::string named;
    // Names at most 40 in the message to keep it readable; the total stands in front of them.
    for (std::size_t i = 0; i < missing.size() && i < 40; ++i) named += "\n" + missing[i];
    EXPECT_TRUE(missing.empty()) << missing.size() << " help ids have no entry:" << named;
}

// Escapes text the way the help pages hold it, so it can be searched in their source. It goes
// through the input character by character and does not look at its own output, so an ampersand it
// has written is not escaped again: "a<b" becomes "a&lt;b".
std::string htmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The script reference the build installs lists, in each script class's own
// section, every member the program's start-up registers for it (its bases'
// included) as a call writes it, with the script type it gives: the page is
// made from the bindings' own tables, and a class or member the program
// registers that the page lacks fails here.
TEST_F(StartUpShortcuts, TheInstalledScriptReferenceListsEveryRegisteredMemberWithItsArguments) {
    // The hooks go in before the frame starts and before the class names are asked for. The
    // reference is compared with what the program registers at its start, so the test has to take
    // the same steps first.
    installStartUpHooks();
    start();
    const std::filesystem::path file =
        std::filesystem::path(CALVIX_EXECUTABLE).parent_path() / "help" / "reference" / "scripting.html";
    std::ifstream in(file);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(page.empty()) << file;
    const std::vector<std::string> classes = jscript::scriptClassNames();
    // Some classes that must be registered, so that an incomplete class list cannot pass as a
    // complete reference. The loop below compares just the classes it is given.
    for (const char* started : {"App", "Ecu", "EcuDefinition", "EcuItem", "EcuLogMapTarget", "Window", "AppView"})
        EXPECT_NE(std::find(classes.begin(), classes.end(), started), classes.end()) << started;
    std::vector<std::string> missing;
    int rows = 0;
    for (const std::string& name : classes) {
        // A section begins at the heading that carries the class name as its id. The closing quote
        // keeps "Ecu" from finding the section of "EcuItem".
        const std::size_t start = page.find("<h3 id=\"" + htmlText(name) + "\">");
        if (start == std::string::npos) {
            missing.push_back(name + ": no section");
            continue;
        }
        const std::size_t next = page.find("<h3 ", start + 1);
        // The section ends where the next heading of the same level starts, or at the end of the
        // page for the last one. Searching within it means that a member listed under another
        // class does not count for this one.
        const std::string section = page.substr(start, next == std::string::npos ? std::string::npos : next - start);
        for (const jscript::ScriptMemberInfo& member : jscript::scriptClassMembers(name)) {
            ++rows;
            // Rows are identified by class and member together, as in "Ecu.map", because many
            // classes can have a member of the same name.
            const std::size_t at = section.find("<tr id=\"" + htmlText(name + "." + member.name) + "\">");
            // Cuts the row out up to its closing tag. A row that was not found stays empty, and
            // the signature search below then fails, so it is reported like a row with wrong
            // content.
            const std::string row =
                at == std::string::npos ? std::string() : section.substr(at, section.find("</tr>", at) - at);
            const bool written = row.find("<code>" + htmlText(jscript::memberSignature(member)) + "</code>") !=
                                 std::string::npos;
            // A member that gives no script class has nothing to link and passes. Otherwise the
            // row must link to the section of that class: for "Ecu.map" the target is "#EcuMap".
            const bool gives =
                member.resultClass.empty() || row.find("href=\"#" + htmlText(member.resultClass) + "\"") != std::string::npos;
            if (!written || !gives) missing.push_back(name + "." + jscript::memberSignature(member));
        }
    }
    // As with the help ids, a lower bound so that an empty member table does not pass for lack of
    // anything to compare.
    EXPECT_GT(rows, 200);
    std::string named;
    for (std::size_t i = 0; i < missing.size() && i < 40; ++i) named += "\n" + missing[i];
    EXPECT_TRUE(missing.empty()) << missing.size() << " members are not listed as registered:" << named;
    // Every script type the help names has its members, and each member
    // and class says what it does.
    EXPECT_EQ(page.find("No member table is registered"), std::string::npos);
    for (const std::string& name : classes) {
        EXPECT_FALSE(jscript::scriptClassAbout(name).empty()) << name;
        // Here the class's own members are walked, unlike above, where the bases' members were
        // included. A text belongs to the class that declares the member, so an inherited one is
        // checked at its base.
        for (const jscript::ScriptMemberInfo& member : jscript::ownScriptClassMembers(name))
            EXPECT_FALSE(jscript::scriptMemberAbout(name, member.name).empty()) << name << "." << member.name;
    }
    for (const char* type : {"Wizard", "Sequencer", "SequencerItem", "ComboBox", "Label", "NumberEdit",
                             "MultiSiteView", "View", "CheckableView", "MetaModelView"})
        EXPECT_NE(std::find(classes.begin(), classes.end(), type), classes.end()) << type;
    // What a user must write: the value scripts' handlers with an example,
    // and the site of a value.
    for (const char* taught : {"<code>onGetValue()</code>", "<code>onSetValue(value)</code>",
                               "function onGetValue() { return ecu.map(\"Fuel\").getReal([3, 2]); }",
                               "<code>[i, j]</code>", "one index per axis", "<code>onGetValue(checked)</code>", "<code>vyn.options.find(\"Test\")</code>"})
        EXPECT_NE(page.find(taught), std::string::npos) << taught;
    EXPECT_NE(page.find("<td>Writes a real value at the site; true when the write was accepted."), std::string::npos);
    // The help items of every script type and global function say what the
    // tables know of them, never that nothing is recorded.
    const std::filesystem::path ids = file.parent_path().parent_path() / "ids";
    for (const std::string& group : {std::string("scripting/global"), std::string("scripting/type/ComboBox"),
                                     std::string("scripting/type/Wizard"), std::string("scripting/type/Ecu")}) {
        // The group's name contains slashes, so the help code turns it into a file name. Using the
        // same function here keeps the test in step with the way the pages are named.
        std::ifstream itemsIn(ids / (vorn::help_pages::fileNameOfGroup(group) + ".html"));
        const std::string items((std::istreambuf_iterator<char>(itemsIn)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(items.empty()) << group;
        EXPECT_EQ(items.find("No text is recorded"), std::string::npos) << group;
        // Takes the part after the last slash: "scripting/type/ComboBox" gives "ComboBox" and
        // "scripting/global" gives "global". The latter is no class and has no description to look
        // for.
        const std::string type = group.substr(group.rfind('/') + 1);
        if (type != "global") {
            EXPECT_NE(items.find(htmlText(jscript::scriptClassAbout(type))), std::string::npos) << group;
        }
    }
    // As a script writer reads them: the arguments, and what a member gives.
    EXPECT_NE(page.find("<code>setReal(value, [axes])</code>"), std::string::npos);
    EXPECT_NE(page.find("<tr id=\"Ecu.map\"><td><code>map(name)</code></td><td>method</td><td><a href=\"#EcuMap\">"),
              std::string::npos);
}

}  // namespace

namespace {

// The demo commands: at most ten of the demo folder's files, those whose
// name before the last two extensions ends in "DEMO" first, each labelled
// with its number and path.
TEST_F(AppActionsTest, TheDemoCommandsListTenDemoFilesAtMostWithTheDemoNamesFirst) {
    // Builds a folder with twelve calibrations and one other file, more than the ten the commands
    // have room for, so that both the limit and the choice are put to the test.
    vorn::testing_support::TempFolder calibrations;
    std::filesystem::create_directories(calibrations.path() / "demo");
    std::vector<std::string> files;
    // Eleven plain files, "demo.cal101.ZolTune" to "demo.cal111.ZolTune". Without the last two
    // extensions each leaves "demo", which does not end in "DEMO".
    for (int i = 1; i <= 11; ++i) files.push_back("demo.cal" + std::to_string(100 + i) + ".ZolTune");
    // Without ".ZolTune" and ".v2" this leaves "demo.SHOWDEMO", which ends in "DEMO". It is added
    // after the eleven others, so its first place in the list cannot come from the order of
    // creation.
    files.push_back("demo.SHOWDEMO.v2.ZolTune");
    files.push_back("demo.other.txt");  // not a calibration
    for (const std::string& name : files) calibrations.put("demo/" + name, "x");
    String& base = ::appSettings().user.baseCal;
    // A copy, whereas base is a reference into the program's settings. The old folder is put back
    // at the end, because those settings outlive the temporary folder.
    const String kept = base;
    base = vorn::fromNativePath(calibrations.str());
    vorn::RecentFiles& list = AppActions::demoCalibrationList();
    list.files.clear();
    // The list has a file of its own besides the entries in memory. Both are emptied, so entries
    // from an earlier run can neither fill the ten places nor come back through the file.
    std::filesystem::remove(vorn::toFsPath(list.filePath));

    EXPECT_EQ(actions().updateDemoCalibrations(), 10);
    ASSERT_EQ(list.files.size(), 10u);
    EXPECT_EQ(vorn::toFsPath(list.files[0]).filename(), "demo.SHOWDEMO.v2.ZolTune");
    for (int k = 0; k < 10; ++k) {
        // The command's number counts from one and the list from zero: index 0 is labelled "&1 "
        // and index 9 "&10 ", each followed by the path. The ampersand stands before the number,
        // so in "&10 " the mnemonic is the digit 1.
        EXPECT_EQ(actions().demoCalibrations[k].label(), String::Format("&%d ", k + 1) + list.files[k]) << k;
        EXPECT_EQ(vorn::toFsPath(list.files[k]).extension(), ".ZolTune");
    }
    base = kept;
    // The list is reached through a static function and is not this frame's own, so it is emptied
    // here and keeps no paths into the temporary folder, which goes away at the end of the test.
    list.files.clear();
}

}  // namespace
