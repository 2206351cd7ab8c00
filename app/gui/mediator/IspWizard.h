#pragma once
// The firmware programming wizard: the choice and checks of the firmware
// file, its definition, the calibration and the steps, then the run on the
// connected ECU and its result. Modeless. In auto mode (an automatic
// upgrade preset by a package) it shows a summary and goes straight to the
// run. The rules that need no window are in IspRules.h.

#include "app/base/session/IspRules.h"
#include "ecu/comms/requests/EcuCommsSignals.h"
#include "ecu/definition/files/FirmwareIdentity.h"
#include "ecu/operations/EcuTransaction.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/shell/Wizard.h"

#include <map>

class EcuMediator;
class IspWizard;
class VynFileBrowseEdit;
class wxGauge;
class wxSizer;

namespace vorn::gui::wx {
class Button;
class CheckBox;
class FileBrowseEdit;
class IconLabel;
class Label;
class LabelDivider;
class ModelGridAuto;
class RadioButton;
}  // namespace vorn::gui::wx

namespace vorncom {
class Calibration;
class EcuDownloadCal;
}  // namespace vorncom

// A page of the firmware wizard.
class IspPage : public vorn::gui::wx::WizardPage {
public:
    explicit IspPage(IspWizard* wizard);
    IspWizard* ispWizard() const;
};

// The help record of the id on the window (a bare record when the help
// texts have none); nothing without a window.
void attachIspHelp(const char* id, wxWindow* window);

// The safety warning shown on the first pages.
wxSizer* ispSafetyWarningBox(wxWindow* parent);

class IspPageAuto : public IspPage {
public:
    explicit IspPageAuto(IspWizard* wizard);
    void updateText();
    vorn::gui::wx::Label* label() const { return m_label; }

private:
    vorn::gui::wx::Label* m_label = nullptr;
};

class IspPageSelectFin : public IspPage {
public:
    explicit IspPageSelectFin(IspWizard* wizard);

    bool canGoNext() override;
    bool Validate() override;
    void onShown(vorn::gui::wx::WizardPage* previous) override;

    void setFirmwarePicker(const vorn::String& path);
    void setMainProcessorPicker(const vorn::String& path);
    void onFirmwareInfo(const vorncom::FirmwareFileInfo& info);
    void lookUpVyn();

    vorn::gui::wx::FileBrowseEdit* firmwarePicker() const { return m_firmwarePicker; }
    vorn::gui::wx::FileBrowseEdit* mainProcessorPicker() const { return m_mainProcessorPicker; }
    vorn::gui::wx::Label* mainProcessorLabel() const { return m_mainProcessorLabel; }
    vorn::gui::wx::CheckBox* reinstallVynCheck() const { return m_reinstallVynCheck; }
    VynFileBrowseEdit* vynPicker() const { return m_vynPicker; }

private:
    vorn::gui::wx::Label* m_introLabel = nullptr;
    vorn::gui::wx::IconLabel* m_dragHintLabel = nullptr;
    vorn::gui::wx::FileBrowseEdit* m_firmwarePicker = nullptr;
    vorn::gui::wx::Label* m_mainProcessorLabel = nullptr;
    vorn::gui::wx::FileBrowseEdit* m_mainProcessorPicker = nullptr;
    vorn::gui::wx::CheckBox* m_reinstallVynCheck = nullptr;
    VynFileBrowseEdit* m_vynPicker = nullptr;
    isp::FirmwareVynPairs m_vynForFirmware;
};

class IspPageBadFin : public IspPage {
public:
    explicit IspPageBadFin(IspWizard* wizard);
    bool canGoNext() override;
    bool validateNext() override;
    vorn::gui::wx::CheckBox* programAnywayCheck() const { return m_programAnywayCheck; }

private:
    vorn::gui::wx::IconLabel* m_badLabel = nullptr;
    vorn::gui::wx::CheckBox* m_programAnywayCheck = nullptr;
};

