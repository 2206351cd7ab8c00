/*
 * Collects a function script from the user and emits it, with the selection choice, through
 * applyRequested. The simple edit and the splitter with the code editor take turns in one sizer;
 * setAdvanced swaps them and carries the text across. The splitter, its variables list and the
 * editor are built at the first switch, so their pointers are null until then and the other
 * methods test for that. Apply emits and stays open, OK emits and closes, Cancel closes without
 * emitting. Two static flags carry the choices over to the next dialog.
 */
#include "app/gui/tables/FunctionDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>

using vorn::String;

namespace {

// A run's exception in an error box (kept as the automation's last error
// while an automation call runs).
void installFunctionScriptErrorBox() {
    // Replaces the reporter of the script code, which thereby needs no knowledge of message boxes.
    setFunctionScriptErrorReporter([](const String& text) { vorn::appErrorBox(text, wxOK); });
}

}  // namespace

CALVIX_REGISTER(installFunctionScriptErrorBox())

VariableInfoTraits::VariableInfoTraits() {
    auto& column = addColumn(vorn::tr("Variable / Function"));
    // The script description appears as a tool tip, so the list needs a single column.
    column.displayTextFunction = [](const VariableInfo& row) { return row.name; };
    column.toolTipFunction = [](const VariableInfo& row) { return row.description; };
}

// Returned by reference, so callers store a new value by assigning to the call.
bool& FunctionDialog::rememberedApplyToSelection() {
    static bool remembered = true;
    return remembered;
}

bool& FunctionDialog::rememberedAdvancedView() {
    static bool remembered = false;
    return remembered;
}

FunctionDialog::FunctionDialog(wxWindow* parent, const String& title)
    : vorn::gui::wx::Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetName(wxT("FunctionDialog"));
    // The help topic is assigned when the help table has it.
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find("FunctionDialog"))
        vorn::AssignHelpId(*record, this);
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_advancedCheck = new wxCheckBox(this, wxID_ANY, vorn::tr("Advanced View"));
    m_advancedCheck->SetName(wxT("advancedCheck"));
    top->Add(m_advancedCheck, 0, wxALL, 5);
    // Holds one item at a time, the edit or the splitter; setAdvanced exchanges them.
    m_body = new wxBoxSizer(wxVERTICAL);
    // Without wxTE_PROCESS_ENTER the edit would not send the wxEVT_TEXT_ENTER that is bound to OK
    // below.
    m_edit = new vorn::gui::wx::TextEdit(this, String(), wxTE_PROCESS_ENTER);
    m_edit->SetName(wxT("edit"));
    m_body->Add(m_edit, 0, wxEXPAND);
    top->Add(m_body, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* help = new wxBitmapButton(this, wxID_HELP, vorn::gui::wx::findThemedPng(String("info.png")).bundle());
    help->SetName(wxT("helpButton"));
    help->SetToolTip(vorn::tr("Display help"));
    buttons->Add(help, 0, wxALL, 5);
    m_selectionCheck = new wxCheckBox(this, wxID_ANY, vorn::tr("Apply to Selection"));
    m_selectionCheck->SetName(wxT("applySelectionCheck"));
    m_selectionCheck->SetValue(rememberedApplyToSelection());
    buttons->Add(m_selectionCheck, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->AddStretchSpacer();
    auto* applyButton = new wxBitmapButton(this, wxID_APPLY, vorn::gui::wx::findThemedPng(String("store-flash.png")).bundle());
    applyButton->SetName(wxT("applyButton"));
    applyButton->SetToolTip(vorn::tr("Apply without closing this window"));
    buttons->Add(applyButton, 0, wxALL, 5);
    auto* ok = new wxButton(this, wxID_OK);
    ok->SetName(wxT("okButton"));
    ok->SetToolTip(vorn::tr("Apply and close"));
    buttons->Add(ok, 0, wxALL, 5);
    auto* cancel = new wxButton(this, wxID_CANCEL);
    cancel->SetName(wxT("cancelButton"));
    buttons->Add(cancel, 0, wxALL, 5);
    top->Add(buttons, 0, wxEXPAND);
    SetSizerAndFit(top);

    applyButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onCancel(); });
    m_edit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { onOk(); });
    m_advancedCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { setAdvanced(m_advancedCheck->GetValue()); });
    // Comes last because setAdvanced moves the edit within m_body and lays out the finished
    // dialog.
    if (rememberedAdvancedView()) setAdvanced(true);
}

