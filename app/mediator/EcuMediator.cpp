/*
 * Owns the ECU session and stands between it, the running transactions, their progress dialogs and
 * the host window. The run methods create a dialog and hand the transaction to runImmediately,
 * which lists it in m_running while it is under way; transactionComplete takes it off again and
 * may close the connection. Closing first aborts what is running, then disconnects, and m_closing
 * stays set until the disconnect is reported. Status texts and comms errors go to one status
 * message model, and the host is told when its title or actions need a refresh. Dialogs and
 * transactions can vanish during a call, hence the guarded pointers and copied lists.
 */
#include "app/mediator/EcuMediator.h"

#include "app/mediator/EcuMediatorHost.h"
#include "app/mediator/EcuProgressDialog.h"
#include "app/mediator/Session.h"
#include "app/settings/user/PortSettings.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/requests/IdentifyRequest.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Variant.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/services/capture/CaptureLogger.h"

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

using vorn::String;
using vorncom::EcuError;
using vorncom::EcuTransaction;
namespace logging = vorn::logging;

namespace {

constexpr uint32_t kBaudRate115200 = 115200;
constexpr EcuError kEpkVerificationFailed = 51;
// The abort's grace time for the comms thread, before and after the dialogs.
constexpr std::chrono::milliseconds kAbortGrace{100};

String transactionText(const EcuTransaction* transaction) {
    return transaction ? transaction->title : String("(none)");
}

// The setting as the comms facade can take it: the facade keeps the whole
// number, so a negative, non-finite or oversized value (a hand-edited
// settings file) falls back to the default rather than convert undefinedly.
double readFastestMeasurementRate() {
    const vorn::PortRealKey& key = vorn::port_keys::kFastestMeasurementRate;
    vorn::Settings* settings = vorn::gui::wx::appSettingsObject();
    // Without a settings object the default applies, as it does for a value that does not convert.
    if (!settings) return key.defaultValue;
    bool ok = false;
    const double value = settings->value(String(key.name), vorn::Variant(key.defaultValue)).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > double(std::numeric_limits<uint32_t>::max()))
        return key.defaultValue;
    return value;
}

// Installation log levels as status-message levels.
int statusLevelOfLogLevel(int level) {
    // The level arrives as a plain int because it is posted between threads in that form. Levels
    // not named here become information.
    switch (level) {
    case int(logging::Level::Error): return vorncom::MsgError;
    case int(logging::Level::Warning): return vorncom::MsgWarning;
    case int(logging::Level::Debug): return vorncom::MsgStatus;
    default: return vorncom::MsgInformation;
    }
}

}  // namespace

EcuMediator::EcuMediator(IEcuMediatorHost* host) : m_host(host) {
    logging::info(String("EcuMediator::EcuMediator"));
    m_fastestMeasurementRate = readFastestMeasurementRate();

    m_ecu = vorn::RefCountedGuardedPtr<vorncom::Ecu>(new vorncom::Ecu(std::make_unique<vorncom::CommsApi>()));
    // The session was just built with a CommsApi, so the cast inside commsApi() finds it. The rate
    // has to be read before this point.
    commsApi()->setFastestMeasurementRate(m_fastestMeasurementRate);
    vorncom::addPermittedBaudRate(kBaudRate115200);

    vorncom::Ecu& ecu = *m_ecu;
    // The connections are kept so that the destructor can cut them before it takes the definition
    // away.
    m_ecuConnections.emplace_back(ecu.calibrationDataChanged.connect(this, &EcuMediator::onCalibrationChanged));
    m_ecuConnections.emplace_back(ecu.definitionAboutToReset.connect(this, &EcuMediator::onEcuVynBeforeReset));
    m_ecuConnections.emplace_back(ecu.calibrationReset.connect(this, &EcuMediator::onEcuCalReset));
    m_ecuConnections.emplace_back(ecu.definitionReset.connect(this, &EcuMediator::onEcuVynReset));
    m_ecuConnections.emplace_back(
        ecu.logMapChanged.connect([this](vorncom::LogMap*, int, int) { setModified(true); }, this));

    // The installer's threads log too; the messages belong to the GUI thread.
    // Without an installation handler (start-up showed why) there are none.
    try {
        m_installConnection = vorncom::EcuInstallHandler::instance().logged.connect(
            [this](const String& text, logging::Level level) {
                // On the GUI thread the message is shown at once, which keeps it in order with
                // what that thread does next.
                if (wxThread::IsMain()) {
                    onInstallMessage(text, int(level));
                    return;
                }
                vorn::postDelegate(
                    [self = vorn::GuardedPtr<EcuMediator>(this)](const String& t, int l) {
                        // The mediator may be gone by the time the posted call runs; the message
                        // is then dropped.
                        if (EcuMediator* m = self.get()) m->onInstallMessage(t, l);
                    },
                    text, int(level));
            },
            this);
    } catch (const std::exception& e) {
        logging::warning(String("EcuMediator: no definition installer messages: ") + String(e.what()));
    }

    // Install messages handled before this point are dropped by the null test in onInstallMessage.
    m_statusMessages = createStatusMessageModel();
}

