#pragma once
// One whole ECU operation (connect, read, write, ...) as a reference-counted
// object: it issues comms requests through the ECU session and its facade,
// forwards their reports to one observer record and ends with one result
// code. A transaction can run another one first (its sub-transaction, which
// starts it again when it succeeds) and can be followed by a next one; a
// chain shares one control whose signal aborts it all. GUI thread only.

#include "ecu/comms/engine/IEcuMediator.h"
#include "ecu/comms/requests/EcuCommsSignals.h"
#include "ecu/operations/InstallationExceptions.h"
#include "ecu/session/EcuComms.h"
#include "ecu/session/base/EcuError.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vorncom {

class CommsApi;
class Ecu;
class EcuTransaction;
class ICalibration;
class Vyn;
class EcuObject;

// What the application tells a transaction about the firmware it knows for
// an identity.
struct EcuFirmwareInfo {
    vorn::String version;
};

// The application side of the ECU transactions (the ECU mediator). The
// defaults of the list operations keep the running transactions the way
// the application's mediator does; the questions to the user have
// conservative defaults.
class IEcuTxnMediator : public IEcuMediator, public vorn::GuardedObject {
public:
    using IEcuMediator::statusMessage;

    // The ECU session while an ECU is open; null otherwise.
    virtual Ecu* calibration() = 0;
    // The port the user chose; none when the choice was cancelled.
    virtual std::optional<EcuPortDescription> connectionPort() = 0;
    virtual void setVyn(Vyn* definition) = 0;
    // Starts the transaction; kept in the running list while it runs on.
    // On a refused start emits finished(17) on the caller's record.
    virtual bool runImmediately(EcuTransaction* transaction, const EcuCommsSignals& signals);
    virtual void transactionStarted(EcuTransaction*) {}
    // Removes it; closes the connection after a failure when the
    // transaction asks for that.
    virtual void transactionComplete(EcuTransaction* transaction, EcuError code);
    virtual void removeTransaction(EcuTransaction* transaction);
    virtual bool prepareForConnecting() { return true; }
    virtual void closeConnection_i() {}
    virtual vorn::String storedPassword() { return vorn::String(); }
    // choice: 1 stop, 2 destroy the secure calibration, 3 continue secured,
    // anything else: use the text.
    virtual void askPassword(vorn::String& text, int& choice, int connectReason) { choice = 1; }
    virtual bool confirmDefinitionChange() { return true; }
    virtual void onIdentified(const EcuIdentity& identity, int portKind, unsigned transferRate) {}
    virtual bool requestEcuReset(int kind) { return true; }
    // 0, or 19 when the calibrations differ.
    virtual EcuError compareWithEcu(ICalibration* read) = 0;
    virtual bool convertCalibration(ICalibration* source, ICalibration* target, bool flag) { return false; }
    // Shown unless the level is 1.
    virtual void statusMessage(const vorn::String& text, CommsMsgLevel level) {}
    virtual bool firmwareInfoForIdentity(const EcuIdentity& identity, EcuFirmwareInfo& info) { return false; }
    // The installed definition for the identity (may install it); empty for
    // none. Throws EcuInstallationInProgress, EcuInstallationCancelled or
    // vorn::Exception.
    virtual vorn::RefCountedGuardedPtr<Vyn> definitionForIdentity(const EcuIdentity& identity);
    // True: the user stopped the engine, try again.
    virtual bool requestEngineStop() { return false; }
    virtual void onCalibrationSynchronised(EcuError code) {}
    // Raised around the callbacks that may show message boxes while an
    // automated transaction runs, so that they become the last error.
    virtual void enterAutomation() {}
    virtual void leaveAutomation() {}
    // Whether the ECU's internal-logging set-up is valid for a download.
    virtual bool validateLogList() { return true; }
    // The baud rate of the open connection; 0 without one.
    virtual unsigned currentBaudRate() { return 0; }
    virtual void changeBaudRate(unsigned rate) {}

    const std::vector<vorn::RefCountedGuardedPtr<EcuTransaction>>& running() const { return m_running; }

protected:
    // The running transactions; a mediator that keeps them its own way
    // keeps them here, so that running() answers for it too.
    std::vector<vorn::RefCountedGuardedPtr<EcuTransaction>> m_running;
};

// Shared by the transactions of one chain: emitting `abortAll` aborts them.
class EcuTxnControl : public vorn::RefCountedGuardedObject {
public:
    vorn::Signal<> abortAll;
};

class EcuTransaction : public vorn::RefCountedGuardedObject {
public:
    explicit EcuTransaction(const vorn::String& title);
    ~EcuTransaction() override;

    virtual bool start(IEcuTxnMediator* mediator, const EcuCommsSignals& observer);
    virtual bool abort();
    virtual bool onStart() = 0;
    virtual void resetRequestSignals();
    virtual void finish(EcuError code);
    virtual void failIfError(EcuError code);
    virtual void onEeCommitDone(EcuError code);

