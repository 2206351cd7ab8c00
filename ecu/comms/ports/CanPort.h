#pragma once
// What every CAN adapter shares: the frame record, the bit-rate pair, the
// status word (PCAN-Basic's error bits whatever the vendor, so that callers
// test one set of bits), the fixed bit-rate tables of the table-driven
// adapters, the port identity the user picks and archives, the factory that
// turns an identity into a port, and the list model of the ports present.

#include "framework/core/Archive.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/services/ports/MonitoredPort.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorn {

enum CanMsgType : uint32_t {
    CanMsgStandard = 0,
    CanMsgRtr = 1,
    CanMsgExtended = 2,
    CanMsgStatus = 128,
};

// "Standard", "RTR", "Extended", "Status"; empty for other values.
String canMsgTypeText(CanMsgType type);

struct CanMsg {
    static constexpr uint8_t FlagFd = 0x01;
    static constexpr uint8_t FlagBitRateSwitch = 0x02;

    uint32_t id = 0;  // 11 or 29 bits, no flag bits
    CanMsgType type = CanMsgStandard;
    uint8_t flags = 0;
    uint8_t len = 0;  // 0 to 64
    uint8_t data[64] = {};
};

struct CanBitRates {
    uint64_t nominal = 0;
    uint64_t data = 0;
    friend bool operator==(const CanBitRates&, const CanBitRates&) = default;
};

// Status bits of the port operations; 0 is success.
namespace can_status {
inline constexpr uint32_t kTransmitBufferFull = 0x1;
inline constexpr uint32_t kOverrun = 0x2;
inline constexpr uint32_t kBusWarning = 0x4;
inline constexpr uint32_t kBusPassive = 0x8;
inline constexpr uint32_t kBusOff = 0x10;
inline constexpr uint32_t kNoMessage = 0x20;
inline constexpr uint32_t kReceiveQueueOverrun = 0x40;
inline constexpr uint32_t kTransmitQueueFull = 0x80;
inline constexpr uint32_t kNotOpen = 0x200;  // driver or library missing, or port closed
inline constexpr uint32_t kHardwareInUse = 0x400;
inline constexpr uint32_t kNetworkInUse = 0x800;
inline constexpr uint32_t kHardwareMissing = 0x1400;
inline constexpr uint32_t kIllegalNetwork = 0x1800;
inline constexpr uint32_t kNoResources = 0x2000;
inline constexpr uint32_t kInvalidParameter = 0x8000;
inline constexpr uint32_t kUnknown = 0x10000;
inline constexpr uint32_t kIllegalData = 0x20000;
inline constexpr uint32_t kCautionOtherRate = 0x2000000;
inline constexpr uint32_t kCannotOpen = 0x4000000;
}  // namespace can_status

// The identifier word the trace records carry: bit 31 extended, bit 30 remote.
uint32_t canTraceIdWord(const CanMsg& msg);

// One row of a vendor's fixed rate list; tables run in descending rate order.
struct CanRateCode {
    uint64_t rate;
    int32_t code;
};

std::span<const CanRateCode> kvaserRateTable();
std::span<const CanRateCode> pcanRateTable();
std::span<const CanRateCode> zeravidRateTable();

// The table row nearest to wanted: an exact match, else the nearer of its
// two neighbours (the lower on a tie), clamped to the table's ends.
const CanRateCode& nearestCanRate(std::span<const CanRateCode> table, uint64_t wanted);
// The row of a code, or null when the table has none.
const CanRateCode* canRateOfCode(std::span<const CanRateCode> table, int32_t code);

class CanPort : public MonitoredPort {
public:
    CanPort() = default;
    ~CanPort() override = default;

    virtual bool isOpen() const = 0;
    virtual CanBitRates supportedBitRates(const CanBitRates& wanted) const = 0;
    virtual uint32_t open(const CanBitRates& rates) = 0;
    virtual void close() = 0;
    virtual uint32_t flush() = 0;
    virtual uint32_t status() = 0;
    // Waits up to timeoutMs (0: not at all) for one frame; kNoMessage when
    // none came. msg and timeNs may be null.
    virtual uint32_t read(CanMsg* msg, uint64_t* timeNs, uint32_t timeoutMs) = 0;
    virtual uint32_t write(const CanMsg& msg) = 0;
    virtual uint32_t resync() { return 0; }
    // May be called from another thread while read waits.
    virtual void cancelRead() {}
    virtual bool isReady() { return isOpen(); }

    void setTraceTag(uint16_t tag) { m_traceTag = tag; }
    uint16_t traceTag() const { return m_traceTag; }

protected:
    void traceFrame(const CanMsg& msg, bool received, uint32_t errorFlags = 0);
    void traceFrameError(bool received, uint32_t errorFlags);

private:
    uint16_t m_traceTag = 0;
};

// Supported bit rates of a table port: the nearest row, in both members.
CanBitRates nearestTableRates(std::span<const CanRateCode> table, const CanBitRates& wanted);

struct CanPortID {
    static constexpr int32_t TypeNone = -1;
    static constexpr int32_t TypePcan = 6;
    static constexpr int32_t TypeZeravid = 8;
    static constexpr int32_t TypeKvaser = 11;
    static constexpr int32_t TypeUdp = 12;
    static constexpr int32_t TypeVectorXL = 15;

    String name;
    int32_t type = TypeNone;
    int32_t dev = -1;
    std::string spare;
    std::string text;  // the archived text form, made by the constructor

    CanPortID() = default;
    CanPortID(const String& name, int32_t type, int32_t dev);

    bool isEmpty() const { return type == TypeNone; }

    // The port of this identity, not opened; null for an unknown type.
    // Throws narrow_cast_error when a PCAN or Kvaser channel exceeds 8 bits.
    RefCountedGuardedPtr<CanPort> createPort() const;

    // The "port" element; loading also takes the older form, a "value" text
    // naming a port present now.
    void archive(Archive& archive);

    // The XML text of the archived form, and back (with the "value" reading).
    std::string toText() const;
    static CanPortID fromText(const std::string& text);

    friend bool operator==(const CanPortID& a, const CanPortID& b) {
        return a.name == b.name && a.type == b.type && a.dev == b.dev;
    }
};

struct CanPortIDTraits : FieldTraits<CanPortIDTraits, CanPortID> {
    CanPortIDTraits();
    String getDisplayText(const CanPortID& id, int) const { return id.name; }
};

// The CAN ports present, one text column "CAN Port".
class CanPortIDModel : public VectorModel<CanPortID, CanPortIDTraits> {
public:
    // Replaces the rows with the ports present now, of the listed types
    // (all types when empty): PCAN, Kvaser, Vector XL, Zeravid, then UDP.
    void enumerate(const std::vector<int>& types = {});

    const std::vector<CanPortID>& rows() const { return this->items; }

    bool hidePcanIsa = false;
    bool hideKvaserVirtual = false;
    bool hideVectorVirtual = false;
};

}  // namespace vorn
