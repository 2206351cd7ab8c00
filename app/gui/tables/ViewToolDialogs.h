#pragma once
// The small dialogs of the map and table view tools: the absolute change
// (an amount within limits) and the duty-cycle choice of a fuel map's
// display (injections per engine revolution). GUI thread only.

#include "framework/gui/shell/Dialog.h"

class wxRadioButton;

namespace vorn::gui::wx {
class DoubleEdit;
}

// "Absolute Change": "Enter a value to change the selected site(s) by:".
class AbsoluteChangeDialog : public vorn::gui::wx::Dialog {
public:
    AbsoluteChangeDialog(wxWindow* parent, double initial, double minimum, double maximum);
    // The entered amount, within the limits.
    double amount() const;
    vorn::gui::wx::DoubleEdit* valueEdit() const { return m_value; }

private:
    vorn::gui::wx::DoubleEdit* m_value = nullptr;
    double m_minimum;
    double m_maximum;
};

// "Duty Cycle": one of three choices, the first preselected.
class DutyCycleDialog : public vorn::gui::wx::Dialog {
public:
    explicit DutyCycleDialog(wxWindow* parent);
    // The display quantity of the chosen entry: 3, 4 or 5.
    int displayQuantity() const;
    wxRadioButton* choice(int i) const { return m_choices[i]; }

private:
    wxRadioButton* m_choices[3] = {};
};
