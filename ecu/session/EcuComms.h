#pragma once
// What the ECU session asks of its comms. The comms facade
// (vorncom::CommsApi in ecu/comms, a layer above this one) implements it;
// the session (vorncom::Ecu) holds one for its whole life and reaches the
// ECU only through it, so the session layer never names the engine.

#include "ecu/session/base/EcuError.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>
#include <string>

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

class IEcuComms {
public:
    virtual ~IEcuComms() = default;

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
    // Throw vorn::InternalException "Comms protocol layer not created"
    // without an engine.
    virtual EcuCommsSignals* attachSignals(uint64_t id, const EcuCommsSignals& signals) = 0;
    virtual uint64_t queueMessage(const CommsMessage& message, int32_t maxRetries, int32_t chunkLimit) = 0;
    // Nothing without an engine.
    virtual void cancelRequest(uint64_t id) = 0;

    // ---- identification, security and block transfers ----
    // The identity the last identification built; empty before it and
    // without an engine.
    virtual const EcuIdentity& identity() const = 0;
    // Request ids, 0 when no request was made (a passive engine, no
    // definition for the password writes, clearPassword on a secured ECU,
    // destroySecureCalibration on an unsecured one). They throw
    // vorn::InternalException "Comms protocol layer not created" without
    // an engine.
    virtual uint64_t identify() = 0;
    virtual uint64_t readSecurityStatus() = 0;
    // The password as the user typed it, in narrow text.
    virtual uint64_t sendPassword(const std::string& password) = 0;
    virtual uint64_t clearPassword() = 0;
    virtual uint64_t destroySecureCalibration() = 0;
    // The second argument is ignored.
    virtual uint64_t programFirmwareFin(const vorn::String& path, bool unused) = 0;
    virtual uint64_t programFirmwareBin(const vorn::String& path) = 0;
    // option: the option bit of the transfer (resume).
    virtual uint64_t downloadInternalLog(const vorn::String& path, bool option) = 0;
    virtual uint64_t eraseLog() = 0;
    virtual uint64_t downloadBootloaderFin(const vorn::String& path) = 0;
    virtual uint64_t downloadApplicationFin(const vorn::String& path) = 0;
    virtual uint64_t downloadCoProcessorBootloader(const vorn::String& path) = 0;
    virtual uint64_t downloadCoProcessorApplication(const vorn::String& path) = 0;
    virtual uint64_t uploadEngineHistoryLog(const vorn::String& path) = 0;
    virtual uint64_t downloadEngineHistoryLog(const vorn::String& path) = 0;
    virtual uint64_t writeEcuFile(int fileType, const vorn::String& path) = 0;
    virtual uint64_t readEcuFile(int fileType, const vorn::String& path) = 0;
    virtual uint64_t readEcuFileRange(int fileType, const vorn::String& path, uint64_t offset, uint64_t length) = 0;
    // Erases the ECU file of the type.
    virtual uint64_t controlCommand(int fileType) = 0;

    // ---- whole calibrations ----
    // Transfers of every active region of the calibration's definition:
    // read into the calibration, write it (kind write-after-clear with
    // afterClear), clear the ECU with it, and the read of the memory that
    // stays readable while the ECU is secured. Request ids, 0 when no
    // request was made (a passive engine, no calibration); they throw
    // vorn::InternalException "Comms protocol layer not created" without an
    // engine.
    virtual uint64_t readCalibration(ICalibration* calibration) = 0;
    virtual uint64_t writeCalibration(ICalibration* calibration, bool afterClear) = 0;
    virtual uint64_t clearCalibration(ICalibration* calibration) = 0;
    virtual uint64_t downloadUnsecureData(ICalibration* calibration) = 0;
    // Makes a new engine on the port and queues the programming of the
    // firmware file as programFirmwareFin does: its request id. Throws
    // vorn::Exception "Could not create comms protocol layer" when no
    // engine can be made for the port.
    virtual uint64_t connectForRecovery(IEcuMediator* mediator, const EcuPortDescription& port,
                                        const vorn::String& path, bool flag) = 0;
};

}  // namespace vorncom
