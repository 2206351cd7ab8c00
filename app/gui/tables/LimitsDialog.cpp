/*
 * Builds the sections asked for, fills them from a form and writes them back. load() lets the form
 * take in the rows and copies its four fields to the controls; apply() first reads the controls
 * into the form, then has the form write the rows. Both walk m_lines and the form's fields in one
 * order (view minimum, view maximum, alarm minimum, alarm maximum), so an index means the same in
 * each. The controls of a section left out stay null and are passed over.
 */
#include "app/gui/tables/LimitsDialog.h"

#include "framework/core/Translator.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The inverse of enabledOf() for 0, 1 and 2, where 2 is the undetermined state. A number outside
// these shows as unchecked.
wxCheckBoxState stateOf(int enabled) {
    return enabled == 2 ? wxCHK_UNDETERMINED : enabled == 1 ? wxCHK_CHECKED : wxCHK_UNCHECKED;
}

int enabledOf(const wxCheckBox* box) {
    switch (box->Get3StateValue()) {
    case wxCHK_CHECKED: return 1;
    case wxCHK_UNDETERMINED: return 2;
    default: return 0;
    }
}

}  // namespace

LimitsDialog::LimitsDialog(wxWindow* parent, const vorn::String& title, int sections)
    : vorn::gui::wx::Dialog(parent, title.IsEmpty() ? vorn::tr("Limits") : title), m_form(sections) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // sections is a bit mask, and the third argument is the section's first index in m_lines: 0
    // for the view range, 2 for the alarm range.
    if (sections & kLimitsViewRange) addSection(top, vorn::tr("View Range"), 0, (sections & kLimitsViewEnableFixed) != 0);
    if (sections & kLimitsZeroAtCenter) {
        m_zero = new wxCheckBox(this, wxID_ANY, vorn::tr("Zero at Center"), wxDefaultPosition, wxDefaultSize,
                                wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
        m_zero->SetName(wxT("zeroAtCenter"));
        top->Add(m_zero, 0, wxALL, 5);
    }
    if (sections & kLimitsAlarmRange) addSection(top, vorn::tr("Alarm Range"), 2, false);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, vorn::tr("&Ok")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, vorn::tr("&Cancel")), 0, wxALL, 5);
    top->Add(buttons, 0, wxEXPAND);
    SetSizerAndFit(top);
}

void LimitsDialog::addSection(wxSizer* sizer, const vorn::String& label, int first, bool enableFixed) {
    auto* heading = new wxBoxSizer(wxHORIZONTAL);
    heading->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    heading->Add(new wxStaticLine(this), 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(heading, 0, wxEXPAND | wxALL, 5);
    auto* grid = new wxFlexGridSizer(4, 5, 5);
    for (int i = 0; i < 2; ++i) {
        Line& line = m_lines[first + i];
        grid->Add(new wxStaticText(this, wxID_ANY, i == 0 ? vorn::tr("Min") : vorn::tr("Max")), 0,
                  wxALIGN_CENTER_VERTICAL);
        line.value = new wxTextCtrl(this, wxID_ANY);
        line.value->SetName(wxString::Format(wxT("value%d"), first + i));
        line.enabled = new wxCheckBox(this, wxID_ANY, vorn::tr("Enabled"), wxDefaultPosition, wxDefaultSize,
                                      wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
        line.setOnAll = new wxCheckBox(this, wxID_ANY, vorn::tr("Set on all"));
        // The box is greyed for the user only; load() still sets its state and readControls()
        // still reads it.
        if (enableFixed) line.enabled->Enable(false);
        grid->Add(line.value, 1, wxEXPAND);
        grid->Add(line.enabled, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(line.setOnAll, 0, wxALIGN_CENTER_VERTICAL);
    }
    grid->AddGrowableCol(1, 1);
    sizer->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 15);
}

void LimitsDialog::load(const std::vector<LimitsRow>& rows) {
    m_form.load(rows);
    LimitField* fields[4] = {&m_form.viewMinimum, &m_form.viewMaximum, &m_form.alarmMinimum, &m_form.alarmMaximum};
    for (int i = 0; i < 4; ++i) {
        Line& line = m_lines[i];
        if (!line.value) continue;
        // ChangeValue() sets the text without sending a text event, which SetValue() would do.
        line.value->ChangeValue(fields[i]->text);
        line.enabled->Set3StateValue(stateOf(fields[i]->enabled));
        line.setOnAll->SetValue(false);
        line.setOnAll->Enable(m_form.coversSeveralRows());
    }
    if (m_zero) m_zero->Set3StateValue(stateOf(m_form.zeroAtCenter));
}

void LimitsDialog::readControls() {
    LimitField* fields[4] = {&m_form.viewMinimum, &m_form.viewMaximum, &m_form.alarmMinimum, &m_form.alarmMaximum};
    for (int i = 0; i < 4; ++i) {
        Line& line = m_lines[i];
        if (!line.value) continue;
        LimitField& field = *fields[i];
        const vorn::String text = line.value->GetValue();
        // Only a text that differs from the loaded one counts as typed. A field left empty because
        // its rows differ is therefore not taken as an entry.
        if (text != field.text) field.type(text);
        const int enabled = enabledOf(line.enabled);
        // check() takes a plain yes or no, so the undetermined state cannot pass through it and is
        // stored by the next line.
        if (enabled != field.enabled) field.check(enabled == 1);
        if (enabled == 2) field.enabled = 2;
        field.setOnAll = line.setOnAll->GetValue();
    }
    if (m_zero) {
        const int zero = enabledOf(m_zero);
        // Compared before the new state is stored; the other way round the two would be equal
        // every time.
        m_form.zeroAtCenterChanged = zero != m_form.zeroAtCenter;
        m_form.zeroAtCenter = zero;
    }
}

void LimitsDialog::apply(const std::vector<LimitsRow>& rows) {
    readControls();
    m_form.apply(rows);
}
