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

#include "app/base/core/StatusMessages.h"
#include "app/base/session/CalibrationFileNames.h"
#include "app/base/session/CommsErrorThrottle.h"
#include "app/base/session/SessionParts.h"
#include "app/base/settings/PortSettings.h"
#include "app/gui/mediator/ChannelValueWatch.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/LimitsValidator.h"
#include "ecu/operations/EcuFiles.h"
#include "ecu/operations/EcuTransaction.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/base/ChangeDetail.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class EcuProgressDialog;
class IspWizard;
class IEcuMediatorHost;
class wxWindow;

namespace vorn::gui::wx {
class Notification;
class TaskDialog;
}

namespace vorn::vcap {
class Logger;
}
namespace vorncom {
class CommsApi;
class Ecu;
class EcuObject;
class Option;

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
    // The comms engine reports its next errors again from the first (after a
    // layout load or save, whose views start new reads).
    void resetCommsThrottle();
    // Asks to save (see setSavePrompt), closes an open connection and
    // connects; while a connection is still closing the connect starts once
    // the comms report the disconnect. False when the user cancelled.
    bool doConnect();
    // The connect transaction with the calibration synchronisation chained
    // behind it, shown with a progress dialog that offers to change the
    // connection.
    bool startConnection();
    // The port selection (see setPortSelection), modeless; its OK connects.
    void openPortSelection();
    // A connect waits for the close that doConnect started.
    bool connectPending() const { return m_connectWhenClosed; }
    // Asks the engine to find the link's baud rate; false without an engine
    // that can.
    bool detectBaudRate();
    unsigned currentBaudRate() override;
    // Moves the link to the rate and keeps it for the selected port's kind.
    void changeBaudRate(unsigned rate) override;
    // "port/com/baud", "port/vsb/baud" or "port/ftdi/baud" by port kind;
    // the settings are saved in any case.
    static void storeBaudRate(int portKind, unsigned rate);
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
    void onCommsProgress(uint64_t requestId, double fraction);
    void onRequestProgress(uint64_t id, double progress) override { onCommsProgress(id, progress); }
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
    // The port the user settings select; with none selected the port
    // selection is asked first (modal) and the settings read again.
    std::optional<vorncom::EcuPortDescription> connectionPort() override;
    // The safety warning before the port opens.
    bool prepareForConnecting() override { return checkSafetyWarning(); }
    bool checkSafetyWarning();
    // Reasons 7 and 9 ask the user to power the ECU down and up; every other
    // reason is accepted. While the question is suppressed (a client that
    // drives the program has nobody to ask) it is accepted without a box.
    bool requestEcuReset(int reason) override { return confirmEcuReset(reason); }
    bool confirmEcuReset(int reason);
    void setEcuResetPopupSuppressed(bool suppressed) { m_ecuResetPopupSuppressed = suppressed; }
    bool ecuResetPopupSuppressed() const { return m_ecuResetPopupSuppressed; }
    bool requestEngineStop() override;
    void onIdentified(const vorncom::EcuIdentity& identity, int portKind, unsigned rate) override;
    void setVyn(vorncom::Vyn* definition) override;
    // The session's calibration against the one read from the ECU: "No
    // Differences", or "Differences Detected!" with the comparison view
    // "Verification"; 0, or 19 with differences. Throws "Invalid source ECU"
    // without a session.
    vorncom::EcuError compareWithEcu(vorncom::ICalibration* read) override;

    // ---- state ----
    // The path of the open calibration file; empty for one never saved.
    const vorn::String& calibrationFileName() const { return m_calibrationFileName; }
    void setCalibrationFileName(const vorn::String& path);
    bool isModified() const { return m_modified; }
    // Refreshes the host's title when the value changes. True: changed
    // beyond the calibration's bytes (a log map, a converted file), kept
    // until the next false. False: the calibration as it is now counts as
    // unchanged, so edits that bring its bytes back to it (undone to the
    // original state) clear the mark again.
    void setModified(bool modified);
    double fastestMeasurementRate() const { return m_fastestMeasurementRate; }
    // Kept inline: the window-free session reaches the messages through it.
    StatusMessageModel& statusMessages() override { return *m_statusMessages; }
    EcuMediator* ecuMediator() override { return this; }
    const CommsErrorThrottle& commsErrorThrottle() const { return m_throttle; }

