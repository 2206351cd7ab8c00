#pragma once
// The small modeless dialog in which the user sets a view's trail mode,
// trail time and infinite flag, and clears its trails. One per view at
// most; the trail handler holds it by guarded pointer and reloads its
// controls after every change, so edits made through properties or menus
// show at once. Closing it destroys it. GUI thread only.

#include "app/base/graphs/TrailHandler.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/shell/Dialog.h"

class wxButton;
class wxCheckBox;

namespace vorn::gui::wx {
class DoubleEdit;
class SettingsChangedEvent;
}  // namespace vorn::gui::wx

class TrailConfigDialog : public vorn::gui::wx::Dialog, public ITrailDialog {
public:
    // The help topics of its controls.
    static constexpr const char* kModeHelp = "TrailConfigDialog/trailMode";
    static constexpr const char* kTimeHelp = "TrailConfigDialog/timeEdit";
    static constexpr const char* kInfiniteHelp = "TrailConfigDialog/infiniteCheck";
    static constexpr const char* kResetHelp = "TrailConfigDialog/resetButton";
    static constexpr const char* kCloseHelp = "TrailConfigDialog/closeButton";

    // parent: the owning view, whose title heads the dialog.
    TrailConfigDialog(wxWindow* parent, TrailHandler& trails);
    ~TrailConfigDialog() override;

    // ITrailDialog
    void loadControls() override;
    void showDialog(bool show) override;

    // The mode items' texts: Default after the user setting, Yes
    // "Enabled", No "Disabled"; the selection stays.
    void labelModes();

    vorn::gui::wx::DataBoundComboBox<TrailMode>* modeCombo() const { return m_mode; }
    vorn::gui::wx::DoubleEdit* timeEdit() const { return m_time; }
    wxCheckBox* infiniteCheck() const { return m_infinite; }
    wxButton* resetButton() const { return m_reset; }
    wxButton* closeButton() const { return m_close; }

private:
    void apply();
    void onSettingsChanged(vorn::gui::wx::SettingsChangedEvent& event);

    wxWindow* m_view;
    TrailHandler& m_trails;
    vorn::gui::wx::DataBoundComboBox<TrailMode>* m_mode = nullptr;
    vorn::gui::wx::DoubleEdit* m_time = nullptr;
    wxCheckBox* m_infinite = nullptr;
    wxButton* m_reset = nullptr;
    wxButton* m_close = nullptr;
    bool m_updating = false;
};
