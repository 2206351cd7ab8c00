/*
 * Runs the ECU session: it creates the Ecu with its comms, starts transactions and turns what the
 * comms report into dialogs, notices and host updates. A connect goes from doConnect() through
 * startConnection() and runWithProgress() to runImmediately(), and transactionComplete() takes a
 * finished transaction off the running list. Status words arrive in onCommsStatusChanged(),
 * results in onCommsEvent(). A connect requested while the old link is still closing waits in
 * m_connectWhenClosed until the disconnect is reported. Posted calls hold guarded pointers,
 * because they may run after the mediator is gone.
 */
#include "app/gui/mediator/EcuMediator.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/AppCommandHistory.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/install/PortFactories.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/gui/mediator/EcuMediatorHost.h"
#include "app/gui/mediator/EcuProgressDialog.h"
#include "app/gui/mediator/SafetyWarningDialog.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/requests/IdentifyRequest.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/operations/EcuChecks.h"
#include "ecu/operations/EcuConnect.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Notification.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/TaskDialog.h"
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
// Compared with ecuErrorCode() of a word, not with the word itself, which can carry flags such as
// kAborted.
constexpr EcuError kEpkVerificationFailed = 51;
// The abort's grace time for the comms thread, before and after the dialogs.
constexpr std::chrono::milliseconds kAbortGrace{100};

// Accepts null, so the log lines can be written before the callers test their pointer.
String transactionText(const EcuTransaction* transaction) {
    return transaction ? transaction->title : String("(none)");
}

// The setting as the comms facade can take it: the facade keeps the whole
// number, so a negative, non-finite or oversized value (a hand-edited
// settings file) falls back to the default rather than convert undefinedly.
double readFastestMeasurementRate() {
    const vorn::PortRealKey& key = vorn::port_keys::kFastestMeasurementRate;
    vorn::Settings* settings = vorn::gui::wx::appSettingsObject();
    if (!settings) return key.defaultValue;
    bool ok = false;
    const double value = settings->value(String(key.name), vorn::Variant(key.defaultValue)).toDouble(&ok);
    // 0 and 4294967295 are accepted; -1, 4294967296, NaN and text that is no number give the
    // default.
    if (!ok || !std::isfinite(value) || value < 0 || value > double(std::numeric_limits<uint32_t>::max()))
        return key.defaultValue;
    return value;
}

// The connection state "Online": connected, identified, neither offline
// nor seeing comms errors.
bool connectionStateOnline(uint32_t word) {
    const vorncom::CommsStatus status{word};
    return status.isOnline() && !status.hasErrors();
}

// Installation log levels as status-message levels.
int statusLevelOfLogLevel(int level) {
    // Debug becomes MsgStatus, the level postStatusMessage() drops. Installer messages do not pass
    // that filter; onInstallMessage() hands them straight to the model. Levels not named here
    // count as information.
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

    // Must come before the next line, since commsApi() finds the comms through m_ecu.
    m_ecu = vorn::RefCountedGuardedPtr<vorncom::Ecu>(new vorncom::Ecu(std::make_unique<vorncom::CommsApi>()));
    commsApi()->setFastestMeasurementRate(m_fastestMeasurementRate);
    vorncom::addPermittedBaudRate(kBaudRate115200);
    m_ecu->setUndoHandler(&vorn::commandHistory());

    vorncom::Ecu& ecu = *m_ecu;
    // The connections are kept so the destructor can cut them while the Ecu still exists.
    m_ecuConnections.emplace_back(ecu.calibrationDataChanged.connect(this, &EcuMediator::onCalibrationChanged));
    m_ecuConnections.emplace_back(ecu.definitionAboutToReset.connect(this, &EcuMediator::onEcuVynBeforeReset));
    m_ecuConnections.emplace_back(ecu.calibrationReset.connect(this, &EcuMediator::onEcuCalReset));
    m_ecuConnections.emplace_back(ecu.definitionReset.connect(this, &EcuMediator::onEcuVynReset));
    m_ecuConnections.emplace_back(
        ecu.logMapChanged.connect([this](vorncom::LogMap*, int, int) { setModified(true); }, this));
    // The Ecu holds this function and is reference counted, so it may outlive the mediator. With
    // the mediator gone the requested value is returned unchanged, with both flags false.
    ecu.setLimitsValidator(
        [self = vorn::GuardedPtr<EcuMediator>(this)](const vorncom::Var& requested, const vorncom::EcuObject& object,
                                                    const vorncom::SiteIndex&) {
            if (EcuMediator* m = self.get()) return m->validateLimits(requested, object);
            return vorncom::LimitsValidatorResult{requested, false, false};
        });

    // The installer's threads log too; the messages belong to the GUI thread.
    // Without an installation handler (start-up showed why) there are none.
    try {
        m_installConnection = vorncom::EcuInstallHandler::instance().logged.connect(
            [this](const String& text, logging::Level level) {
                // On the GUI thread the message is added at once; from another thread it is
                // posted, with the text and level as arguments. The posted call checks the guarded
                // pointer, since the mediator may be destroyed before it runs.
                if (wxThread::IsMain()) {
                    onInstallMessage(text, int(level));
                    return;
                }
                vorn::postDelegate(
                    [self = vorn::GuardedPtr<EcuMediator>(this)](const String& t, int l) {
                        if (EcuMediator* m = self.get()) m->onInstallMessage(t, l);
                    },
                    text, int(level));
            },
            this);
    } catch (const std::exception& e) {
        logging::warning(String("EcuMediator: no definition installer messages: ") + vorn::exceptionText(e));
    }

    // Comes after the installer's signal is connected, which is why onInstallMessage() tests the
    // model for null.
    m_statusMessages = createStatusMessageModel();
}