    // ---- calibration files ----
    // What the file dialog is asked: open (1), save (6) or choose for
    // upload (17), the title, the offered path, the definition whose
    // identity filters the list (null: none) and, for a save, the
    // calibration's text the user may edit.
    struct FileRequest {
        int mode = 1;
        vorn::String title;
        vorn::String defaultPath;
        vorncom::Vyn* filter = nullptr;
        vorn::String* text = nullptr;
    };
    // The chosen path, empty when cancelled. The application gives the
    // dialog; without one nothing can be chosen.
    using FileChooser = std::function<vorn::String(const FileRequest&)>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    // Opens the file with the definition its identity names; a restored
    // file keeps no name. An older ".cal" file takes a ".ZolTune" name
    // without folder and counts as modified.
    bool open(const vorn::String& path, bool restore);
    // False when no file was chosen or it did not open.
    bool openCalibration();
    // A crash-recovery backup: opened without a file name.
    bool restoreCal(const vorn::String& path);
    // The file's values into a calibration of the current definition.
    bool openIntoCurrentCal(const vorn::String& path);
    // The calibration's own file, or one the calibration scanner finds.
    bool openMatchingCal();
    // Replaces the working calibration after asking to save the old one;
    // false when the user cancelled.
    bool setCal(const vorn::String& path, const vorn::RefCountedGuardedPtr<vorncom::ICalibration>& calibration);
    // Asks to save, then detaches definition and calibration; false when
    // the user cancelled.
    bool closeCalibration();
    // A path whose folder exists is saved as it is; otherwise the file
    // dialog offers a name in the calibrations folder.
    bool saveCalibration(const vorn::String& path);
    bool saveNewVersion();
    // The save question: true once saved or when the changes may go, false
    // when cancelled. A failed save asks again.
    bool promptSave(bool noDiscard);
    void resetFileName();
    // The conversion wizard from the first into the second; once it has
    // saved, a backup of the second goes to "backup" in the calibrations
    // folder.
    bool mergeWithConversion(vorncom::ICalibration* first, vorncom::ICalibration* second);
    // "Log Map" lines become warnings in the status messages, the others
    // one box.
    void showLoadWarnings(const vorncom::CalibrationMessages& warnings);
    // The calibrations folder of the user settings (saved when it had to be
    // filled).
    static vorn::String calibrationsFolder();
    // The clock of the merge backup's name; by default the system's.
    void setClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }
    // The save question while it is shown (tests answer it).
    vorn::gui::wx::TaskDialog* savePromptDialog() const { return m_savePromptDialog.get(); }

    // ---- new calibration ----
    // The new-calibration wizard, given by the application: made over the
    // parent and shown modeless, it reports once how it ended (true with
    // the calibration made on Finish, false on Cancel). It throws when it
    // cannot be made.
    using NewCalibrationFinished =
        std::function<void(bool success, const vorn::RefCountedGuardedPtr<vorncom::ICalibration>& calibration)>;
    using NewCalibrationWizardMaker = std::function<void(wxWindow* parent, NewCalibrationFinished finished)>;
    void setNewCalibrationWizard(NewCalibrationWizardMaker maker) { m_newCalibrationWizard = std::move(maker); }
    // Closes the connection, then the wizard; its calibration becomes the
    // working one (without a file name) once it finished.
    void newCalibration();

    // ---- auto store (the ECU's "Auto EE" option) ----
    // The definition's "Auto EE" (else "Auto EE wrt") option, looked up once
    // per definition; null without one.
    vorncom::Option* autoEeObject();
    bool hasAutoStore() { return autoEeObject() != nullptr; }
    bool autoStoreState();
    // Writes the option to the ECU while connected (or before it was ever
    // looked up), then sets it in the working copy; whether the write
    // started.
    bool setAutoStore(bool on);
    void toggleAutoStore();
    bool autoStoreAsked() const { return m_autoStoreAsked; }
    // The "Turn on Auto Store?" question while it is shown.
    vorn::gui::wx::TaskDialog* autoStoreDialog() const { return m_autoStoreDialog.get(); }
    // The question's "Don't ask again" tick, for the rest of the run.
    static bool& autoStoreNeverAsk();

    // ---- limits ----
    // The requested raw value of the object against its limits: the hard
    // ones always, the normal ones unless extended limits are on; a clamp
    // shows the "Limits Exceeded" notification.
    vorncom::LimitsValidatorResult validateLimits(const vorncom::Var& requested, const vorncom::EcuObject& object);
    bool extendedLimits() const { return m_extendedLimits; }
    void enableExtendedLimits();
    vorn::Signal<bool> extendedLimitsChanged;
    // "Dismiss Until Restart" on the notification, for the rest of the run.
    static bool& limitsNoticeDismissed();
    // The "Limits Exceeded" notification while it is listed.
    static std::shared_ptr<vorn::gui::wx::Notification> limitsNotice();

    // ---- synchronisation ----
    // The synchronisation has finished: the auto-store state is taken
    // again; unless handled, the session counts as synchronised and its
    // calibration file is looked for once control is back in the event
    // loop (true: the look is to follow). The engine reports a clean
    // synchronisation as not handled, a failed one as handled.
    bool calibrationSynchronized(bool handled);
    void onCalibrationSynchronised(vorncom::EcuError code) override;
    // "ECU Not Online" while it is listed.
    const std::shared_ptr<vorn::gui::wx::Notification>& notOnlineNotice() const { return m_notOnlineNotice; }

    // ---- calibration operations ----
    TransactionPtr readCalibration();
    TransactionPtr readCalibrationToFile(const vorn::String& path);
    // The file dialog, then uploadCalibrationFile.
    void writeCalibration();
    // Writes the file to the ECU; the file becomes the current one after a
    // successful write only when its identity matches the definition. Empty
    // when nothing was started.
    TransactionPtr uploadCalibrationFile(const vorn::String& path);
    void uploadCurrentCalibration();
    TransactionPtr verifyCalibration();
    // The two compared; with differences "Differences Detected!", the view
    // "Verification" and 19, else 0 and nothing shown.
    vorncom::EcuError compareCalibrations(vorncom::ICalibration* first, vorncom::ICalibration* second);
    // Mode 2 sets the definition's defaults in an automation call; outside
    // one the user is asked (a box that starts ticked decides). Empty when
    // cancelled.
    TransactionPtr clearCalibration(int mode);
    TransactionPtr commitCalibration();

    // ---- firmware, internal log and GPS beacon ----
    // Opens the firmware wizard, or brings the open one forward.
    void programFirmware();
    // The wizard on the firmware file; a wizard already past its firmware
    // page keeps its file and is brought forward with a warning.
    void uploadFirmwareFile(const vorn::String& path);
    // Opens the internal log's download window, or shows the open one.
    void readDataLog();
    TransactionPtr eraseDataLog();
    TransactionPtr programGpsBeaconStartLine(const vorncom::GpsBeaconStartLine& line);
    // Asked before a log download: false when the user stops it because
    // the logging list does not validate.
    bool validateLogList() override;
    // 1 ignore the corrupted blocks, 0 do not, 2 cancel.
    int requestIgnoreCorruptedLogBlocks();
    // The wizard of the mediator's own firmware commands; null when closed.
    IspWizard* firmwareWizard() const;
    wxWindow* logDownloadDialog() const;
    // The parent of the mediator's windows.
    wxWindow* ownerWindow() const { return dialogParent(); }

    // ---- questions and seams ----
    // In a help-generation run no safety warning is shown.
    void setHelpGenRun(bool on) { m_helpGenRun = on; }
    // A question of the caller's in place of checkAndPromptSave (true: go
    // on); null puts the built-in one back.
    void setSavePrompt(std::function<bool(bool)> prompt) { m_savePrompt = std::move(prompt); }
    // Asks nothing without a calibration or without unsaved changes;
    // otherwise promptSave.
    bool checkAndPromptSave(bool noDiscard);
    // The same as the program closes: in a run started for automation this
    // is the one question that drops unsaved changes unasked, so that the
    // run can end.
    bool checkAndPromptSaveAsTheRunEnds();
    // Opens the port selection: modal (true) or not; answers whether the
    // user chose a port. The application gives the dialog; without one,
    // there is nothing to ask.
    void setPortSelection(std::function<bool(bool modal, std::function<void()> accepted)> open) {
        m_portSelection = std::move(open);
    }

    // ---- ECU state the panes and views follow ----
    // -1 unknown, 0 open, 1 secured.
    int securedState() const { return m_securedState; }
    // -1 unknown, 0 none, 1 an EE checksum error.
    int checksumErrorState() const { return m_checksumErrorState; }
    const vorn::String& serialNumber() const { return m_serialNumber; }
    bool dontAskWentOffline() const { return m_dontAskWentOffline; }
    bool ignoreEpkFailure() const { return m_ignoreEpkFailure; }
    vorn::gui::wx::TaskDialog* wentOfflineDialog() const { return m_wentOfflineDialog.get(); }
    vorn::gui::wx::TaskDialog* epkDialog() const { return m_epkDialog.get(); }
    vorn::Signal<bool> securedChanged;
    vorn::Signal<bool> checksumErrorChanged;
    void onSecstatRead(std::optional<int64_t> value);
    // Raises securedChanged; while secured the "ECU Is Secured"
    // notification offers to reconnect.
    void updateSecured(bool secured);
    const std::shared_ptr<vorn::gui::wx::Notification>& securedNotice() const { return m_securedNotice; }
    void onChecksumErrorRead(std::optional<int64_t> value);
    void onReadSerialNumber(const vorn::String& serial);

    // ---- security and passwords ----
    // The remembered password (empty when none).
    vorn::String storedPassword() override;
    // The connect transaction's question: requestPassword with its answer.
    void askPassword(vorn::String& text, int& choice, int connectReason) override;
    // With an action pointer (the connect): after a confirmed clear the
    // clear-issued warning and 1; modes 1 and 4 answer 3 without asking.
    // Otherwise the password dialog (unlock): the action is 0 use the
    // password, 1 cancel, 2 clear the ECU's calibration (after a Yes), 3 go
    // on without unlocking. A ticked "Set as Default Password" remembers a
    // password that is not empty. The password, empty unless the action
    // is 0.
    vorn::String requestPassword(vorn::String& password, int* action, int mode);
    // Empties the remembered password and saves the settings.
    void forgetPassword();
    void resetDefaultPassword() { forgetPassword(); }
    // Asks for a new password and writes it to the ECU.
    void setPassword();
    // Clears the ECU's password, or wipes a secured ECU's calibration.
    void clearPassword();
    // A live session, connected, with a definition; else "ECU not
    // connected." and false.
    bool requireConnected();
    // A modeless progress dialog for one comms request (nothing for id 0).
    void runCommsRequestWithProgress(uint64_t requestId, const vorn::String& firstLine);
    bool clearIssued() const { return m_clearIssued; }
    // The password dialog's answer; tests give their own in place of the
    // dialog.
    struct PasswordAnswer {
        int result = 1;
        vorn::String password;
        bool setAsDefault = false;
    };
    using PasswordPrompt = std::function<PasswordAnswer(int mode, const vorn::String& title)>;
    void setPasswordPrompt(PasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }
    // Failed reads and writes go to the comms failure window; a failed
    // write is read back.
    void onOperationError(uint64_t id, const vorncom::Operation& op) override;
    // A read given up after its retries comes as the record of its
    // operation, with "Read Failed": it is listed as a failed transfer.
    void onRequestOperation(uint64_t id, const vorncom::EcuOperation& op) override;

