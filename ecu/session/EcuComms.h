#pragma once
// What the ECU session asks of its comms. The comms facade
// (vorncom::CommsApi in ecu/comms, a layer above this one) implements it;
// the session (vorncom::Ecu) holds one for its whole life and reaches the
// ECU only through it, so the session layer never names the engine. The
// list of requests is declared here once: the engine implements it, and
// the facade passes it on to its engine.

#include "ecu/definition/Vyn.h"
#include "ecu/session/base/EcuError.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorncom {

class ICalibration;
class IEcuMediator;
struct EcuCommsSignals;

// The port a session is opened on. The kind is the port type code of the
// port settings (0 serial, 3 simulator, 4 FTDI, 7 Ethernet); -1 without a
// description.
struct EcuPortDescription {
    int kind = -1;
    vorn::String name;
    uint32_t serialNumber = 0;
};

// A request's id; 0: no request was made.
using EcuRequestId = uint64_t;

// The requests the session and its transactions make of the ECU, each
// declared here once. The comms engine carries them out and overrides every
// one; whatever else offers them (the comms facade) names the object that
// carries them out with requestTarget(), and each request is passed on to
// it. Without a target a request throws vorn::InternalException "Comms
// protocol layer not created"; the ones marked quiet do nothing and answer
// 0 or false instead.
class EcuRequests {
public:
    virtual ~EcuRequests() = default;

    // ---- requests in general ----
    virtual EcuCommsSignals* attachSignals(EcuRequestId id, const EcuCommsSignals& signals);
    virtual EcuRequestId queueMessage(const CommsMessage& message, int32_t maxRetries, int32_t chunkLimit);
    // Quiet.
    virtual void cancelRequest(EcuRequestId id);

    // ---- identification, security and block transfers ----
    // 0 when no request was made (a passive engine, no definition for the
    // password writes, clearPassword on a secured ECU,
    // destroySecureCalibration on an unsecured one).
    virtual EcuRequestId identify();
    virtual EcuRequestId readSecurityStatus();
    // The password as the user typed it, in narrow text.
    virtual EcuRequestId sendPassword(const std::string& password);
    virtual EcuRequestId clearPassword();
    virtual EcuRequestId destroySecureCalibration();
    // The second argument is ignored.
    virtual EcuRequestId programFirmwareFin(const vorn::String& path, bool unused);
    virtual EcuRequestId programFirmwareBin(const vorn::String& path);
    // option: the option bit of the transfer (resume).
    virtual EcuRequestId downloadInternalLog(const vorn::String& path, bool option);
    virtual EcuRequestId eraseLog();
    virtual EcuRequestId downloadBootloaderFin(const vorn::String& path);
    virtual EcuRequestId downloadApplicationFin(const vorn::String& path);
    virtual EcuRequestId downloadCoProcessorBootloader(const vorn::String& path);
    virtual EcuRequestId downloadCoProcessorApplication(const vorn::String& path);
    virtual EcuRequestId uploadEngineHistoryLog(const vorn::String& path);
    virtual EcuRequestId downloadEngineHistoryLog(const vorn::String& path);
    virtual EcuRequestId writeEcuFile(int fileType, const vorn::String& path);
    virtual EcuRequestId readEcuFile(int fileType, const vorn::String& path);
    virtual EcuRequestId readEcuFileRange(int fileType, const vorn::String& path, uint64_t offset, uint64_t length);
    // Erases the ECU file of the type.
    virtual EcuRequestId controlCommand(int fileType);

    // ---- whole calibrations ----
    // Transfers of every active region of the calibration's definition:
    // read into the calibration, write it (kind write-after-clear with
    // afterClear), clear the ECU with it, and the read of the memory that
    // stays readable while the ECU is secured. 0 when no request was made
    // (a passive engine, no calibration).
    virtual EcuRequestId readCalibration(ICalibration* calibration);
    virtual EcuRequestId writeCalibration(ICalibration* calibration, bool afterClear);
    virtual EcuRequestId clearCalibration(ICalibration* calibration);
    virtual EcuRequestId downloadUnsecureData(ICalibration* calibration);

    // ---- the link and the ECU's storage ----
    virtual void changeBaudRate(unsigned rate);
    // Commits the ECU's non-volatile storage.
    virtual EcuRequestId programEe();
    // Moves the link to a new transfer rate.
    virtual EcuRequestId setTransferRate(unsigned rate);
    // Moves a blob between the buffer and the ECU.
    virtual EcuRequestId writeBlob(const Vyn::Blob& blob, std::shared_ptr<std::vector<uint8_t>> data);
    virtual EcuRequestId readBlob(const Vyn::Blob& blob, std::shared_ptr<std::vector<uint8_t>> data);
    // Quiet: the transfer rates, the operations per second, the batching of
    // operations and whether the engine only listens.
    virtual unsigned definitionTransferRate();
    virtual unsigned transferRate();
    virtual double operationsPerSecond();
    virtual void setBatching(bool on);
    virtual bool isPassive();

    // ---- the write cache ----
    // Quiet. Calibration edits made while connected: writeCached hands the
    // bytes of a range to the cache (nothing for size 0); flushWriteCache
    // ends a group, so that later writes go out after it; isWritePending
    // tells whether bytes of the range still wait to be confirmed (false
    // without a cache), isWriteCacheEmpty whether nothing does (true
    // without one); setWriteCaching turns merging on or off.
    virtual void writeCached(const EcuDataRef& ref, const uint8_t* bytes);
    virtual void flushWriteCache();
    virtual bool isWritePending(const EcuDataRef& ref);
    virtual bool isWriteCacheEmpty();
    virtual void setWriteCaching(bool on);

protected:
    // Where the requests are passed on to; null: nowhere.
    virtual EcuRequests* requestTarget() const { return nullptr; }

private:
    EcuRequests& checkedTarget() const;
};

// What the ECU session asks of its comms: the requests, and the connection
// they go over.
class IEcuComms : public EcuRequests {
public:
    // Makes the comms engine for the port and connects it: 0, or the
    // failure code (the engine is deleted again); 2 ("Invalid port") when
    // no port can be made for its kind.
    virtual EcuError open(void* transaction, IEcuMediator* mediator, const EcuPortDescription& port) = 0;
    // Without waiting the engine ends on its own; with waiting it has ended
    // (and reported "Disconnected") on return. Nothing without an engine.
    virtual void disconnect(bool wait) = 0;
    // The engine's status word (0x01 connected, 0x02 definition bound,
    // 0x04 secured, 0x08 errors, 0x10 unstable); 0 without an engine.
    virtual uint32_t statusWord() const = 0;
    // The identity the last identification built; empty before it and
    // without an engine.
    virtual const EcuIdentity& identity() const = 0;
    // Makes a new engine on the port and queues the programming of the
    // firmware file as programFirmwareFin does: its request id. Throws
    // vorn::Exception "Could not create comms protocol layer" when no
    // engine can be made for the port.
    virtual EcuRequestId connectForRecovery(IEcuMediator* mediator, const EcuPortDescription& port,
                                            const vorn::String& path, bool flag) = 0;
};

}  // namespace vorncom