EcuMediator::~EcuMediator() {
    logging::info(String("EcuMediator::~EcuMediator"));
    // The host may be on its way out itself: the disconnect's reports below
    // refresh nothing.
    m_host = nullptr;
    if (m_ecu) {
        if (vorncom::IEcuComms* comms = m_ecu->comms()) {
            try {
                // Passing true waits for the comms thread to end, so it is finished before the
                // members it reports to are torn down.
                comms->disconnect(true);
            } catch (...) {  // destructor: the session goes in any case
            }
        }
        // Another holder of the Ecu may keep it alive, so it must not go on using this session's
        // undo history or validator.
        m_ecu->setUndoHandler(nullptr);
        m_ecu->setLimitsValidator({});
    }
    m_installConnection.disconnect();
    // Their actions reach a mediator that is gone.
    vorn::gui::wx::closeNotification(m_notOnlineNotice);
    vorn::gui::wx::closeNotification(m_securedNotice);
    // Cut before setVyn(nullptr) below, so that dropping the definition does not run the reset
    // slots of a mediator under destruction.
    for (vorn::SignalConnection& c : m_ecuConnections) c.disconnect();
    m_ecuConnections.clear();
    if (m_ecu) m_ecu->setVyn(nullptr);
    m_ecu.reset();
}

// ---- transactions ----

bool EcuMediator::runImmediately(EcuTransaction* transaction, const vorncom::EcuCommsSignals& signals) {
    // True means the transaction was started; it may even have ended already. On a refusal the
    // result is false and the failure is reported through signals.finished, so a caller with a
    // dialog on those signals need not report it again.
    logging::info(String("EcuMediator::runImmediately: ") + transactionText(transaction));
    if (!transaction) {
        (*signals.finished)(vorncom::ecu_error::kOperationFailed, signals.observerId);
        return false;
    }
    // Holds a counted reference across start(), during which the transaction can end, and tells
    // afterwards through isAlive() whether the object is still there.
    TransactionPtr keep(transaction);
    // Cleared for each run, so a refusal from an earlier start is not taken for one of this start.
    transaction->subTransactionRefused = false;
    // Started by a client's call, the work and the questions it raises
    // later are the client's.
    vorn::noteAutomationWork();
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
    // Read before removeTransaction(), which may release the last reference and with it the
    // object.
    const bool close = code != 0 && transaction && transaction->closeConnectionOnFailure;
    removeTransaction(transaction);
    // The transaction is off the list by now, so the abort inside closeConnection() does not reach
    // it again.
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
            gone.push_back(std::move(*it));
            it = m_running.erase(it);
        } else {
            ++it;
        }
    }
}

void EcuMediator::closeFinishedDialogs() {
    // Works on a copy, because closing a dialog can run handlers that change m_progressDialogs.
    for (const vorn::GuardedPtr<EcuProgressDialog>& d : std::vector(m_progressDialogs))
        if (EcuProgressDialog* dialog = d.get(); dialog && dialog->isFinished()) dialog->Close(false);
    // wx destroys a closed top-level window later, so its pointer can still be valid here; the
    // scheduled check drops such a dialog now. A dialog that refused to close stays listed.
    std::erase_if(m_progressDialogs, [](const vorn::GuardedPtr<EcuProgressDialog>& d) {
        EcuProgressDialog* dialog = d.get();
        return !dialog || (wxTheApp && wxTheApp->IsScheduledForDestruction(dialog));
    });
}

bool EcuMediator::runWithProgress(const TransactionPtr& transaction, const String& firstLine) {
    // Dialogs of earlier, finished work are closed first, so they do not pile up behind the new
    // one.
    closeFinishedDialogs();
    const vorncom::EcuCommsSignals signals;
    // The dialog and the transaction share one signals record, and the dialog is created first so
    // that it hears a result reported within start().
    EcuProgressDialog* dialog =
        EcuProgressDialog::create(firstLine, transaction, signals, m_host ? m_host->dialogParent() : nullptr);
    dialog->setMediator(this);
    dialog->setDestroyOnClose(true);
    dialog->Show(true);
    // The work can end and close the dialog inside runImmediately(), so the plain pointer must not
    // be used after it.
    vorn::GuardedPtr<EcuProgressDialog> guard(dialog);
    const bool started = runImmediately(transaction.get(), signals);
    if (EcuProgressDialog* shown = guard.get()) {
        // Refresh() with Update() paints at once instead of waiting for the event loop.
        shown->Refresh();
        shown->Update();
    }
    // Appended last and also after a failed start: startConnection() relies on back() being this
    // dialog. A guard that is already null is removed by the next closeFinishedDialogs().
    m_progressDialogs.push_back(guard);
    return started;
}

bool EcuMediator::runWithCompletion(const TransactionPtr& transaction, const String& firstLine, CompletionSlot slot) {
    // Connected before the run, since a transaction may complete within its start and the slot
    // would miss that.
    if (transaction && slot) transaction->completed.connect(this, slot);
    return runWithProgress(transaction, firstLine);
}

