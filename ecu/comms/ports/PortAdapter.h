#pragma once
// The loopback port: two in-memory byte queues under one lock. The comms
// side writes requests into the transmit queue and reads replies from the
// receive queue; the in-process simulator, which derives from it, takes the
// requests and queues the replies from its own thread. Each queue holds at
// most 4096 bytes; waits are bounded and end early when the caller's
// predicate says stop.

#include "ecu/comms/ports/Port.h"
#include "framework/services/ports/MonitoredPort.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vorncom::comms {

class PortAdapter : public Port {
public:
    static constexpr std::size_t kQueueLimit = 4096;
    // A read waits up to this long per byte asked for.
    static constexpr uint32_t kReadWaitPerByteMs = 25;
    // The simulator waits up to this long for request bytes.
    static constexpr uint32_t kTransmitWaitMs = 100;

    PortAdapter();
    ~PortAdapter() override;

    // The comms side.
    EcuError open() override;
    EcuError reopen() override;
    EcuError close() override;
    EcuError read(uint8_t* buffer, uint32_t count, uint32_t& received, vorn::PortCanRunChecker& canRun) override;
    EcuError readAppend(std::vector<uint8_t>& bytes, uint32_t count, vorn::PortCanRunChecker& canRun) override;
    EcuError write(const std::vector<uint8_t>& bytes) override;
    EcuError write(const uint8_t* buffer, uint32_t count, uint32_t& written) override;
    void purge() override;
    void drain(uint32_t ms, bool waitQuiet, vorn::PortCanRunChecker& canRun) override;
    void setMonitor(std::shared_ptr<vorn::vcap::Sink> sink) override;
    bool isPresent() override;
    void setTimeout(uint32_t ms) override;
    uint32_t timeout() const override;
    bool transportChecksData() const override;
    bool allowsBatching() const override;
    bool supportsStreaming() const override;
    int streamWindow() const override;
    int baudRate() const override;
    void setBaudRate(int rate) override;
    std::string typeName() const override;
    int typeCode() const override;
    int maxPacketSize() const override;
    void setTraceCategory(int category) override;

    // Called after a write queued at least one byte, outside the lock.
    virtual void onTransmit() = 0;
    // Called at the start of every read.
    virtual void onReceive() = 0;

    // The simulator side. Moves up to count request bytes to the end of
    // bytes, waiting up to 100 ms when none are queued; true only when
    // exactly count bytes were moved.
    virtual bool takeTransmitted(std::vector<uint8_t>& bytes, uint32_t count);
    // Queues reply bytes unless the receive queue already holds more than
    // 4096; false when it then holds more than 4096 (or nothing was queued).
    virtual bool putReceived(const std::vector<uint8_t>& bytes);
    // Empties the transmit queue; the arguments are for the simulator.
    virtual void clearTransmitted(uint32_t ms, bool flag, vorn::PortCanRunChecker& canRun);

private:
    std::mutex m_lock;
    std::condition_variable m_received;
    std::condition_variable m_transmitted;
    std::vector<uint8_t> m_receiveQueue;
    std::vector<uint8_t> m_transmitQueue;
    uint32_t m_expected = 0;
    uint32_t m_timeout = 0;
    int m_traceCategory = kTraceDefault;
    vorn::MonitoredPort m_trace;
};

}  // namespace vorncom::comms
