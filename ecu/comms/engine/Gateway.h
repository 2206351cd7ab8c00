#pragma once
// Runs one operation over the port: encode with the protocol in use, write,
// read until the reply is whole, check it and decode it into the operation.
// It owns the port and the time-out arithmetic of the link and never
// retries: a failed operation goes back to its request, which decides.
// Only the comms thread exchanges; setCanRun is the one call from another
// thread.

#include "ecu/comms/engine/CommsFactory.h"
#include "ecu/comms/ports/Port.h"
#include "ecu/protocol/IProtocol.h"
#include "ecu/definition/EcuRaw.h"
#include "framework/core/GuardedPtr.h"
#include "framework/services/ports/PortBase.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

namespace vorncom {
class MetaObject;
}

namespace vorncom::comms {

class Gateway : public vorn::GuardedObject {
public:
    Gateway(std::shared_ptr<CommsFactory> factory, std::shared_ptr<vorn::vcap::Sink> traffic);
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;
    ~Gateway() override;

    // Re-opens an existing port, or makes and opens a new one.
    EcuError open();
    // Throws vorn::Exception "Failed to create port" when the factory makes
    // none.
    EcuError createPort();
    // As open, with the port the caller made from the factory (null: it made
    // none, which throws as createPort does); an existing port is re-opened
    // and made is dropped.
    EcuError openWith(std::unique_ptr<Port> made);
    void close();
    bool hasPort() const { return m_port != nullptr; }
    Port* port() const { return m_port.get(); }
    // 2 when there is no port or it is gone, else 0.
    int portGone();
    vorn::String portName() const;
    // 0: the base time-out; scaled by the multiplier, raised to the minimum.
    void setTimeout(uint32_t ms);
    unsigned transferRate() const;
    void setTransferRate(unsigned rate);
    EcuError exchange(Operation& op, uint32_t timeoutMs);
    // The operations go out in one port write.
    EcuError exchangeMany(Operation* const* ops, int count);
    void setProtocol(const ConnectionProtocol& protocol);
    // A copy: requests read it on the GUI thread while the comms thread may
    // set it up for a new port.
    ConnectionProtocol protocol() const {
        std::lock_guard<std::mutex> lock(m_protocolLock);
        return m_protocol;
    }
    void setCanRun(bool canRun) { m_canRun.store(canRun); }
    bool canRun() const { return m_canRun.load(); }
    void setBatching(bool allowed) { m_batchingAllowed = allowed; }
    bool batchingAllowed() const { return m_batchingAllowed; }
    bool canReadFile(int fileType) const { return m_readable.count(fileType) != 0; }
    bool canWriteFile(int fileType) const { return m_writable.count(fileType) != 0; }
    bool address(vorn::String& host, int& port) const;
    int setAddress(const vorn::String& host, int port);

    bool transportChecksData() const { return m_transportChecksData; }
    bool isEthernet() const { return m_isEthernet; }
    bool allowsBatching() const { return m_allowsBatching; }
    bool supportsStreaming() const { return m_supportsStreaming; }
    int streamWindow() const { return m_streamWindow; }
    uint32_t baseTimeout() const { return m_baseTimeout; }
    uint32_t minimumTimeout() const { return m_minimumTimeout; }

private:
    EcuError transact(Operation& op, uint32_t timeoutMs);
    EcuError writeAndRead(Operation& op);
    EcuError write(const ByteVector& bytes);
    EcuError read(ByteVector& bytes, uint32_t count);
    EcuError readReply(Operation& op);
    void record(uint8_t kind, EcuError error);
    const IProtocol& proto() const;

    std::shared_ptr<CommsFactory> m_factory;
    // Closes what is open and opens made in its place.
    EcuError adopt(std::unique_ptr<Port> made);

    std::unique_ptr<Port> m_port;
    // Written under m_protocolLock (and, by the engine, under its send
    // lock, so exchanges read it directly).
    ConnectionProtocol m_protocol;
    mutable std::mutex m_protocolLock;
    ByteVector m_scratch, m_transmit, m_receive;
    bool m_transportChecksData = false;
    bool m_isEthernet = false;
    bool m_allowsBatching = false;
    bool m_supportsStreaming = false;
    int m_streamWindow = 1;
    std::atomic<bool> m_canRun{true};
    vorn::PortCanRunCheckerBool m_canRunChecker{&m_canRun};
    vorn::PortCanRunCheckerAlways m_always;
    std::shared_ptr<vorn::vcap::Sink> m_traffic;
    double m_multiplier = 1.0;
    std::set<int> m_readable, m_writable;
    uint32_t m_baseTimeout = 300;
    uint32_t m_minimumTimeout = 10;
    std::atomic<bool> m_batchingAllowed{false};  // set on either thread
    int m_traceCategory = 0;
};

// Reads and writes one numeric channel of the definition: its memory
// reference and the object's own raw-value conversion.
class ChannelDecoder {
public:
    ChannelDecoder() = default;
    explicit ChannelDecoder(const MetaObject* object);

    bool isValid() const { return m_valueType != 0; }
    uint32_t valueType() const { return m_valueType; }
    const EcuDataRef& dataRef() const { return m_ref; }
    // The value as a number; floating types keep their fraction.
    double decode(const EcuRaw& raw) const;
    double decode(const SmallBuffer& bytes) const;
    EcuRaw encode(uint64_t value) const;

private:
    const MetaObject* m_object = nullptr;
    uint32_t m_valueType = 0;
    EcuDataRef m_ref{0xFFFFFFFFu, 1, 0};
};

}  // namespace vorncom::comms