bool EcuMediator::runModal(const TransactionPtr& transaction, const String& firstLine) {
    const vorncom::EcuCommsSignals signals;
    EcuProgressDialog* dialog =
        EcuProgressDialog::create(firstLine, transaction, signals, m_host ? m_host->dialogParent() : nullptr);
    dialog->setMediator(this);
    vorn::GuardedPtr<EcuProgressDialog> guard(dialog);
    // Started before ShowModal(), which does not return until the dialog is closed; the modal loop
    // then handles the reports.
    const bool started = runImmediately(transaction.get(), signals);
    // Stays the result when the dialog is already gone after the start, so the method then returns
    // false.
    int result = wxID_CANCEL;
    if (EcuProgressDialog* d = guard.get()) {
        result = d->ShowModal();
        // Looked up again, because the dialog can be destroyed during the modal loop. ShowModal()
        // does not free it, hence Destroy().
        if ((d = guard.get())) d->Destroy();
    }
    return started && result == wxID_OK;
}

void EcuMediator::abortActiveTransactions() {
    logging::info(String("EcuMediator::abortActiveTransactions"));
    // A copy, because an aborted transaction can complete at once and take itself out of
    // m_running.
    for (const TransactionPtr& t : std::vector(m_running))
        if (t.isAlive()) t->abort();
    // Blocks the calling thread. With the second sleep below the method takes at least 200 ms,
    // even when nothing is running.
    std::this_thread::sleep_for(kAbortGrace);
    logging::info(String("EcuMediator::abortActiveTransactions: dialogs"));
    for (const vorn::GuardedPtr<EcuProgressDialog>& d : std::vector(m_progressDialogs))
        if (EcuProgressDialog* dialog = d.get(); dialog && !dialog->isFinished()) dialog->abort();
    std::this_thread::sleep_for(kAbortGrace);
}

// ---- connection ----

vorncom::CommsApi* EcuMediator::commsApi() const {
    // Null without an Ecu, and also when its comms are of another class than CommsApi; callers
    // must test the result.
    return m_ecu ? dynamic_cast<vorncom::CommsApi*>(m_ecu->comms()) : nullptr;
}

void EcuMediator::resetCommsThrottle() {
    logging::info(String("EcuMediator::resetCommsThrottle"));
    vorncom::CommsApi* comms = commsApi();
    if (vorncom::Comms* engine = comms ? comms->engine() : nullptr) engine->resetThrottle();
}

bool EcuMediator::commsConnected() const {
    vorncom::IEcuComms* comms = m_ecu ? m_ecu->comms() : nullptr;
    // Asks the comms directly. m_commsStatus can lag behind, since onCommsStatusChanged() updates
    // it only near its end.
    return comms && (comms->statusWord() & vorncom::CommsStatus::kConnected);
}

void EcuMediator::closeConnection() {
    logging::info(String("EcuMediator::closeConnection_i"));
    if (!commsConnected()) return;
    abortActiveTransactions();
    // Set before disconnect(), because the disconnect can be reported from inside that call and
    // onCommsEvent() then clears the flag. Set afterwards, it would stay on and doConnect() would
    // wait for a report that has already come.
    m_closing = true;
    if (vorncom::IEcuComms* comms = m_ecu ? m_ecu->comms() : nullptr) comms->disconnect(false);
}

void EcuMediator::closeConnectionAndWait() {
    logging::info(String("EcuMediator::closeConnectionAndWait"));
    // Without a connection this returns at once and leaves m_closing as it is.
    if (!commsConnected()) return;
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
    const bool offline = status & vorncom::CommsStatus::kOffline;
    if (m_host && m_ecu) m_host->commsStatusChanged(status);
    // Writes reach the ECU again.
    if (m_notOnlineNotice && connectionStateOnline(status)) {
        vorn::gui::wx::closeNotification(m_notOnlineNotice);
        m_notOnlineNotice.reset();
    }
    if (!connected) {
        // What was learned from this ECU ends with the link. Clearing m_ignoreEpkFailure limits a
        // "Stay Connected" answer to one connection, and -1 makes the next secured read count as a
        // first one.
        m_serialNumber.clear();
        m_serialNumberStale = true;
        m_ignoreEpkFailure = false;
        vorn::gui::wx::closeNotification(m_securedNotice);
        m_securedNotice.reset();
        m_securedState = -1;
        // Emitted after the fields above are cleared, so listeners that ask back do not get the
        // old serial number.
        disconnected();
    }
    // The question sees the status from before the change.
    if (connected && offline && !(m_commsStatus & vorncom::CommsStatus::kOffline)) onEcuWentOffline(m_commsStatus);
    // Must follow the offline check, which compares with the previous word: going from online to
    // offline asks once, and further words with kOffline still set do not ask again.
    m_commsStatus = status;
    if (m_host) m_host->refreshTitle();
}