class IspPageInstallVyn : public IspPage {
public:
    explicit IspPageInstallVyn(IspWizard* wizard);
    void setIdentity(const vorncom::EcuIdentity& identity);
    void showIncompatible(const vorncom::EcuIdentity& firmware, const vorncom::EcuIdentity& base);
    bool canGoNext() override;
    bool validateNext() override;
    void installVyn();

    const vorncom::EcuIdentity& identity() const { return m_identity; }
    bool vynInstalled() const { return m_vynInstalled; }
    vorn::gui::wx::IconLabel* notInstalledLabel() const { return m_notInstalledLabel; }
    vorn::gui::wx::Button* installButton() const { return m_installButton; }
    vorn::gui::wx::CheckBox* programAnywayCheck() const { return m_programAnywayCheck; }

private:
    void setNotice(const vorn::String& text, const char* icon, bool bold);

    vorn::String m_notInstalledText;
    vorncom::EcuIdentity m_identity;
    bool m_vynInstalled = false;
    vorn::gui::wx::IconLabel* m_notInstalledLabel = nullptr;
    vorn::gui::wx::Button* m_installButton = nullptr;
    vorn::gui::wx::CheckBox* m_programAnywayCheck = nullptr;
};

class IspPageSelectCal : public IspPage {
public:
    explicit IspPageSelectCal(IspWizard* wizard);
    void setIdentity(const vorncom::EcuIdentity& identity);
    bool canGoNext() override;
    bool validateNext() override;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> loadCalibration();
    void convert();

    bool autoConvert() const;
    const vorncom::EcuIdentity& identity() const { return m_identity; }
    vorn::gui::wx::RadioButton* programFileRadio() const { return m_programFileRadio; }
    vorn::gui::wx::RadioButton* autoConvertRadio() const { return m_autoConvertRadio; }
    vorn::gui::wx::FileBrowseEdit* calibrationPicker() const { return m_calibrationPicker; }
    vorn::gui::wx::Button* convertButton() const { return m_convertButton; }

private:
    void onUpdateUI(wxUpdateUIEvent& event);

    vorn::gui::wx::RadioButton* m_programFileRadio = nullptr;
    vorn::gui::wx::FileBrowseEdit* m_calibrationPicker = nullptr;
    vorn::gui::wx::Button* m_convertButton = nullptr;
    vorn::gui::wx::RadioButton* m_autoConvertRadio = nullptr;
    vorncom::EcuIdentity m_identity;
};

class IspPageSelectSequence : public IspPage {
public:
    explicit IspPageSelectSequence(IspWizard* wizard);
    void setCalibrationSteps(bool on) { m_calibrationSteps = on; }
    void refresh();

    vorn::gui::wx::CheckBox* verifyEcuInfoCheck() const { return m_verifyEcuInfoCheck; }
    vorn::gui::wx::CheckBox* engineStoppedCheck() const { return m_engineStoppedCheck; }
    vorn::gui::wx::CheckBox* clearCalCheck() const { return m_clearCalCheck; }
    vorn::gui::wx::CheckBox* programFirmwareCheck() const { return m_programFirmwareCheck; }
    vorn::gui::wx::CheckBox* programCalCheck() const { return m_programCalCheck; }

private:
    void onUpdateUI(wxUpdateUIEvent& event);

    vorn::gui::wx::LabelDivider* m_connectDivider = nullptr;
    wxWindow* m_portSelector = nullptr;
    vorn::gui::wx::LabelDivider* m_stepsDivider = nullptr;
    vorn::gui::wx::CheckBox* m_verifyEcuInfoCheck = nullptr;
    vorn::gui::wx::CheckBox* m_engineStoppedCheck = nullptr;
    vorn::gui::wx::Label* m_engineNote = nullptr;
    vorn::gui::wx::CheckBox* m_clearCalCheck = nullptr;
    vorn::gui::wx::Label* m_clearNote = nullptr;
    vorn::gui::wx::CheckBox* m_programFirmwareCheck = nullptr;
    vorn::gui::wx::CheckBox* m_programCalCheck = nullptr;
    vorn::String m_programCalText;
    vorn::String m_programConvertedText;
    bool m_calibrationSteps = true;
};

