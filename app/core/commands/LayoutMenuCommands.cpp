/*
 * Fills the Layout menu's rows of the action table and carries out the two commands that need more
 * than one call on the main frame. The handlers keep a pointer to the frame or to this object and
 * run long after registration, so both must live as long as the commands can be triggered. What
 * may be absent, such as the document area or the tab-button set, is fetched when a handler runs
 * and checked for null there. State is read back from its owner (the frame, the settings or the
 * document area) instead of being kept here.
 */
#include "app/core/commands/LayoutMenuCommands.h"

#include "app/base/settings/AppSettings.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/FullScreenOptions.h"
#include "app/core/TabButtons.h"
#include "app/core/commands/ViewMenuCommands.h"
#include "app/gui/docking/ComponentLayoutMenu.h"
#include "app/gui/layouts/TabButtonsDialog.h"
#include "app/gui/workspace/MainDocumentPanel.h"

namespace gw = vorn::gui::wx;

void LayoutMenuCommands::registerRows(AppActions& table) {
    // The handlers capture this pointer by value. A reference to the local would dangle once
    // registration returns.
    AppMainFrame* frame = &m_frame;
    // Makes the handler for one full-screen option. The option value is copied into the returned
    // handler, so the four rows below share one body: checking Status Bar, for example, calls
    // setFullScreenOption(full_screen::StatusBar, true).
    auto fullScreenOption = [frame](uint32_t option) -> AppActions::Handler {
        return [frame, option](bool checked, gw::ActionEventArgs&) { frame->setFullScreenOption(option, checked); };
    };
    table.setupAction(table.fullscreen, "actions/fullscreen", "Toggle full screen mode\tF11", "layout_fullscreen_",
                      "fullscreen.png", [this](bool, gw::ActionEventArgs&) { toggleFullScreen(); });
    table.setupAction(table.fullscreenStatusBar, "actions/fullscreenStatusBar", "Status Bar",
                      "layout_fullscreen_opt_statusbar_", nullptr, fullScreenOption(full_screen::StatusBar));
    table.setupAction(table.fullscreenMenuBar, "actions/fullscreenMenuBar", "Menu Bar", "layout_fullscreen_opt_menubar_",
                      nullptr, fullScreenOption(full_screen::MenuBar));
    table.setupAction(table.fullscreenToolBar, "actions/fullscreenToolBar", "Tool Bar", "layout_fullscreen_opt_toolbar_",
                      nullptr, fullScreenOption(full_screen::ToolBar));
    table.setupAction(table.fullscreenDockedWindows, "actions/fullscreenDockedWindows", "Docked Windows",
                      "layout_fullscreen_opt_dockedwindows_", nullptr, fullScreenOption(full_screen::DockedWindows));

    // The layout files.
    table.setupAction(table.saveLayout, "actions/saveLayout", "&Save Layout...", "layout_save_layout_", "saveas.png",
                      [frame](bool, gw::ActionEventArgs&) { frame->saveLayoutAs(); });
    table.setupAction(table.layoutClear, "actions/layoutClear", "&Clear Layout", "layout_clear_", "close.png",
                      [frame](bool, gw::ActionEventArgs&) { frame->clearLayout(); });
    // Open and Switch run the same frame function, and the flag alone tells them apart: false
    // here, true for Switch.
    table.setupAction(table.openLayout, "actions/openLayout", "&Open Layout...", "layout_open_layout_",
                      "folder-open.png", [frame](bool, gw::ActionEventArgs&) { frame->openLayoutCommand(false); });
    table.setupAction(table.switchLayout, "actions/switchLayout", "&Switch Layout...", "layout_switch_layout_",
                      "tab.png", [frame](bool, gw::ActionEventArgs&) { frame->openLayoutCommand(true); });

    // The working layout.
    table.setupAction(table.saveWorkingLayout, "actions/saveWorkingLayout", "Save &Working Layout Now",
                      "layout_save_default_tabs_", "save.png",
                      [frame](bool, gw::ActionEventArgs&) { frame->saveWorkingLayout(); });
    table.setupAction(table.revertToLastWorkingLayout, "actions/revertToLastWorkingLayout",
                      "&Revert to Last Working Layout", "layout_revert_to_last_working_layout_", "undo.png",
                      [frame](bool, gw::ActionEventArgs&) { frame->revertToLastWorkingLayout(); });
    table.setupAction(table.deleteWorkingLayout, "actions/deleteWorkingLayout", "&Delete Working Layout",
                      "layout_delete_working_layout_", "delete.png",
                      [frame](bool, gw::ActionEventArgs&) { frame->deleteWorkingLayout(); });
    // The position in this list is the mode number: 0 asks, 1 saves, 2 discards. The loop hands it
    // to setAutoSaveMode and compares it with the stored tabsSaveMode, so reordering the rows
    // would change the meaning of settings already stored. The labels below must keep the same
    // order.
    const std::pair<gw::Action*, const char*> modes[] = {
        {&table.autoSaveLayoutAlwaysAsk, "actions/autoSaveLayoutAlwaysAsk"},
        {&table.autoSaveLayoutAlwaysSave, "actions/autoSaveLayoutAlwaysSave"},
        {&table.autoSaveLayoutAlwaysDiscard, "actions/autoSaveLayoutAlwaysDiscard"}};
    const char* modeLabels[] = {"Autosave: Ask I&f Changed", "A&utosave: Always Save", "Au&tosave: Always Discard"};
    for (int mode = 0; mode < 3; ++mode) {
        // Refers to the table's own action, not to a loop variable, so the handler's capture by
        // reference stays valid after the loop for as long as the table lives. The mode is
        // captured by value because it changes with each pass.
        gw::Action& action = *modes[mode].first;
        table.setupAction(action, modes[mode].second, modeLabels[mode], nullptr, nullptr,
                          [frame, mode, &action](bool checked, gw::ActionEventArgs&) {
                              // With mode 1 stored, unchecking row 1 puts its check mark back,
                              // while an uncheck of row 0 is left as it is. Neither case goes on
                              // to setAutoSaveMode.
                              if (!checked) {
                                  // A radio item: choosing the checked one keeps it checked.
                                  if (int(appSettings().user.tabsSaveMode) == mode) action.setChecked(true);
                                  return;
                              }
                              frame->setAutoSaveMode(mode);
                          });
        action.setCheckable();
    }
    // Comes after the loop, when all three rows are set up and checkable, so that the stored mode
    // can be shown on its row.
    table.checkAutoSaveMode(int(appSettings().user.tabsSaveMode));

    table.setupAction(table.layoutHierarchy, "actions/layoutHierarchy", "&Layout Hierarchy...", "layout_hierarachy_",
                      "windows.png", [frame](bool, gw::ActionEventArgs&) { showLayoutHierarchy(*frame); });
    // The page's Layout sub-menu leads with the same command.
    vorn::setLayoutHierarchyActionHook([]() -> gw::Action* {
        // The hook captures nothing and looks the table up at each call, so it keeps no pointer to
        // the table being filled here. Its caller has to expect null when there is no table.
        AppActions* actions = appActions();
        return actions ? &actions->layoutHierarchy : nullptr;
    });

    // The document area's tabs and lock.
    table.setupAction(table.newTab, "actions/newTab", "&New Tab...\tCtrl-B", "layout_new_tab_", "plus.png",
                      [frame](bool, gw::ActionEventArgs&) {
                          if (vorn::MainDocumentPanel* area = frame->documentArea()) area->newTab(true);
                      });
    table.setupAction(table.newNestedTab, "actions/newNestedTab", "&New Nested Tab...", "layout_new_nested_tab_",
                      "plus.png", [frame](bool, gw::ActionEventArgs&) {
                          if (vorn::MainDocumentPanel* area = frame->documentArea()) area->newTabsView();
                      });
    // Names the table's member, so the handler that captures it by reference is bound to that
    // member and not to this function's local name.
    gw::Action& lock = table.lock;
    table.setupAction(lock, "actions/lock", "Lock La&yout (All Tabs)\tCtrl-Alt-L", "layout_lock_", "layout-lock.png",
                      [&lock, frame](bool checked, gw::ActionEventArgs&) {
                          vorn::MainDocumentPanel* area = frame->documentArea();
                          // Nothing is done when the area already has the requested state: checked
                          // is true and the area is locked, for instance. This also ends the
                          // matter should setting the lock or the check mark lead back into this
                          // handler.
                          if (!area || area->isLocked() == checked) return;
                          area->setLocked(checked);
                          // Brings the check mark into line after the lock has been set, and
                          // writes it only when it differs.
                          if (lock.isChecked() != checked) lock.setChecked(checked);
                      });
    lock.setCheckable();
    table.setupAction(table.layoutFileButtons, "actions/layoutFileButtons", "C&onfigure Layout File Buttons...",
                      "layout_configure_layout_file_buttons_", nullptr,
                      [this](bool, gw::ActionEventArgs&) { editTabButtons(); });
}

