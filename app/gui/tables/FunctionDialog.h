#pragma once
// The modeless dialog in which the user types a function script for the
// Function command of map, table and channel views: a one-line edit, or in
// the advanced view the list of script variables beside a code editor. The
// dialog only hands the text on (applyRequested); its opener runs it. "Apply
// to Selection" and whether the advanced view was in use at the last OK are
// remembered for the life of the process. GUI thread only.

#include "app/base/tables/FunctionScript.h"
#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>

class wxBoxSizer;
class wxButton;
class wxCheckBox;

namespace vorn::gui::wx {
class CodeEditor;
class ModelGridAuto;
class Splitter;
class TextEdit;
}  // namespace vorn::gui::wx

struct VariableInfoTraits : vorn::FieldTraits<VariableInfoTraits, VariableInfo> {
    VariableInfoTraits();
    vorn::String getDisplayText(const VariableInfo& row, int) const { return row.name; }
};
using VariableInfoModel = vorn::DequeModel<VariableInfo, VariableInfoTraits>;

class FunctionDialog : public vorn::gui::wx::Dialog {
public:
    FunctionDialog(wxWindow* parent, const vorn::String& title);
    ~FunctionDialog() override;

    void setScript(const vorn::String& text);
    void focusEditor();
    vorn::String scriptText() const;
    void apply();
    void onOk();
    void onCancel();
    void setAdvanced(bool on);
    bool isAdvanced() const { return m_advanced; }
    // Inserts the variables-list row's name at the code editor's caret.
    void activateVariable(int row);

    // (script text, apply to selection)
    vorn::Signal<const vorn::String&, bool> applyRequested;

    // The process-wide memories.
    static bool& rememberedApplyToSelection();
    static bool& rememberedAdvancedView();

    // The controls, for the tests.
    wxCheckBox* advancedCheck() const { return m_advancedCheck; }
    wxCheckBox* applySelectionCheck() const { return m_selectionCheck; }
    vorn::gui::wx::TextEdit* edit() const { return m_edit; }
    vorn::gui::wx::CodeEditor* codeEditor() const { return m_code; }
    vorn::gui::wx::Splitter* splitter() const { return m_splitter; }
    VariableInfoModel* variables() const { return m_variables.get(); }

private:
    void buildAdvancedPanel();

    wxCheckBox* m_advancedCheck = nullptr;
    vorn::gui::wx::TextEdit* m_edit = nullptr;
    wxCheckBox* m_selectionCheck = nullptr;
    wxBoxSizer* m_body = nullptr;
    vorn::gui::wx::Splitter* m_splitter = nullptr;
    vorn::gui::wx::ModelGridAuto* m_grid = nullptr;
    vorn::gui::wx::CodeEditor* m_code = nullptr;
    std::unique_ptr<VariableInfoModel> m_variables;
    bool m_advanced = false;
};
