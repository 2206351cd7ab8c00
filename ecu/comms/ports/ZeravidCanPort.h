#pragma once
// The CAN port of Zeravid adapters: an FTDI USB serial device at 2,000,000
// baud exchanging fixed-size frames, each closed by an 8-bit additive
// checksum. The adapter needs its configuration frame at least once a
// second while the program reads or writes, and can be asked to deliver
// only identifiers within ranges, per frame type.

#include "ecu/comms/ports/CanPort.h"
#include "ecu/comms/ports/FtdiPort.h"
#include "framework/services/threads/Timer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace vorn {

struct ZeravidAdapter {
    int32_t deviceIndex = 0;
    String description;
    std::string serialNumber;
};

// The FTDI devices whose description holds both "Zeravid" and "CAN"; empty
// when the FTDI driver is missing or fails.
std::vector<ZeravidAdapter> listZeravidAdapters();

// The 19-byte configuration frame (checksum filled in).
std::array<uint8_t, 19> zeravidConfigFrame(uint8_t rateCode, bool start);
// The 19-byte transmit frame of msg (checksum filled in).
std::array<uint8_t, 19> zeravidTransmitFrame(const CanMsg& msg);
uint8_t zeravidChecksum(const uint8_t* bytes, std::size_t count);

// The adapter's receive side: takes frames from a byte source, keeps the
// last status frame and the bus bits, filters, and finds its way back to a
// frame start after garbage.
class ZeravidReader {
public:
    // Reads count bytes into buffer; the FTDI port's result flags.
    using Source = std::function<uint32_t(uint8_t* buffer, uint32_t count)>;

    ZeravidReader() { reset(); }
    void reset();

    // One pass: reads one frame (or skips one echoed or broken frame).
    // Adds transfer and bus bits to accumulated. Returns true when msg was
    // filled with a frame to deliver; stop is set when the source failed.
    bool pass(const Source& source, CanMsg& msg, uint64_t& timeNs, uint32_t& accumulated, bool& stop);

    uint32_t statusWord = 0;
    std::array<uint8_t, 15> lastStatus{};
    bool filtering = false;
    std::array<std::vector<std::pair<uint32_t, uint32_t>>, 5> filters;
    bool flushOnBusOff = false;
    bool busOffFlushWanted = false;

private:
    std::array<uint8_t, 15> m_buffer{};
    std::size_t m_have = 0;  // bytes of the next frame already read
};

class ZeravidCanPort : public CanPort {
public:
    explicit ZeravidCanPort(int32_t deviceIndex);
    ~ZeravidCanPort() override;

    bool isOpen() const override;
    CanBitRates supportedBitRates(const CanBitRates& wanted) const override;
    uint32_t open(const CanBitRates& rates) override;
    void close() override;
    uint32_t flush() override;
    uint32_t status() override;
    uint32_t read(CanMsg* msg, uint64_t* timeNs, uint32_t timeoutMs) override;
    uint32_t write(const CanMsg& msg) override;
    uint32_t resync() override;
    void cancelRead() override {}
    bool isReady() override { return isOpen(); }

    uint32_t openDevice(int32_t deviceIndex, uint8_t rateCode);
    void addReceiveFilter(uint32_t low, uint32_t high, CanMsgType type);
    void clearReceiveFilters();
    void setFlushOnBusOff(bool on);

private:
    uint32_t openLocked(uint8_t rateCode);
    void closeLocked();
    uint32_t flushLocked();
    uint32_t sendFrame(std::array<uint8_t, 19> frame);
    void keepAlive();

    mutable std::recursive_mutex m_lock;
    int32_t m_deviceIndex;
    RefCountedGuardedPtr<FtdiPort> m_ftdi;
    std::array<uint8_t, 19> m_config{};
    ZeravidReader m_reader;
    MonotonicMs m_clock;
    uint64_t m_keepAliveStart = 0;
};

}  // namespace vorn