// Goes by the frame's present state and not by the command's check mark, so the result is right
// even if full screen was entered or left by another route.
void LayoutMenuCommands::toggleFullScreen() { m_frame.setFullScreenMode(!m_frame.isFullScreenMode()); }

// Lets the user edit the buttons in a modal dialog and copies the result into the frame's set
// after OK. Any other way out returns before the copying, the rebuilding and the saving.
void LayoutMenuCommands::editTabButtons() {
    TabButtons* set = m_frame.tabButtons();
    // An existing set is used as it is; without one the frame is asked for a new one. The command
    // ends if that gives null too, so set can be dereferenced from here on.
    if (!set && !(set = m_frame.newTabButtons())) return;
    vorn::layouts::TabButtonsDialog dialog(&m_frame, *set);
    if (dialog.ShowModal() != wxID_OK) return;
    set->ecuName = dialog.buttons.ecuName;
    set->ecuVersion = dialog.buttons.ecuVersion;
    // The old buttons go first, since the loop inserts the dialog's full list. Without this, three
    // old buttons and two from the dialog would make five instead of two.
    set->buttons.clear();
    for (int row = 0; row < dialog.buttons.buttons.count(); ++row)
        set->buttons.insert(-1, dialog.buttons.buttons.items[row]);
    // Rebuilding and saving wait until the set is completely filled; any earlier they would meet
    // the old list or a half-copied one.
    m_frame.rebuildTabButtons();
    m_frame.saveTabButtons();
}
