// The programming run of the firmware wizard and its two result pages: the
// safety question, the chain of ECU transactions, the checks after the
// first connect, the conversion of the ECU's calibration, progress and
// messages, abort, and the backups offered after a failed automatic run.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/StatusMessages.h"
#include "app/base/session/IspHooks.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/IspWizard.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/operations/EcuCalXfer.h"
#include "ecu/operations/EcuChecks.h"
#include "ecu/operations/EcuConnect.h"
#include "ecu/operations/EcuFirmware.h"
#include "ecu/operations/EcuValueOps.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/TaskDialog.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/utils.h>

namespace gw = vorn::gui::wx;
using vorn::String;
using vorncom::EcuError;
using TransactionPtr = vorn::RefCountedGuardedPtr<vorncom::EcuTransaction>;

namespace {

void runHelp(const char* id, wxWindow* window) {
    attachIspHelp(id, window);
}

void runErrorBox(const String& text, wxWindow* parent) { vorn::appMessageBox(text, wxOK | wxICON_ERROR, parent); }

// The extension registered for a calibration's ECU is not known here: the
// default one.
String calibrationExtensionFor(vorncom::Calibration*) { return String("ZolTune"); }

}  // namespace

// ---- the run ----

IspPagePerformComms::IspPagePerformComms(IspWizard* wizard) : IspPage(wizard) {
    auto* bitmap = new wxStaticBitmap(this, wxID_ANY, gw::bitmapOfResource(String("icon_chip_big_png")),
                                      wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    m_runLabel = new gw::Label(this, vorn::tr("Running firmware upgrade procedure..."));
    m_criticalLabel = new gw::Label(this, vorn::tr("Do not unplug or switch off the ECU during this process."));
    wxFont bold = m_criticalLabel->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    m_criticalLabel->SetFont(bold);
    m_criticalLabel->SetForegroundColour(*wxRED);
    m_criticalLabel->Hide();
    m_statusLabel = new gw::Label(this, vorn::tr("Preparing..."));
    m_status2Label = new gw::Label(this, String());
    m_progressBar = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH,
                                wxDefaultValidator, "gauge");
    for (gw::Label* label : {m_runLabel, m_criticalLabel, m_statusLabel, m_status2Label}) label->setAutoWrap(true);
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_runLabel, m_criticalLabel, m_statusLabel, m_status2Label,
                                                        m_progressBar})
        column->Add(w, 0, wxEXPAND | wxALL, gw::defaultSpacing());
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(bitmap, 0, wxALL, gw::defaultSpacing());
    row->Add(column, 1, wxEXPAND);
    SetSizer(row);
    runHelp("IspPagePerformComms/label", m_runLabel);
    runHelp("IspPagePerformComms/criticalLabel", m_criticalLabel);
    runHelp("IspPagePerformComms/status", m_statusLabel);
    runHelp("IspPagePerformComms/status2", m_status2Label);
    runHelp("IspPagePerformComms/progressBar", m_progressBar);

    m_commsSignals.finished->connect([this](EcuError code, int) { onClientComplete(code); }, this);
    m_commsSignals.message->connect(
        [this](const String& text, vorncom::CommsMsgLevel level, int) { onStatusMessage(text, level); }, this);
    m_commsSignals.progress->connect([this](double fraction, int) { onProgress(fraction); }, this);
    failedSignal.connect([this] { offerBackups(); }, this);
}

IspPagePerformComms::~IspPagePerformComms() = default;

void IspPagePerformComms::onShown(gw::WizardPage*) {
    IspWizard* w = ispWizard();
    if (!w->direction()) return;
    m_downloadedPath.clear();
    m_convertedReady = false;
    if (m_runHead.isAlive()) {
        runErrorBox(vorn::tr("A transaction already appears to be in progress."), this);
        return;
    }
    const int answer = vorn::appMessageBox(
        vorn::tr("Ensure that any equipment attached to the ECU that could be\ndamaged is disconnected (e.g. coils, "
                 "injectors, pumps etc)\nbefore continuing.\n\nClick 'Yes' when it is safe to continue."),
        wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION, this);
    if (answer != wxID_YES) {
        aborted();
        return;
    }
    startRun();
}

