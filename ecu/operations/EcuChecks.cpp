#include "ecu/operations/EcuChecks.h"

#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/operations/EcuConnect.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Translator.h"

#include <cmath>

namespace vorncom {

namespace {

std::vector<uint8_t> replyBytes(const EcuOperation& op) {
    return std::vector<uint8_t>(op.reply.data(), op.reply.data() + op.reply.size());
}

// The checksum of a region as the bytes read from its location give it.
Var checksumOf(const Region& region, const std::vector<uint8_t>& bytes) {
    const DataType type = DataType(region.checksumRef().size & kTypeSizeMask);
    return Var::fromPayload(type, region.codec().decode(bytesToNumber(bytes, false)));
}

// A double or float truncated toward zero, anything else its low 32 bits.
int32_t toInt32(const Var& v) {
    if (v.isFloating()) return int32_t(std::trunc(v.toDouble()));
    return int32_t(uint32_t(v.payload()));
}
}  // namespace

// ---- checksums ----

EcuReadChecksums::EcuReadChecksums() : EcuTransaction(vorn::tr("Read Checksums")) {}

bool EcuReadChecksums::onStart() {
    if (!isEcuReady()) return runSubTransaction(new EcuConnect(0));
    readNext();
    return true;
}

void EcuReadChecksums::readNext() {
    Vyn* def = definition();
    const int count = def ? def->regions().count() : 0;
    if (values.empty()) {
        values.reserve(std::size_t(count));
        if (count > 0) postMessage(vorn::tr("Reading checksums..."), MsgInformation);
    }
    resetRequestSignals();
    requestSignals.operation->connect([this](const EcuOperation& op, int i) { onChecksum(op, i); }, this);
    requestSignals.finished->connect([this](EcuError code, int) { failIfError(code); }, this);
    for (int i = int(values.size()); i < count; ++i) {
        const Region* region = def->region(i);
        if (region && region->hasChecksum()) {
            if (!queueRead(region->checksumRef(), i)) finish(kRequestNotCreated);
            return;
        }
        values.emplace_back(Var::fromPayload(kTypeUInt8, 0));
    }
    postMessage(vorn::tr("Read checksums."), MsgInformation);
    finish(0);
}

void EcuReadChecksums::onChecksum(const EcuOperation& op, int index) {
    pendingRequest = 0;
    if (op.error != 0) {
        finish(op.error);
        return;
    }
    Var value = Var::fromPayload(kTypeUInt8, 0);
    Ecu* session = ecu.get();
    Vyn* def = definition();
    if (session && session->calibration() && def && def->region(index)) {
        session->storeEcuData(op.message.dataRef, replyBytes(op).data(), 31, 1);
        value = def->region(index)->readValue(session->calibration().get());
    }
    values.push_back(value);
    readNext();
}

// ---- arrays ----

EcuReadArray::EcuReadArray(const vorn::String& title, const EcuDataRef& element0, int count)
    : EcuTransaction(title), address(element0.address), elementSize(int32_t(element0.size)), count(count) {}

bool EcuReadArray::onStart() {
    if (!isEcuReady()) return runSubTransaction(new EcuConnect(0));
    readNext();
    return true;
}

void EcuReadArray::readNext() {
    if (data.empty()) data.reserve(std::size_t(elementSize) * std::size_t(std::max(count, 0)));
    if (index >= count) {
        finish(0);
        return;
    }
    resetRequestSignals();
    requestSignals.operation->connect([this](const EcuOperation& op, int) { onElement(op); }, this);
    requestSignals.finished->connect([this](EcuError code, int) { failIfError(code); }, this);
    const EcuDataRef ref{address + uint32_t(index) * uint32_t(elementSize), uint32_t(elementSize), 0};
    if (!queueRead(ref, index)) finish(kRequestNotCreated);
}

void EcuReadArray::onElement(const EcuOperation& op) {
    pendingRequest = 0;
    if (op.error != 0) {
        finish(op.error);
        return;
    }
    const std::vector<uint8_t> bytes = replyBytes(op);
    data.insert(data.end(), bytes.begin(), bytes.end());
    Ecu* session = ecu.get();
    if (session && session->calibration()) session->storeEcuData(op.message.dataRef, bytes.data(), 31, 0);
    ++index;
    readNext();
}

EcuClearArray::EcuClearArray(const vorn::String& title, const EcuDataRef& element0, int count)
    : EcuTransaction(title), address(element0.address), elementSize(int32_t(element0.size)), count(count) {}

bool EcuClearArray::onStart() {
    if (!isEcuReady()) return runSubTransaction(new EcuConnect(0));
    clearNext();
    return true;
}

void EcuClearArray::clearNext() {
    if (index >= count) {
        finish(0);
        return;
    }
    resetRequestSignals();
    requestSignals.operation->connect([this](const EcuOperation& op, int) { onCleared(op); }, this);
    requestSignals.finished->connect([this](EcuError code, int) { failIfError(code); }, this);
    const EcuDataRef ref{address + uint32_t(index) * uint32_t(elementSize), uint32_t(elementSize), 0};
    if (!queueWrite(ref, std::vector<uint8_t>(std::size_t(elementSize), 0), index)) finish(kRequestNotCreated);
}

void EcuClearArray::onCleared(const EcuOperation& op) {
    pendingRequest = 0;
    if (op.error != 0) {
        finish(op.error);
        return;
    }
    ++index;
    clearNext();
}

// ---- synchronisation ----

EcuSynchronizeCal::EcuSynchronizeCal(int mode)
    : EcuDownloadCal(vorn::tr("Synchronize Calibration"), 0, true), mode(mode) {}

bool EcuSynchronizeCal::onStart() {
    if (!isEcuReady()) {
        if (Ecu* session = ecu.get()) session->continueSecured = false;
        return runSubTransaction(new EcuConnect(mode));
    }
    begin();
    return true;
}

void EcuSynchronizeCal::begin() {
    Vyn* def = definition();
    if (!ecu.get() || !def) {
        finish(kDefinitionError);
        return;
    }
    const int count = def->regions().count();
    if (regionChecksums.empty()) {
        regionChecksums.reserve(std::size_t(count));
        if (count > 0) postMessage(vorn::tr("Reading checksums..."), MsgInformation);
    }
    resetRequestSignals();
    requestSignals.operation->connect([this](const EcuOperation& op, int i) { onRegionChecksum(op, i); }, this);
    requestSignals.finished->connect([this](EcuError code, int) { onChecksumReadDone(code); }, this);
    for (int i = int(regionChecksums.size()); i < count; ++i) {
        const Region* region = def->region(i);
        if (region && region->hasChecksum()) {
            if (!queueRead(region->checksumRef(), i)) readWholeCalibration();
            return;
        }
        regionChecksums.push_back(0);
    }
    readData();
}

void EcuSynchronizeCal::onRegionChecksum(const EcuOperation& op, int index) {
    pendingRequest = 0;
    if (op.error != 0) {
        finish(op.error);
        return;
    }
    Vyn* def = definition();
    const Region* region = def ? def->region(index) : nullptr;
    regionChecksums.push_back(region ? toInt32(checksumOf(*region, replyBytes(op))) : 0);
    begin();
}

void EcuSynchronizeCal::onChecksumReadDone(EcuError code) {
    pendingRequest = 0;
    if (code == 0) return;
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Reading checksums failed."), MsgError);
    if (self) readWholeCalibration();
}

void EcuSynchronizeCal::readData() {
    Ecu* session = ecu.get();
    if ((session && session->continueSecured) || mode == 4)
        readUnsecureData();
    else
        readWholeCalibration();
}

void EcuSynchronizeCal::readWholeCalibration() {
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Reading Calibration..."), MsgInformation);
    if (self) prepareTransfer();
}

void EcuSynchronizeCal::readUnsecureData() {
    resetRequestSignals();
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Reading Unsecure Data"), MsgInformation);
    if (!self) return;
    requestSignals.finished->connect([this](EcuError code, int) { onUnsecureRead(code); }, this);
    Ecu* session = ecu.get();
    if (!session || !attach(session->readUnsecureData())) finish(ecu_error::kAborted);
}

void EcuSynchronizeCal::onUnsecureRead(EcuError code) {
    pendingRequest = 0;
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (code != 0)
        postMessage(vorn::tr("Failed to read unsecure data"), MsgError);
    else
        postMessage(vorn::tr("Read unsecure data"), MsgInformation);
    if (self) finish(code);
}

void EcuSynchronizeCal::onReadDone(EcuError code) {
    vorn::GuardedPtr<EcuTransaction> self(this);
    vorn::GuardedPtr<IEcuTxnMediator> m = mediator;
    EcuDownloadCal::onReadDone(code);
    if (IEcuTxnMediator* live = m.get()) live->onCalibrationSynchronised(code);
}

// ---- not running ----

EcuCheckNotRunning::EcuCheckNotRunning() : EcuTransaction(vorn::tr("Check Not Running Flag")) {}

bool EcuCheckNotRunning::onStart() {
    if (!isEcuReady()) return runSubTransaction(new EcuConnect(0));
    checkFlag();
    return true;
}

void EcuCheckNotRunning::checkFlag() {
    resetRequestSignals();
    Vyn* def = definition();
    if (!def) {
        finish(kDefinitionError);
        return;
    }
    const EcuRegister* stat1 = def->ecuRegister(2);
    if (!stat1 || stat1->baseDataRef().address == kNoEcuAddress) {
        finish(0);
        return;
    }
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Checking not running flag..."), MsgInformation);
    if (!self) return;
    requestSignals.operation->connect([this](const EcuOperation& op, int) { onStatus(op); }, this);
    requestSignals.finished->connect([this](EcuError code, int) { failIfError(code); }, this);
    Ecu* session = ecu.get();
    if (!session || !attach(session->readStat1())) {
        postMessage(vorn::tr("Cannot create STAT1 request."), MsgError);
        if (self) finish(kRequestNotCreated);
    }
}

void EcuCheckNotRunning::onStatus(const EcuOperation& op) {
    pendingRequest = 0;
    if (op.error != 0) return;  // the finished report ends it
    Vyn* def = definition();
    const EcuRegister* stat1 = def ? def->ecuRegister(2) : nullptr;
    const uint64_t value = stat1 ? stat1->codec().decode(bytesToNumber(replyBytes(op), false))
                                 : bytesToNumber(replyBytes(op), true);
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (value & kRunningBit) {
        postMessage(vorn::tr("System is running."), MsgError);
        if (!self) return;
        IEcuTxnMediator* m = mediator.get();
        if (!automation && m && m->requestEngineStop()) {
            // The read's own finished report must not end the new check.
            if (self) checkFlag();
            return;
        }
        if (self) finish(kNotRunningFlagSet);
        return;
    }
    postMessage(vorn::tr("System is not running."), MsgInformation);
    if (self) finish(0);
}

}  // namespace vorncom