wxWindow* EcuMediator::dialogParent() const {
    if (m_host)
        if (wxWindow* parent = m_host->dialogParent()) return parent;
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

void EcuMediator::onEcuWentOffline(uint32_t oldStatus) {
    // Only a link that had identified its ECU is worth the question; one that goes offline
    // earlier, during connecting, is passed over.
    if (!m_ecu || !(oldStatus & vorncom::CommsStatus::kIdentified)) return;
    // Either the user's tick or a dialog still on screen suppresses another one.
    if (m_dontAskWentOffline || m_wentOfflineDialog) return;
    logging::info(String("EcuMediator::onEcuWentOffline"));
    namespace gw = vorn::gui::wx;
    gw::TaskDialogParams params;
    params.title = vorn::tr("Warning");
    params.mainInstruction = vorn::tr("ECU Went Offline");
    params.content = vorn::tr("The ECU may have been reset.  The calibration working copy\nmay be different to the data stored in the ECU.");
    params.icon = gw::findThemedPng(String("warning.48x48.png"));
    auto button = [](int id, const char* label, const char* icon, const char* note) {
        gw::TaskDialogButton b;
        b.id = id;
        b.label = vorn::tr(label);
        b.icon = gw::findThemedPng(String(icon));
        b.note = vorn::tr(note);
        return b;
    };
    params.commandButtons = {
        button(wxID_YES, "Reconnect", "connect.png", "Reconnect to the ECU.  You will be asked to save any changes."),
        button(wxID_REFRESH, "Verify", "refresh.png", "Run a calibration verification and display any differences."),
        button(wxID_CLOSE, "Disconnect", "disconnect.png", "Disconnect from the ECU."),
        button(wxID_CANCEL, "Ignore", "skip.png", "Continue anyway."),
    };
    params.commandButtons.front().flags = gw::TaskDialogButton::Default;
    params.checkBoxText = String(vorn::tr("Don't ask again until restarting %0"))
                              .arg(String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()));
    // Not modal: the status handler goes on at once, and the answer arrives in the closed slot.
    // The dialog therefore lives on the heap and destroys itself on close.
    auto* dialog = new gw::TaskDialog(dialogParent(), params);
    dialog->SetName("EcuWentOfflineDialog");
    m_wentOfflineDialog = dialog;
    dialog->setDestroyOnClose(true);
    dialog->closed.connect(
        [this, guard = vorn::GuardedPtr<gw::TaskDialog>(dialog)] {
            gw::TaskDialog* d = guard.get();
            if (!d) return;
            // The tick counts with whichever button closed the dialog, Ignore included.
            if (d->isChecked()) m_dontAskWentOffline = true;
            switch (d->GetReturnCode()) {
            case wxID_YES:
                // After the dialog's own close has run.
                vorn::postDelegate([self = vorn::GuardedPtr<EcuMediator>(this)] {
                    if (EcuMediator* m = self.get()) m->doConnect();
                });
                break;
            case wxID_REFRESH: logging::info(String("EcuMediator: verify after going offline")); break;
            case wxID_CLOSE: closeConnection(); break;
            default: break;
            }
        },
        this);
    dialog->Show(true);
}

void EcuMediator::onCommsEvent(uint64_t /*requestId*/, EcuError word) {
    if (word == 0) return;
    // A comms request aborted in these phases ends the connection's
    // dialogs when the disconnect comes.
    if ((word & vorncom::ecu_error::kAborted) && (vorncom::ecuErrorCode(word) & 0x15))
        for (const vorn::GuardedPtr<EcuProgressDialog>& d : m_progressDialogs)
            if (EcuProgressDialog* dialog = d.get()) dialog->setKeepOpenOnDisconnect(false);
    if (word == vorncom::ecu_error::kDisconnected) {
        // Cleared before the dialogs close and before a waiting connect is posted, so a
        // doConnect() from either finds no close pending.
        m_closing = false;
        for (const vorn::GuardedPtr<EcuProgressDialog>& d : std::vector(m_progressDialogs))
            if (EcuProgressDialog* dialog = d.get(); dialog && !dialog->keepOpenOnDisconnect()) dialog->Close(false);
        // The dialogs that stay open leave the list as well, so later comms reports and aborts no
        // longer go to them.
        m_progressDialogs.clear();
        if (m_connectWhenClosed) {
            // Cleared before posting, so another disconnect report cannot start a second
            // connection.
            m_connectWhenClosed = false;
            // The engine reports the end from inside itself: the new
            // connection, which replaces the engine, starts once it is out.
            vorn::postDelegate([self = vorn::GuardedPtr<EcuMediator>(this)] {
                if (EcuMediator* m = self.get()) m->startConnection();
            });
        }
    } else if (vorncom::ecuErrorCode(word) == kEpkVerificationFailed) {
        onEpkVerificationFailure();
    }
    if (m_host) m_host->showProgress(-1.0);
}

void EcuMediator::onCommsProgress(uint64_t, double fraction) {
    if (m_host) m_host->showProgress(fraction);
}

// ---- connecting ----

bool EcuMediator::doConnect() {
    // True also means that the connect was only put off until the link has closed; false means the
    // user stopped it at the save question or the start failed.
    logging::info(String("EcuMediator::doConnect"));
    if (!checkAndPromptSave(false)) return false;
    closeConnection();
    // If the disconnect was reported within closeConnection(), m_closing is already false and the
    // connection starts right here.
    if (m_closing) {
        m_connectWhenClosed = true;
        return true;
    }
    return startConnection();
}

bool EcuMediator::startConnection() {
    logging::info(String("EcuMediator::startConnection"));
    if (m_statusMessages) m_statusMessages->clear();
    // A start by whatever route fulfils a waiting request, which must not connect once more later.
    m_connectWhenClosed = false;
    // Two transactions in a chain: the connect, then the synchronizing of the calibration that
    // follows it through setNext().
    vorn::RefCountedGuardedPtr<EcuTransaction> connect(new vorncom::EcuConnect(0));
    vorn::RefCountedGuardedPtr<EcuTransaction> synchronize(new vorncom::EcuSynchronizeCal(0));
    // The data the connect leaves is the unmodified state the mark follows
    // from then on, as after a read.
    synchronize->completed.connect(
        [this](EcuError code, vorncom::EcuTransaction*) {
            // A failed synchronize leaves the hash and the modified mark as they were.
            if (code != 0 || !m_ecu) return;
            // The next onCalibrationChanged() compares with this hash, so the data the connect
            // brought does not itself look like an edit.
            m_lastCalDataHash = vorn::toUtf8(m_ecu->getCalDataHash());
            if (m_modified)
                showModified(true);
            else
                setModified(false);
        },
        this);
    // Linked before the run, which starts the connect immediately.
    connect->setNext(synchronize);
    const bool started = runWithProgress(connect, vorn::tr("Connecting to ECU"));
    // back() is the dialog runWithProgress() has just appended; it may be null if the start
    // already closed it.
    if (!m_progressDialogs.empty())
        if (EcuProgressDialog* dialog = m_progressDialogs.back().get())
            dialog->addChangeConnectionButton()->clicked.connect([this] { openPortSelection(); }, this);
    return started;
}

