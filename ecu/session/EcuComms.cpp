#include "ecu/session/EcuComms.h"

#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

namespace vorncom {

EcuRequests& EcuRequests::checkedTarget() const {
    EcuRequests* target = requestTarget();
    if (!target) throw vorn::InternalException(vorn::tr("Comms protocol layer not created"));
    return *target;
}

EcuCommsSignals* EcuRequests::attachSignals(EcuRequestId id, const EcuCommsSignals& signals) {
    return checkedTarget().attachSignals(id, signals);
}
EcuRequestId EcuRequests::queueMessage(const CommsMessage& message, int32_t maxRetries, int32_t chunkLimit) {
    return checkedTarget().queueMessage(message, maxRetries, chunkLimit);
}
void EcuRequests::cancelRequest(EcuRequestId id) {
    if (EcuRequests* target = requestTarget()) target->cancelRequest(id);
}

EcuRequestId EcuRequests::identify() { return checkedTarget().identify(); }
EcuRequestId EcuRequests::readSecurityStatus() { return checkedTarget().readSecurityStatus(); }
EcuRequestId EcuRequests::sendPassword(const std::string& password) { return checkedTarget().sendPassword(password); }
EcuRequestId EcuRequests::clearPassword() { return checkedTarget().clearPassword(); }
EcuRequestId EcuRequests::destroySecureCalibration() { return checkedTarget().destroySecureCalibration(); }
EcuRequestId EcuRequests::programFirmwareFin(const vorn::String& path, bool unused) {
    return checkedTarget().programFirmwareFin(path, unused);
}
EcuRequestId EcuRequests::programFirmwareBin(const vorn::String& path) {
    return checkedTarget().programFirmwareBin(path);
}
EcuRequestId EcuRequests::downloadInternalLog(const vorn::String& path, bool option) {
    return checkedTarget().downloadInternalLog(path, option);
}
EcuRequestId EcuRequests::eraseLog() { return checkedTarget().eraseLog(); }
EcuRequestId EcuRequests::downloadBootloaderFin(const vorn::String& path) {
    return checkedTarget().downloadBootloaderFin(path);
}
EcuRequestId EcuRequests::downloadApplicationFin(const vorn::String& path) {
    return checkedTarget().downloadApplicationFin(path);
}
EcuRequestId EcuRequests::downloadCoProcessorBootloader(const vorn::String& path) {
    return checkedTarget().downloadCoProcessorBootloader(path);
}
EcuRequestId EcuRequests::downloadCoProcessorApplication(const vorn::String& path) {
    return checkedTarget().downloadCoProcessorApplication(path);
}
EcuRequestId EcuRequests::uploadEngineHistoryLog(const vorn::String& path) {
    return checkedTarget().uploadEngineHistoryLog(path);
}
EcuRequestId EcuRequests::downloadEngineHistoryLog(const vorn::String& path) {
    return checkedTarget().downloadEngineHistoryLog(path);
}
EcuRequestId EcuRequests::writeEcuFile(int fileType, const vorn::String& path) {
    return checkedTarget().writeEcuFile(fileType, path);
}
EcuRequestId EcuRequests::readEcuFile(int fileType, const vorn::String& path) {
    return checkedTarget().readEcuFile(fileType, path);
}
EcuRequestId EcuRequests::readEcuFileRange(int fileType, const vorn::String& path, uint64_t offset,
                                           uint64_t length) {
    return checkedTarget().readEcuFileRange(fileType, path, offset, length);
}
EcuRequestId EcuRequests::controlCommand(int fileType) { return checkedTarget().controlCommand(fileType); }

EcuRequestId EcuRequests::readCalibration(ICalibration* calibration) {
    return checkedTarget().readCalibration(calibration);
}
EcuRequestId EcuRequests::writeCalibration(ICalibration* calibration, bool afterClear) {
    return checkedTarget().writeCalibration(calibration, afterClear);
}
EcuRequestId EcuRequests::clearCalibration(ICalibration* calibration) {
    return checkedTarget().clearCalibration(calibration);
}
EcuRequestId EcuRequests::downloadUnsecureData(ICalibration* calibration) {
    return checkedTarget().downloadUnsecureData(calibration);
}

void EcuRequests::changeBaudRate(unsigned rate) { checkedTarget().changeBaudRate(rate); }
EcuRequestId EcuRequests::programEe() { return checkedTarget().programEe(); }
EcuRequestId EcuRequests::setTransferRate(unsigned rate) { return checkedTarget().setTransferRate(rate); }
EcuRequestId EcuRequests::writeBlob(const Vyn::Blob& blob, std::shared_ptr<std::vector<uint8_t>> data) {
    return checkedTarget().writeBlob(blob, std::move(data));
}
EcuRequestId EcuRequests::readBlob(const Vyn::Blob& blob, std::shared_ptr<std::vector<uint8_t>> data) {
    return checkedTarget().readBlob(blob, std::move(data));
}

unsigned EcuRequests::definitionTransferRate() {
    EcuRequests* target = requestTarget();
    return target ? target->definitionTransferRate() : 0;
}
unsigned EcuRequests::transferRate() {
    EcuRequests* target = requestTarget();
    return target ? target->transferRate() : 0;
}
double EcuRequests::operationsPerSecond() {
    EcuRequests* target = requestTarget();
    return target ? target->operationsPerSecond() : 0;
}
void EcuRequests::setBatching(bool on) {
    if (EcuRequests* target = requestTarget()) target->setBatching(on);
}
bool EcuRequests::isPassive() {
    EcuRequests* target = requestTarget();
    return target ? target->isPassive() : false;
}

void EcuRequests::writeCached(const EcuDataRef& ref, const uint8_t* bytes) {
    if (EcuRequests* target = requestTarget()) target->writeCached(ref, bytes);
}
void EcuRequests::flushWriteCache() {
    if (EcuRequests* target = requestTarget()) target->flushWriteCache();
}
bool EcuRequests::isWritePending(const EcuDataRef& ref) {
    EcuRequests* target = requestTarget();
    return target ? target->isWritePending(ref) : false;
}
bool EcuRequests::isWriteCacheEmpty() {
    EcuRequests* target = requestTarget();
    return target ? target->isWriteCacheEmpty() : true;
}
void EcuRequests::setWriteCaching(bool on) {
    if (EcuRequests* target = requestTarget()) target->setWriteCaching(on);
}

}  // namespace vorncom
