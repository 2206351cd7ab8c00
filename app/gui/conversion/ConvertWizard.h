#pragma once
// The wizard that carries a calibration over to another version of its
// definition: the calibration to convert, a template or an installed ECU
// version as the target, a confirmation for a restricted definition, the
// items left over (copied from an unused source item or given a value),
// an optional pass by address, the file to save and whether to open it.
// File > Convert... shows it modeless; the mediator's automatic conversion
// runs it modally on two given calibrations.
//
// GUI thread only; the long steps run synchronously under a busy cursor.

#include "app/base/conversion/CalibrationConverter.h"
#include "app/base/conversion/ConversionTemplates.h"
#include "app/gui/install/PickConversionDialog.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Wizard.h"

#include <memory>

class wxBookCtrlEvent;
class wxNotebook;
class wxPanel;

namespace vorn::gui::wx {
class CheckBox;
class Label;
class ModelGridAuto;
class RadioButton;
class RichTextEdit;
class TextEdit;
class Button;
}  // namespace vorn::gui::wx
namespace vorn::layouts {
class CalFileBrowseEdit;
}
namespace qvcore {
class InstalledEcuPicker;
}

namespace vorncom {

class EcuInstallHandler;
class ConvertWizard;
using ConvertWizardPage = vorn::gui::wx::TWizardPage<ConvertWizard>;

// One row of the leftover grids: the item and its text.
struct ConvertItemRow {
    MetaObject* item = nullptr;
    vorn::String text;
};
struct ConvertItemRowTraits : vorn::FieldTraits<ConvertItemRowTraits, ConvertItemRow> {
    ConvertItemRowTraits();
};
using ConvertItemModel = vorn::DequeModel<ConvertItemRow, ConvertItemRowTraits>;

class ConvertPageSelectCal : public ConvertWizardPage {
public:
    explicit ConvertPageSelectCal(ConvertWizard* wizard);

    bool canGoNext() override;
    // The application's open calibration when the box is used, else the
    // file's; throws what loading the file throws.
    vorn::RefCountedGuardedPtr<ICalibration> loadSource();

    vorn::gui::wx::CheckBox* useCurrentCalCheck() const { return m_useCurrent; }
    vorn::layouts::CalFileBrowseEdit* fileEdit() const { return m_file; }

private:
    void onUpdateUI(wxUpdateUIEvent& event);

    vorn::gui::wx::CheckBox* m_useCurrent = nullptr;
    vorn::layouts::CalFileBrowseEdit* m_file = nullptr;
};

class ConvertPageNewVersion : public ConvertWizardPage {
public:
    ConvertPageNewVersion(ConvertWizard* wizard, EcuInstallHandler* store);
    ~ConvertPageNewVersion() override;

    bool canGoNext() override;
    bool isManual() const;
    void selectManual();
    EcuIdentity selectedIdentity() const;
    // The entry of the selected template row; null without one.
    const qvcore::ConversionTemplateEntry* selectedTemplate() const;
    // Reloads the templates that fit the source (and the preset target).
    void refresh();
    // A target fixed from outside: the picker shows it and is disabled.
    void presetIdentity(const EcuIdentity& identity);
    // Points the picker at the ECU of the definition.
    void pointPickerAt(const Vyn* definition);

    wxNotebook* tabs() const { return m_tabs; }
    vorn::gui::wx::ModelGridAuto* convertList() const { return m_list; }
    qvcore::InstalledEcuPicker* installedEcus() const { return m_picker; }
    int templateCount() const;

private:
    void onTabChanged(wxBookCtrlEvent& event);

    wxNotebook* m_tabs = nullptr;
    vorn::gui::wx::ModelGridAuto* m_list = nullptr;
    wxPanel* m_manualPanel = nullptr;
    qvcore::InstalledEcuPicker* m_picker = nullptr;
    std::unique_ptr<qvcore::ConversionTemplateModel> m_model;
    EcuIdentity m_preset;
    bool m_hasPreset = false;
};

class ConvertPageCustomerVyn : public ConvertWizardPage {
public:
    explicit ConvertPageCustomerVyn(ConvertWizard* wizard);
    bool canGoNext() override;
    vorn::gui::wx::CheckBox* continueAnywayCheck() const { return m_continue; }

private:
    vorn::gui::wx::CheckBox* m_continue = nullptr;
};

class ConvertPageUnassigned : public ConvertWizardPage {
public:
    explicit ConvertPageUnassigned(ConvertWizard* wizard);
    ~ConvertPageUnassigned() override;

    void setup(CalibrationConverter* converter, ICalibration* source, ICalibration* destination);
    void assign();