void EcuMediator::openPortSelection() {
    logging::info(String("EcuMediator::openPortSelection"));
    if (!m_portSelection) return;
    // Here the picker gets false and a function that connects once a port is chosen;
    // connectionPort() passes true with no function and acts on the return value. Going through
    // doConnect() repeats the save question and closes the current link first.
    m_portSelection(false, [self = vorn::GuardedPtr<EcuMediator>(this)] {
        if (EcuMediator* m = self.get()) m->doConnect();
    });
}

bool EcuMediator::checkSafetyWarning() {
    // A refusal returns before any state is touched; m_clearIssued is reset only on acceptance.
    if (!safetyWarningAccepted(m_helpGenRun)) return false;
    if (m_host) m_host->refreshEcuStatePanes();
    m_clearIssued = false;
    return true;
}

bool EcuMediator::requestEngineStop() {
    logging::info(String("EcuMediator::requestEngineStop"));
    namespace gw = vorn::gui::wx;
    const String text = vorn::tr(
        "The requested operation cannot be performed safely whilst the system that the ECU controls is active.  "
        "(e.g. the engine is running with an engine ECU).\n\nPlease put the system into a safe state and then press "
        "OK to continue.");
    int result = wxID_CANCEL;
    // Inside an automation call no box is shown. The text becomes the call's error and the result
    // stays Cancel, so the operation is refused.
    if (gw::automationCallDepth() != 0) {
        vorn::lastAutomationError() = text;
    } else {
        gw::CustomDialogButton ok, cancel;
        ok.id = wxID_OK;
        ok.label = vorn::tr("&OK");
        ok.flags = 256;
        ok.alignment = wxALIGN_RIGHT;
        cancel.id = wxID_CANCEL;
        cancel.label = vorn::tr("&Cancel");
        cancel.flags = 256;
        cancel.alignment = wxALIGN_RIGHT;
        result = gw::AppCustomMessageBox(text, gw::findThemedPng(String("warning.png")), {ok, cancel}, dialogParent(),
                                         String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()));
    }
    logging::info(String("EcuMediator::requestEngineStop modal result: ") + String::Format("%d", result));
    return result == wxID_OK;
}

bool EcuMediator::confirmEcuReset(int reason) {
    // Only reasons 7 and 9 ask the user; the others are accepted without a question.
    if (reason != 7 && reason != 9) return true;
    // Suppressing the question counts as a yes, not as a refusal.
    if (m_ecuResetPopupSuppressed) {
        logging::info(String::Format("EcuMediator::confirmEcuReset: reset %d accepted, its question suppressed", reason));
        return true;
    }
    namespace gw = vorn::gui::wx;
    gw::TaskDialogParams params;
    params.title = vorn::tr("Reset ECU");
    params.mainInstruction = vorn::tr("Reset ECU");
    params.content = vorn::tr("It is recommended to power-down and power-up the ECU.");
    params.icon = gw::findThemedPng(String("power.48x48.png"));
    gw::TaskDialogButton done;
    done.id = wxID_OK;
    done.label = vorn::tr("I have reset the ECU");
    done.icon = gw::findThemedPng(String("tick.png"));
    done.note = vorn::tr("Failure to reset the ECU can lead to unexpected behaviour.");
    params.commandButtons = {done};
    gw::TaskDialogButton cancel;
    cancel.id = wxID_CANCEL;
    cancel.flags = 2304;
    params.footerButtons = {cancel};
    // Can live on the stack, because ShowModal() returns before the scope ends.
    gw::TaskDialog dialog(dialogParent(), params);
    dialog.SetName("ResetEcuDialog");
    return dialog.ShowModal() == wxID_OK;
}

void EcuMediator::onIdentified(const vorncom::EcuIdentity& identity, int portKind, unsigned rate) {
    // A port kind of -1 means there is no rate to store.
    if (portKind != -1) storeBaudRate(portKind, rate);
    if (m_host) m_host->refreshTitleAndPage();
    // The definition is replaced only when one is loaded, its identity differs from the ECU's, and
    // the ECU's identity is not marked as unsupported. The title is refreshed on both sides of
    // this, since the reload can put a question to the user in between.
    vorncom::Vyn* loaded = m_ecu ? m_ecu->vyn() : nullptr;
    if (loaded && !identity.matches(loaded->identity()) && !identity.has("IsXcpIdentityNotSupported"))
        reloadDefinitionForIdentity(identity);
    if (m_host) m_host->refreshTitleAndPage();
}

