#include "app/core/commands/EditMenuCommands.h"

#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/FrameHandOffs.h"
#include "app/core/commands/ViewMenuCommands.h"
#include "app/gui/layouts/LayoutSearchDialog.h"
#include "app/gui/workspace/AppView.h"
#include "framework/core/Command.h"

#include <wx/wupdlock.h>

namespace gw = vorn::gui::wx;

void EditMenuCommands::registerRows(AppActions& table) {
    AppMainFrame* frame = &m_frame;
    table.setupAction(table.undo, "actions/undo", "&Undo\tCtrl-Z", "edit_undo_", "undo.png",
                      [this](bool, gw::ActionEventArgs&) { undo(); });
    table.setupAction(table.redo, "actions/redo", "&Redo\tCtrl-Y", "edit_redo_", "redo.png",
                      [this](bool, gw::ActionEventArgs&) { redo(); });
    table.setupAction(table.find, "actions/find", "&Find View...\tCtrl+F", "edit_find_in_layout_", "search.png",
                      [frame](bool, gw::ActionEventArgs&) { vorn::showLayoutSearch(frame); });

    // The edit commands ask the current view; without one the command stays
    // unhandled and may be taken elsewhere.
    using ViewOperation = bool (*)(vorn::AppView&, gw::ActionEventArgs&);
    auto viewCommand = [](ViewOperation operation) -> AppActions::Handler {
        return [operation](bool, gw::ActionEventArgs& event) {
            // The view that has the focus (a menu or a shortcut leaves it
            // there); the application's record of the last focus may name a
            // window that has gone since.
            vorn::AppView* view = vorn::AppView::focusedView();
            event.handled = view && operation(*view, event);
        };
    };
    table.setupAction(table.editCut, "actions/editCut", "Cu&t\tCtrl-X", "edit_cut_", "cut.png",
                      viewCommand([](vorn::AppView& v, gw::ActionEventArgs&) {
                          v.cut();
                          return true;
                      }));
    table.setupAction(table.editCopy, "actions/editCopy", "Cop&y\tCtrl-C", "edit_copy_", "copy.png",
                      viewCommand([](vorn::AppView& v, gw::ActionEventArgs&) {
                          v.copy();
                          return true;
                      }));
    table.setupAction(table.editPaste, "actions/editPaste", "&Paste\tCtrl-V", "edit_paste_", "paste.png",
                      viewCommand([](vorn::AppView& v, gw::ActionEventArgs&) {
                          v.paste();
                          return true;
                      }));
    table.setupAction(table.editDelete, "actions/editDelete", "&Delete\tDel", "edit_delete_", "delete.png",
                      viewCommand([](vorn::AppView& v, gw::ActionEventArgs&) { return v.deleteSelection(); }));
    table.setupAction(table.selectAll, "actions/selectAll", "Select &All\tCtrl-A", "edit_select_all_", "select-all.png",
                      viewCommand([](vorn::AppView& v, gw::ActionEventArgs&) {
                          v.selectAll();
                          return true;
                      }));
    table.setupAction(table.selectNone, "actions/selectNone", "Select &None\tESC", "edit_select_none_", nullptr,
                      viewCommand([](vorn::AppView& v, gw::ActionEventArgs&) {
                          v.selectNone();
                          return true;
                      }));
    // Rows and columns belong to the grid views, which take them as their
    // own context commands.
    table.setupAction(table.selectRow, "actions/selectRow", "Select &Row\tR", "edit_select_row_", nullptr,
                      viewCommand([](vorn::AppView& v, gw::ActionEventArgs& e) {
                          return v.onContextAction("actions/selectRow", false, e);
                      }));
    table.setupAction(table.selectColumn, "actions/selectColumn", "Select &Column\tC", "edit_select_column_", nullptr,
                      viewCommand([](vorn::AppView& v, gw::ActionEventArgs& e) {
                          return v.onContextAction("actions/selectColumn", false, e);
                      }));
    table.setupAction(table.undoHistory, "actions/undoHistory", "&History\tCtrl-H", "edit_history_", "history.png",
                      [frame](bool, gw::ActionEventArgs&) { showUndoHistory(*frame); });
}

void EditMenuCommands::undo() { runHistoryStep(true); }
void EditMenuCommands::redo() { runHistoryStep(false); }

void EditMenuCommands::runHistoryStep(bool undoStep) {
    vorn::CommandHistory* history = m_frame.undoHistory();
    if (!history) return;
    wxWindowUpdateLocker frozen(&m_frame);
    CalibrationChangeBatch batch(m_frame.mediator());
    if (undoStep)
        history->undo();
    else
        history->redo();
}

void EditMenuCommands::updateStates(AppActions& table) {
    vorn::CommandHistory* history = m_frame.undoHistory();
    table.undo.setEnabled(history && history->canUndo());
    table.redo.setEnabled(history && history->canRedo());
}
