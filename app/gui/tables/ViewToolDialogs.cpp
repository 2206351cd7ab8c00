/*
 * Builds two small dialogs in code: one asks for an amount between two limits, the other for one
 * of three radio choices. Both stack their content over a shared button row and fit their size at
 * the end of construction. The result is read from the live controls through amount() or
 * displayQuantity(), so a caller must ask before the dialog is destroyed.
 */
#include "app/gui/tables/ViewToolDialogs.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/NumberEdit.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

using vorn::tr;

namespace {

// The stretch spacer comes first, so the buttons sit at the right once the caller adds the row
// with wxEXPAND. With an empty label, wxWidgets supplies the stock text for wxID_OK and
// wxID_CANCEL.
wxSizer* okCancel(wxWindow* parent, const wxString& okLabel, const wxString& cancelLabel) {
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(parent, wxID_OK, okLabel, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            wxT("okButton"));
    auto* cancel = new wxButton(parent, wxID_CANCEL, cancelLabel, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, wxT("cancelButton"));
    ok->SetDefault();
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    return buttons;
}

}  // namespace

// The limits may come in either order; they are sorted first because std::clamp needs low <= high.
// Given 10 and -10 with an initial 25, the field opens at 10.
AbsoluteChangeDialog::AbsoluteChangeDialog(wxWindow* parent, double initial, double minimum, double maximum)
    : Dialog(parent, wxString(tr("Absolute Change")), wxDEFAULT_DIALOG_STYLE, wxID_ANY, wxT("AbsoluteChangeDialog")),
      m_minimum(std::min(minimum, maximum)),
      m_maximum(std::max(minimum, maximum)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, wxString(tr("Enter a value to change the selected site(s) by:"))), 0,
             wxALL, 5);
    m_value = new vorn::gui::wx::DoubleEdit(this, wxTE_PROCESS_ENTER, std::clamp(initial, m_minimum, m_maximum));
    m_value->SetName(wxT("value"));
    m_value->setMinimum(m_minimum);
    m_value->setMaximum(m_maximum);
    top->Add(m_value, 0, wxALL | wxEXPAND, 5);
    top->Add(okCancel(this, wxEmptyString, wxEmptyString), 0, wxEXPAND);
    m_value->enterPressed.connect([this](const vorn::String&) { accept(); }, this);
    SetSizerAndFit(top);
}

// Clamped again on reading, so the result keeps the limits whatever the field holds.
double AbsoluteChangeDialog::amount() const { return std::clamp(m_value->value(), m_minimum, m_maximum); }

DutyCycleDialog::DutyCycleDialog(wxWindow* parent)
    : Dialog(parent, wxString(tr("Duty Cycle")), wxDEFAULT_DIALOG_STYLE, wxID_ANY, wxT("DutyCycleDialog")) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, wxString(tr("Injections per Engine Revolution")));
    const vorn::String labels[3] = {tr(vorn::String(L"\u00BD: (e.g. Sequential 4 Cylinder 4 Stroke)")),
                                    tr("1:   (e.g. Rotary / Semi-sequential)"), tr("2:   (e.g. Banked Always Inject)")};
    // Only the first button carries wxRB_GROUP; the next two join its group, which makes the three
    // exclude each other.
    for (int i = 0; i < 3; ++i) {
        m_choices[i] = new wxRadioButton(group->GetStaticBox(), wxID_ANY, wxString(labels[i]), wxDefaultPosition,
                                         wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        group->Add(m_choices[i], 0, wxALL, 4);
    }
    m_choices[0]->SetValue(true);
    top->Add(group, 0, wxALL | wxEXPAND, 5);
    top->Add(okCancel(this, wxString(tr("Ok")), wxString(tr("Cancel"))), 0, wxEXPAND);
    SetSizerAndFit(top);
}

// The result is the button's index plus 3, so the second choice gives 4 and the order of the
// labels must not change.
int DutyCycleDialog::displayQuantity() const {
    for (int i = 0; i < 3; ++i)
        if (m_choices[i]->GetValue()) return 3 + i;
    return 3;
}
