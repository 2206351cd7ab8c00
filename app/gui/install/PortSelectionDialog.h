#pragma once
// The "Select Port" dialog around the port settings page, writing the chosen
// port into a settings store on OK; the bold line that says which port is
// stored as selected; and the "Select Port" button with that line beside
// it, which opens one dialog at a time without blocking its window.

#include "app/gui/install/PortSettingsPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Settings.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"

namespace vorn::gui::wx {
class Button;
}

namespace qvcore {

class PortSelectionDialog : public vorn::gui::wx::Dialog {
public:
    // null: the application's settings store, looked up when needed.
    PortSelectionDialog(wxWindow* parent, vorn::Settings* settings);
    // Keeps the geometry under "PortSelectionDialog/geometry".
    ~PortSelectionDialog() override;

    // Saves the page into the store, saves the store if it changed and ends
    // the dialog accepted.
    void accept() override;
    void onOk() { accept(); }
    void onPortActivated();

    // After an activated row has saved and closed the dialog.
    vorn::Signal<> portActivated;

    PortSettingsPanel* panel() const { return m_panel; }

private:
    vorn::Settings& store() const;

    PortSettingsPanel* m_panel = nullptr;
    vorn::Signal<> m_deferredActivation;
    vorn::Settings* m_settings;
};

// "\"name\" selected." in green or "No port selected." in red, blended with
// the theme's text colour.
class PortSelectionLabel : public vorn::gui::wx::Label {
public:
    PortSelectionLabel(wxWindow* parent, vorn::Settings* settings);
    void refresh();
    // Where a port is optional (the simulator's external port), none
    // chosen is no fault: the text is then in the theme's own colour.
    void setNoneIsFault(bool fault);

private:
    vorn::Settings* m_settings;
    bool m_noneIsFault = true;
};

class PortSelector : public vorn::gui::wx::Panel {
public:
    PortSelector(wxWindow* parent, vorn::Settings* settings);

    // Raises the open dialog, or opens a new one.
    void showDialog();

    // The user accepted a dialog.
    vorn::Signal<> changed;

    PortSelectionLabel* label() const { return m_label; }
    vorn::gui::wx::Button* button() const { return m_button; }
    PortSelectionDialog* dialog() const { return m_dialog.get(); }

private:
    PortSelectionLabel* m_label = nullptr;
    vorn::gui::wx::Button* m_button = nullptr;
    vorn::GuardedPtr<PortSelectionDialog> m_dialog;
    vorn::Settings* m_settings;
};

}  // namespace qvcore
