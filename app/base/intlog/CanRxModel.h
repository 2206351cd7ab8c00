#pragma once
// What the CAN receive set-up needs of an ECU's receive channels: per
// channel its message slots, per slot the identifier to listen for, the
// extended flag and the four data words the ECU received. The records are
// built from the definition and the session's calibration by a loader the
// definition model installs; the identifier's text forms (hexadecimal or
// decimal, standard or extended) are worked out here once for every
// implementation. GUI thread only.

#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorncom {
class Ecu;
}

// The identifier of a message slot; an implementation reads and writes the
// number through the calibration objects it is made of.
class CANRxIdObject {
public:
    virtual ~CANRxIdObject() = default;

    virtual uint32_t value() const = 0;
    // Whether the number was stored (a part may refuse it).
    virtual bool write(uint32_t value) = 0;

    // Base 16: "0x" and upper-case digits, 8 of them when extended and 3
    // otherwise; base 10: the decimal number.
    vorn::String toText(bool extended, int base) const;
    // Parses the text in the base (base 16 takes an optional "0x") and
    // writes it; false, writing nothing, when it does not parse.
    bool fromText(const vorn::String& text, int base);
};

// The whole text, surrounding white space aside, as an unsigned 32-bit
// number in the base; base 16 may start with "0x" or "0X".
std::optional<uint32_t> parseCanRxId(const vorn::String& text, int base);
vorn::String canRxIdText(uint32_t value, bool extended, int base);

// One received data word of a slot: where it lies in ECU memory.
struct CANRxWord {
    vorncom::EcuDataRef ref;
};

class CANRxMessage {
public:
    static constexpr int kWords = 4;
    virtual ~CANRxMessage() = default;

    // The slot's place in its channel, from 0.
    virtual int index() const = 0;
    // The extended identifier while the extended flag is set and the slot
    // has one, else the standard identifier; null when absent.
    virtual CANRxIdObject* identifier() = 0;
    virtual bool hasExtendedFlag() const = 0;
    // The flag's current raw value (0 without the flag).
    virtual uint64_t extendedFlag() const = 0;
    // Writes the flag as a 4-byte unsigned value.
    virtual void setExtendedFlag(uint32_t value) = 0;
    // Word i (0 to 3); empty when the slot has none.
    virtual std::optional<CANRxWord> word(int i) const = 0;
    // Word i's current raw value.
    virtual uint64_t wordValue(int i) const = 0;
};

class CANRxChannel {
public:
    virtual ~CANRxChannel() = default;
    // In slot order.
    virtual const std::vector<std::shared_ptr<CANRxMessage>>& messages() const = 0;
};

using CANRxChannels = std::vector<std::shared_ptr<CANRxChannel>>;
// Throws vorn::Exception when the definition's CAN description is invalid.
using CANRxLoader = std::function<CANRxChannels(vorncom::Ecu*)>;

// The receive channels of the session object, in channel order; none
// without an object or while no loader is installed.
CANRxChannels loadCANRxChannels(vorncom::Ecu* ecu);
// Installs the loader (empty: none); returns the previous one. Until one is
// installed the channels are read from the ECU's definition
// (buildCanRxChannels).
CANRxLoader setCANRxLoader(CANRxLoader loader);

// Whether the session object has at least one receive channel. An invalid
// description is logged as a warning and answers false.
bool HasCanRX(vorncom::Ecu* ecu);
