#pragma once
// A free-standing, resizable window that edits one calibration table in a
// graph above a grid, both over the table's shared model, so that an edit
// in one shows in the other. Modeless; closing destroys it. It opens at
// 800 x 600 (scaled) centred on the screen, then where the last one was:
// "TableEditorDialog/geometry" and "TableEditorDialog/splitter" keep the
// window and the sash. When the table's definition goes away the dialog
// stays open with both editors unbound.
//
// GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/shell/Dialog.h"

class Session;
class TableGraphPanelScrolled;
class TableGridPanel;

namespace vorn::gui::wx {
class SplitterLayout;
}
namespace vorncom {
class Table;
class Vyn;
}  // namespace vorncom

class TableEditorDialog : public vorn::gui::wx::Dialog {
public:
    static constexpr const char* kGeometryKey = "TableEditorDialog/geometry";
    static constexpr const char* kSplitterKey = "TableEditorDialog/splitter";

    TableEditorDialog(wxWindow* parent, vorncom::Table* table, Session* session);
    ~TableEditorDialog() override;

    vorncom::Table* table() const { return m_table; }
    TableGraphPanelScrolled* graph() const { return m_graph; }
    TableGridPanel* grid() const { return m_grid; }
    vorn::gui::wx::SplitterLayout* splitter() const { return m_splitter; }

private:
    void definitionGone();
    void saveSettings();

    vorncom::Table* m_table = nullptr;
    vorn::gui::wx::SplitterLayout* m_splitter = nullptr;
    TableGraphPanelScrolled* m_graph = nullptr;
    TableGridPanel* m_grid = nullptr;
    vorn::SignalConnection m_definitionConnection;
    bool m_saved = false;
};
