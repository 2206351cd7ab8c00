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

// The common body of comms handlers: it keeps the listener set it was
// attached to (null while not registered; not owned) and ignores changes
// of the set.
class CommsHandlerBase : public ICommsHandler {
public:
    void attach(AddressIntervalSet* listeners) override { m_listeners = listeners; }
    void listenersChanged() override {}
    AddressIntervalSet* listeners() const { return m_listeners; }

protected:
    AddressIntervalSet* m_listeners = nullptr;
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

    // ---- forwarding ----
    // The session's requests (EcuRequests) go to the engine; without one
    // they throw vorn::InternalException "Comms protocol layer not
    // created", and the quiet ones do nothing. Quiet too:
    uint64_t resumeOpenConnection();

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

protected:
    EcuRequests* requestTarget() const override { return m_engine.get(); }

private:
    std::shared_ptr<CommsFactory> factoryFor(const EcuPortDescription& port) const;

    std::unique_ptr<Comms> m_engine;
    AddressIntervalSet m_listeners;
    std::vector<ICommsHandler*> m_handlers;
    IEcuMediator* m_mediator = nullptr;
    unsigned m_fastestMeasurementRate = 10;
};

}  // namespace vorncom
