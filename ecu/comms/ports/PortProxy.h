#pragma once
// A port that passes the link operations to a port it does not own, so
// that destroying it leaves the target (the simulator) alone. What a proxy
// offers beyond the link is fixed: no file readers or writers, nothing it
// executes, no address, whatever the target offers.

#include "ecu/comms/ports/Port.h"

namespace vorncom::comms {

class PortProxy : public Port {
public:
    explicit PortProxy(Port* target) : m_target(target) {}

    EcuError open() override { return m_target->open(); }
    EcuError reopen() override { return m_target->reopen(); }
    EcuError close() override { return m_target->close(); }
    EcuError read(uint8_t* buffer, uint32_t count, uint32_t& received, vorn::PortCanRunChecker& canRun) override {
        return m_target->read(buffer, count, received, canRun);
    }
    EcuError readAppend(std::vector<uint8_t>& bytes, uint32_t count, vorn::PortCanRunChecker& canRun) override {
        return m_target->readAppend(bytes, count, canRun);
    }
    EcuError write(const std::vector<uint8_t>& bytes) override { return m_target->write(bytes); }
    EcuError write(const uint8_t* buffer, uint32_t count, uint32_t& written) override {
        return m_target->write(buffer, count, written);
    }
    void purge() override { m_target->purge(); }
    void drain(uint32_t ms, bool waitQuiet, vorn::PortCanRunChecker& canRun) override {
        m_target->drain(ms, waitQuiet, canRun);
    }
    void setMonitor(std::shared_ptr<vorn::vcap::Sink> sink) override { m_target->setMonitor(std::move(sink)); }
    bool isPresent() override { return m_target->isPresent(); }
    void setTimeout(uint32_t ms) override { m_target->setTimeout(ms); }
    uint32_t timeout() const override { return m_target->timeout(); }
    bool transportChecksData() const override { return m_target->transportChecksData(); }
    bool allowsBatching() const override { return m_target->allowsBatching(); }
    bool supportsStreaming() const override { return m_target->supportsStreaming(); }
    int streamWindow() const override { return m_target->streamWindow(); }
    int baudRate() const override { return m_target->baudRate(); }
    void setBaudRate(int rate) override { m_target->setBaudRate(rate); }
    std::string typeName() const override { return m_target->typeName(); }
    int typeCode() const override { return m_target->typeCode(); }
    int maxPacketSize() const override { return m_target->maxPacketSize(); }
    void setTraceCategory(int category) override { m_target->setTraceCategory(category); }

private:
    Port* m_target;
};

}  // namespace vorncom::comms
