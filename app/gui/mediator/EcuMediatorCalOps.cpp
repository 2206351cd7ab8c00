// The mediator's calibration operations with the ECU: read, write, verify
// and compare, clear, and store (commit).

#include "app/gui/mediator/EcuMediator.h"

#include "app/base/conversion/CalibrationComparer.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/CalibrationTools.h"
#include "app/gui/mediator/EcuMediatorHost.h"
#include "app/gui/mediator/EcuProgressDialog.h"
#include "ecu/operations/EcuCalXfer.h"
#include "ecu/operations/EcuValueOps.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>

#include <algorithm>

using vorn::String;
using vorncom::EcuError;
namespace logging = vorn::logging;
namespace gw = vorn::gui::wx;

namespace {
// Work with the ECU is wrapped in a transaction that is handed to runWithCompletion or
// runWithProgress, and callers that get the pointer back can follow it. An empty pointer means
// that nothing was started. Results arrive later in completion handlers, which bring the data
// hash, the modified mark, the file name and the host's title into line with what was transferred.
// The two comparisons instead work at once and return a code: 0 for equal, or the 19 defined here.
// While an automation call is in progress, the comparisons show no boxes and the clear asks no
// questions.
constexpr EcuError kVerificationFailed = 19;

bool inAutomation() { return gw::automationCallDepth() != 0; }
}  // namespace

// ---- read ----

EcuMediator::TransactionPtr EcuMediator::readCalibration() {
    TransactionPtr read(new vorncom::EcuDownloadCal(String(), 0));
    logging::info(String("EcuMediator::readCalibration"));
    runWithCompletion(read, vorn::tr("Downloading calibration from ECU"), &EcuMediator::onCalibrationRead);
    return read;
}

EcuMediator::TransactionPtr EcuMediator::readCalibrationToFile(const String& path) {
    TransactionPtr read(new vorncom::EcuDownloadCal(path, 0));
    logging::info(String("EcuMediator::readCalibrationToFile: ") + path);
    runWithCompletion(read, vorn::tr("Downloading calibration from ECU and saving to file"),
                      &EcuMediator::onCalibrationRead);
    return read;
}

// Both reads end here. The auto-store state is sampled first because afterTransfer ends by
// refreshing the host's title and page.
void EcuMediator::onCalibrationRead(EcuError code, vorncom::EcuTransaction* transaction) {
    m_autoStoreOn = autoStoreState();
    afterTransfer(code, transaction);
}

// Shared ending of the reads and of uploadCurrentCalibration. The modified mark is remembered
// before touchAll and put back afterwards, so a transfer neither sets nor clears it: true on entry
// ends as showModified(true), false as setModified(false). The result code plays no part.
void EcuMediator::afterTransfer(EcuError, vorncom::EcuTransaction*) {
    const bool modified = m_modified;
    if (m_ecu) m_ecu->touchAll();
    if (m_ecu) m_lastCalDataHash = vorn::toUtf8(m_ecu->getCalDataHash());
    if (modified)
        showModified(true);
    else
        setModified(false);
    if (m_host) m_host->refreshTitleAndPage();
}

// ---- write ----

void EcuMediator::writeCalibration() {
    logging::info(String("EcuMediator::writeCalibration"));
    FileRequest request;
    request.mode = 17;
    request.title = vorn::tr("Choose a calibration file to upload");
    // The ECU's definition narrows the choice only while connected; otherwise the request carries
    // no filter from here.
    if (commsConnected() && m_ecu) request.filter = m_ecu->vyn();
    const String path = chooseFile(request);
    // chooseFile also gives an empty path when no chooser is installed, and then nothing is
    // written.
    if (!path.empty()) uploadCalibrationFile(path);
}

