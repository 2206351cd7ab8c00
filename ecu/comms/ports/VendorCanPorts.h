#pragma once
// The CAN ports driven through the adapter makers' libraries: Kvaser
// (CANlib), PEAK (PCAN-Basic) and Vector (XL Driver Library). Each maps the
// shared frame record, rates and status word onto its library and lists
// the channels present. A missing library lists no channels and its ports
// answer "not open" (0x200); nothing throws.

#include "ecu/comms/ports/CanDriverLibraries.h"
#include "ecu/comms/ports/CanPort.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

struct KvaserChannel {
    int32_t channel = 0;
    String name;
    bool isVirtual = false;
};

struct PcanChannel {
    uint8_t handle = 0;
    String name;
};

struct VectorChannel {
    String name;
    int32_t channelIndex = 0;
    uint64_t channelMask = 0;
    bool isoFd = false;
    bool nonIsoFd = false;
    bool isVirtual = false;
};

// Kvaser result codes onto the status word.
uint32_t mapCanlibResult(int result);
// The fixed name of a PCAN channel handle ("PCAN-USB interface, channel 1").
String pcanChannelName(uint8_t handle);
// PCAN-Basic's CAN FD length code for a length; -1 when none fits exactly.
int pcanFdDlc(uint8_t len);

std::vector<KvaserChannel> listKvaserChannels(const CanlibLibrary& library = canlibLibrary());
std::vector<PcanChannel> listPcanChannels(const char* libraryName = kPcanLibrary);
std::vector<VectorChannel> listVectorChannels();

class KvaserCanPort : public CanPort {
public:
    explicit KvaserCanPort(int32_t channel, const CanlibLibrary& library = canlibLibrary());
    ~KvaserCanPort() override;

    bool isOpen() const override { return m_handle >= 0; }
    CanBitRates supportedBitRates(const CanBitRates& wanted) const override;
    uint32_t open(const CanBitRates& rates) override;
    void close() override;
    uint32_t flush() override;
    uint32_t status() override;
    uint32_t read(CanMsg* msg, uint64_t* timeNs, uint32_t timeoutMs) override;
    uint32_t write(const CanMsg& msg) override;
    void cancelRead() override { m_cancel = true; }
    bool isReady() override;

private:
    const CanlibLibrary& m_library;
    int32_t m_channel;
    int m_handle = -1;
    bool m_resetOnBusOff = true;
    std::atomic<bool> m_cancel{false};
};

class PCanPort : public CanPort {
public:
    explicit PCanPort(int32_t channel, const char* libraryName = kPcanLibrary);
    ~PCanPort() override;

    bool isOpen() const override { return m_openHandle != 0; }
    CanBitRates supportedBitRates(const CanBitRates& wanted) const override;
    uint32_t open(const CanBitRates& rates) override;
    void close() override;
    uint32_t flush() override;
    uint32_t status() override;
    uint32_t read(CanMsg* msg, uint64_t* timeNs, uint32_t timeoutMs) override;
    uint32_t write(const CanMsg& msg) override;
    void cancelRead() override { m_cancel = true; }
    bool isReady() override;

    uint32_t setFilter(uint32_t from, uint32_t to, uint8_t mode);

private:
    const PcanApi* api();

    const char* m_libraryName;
    std::unique_ptr<PcanLibrary> m_library;
    int32_t m_channel;
    uint16_t m_openHandle = 0;
    std::atomic<bool> m_cancel{false};
};

// Vector's adapters need the XL Driver Library, which exists only for
// Windows: the port never opens and says why.
class CanPortVectorXL : public CanPort {
public:
    explicit CanPortVectorXL(int32_t channelIndex) : m_channelIndex(channelIndex) {}

    bool isOpen() const override { return false; }
    CanBitRates supportedBitRates(const CanBitRates& wanted) const override { return wanted; }
    uint32_t open(const CanBitRates& rates) override;
    void close() override {}
    uint32_t flush() override { return 0; }
    uint32_t status() override { return can_status::kCannotOpen; }
    uint32_t read(CanMsg* msg, uint64_t* timeNs, uint32_t timeoutMs) override;
    uint32_t write(const CanMsg& msg) override;
    bool isReady() override { return false; }

private:
    int32_t m_channelIndex;
};

}  // namespace vorn
