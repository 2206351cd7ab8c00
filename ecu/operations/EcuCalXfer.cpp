/*
 * Moves calibrations between a session and its ECU: read, write, verify and clear are transactions
 * on one shared base. The base start connects if needed, runs the not-running check when the ECU
 * uses block transfer, restarts the timer and calls beginTransfer. That issues a session request
 * whose finished signal leads to a completion handler, which reports the time taken and ends the
 * transaction. Write and clear may pass through an EE commit first. Posting a message or calling
 * the mediator can destroy the transaction, so the handlers watch themselves through a guarded
 * pointer.
 */
#include "ecu/operations/EcuCalXfer.h"

#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Vyn.h"
#include "ecu/operations/EcuChecks.h"
#include "ecu/operations/EcuConnect.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

namespace vorncom {

// Looks at the first byte of up to six security characters in the session's calibration, not in
// the ECU. A byte other than 0 and 0xFF means that a password is set, so 0, 0xFF, 0x41 gives true
// at the third. Characters without an address and bytes that cannot be read are passed over;
// without a definition or calibration the answer is false.
bool sessionHasPassword(Ecu& session) {
    Vyn* def = session.vyn();
    ICalibration* cal = session.calibration().get();
    if (!def || !cal || !def->isSecurable()) return false;
    for (int i = 0; i < 6; ++i) {
        const SecurityChar* c = def->securityChar(i);
        if (!c || c->baseDataRef().address == kNoEcuAddress) continue;
        uint8_t b = 0;
        if (cal->peek(EcuDataRef{c->baseDataRef().address, 1, c->baseDataRef().extension}, &b, nullptr) && b != 0 &&
            b != 0xFF)
            return true;
    }
    return false;
}

namespace {

// A blank calibration of the session's definition, checksums up to date,
// written over every region; with the definition's defaults when asked.
uint64_t writeBlank(Ecu& session, bool withDefaults) {
    auto blank = Calibration::create(session.vyn());
    if (withDefaults) applyDefinitionDefaults(blank.get(), 4);
    // Must follow the defaults, since they change bytes after which the checksums would no longer
    // be up to date.
    blank->updateChecksums();
    return session.writeCalibration(blank.get(), true);
}
}  // namespace

// ---- shared ----

bool EcuCalXfer::onStart() {
    if (!isEcuReady()) return runSubTransaction(new EcuConnect(0));
    return prepareTransfer();
}

bool EcuCalXfer::prepareTransfer() {
    IEcuComms* c = comms();
    const bool blockTransfer = c && c->identity().hasCalBlockTransfer();
    // The timer starts here, after connecting and checking, so the reported seconds cover the
    // transfer alone.
    if (blockTransferChecked || !blockTransfer) {
        restartTimer();
        return beginTransfer();
    }
    // Set before the check starts, so that the next pass through here goes on to the transfer
    // instead of checking again.
    blockTransferChecked = true;
    return runSubTransaction(new EcuCheckNotRunning());
}

// On null the transaction has already been finished with the fitting code, so callers just return
// false and must not finish again.
Ecu* EcuCalXfer::sessionForRead(bool readUnderWay) {
    if (readUnderWay) {
        finish(kAlreadyInProgress);
        return nullptr;
    }
    Ecu* session = ecu.get();
    if (!session || !session->vyn()) {
        finish(kRequestNotCreated);
        return nullptr;
    }
    return session;
}

bool EcuCalXfer::startRead(Ecu& session, vorn::RefCountedGuardedPtr<Calibration>& into,
                           std::function<void(EcuError)> done) {
    resetRequestSignals();
    // Connected before the request is issued, so that its completion cannot be missed.
    requestSignals.finished->connect([done = std::move(done)](EcuError code, int) { done(code); }, this);
    if (!attach(session.readCalibration(into.get()))) {
        // A calibration left here would make a later start report a read already in progress.
        into.reset();
        finish(kRequestNotCreated);
        return false;
    }
    return true;
}

bool EcuCalXfer::attachOrFinish(uint64_t id) {
    if (attach(id)) return true;
    finish(kRequestNotCreated);
    return false;
}

// Returns false when posting the message destroyed this transaction. The caller must then return
// at once without touching a member.
bool EcuCalXfer::postDuration(const vorn::String& text, double seconds) {
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::String(text).arg(seconds, 'g'), MsgInformation);
    return bool(self);
}

// ---- read ----

EcuDownloadCal::EcuDownloadCal(int options) : EcuCalXfer(vorn::tr("Read Calibration")), options(options) {}

EcuDownloadCal::EcuDownloadCal(const vorn::String& path, int options)
    : EcuCalXfer(vorn::tr("Read Calibration")), filePath(path), options(options) {}

// The unnamed bool carries no value that is used; it tells this constructor from the one that
// takes a path and options, which would otherwise have the same signature.
EcuDownloadCal::EcuDownloadCal(const vorn::String& title, int options, bool) : EcuCalXfer(title), options(options) {}