void IspPagePerformComms::aborted() {
    if (EcuMediator* m = ispWizard()->mediator()) m->statusMessages().addMessage(vorn::tr("Firmware programming aborted"), 3);
    ispWizard()->finish(8);
}

void IspPagePerformComms::startRun() {
    IspWizard* w = ispWizard();
    EcuMediator* mediator = w->mediator();
    m_runResult = 1;
    m_runDone = false;
    isp::RunChoice choice;
    choice.firmwarePath = w->firmwarePath();
    choice.mainProcessorSet = !w->mainProcessorPath().empty();
    m_verifyEcuInfo = false;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> toProgram;
    bool calibrationChosen = false;
    if (w->autoMode()) {
        const AutoUpgradeRequest& r = w->autoRequest();
        choice.convert = r.convertCalibration;
        choice.eraseAfter = r.eraseCalibration;
        m_verifyEcuInfo = r.forceVerifyEcuInfo;
        if (!r.baseCalibrationFile.empty()) {
            calibrationChosen = true;
            try {
                vorncom::CalibrationMessages warnings;
                toProgram = vorncom::Calibration::loadFile(r.baseCalibrationFile, warnings);
            } catch (const std::exception& e) {
                vorn::logging::warning(String("IspPagePerformComms: ") + vorn::exceptionText(e));
            }
        }
    } else {
        IspPageSelectSequence* s = w->sequencePage();
        m_verifyEcuInfo = s->verifyEcuInfoCheck()->IsChecked();
        choice.checkEngine = s->engineStoppedCheck()->IsChecked();
        choice.preClear = s->clearCalCheck()->IsChecked() && s->clearCalCheck()->IsShown();
        if (s->programCalCheck()->IsChecked() && s->programCalCheck()->IsShown()) {
            if (w->calibrationPage()->autoConvert()) {
                choice.convert = true;
            } else {
                calibrationChosen = true;
                toProgram = w->calibrationPage()->loadCalibration();
            }
        }
    }
    choice.programCalibration = calibrationChosen;
    if (calibrationChosen) choice.convert = false;
    m_steps = isp::planRun(choice);
    m_downloadTransaction.reset();
    m_convertedCalibration.reset();

    vorn::RefCountedGuardedPtr<vorncom::EcuConnect> first(new vorncom::EcuConnect(2));
    first->options |= 0x0C;
    first->setControl(vorn::RefCountedGuardedPtr<vorncom::EcuTxnControl>(new vorncom::EcuTxnControl));
    first->completed.connect([this](EcuError code, vorncom::EcuTransaction*) { onConnected(code); }, this);
    TransactionPtr last(first.get());
    auto append = [&last](const TransactionPtr& t) {
        last->setNext(t);
        last = t;
    };
    bool firmwareNotified = false;
    auto beforeFirmware = [&] {
        if (firmwareNotified) return;
        firmwareNotified = true;
        last->completed.connect([this](EcuError code, vorncom::EcuTransaction*) { onBeforeFirmware(code); }, this);
    };
    try {
        for (isp::Step step : m_steps) {
            switch (step) {
            case isp::Step::Connect: break;
            case isp::Step::CheckEngine: append(TransactionPtr(new vorncom::EcuCheckNotRunning)); break;
            case isp::Step::ReadCalibration: {
                m_downloadedPath = isp::downloadedCalibrationPath();
                m_downloadTransaction = vorn::RefCountedGuardedPtr<vorncom::EcuDownloadCal>(
                    new vorncom::EcuDownloadCal(m_downloadedPath, 0));
                m_downloadTransaction->completed.connect(
                    [this](EcuError code, vorncom::EcuTransaction*) { onCalibrationDownloaded(code); }, this);
                append(TransactionPtr(m_downloadTransaction.get()));
                break;
            }
            case isp::Step::PreClear:
                last->completed.connect([this](EcuError code, vorncom::EcuTransaction*) { onBeforeClear(code); }, this);
                append(TransactionPtr(new vorncom::EcuClearCal(false, 0)));
                break;
            case isp::Step::MainProcessorFirmware: {
                beforeFirmware();
                vorn::RefCountedGuardedPtr<vorncom::EcuUploadFirmware> main(
                    new vorncom::EcuUploadFirmware(w->mainProcessorPath()));
                main->skipIfSameBaseType = true;
                main->verifyIdentity = false;
                append(TransactionPtr(main.get()));
                break;
            }
            case isp::Step::Firmware:
            case isp::Step::FirmwarePackage:
            case isp::Step::CoProcessorFirmware: {
                beforeFirmware();
                TransactionPtr firmware;
                if (step == isp::Step::Firmware) {
                    vorn::RefCountedGuardedPtr<vorncom::EcuUploadFirmware> upload(
                        new vorncom::EcuUploadFirmware(w->firmwarePath()));
                    if (w->firmwareInfo().hasIdentity) {
                        try {
                            if (auto definition = vorncom::openVyn(w->firmwareInfo().identity)) {
                                const String baud = definition->constantValue(String("COM"));
                                unsigned long rate = 0;
                                if (!baud.empty() && baud.ToULong(&rate)) upload->restoreBaudRate = uint32_t(rate);
                            }
                        } catch (const std::exception&) {
                            // No definition: the rate stays as it is.
                        }
                    }
                    firmware = TransactionPtr(upload.get());
                } else if (step == isp::Step::FirmwarePackage) {
                    firmware = TransactionPtr(new vorncom::EcuProgramPGM(w->firmwarePath()));
                } else {
                    firmware = TransactionPtr(new vorncom::EcuUploadCoProcessorFirmware(w->firmwarePath()));
                }
                append(firmware);
                firmware->completed.connect([this](EcuError code, vorncom::EcuTransaction*) { onFirmwareDone(code); },
                                            this);
                break;
            }
            case isp::Step::Reconnect: {
                vorn::RefCountedGuardedPtr<vorncom::EcuConnect> again(new vorncom::EcuConnect(0));
                again->options |= 0x14;
                append(TransactionPtr(again.get()));
                break;
            }
            case isp::Step::WriteCalibration:
                if (!toProgram) {
                    runErrorBox(vorn::tr("Failed to load calibration for upload."), this);
                    return;
                }
                append(TransactionPtr(new vorncom::EcuUploadCal(
                    vorn::RefCountedGuardedPtr<vorncom::ICalibration>(toProgram.get()))));
                break;
            case isp::Step::WriteConverted: {
                vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
                try {
                    definition = vorncom::openVyn(w->firmwareInfo().identity);
                } catch (const std::exception&) {
                }
                if (!definition) {
                    runErrorBox(vorn::tr("Failed to load ECU definition file for firmware being uploaded."), this);
                    return;
                }
                m_convertedCalibration =
                    vorn::RefCountedGuardedPtr<vorncom::Calibration>(new vorncom::Calibration(definition.get()));
                append(TransactionPtr(new vorncom::EcuUploadCal(
                    vorn::RefCountedGuardedPtr<vorncom::ICalibration>(m_convertedCalibration.get()))));
                break;
            }
            case isp::Step::EraseToDefaults: append(TransactionPtr(new vorncom::EcuClearCal(true, 0))); break;
            case isp::Step::Synchronise: append(TransactionPtr(new vorncom::EcuSynchronizeCal(0))); break;
            }
        }
        m_connectTransaction = TransactionPtr(first.get());
        m_continuation = first->next;
        first->next.reset();
        if (m_continuation) m_continuation->parent.reset();
        m_runHead = first.get();
        if (!mediator || !mediator->runImmediately(first.get(), m_commsSignals)) {
            m_runHead.reset();
            runErrorBox(vorn::tr("Failed to start firmware upload sequence."), this);
        }
    } catch (...) {
        m_runHead.reset();
        runErrorBox(vorn::tr("Failed to start firmware upload sequence:\n") + vorn::exceptionText(std::current_exception()), this);
    }
}

