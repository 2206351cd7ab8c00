#pragma once
// The abstract link the comms engine talks through: a byte pipe with
// operations to open, read, write, drain and describe it. Ports never throw;
// every result is an EcuError (0 success).

#include "ecu/protocol/Operation.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/String.h"
#include "framework/services/capture/CaptureSink.h"
#include "framework/services/ports/PortBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorncom::comms {

class PortCustomFileIStream;
class PortCustomFileOStream;

// Port type codes.
namespace port_type {
constexpr int kSerial = 0;
constexpr int kSimulator = 3;
constexpr int kFtdi = 4;
constexpr int kHid = 5;
constexpr int kPcan = 6;
constexpr int kEthernet = 7;
constexpr int kZeravidCan = 8;
}  // namespace port_type

// Trace categories the gateway sets: block transfers and everything else.
constexpr int kTraceBlockTransfer = 19;
constexpr int kTraceDefault = 10;

class Port {
public:
    virtual ~Port();

    virtual EcuError open() = 0;
    // Opens again after a failure.
    virtual EcuError reopen() = 0;
    virtual EcuError close() = 0;
    // 0 only when all count bytes arrived, 0x2000 when none did in time,
    // 0x4000 when some did; received is always set.
    virtual EcuError read(uint8_t* buffer, uint32_t count, uint32_t& received, vorn::PortCanRunChecker& canRun) = 0;
    // Grows bytes by count, reads into the new room and cuts it back to what
    // arrived.
    virtual EcuError readAppend(std::vector<uint8_t>& bytes, uint32_t count, vorn::PortCanRunChecker& canRun) = 0;
    virtual EcuError write(const std::vector<uint8_t>& bytes) = 0;
    virtual EcuError write(const uint8_t* buffer, uint32_t count, uint32_t& written) = 0;
    // Drops received bytes not read yet.
    virtual void purge() = 0;
    // Clears the receive side once the link settled: after ms of sleep when
    // waitQuiet is false.
    virtual void drain(uint32_t ms, bool waitQuiet, vorn::PortCanRunChecker& canRun) = 0;
    // The sink of the port's traffic trace; empty stops tracing.
    virtual void setMonitor(std::shared_ptr<vorn::vcap::Sink> sink) = 0;
    virtual bool isPresent() = 0;
    virtual void setTimeout(uint32_t ms) = 0;
    virtual uint32_t timeout() const = 0;
    // The link checks data itself: block transfers need no block checksums.
    virtual bool transportChecksData() const = 0;
    virtual bool allowsBatching() const = 0;
    virtual bool supportsStreaming() const = 0;
    // Window of a streamed block transfer, in blocks.
    virtual int streamWindow() const = 0;
    virtual int baudRate() const = 0;
    virtual void setBaudRate(int rate) = 0;
    virtual std::string typeName() const = 0;
    virtual int typeCode() const = 0;
    // Reply bytes the gateway is about to read.
    virtual void expectReply(int count);
    virtual bool hasFileReader(int fileType);
    virtual std::shared_ptr<PortCustomFileIStream> openFileReader(int fileType);
    virtual bool hasFileWriter(int fileType);
    virtual std::shared_ptr<PortCustomFileOStream> openFileWriter(int fileType);
    // An operation the port carries out itself; 1 ("No command executed")
    // on ports that carry none out.
    virtual EcuError execute(Operation& op, vorn::PortCanRunChecker& canRun);
    virtual bool address(vorn::String& host, int& port) const;
    virtual int setAddress(const vorn::String& host, int port);
    // Largest packet of the link, 0 for none.
    virtual int maxPacketSize() const = 0;
    // The tag of the next exchanges' trace records.
    virtual void setTraceCategory(int category) = 0;
};

}  // namespace vorncom::comms