// Takes the session down in a fixed order: disconnect and wait for the comms thread, cut the
// signals, remove the definition, release the session.
EcuMediator::~EcuMediator() {
    logging::info(String("EcuMediator::~EcuMediator"));
    // The host may be on its way out itself: the disconnect's reports below
    // refresh nothing.
    m_host = nullptr;
    if (m_ecu) {
        if (vorncom::IEcuComms* comms = m_ecu->comms()) {
            try {
                comms->disconnect(true);
            } catch (...) {  // destructor: the session goes in any case
            }
        }
        m_ecu->setUndoHandler(nullptr);
    }
    m_installConnection.disconnect();
    // Must come before setVyn(nullptr), whose reset signals would otherwise call back into a
    // mediator that is being destroyed.
    for (vorn::SignalConnection& c : m_ecuConnections) c.disconnect();
    m_ecuConnections.clear();
    if (m_ecu) m_ecu->setVyn(nullptr);
    m_ecu.reset();
}

// ---- transactions ----

bool EcuMediator::runImmediately(EcuTransaction* transaction, const vorncom::EcuCommsSignals& signals) {
    logging::info(String("EcuMediator::runImmediately: ") + transactionText(transaction));
    // The failure is reported through the signals as well as returned, so a listener hears of it
    // without seeing the return value.
    if (!transaction) {
        (*signals.finished)(vorncom::ecu_error::kOperationFailed, signals.observerId);
        return false;
    }
    // The transaction may end within start() and lose its other references; this one allows it to
    // be examined afterwards.
    TransactionPtr keep(transaction);
    // Cleared for each start, so that a refusal from an earlier run does not suppress the report
    // below.
    transaction->subTransactionRefused = false;
    if (!transaction->start(this, signals)) {
        // A transaction whose first transaction was refused has had its 17
        // reported through the same record already.
        if (!(keep.isAlive() && transaction->subTransactionRefused))
            (*signals.finished)(vorncom::ecu_error::kOperationFailed, signals.observerId);
        return false;
    }
    // One that ended within its start is not listed; one started again
    // after its first transaction is listed once.
    if (keep.isAlive() && transaction->result == vorncom::ecu_error::kNoCommandExecuted &&
        std::none_of(m_running.begin(), m_running.end(), [&](const TransactionPtr& t) { return t.get() == transaction; }))
        m_running.insert(m_running.begin(), keep);
    return true;
}

void EcuMediator::transactionComplete(EcuTransaction* transaction, EcuError code) {
    logging::info(String("EcuMediator::transactionComplete: ") + transactionText(transaction));
    // Read before removeTransaction, which may release the last reference and leave the pointer
    // dangling.
    const bool close = code != 0 && transaction && transaction->closeConnectionOnFailure;
    // Off the list before closeConnection, whose abort would otherwise reach the transaction that
    // has just ended.
    removeTransaction(transaction);
    if (close) closeConnection();
    if (m_host) m_host->updateActionStates();
    if (code == vorncom::kIspRestricted) autoFirmwareUpgrade();
}