void IspPagePerformComms::onConnected(EcuError result) {
    vorn::GuardedPtr<IspPagePerformComms> self(this);
    vorn::postDelegate([self, result] {
        if (IspPagePerformComms* page = self.get(); page && result == 0) page->postConnectChecks();
    });
}

void IspPagePerformComms::postConnectChecks() {
    vorn::GuardedPtr<IspPagePerformComms> self(this);
    IspWizard* w = ispWizard();
    try {
        EcuMediator* mediator = w->mediator();
        if (m_verifyEcuInfo) {
            bool confirmed = false;
            if (const isp::VerifyEcuInfoPrompt& prompt = isp::verifyEcuInfoPrompt(); prompt && mediator)
                confirmed = prompt(this, *mediator);
            else
                confirmed = vorn::appMessageBox(vorn::tr("Do you want to continue with programming?"),
                                                wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this,
                                                vorn::tr("Verify ECU Information")) == wxID_YES;
            if (!self) return;
            if (!confirmed) {
                m_runHead.reset();
                aborted();
                return;
            }
        }
        bool passed = true;
        if (mediator && mediator->calibration()) {
            const String firmwareType(wxString::FromUTF8(w->firmwareInfo().identity.name().c_str()));
            vorncom::Vyn* definition = mediator->calibration()->vyn();
            const String ecuType = definition ? definition->name().trimmed() : String();
            if (isp::checkEcuType(firmwareType, ecuType) == isp::TypeCheck::Ask)
                passed = vorn::appMessageBox(
                             vorn::tr("The ECU type in the firmware [%0] does not match the type of the connected ECU "
                                      "[%1].\nProgramming an incorrect firmware type could damage the ECU.\n\nDo you "
                                      "want to continue?\n")
                                 .arg(firmwareType)
                                 .arg(ecuType),
                             wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION, this) == wxID_YES;
            if (!self) return;
        }
        if (!passed) {
            m_runHead.reset();
            aborted();
            return;
        }
        m_runHead = m_continuation.get();
        mediator = w->mediator();
        if (!m_continuation || !mediator || !mediator->runImmediately(m_continuation.get(), m_commsSignals)) {
            if (!self) return;
            m_runHead.reset();
            w->finish(vorncom::ecu_error::kOperationFailed);
        }
    } catch (...) {
        if (!self) return;
        runErrorBox(vorn::exceptionText(std::current_exception()), this);
        abortRunHead();
    }
}

