#pragma once
// The handle through which the ECU session reaches the ECU. While a
// connection is open it owns one comms engine and forwards the session's
// calls to it; the data listeners, the attached comms handlers and the
// fastest measurement rate outlive any one engine. The class keeps the list
// of live facades and the process-wide comms switches set from the user
// settings.

#include "ecu/comms/engine/VornComms.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/session/EcuComms.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vorncom {

class ICommsHandler {
public:
    virtual ~ICommsHandler() = default;
    virtual void tick() = 0;
    virtual void attach(AddressIntervalSet* listeners) = 0;
    virtual void listenersChanged() = 0;
    virtual bool isActive() = 0;
};

// The session (vorncom::Ecu) holds its facade as the session layer's
// IEcuComms and reaches the ECU through it.
class CommsApi : public vorn::GuardedObject, public IEcuComms {
public:
    // Makes the port factory of a port description; null: none.
    using PortFactoryMaker = std::function<std::shared_ptr<CommsFactory>(const EcuPortDescription&)>;

    CommsApi();
    CommsApi(const CommsApi&) = delete;
    CommsApi& operator=(const CommsApi&) = delete;
    ~CommsApi() override;

    // The transaction argument is reserved for the connect transaction.
    EcuError connect(void* transaction, IEcuMediator* mediator, std::shared_ptr<CommsFactory> factory);
    // IEcuComms: the factory registered for the port's kind, then connect;
    // 2 ("Invalid port") when none is registered or it makes no factory.
    EcuError open(void* transaction, IEcuMediator* mediator, const EcuPortDescription& port) override;
    // The port factories by port kind, process-wide (an empty maker
    // removes one); the port layers register theirs at start-up.
    static void setPortFactory(int kind, PortFactoryMaker maker);
    // The protocol lookup every engine made from now on takes (the
    // definition's protocol for a port type name); empty: the engine's
    // default.
    static void setProtocolLookup(std::function<ConnectionProtocol(const Vyn&, const std::string&)> lookup);
    // A new engine on the factory's port, started, with the firmware
    // programming queued: the request id.
    uint64_t connectForRecovery(IEcuMediator* mediator, std::shared_ptr<CommsFactory> factory,
                                const vorn::String& path, bool flag);
    // IEcuComms: the same on the factory registered for the port's kind.
    uint64_t connectForRecovery(IEcuMediator* mediator, const EcuPortDescription& port, const vorn::String& path,
                                bool flag) override;
    // Throws vorn::Exception "Could not create comms protocol layer" when no
    // engine can be made.
    void createEngine(IEcuMediator* mediator, std::shared_ptr<CommsFactory> factory);
    void disconnect();
    void disconnectAndWait();
    // IEcuComms: disconnectAndWait with waiting, else disconnect.
    void disconnect(bool wait) override;
    bool isConnected() const { return statusWord() & comms_status::kConnected; }
    bool isOnlineIdentified() const { return (statusWord() & 0x13) == 3; }
    bool isSecured() const { return statusWord() & comms_status::kSecured; }
    uint32_t statusWord() const override { return m_engine ? m_engine->status() : 0; }
    const EcuIdentity& identity() const override;
    void setFastestMeasurementRate(double rate);
    unsigned fastestMeasurementRate() const { return m_fastestMeasurementRate; }
    Comms* engine() const { return m_engine.get(); }

    // ---- data listeners and handlers ----
    AddressIntervalSet& listeners() { return m_listeners; }
    void updateListeners();
    void addCommsHandler(ICommsHandler* handler);
    void removeCommsHandler(ICommsHandler* handler);
    bool anyHandlerActive() const;

    // ---- checked forwarding: throws without an engine ----
    EcuCommsSignals* attachSignals(uint64_t id, const EcuCommsSignals& signals) override;
    uint64_t queueMessage(const CommsMessage& message, int32_t maxRetries, int32_t chunkLimit) override;
    void changeBaudRate(unsigned rate);
    uint64_t identify() override;
    uint64_t programEe();
    uint64_t setTransferRate(unsigned rate);
    uint64_t writeBlob(const Vyn::Blob& blob, std::shared_ptr<std::vector<uint8_t>> data);
    uint64_t readBlob(const Vyn::Blob& blob, std::shared_ptr<std::vector<uint8_t>> data);
    uint64_t readSecurityStatus() override;
    uint64_t sendPassword(const std::string& password) override;
    uint64_t clearPassword() override;
    uint64_t destroySecureCalibration() override;
    uint64_t programFirmwareFin(const vorn::String& path, bool unused) override;
    uint64_t programFirmwareBin(const vorn::String& path) override;
    uint64_t downloadInternalLog(const vorn::String& path, bool option) override;
    uint64_t eraseLog() override;
    uint64_t downloadBootloaderFin(const vorn::String& path) override;
    uint64_t downloadApplicationFin(const vorn::String& path) override;
    uint64_t downloadCoProcessorBootloader(const vorn::String& path) override;
    uint64_t downloadCoProcessorApplication(const vorn::String& path) override;
    uint64_t uploadEngineHistoryLog(const vorn::String& path) override;
    uint64_t downloadEngineHistoryLog(const vorn::String& path) override;
    uint64_t writeEcuFile(int fileType, const vorn::String& path) override;
    uint64_t readEcuFile(int fileType, const vorn::String& path) override;
    uint64_t readEcuFileRange(int fileType, const vorn::String& path, uint64_t offset, uint64_t length) override;
    uint64_t controlCommand(int fileType) override;
    uint64_t readCalibration(ICalibration* calibration) override;
    uint64_t writeCalibration(ICalibration* calibration, bool afterClear) override;
    uint64_t clearCalibration(ICalibration* calibration) override;
    uint64_t downloadUnsecureData(ICalibration* calibration) override;
    // ---- quiet forwarding: nothing without an engine ----
    uint64_t resumeOpenConnection();
    unsigned definitionTransferRate();
    unsigned transferRate();
    double operationsPerSecond();
    void cancelRequest(uint64_t id) override;
    void setBatching(bool on);
    bool isPassive();

    // ---- process-wide ----
    static void requestPump();
    static void pumpAll();
    static bool isExternalPump();
    static void setHotplug(bool on);
    static void setHighBaud(bool on);
    static void setHighBaudOnCom(bool on);
    static void setCommsThrottling(bool on);
    static bool hotplugEnabled();
    static bool commsThrottlingEnabled();
    static bool highBaudEnabled();
    static bool highBaudOnComEnabled();
    // Raised by an engine that schedules processing under the external
    // pump.
    static void markPumpRequested();

private:
    Comms& checkedEngine() const;
    std::shared_ptr<CommsFactory> factoryFor(const EcuPortDescription& port) const;

    std::unique_ptr<Comms> m_engine;
    AddressIntervalSet m_listeners;
    std::vector<ICommsHandler*> m_handlers;
    IEcuMediator* m_mediator = nullptr;
    unsigned m_fastestMeasurementRate = 10;
};

}  // namespace vorncom