void EcuMediator::removeTransaction(EcuTransaction* transaction) {
    logging::info(String("EcuMediator::removeTransaction: ") + transactionText(transaction));
    if (!transaction) return;
    // Moved out first: the last reference may go, and its destructor must
    // not run inside the erase. Dead entries compare unequal and stay.
    std::vector<TransactionPtr> gone;
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (it->get() == transaction) {
            // The entry lives on in gone until the function returns. Callers must not use the raw
            // pointer after that unless they hold a reference of their own.
            gone.push_back(std::move(*it));
            it = m_running.erase(it);
        } else {
            ++it;
        }
    }
}

void EcuMediator::closeFinishedDialogs() {
    // Goes over a copy, because closing a dialog can run handlers that change the list.
    for (const vorn::GuardedPtr<EcuProgressDialog>& d : std::vector(m_progressDialogs))
        if (EcuProgressDialog* dialog = d.get(); dialog && dialog->isFinished()) dialog->Close(false);
    // Drops entries whose dialog is destroyed or waiting for destruction; dialogs still at work
    // stay listed.
    std::erase_if(m_progressDialogs, [](const vorn::GuardedPtr<EcuProgressDialog>& d) {
        EcuProgressDialog* dialog = d.get();
        return !dialog || (wxTheApp && wxTheApp->IsScheduledForDestruction(dialog));
    });
}

bool EcuMediator::runWithProgress(const TransactionPtr& transaction, const String& firstLine) {
    closeFinishedDialogs();
    const vorncom::EcuCommsSignals signals;
    EcuProgressDialog* dialog =
        EcuProgressDialog::create(firstLine, transaction, signals, m_host ? m_host->dialogParent() : nullptr);
    dialog->setDestroyOnClose(true);
    // Shown before the start, so that the dialog is already up while start() runs.
    dialog->Show(true);
    // The transaction can finish during its start and take the dialog with it, so from here on the
    // dialog is reached through the guard alone.
    vorn::GuardedPtr<EcuProgressDialog> guard(dialog);
    const bool started = runImmediately(transaction.get(), signals);
    if (EcuProgressDialog* shown = guard.get()) {
        shown->Refresh();
        // Paints at once instead of waiting for the event loop to come round.
        shown->Update();
    }
    // Listed even if the dialog is already gone; closeFinishedDialogs sweeps out such dead entries
    // on the next run.
    m_progressDialogs.push_back(guard);
    return started;
}

bool EcuMediator::runWithCompletion(const TransactionPtr& transaction, const String& firstLine, CompletionSlot slot) {
    // Connected before the start, since a transaction that completes within it would otherwise
    // finish unheard.
    if (transaction && slot) transaction->completed.connect(this, slot);
    return runWithProgress(transaction, firstLine);
}

// The dialog is not put into m_progressDialogs, so the abort and the disconnect handling do not
// reach it through that list.
bool EcuMediator::runModal(const TransactionPtr& transaction, const String& firstLine) {
    const vorncom::EcuCommsSignals signals;
    EcuProgressDialog* dialog =
        EcuProgressDialog::create(firstLine, transaction, signals, m_host ? m_host->dialogParent() : nullptr);
    vorn::GuardedPtr<EcuProgressDialog> guard(dialog);
    const bool started = runImmediately(transaction.get(), signals);
    // Stands if the dialog vanished during the start, so the call then answers false.
    int result = wxID_CANCEL;
    if (EcuProgressDialog* d = guard.get()) {
        result = d->ShowModal();
        // The guard is asked again because the dialog may have been destroyed while its modal loop
        // ran. Closing a modal dialog merely hides it, so it has to be destroyed here.
        if ((d = guard.get())) d->Destroy();
    }
    // Both must hold: a transaction that started but whose dialog was cancelled answers false.
    return started && result == wxID_OK;
}