FunctionDialog::~FunctionDialog() {
    // The grid is a child window and is deleted by the base destructor, after m_variables is gone.
    // Unbinding here keeps it from holding a pointer to a dead model.
    if (m_grid) m_grid->setModel(nullptr);
}

void FunctionDialog::buildAdvancedPanel() {
    m_splitter = new vorn::gui::wx::Splitter(this);
    m_variables = std::make_unique<VariableInfoModel>();
    for (const VariableInfo& row : functionScriptVariables()) m_variables->items.push_back(row);
    m_grid = new vorn::gui::wx::ModelGridAuto(m_splitter);
    m_grid->setModel(m_variables.get());
    m_code = new vorn::gui::wx::CodeEditor(m_splitter);
    m_splitter->split(m_grid, m_code, wxHORIZONTAL);
    // The variables keep 220 pixels (at 96 DPI) from the start.
    m_splitter->setSashPosition(FromDIP(220), -1);
    m_grid->activated.connect([this](vorn::ModelIndex index) { activateVariable(index.row()); });
    // Left hidden and outside the sizer; setAdvanced shows it and adds it to m_body.
    m_splitter->Hide();
}

void FunctionDialog::activateVariable(int row) {
    // Does nothing before the advanced view was first built, or for a row outside the list, such
    // as -1 for no row.
    if (!m_code || !m_variables || row < 0 || row >= m_variables->count()) return;
    m_code->insertAtCaret(m_variables->items[std::size_t(row)].name);
}

void FunctionDialog::setAdvanced(bool on) {
    // Stops a repeated call from detaching and adding the same windows again, and from overwriting
    // the text with that of the hidden editor.
    if (on == m_advanced) return;
    m_advanced = on;
    // Needed when the switch comes from code; SetValue sends no checkbox event, so this does not
    // call back into setAdvanced.
    m_advancedCheck->SetValue(on);
    if (on) {
        if (!m_splitter) buildAdvancedPanel();
        // Detach takes the window out of the sizer without destroying it, so it can be added again
        // later.
        m_body->Detach(m_edit);
        m_edit->Hide();
        m_splitter->Show();
        m_code->SetText(m_edit->GetValue());
        m_body->Add(m_splitter, 1, wxEXPAND);
    } else {
        m_body->Detach(m_splitter);
        m_splitter->Hide();
        // ChangeValue, unlike SetValue, sends no text event for this copy.
        m_edit->ChangeValue(m_code->GetText());
        m_edit->Show();
        m_body->Add(m_edit, 0, wxEXPAND);
    }
    Layout();
    Fit();
    if (on) SetSize(FromDIP(wxSize(700, 540)));
}

// Writes both editors, so the script is the same whichever one is showing.
void FunctionDialog::setScript(const String& text) {
    if (m_code) m_code->SetText(text);
    m_edit->ChangeValue(text);
}

void FunctionDialog::focusEditor() {
    if (m_advanced && m_code) {
        m_code->SetFocus();
        m_code->SelectAll();
        return;
    }
    m_edit->SetFocus();
    m_edit->SelectAll();
}

String FunctionDialog::scriptText() const {
    if (m_advancedCheck->GetValue() && m_code) return m_code->GetText();
    return m_edit->GetValue();
}

void FunctionDialog::apply() {
    // Stored at each apply, so the choice is kept even if the dialog is cancelled afterwards.
    rememberedApplyToSelection() = m_selectionCheck->GetValue();
    applyRequested(scriptText(), m_selectionCheck->GetValue());
}

// The script goes out before the dialog ends, while its controls can still be read. The advanced
// flag is stored here alone, so cancelling leaves the earlier one.
void FunctionDialog::onOk() {
    apply();
    rememberedAdvancedView() = m_advanced;
    endDialog(wxID_OK);
}

void FunctionDialog::onCancel() { endDialog(wxID_CANCEL); }
