/*
 * Runs the short ECU operations as transactions: onStart sees to the session, connects a handler
 * to the finished signal and queues a request, and the handler ends the transaction or takes the
 * next step. When the ECU is not ready, the operations other than the disconnect run a connect
 * first, which starts them again on success. The log download has the longest path: checks, an
 * optional rate switch, the download, the way back to the old rate and an optional erase. Messages
 * and callbacks can run code that deletes the transaction, which is why handlers hold a guarded
 * pointer to it across them.
 */
#include "ecu/operations/EcuValueOps.h"

#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/operations/EcuCalXfer.h"
#include "ecu/operations/EcuChecks.h"
#include "ecu/operations/EcuConnect.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace vorncom {

namespace {

// Null without a definition, for an unknown name, and for an item that is not an ECU object, so
// callers need one test only.
EcuObject* objectNamed(Vyn* definition, const wchar_t* name) {
    VynItem* item = definition ? definition->findObjectByName(vorn::String(name)) : nullptr;
    return item ? item->asEcuObject() : nullptr;
}

}  // namespace

// Also 0 when the time cannot be read. The count runs from the file clock's own epoch, so stamps
// are good for comparing with each other, not for showing as a date.
int64_t fileWriteStamp(const vorn::String& path) {
    std::error_code error;
    const std::filesystem::path p = vorn::toFsPath(path);
    if (!std::filesystem::exists(p, error)) return 0;
    const auto time = std::filesystem::last_write_time(p, error);
    if (error) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// ---- Write Value ----

EcuWriteValues::EcuWriteValues(EcuObject* object, const std::vector<Var>& list)
    : EcuTransaction(vorn::tr("Write Value")), object(object), values(list.begin(), list.end()) {
    closeConnectionOnFailure = false;
}

bool EcuWriteValues::onStart() {
    if (!isEcuReady()) return runSubTransaction(vorn::RefCountedGuardedPtr<EcuTransaction>(new EcuConnect(0)));
    writeNext();
    return true;
}

// Sends the front value only; onValueWritten removes it and comes back here, so at most one write
// is under way. An empty list ends at once with kNoCommandExecuted.
void EcuWriteValues::writeNext() {
    resetRequestSignals();
    if (values.empty()) {
        finish(ecu_error::kNoCommandExecuted);
        return;
    }
    requestSignals.finished->connect([this](EcuError code, int) { onValueWritten(code); }, this);
    Ecu* session = ecu.get();
    if (!session || !object) {
        finish(kRequestNotCreated);
        return;
    }
    const EcuRaw raw = object->toEcuRaw(values.front());
    // Id 0 means that no request was queued. No finished report would follow, so the transaction
    // has to end here.
    if (!attach(session->writeObjectValue(object->baseDataRef(), raw, writeFlags, writeOrigin)))
        finish(kRequestNotCreated);
}

void EcuWriteValues::onValueWritten(EcuError code) {
    pendingRequest = 0;
    // Taken before the pop, while the value just written is still in the list. With three values
    // the sizes seen here are 3, 2 and 1, and the third report ends the transaction.
    const bool last = values.size() <= 1;
    if (!values.empty()) values.pop_front();
    // The first failure ends it; the values after it are not written.
    if (code != 0 || last) {
        finish(code);
        return;
    }
    writeNext();
}

// ---- Store Calibration ----

EcuProgramChecksum::EcuProgramChecksum() : EcuTransaction(vorn::tr("Store Calibration")) {}

bool EcuProgramChecksum::onStart() {
    if (!isEcuReady()) return runSubTransaction(vorn::RefCountedGuardedPtr<EcuTransaction>(new EcuConnect(0)));
    postMessage(vorn::tr("Requesting store Calibration..."), MsgInformation);
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onStored(code); }, this);
    if (!attach(requestProgramEe())) {
        finish(kRequestNotCreated);
        return false;
    }
    return true;
}

