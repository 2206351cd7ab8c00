#pragma once
// The application's side of the ECU session: it owns the program's one ECU
// session object (which is also the current calibration), starts the ECU
// transactions and keeps those still running, shows their progress, and
// turns what the comms engine and the transactions report into status
// messages, log lines and refreshes of the window that owns it. Everything
// runs on the GUI thread; the lower layers call in there.
//
// Window-free on purpose: the session of the open calibration, which has no
// windows, includes this header; the dialogs are known by name only.

#include "app/core/base/StatusMessages.h"
#include "app/mediator/CommsErrorThrottle.h"
#include "app/mediator/SessionParts.h"
#include "app/settings/user/PortSettings.h"
#include "ecu/operations/EcuTransaction.h"
#include "ecu/session/base/ChangeDetail.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class EcuProgressDialog;
class IEcuMediatorHost;
class wxWindow;

namespace vorn::vcap {
class Logger;
}
namespace vorncom {
class CommsApi;
class Ecu;
}  // namespace vorncom

class EcuMediator : public vorncom::IEcuTxnMediator, public SessionMediator {
public:
    using TransactionPtr = vorn::RefCountedGuardedPtr<vorncom::EcuTransaction>;
    // A completion slot of the mediator (code, transaction).
    using CompletionSlot = void (EcuMediator::*)(vorncom::EcuError, vorncom::EcuTransaction*);

    // The host may be null (nothing is refreshed, dialogs go to the top
    // window); it must outlive the mediator.
    explicit EcuMediator(IEcuMediatorHost* host);
    ~EcuMediator() override;
    EcuMediator(const EcuMediator&) = delete;
    EcuMediator& operator=(const EcuMediator&) = delete;

    // ---- transactions ----
    // Starts the transaction on the signals record; listed, newest first,
    // when it is still running once started. A refused start reports 17
    // ("Operation failed") through the record.
    bool runImmediately(vorncom::EcuTransaction* transaction, const vorncom::EcuCommsSignals& signals) override;
    void transactionComplete(vorncom::EcuTransaction* transaction, vorncom::EcuError code) override;
    void removeTransaction(vorncom::EcuTransaction* transaction) override;
    // With a modeless progress dialog, kept in progressDialogs(); true when
    // the transaction started.
    bool runWithProgress(const TransactionPtr& transaction, const vorn::String& firstLine);
    // The same with the transaction's completion connected to the slot,
    // guarded by the mediator.
    bool runWithCompletion(const TransactionPtr& transaction, const vorn::String& firstLine, CompletionSlot slot);
    // With a modal progress dialog: true when the transaction started and
    // the dialog ended with wxID_OK.
    bool runModal(const TransactionPtr& transaction, const vorn::String& firstLine);
    // Asks every running transaction to abort, then the progress dialogs
    // that have not finished. Blocks twice for 100 ms, so that the comms
    // thread acts on the abort before the dialogs go.
    void abortActiveTransactions();
    const std::vector<TransactionPtr>& transactions() const { return running(); }
    // Oldest first; dead entries until the next runWithProgress.
    const std::vector<vorn::GuardedPtr<EcuProgressDialog>>& progressDialogs() const { return m_progressDialogs; }

    // ---- connection ----
    // Aborts the transactions and asks the comms to disconnect; returns at
    // once, the comms report the disconnect later.
    void closeConnection();
    void closeConnection_i() override { closeConnection(); }
    // The same, returning once the comms thread has stopped.
    void closeConnectionAndWait();
    // A disconnect was asked for and the comms have not reported it yet.
    bool isClosing() const { return m_closing; }
    uint32_t commsStatus() const { return m_commsStatus; }
    // The comms report that the connection is gone.
    vorn::Signal<> disconnected;
    // Every view bound to the session listens: the first asks the views to
    // refresh what they show, the second to take their default titles again.
    vorn::Signal<> viewsRefresh;
    vorn::Signal<> viewsRetitle;

    // ---- what the comms and the transactions report ----
    // Level 1 (status lines) goes nowhere; other levels are logged as
    // "ECU: " and the text, and become status messages.
    void postStatusMessage(uint64_t requestId, const vorn::String& text, vorncom::CommsMsgLevel level);
    // Through the throttle: logged as "ECU Error: " and the error's text,
    // and posted as a comms-error status message.
    void reportCommsError(uint64_t requestId, vorncom::EcuError error);
    // An event word of a request, or of the connection (id 0, 21 when the
    // connection has ended).
    void onCommsEvent(uint64_t requestId, vorncom::EcuError word);
    // The process-wide comms capture's logger, the session's traffic sink.
    std::shared_ptr<vorn::vcap::Logger> commsCaptureLogger();

    // ---- IEcuMediator ----
    vorncom::Ecu* calibration() override;
    std::shared_ptr<vorn::vcap::Sink> trafficMonitor() override;
    void onRequestFinished(uint64_t id, vorncom::EcuError error) override { onCommsEvent(id, error); }
    void statusMessage(uint64_t id, const vorn::String& text, vorncom::CommsMsgLevel level) override {
        postStatusMessage(id, text, level);
    }
    void statusMessage(const vorn::String& text, vorncom::CommsMsgLevel level) override {
        postStatusMessage(0, text, level);
    }
    void onRequestError(uint64_t id, vorncom::EcuError error) override { reportCommsError(id, error); }
    void onCommsStatusChanged(uint32_t status) override;
    // 1, 2, 3, ...: never 0.
    uint64_t nextRequestId() override { return ++m_requestCounter; }

    // ---- IEcuTxnMediator ----
    // The port choice comes with the port selection; until then none.
    std::optional<vorncom::EcuPortDescription> connectionPort() override;
    void setVyn(vorncom::Vyn* definition) override;
    // Comparing calibrations comes with the calibration operations; until
    // then a verify ends as not supported.
    vorncom::EcuError compareWithEcu(vorncom::ICalibration* read) override;

    // ---- state ----
    bool isModified() const { return m_modified; }
    // Refreshes the host's title when the value changes.
    void setModified(bool modified);
    double fastestMeasurementRate() const { return m_fastestMeasurementRate; }
    // Kept inline: the window-free session reaches the messages through it.
    StatusMessageModel& statusMessages() override { return *m_statusMessages; }
    const CommsErrorThrottle& commsErrorThrottle() const { return m_throttle; }

protected:
    IEcuMediatorHost* host() const { return m_host; }

private:
    vorncom::CommsApi* commsApi() const;
    bool commsConnected() const;
    // Closes the finished progress dialogs and forgets the dead ones.
    void closeFinishedDialogs();
    void autoFirmwareUpgrade();
    void onEpkVerificationFailure();
    void onCalibrationChanged(const std::vector<vorncom::ChangeDetail>& changes);
    void onEcuVynBeforeReset();
    void onEcuCalReset();
    void onEcuVynReset();
    void onInstallMessage(const vorn::String& text, int level);

    IEcuMediatorHost* m_host;
    uint64_t m_requestCounter = 0;
    vorn::RefCountedGuardedPtr<vorncom::Ecu> m_ecu;
    bool m_modified = false;
    bool m_closing = false;
    std::vector<vorn::GuardedPtr<EcuProgressDialog>> m_progressDialogs;
    uint32_t m_commsStatus = 0;
    std::unique_ptr<StatusMessageModel> m_statusMessages;
    CommsErrorThrottle m_throttle;
    double m_fastestMeasurementRate = vorn::port_keys::kFastestMeasurementRate.defaultValue;
    std::string m_lastCalDataHash;
    std::vector<vorn::SignalConnection> m_ecuConnections;
    vorn::SignalConnection m_installConnection;
};
