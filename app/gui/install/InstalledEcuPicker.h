#pragma once
// The "Select ECU" dialog, one installed-ECU panel with OK and Cancel, and
// the picker field built on it: a read-only text field with a "..." button
// that holds one installed definition as ECU name and version key, shows
// its display name and lets the user pick another through the dialog.
//
// Usual order with the dialog: construct, select what to offer, run
// modally; on OK installSelectedIfNeeded (the panel may list files not
// installed yet), then read selectedEcu or selectedVyn. GUI thread only.

#include "app/base/install/DefinitionLoading.h"
#include "app/gui/install/InstalledEcuPanel.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/shell/Dialog.h"

namespace vorn::gui::wx {
class Button;
}

namespace qvcore {

class InstalledEcuPickerDlg : public vorn::gui::wx::Dialog {
public:
    // An empty title gives "Select ECU"; store: null for the program's.
    InstalledEcuPickerDlg(wxWindow* parent, const vorn::String& title = vorn::String(),
                          vorncom::EcuInstallHandler* store = nullptr);
    ~InstalledEcuPickerDlg() override;

    bool select(const EcuNameAndVersion& pair) { return m_panel->select(pair); }
    bool select(const vorncom::EcuIdentity& identity) { return m_panel->select(identity); }
    const vorncom::EcuInstallation* selectedEcu() const { return m_panel->selectedEcu(); }
    void installSelectedIfNeeded() { m_panel->installSelectedIfNeeded(); }
    // The selected record's definition, loaded; empty without a selection
    // or when it cannot be loaded (a box says why).
    LoadedVyn selectedVyn();

    InstalledEcuPanel* panel() const { return m_panel; }
    vorn::gui::wx::Button* okButton() const { return m_ok; }

private:
    InstalledEcuPanel* m_panel = nullptr;
    vorn::gui::wx::Button* m_ok = nullptr;
};

class InstalledEcuPicker : public vorn::gui::wx::ButtonEdit {
public:
    explicit InstalledEcuPicker(wxWindow* parent, vorncom::EcuInstallHandler* store = nullptr);

    // Holds the installed definition named, with the manifest's own texts;
    // empty when it is not installed. Neither raises changed.
    void setValue(const EcuNameAndVersion& pair);
    void setValue(const vorncom::EcuIdentity& identity);
    const EcuNameAndVersion& valuePair() const { return m_value; }
    // The held definition's identity; empty when it is not installed.
    vorncom::EcuIdentity value() const;

    void setDialogTitle(const vorn::String& title) { m_dialogTitle = title; }
    // Preselected in the dialog while the held name is empty.
    void setDefaultName(const vorn::String& name) { m_defaultName = name; }

    // The "..." button: the dialog, then the picked definition.
    void browse();

    // The user picked another definition.
    vorn::Signal<> changed;

private:
    void show(const vorncom::EcuInstallation* found);

    vorncom::EcuInstallHandler* m_store;
    EcuNameAndVersion m_value;
    vorn::String m_dialogTitle;
    vorn::String m_defaultName;
};

}  // namespace qvcore
