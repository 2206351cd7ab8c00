#pragma once
// The dialog that edits the view range, zero at centre and alarm range of
// one or many channel rows at once (the channel grid's Limits command,
// Alt-L). Fields whose rows differ show empty or undetermined; "Set on all"
// writes a field into every row. GUI thread only.

#include "app/base/tables/ParameterLimits.h"
#include "framework/gui/shell/Dialog.h"

#include <vector>

class wxCheckBox;
class wxTextCtrl;

class LimitsDialog : public vorn::gui::wx::Dialog {
public:
    struct Line {
        wxTextCtrl* value = nullptr;
        wxCheckBox* enabled = nullptr;
        wxCheckBox* setOnAll = nullptr;
    };

    LimitsDialog(wxWindow* parent, const vorn::String& title, int sections);

    void load(const std::vector<LimitsRow>& rows);
    void apply(const std::vector<LimitsRow>& rows);

    // The controls, for the tests.
    Line& line(int section, bool maximum) { return m_lines[section == kLimitsAlarmRange ? 2 + maximum : maximum]; }
    wxCheckBox* zeroAtCenter() const { return m_zero; }
    const LimitsForm& form() const { return m_form; }

private:
    void addSection(wxSizer* sizer, const vorn::String& label, int first, bool enableFixed);
    void readControls();

    LimitsForm m_form;
    Line m_lines[4];
    wxCheckBox* m_zero = nullptr;
};
