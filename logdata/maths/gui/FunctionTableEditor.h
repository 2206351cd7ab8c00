#pragma once
// Editing a raw-to-real function table in a grid: one row per entry and an
// append row, a cell editor per value, a context menu to insert, delete,
// copy and paste, and the clipboard in the spreadsheet text form of
// FunctionTableText.h. GUI thread only.

#include "ecu/definition/FunctionTable.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelProxyReflow.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <vector>

class wxMenu;

namespace vorn::gui::wx {
class ModelGridAuto;
}

namespace yev {

// What the grid's cell editors hand their values to.
class IFunctionTableEditor {
public:
    virtual void commitEdit() = 0;
    virtual void setRaw(int row, const vorn::String& text) = 0;
    virtual void setReal(int row, const vorn::String& text) = 0;

protected:
    ~IFunctionTableEditor() = default;
};

struct FunctionTableEntryTraits : vorn::FieldTraits<FunctionTableEntryTraits, vorncom::FunctionTable::Entry> {
    FunctionTableEntryTraits();
    vorn::String getDisplayText(const vorncom::FunctionTable::Entry& entry, int column) const;
};

// The entries of one table; column 0 "Input" the raw value, 1 "Output" the real.
class FunctionTableModel : public vorn::DequeModel<vorncom::FunctionTable::Entry, FunctionTableEntryTraits> {
public:
    explicit FunctionTableModel(IFunctionTableEditor* owner) : m_owner(owner), m_newRow(defaultEntry()) {}
    IFunctionTableEditor* owner() const { return m_owner; }

    // Input 0 as a 2-byte unsigned number, output 0.0.
    static vorncom::FunctionTable::Entry defaultEntry();
    // What a row made past the end (Insert, a sensor table's new row) starts from.
    const vorncom::FunctionTable::Entry& newRowEntry() const { return m_newRow; }

    using DequeModel::removeRow;
    using DequeModel::sort;
    // Replaces every row: the old rows reported removed, the new inserted,
    // then the whole-model change.
    void setEntries(const std::vector<vorncom::FunctionTable::Entry>& entries);
    void removeRow(int row) { removeRow(row, vorn::rootIndex()); }
    // The selected rows, in order, before target (negative: the end); the
    // block's new first row, -1 for an empty selection.
    int moveRowsTo(const vorn::ModelSelection& selection, int target);
    // One place up (direction < 0) or down; false when a selected row is
    // already at that end.
    bool moveSelected(const vorn::ModelSelection& selection, int direction);
    // By the column's value (0 input, 1 output), order 1 ascending, 2
    // descending; other orders leave the rows.
    void sort(int column, int order);
    // The first row whose cell text in the column equals the text (letter
    // case ignored unless exact); an invalid index when none does. Not the
    // framework's find, which searches by role.
    vorn::ModelIndex findCell(const vorn::String& text, int column, bool exact) const;

private:
    IFunctionTableEditor* m_owner;
    vorncom::FunctionTable::Entry m_newRow;
};

class FunctionTableEditorPanel : public vorn::gui::wx::Panel, public IFunctionTableEditor {
public:
    enum Command { InsertCommand = 6000, DeleteCommand = 6001, CopyCommand = 6005, PasteCommand = 6006 };
    static constexpr const char* kIncompatibleClipboard = "The clipboard does not appear to have compatible data";

    FunctionTableEditorPanel(wxWindow* parent, const vorn::RCPtr<vorncom::FunctionTable>& table);
    ~FunctionTableEditorPanel() override;

    void commitEdit() override;
    void setRaw(int row, const vorn::String& text) override;
    void setReal(int row, const vorn::String& text) override;

    void copyTable();
    void pasteTable();
    // The menu for a point of the grid, then the chosen command carried out.
    void showContextMenu(int x, int y);
    // The menu as it opens over a row (-1: outside the rows).
    std::unique_ptr<wxMenu> contextMenu(int row) const;
    void runCommand(int command, int row);
    void deleteCurrentRow();
    void insertAtCurrentRow();
    void setFirstFlag(bool value);
    void setSecondFlag(bool value);

    // Inputs read as real numbers when pasted (a sensor's volts), not raw
    // integers.
    void setRealInputs(bool on) { m_realInputs = on; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    const vorn::RCPtr<vorncom::FunctionTable>& table() const { return m_table; }
    vorn::gui::wx::ModelGridAuto* grid() const { return m_grid; }
    FunctionTableModel& model() { return *m_model; }

private:
    // The model's entries become the table's and the grid shows them.
    void showTable();
    void onKeyDown(wxKeyEvent& event);

    std::unique_ptr<FunctionTableModel> m_model;
    std::unique_ptr<vorn::ModelProxyBackInserter> m_rows;
    vorn::RCPtr<vorncom::FunctionTable> m_table;
    bool m_modified = false;
    bool m_realInputs = false;
    vorn::gui::wx::ModelGridAuto* m_grid = nullptr;
};

// A dialog around the panel that hands it the copy and paste commands.
class FunctionTableEditor : public vorn::gui::wx::Dialog {
public:
    FunctionTableEditor(wxWindow* parent, const vorn::RCPtr<vorncom::FunctionTable>& table);

    FunctionTableEditorPanel* panel() const { return m_panel; }
    void copyTable() { m_panel->copyTable(); }
    void pasteTable() { m_panel->pasteTable(); }

private:
    FunctionTableEditorPanel* m_panel = nullptr;
};

}  // namespace yev