// Success is not the end: the wait for the ECU's memory follows, and finish comes from there
// unless the wait cannot start.
void EcuProgramChecksum::onStored(EcuError code) {
    pendingRequest = 0;
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (code != 0) {
        // A bit test, not a comparison, so a code that carries the abort bit along with others
        // still reads as aborted.
        postMessage((code & ecu_error::kAborted) ? vorn::tr("Store Calibration aborted.")
                                                 : vorn::tr("Store Calibration fail."),
                    MsgInformation);
        if (self) finish(code);
        return;
    }
    postMessage(vorn::tr("Stored Calibration."), MsgInformation);
    if (!self) return;
    // Set before the wait starts, so that the checksum read is in place whichever path ends this
    // transaction.
    setNext(vorn::RefCountedGuardedPtr<EcuTransaction>(new EcuReadChecksums));
    if (!startEeWait() && self) finish(0);
}

// ---- Erase Log ----

EcuEraseLog::EcuEraseLog() : EcuTransaction(vorn::tr("Erase Log")) {}

bool EcuEraseLog::onStart() {
    if (!isEcuReady()) return runSubTransaction(vorn::RefCountedGuardedPtr<EcuTransaction>(new EcuConnect(8)));
    resetRequestSignals();
    requestSignals.finished->connect(
        [this](EcuError code, int) {
            pendingRequest = 0;
            finish(code);
        },
        this);
    IEcuComms* c = comms();
    // Loggers of the newer kind keep their log as ECU file 11.
    const bool fileLog = definitionIdentity(definition()).has("VlsVersion");
    // Without comms the id stays 0, which attach refuses, so that case ends with
    // kRequestNotCreated as well.
    const uint64_t id = !c ? 0 : fileLog ? c->controlCommand(11) : c->eraseLog();
    if (!attach(id)) {
        finish(kRequestNotCreated);
        return false;
    }
    return true;
}

// ---- Disconnect ----

EcuSecureAndDisconnect::EcuSecureAndDisconnect() : EcuTransaction(vorn::tr("Disconnect")) {}

// Does not connect first: without a ready ECU there is nothing to disconnect, and the start is
// refused without a call to finish.
bool EcuSecureAndDisconnect::onStart() {
    if (!isEcuReady()) return false;
    Ecu* session = ecu.get();
    if (session && sessionHasPassword(*session)) {
        resetRequestSignals();
        // The disconnect waits for the report, because securing needs the open connection. It
        // happens whatever the code is, and the code of the securing becomes the result.
        requestSignals.finished->connect(
            [this](EcuError code, int) {
                pendingRequest = 0;
                if (IEcuComms* c = comms()) c->disconnect(false);
                finish(code);
            },
            this);
        if (!attach(session->secure())) {
            finish(kRequestNotCreated);
            return false;
        }
        return true;
    }
    if (IEcuComms* c = comms()) c->disconnect(false);
    finish(0);
    return true;
}

// ---- Read Log ----

EcuDownloadLog::EcuDownloadLog(const vorn::String& path) : EcuTransaction(vorn::tr("Read Log")), logPath(path) {}

void EcuDownloadLog::setPrepareFile(std::function<void(vorn::String&)> callback, vorn::GuardedObject* owner) {
    prepareFile = std::move(callback);
    prepareFileOwner = owner;
    // A guarded pointer reads null both when no owner was given and when the owner has gone. This
    // flag tells the two apart: startDownload calls an ownerless callback but aborts when the
    // owner has died.
    hasPrepareFileOwner = owner != nullptr;
}

bool EcuDownloadLog::hasPartialFile() const {
    if (!downloading) return false;
    std::error_code error;
    const std::filesystem::path p = vorn::toFsPath(logPath);
    if (!std::filesystem::exists(p, error)) return false;
    const auto size = std::filesystem::file_size(p, error);
    // fileStamp was taken just before the download. A file that was there before and was not
    // touched has the same stamp and does not count; one that is new compares with 0.
    return !error && size != 0 && fileWriteStamp(logPath) != fileStamp;
}