bool EcuDownloadCal::beginTransfer() {
    Ecu* session = sessionForRead(bool(readCalibration));
    if (!session) return false;
    // Besides receiving the data, this member marks a read as under way until onReadDone clears
    // it.
    readCalibration = Calibration::create(session->vyn());
    return startRead(*session, readCalibration, [this](EcuError code) { onReadDone(code); });
}

void EcuDownloadCal::onReadDone(EcuError code) {
    const double seconds = elapsedSeconds();
    pendingRequest = 0;
    // The local reference keeps the calibration alive through saving and installing, while the
    // cleared member allows another read.
    vorn::RefCountedGuardedPtr<Calibration> read = readCalibration;
    readCalibration.reset();
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (code == 0 && read) {
        if (!postDuration(vorn::tr("Read calibration in %1 seconds."), seconds)) return;
        if (!filePath.isEmpty()) {
            vorn::String why;
            // A failed save is reported as a message but does not fail the read: the calibration
            // is still installed and the transaction ends with the read's own code.
            if (read->save(filePath, &why) != 0)
                postMessage(why.isEmpty() ? vorn::tr("Failed to save the calibration.") : why, MsgError);
            if (!self) return;
        }
        if (Ecu* session = ecu.get()) {
            session->setCalibration(read.get());
            session->calibrationSynchronised = true;
        }
    }
    // A failed read installs nothing: the session keeps the calibration it
    // had, so that edits not yet saved are not thrown away with it.
    if (self) finish(code);
}

// ---- write ----

EcuUploadCal::EcuUploadCal(const vorn::String& path) : EcuCalXfer(vorn::tr("Write Calibration")), filePath(path) {}

EcuUploadCal::EcuUploadCal(const vorn::RefCountedGuardedPtr<ICalibration>& cal)
    : EcuCalXfer(vorn::tr("Write Calibration")), calibration(cal) {}

bool EcuUploadCal::beginTransfer() {
    restartTimer();
    resetRequestSignals();
    Ecu* session = ecu.get();
    if (!session) {
        finish(kRequestNotCreated);
        return false;
    }
    // A calibration given to the constructor is used as it is; the file is loaded only when there
    // is none.
    if (!calibration) {
        CalibrationMessages messages;
        calibration = Calibration::loadFile(filePath, messages);
        if (!calibration) throw vorn::Exception(vorn::tr("Failed to open file: %1").arg(filePath));
    }
    Vyn* target = session->vyn();
    // Captures by reference, so the second call further down judges the converted calibration and
    // the definition fetched again, not the ones seen here.
    auto compatible = [&] { return target && calibrationMatchesDefinition(target, calibration.get()); };
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (!compatible()) {
        // The session's calibration may become the target of the conversion below, so an
        // unsynchronised session runs EcuSynchronizeCal first.
        if (!session->calibrationSynchronised) return runSubTransaction(new EcuSynchronizeCal(0));
        Vyn* from = calibration->vyn();
        postMessage(vorn::tr("Converting calibration data from %0 to %1...")
                        .arg(definitionIdentity(from).displayNameOrUnknown())
                        .arg(definitionIdentity(target).displayNameOrUnknown()),
                    MsgInformation);
        if (!self) return false;
        if (!converted) {
            ICalibration* offered = session->calibration().get();
            // The session's calibration is taken only if it belongs to the target definition and
            // is not the source itself, which would otherwise be converted onto itself. Failing
            // that, a new calibration is created.
            if (offered && offered->vyn() == target && offered != calibration.get())
                converted = offered;
            else if (target)
                converted = Calibration::create(target);
        }
        IEcuTxnMediator* m = mediator.get();
        // Ended with its own code: the start itself went through.
        if (!m || !m->convertCalibration(calibration.get(), converted.get(), true)) {
            if (self) finish(ecu_error::kAbortedByUser);
            return true;
        }
        if (!self) return false;
        calibration = converted;
        postMessage(vorn::tr("Conversion completed."), MsgInformation);
        if (!self) return false;
        // Session and definition are plain pointers, and the conversion and messages may have run
        // other code, so both are fetched again.
        if ((session = ecu.get()) == nullptr) return false;
        target = session->vyn();
    }
    if (!compatible()) {
        postMessage(vorn::tr("Can not program calibration: could not convert calibration for this ECU."), MsgError);
        if (self) finish(kIncorrectEcuType);
        return true;
    }
    requestSignals.finished->connect([this](EcuError code, int) { onWritten(code); }, this);
    return attachOrFinish(session->writeCalibration(calibration.get(), false));
}