void IspPagePerformComms::abortRunHead() {
    vorncom::EcuTransaction* head = m_runHead.get();
    if (!head) return;
    vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> keep(head);
    if (head->control.isAlive())
        head->control->abortAll();
    else
        head->abort();
}

void IspPagePerformComms::onBeforeClear(EcuError result) {
    m_criticalLabel->Show();
    Layout();
    if (result == 0) m_ecuChanged = true;
}

void IspPagePerformComms::onBeforeFirmware(EcuError result) {
    m_criticalLabel->Show();
    Layout();
    if (result == 0) {
        m_firmwareRunning = true;
        m_ecuChanged = true;
    }
}

void IspPagePerformComms::onFirmwareDone(EcuError) {
    m_firmwareRunning = false;
    const String vyn = ispWizard()->vynToInstall();
    if (vyn.empty()) return;
    try {
        vorncom::EcuInstallHandler::instance().installFile(vyn);
    } catch (const std::exception& e) {
        onStatusMessage(vorn::exceptionText(e), vorncom::MsgError);
    }
}

void IspPagePerformComms::onCalibrationDownloaded(EcuError result) {
    if (result != 0) return;
    wxBusyCursor busy;
    vorn::GuardedPtr<IspPagePerformComms> self(this);
    if (wxTheApp) wxTheApp->SafeYieldFor(nullptr, wxEVT_CATEGORY_UI);
    if (!self) return;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> source;
    try {
        vorncom::CalibrationMessages warnings;
        source = vorncom::Calibration::loadFile(m_downloadedPath, warnings);
    } catch (const std::exception& e) {
        vorn::logging::warning(String("IspPagePerformComms: ") + vorn::exceptionText(e));
    }
    onStatusMessage(vorn::tr("Converting Calibration..."), vorncom::MsgInformation);
    if (wxTheApp) wxTheApp->SafeYieldFor(nullptr, wxEVT_CATEGORY_UI);
    if (!self) return;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> converted;
    vorncom::Vyn* targetDefinition = m_convertedCalibration ? m_convertedCalibration->vyn() : nullptr;
    if (source && targetDefinition) {
        const vorncom::EcuIdentity target = targetDefinition->identity();
        try {
            if (const isp::CalibrationConverter& converter = isp::calibrationConverter())
                converted = converter(this, *source, target);
            else if (source->vyn() && source->vyn()->identity().matches(target))
                converted = source;
        } catch (const std::exception& e) {
            onStatusMessage(vorn::exceptionText(e), vorncom::MsgError);
        }
    }
    if (!self) return;
    if (converted && m_convertedCalibration && m_convertedCalibration->copyFromCompatible(*converted)) {
        m_convertedReady = true;
        return;
    }
    if (m_downloadTransaction) {
        vorn::RefCountedGuardedPtr<vorncom::EcuDownloadCal> keep = m_downloadTransaction;
        keep->abort();
    }
    secureAndDisconnect();
    onStatusMessage(vorn::tr("The calibration conversion failed - aborted firmware upload."), vorncom::MsgError);
}

