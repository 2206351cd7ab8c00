/*
 * Fills the rows of the Tools, Configure and Wizards commands and manages the keyboard shortcut
 * dialog. Simple commands go straight to the frame or to a function that shows a dialog. The units
 * and shortcut dialogs stay open beside the main window, so their code tells a first opening from
 * a repeated one and connects signals just for the first. The shortcut dialog is remembered
 * through a weak reference, which becomes null when the window is destroyed.
 */
#include "app/core/commands/ToolsMenuCommands.h"

#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/HelpCommands.h"
#include "app/core/WizardLibrary.h"
#include "app/gui/controllers/LinkedControllersDialog.h"
#include "app/gui/settings/PreferencesDialog.h"
#include "app/gui/settings/UserScalarConfigDialog.h"
#include "app/gui/wizards/ActionConfigDialog.h"

namespace gw = vorn::gui::wx;

void ToolsMenuCommands::registerRows(AppActions& table) {
    AppMainFrame* frame = &m_frame;
    // Freeze passes the command's checked state on, whereas the coarse edit below ignores it and
    // leaves the switching to the frame.
    table.setupAction(table.toggleFreeze, "actions/toggleFreeze", "Toggle &Freeze Channels\tF8", "tools_toggle_freeze_",
                      nullptr, [frame](bool checked, gw::ActionEventArgs&) { frame->setFreeze(checked); });
    table.setupAction(table.toggleCoarseEdit, "actions/toggleCoarseEdit", "&Toggle Coarse/Fine Edit Mode\tF4",
                      "tools_toggle_coarse_edit_", nullptr,
                      [frame](bool, gw::ActionEventArgs&) { frame->toggleCoarseEdit(); });

    // Configure.
    table.setupAction(table.preferences, "actions/preferences", "&Preferences...\tAlt-F7", "configure_preferences_",
                      nullptr, [frame](bool, gw::ActionEventArgs&) { vorn::showPreferences(frame, 4); });
    vorn::setUnitsHelpHandler([](int topic, wxWindow* parent) { showHelpTopic(topic, parent); });
    table.setupAction(table.units, "actions/units", "&Units / Scaling...", "configure_units_", "units.png",
                      [frame](bool, gw::ActionEventArgs&) {
                          // Has to be read before the dialog is shown, because afterwards a dialog
                          // exists in either case and a new one could not be told from an old one.
                          const bool fresh = vorn::userScalarConfigDialog() == nullptr;
                          vorn::UserScalarConfigDialog* dialog = vorn::showUserScalarConfigDialog(frame, frame->session());
                          // Connects once per dialog. Without the test, choosing the command three
                          // times with the dialog open would leave three connections, and one
                          // session change would call setSession three times. The handler holds a
                          // plain pointer to the dialog, which is why the dialog is also passed as
                          // the connection's guarded object.
                          if (fresh)
                              frame->sessionChanged.connect([dialog](Session* session) { dialog->setSession(session); },
                                                            static_cast<vorn::GuardedObject*>(dialog));
                      });
    table.setupAction(table.linkedControllers, "actions/linkedControllers", "&Linked Controllers...",
                      "configure_linked_controllers_", "potbox.png",
                      [frame](bool, gw::ActionEventArgs&) { vorn::showLinkedControllers(frame); });
    // The theme is read from the theme settings at start-up: the command
    // is there to be invoked (by a script or a client) and changes nothing
    // while the program runs; no menu offers it.
    table.setupAction(table.darkMode, "actions/darkMode", "Toggle Dark Theme", "configure_dark_mode_", "theme.png",
                      [](bool, gw::ActionEventArgs&) {});
    // The user's keyboard shortcuts.
    table.setupAction(table.actions, "actions/actions", "Keyboard &Shortcuts...", "configure_actions_", "keyboard.png",
                      [this](bool, gw::ActionEventArgs&) { configureShortcuts(); });

    // The user's wizards.
    table.setupAction(table.wizardsManage, "actions/wizardsManage", "&Manage Wizards...", "wizards_manage_",
                      "wizard.png", [this](bool, gw::ActionEventArgs&) { manageWizards(); });

    // The quick-key dialogs and the fuel map's commands go to the current
    // view; the channels' observed ranges are reset over the session.
    table.setupViewToolRows(frame);
    table.setupChannelRows(frame);
}

void ToolsMenuCommands::manageWizards() { m_frame.wizardLibrary().manage(&m_frame); }

// The weak reference is typed as a plain window because the header merely declares the dialog
// class, so the cast is made here. A null reference casts to null, which callers read as no open
// dialog.
vorn::ActionConfigDialog* ToolsMenuCommands::shortcutDialog() const {
    return dynamic_cast<vorn::ActionConfigDialog*>(m_shortcutDialog.get());
}

void ToolsMenuCommands::configureShortcuts() {
    // Show comes before Raise so that a dialog that still exists but is hidden becomes visible
    // again.
    if (vorn::ActionConfigDialog* open = shortcutDialog()) {
        open->Show();
        open->Raise();
        return;
    }
    // Not deleted here: as a child window it belongs to the frame, which destroys it at the latest
    // with itself.
    auto* dialog = new vorn::ActionConfigDialog(&m_frame, m_frame.actions());
    // Remembered before it is shown, so the next call finds this dialog and does not make a second
    // one.
    m_shortcutDialog = dialog;
    AppMainFrame* frame = &m_frame;
    // Connected before the dialog appears, so that no change made in it goes unreported to the
    // frame.
    dialog->shortcutsChanged.connect([frame] { frame->commandsChanged(); }, frame);
    dialog->Show();
}