    // The session is alive and its comms are online and identified.
    bool isEcuReady() const;
    void postMessage(const vorn::String& text, CommsMsgLevel level);
    bool runSubTransaction(const vorn::RefCountedGuardedPtr<EcuTransaction>& sub);
    void setNext(const vorn::RefCountedGuardedPtr<EcuTransaction>& t);
    void setControl(const vorn::RefCountedGuardedPtr<EcuTxnControl>& c);
    void notifyStarted();
    void emitCompleted(EcuError code);
    double elapsedSeconds() const;
    bool needsSynchronise() const;
    bool hasEcuDefinition() const;
    bool startEeCommit();
    bool startEeWait();
    // Definition selection of the connect (see EcuConnect); members here
    // because the firmware programming needs them after a reflash.
    // With finishWhenNone clear, finding no definition returns 5 and leaves
    // the ending to the caller (the connect identifies again first).
    EcuError resolveDefinition(const EcuIdentity& identity, bool finishWhenNone = true);
    EcuError resolveForIdentity(int reason, bool finishWhenNone = true);
    bool checkDefinitionVersion();

    vorn::String title;
    EcuCommsSignals signals;
    vorn::GuardedPtr<IEcuTxnMediator> mediator;
    vorn::GuardedPtr<Ecu> ecu;
    EcuCommsSignals requestSignals;
    uint64_t pendingRequest = 0;
    vorn::RefCountedGuardedPtr<EcuTransaction> next;
    vorn::GuardedPtr<EcuTransaction> parent;
    vorn::Signal<EcuError, EcuTransaction*> completed;
    vorn::Signal<EcuTransaction*> started;
    vorn::Signal<EcuTransaction*, const vorn::String&, CommsMsgLevel> messagePosted;
    uint64_t timerStart = 0;
    bool closeConnectionOnFailure = false;
    bool abortRequested = false;
    EcuError result = ecu_error::kNoCommandExecuted;
    double lastProgress = 0;
    bool automation = false;
    vorn::RefCountedGuardedPtr<EcuTxnControl> control;
    EcuObject* eeStatusObject = nullptr;
    // Set when the sub-transaction this one ran could not start.
    bool subTransactionRefused = false;

protected:
    // Whether the session's comms are passive (the facade's flag).
    virtual bool commsPassive() const;
    // The program-EE request of the EE commit (the facade's); 0 for none.
    virtual uint64_t requestProgramEe();
    // The session's facade; null without session or comms of that kind.
    CommsApi* commsApi() const;
    IEcuComms* comms() const;
    // The session's loaded definition; null without.
    Vyn* definition() const;
    void restartTimer();
    // Attaches the request record to a new request and keeps its id; false
    // (no request) for id 0.
    bool attach(uint64_t id);
    // Queues a read (message type 2) without chunk limit, reported with the
    // observer id on requestSignals.
    uint64_t queueRead(const EcuDataRef& ref, int observerId);
    uint64_t queueWrite(const EcuDataRef& ref, const std::vector<uint8_t>& bytes, int observerId);

private:
    // Steps 1 to 4 of abort on this transaction itself.
    bool abortThis();
    void connectEeWait();
    void onEeWaitOperation(const EcuOperation& op);
    void takeEcu();

    vorn::SignalConnection m_controlConnection;
};

// Raises the mediator's automation depth for its lifetime when on.
class AutomationScope {
public:
    AutomationScope(IEcuTxnMediator* mediator, bool on) : m_mediator(on ? mediator : nullptr) {
        if (m_mediator) m_mediator->enterAutomation();
    }
    ~AutomationScope() {
        if (IEcuTxnMediator* m = m_mediator.get()) m->leaveAutomation();
    }
    AutomationScope(const AutomationScope&) = delete;
    AutomationScope& operator=(const AutomationScope&) = delete;

private:
    vorn::GuardedPtr<IEcuTxnMediator> m_mediator;
};

// Result codes of the transactions.
inline constexpr EcuError kInvalidPort = 2;
inline constexpr EcuError kDefinitionError = 5;
inline constexpr EcuError kIncorrectEcuType = 6;
inline constexpr EcuError kEcuSecured = 9;
inline constexpr EcuError kAlreadyInProgress = 10;
inline constexpr EcuError kNotRunningFlagSet = 11;
inline constexpr EcuError kRequestNotCreated = 15;
inline constexpr EcuError kVerificationFailed = 19;
inline constexpr EcuError kIspRestricted = 24;

// Whether an identity's key reads as true.
bool identityFlag(const EcuIdentity& identity, const char* key);
// The bytes as an unsigned number in the byte order (2 big-endian).
uint64_t bytesToNumber(const std::vector<uint8_t>& bytes, bool bigEndian);

}  // namespace vorncom