// Runs the steps after the write in order: secure if asked for and a password is set, then the EE
// commit, then finish. Each later step is started from the completion of the one before.
void EcuUploadCal::onWritten(EcuError code) {
    const double seconds = elapsedSeconds();
    pendingRequest = 0;
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (code == 0) {
        if (!postDuration(vorn::tr("Wrote calibration in %1 seconds."), seconds)) return;
        if (Ecu* session = ecu.get()) session->calibrationSynchronised = true;
    }
    // Kept because the transaction ends with this code, whatever the later steps return.
    writeResult = code;
    Ecu* session = ecu.get();
    if (secureAfterWrite && session && sessionHasPassword(*session)) {
        // Drops the connection to onWritten; otherwise the end of the secure request would run
        // this handler a second time.
        resetRequestSignals();
        requestSignals.finished->connect([this](EcuError c, int) { onSecured(c); }, this);
        if (attach(session->secure())) return;
        // No secure request was created, so no signal will come; the handler is called directly to
        // carry on with the commit.
        onSecured(0);
        return;
    }
    // When a commit starts, onEeCommitDone ends the transaction later. Finishing here as well
    // would end it twice.
    if (!startEeCommit() && self) finish(writeResult);
}

void EcuUploadCal::onSecured(EcuError) {
    pendingRequest = 0;
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (!startEeCommit() && self) finish(writeResult);
}

void EcuUploadCal::onEeCommitDone(EcuError) {
    finish(writeResult);
}

// ---- verify ----

EcuVerifyCal::EcuVerifyCal() : EcuCalXfer(vorn::tr("Verify Calibration")) {}

// Unlike the shared start this does not connect on its own: without a ready ECU the verify is
// refused.
bool EcuVerifyCal::onStart() {
    if (!isEcuReady()) {
        // A refused start: the mediator reports the 17 to the observer, so
        // the transaction only ends itself here; finishing as well would
        // report the end twice.
        vorn::GuardedPtr<EcuTransaction> self(this);
        postMessage(vorn::tr("Cannot verify when disconnected."), MsgError);
        if (!self) return false;
        result = ecu_error::kOperationFailed;
        emitCompleted(result);
        return false;
    }
    return prepareTransfer();
}

bool EcuVerifyCal::beginTransfer() {
    Ecu* session = sessionForRead(bool(readCalibration));
    if (!session) return false;
    // A verify only reads: the working copy's checksum words stay as the
    // ECU last reported or was sent them. Brought up to date here, they
    // would differ from an ECU that has taken an edit online but computes
    // its checksums only when it stores, and the verify would report a
    // difference that is in no object.
    // The read goes into a calibration on a copy of the definition: the
    // session's own definition and calibration stay out of it.
    m_copy = new Vyn(*session->vyn());
    setDefinitionIdentity(m_copy.get(), definitionIdentity(session->vyn()));
    readCalibration = Calibration::create(m_copy.get());
    // Ties the copy to its own calibration, so that the two refer to each other and not to the
    // session's.
    m_copy->setCalibration(readCalibration.get());
    return startRead(*session, readCalibration, [this](EcuError code) { onVerifyRead(code); });
}

void EcuVerifyCal::onVerifyRead(EcuError code) {
    const double seconds = elapsedSeconds();
    pendingRequest = 0;
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (code == 0) {
        if (!postDuration(vorn::tr("[Verify] Read calibration in %1 seconds."), seconds)) return;
    }
    // This reference keeps the data alive during the comparison, even if the transaction itself is
    // destroyed in it.
    vorn::RefCountedGuardedPtr<Calibration> read = readCalibration;
    // Stays the result when there is no mediator to compare with.
    EcuError compared = ecu_error::kOperationFailed;
    if (IEcuTxnMediator* m = mediator.get()) {
        AutomationScope scope(m, automation);
        compared = m->compareWithEcu(read.get());
    }
    if (!self) return;
    readCalibration.reset();
    finish(compared);
}

// ---- clear ----

EcuClearCal::EcuClearCal(bool defaults, int kind)
    : EcuCalXfer(vorn::tr("Clear Calibration")), writeDefinitionDefaults(defaults), resetKind(kind) {}

bool EcuClearCal::beginTransfer() {
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onCleared(code); }, this);
    Ecu* session = ecu.get();
    if (!session || !session->vyn()) {
        finish(kRequestNotCreated);
        return false;
    }
    // Clearing by writing is used when defaults are wanted or the definition asks for it. In the
    // second case alone, the calibration written is blank, without defaults.
    const bool clearByWrite = writeDefinitionDefaults || session->definitionFlagClearByWrite();
    return attachOrFinish(clearByWrite ? writeBlank(*session, writeDefinitionDefaults) : session->clearCalibration());
}

void EcuClearCal::onCleared(EcuError code) {
    const double seconds = elapsedSeconds();
    pendingRequest = 0;
    // Kept for onEeCommitDone, which receives just the code of the commit.
    clearResult = code;
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (code == 0) {
        if (!postDuration(vorn::tr("Cleared calibration in %1 seconds."), seconds)) return;
        if (Ecu* session = ecu.get()) session->calibrationSynchronised = true;
    }
    if (!startEeCommit() && self) finish(code);
}

void EcuClearCal::onEeCommitDone(EcuError code) {
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (resetKind == 9)
        if (IEcuTxnMediator* m = mediator.get()) m->requestEcuReset(9);
    // An error of the clear comes first, then that of the commit: 0 and 17 end with 17, while 5
    // and 17 end with 5. The upload differs, as it ignores the commit's code.
    if (self) finish(clearResult != 0 ? clearResult : code);
}

}  // namespace vorncom
