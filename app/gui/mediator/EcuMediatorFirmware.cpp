// The mediator's firmware, internal log and GPS beacon operations: the
// firmware wizard (one of the mediator's own, brought forward while it
// lives; automatic upgrades get one each), the internal log's download
// window and erase, the logging list check, the corrupted-blocks question
// and the beacon start line.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/IspHooks.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/IspWizard.h"
#include "ecu/operations/EcuValueOps.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/weakref.h>
#include <wx/window.h>

namespace logging = vorn::logging;
using vorn::String;

struct EcuMediator::FirmwareWindows {
    vorn::GuardedPtr<IspWizard> wizard;
    wxWeakRef<wxWindow> logDownload;
};

namespace {

bool automationRunning() { return vorn::gui::wx::automationCallDepth() != 0; }

}  // namespace

IspWizard* EcuMediator::firmwareWizard() const {
    return m_firmwareWindows ? m_firmwareWindows->wizard.get() : nullptr;
}

wxWindow* EcuMediator::logDownloadDialog() const {
    return m_firmwareWindows ? m_firmwareWindows->logDownload.get() : nullptr;
}

void EcuMediator::programFirmware() {
    logging::info(String("EcuMediator::programFirmware"));
    closeFinishedDialogs();
    if (!m_firmwareWindows) m_firmwareWindows = std::make_shared<FirmwareWindows>();
    if (IspWizard* wizard = m_firmwareWindows->wizard.get()) {
        wizard->bringForward();
        return;
    }
    auto* wizard = new IspWizard(dialogParent(), this);
    m_firmwareWindows->wizard = wizard;
    wizard->showModeless();
}

void EcuMediator::uploadFirmwareFile(const String& path) {
    logging::info(String("EcuMediator::uploadFirmwareFile: ") + path);
    if (!m_firmwareWindows) m_firmwareWindows = std::make_shared<FirmwareWindows>();
    if (IspWizard* wizard = m_firmwareWindows->wizard.get()) {
        if (wizard->IsShown() && wizard->currentPage() == wizard->firmwarePage()) {
            wizard->setFirmwareFile(path);
            return;
        }
        wizard->bringForward();
        vorn::appMessageBox(vorn::tr("Program Firmware already in progress - close it or go back to select different firmware."),
                            wxOK | wxICON_EXCLAMATION, wizard);
        return;
    }
    if (activeIspWizard().get())
        vorn::appMessageBox(vorn::tr("Firmware Programming already in progress."), wxOK | wxICON_EXCLAMATION,
                            dialogParent());
    auto* wizard = new IspWizard(dialogParent(), this);
    m_firmwareWindows->wizard = wizard;
    wizard->setFirmwareFile(path);
    wizard->showModeless();
}

IspWizard* openFirmwareWizard(EcuMediator& mediator, const AutoUpgradeRequest& request) {
    auto* wizard = new IspWizard(mediator.ownerWindow(), &mediator);
    wizard->startAutoUpgrade(request);
    wizard->showModeless();
    return wizard;
}

void EcuMediator::readDataLog() {
    logging::info(String("EcuMediator::readDataLog"));
    if (!m_firmwareWindows) m_firmwareWindows = std::make_shared<FirmwareWindows>();
    if (wxWindow* dialog = m_firmwareWindows->logDownload.get()) {
        dialog->Show(true);
        return;
    }
    const isp::LogDownloadDialogMaker& maker = isp::logDownloadDialogMaker();
    if (!maker) return;
    wxWindow* dialog = maker(dialogParent(), *this);
    if (!dialog) return;
    m_firmwareWindows->logDownload = dialog;
    dialog->Show(true);
    m_throttle = CommsErrorThrottle();
}

EcuMediator::TransactionPtr EcuMediator::eraseDataLog() {
    TransactionPtr erase(new vorncom::EcuEraseLog);
    erase->title = String("Erase Log");
    erase->automation = automationRunning();
    logging::info(String("EcuMediator::eraseDataLog"));
    if (!runWithProgress(erase, vorn::tr("Erasing ECU Log"))) return {};
    return erase;
}

EcuMediator::TransactionPtr EcuMediator::programGpsBeaconStartLine(const vorncom::GpsBeaconStartLine& line) {
    TransactionPtr program(new vorncom::EcuProgramGpsBeaconStartLine(line));
    program->title = String("Program GPS beacon start line");
    program->automation = automationRunning();
    logging::info(String("EcuMediator::programGpsBeaconStartLine"));
    if (!runWithProgress(program, vorn::tr("Programming GPS beacon start line"))) return {};
    return program;
}

bool EcuMediator::validateLogList() {
    logging::info(String("EcuMediator::validateLogList"));
    const isp::InternalLogListCheck& check = isp::internalLogListCheck();
    if (!check || !m_ecu) return true;
    if (check(*m_ecu) != 0) return true;
    return vorn::appMessageBox(vorn::tr("The internal logging list does not appear to be valid.\nOnce you have "
                                        "downloaded the log, it may not be able to be processed.\nContinue anyway?"),
                               wxOK | wxCANCEL | wxICON_EXCLAMATION, dialogParent()) != wxID_CANCEL;
}

int EcuMediator::requestIgnoreCorruptedLogBlocks() {
    logging::info(String("EcuMediator::requestIgnoreCorruptedLogBlocks"));
    const int answer = vorn::appMessageBox(
        vorn::tr("Log Data Corruption\n\nThe log data transfer process is encountering unrecoverable corruption due to "
                 "comms errors.\n\nWould you like to ignore these errors and continue anyway?"),
        wxYES_NO | wxCANCEL | wxICON_QUESTION, dialogParent());
    if (answer == wxID_YES) return 1;
    if (answer == wxID_NO) return 0;
    return 2;
}
