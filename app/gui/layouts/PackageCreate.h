#pragma once
// Making packages: the dialog that collects what a package carries and
// checks that firmware, definitions, calibration and conversion templates
// fit together before writing it, and the dialog that writes a backup of
// the user's whole set-up. Both stay open while the user mends a problem
// and close once a package has been written.

#include "app/gui/layouts/QvPackage.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <vector>

class wxCheckBox;
class wxRadioButton;
class wxStaticText;

namespace vorn::gui::wx {
class Button;
class FileBrowseEdit;
class RichTextEdit;
}  // namespace vorn::gui::wx

namespace vorn::layouts {

class FileSelectionList;

class QvPackageDialog : public gui::wx::Dialog {
public:
    explicit QvPackageDialog(wxWindow* parent);
    ~QvPackageDialog() override;

    void updateEnables();
    // False when a message was shown and nothing is to be written.
    bool fillPackage(QvPackage& package);
    bool validateFirmware(const String& firmware, vorncom::EcuIdentity& identity, const std::vector<String>& definitions);
    void accept() override;

    wxCheckBox* defaultTabsBox() const { return m_tabs; }
    wxCheckBox* tabButtonsBox() const { return m_tabButtons; }
    wxCheckBox* colourSchemeBox() const { return m_colours; }
    wxCheckBox* currentDefinitionBox() const { return m_currentDefinition; }
    FileSelectionList* definitionList() const { return m_definitions; }
    wxCheckBox* firmwareBox() const { return m_firmwareCheck; }
    gui::wx::FileBrowseEdit* firmwareField() const { return m_firmware; }
    gui::wx::FileBrowseEdit* additionalFirmwareField() const { return m_firmware2; }
    wxStaticText* additionalFirmwareLabel() const { return m_firmware2Label; }
    wxRadioButton* uploadCalButton() const { return m_uploadCal; }
    wxRadioButton* convertCalButton() const { return m_uploadConvert; }
    wxRadioButton* eraseCalButton() const { return m_uploadErase; }
    wxCheckBox* forceVerifyBox() const { return m_forceVerify; }
    gui::wx::FileBrowseEdit* calibrationField() const { return m_calibration; }
    wxCheckBox* currentCalibrationBox() const { return m_currentCal; }
    FileSelectionList* conversionList() const { return m_conversions; }
    gui::wx::RichTextEdit* passwordsEdit() const { return m_passwords; }
    gui::wx::Button* createButton() const { return m_create; }
    const String& firmwareFolder1() const { return m_fin1; }
    const String& firmwareFolder2() const { return m_fin2; }

private:
    void rememberFolder(const String& folder, String& setting);

    wxCheckBox* m_tabs = nullptr;
    wxCheckBox* m_tabButtons = nullptr;
    wxCheckBox* m_colours = nullptr;
    wxCheckBox* m_currentDefinition = nullptr;
    FileSelectionList* m_definitions = nullptr;
    wxCheckBox* m_firmwareCheck = nullptr;
    gui::wx::FileBrowseEdit* m_firmware = nullptr;
    wxStaticText* m_firmware2Label = nullptr;
    gui::wx::FileBrowseEdit* m_firmware2 = nullptr;
    wxRadioButton* m_uploadCal = nullptr;
    wxRadioButton* m_uploadConvert = nullptr;
    wxRadioButton* m_uploadErase = nullptr;
    wxCheckBox* m_forceVerify = nullptr;
    gui::wx::FileBrowseEdit* m_calibration = nullptr;
    wxCheckBox* m_currentCal = nullptr;
    FileSelectionList* m_conversions = nullptr;
    gui::wx::RichTextEdit* m_passwords = nullptr;
    gui::wx::Button* m_create = nullptr;
    String m_fin1, m_fin2;
    String m_loadedFin1, m_loadedFin2;
};

class QvBackupPackageDialog : public gui::wx::Dialog {
public:
    explicit QvBackupPackageDialog(wxWindow* parent);
    void accept() override;

    wxCheckBox* includeDefinitionsBox() const { return m_includeDefinitions; }
    gui::wx::Button* createButton() const { return m_create; }
    // The folders a backup reads; the standard ones unless set (tests).
    void setBackupFolders(const String& userData, const String& definitions) {
        m_userData = userData;
        m_definitionsFolder = definitions;
    }

private:
    wxCheckBox* m_includeDefinitions = nullptr;
    gui::wx::Button* m_create = nullptr;
    String m_userData, m_definitionsFolder;
};

}  // namespace vorn::layouts