    vorn::gui::wx::RadioButton* copyRadio() const { return m_copy; }
    vorn::gui::wx::RadioButton* assignRadio() const { return m_assign; }
    vorn::gui::wx::TextEdit* assignValue() const { return m_value; }
    vorn::gui::wx::Button* assignButton() const { return m_button; }
    vorn::gui::wx::ModelGridAuto* fromGrid() const { return m_fromGrid; }
    vorn::gui::wx::ModelGridAuto* toGrid() const { return m_toGrid; }
    const ConvertItemModel& fromRows() const { return *m_from; }
    const ConvertItemModel& toRows() const { return *m_to; }
    // Selects the row showing the item; false when no row does.
    bool selectItem(vorn::gui::wx::ModelGridAuto* grid, const MetaObject* item);

private:
    void onUpdateUI(wxUpdateUIEvent& event);
    void fill();
    MetaObject* selectedItem(vorn::gui::wx::ModelGridAuto* grid, const ConvertItemModel& rows, bool* hasRow) const;
    bool valueIsNumber() const;

    vorn::gui::wx::RadioButton* m_copy = nullptr;
    vorn::gui::wx::RadioButton* m_assign = nullptr;
    vorn::gui::wx::TextEdit* m_value = nullptr;
    vorn::gui::wx::Button* m_button = nullptr;
    vorn::gui::wx::ModelGridAuto* m_fromGrid = nullptr;
    vorn::gui::wx::ModelGridAuto* m_toGrid = nullptr;
    std::unique_ptr<ConvertItemModel> m_from, m_to;
    CalibrationConverter* m_converter = nullptr;
    vorn::RefCountedGuardedPtr<ICalibration> m_source, m_destination;
};

class ConvertPageConvertAddr : public ConvertWizardPage {
public:
    explicit ConvertPageConvertAddr(ConvertWizard* wizard);
    vorn::gui::wx::CheckBox* convertByAddressCheck() const { return m_byAddress; }

private:
    vorn::gui::wx::CheckBox* m_byAddress = nullptr;
};

class ConvertPageSave : public ConvertWizardPage {
public:
    explicit ConvertPageSave(ConvertWizard* wizard);
    bool canGoNext() override;
    void prepare(ICalibration* destination);
    bool save(ICalibration* destination);

    vorn::layouts::CalFileBrowseEdit* fileEdit() const { return m_file; }
    vorn::gui::wx::RichTextEdit* notesEdit() const { return m_notes; }

private:
    vorn::layouts::CalFileBrowseEdit* m_file = nullptr;
    vorn::gui::wx::RichTextEdit* m_notes = nullptr;
};

class ConvertPageComplete : public ConvertWizardPage {
public:
    explicit ConvertPageComplete(ConvertWizard* wizard);
    vorn::gui::wx::CheckBox* openConvertedCalCheck() const { return m_open; }

private:
    vorn::gui::wx::CheckBox* m_open = nullptr;
};

class ConvertWizard : public vorn::gui::wx::Wizard {
public:
    // store: the installed definitions the manual target is picked from
    // (null: the program's).
    explicit ConvertWizard(wxWindow* parent, EcuInstallHandler* store = nullptr);
    ~ConvertWizard() override;

    // Converts source into destination, modally; wxID_OK once the user
    // finished (the result is then saved).
    int autoConvert(ICalibration* destination, ICalibration* source);
    // The conversion step; the page to go to next.
    vorn::gui::wx::WizardPage* runConversion();
    void convertByAddress();
    bool goNext() override;
    // Whether the restricted-definition page must come first.
    bool isRestricted();
    vorn::gui::wx::WizardPage* startPage() const override;

    ConvertPageSelectCal* pageSelectCal() const { return m_selectCal; }
    ConvertPageNewVersion* pageNewVersion() const { return m_newVersion; }
    ConvertPageCustomerVyn* pageCustomerVyn() const { return m_customerVyn; }
    ConvertPageUnassigned* pageUnassigned() const { return m_unassigned; }
    ConvertPageConvertAddr* pageConvertAddr() const { return m_convertAddr; }
    ConvertPageSave* pageSave() const { return m_save; }
    ConvertPageComplete* pageComplete() const { return m_complete; }
    CalibrationConverter& converter() { return m_converter; }
    ICalibration* source() const { return m_source.get(); }
    ICalibration* destination() const { return m_destination.get(); }
    void setSource(ICalibration* source) { m_source = source; }

private:
    void appendNote(const vorn::String& text);

    ConvertPageSelectCal* m_selectCal = nullptr;
    ConvertPageNewVersion* m_newVersion = nullptr;
    ConvertPageCustomerVyn* m_customerVyn = nullptr;
    ConvertPageUnassigned* m_unassigned = nullptr;
    ConvertPageConvertAddr* m_convertAddr = nullptr;
    CalibrationConverter m_converter;
    ConvertPageSave* m_save = nullptr;
    ConvertPageComplete* m_complete = nullptr;
    vorn::RefCountedGuardedPtr<ICalibration> m_source;
    vorn::RefCountedGuardedPtr<ICalibration> m_destination;
    vorn::gui::wx::WizardPage* m_presetStartPage = nullptr;
};

// Whether a definition is of restricted access: its constant "CUSTOMER_VYN"
// holds true (or cannot be read as false), or else its file name (no
// folder, no extensions) contains "customer" in any letter case. Either may
// be missing.
bool isRestrictedDefinition(const Vyn* definition, const vorn::String& fileName);

}  // namespace vorncom
