/*
 * Builds the dialog's controls and keeps the two radio choices, their fields and the OK button in
 * step. Editing either field selects the choice beside it, and each change of choice or text ends
 * in updateOk, which looks at the selected side alone. The answers are read straight from the
 * controls, so a caller must take them while the dialog still exists.
 */
#include "app/gui/workspace/AddButtonDialog.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/sizer.h>

#include <algorithm>

namespace vorn {

namespace gw = gui::wx;

// The sort compares bytes, so upper-case ASCII ids come before lower-case ones: ids "b" and "A"
// with the key "actions/help" give "wizard/A", "wizard/b", "actions/help". Duplicates stay in the
// list.
std::vector<String> AddButtonDialog::commandList(const AddButtonCommands& commands) {
    std::vector<std::string> wizards;
    wizards.reserve(commands.wizardScriptIds.size());
    for (const std::string& id : commands.wizardScriptIds) wizards.push_back("wizard/" + id);
    std::sort(wizards.begin(), wizards.end());
    std::vector<String> list;
    list.reserve(wizards.size() + commands.commandKeys.size());
    for (const std::string& key : wizards) list.push_back(String::FromUTF8(key));
    for (const std::string& key : commands.commandKeys) list.push_back(String::FromUTF8(key));
    return list;
}

AddButtonDialog::AddButtonDialog(wxWindow* parent, const AddButtonCommands& commands)
    : gw::Dialog(parent, tr("Add Button"), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER) {
    // wxRB_GROUP starts a new radio group, and the action choice, made without it, joins that
    // group, so selecting one clears the other.
    labelChoice = new gw::RadioButton(this, tr("Label"), wxRB_GROUP);
    labelEdit = new gw::TextEdit(this, String());
    actionChoice = new gw::RadioButton(this, tr("Action"));
    actionCombo = new gw::ComboBox(this);
    for (const String& key : commandList(commands)) actionCombo->Append(key);
    okButton = gw::createOkButton(this);
    cancelButton = gw::createCancelButton(this);

    const int gap = gw::defaultSpacing();
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1, 1);
    grid->Add(labelChoice, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(labelEdit, 1, wxEXPAND);
    grid->Add(actionChoice, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(actionCombo, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    buttons->Add(okButton, 0);
    buttons->AddSpacer(gap);
    buttons->Add(cancelButton, 0);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(grid, 1, wxEXPAND | wxALL, gap);
    box->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizerAndFit(box);

    labelChoice->toggled.connect([this](bool) { updateOk(); });
    actionChoice->toggled.connect([this](bool) { updateOk(); });
    labelEdit->textChanged.connect([this](const String&) {
        // Typing a label is enough to choose it. updateOk must follow the selection, since it
        // tests the field of whichever choice is set.
        labelChoice->SetValue(true);
        updateOk();
    });
    // A picked item arrives as textChanged, typed text as the text event.
    auto comboChanged = [this] {
        actionChoice->SetValue(true);
        updateOk();
    };
    actionCombo->textChanged.connect([comboChanged](const String&) { comboChanged(); });
    actionCombo->Bind(wxEVT_TEXT, [comboChanged](wxCommandEvent& event) {
        comboChanged();
        event.Skip();
    });

    // OK starts enabled: an immediate OK asks for a button with no label,
    // which the page titles itself.
    labelChoice->SetValue(true);
    labelEdit->SetFocus();
    Centre(wxBOTH);
}

bool AddButtonDialog::labelChosen() const { return labelChoice->GetValue(); }

String AddButtonDialog::label() const { return labelEdit->text(); }

String AddButtonDialog::commandKey() const { return actionCombo->getValueString(); }

// Text in the unselected field does not count: with the label choice set and an empty label, OK is
// disabled even when the combo holds "actions/help".
void AddButtonDialog::updateOk() {
    const bool ok = labelChoice->GetValue() ? !labelEdit->text().empty() : !actionCombo->getValueString().empty();
    okButton->Enable(ok);
}

}  // namespace vorn
