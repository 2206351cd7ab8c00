#pragma once
// The framework's two-state push button: the owner-drawn Button with an on
// and off state that draws pressed while on. GTK's native toggle button
// cannot be owner-drawn, so there is no native path: the state is ours.
#include "framework/gui/controls/Button.h"

#include <wx/tglbtn.h>

namespace vorn::gui::wx {

class ToggleButton : public Button {
public:
    ToggleButton(wxWindow* parent, const wxString& label);
    ToggleButton(wxWindow* parent, const Icon& icon, const wxString& label);

    bool GetValue() const { return m_state; }
    // Emits valueChanged when the value differs; repaints in any case.
    void SetValue(bool value);
    // Sets the value from event.GetInt(), then processes the event.
    void Command(wxCommandEvent& event) override;

    bool isPressed() const override { return m_state || ButtonBase::isPressed(); }

    // After a user click, with the new value (after the toggle event).
    Signal<bool> clicked;
    // Whenever the value changes, by click or by SetValue.
    Signal<bool> valueChanged;

protected:
    // A click: toggles, tells valueChanged, sends wxEVT_TOGGLEBUTTON, then
    // tells clicked.
    void onClick(wxCommandEvent& event) override;
    // An update-UI handler that sets the check state sets the value.
    void DoUpdateWindowUI(wxUpdateUIEvent& event) override;

private:
    bool m_state = false;
};

}  // namespace vorn::gui::wx