protected:
    IEcuMediatorHost* host() const { return m_host; }
    void onEcuWentOffline(uint32_t oldStatus);

private:
    // A row of the comms failure window (false without the window).
    bool listFailedTransfer(const vorncom::CommsMessage& message);
    vorncom::CommsApi* commsApi() const;
    bool commsConnected() const;
    // Closes the finished progress dialogs and forgets the dead ones.
    void closeFinishedDialogs();
    void autoFirmwareUpgrade();
    void onEpkVerificationFailure();
    wxWindow* dialogParent() const;
    std::optional<vorncom::EcuPortDescription> selectedPort();
    void reloadDefinitionForIdentity(const vorncom::EcuIdentity& identity);
    void onCalibrationChanged(const std::vector<vorncom::ChangeDetail>& changes);
    // The mark alone, with the title.
    void showModified(bool modified);
    void checkAutoStore(const std::vector<vorncom::ChangeDetail>& changes);
    void askToTurnOnAutoEE();
    void showNotOnlineNotice();
    void showLimitsViolationNotification();
    void onCalibrationRead(vorncom::EcuError code, vorncom::EcuTransaction* transaction);
    void onEcuVynBeforeReset();
    void onEcuCalReset();
    void onEcuVynReset();
    void onInstallMessage(const vorn::String& text, int level);
    // The working copy's regions announced as changed (every view shows
    // the new data), the unsaved-changes mark kept.
    void afterTransfer(vorncom::EcuError code, vorncom::EcuTransaction* transaction);
    // A write that ended well says so on the host's status line: its
    // progress window closes at once and leaves nothing else behind.
    void tellWritten(vorncom::EcuError code);
    // The progress windows of the running verifications show their work
    // as done (OK, not Abort) while the result of the comparison is shown.
    void finishVerifyProgress();
    void detachCalibration();
    void addRecentFile(const vorn::String& path);
    vorn::String chooseFile(const FileRequest& request);
    // Remembers the file as it is now (after a read or a save of it).
    void stampCalibrationFile(const vorn::String& path);
    // Whether saving to path would overwrite what another process wrote
    // since the calibration was read from it or saved to it here.
    bool changedByAnotherProcess(const vorn::String& path) const;
    // The question about such a file: wxID_YES overwrite, wxID_SAVEAS save
    // under another name, wxID_CANCEL do not save. An automation call is
    // not asked and does not save.
    int askAboutChangedFile(const vorn::String& path);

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
    // The bytes' hash when the mark was last cleared, and whether
    // something beyond the bytes set it since.
    std::string m_unmodifiedCalDataHash;
    bool m_modifiedBeyondBytes = false;
    std::vector<vorn::SignalConnection> m_ecuConnections;
    vorn::SignalConnection m_installConnection;
    // The firmware wizard and the log download window (EcuMediatorFirmware.cpp).
    struct FirmwareWindows;
    std::shared_ptr<FirmwareWindows> m_firmwareWindows;

    vorn::String m_calibrationFileName;
    // The file the calibration was last read from or saved to, as it was
    // then: a save over it first checks that no one else wrote it since.
    vorn::String m_stampedPath;
    calibration_files::FileStamp m_fileStamp;
    bool m_helpGenRun = false;
    bool m_connectWhenClosed = false;
    bool m_dontAskWentOffline = false;
    bool m_ignoreEpkFailure = false;
    bool m_ecuResetPopupSuppressed = false;
    bool m_epkFailureSeen = false;
    bool m_clearIssued = false;
    vorn::GuardedPtr<vorn::gui::wx::TaskDialog> m_wentOfflineDialog;
    vorn::GuardedPtr<vorn::gui::wx::TaskDialog> m_epkDialog;
    vorn::String m_serialNumber;
    bool m_serialNumberStale = true;
    int m_securedState = -1;
    int m_checksumErrorState = -1;
    std::unique_ptr<ChannelValueWatch> m_secstatWatcher;
    std::unique_ptr<ChannelValueWatch> m_checksumWatcher;
    std::function<bool(bool)> m_savePrompt;
    std::function<bool(bool, std::function<void()>)> m_portSelection;
    FileChooser m_fileChooser;
    std::function<std::time_t()> m_clock;
    vorn::GuardedPtr<vorn::gui::wx::TaskDialog> m_savePromptDialog;
    // The user answered the save question now being carried out, and so is
    // there to choose a file.
    bool m_saveAnsweredByUser = false;
    NewCalibrationWizardMaker m_newCalibrationWizard;
    vorncom::Option* m_autoEeObject = nullptr;
    bool m_autoEeLookedUp = false;
    bool m_autoStoreOn = false;
    bool m_autoStoreAsked = false;
    vorn::GuardedPtr<vorn::gui::wx::TaskDialog> m_autoStoreDialog;
    std::shared_ptr<vorn::gui::wx::Notification> m_notOnlineNotice;
    std::shared_ptr<vorn::gui::wx::Notification> m_securedNotice;
    bool m_extendedLimits = false;
    // The save question under way was answered from a call's options:
    // nobody was asked, so nobody is there to choose a file.
    bool m_saveAnsweredFromOptions = false;
    bool m_runEnding = false;
    PasswordPrompt m_passwordPrompt;
};