void EcuMediator::reloadDefinitionForIdentity(const vorncom::EcuIdentity& identity) {
    logging::info(String("EcuMediator::reloadDefinitionForIdentity"));
    if (!checkAndPromptSave(false)) {
        // The user keeps the calibration: the ECU of another definition
        // stays offline.
        abortActiveTransactions();
        closeConnection();
        return;
    }
    try {
        // The object returned by definitionForIdentity() lives until setVyn() has returned, so the
        // bare pointer is valid during the call. An empty identity leaves the loaded definition in
        // place, and a cancelled installation ends the connection.
        if (!identity.empty()) setVyn(definitionForIdentity(identity).get());
        if (m_host) m_host->refreshTitleAndPage();
    } catch (const vorncom::EcuInstallationCancelledException&) {
        closeConnection();
    } catch (const vorn::Exception& e) {
        vorn::appMessageBox(e.message(), wxOK | wxICON_WARNING, dialogParent());
    }
}

bool EcuMediator::detectBaudRate() {
    logging::info(String("EcuMediator::detectBaudRate"));
    // The comms engine offers no detection of the link's rate.
    return false;
}

unsigned EcuMediator::currentBaudRate() {
    vorncom::IEcuComms* comms = m_ecu ? m_ecu->comms() : nullptr;
    // 0 stands for no comms object; EcuBaudRateControls::changeRate() shows whatever comes back in
    // its dialog.
    return comms ? comms->transferRate() : 0;
}

void EcuMediator::storeBaudRate(int portKind, unsigned rate) {
    UserSettings& user = appSettings().user;
    namespace keys = vorn::port_keys;
    // Each of these port kinds has its own setting, so a rate chosen for one does not replace that
    // of another.
    switch (portKind) {
    case vorn::PortKindCom: vorn::setPortSetting(user, keys::kComBaud, rate); break;
    case vorn::PortKindVsb: vorn::setPortSetting(user, keys::kVsbBaud, rate); break;
    case vorn::PortKindFtdi: vorn::setPortSetting(user, keys::kFtdiBaud, rate); break;
    default: break;  // no rate of its own
    }
    try {
        // A failed save is only logged; the new rate stays in the settings in memory.
        user.save();
    } catch (const std::exception& e) {
        logging::error(String("Could not save settings file: ") + vorn::exceptionText(e));
    }
}

void EcuMediator::changeBaudRate(unsigned rate) {
    logging::info(String("EcuMediator::changeBaudRate: ") + String::Format("%u", rate));
    // Without a link there is nothing to move; the rate is kept for the
    // next connection all the same.
    if (commsConnected()) m_ecu->comms()->changeBaudRate(rate);
    // Stored under the kind of the selected port, not that of the open link. With no port selected
    // nothing is stored.
    if (const std::optional<vorncom::EcuPortDescription> port = selectedPort()) storeBaudRate(port->kind, rate);
}

// ---- reports ----

void EcuMediator::postStatusMessage(uint64_t /*requestId*/, const String& text, vorncom::CommsMsgLevel level) {
    // Plain status texts are dropped before both the log and the message list.
    if (level == vorncom::MsgStatus) return;
    logging::info(String("ECU: ") + text);
    m_statusMessages->addMessage(text, int(level));
}

void EcuMediator::reportCommsError(uint64_t /*requestId*/, EcuError error) {
    // An error the throttle turns away is neither logged, listed nor shown in a dialog.
    if (!m_throttle.admit()) return;
    logging::error(String("ECU Error: ") + vorncom::ecuErrorText(error));
    m_statusMessages->postCommsError(int(error));
    // The work under way shows what it runs into, not only the list of
    // status messages behind it.
    for (const vorn::GuardedPtr<EcuProgressDialog>& d : std::vector(m_progressDialogs))
        if (EcuProgressDialog* dialog = d.get()) dialog->onCommsError(error);
    // The same failure can also arrive through onCommsEvent(); the m_epkDialog test in the handler
    // keeps that from opening a second dialog.
    if (vorncom::ecuErrorCode(error) == kEpkVerificationFailed) onEpkVerificationFailure();
}

std::shared_ptr<vorn::vcap::Logger> EcuMediator::commsCaptureLogger() { return commsCapture().logger; }

// Monitor and capture logger are the same object, returned here as its Sink base.
std::shared_ptr<vorn::vcap::Sink> EcuMediator::trafficMonitor() { return commsCaptureLogger(); }

void EcuMediator::onInstallMessage(const String& text, int level) {
    if (m_statusMessages) m_statusMessages->addMessage(text, statusLevelOfLogLevel(level));
}

void EcuMediator::onEpkVerificationFailure() {
    logging::info(String("EcuMediator::onEpkVerificationFailure"));
    // Recorded before the early return, so the failure is noted even when no dialog follows.
    m_epkFailureSeen = true;
    if (m_ignoreEpkFailure || m_epkDialog) return;
    namespace gw = vorn::gui::wx;
    gw::TaskDialogParams params;
    params.title = vorn::tr("EPK Verification Failure");
    params.mainInstruction = vorn::tr("Incorrect ECU Type Detected");
    params.content = vorn::tr("EPK verification failure: Continued use could corrupt the ECU");
    params.icon = gw::findThemedPng(String("error.48x48.png"));
    gw::TaskDialogButton disconnect, stay;
    // The ids decide the outcome: Disconnect carries the cancel id and leads to the rejected slot,
    // Stay Connected the OK id and leads to accepted.
    disconnect.id = wxID_CANCEL;
    disconnect.label = vorn::tr("Disconnect");
    disconnect.icon = gw::findThemedPng(String("disconnect.png"));
    disconnect.note = vorn::tr("Disconnect from the ECU.");
    stay.id = wxID_OK;
    stay.label = vorn::tr("Stay Connected");
    stay.icon = gw::findThemedPng(String("warning.png"));
    stay.note = vorn::tr("Stay connected to the ECU (not reccommended).");
    params.commandButtons = {disconnect, stay};
    auto* dialog = new gw::TaskDialog(dialogParent(), params);
    dialog->SetName("EpkVerificationFailureDialog");
    m_epkDialog = dialog;
    dialog->setDestroyOnClose(true);
    // Holds until onCommsStatusChanged() sees the link go down; the next connection asks again.
    dialog->accepted.connect([this] { m_ignoreEpkFailure = true; }, this);
    dialog->rejected.connect([this] { closeConnection(); }, this);
    dialog->Show(true);
}

