// The ECU's security: the password asked for when a connection finds the
// ECU secured, the remembered password, setting and clearing the password,
// and the list of failed transfers.

#include "app/base/session/PasswordProtection.h"
#include "app/gui/mediator/CommsFailureDialog.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/EcuMediatorHost.h"
#include "app/gui/mediator/EcuPasswordDialog.h"
#include "app/gui/mediator/EcuProgressDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

using vorn::String;
using vorn::tr;
namespace logging = vorn::logging;

namespace {

String securityAppName() { return String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()); }

void saveSecuritySettings() {
    try {
        appSettings().user.save();
    } catch (const std::exception& e) {
        vorn::logging::error(String("Could not save settings file: ") + vorn::exceptionText(e));
    }
}

}  // namespace

String EcuMediator::storedPassword() {
    return password_protection::readStored(appSettings().user.defaultPassword);
}

void EcuMediator::forgetPassword() {
    logging::info(String("EcuMediator::forgetPassword"));
    appSettings().user.defaultPassword = String();
    saveSecuritySettings();
}

void EcuMediator::askPassword(String& text, int& choice, int connectReason) {
    text = requestPassword(text, &choice, connectReason);
}

String EcuMediator::requestPassword(String& password, int* action, int mode) {
    logging::info(String("EcuMediator::requestPassword"));
    password = String();
    if (action) {
        if (m_clearIssued) {
            vorn::appMessageBox(tr("Clear of calibration data issued to ECU.\n\nWait a 15 seconds before switching "
                                   "off and on the\nECU so that the clear can take effect."),
                                wxOK | wxICON_WARNING, dialogParent());
            *action = 1;
            return String();
        }
        if (mode == 1 || mode == 4) {
            *action = 3;
            return String();
        }
    }

    const String title = String(tr("ECU Secured - %0")).arg(securityAppName());
    PasswordAnswer answer;
    if (m_passwordPrompt) {
        answer = m_passwordPrompt(EcuPasswordDialog::Unlock, title);
    } else {
        wxWeakRef<EcuPasswordDialog> dialog(new EcuPasswordDialog(dialogParent(), title, EcuPasswordDialog::Unlock,
                                                                  m_ecu.get()));
        dialog->ShowModal();
        if (dialog) {
            answer.result = dialog->result();
            answer.password = dialog->password();
            answer.setAsDefault = dialog->setAsDefault();
            dialog->Destroy();
        }
    }

    int chosen = answer.result;
    if (chosen == EcuPasswordDialog::PasswordEntered) {
        password = answer.password;
        if (!password.empty() && answer.setAsDefault) {
            try {
                appSettings().user.defaultPassword = password_protection::protect(password);
                saveSecuritySettings();
            } catch (const vorn::Exception& e) {
                // The password still unlocks this time; it is not kept in the clear.
                logging::error(String("The ECU password could not be remembered: ") + e.message());
            }
        }
    }
    if (action) {
        if (chosen == EcuPasswordDialog::ClearCalibration) {
            const int answerId = vorn::appMessageBox(
                tr("This will clear the calibration data in the ECU (it will be wiped).\n\nAfter the clear "
                   "operation, some ECUs may require switching off and\non again after waiting for a few seconds "
                   "before the changes will\ntake effect.\n\nAre you sure you wish to continue?"),
                wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, dialogParent());
            if (answerId == wxID_YES)
                m_clearIssued = true;
            else
                chosen = 1;
        }
        *action = chosen;
    }
    if (chosen != EcuPasswordDialog::PasswordEntered) password = String();
    return password;
}

bool EcuMediator::requireConnected() {
    if (m_ecu && commsConnected() && m_ecu->vyn()) return true;
    vorn::appMessageBox(tr("ECU not connected."), wxOK | wxICON_WARNING, dialogParent());
    return false;
}

void EcuMediator::setPassword() {
    logging::info(String("EcuMediator::setPassword"));
    if (!requireConnected()) return;
    const String title = String(tr("Set Password - %0")).arg(securityAppName());
    PasswordAnswer answer;
    bool ok = false;
    if (m_passwordPrompt) {
        answer = m_passwordPrompt(EcuPasswordDialog::Set, title);
        ok = answer.result == EcuPasswordDialog::PasswordEntered;
    } else {
        wxWeakRef<EcuPasswordDialog> dialog(
            new EcuPasswordDialog(dialogParent(), title, EcuPasswordDialog::Set, m_ecu.get()));
        const int code = dialog->ShowModal();
        if (dialog) {
            ok = code == wxID_OK;
            answer.password = dialog->password();
            dialog->Destroy();
        }
    }
    if (!ok || answer.password.empty()) return;
    vorncom::CommsApi* comms = commsApi();
    if (!comms) return;
    runCommsRequestWithProgress(comms->sendPassword(answer.password.toAnsi()), tr("Setting Password"));
}