void IspPagePerformComms::secureAndDisconnect() {
    IspWizard* w = ispWizard();
    EcuMediator* mediator = w->mediator();
    if (!mediator || w->autoRequest().controlList.empty()) return;
    mediator->runImmediately(new vorncom::EcuSecureAndDisconnect, vorncom::EcuCommsSignals());
}

void IspPagePerformComms::onStatusMessage(const String& text, vorncom::CommsMsgLevel level) {
    if (level == vorncom::MsgStatus) {
        m_status2Label->SetLabel(text);
        return;
    }
    m_statusLabel->SetLabel(text);
    m_status2Label->SetLabel(String());
}

void IspPagePerformComms::onProgress(double fraction) {
    m_progressBar->SetValue(int(m_progressBar->GetRange() * fraction));
    if (fraction == 1.0) {
        for (wxWindow* window : std::initializer_list<wxWindow*>{m_statusLabel, m_status2Label, m_criticalLabel,
                                                                 m_progressBar, this}) {
            window->Refresh();
            window->Update();
        }
    }
}

void IspPagePerformComms::onClientComplete(EcuError result) {
    if (m_runHead.get() == m_connectTransaction.get() && m_runHead.isAlive()) return;
    m_criticalLabel->Hide();
    Layout();
    m_runHead.reset();
    m_runResult = result;
    m_runDone = true;
    IspWizard* w = ispWizard();
    w->finish(result);
    if (result != 0) {
        if (w->autoMode() && m_ecuChanged && (m_convertedReady || vorn::fileExists(m_downloadedPath)))
            secureAndDisconnect();
        vorn::GuardedPtr<IspPagePerformComms> self(this);
        if (wxTheApp)
            wxTheApp->CallAfter([self] {
                if (IspPagePerformComms* page = self.get()) page->failedSignal();
            });
        return;
    }
    if (w->disconnectAfterSuccess()) {
        vorn::GuardedPtr<EcuMediator> mediator(w->mediator());
        vorn::postDelegate([mediator] {
            if (EcuMediator* m = mediator.get()) m->closeConnection();
        });
    }
}