// ---- what the live channels say ----

void EcuMediator::onSecstatRead(std::optional<int64_t> value) {
    // No value means the state is unknown, so the next read counts as a first one.
    if (!value) {
        m_securedState = -1;
        return;
    }
    // Only bit 7 counts. After a reset, reads of 0x00, 0x80 and 0x81 give 0, 1 and 1: the first is
    // just recorded, the second raises the notice, the third changes nothing.
    const int secured = (*value & 0x80) ? 1 : 0;
    const int before = m_securedState;
    m_securedState = secured;
    // The first read after a reset only records the state.
    if (before != -1 && before != secured) updateSecured(secured == 1);
}

void EcuMediator::updateSecured(bool secured) {
    // Emitted for both directions, before the notice is shown or taken away.
    securedChanged(secured);
    namespace gw = vorn::gui::wx;
    if (!secured) {
        gw::closeNotification(m_securedNotice);
        m_securedNotice.reset();
        return;
    }
    // A stored notice may have been dismissed by the user meanwhile, so the pointer alone does not
    // show that it is still on screen. Only a notice still listed by the controller prevents a new
    // one.
    const auto& shown = gw::NotificationController::instance().notifications();
    if (m_securedNotice && std::find(shown.begin(), shown.end(), m_securedNotice) != shown.end()) return;
    gw::NotificationAction reconnect;
    reconnect.label = vorn::tr("Reconnect");
    reconnect.closesNotification = true;
    reconnect.callback = [self = vorn::GuardedPtr<EcuMediator>(this)] {
        EcuMediator* m = self.get();
        if (!m) return;
        logging::info(String("EcuMediator::reconnect"));
        // Runs the connect alone, without the save question and the calibration synchronize that
        // doConnect() brings with it.
        m->runWithProgress(TransactionPtr(new vorncom::EcuConnect(0)), vorn::tr("Reconnect"));
    };
    m_securedNotice = gw::notifyWarning(
        vorn::tr("<b>ECU Is Secured</b><br/>Some data in the ECU will not be read/write enabled."), {reconnect});
}

void EcuMediator::onChecksumErrorRead(std::optional<int64_t> value) {
    if (!value) {
        m_checksumErrorState = -1;
        return;
    }
    const int error = *value != 0 ? 1 : 0;
    const int before = m_checksumErrorState;
    m_checksumErrorState = error;
    // Unlike the secured state, the first read after a reset is reported too. Reads of 0, 5 and 7
    // signal false, then true, then nothing, since any non-zero value is the same error state.
    if (before == -1 || before != error) checksumErrorChanged(error == 1);
}

void EcuMediator::onReadSerialNumber(const String& serial) {
    logging::info(String("EcuMediator::onReadSerialNumber"));
    m_serialNumber = serial;
    m_serialNumberStale = false;
    if (m_host) m_host->refreshTitle();
}

void EcuMediator::autoFirmwareUpgrade() { logging::info(String("EcuMediator::autoFirmwareUpgrade")); }

// ---- the session object ----

vorncom::Ecu* EcuMediator::calibration() { return m_ecu.get(); }

std::optional<vorncom::EcuPortDescription> EcuMediator::selectedPort() {
    // Read from the user settings at each call, so a port picked a moment ago is seen. A negative
    // type means none is selected.
    const vorncom::PortCommsSettings record = vorncom::readPortSettings(appSettings().user);
    if (record.selectedType < 0) return std::nullopt;
    return vorncom::EcuPortDescription{record.selectedType, record.selectedName, 0};
}

std::optional<vorncom::EcuPortDescription> EcuMediator::connectionPort() {
    std::optional<vorncom::EcuPortDescription> port = selectedPort();
    if (port || !m_portSelection) return port;
    // Nothing selected yet: the user is asked once, then the settings again.
    // A run started for automation has nobody to answer the picker: it is
    // not shown, the connect ends at once, and its reason is the caller's
    // to read. The program a user works at asks its user, also for a client.
    if (vorn::automatedRun() &&
        vorn::withholdDialog(vorn::tr("Select Port: no port is selected for connecting to the ECU, and a run "
                                      "started for automation has nobody to choose one. Select a port in the "
                                      "program's port settings first, or connect to the ECU simulator "
                                      "(SimulateEcu with \"connect\").")))
        return std::nullopt;
    // The picker is the user's where no call runs or the call's own
    // description puts it to the user (a connect); any other call's work
    // meets the modal rule, and fails saying what it would have asked.
    std::optional<vorn::UserWindowScope> forTheUser;
    // The scope lasts until the method returns and so covers the picker below.
    if (vorn::userWindowPermitted()) forTheUser.emplace();
    // The choice is read back from the settings rather than taken from the picker; a cancelled
    // picker leaves the result empty.
    if (m_portSelection(true, {})) port = selectedPort();
    return port;
}

void EcuMediator::setVyn(vorncom::Vyn* definition) {
    logging::info(String("EcuMediator::setVyn"));
    if (!m_ecu) return;
    // Holds back repainting of the top window while the definition is swapped and the views
    // rebuild. It is optional because there may be no top window, and it is released on return.
    std::optional<wxWindowUpdateLocker> locked;
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) locked.emplace(top);
    m_ecu->setVyn(definition, true);
}