void EcuMediator::clearPassword() {
    logging::info(String("EcuMediator::clearPassword"));
    if (!requireConnected()) return;
    vorncom::CommsApi* comms = commsApi();
    if (!comms) return;
    if (comms->isSecured()) {
        if (vorn::appMessageBox(tr("The ECU is secured; This will erase all calibration data in the ECU!\n\nContinue?"),
                                wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, dialogParent()) != wxID_YES)
            return;
        runCommsRequestWithProgress(comms->destroySecureCalibration(), tr("Clearing Secure Calibration..."));
        return;
    }
    runCommsRequestWithProgress(comms->clearPassword(), tr("Clearing Password..."));
}

void EcuMediator::runCommsRequestWithProgress(uint64_t requestId, const String& firstLine) {
    if (requestId == 0) return;
    vorncom::CommsApi* comms = commsApi();
    if (!comms) return;
    vorncom::EcuCommsSignals signals;
    auto* dialog = new EcuProgressDialog(dialogParent(), securityAppName(), TransactionPtr());
    dialog->connectSignals(signals);
    comms->attachSignals(requestId, signals);
    dialog->addMessage(firstLine, 0, true);
    vorn::GuardedPtr<vorncom::CommsApi> facade(comms);
    dialog->aborted.connect(
        [facade, requestId] {
            if (vorncom::CommsApi* c = facade.get()) c->cancelRequest(requestId);
        },
        dialog);
    dialog->Show();
}

namespace {
// The chunk limit of the read that follows a failed write.
constexpr int32_t kFailedWriteRereadChunkLimit = 100000;
}  // namespace

void EcuMediator::onRequestOperation(uint64_t, const vorncom::EcuOperation& op) {
    // The request has reported the error itself; only the row is added.
    if (op.error == 0 || vorncom::ecuErrorCode(op.error) != 23) return;
    listFailedTransfer(op.message);
}

bool EcuMediator::listFailedTransfer(const vorncom::CommsMessage& message) {
    CommsFailureDialog* window = CommsFailureDialog::instance();
    if (!window) return false;
    vorn::GuardedPtr<EcuMediator> self(this);
    window->setVerifyHandler([self] {
        if (EcuMediator* mediator = self.get()) mediator->verifyCalibration();
    });
    window->addFailure(message, m_ecu ? m_ecu->vyn() : nullptr);
    return true;
}

void EcuMediator::onOperationError(uint64_t id, const vorncom::Operation& op) {
    reportCommsError(id, op.error);
    const uint32_t code = vorncom::ecuErrorCode(op.error);
    if (code != 18 && code != 23) return;
    if (!listFailedTransfer(op.message)) return;
    vorn::GuardedPtr<EcuMediator> self(this);
    // A failed write leaves the calibration holding bytes the ECU may not
    // have: the range is read back so that both agree again.
    const vorncom::EcuDataRef& range = op.message.dataRef;
    if (code != 18 || !self.get() || !m_ecu || range.address == vorncom::kNoEcuAddress || range.size == 0) return;
    try {
        const uint64_t id = m_ecu->readRaw(range, kFailedWriteRereadChunkLimit);
        if (id == 0) return;
        // The reply arrives on the comms thread; the bytes go into the
        // calibration on the GUI thread, keeping their states.
        vorncom::EcuCommsSignals signals;
        signals.operation->connect([self](const vorncom::EcuOperation& read, int) {
            vorn::postDelegate([self, read] {
                EcuMediator* mediator = self.get();
                vorncom::Ecu* ecu = mediator ? mediator->m_ecu.get() : nullptr;
                vorncom::ICalibration* stored = ecu ? ecu->calibration().get() : nullptr;
                const vorncom::EcuDataRef& ref = read.message.dataRef;
                if (!stored || read.error != 0 || read.reply.size() < ref.size) return;
                const std::vector<uint8_t> keep(ref.size, 31);
                stored->writeWithStateUnrecorded(ref, read.reply.data(), keep.data());
            });
        });
        m_ecu->attachSignals(id, signals);
    } catch (const std::exception& e) {
        vorn::logging::warning(vorn::String("The failed write could not be read back: ") +
                               vorn::exceptionText(e));
    }
}