EcuMediator::TransactionPtr EcuMediator::uploadCalibrationFile(const String& path) {
    logging::info(String("EcuMediator::uploadCalibrationFile: ") + path);
    if (path.empty() || !m_ecu) return {};
    // The identity is read ahead of the load because it decides how the file is loaded, and the
    // completion handler needs it again.
    vorncom::EcuIdentity fileIdentity;
    vorncom::Calibration::readFileIdentity(path, fileIdentity);
    vorn::RefCountedGuardedPtr<vorncom::Calibration> loaded;
    vorncom::CalibrationMessages warnings;
    try {
        vorncom::Vyn* definition = m_ecu->vyn();
        // A file that matches the current definition is loaded against it. Offline, loadForVyn may
        // give nothing, and then the file is loaded on its own. A file that doesn't match, or an
        // ECU without a definition, goes straight to loadFile.
        if (definition && fileIdentity.matches(definition->identity())) {
            if (commsConnected()) {
                loaded = vorncom::Calibration::loadIntoVyn(path, definition, warnings);
            } else {
                loaded = vorncom::Calibration::loadForVyn(path, definition);
                if (!loaded) loaded = vorncom::Calibration::loadFile(path, warnings);
            }
        } else {
            loaded = vorncom::Calibration::loadFile(path, warnings);
        }
    } catch (...) {
        const String reason = vorn::exceptionText(std::current_exception());
        vorn::appMessageBox(String(vorn::tr("Could not load calibration file \"%1\":\r\n\r\n")).arg(path) + reason,
                            wxOK | wxICON_WARNING, dialogParent());
        return {};
    }
    if (!loaded) return {};
    showLoadWarnings(warnings);
    loaded->updateChecksums();
    // Only an ECU without a definition takes the file's. An existing one stays, even if the file's
    // identity differs from it.
    if (!m_ecu->vyn()) m_ecu->setVyn(loaded->vyn(), true);
    // Listed before the transfer starts, so the file is among the recent ones even if the write
    // then fails.
    addRecentFile(path);

    // The transaction gets its own counted pointer, since the local one ends with this function
    // while the transfer may still be running.
    TransactionPtr upload(new vorncom::EcuUploadCal(vorn::RefCountedGuardedPtr<vorncom::ICalibration>(loaded.get())));
    // The handler may run after the mediator is gone; the guarded pointer then gives null and the
    // handler does nothing.
    const vorn::GuardedPtr<EcuMediator> self(this);
    upload->completed.connect(
        [self, fileIdentity, path](EcuError code, vorncom::EcuTransaction*) {
            EcuMediator* m = self.get();
            if (!m) return;
            vorncom::Vyn* definition = m->m_ecu ? m->m_ecu->vyn() : nullptr;
            m->tellWritten(code);
            // The file becomes the current one only if the write succeeded and its identity
            // matches the definition held now, not the one at the start. With code 0 and another
            // identity, the status text appears but name, stamp and mark stay.
            if (code == 0 && definition && fileIdentity.matches(definition->identity())) {
                m->m_calibrationFileName = path;
                // A later save to this path compares the file with this stamp to notice changes
                // made by another process.
                m->stampCalibrationFile(path);
                m->setModified(false);
            }
            if (m->m_host) m->m_host->refreshTitleAndPage();
        },
        this);
    runWithProgress(upload, vorn::tr("Writing calibration to ECU"));
    return upload;
}

void EcuMediator::uploadCurrentCalibration() {
    logging::info(String("EcuMediator::uploadCurrentCalibration"));
    if (!m_ecu || !m_ecu->calibration().get()) return;
    // The write brings the regions' checksums up to date before it sends
    // them. That is the transfer's bookkeeping, not an edit: done here
    // first, it leaves the mark as it was, and an edit made while the write
    // runs still sets it.
    const bool modified = m_modified;
    m_ecu->calibration()->updateChecksums();
    // Taken after the checksum update, so the hash describes the data about to be sent.
    m_lastCalDataHash = vorn::toUtf8(m_ecu->getCalDataHash());
    if (modified)
        showModified(true);
    else
        setModified(false);
    TransactionPtr upload(new vorncom::EcuUploadCal(m_ecu->calibration()));
    upload->completed.connect([this](EcuError code, vorncom::EcuTransaction*) { tellWritten(code); }, this);
    runWithCompletion(upload, vorn::tr("Uploading current calibration to ECU"), &EcuMediator::afterTransfer);
}

void EcuMediator::tellWritten(EcuError code) {
    if (code == 0 && m_host) m_host->showStatusText(vorn::tr("Calibration written to the ECU."));
}

// Finishes the progress dialogs of running verifies, so that none still looks busy behind the
// result box. Dialog and transaction are paired by their shared control: with a verify and an
// upload running, only the verify's dialog is finished. The transactions themselves are not
// touched.
void EcuMediator::finishVerifyProgress() {
    std::vector<const vorncom::EcuTxnControl*> verifying;
    for (const TransactionPtr& t : m_running)
        if (dynamic_cast<vorncom::EcuVerifyCal*>(t.get()) && t->control) verifying.push_back(t->control.get());
    for (const vorn::GuardedPtr<EcuProgressDialog>& d : m_progressDialogs)
        if (EcuProgressDialog* dialog = d.get(); dialog && !dialog->isFinished() && dialog->control() &&
                                                 std::count(verifying.begin(), verifying.end(), dialog->control().get()))
            dialog->finish();
}

// ---- verify ----

EcuMediator::TransactionPtr EcuMediator::verifyCalibration() {
    TransactionPtr verify(new vorncom::EcuVerifyCal());
    if (inAutomation()) verify->automation = true;
    logging::info(String("EcuMediator::verifyCalibration"));
    runWithProgress(verify, vorn::tr("Verifying calibration in ECU"));
    return verify;
}