class IspPagePerformComms : public IspPage {
public:
    explicit IspPagePerformComms(IspWizard* wizard);
    ~IspPagePerformComms() override;

    bool canGoNext() override { return false; }
    bool canGoBack() override { return false; }
    bool validateNext() override { return false; }
    bool validateBack() override { return false; }
    bool canCancel() override;
    void onShown(vorn::gui::wx::WizardPage* previous) override;

    void onConnected(vorncom::EcuError result);
    void onClientComplete(vorncom::EcuError result);
    void onStatusMessage(const vorn::String& text, vorncom::CommsMsgLevel level);
    void onProgress(double fraction);
    void onBeforeClear(vorncom::EcuError result);
    void onBeforeFirmware(vorncom::EcuError result);
    void onFirmwareDone(vorncom::EcuError result);
    void onCalibrationDownloaded(vorncom::EcuError result);
    void offerBackups();

    // The steps of the last run, in order.
    const std::vector<isp::Step>& plannedSteps() const { return m_steps; }
    vorncom::EcuError runResult() const { return m_runResult; }
    bool runDone() const { return m_runDone; }
    bool ecuChanged() const { return m_ecuChanged; }
    bool running() const { return m_runHead.isAlive(); }
    const vorn::String& downloadedPath() const { return m_downloadedPath; }
    bool convertedReady() const { return m_convertedReady; }
    vorn::gui::wx::Label* statusLabel() const { return m_statusLabel; }
    vorn::gui::wx::Label* status2Label() const { return m_status2Label; }
    vorn::gui::wx::Label* criticalLabel() const { return m_criticalLabel; }
    wxGauge* progressBar() const { return m_progressBar; }
    // Raised after a failed run, after the error page is shown.
    vorn::Signal<> failedSignal;

private:
    void startRun();
    void abortRunHead();
    void aborted();
    void postConnectChecks();
    void secureAndDisconnect();

    vorn::gui::wx::Label* m_runLabel = nullptr;
    vorn::gui::wx::Label* m_criticalLabel = nullptr;
    vorn::gui::wx::Label* m_statusLabel = nullptr;
    vorn::gui::wx::Label* m_status2Label = nullptr;
    wxGauge* m_progressBar = nullptr;
    bool m_runDone = false;
    bool m_firmwareRunning = false;
    vorncom::EcuError m_runResult = 1;
    vorn::GuardedPtr<vorncom::EcuTransaction> m_runHead;
    vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> m_connectTransaction;
    vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> m_continuation;
    vorn::RefCountedGuardedPtr<vorncom::EcuDownloadCal> m_downloadTransaction;
    vorn::String m_downloadedPath;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> m_convertedCalibration;
    bool m_convertedReady = false;
    bool m_ecuChanged = false;
    bool m_verifyEcuInfo = false;
    vorncom::EcuCommsSignals m_commsSignals;
    std::vector<isp::Step> m_steps;
};

class IspPageSuccess : public IspPage {
public:
    explicit IspPageSuccess(IspWizard* wizard);
    void onShown(vorn::gui::wx::WizardPage* previous) override;

private:
    vorn::gui::wx::ModelGridAuto* m_grid = nullptr;
};

class IspPageError : public IspPage {
public:
    explicit IspPageError(IspWizard* wizard);
    void onShown(vorn::gui::wx::WizardPage* previous) override;
    vorn::gui::wx::Label* label() const { return m_label; }

private:
    vorn::gui::wx::Label* m_label = nullptr;
    vorn::gui::wx::ModelGridAuto* m_grid = nullptr;
};

class IspWizard : public vorn::gui::wx::Wizard {
public:
    IspWizard(wxWindow* parent, EcuMediator* mediator);
    ~IspWizard() override;

    void setFirmwareFile(const vorn::String& path);
    void setMainProcessorFile(const vorn::String& path);
    void startAutoUpgrade(const AutoUpgradeRequest& request);
    void routeAfterFirmware();
    void reloadFirmwareFiles();
    void setVynToInstall(const vorn::String& path, bool reinstall);
    vorn::String vynToInstall() const;
    void finish(vorncom::EcuError result);
    void updateTitle();