void EcuMediator::setCalibrationFileName(const String& path) {
    if (path == m_calibrationFileName) return;
    m_calibrationFileName = path;
    if (m_host) m_host->refreshTitle();
}

void EcuMediator::setModified(bool modified) {
    // Remembers changes the data hash cannot show, such as an edited log map. While it is set,
    // returning to the original bytes does not clear the mark.
    m_modifiedBeyondBytes = modified;
    // Taking the mark off makes the present data the reference for later comparisons.
    if (!modified) m_unmodifiedCalDataHash = m_ecu ? vorn::toUtf8(m_ecu->getCalDataHash()) : std::string();
    showModified(modified);
}

void EcuMediator::showModified(bool modified) {
    // The title is refreshed only when the mark really changes.
    if (modified == m_modified) return;
    m_modified = modified;
    if (m_host) m_host->refreshTitle();
}

void EcuMediator::onCalibrationChanged(const std::vector<vorncom::ChangeDetail>& changes) {
    if (changes.empty() || !m_ecu) return;
    std::string hash = vorn::toUtf8(m_ecu->getCalDataHash());
    if (hash != m_lastCalDataHash) {
        m_lastCalDataHash = std::move(hash);
        // An edit that turns the data from hash A to B sets the mark, and undoing it back to A
        // clears it again, unless m_modifiedBeyondBytes is set.
        showModified(m_modifiedBeyondBytes || m_lastCalDataHash != m_unmodifiedCalDataHash);
    }
    // Runs for every non-empty change list, also when the hash came out the same.
    checkAutoStore(changes);
    if (vorncom::IEcuComms* comms = m_ecu->comms()) {
        const uint32_t word = comms->statusWord();
        // The notice is for a link that is up but offline, unidentified or seeing errors; working
        // without any connection raises none.
        if ((word & vorncom::CommsStatus::kConnected) && !connectionStateOnline(word)) showNotOnlineNotice();
    }
}

void EcuMediator::onEcuVynBeforeReset() {
    logging::info(String("EcuMediator::onEcuVynBeforeReset"));
    // The option belongs to the definition that is going.
    m_autoEeObject = nullptr;
    m_autoEeLookedUp = false;
    // The steps name objects of the definition that is going.
    vorn::commandHistory().clear();
}

void EcuMediator::onEcuCalReset() {
    logging::info(String("EcuMediator::onEcuCalReset"));
    m_clearIssued = false;
    if (m_host) m_host->calibrationReset();
}

void EcuMediator::onEcuVynReset() {
    logging::info(String("EcuMediator::onEcuVynReset"));
    m_autoEeObject = nullptr;
    m_autoEeLookedUp = false;
    m_clearIssued = false;
    // Unbound first, even when no new definition follows, because the watches belong to channels
    // of the previous one.
    if (m_secstatWatcher) m_secstatWatcher->unbind();
    if (m_checksumWatcher) m_checksumWatcher->unbind();
    vorncom::Vyn* definition = m_ecu ? m_ecu->vyn() : nullptr;
    if (definition) {
        // Each watch is made once and bound again for later definitions. It stays null without a
        // factory and is tried again at the next reset.
        if (!m_secstatWatcher) m_secstatWatcher = makeChannelValueWatch(m_ecu.get());
        if (!m_checksumWatcher) m_checksumWatcher = makeChannelValueWatch(m_ecu.get());
        const vorn::GuardedPtr<EcuMediator> self(this);
        if (m_secstatWatcher)
            m_secstatWatcher->bind(*definition, String("secstat"), [self](std::optional<int64_t> v) {
                if (EcuMediator* m = self.get()) m->onSecstatRead(v);
            });
        // Unknown again, so the first read under the new definition raises no secured notice.
        m_securedState = -1;
        if (m_checksumWatcher) {
            auto slot = [self](std::optional<int64_t> v) {
                if (EcuMediator* m = self.get()) m->onChecksumErrorRead(v);
            };
            // The second name is tried only when the definition lacks the first. If it has
            // neither, nothing is bound and the state stays -1.
            if (!m_checksumWatcher->bind(*definition, String("error ee checksum"), slot))
                m_checksumWatcher->bind(*definition, String("error checksum"), slot);
        }
        m_checksumErrorState = -1;
    }
    m_serialNumber.clear();
    m_serialNumberStale = true;
    // The host is told last, when the watches, the serial number and the flags already fit the new
    // definition.
    if (m_host) m_host->definitionReset();
    if (m_host) m_host->refreshTitleAndPage();
}

namespace {
// Built on first use, so a factory can be set from another file's static initialization whatever
// the order.
ChannelValueWatchFactory& watchFactory() {
    static ChannelValueWatchFactory factory;
    return factory;
}
}  // namespace

// Replacing the factory affects only watches made afterwards; those the mediator already holds are
// kept.
void setChannelValueWatchFactory(ChannelValueWatchFactory factory) { watchFactory() = std::move(factory); }

namespace {
// Checks for a factory when called, not when this object is built.
const vorn::HookSlot kHookSlotChannelValueWatchFactory("ChannelValueWatchFactory", [] { return bool(watchFactory()); });
}  // namespace

std::unique_ptr<ChannelValueWatch> makeChannelValueWatch(vorncom::Ecu* ecu) {
    return watchFactory() ? watchFactory()(ecu) : nullptr;
}

