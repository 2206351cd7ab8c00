#pragma once
// "Configure Columns": the frame in which the user edits the difference
// columns of a comparison on a copy of its column set: a list of the
// columns (names edited in place), "&Add" and "&Delete", the predefined
// expressions and a JavaScript editor for the current column's expression.
// "&OK" hands the copy to the owner through apply; "&Cancel" drops it.
//
// GUI thread only.

#include "app/base/conversion/DifferenceColumns.h"
#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/frame.h>

#include <vector>

class wxComboBox;

namespace jscript {
class CodeEditor;
}
namespace vorn::gui::wx {
class Button;
class ModelGrid;
class StringEditorFactory;
}  // namespace vorn::gui::wx

namespace vorncom {

struct ColumnScriptModelTraits : vorn::FieldTraits<ColumnScriptModelTraits, ColumnScriptEntry> {
    ColumnScriptModelTraits();
    vorn::String getDisplayText(const ColumnScriptEntry& entry, int) const { return entry.name; }
};
using ColumnScriptModel = vorn::DequeModel<ColumnScriptEntry, ColumnScriptModelTraits>;

class ColumnConfigFrame : public wxFrame, public vorn::GuardedObject {
public:
    explicit ColumnConfigFrame(wxWindow* parent);
    ~ColumnConfigFrame() override;

    // A copy of the owner's columns; the first becomes the current one.
    void setColumns(const std::vector<ColumnScriptEntry>& columns);
    std::vector<ColumnScriptEntry> columns() const;

    void addColumn();
    void deleteColumn();
    void accept();
    // Shows the predefined entry's expression in the editor.
    void choosePredefined(int index);

    vorn::gui::wx::ModelGrid* grid() const { return m_grid; }
    wxComboBox* predefinedBox() const { return m_predefined; }
    jscript::CodeEditor* editor() const { return m_editor; }
    wxWindow* detailPanel() const { return m_detail; }
    vorn::gui::wx::Button* addButton() const { return m_add; }
    vorn::gui::wx::Button* deleteButton() const { return m_delete; }
    vorn::gui::wx::Button* okButton() const { return m_ok; }
    vorn::gui::wx::Button* cancelButton() const { return m_cancel; }
    int currentColumn() const { return m_current; }

    vorn::Signal<ColumnConfigFrame*> apply;

private:
    void onSelectionChanged();
    void storeEdits();
    void showColumn(int row);

    vorn::RCPtr<ColumnScriptModel> m_model;
    std::unique_ptr<vorn::gui::wx::StringEditorFactory> m_nameEditor;
    vorn::gui::wx::ModelGrid* m_grid = nullptr;
    wxWindow* m_detail = nullptr;
    wxComboBox* m_predefined = nullptr;
    jscript::CodeEditor* m_editor = nullptr;
    vorn::gui::wx::Button* m_add = nullptr;
    vorn::gui::wx::Button* m_delete = nullptr;
    vorn::gui::wx::Button* m_ok = nullptr;
    vorn::gui::wx::Button* m_cancel = nullptr;
    int m_current = -1;
};

}  // namespace vorncom