    vorn::gui::wx::WizardPage* startPage() const override;
    void showPage(vorn::gui::wx::WizardPage* page) override;

    // Brings the window forward and asks for the user's attention.
    void bringForward();

    EcuMediator* mediator() const;
    const vorncom::FirmwareFileInfo& firmwareInfo() const { return m_firmwareInfo; }
    const vorncom::FirmwareFileInfo& mainProcessorInfo() const { return m_mainProcessorInfo; }
    const vorn::String& firmwarePath() const { return m_firmwarePath; }
    const vorn::String& mainProcessorPath() const { return m_mainProcessorPath; }
    bool disconnectAfterSuccess() const { return m_disconnectAfterSuccess; }
    bool autoMode() const { return m_autoMode; }
    const AutoUpgradeRequest& autoRequest() const { return m_autoRequest; }

    IspPageAuto* autoPage() const { return m_autoPage; }
    IspPageSelectFin* firmwarePage() const { return m_firmwarePage; }
    IspPageInstallVyn* installVynPage() const { return m_installVynPage; }
    IspPageBadFin* badFirmwarePage() const { return m_badFirmwarePage; }
    IspPageSelectCal* calibrationPage() const { return m_calibrationPage; }
    IspPageSelectSequence* sequencePage() const { return m_sequencePage; }
    IspPagePerformComms* programmingPage() const { return m_programmingPage; }
    IspPageSuccess* successPage() const { return m_successPage; }
    IspPageError* errorPage() const { return m_errorPage; }

    // The reader of firmware files; tests give their own. It runs off the
    // GUI thread, told by progress how far it is read; progress answers
    // false once the user asked to stop.
    using FirmwareReader = std::function<void(const vorn::String& path, vorncom::FirmwareFileInfo& info,
                                              const std::function<bool(double)>& progress)>;
    static void setFirmwareReader(FirmwareReader reader);
    // Whether the user stopped the last reading of a firmware file.
    bool readingStopped() const { return m_readingStopped; }

private:
    void onInstallationsChanged();
    void registerHelp();
    void readInfo(const vorn::String& path, vorncom::FirmwareFileInfo& info);

    IspPageAuto* m_autoPage = nullptr;
    IspPageSelectFin* m_firmwarePage = nullptr;
    IspPageInstallVyn* m_installVynPage = nullptr;
    IspPageBadFin* m_badFirmwarePage = nullptr;
    IspPageSelectCal* m_calibrationPage = nullptr;
    IspPageSelectSequence* m_sequencePage = nullptr;
    IspPagePerformComms* m_programmingPage = nullptr;
    IspPageSuccess* m_successPage = nullptr;
    IspPageError* m_errorPage = nullptr;
    vorn::GuardedPtr<EcuMediator> m_mediator;
    vorncom::FirmwareFileInfo m_firmwareInfo;
    vorncom::FirmwareFileInfo m_mainProcessorInfo;
    vorn::String m_firmwarePath;
    vorn::String m_mainProcessorPath;
    bool m_disconnectAfterSuccess = false;
    bool m_autoMode = false;
    AutoUpgradeRequest m_autoRequest;
    vorn::String m_vynToInstallPath;
    bool m_reinstallVyn = false;
    bool m_updatingFirmware = false;
    bool m_readingStopped = false;
};

// A new wizard preset for an automatic upgrade and started, on the
// mediator's window; the mediator does not keep it.
IspWizard* openFirmwareWizard(EcuMediator& mediator, const AutoUpgradeRequest& request);

// The most recently constructed firmware wizard; null once it is gone.
vorn::GuardedPtr<IspWizard>& activeIspWizard();

// The definition-file field of the firmware page: the definition kinds'
// filter, the last definition file chosen ("last_vyn") as its start, and a
// successful browse remembered there.
class VynFileBrowseEdit : public vorn::gui::wx::AbstractFileBrowseEdit {
public:
    explicit VynFileBrowseEdit(wxWindow* parent, const wxString& buttonLabel = "...");
    void browse() override;
};
