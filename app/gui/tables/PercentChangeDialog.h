#pragma once
// The dialog of a map or table view's Percent Change command: a mode
// (absolute: y = x * percent / 100; additive: y = x + x * percent / 100)
// and the percentage. The mode is remembered in the user setting
// "percentage_change_mode" (1 absolute, 0 additive). The opener shows it
// modally and applies the change on OK.

#include "framework/core/Signal.h"
#include "framework/gui/shell/Dialog.h"

class wxRadioButton;

namespace vorn::gui::wx {
class DoubleEdit;
}

class PercentChangeDialog : public vorn::gui::wx::Dialog {
public:
    explicit PercentChangeDialog(wxWindow* parent);
    ~PercentChangeDialog() override;

    // True unless "Additive Percentage Change" is checked.
    bool isAbsolute() const;
    double percentage() const;

    wxRadioButton* absoluteButton() const { return m_absolute; }
    wxRadioButton* additiveButton() const { return m_additive; }
    vorn::gui::wx::DoubleEdit* valueEdit() const { return m_value; }

    // Remembers the mode, then ends with OK.
    void accept() override;

private:
    void onModeChanged();
    void focusValue();

    wxRadioButton* m_absolute = nullptr;
    wxRadioButton* m_additive = nullptr;
    vorn::gui::wx::DoubleEdit* m_value = nullptr;
    bool m_selectOnFocus = false;
};