void IspPagePerformComms::offerBackups() {
    IspWizard* w = ispWizard();
    if (!w->autoMode()) return;
    if (w->mediator() && !w->autoRequest().controlList.empty()) return;
    gw::TaskDialogParams params;
    params.icon = gw::findThemedPng(String("error.48x48.png"));
    params.content =
        vorn::tr("Firmware Programming Failed.\n\nSave a backup of original and/or converted calibrations? [Recommended]");
    gw::TaskDialogButton yes, no;
    yes.id = wxID_YES;
    yes.flags = gw::TaskDialogButton::Default;
    no.id = wxID_NO;
    params.footerButtons = {yes, no};
    vorn::GuardedPtr<IspPagePerformComms> self(this);
    int answer = wxID_CANCEL;
    {
        gw::TaskDialog dialog(this, params);
        dialog.SetName("IspBackupDialog");
        answer = dialog.ShowModal();
    }
    if (answer != wxID_YES || !self) return;
    const String folder = appSettings().user.lastCal;
    if (!m_downloadedPath.empty() && vorn::fileExists(m_downloadedPath)) {
        String ext("ZolTune");
        try {
            vorncom::CalibrationMessages warnings;
            if (auto calibration = vorncom::Calibration::loadFile(m_downloadedPath, warnings))
                ext = calibrationExtensionFor(calibration.get());
        } catch (const std::exception&) {
        }
        gw::FileDialogParams save;
        save.message = vorn::tr("Save Backup of Downloaded Calibration");
        save.directory = folder;
        save.path = isp::numberedBackupName(String("downloaded_backup"), ext);
        save.wildcard = vorn::tr("Calibration Files (*.%0)|*.%0").arg(ext);
        save.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
        if (save.run(this) && self && !save.path.empty()) vorn::copyFile(m_downloadedPath, save.path, true);
        if (!self) return;
    }
    if (m_convertedReady && m_convertedCalibration) {
        const String ext = calibrationExtensionFor(m_convertedCalibration.get());
        gw::FileDialogParams save;
        save.message = vorn::tr("Save Backup of Converted Calibration");
        save.directory = folder;
        save.path = isp::numberedBackupName(String("converted_backup"), ext);
        save.wildcard = vorn::tr("Calibration Files (*.%0)|*.%0").arg(ext);
        save.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
        if (save.run(this) && self && !save.path.empty()) m_convertedCalibration->saveAs(save.path);
    }
}

bool IspPagePerformComms::canCancel() {
    vorn::GuardedPtr<IspPagePerformComms> self(this);
    if (m_runHead.isAlive()) {
        String question = vorn::tr("Are you sure you wish to abort the firmware programming procedure?");
        if (m_ecuChanged) question += vorn::tr("\r\nThis is not advisable and may result in the ECU becoming unusable.");
        if (vorn::appMessageBox(question, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxID_YES) return false;
    }
    if (!self) return true;
    abortRunHead();
    if (EcuMediator* m = ispWizard()->mediator()) m->closeConnectionAndWait();
    return true;
}

// ---- results ----

IspPageSuccess::IspPageSuccess(IspWizard* wizard) : IspPage(wizard) {
    auto* label = new gw::IconLabel(this, gw::Icon(gw::bitmapOfResource(String("icon_big_success_png"))),
                                    vorn::tr("In System Programming was a success."));
    label->label()->setAutoWrap(true);
    m_grid = new gw::ModelGridAuto(this);
    if (EcuMediator* m = wizard->mediator()) m_grid->setModel(&m->statusMessages().model());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
}

void IspPageSuccess::onShown(gw::WizardPage*) {
    Layout();
    m_grid->Refresh();
}

IspPageError::IspPageError(IspWizard* wizard) : IspPage(wizard) {
    auto* label = new gw::IconLabel(this, gw::Icon(gw::bitmapOfResource(String("icon_big_error_png"))),
                                    vorn::tr("In System Programming failed."));
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, vorn::tr("Error Information"));
    m_label = new gw::Label(box->GetStaticBox(), String(" "));
    m_label->setAutoWrap(true);
    m_grid = new gw::ModelGridAuto(box->GetStaticBox());
    if (EcuMediator* m = wizard->mediator()) m_grid->setModel(&m->statusMessages().model());
    box->Add(m_label, 0, wxEXPAND | wxALL, 5);
    box->Add(m_grid, 1, wxEXPAND | wxALL, 5);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label, 0, wxEXPAND | wxALL, 5);
    sizer->Add(box, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
}

void IspPageError::onShown(gw::WizardPage*) {
    Layout();
    m_grid->Refresh();
}