// Runs again from the top after each sub-transaction that succeeds. A first start without a
// connection may take four passes: connect, synchronise, check that the engine is not running,
// then download.
bool EcuDownloadLog::onStart() {
    downloading = false;
    fileStamp = 0;
    if (!isEcuReady()) return runSubTransaction(vorn::RefCountedGuardedPtr<EcuTransaction>(new EcuConnect(1)));
    Ecu* session = ecu.get();
    if (!synchroniseChecked && (!session || !session->calibration() || !session->calibrationSynchronised)) {
        // Set before the sub-transaction runs, since that one starts this method again; otherwise
        // a calibration that stays unsynchronised would lead to the same step without end.
        synchroniseChecked = true;
        return runSubTransaction(vorn::RefCountedGuardedPtr<EcuTransaction>(new EcuSynchronizeCal(1)));
    }
    if (!notRunningChecked) {
        notRunningChecked = true;
        Vyn* def = definition();
        // The check is skipped only when a loaded definition sets the flag; without a definition
        // it runs.
        if (!def || def->constantFlag(vorn::String(L"NO_LOG_DOWNLOAD_NRF_CHECK")) == 0)
            return runSubTransaction(vorn::RefCountedGuardedPtr<EcuTransaction>(new EcuCheckNotRunning));
    }
    CommsApi* api = commsApi();
    IEcuTxnMediator* m = mediator.get();
    // A secured ECU skips the validation. A missing facade counts as not secured.
    if (!(api && api->isSecured()) && m && !m->validateLogList()) {
        postMessage(vorn::tr("Internal logging setup is not valid."), MsgError);
        finish(ecu_error::kAbortedByUser);
        return false;
    }
    bool switchIt = false;
    TransferRateSwitchRequest request;
    // Fetched again because validateLogList runs application code, during which the session may
    // have closed; the guarded pointer then gives null and kind becomes -1, which rules out a rate
    // switch.
    session = ecu.get();
    const int kind = session ? session->portDescription().kind : -1;
    if ((kind == 0 || kind == 3 || kind == 4) && chooseTransferRate && api) {
        if (EcuObject* rateObject = objectNamed(definition(), L"QVBaudEx")) {
            request.object = rateObject;
            request.definitionRate = api->definitionTransferRate();
            request.rate = api->transferRate();
            switchIt = chooseTransferRate(request);
        }
    }
    // An abort can arrive while the rate callback is running, when this transaction has no request
    // of its own to cancel, so it is honoured here before anything is sent.
    if (abortRequested) {
        finish(ecu_error::kAbortedByUser);
        return false;
    }
    if (switchIt)
        switchRate(request);
    else
        startDownload();
    return true;
}

uint64_t EcuDownloadLog::requestRate(unsigned rate) {
    CommsApi* api = commsApi();
    return api ? api->setTransferRate(rate) : 0;
}

void EcuDownloadLog::switchRate(const TransferRateSwitchRequest& request) {
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onRateSwitched(code); }, this);
    CommsApi* api = commsApi();
    // Read before the request goes out, as this is the rate to return to. Going from 57600 to
    // 115200 leaves savedRate at 57600 and newRate at 115200.
    savedRate = api ? api->transferRate() : 0;
    newRate = request.rate;
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Switching transfer rate to %1...").arg(int64_t(newRate)), MsgInformation);
    if (self && !attach(requestRate(newRate))) finish(kRequestNotCreated);
}

void EcuDownloadLog::onRateSwitched(EcuError code) {
    pendingRequest = 0;
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (code != 0) {
        postMessage(vorn::tr("Failed to switch transfer rate."), MsgWarning);
        if (self) finish(code);
        return;
    }
    // Set only once the ECU has accepted the new rate; after a failed switch there is nothing to
    // revert.
    rateSwitched = true;
    postMessage(vorn::tr("Transfer rate switched to %1.").arg(int64_t(newRate)), MsgInformation);
    if (self) startDownload();
}

