/*
 * Keeps the on and off state of a button in m_state; clicks, command events and update-UI checks
 * all change it, and valueChanged is told of a change before the repaint.
 */
#include "framework/gui/controls/ToggleButton.h"

namespace vorn::gui::wx {

ToggleButton::ToggleButton(wxWindow* parent, const wxString& label) : Button(parent, label, 0, wxID_ANY) {}

ToggleButton::ToggleButton(wxWindow* parent, const Icon& icon, const wxString& label)
    : Button(parent, icon, label, 0, wxID_ANY) {}

void ToggleButton::SetValue(bool value) {
    if (value != m_state) {
        m_state = value;
        valueChanged(value);
    }
    Refresh();
}

void ToggleButton::Command(wxCommandEvent& event) {
    SetValue(event.GetInt() != 0);
    HandleWindowEvent(event);
}

void ToggleButton::onClick(wxCommandEvent&) {
    // A handler of valueChanged or of the toggle event may destroy this button, so the guard is
    // asked after each before a member is used again.
    GuardedPtr<ToggleButton> alive(this);
    m_state = !m_state;
    valueChanged(m_state);
    if (!alive) return;
    Refresh();
    wxCommandEvent toggled(wxEVT_TOGGLEBUTTON, GetId());
    toggled.SetInt(GetValue());
    toggled.SetEventObject(this);
    HandleWindowEvent(toggled);
    if (!alive) return;
    clicked(GetValue());
}

void ToggleButton::DoUpdateWindowUI(wxUpdateUIEvent& event) {
    Button::DoUpdateWindowUI(event);
    if (event.GetSetChecked()) SetValue(event.GetChecked());
}

}  // namespace vorn::gui::wx
