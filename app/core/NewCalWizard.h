#pragma once
// The new-calibration wizard: the first page picks an installed ECU version
// (the version of the open calibration preselected), the second how the new
// calibration is filled. Finish makes a calibration bound to that
// definition, fills it and reports it through `finished`; Cancel reports
// false. Modeless; it destroys itself when it closes and keeps the
// calibration it made until then, so a Finish repeated after a failed step
// reuses it. The geometry, the picker's splitter and its grid's columns
// are kept in the settings. GUI thread only.

#include "ecu/session/Calibration.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/shell/Wizard.h"

namespace vorn::gui::wx {
class CheckBox;
class Label;
}  // namespace vorn::gui::wx
namespace vorncom {
class EcuInstallHandler;
}
namespace qvcore {
class InstalledEcuPanel;
}

class NewCalWizard;

class NewCalPageSelectEcu : public vorn::gui::wx::WizardPage {
public:
    NewCalPageSelectEcu(NewCalWizard* wizard, vorncom::EcuInstallHandler* store);

    // Next only with a selected entry.
    bool validateNext() override { return validate(); }
    bool validate() const;
    // A calibration of the selected entry's definition, attached to it;
    // empty without a selection or when the definition cannot be opened.
    vorn::RefCountedGuardedPtr<vorncom::Calibration> createCalibration();

    qvcore::InstalledEcuPanel* picker() const { return m_picker; }
    vorn::gui::wx::Label* label() const { return m_label; }

private:
    qvcore::InstalledEcuPanel* m_picker = nullptr;
    vorn::gui::wx::Label* m_label = nullptr;
};

class NewCalPageOptions : public vorn::gui::wx::WizardPage {
public:
    explicit NewCalPageOptions(NewCalWizard* wizard);

    vorn::gui::wx::CheckBox* initDefaultsCheck() const { return m_initDefaults; }
    vorn::gui::wx::CheckBox* initErasedCheck() const { return m_initErased; }

private:
    vorn::gui::wx::CheckBox* m_initDefaults = nullptr;
    vorn::gui::wx::CheckBox* m_initErased = nullptr;
};

class NewCalWizard : public vorn::gui::wx::Wizard {
public:
    // store: null for the program's installed definitions.
    explicit NewCalWizard(wxWindow* parent, vorncom::EcuInstallHandler* store = nullptr);
    ~NewCalWizard() override;

    // Finish: the calibration made, filled as the options say; the wizard
    // stays open when none could be made.
    void accept() override;
    // Cancel: finished(false), then the wizard's own rejection.
    void reject() override;

    // The calibration made by this wizard; made from the first page's
    // selection on the first call.
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration();

    NewCalPageSelectEcu* selectEcuPage() const { return m_selectEcuPage; }
    NewCalPageOptions* optionsPage() const { return m_optionsPage; }

    vorn::Signal<NewCalWizard*, bool> finished;

private:
    void loadSettings();
    void saveSettings();

    NewCalPageSelectEcu* m_selectEcuPage = nullptr;
    NewCalPageOptions* m_optionsPage = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> m_calibration;
};