// Aborts the transactions first and then the dialogs that are still unfinished. The calling thread
// sleeps 100 ms after each step, so a call takes at least 200 ms even with nothing running.
void EcuMediator::abortActiveTransactions() {
    logging::info(String("EcuMediator::abortActiveTransactions"));
    // Works on a copy, since an aborted transaction may complete and remove itself from m_running.
    for (const TransactionPtr& t : std::vector(m_running))
        if (t.isAlive()) t->abort();
    std::this_thread::sleep_for(kAbortGrace);
    logging::info(String("EcuMediator::abortActiveTransactions: dialogs"));
    for (const vorn::GuardedPtr<EcuProgressDialog>& d : std::vector(m_progressDialogs))
        if (EcuProgressDialog* dialog = d.get(); dialog && !dialog->isFinished()) dialog->abort();
    std::this_thread::sleep_for(kAbortGrace);
}

// ---- connection ----

vorncom::CommsApi* EcuMediator::commsApi() const {
    // Null without a session, and also when the session's comms object is of another type.
    return m_ecu ? dynamic_cast<vorncom::CommsApi*>(m_ecu->comms()) : nullptr;
}

bool EcuMediator::commsConnected() const {
    vorncom::IEcuComms* comms = m_ecu ? m_ecu->comms() : nullptr;
    return comms && (comms->statusWord() & vorncom::CommsStatus::kConnected);
}

void EcuMediator::closeConnection() {
    logging::info(String("EcuMediator::closeConnection_i"));
    // Without a connection no disconnect report would follow, and m_closing would stay set.
    if (!commsConnected()) return;
    abortActiveTransactions();
    // Set before the disconnect, so that a report arriving during the call finds the flag and
    // clears it.
    m_closing = true;
    if (vorncom::IEcuComms* comms = m_ecu ? m_ecu->comms() : nullptr) comms->disconnect(false);
}

void EcuMediator::closeConnectionAndWait() {
    logging::info(String("EcuMediator::closeConnectionAndWait"));
    if (!commsConnected()) return;
    // The abort runs while the comms thread is still alive, which gives it the grace time to wind
    // up.
    abortActiveTransactions();
    m_closing = true;
    vorncom::IEcuComms* comms = m_ecu ? m_ecu->comms() : nullptr;
    if (!comms) return;
    // Returns once the comms thread has ended; the engine reports the
    // disconnect on the way.
    comms->disconnect(true);
    // Nothing is left to report it later.
    if (!commsConnected()) m_closing = false;
}

void EcuMediator::onCommsStatusChanged(uint32_t status) {
    const bool connected = status & vorncom::CommsStatus::kConnected;
    // Stored before disconnected() runs, so that code called from there sees the new status.
    m_commsStatus = status;
    if (!connected) disconnected();
    if (m_host) m_host->refreshTitle();
}

void EcuMediator::onCommsEvent(uint64_t /*requestId*/, EcuError word) {
    if (word == 0) return;
    // A comms request aborted in these phases ends the connection's
    // dialogs when the disconnect comes.
    if ((word & vorncom::ecu_error::kAborted) && (vorncom::ecuErrorCode(word) & 0x15))
        for (const vorn::GuardedPtr<EcuProgressDialog>& d : m_progressDialogs)
            if (EcuProgressDialog* dialog = d.get()) dialog->setKeepOpenOnDisconnect(false);
    if (word == vorncom::ecu_error::kDisconnected) {
        // The connection is down, which ends the closing begun by closeConnection or
        // closeConnectionAndWait.
        m_closing = false;
        for (const vorn::GuardedPtr<EcuProgressDialog>& d : std::vector(m_progressDialogs))
            if (EcuProgressDialog* dialog = d.get(); dialog && !dialog->keepOpenOnDisconnect()) dialog->Close(false);
        // Dialogs that stay open after the disconnect leave the list too, so later aborts and
        // sweeps no longer touch them.
        m_progressDialogs.clear();
    } else if (vorncom::ecuErrorCode(word) == kEpkVerificationFailed) {
        onEpkVerificationFailure();
    }
}