EcuError EcuMediator::compareWithEcu(vorncom::ICalibration* other) {
    if (!m_ecu) throw vorn::Exception(String("Invalid source ECU"));
    vorncom::CalibrationComparer comparer;
    vorncom::CompareResult result;
    comparer.compareByIndex(m_ecu.get(), other, &result);
    // A difference in checksums alone is enough to fail: no value differences and one checksum
    // difference return 19.
    const bool same = result.differences.empty() && result.checksumDifferences.empty();
    if (!inAutomation()) {
        finishVerifyProgress();
        if (same) {
            // A clean verify is good news: the information box, not a warning.
            vorn::appBox(vorn::tr("No Differences"), wxOK | wxICON_INFORMATION, dialogParent());
        } else {
            vorn::appMessageBox(vorn::tr("Differences Detected!"), wxOK | wxICON_WARNING, dialogParent());
            if (CalibrationTools* tools = calibrationTools(CalibrationTools::Comparison))
                tools->openComparison(vorn::tr("Verification"), other, m_ecu->calibration().get());
        }
    }
    return same ? 0 : kVerificationFailed;
}

// Needs no ECU, and equal calibrations return 0 without a box, unlike compareWithEcu.
EcuError EcuMediator::compareCalibrations(vorncom::ICalibration* first, vorncom::ICalibration* second) {
    vorncom::CalibrationComparer comparer;
    vorncom::CompareResult result;
    comparer.compareByIndex(first, second, &result);
    if (result.differences.empty() && result.checksumDifferences.empty()) return 0;
    if (!inAutomation()) {
        vorn::appMessageBox(vorn::tr("Differences Detected!"), wxOK | wxICON_WARNING, dialogParent());
        if (CalibrationTools* tools = calibrationTools(CalibrationTools::Comparison))
            tools->openComparison(vorn::tr("Verification"), first, second);
    }
    return kVerificationFailed;
}

// ---- clear ----

EcuMediator::TransactionPtr EcuMediator::clearCalibration(int mode) {
    logging::info(String("EcuMediator::clearCalibration"));
    // The mode counts only in an automation call, where 2 asks for defaults. Otherwise the check
    // box, ticked at first, replaces it.
    bool setDefaults = mode == 2;
    if (!inAutomation()) {
        // Asked before anything is cleared, while unsaved changes can still be saved; cancelling
        // it ends the clear.
        if (!checkAndPromptSave(false)) return {};
        gw::CustomDialog dialog(dialogParent(), String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()),
                                vorn::tr("This will clear the data in the ECU.\n\nContinue?"));
        dialog.SetName("ClearCalibrationQuestion");
        dialog.addImage(gw::messageBoxArt(wxICON_QUESTION));
        // A row of its own under the message.
        dialog.addContentSizer(0, wxALL | wxEXPAND);
        auto* defaults = new wxCheckBox(&dialog, wxID_ANY, vorn::tr("Set values to defaults where defined (recommended)."));
        defaults->SetName("setDefaults");
        defaults->SetValue(true);
        dialog.addWindow(defaults, 0, wxALL, 5);
        gw::CustomDialogButton yes, no;
        yes.id = wxID_YES;
        yes.alignment = wxALIGN_RIGHT;
        no.id = wxID_NO;
        no.flags = gw::CustomDialogButton::Default;
        no.alignment = wxALIGN_RIGHT;
        dialog.addButtons({yes, no});
        if (dialog.ShowModal() != wxID_YES) return {};
        // Read inside this block, because the check box is a child of the dialog and goes with it.
        setDefaults = defaults->GetValue();
    }
    TransactionPtr clear(new vorncom::EcuClearCal(setDefaults, 9));
    if (m_ecu && m_ecu->calibration().get()) m_ecu->calibration()->setFileName(String());
    // With no current name, the save question no longer offers "Save", so the cleared data isn't
    // written over the old file by that button. The name is dropped before the clear runs,
    // whatever its result.
    m_calibrationFileName.clear();
    if (m_host) m_host->refreshTitle();
    runWithProgress(clear, vorn::tr("Clearing calibration in ECU"));
    return clear;
}

// ---- store ----

EcuMediator::TransactionPtr EcuMediator::commitCalibration() {
    TransactionPtr commit(new vorncom::EcuProgramChecksum());
    logging::info(String("EcuMediator::commitCalibration"));
    // Without a calibration the transaction is returned but not started, so a non-empty pointer
    // doesn't show that a store is under way.
    if (m_ecu && m_ecu->calibration().get()) runWithProgress(commit, vorn::tr("Programming Checksum"));
    return commit;
}
