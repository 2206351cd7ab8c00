#pragma once
// "Hold Mode": the choice of what the live-value displays show (the live
// value, the minimum or the maximum) and the reset of their extremes. Each
// button acts on the process-wide hold mode and closes the dialog.
// GUI thread only.

#include <wx/dialog.h>

class HoldModeDialog : public wxDialog {
public:
    enum ButtonId : int {
        kResetId = 7001,
        kMinId = 7002,
        kMaxId = 7003,
        kOffId = 7004,
    };

    explicit HoldModeDialog(wxWindow* parent);
    ~HoldModeDialog() override;

private:
    void onButton(int id);
};