void EcuDownloadLog::startDownload() {
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onDownloaded(code); }, this);
    if (prepareFile) {
        // The callback may refer to its owner, so it must not be called once the owner has gone.
        if (hasPrepareFileOwner && !prepareFileOwner) {
            revertWithoutWaiting();
            finish(ecu_error::kAborted);
            return;
        }
        vorn::GuardedPtr<EcuTransaction> self(this);
        prepareFile(logPath);
        if (!self) return;
    }
    // Must follow prepareFile, which takes logPath by reference and may change the path or the
    // file itself. An earlier stamp could make hasPartialFile report a download that wrote
    // nothing.
    fileStamp = fileWriteStamp(logPath);
    downloading = true;
    restartTimer();
    IEcuComms* c = comms();
    // With an askErase callback the resume flag is ignored and the log is read from the start.
    const uint64_t id = c ? c->downloadInternalLog(logPath, askErase ? false : resume) : 0;
    if (!attach(id)) {
        revertWithoutWaiting();
        finish(kRequestNotCreated);
    }
}

void EcuDownloadLog::onDownloaded(EcuError code) {
    // Read first, so that time spent in message handlers is not counted as download time.
    const double seconds = elapsedSeconds();
    pendingRequest = 0;
    if (code != 0) {
        revertWithoutWaiting();
        finish(code);
        return;
    }
    vorn::GuardedPtr<EcuTransaction> self(this);
    const vorn::String duration = durationText.empty() ? vorn::String("%1").arg(seconds, 'g') : durationText;
    postMessage(vorn::tr("Read log in %1 seconds.").arg(duration), MsgInformation);
    if (!self) return;
    if (rateSwitched)
        revertAndWait();
    else
        afterDownload(0);
}

// Used after a good download, where an erase may follow and should run at the old rate. The code
// of this request goes on to afterDownload: a failure skips the erase question and becomes the
// result.
void EcuDownloadLog::revertAndWait() {
    resetRequestSignals();
    requestSignals.finished->connect(
        [this](EcuError code, int) {
            pendingRequest = 0;
            // The rate is back: the later steps have nothing more to revert.
            rateSwitched = false;
            vorn::GuardedPtr<EcuTransaction> self(this);
            postMessage(vorn::tr("Reverted transfer rate."), MsgInformation);
            if (self) afterDownload(code);
        },
        this);
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Reverting transfer rate to %1...").arg(int64_t(savedRate)), MsgInformation);
    if (self && !attach(requestRate(savedRate))) finish(kRequestNotCreated);
}

// For paths that are about to finish: the request is not attached, so its outcome is not reported
// here. Does nothing when the rate was not switched.
void EcuDownloadLog::revertWithoutWaiting() {
    if (!rateSwitched) return;
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Reverting transfer rate to %1...").arg(int64_t(savedRate)), MsgInformation);
    if (self) requestRate(savedRate);
}

// An answer of 2 ends as aborted by the user, 1 erases the log, and other answers keep it and
// finish normally.
void EcuDownloadLog::afterDownload(EcuError code) {
    if (code == 0 && askErase) {
        vorn::GuardedPtr<EcuTransaction> self(this);
        const int answer = askErase();
        if (!self) return;
        if (answer == 2) {
            revertWithoutWaiting();
            finish(ecu_error::kAbortedByUser);
            return;
        }
        if (answer == 1) {
            erase();
            return;
        }
    }
    // While askErase was waiting the transaction may already have ended, for instance by an abort.
    // Only a result still at its initial value is finished here.
    if (result == ecu_error::kNoCommandExecuted) {
        revertWithoutWaiting();
        finish(code);
    }
}

// Reached only after the rate is back or was not switched, so the erase outcome alone decides the
// result.
void EcuDownloadLog::erase() {
    resetRequestSignals();
    requestSignals.finished->connect(
        [this](EcuError code, int) {
            pendingRequest = 0;
            revertWithoutWaiting();
            finish(code);
        },
        this);
    IEcuComms* c = comms();
    if (!attach(c ? c->eraseLog() : 0)) {
        revertWithoutWaiting();
        finish(kRequestNotCreated);
    }
}

}  // namespace vorncom