// ---- reports ----

void EcuMediator::postStatusMessage(uint64_t /*requestId*/, const String& text, vorncom::CommsMsgLevel level) {
    // Plain status texts are neither logged nor shown; the other levels get both.
    if (level == vorncom::MsgStatus) return;
    logging::info(String("ECU: ") + text);
    m_statusMessages->addMessage(text, int(level));
}

void EcuMediator::reportCommsError(uint64_t /*requestId*/, EcuError error) {
    // A report the throttle turns away is dropped whole, with no log line and no message.
    if (!m_throttle.admit()) return;
    logging::error(String("ECU Error: ") + vorncom::ecuErrorText(error));
    m_statusMessages->postCommsError(int(error));
    if (vorncom::ecuErrorCode(error) == kEpkVerificationFailed) onEpkVerificationFailure();
}

std::shared_ptr<vorn::vcap::Logger> EcuMediator::commsCaptureLogger() { return commsCapture().logger; }

std::shared_ptr<vorn::vcap::Sink> EcuMediator::trafficMonitor() { return commsCaptureLogger(); }

void EcuMediator::onInstallMessage(const String& text, int level) {
    if (m_statusMessages) m_statusMessages->addMessage(text, statusLevelOfLogLevel(level));
}

void EcuMediator::onEpkVerificationFailure() { logging::info(String("EcuMediator::onEpkVerificationFailure")); }

void EcuMediator::autoFirmwareUpgrade() { logging::info(String("EcuMediator::autoFirmwareUpgrade")); }

// ---- the session object ----

vorncom::Ecu* EcuMediator::calibration() { return m_ecu.get(); }

std::optional<vorncom::EcuPortDescription> EcuMediator::connectionPort() { return std::nullopt; }

void EcuMediator::setVyn(vorncom::Vyn* definition) {
    logging::info(String("EcuMediator::setVyn"));
    if (!m_ecu) return;
    // Holds back repainting of the top window until the function returns, so the rebuild caused by
    // the new definition does not flicker. Without a top window nothing is locked.
    std::optional<wxWindowUpdateLocker> locked;
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) locked.emplace(top);
    m_ecu->setVyn(definition, true);
}

EcuError EcuMediator::compareWithEcu(vorncom::ICalibration*) { return vorncom::ecu_error::kOperationNotSupported; }

void EcuMediator::setModified(bool modified) {
    // Callers may report every single change; the title is refreshed just when the state flips.
    if (modified == m_modified) return;
    m_modified = modified;
    if (m_host) m_host->refreshTitle();
}

void EcuMediator::onCalibrationChanged(const std::vector<vorncom::ChangeDetail>& changes) {
    if (changes.empty() || !m_ecu) return;
    std::string hash = vorn::toUtf8(m_ecu->getCalDataHash());
    // A change that leaves the data hash as it was does not count as a modification. If the hash
    // goes from A to B the calibration is marked, and further reports that still give B end here.
    if (hash == m_lastCalDataHash) return;
    m_lastCalDataHash = std::move(hash);
    setModified(true);
}

void EcuMediator::onEcuVynBeforeReset() { logging::info(String("EcuMediator::onEcuVynBeforeReset")); }

void EcuMediator::onEcuCalReset() { logging::info(String("EcuMediator::onEcuCalReset")); }

void EcuMediator::onEcuVynReset() { logging::info(String("EcuMediator::onEcuVynReset")); }

// Null when the session has no mediator or one of another type. The cast needs the complete
// EcuMediator type, which is known here.
EcuMediator* Session::mediator() const { return dynamic_cast<EcuMediator*>(m_mediator); }
