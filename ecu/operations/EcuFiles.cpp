#include "ecu/operations/EcuFiles.h"

#include "ecu/definition/Vyn.h"
#include "ecu/operations/EcuChecks.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Translator.h"

namespace vorncom {

EcuFileTransaction::EcuFileTransaction(const vorn::String& title, int fileType, const vorn::String& doneText)
    : EcuTransaction(title), fileType(fileType), m_doneText(doneText) {}

bool EcuFileTransaction::onStart() {
    if (needsSynchronise())
        return runSubTransaction(vorn::RefCountedGuardedPtr<EcuTransaction>(new EcuSynchronizeCal(0)));
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onDone(code); }, this);
    restartTimer();
    if (!attach(request())) {
        finish(kRequestNotCreated);
        return false;
    }
    return true;
}

void EcuFileTransaction::onDone(EcuError code) {
    const double seconds = elapsedSeconds();
    pendingRequest = 0;
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (code == 0) postMessage(vorn::String(m_doneText).arg(seconds, 'g'), MsgInformation);
    if (self) finish(code);
}

EcuReadEcuFile::EcuReadEcuFile(int fileType, const vorn::String& path)
    : EcuFileTransaction(vorn::tr("Read ECU File"), fileType, vorn::tr("Read file in %1 seconds.")), path(path) {}

uint64_t EcuReadEcuFile::request() {
    IEcuComms* c = comms();
    return c ? c->readEcuFile(fileType, path) : 0;
}

EcuWriteEcuFile::EcuWriteEcuFile(int fileType, const vorn::String& path)
    : EcuFileTransaction(vorn::tr("Write ECU File"), fileType, vorn::tr("Wrote file in %1 seconds.")), path(path) {}

uint64_t EcuWriteEcuFile::request() {
    IEcuComms* c = comms();
    return c ? c->writeEcuFile(fileType, path) : 0;
}

EcuEraseEcuFile::EcuEraseEcuFile(int fileType)
    : EcuFileTransaction(vorn::tr("Erase ECU File"), fileType, vorn::tr("Erased file in %1 seconds.")) {}

uint64_t EcuEraseEcuFile::request() {
    Ecu* session = ecu.get();
    return session ? session->eraseEcuFile(fileType) : 0;
}

EcuProgramGpsBeaconStartLine::EcuProgramGpsBeaconStartLine(const GpsBeaconStartLine& line)
    : EcuTransaction(vorn::tr("Program GPS beacon start line")), startLine(line) {}

bool EcuProgramGpsBeaconStartLine::onStart() {
    if (needsSynchronise())
        return runSubTransaction(vorn::RefCountedGuardedPtr<EcuTransaction>(new EcuSynchronizeCal(0)));
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onDone(code); }, this);
    CommsMessage message;
    message.dataRef = EcuDataRef{kNoEcuAddress, 1, 0};
    message.type = kMessageType;
    message.flags &= uint8_t(~CommsMessage::kBatchable);
    message.payload = std::make_unique<GpsBeaconPayload>(startLine);
    restartTimer();
    IEcuComms* c = comms();
    // Without a request the mediator reports the refused start.
    return attach(c ? c->queueMessage(message, 0, -1) : 0);
}

void EcuProgramGpsBeaconStartLine::onDone(EcuError code) {
    const double seconds = elapsedSeconds();
    pendingRequest = 0;
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (code == 0) postMessage(vorn::tr("Programmed GPS beacon in %1 seconds.").arg(seconds, 'g'), MsgInformation);
    if (self) finish(code);
}

}  // namespace vorncom
