#pragma once
// The CANDATA channels of a receiver's definition: channels (not options)
// named "candata" N "_m" MM ("w" or "b") P through which a base-station
// receiver exposes the words of the CAN telemetry it receives by radio;
// and the word map of the radio telemetry export, which tells which 16-bit
// words of a frame a DBC signal covers. GUI thread only.

#include "ecu/definition/MetaObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorncom {
class Vyn;
}

struct CANDATAMessage {
    int number = 0;  // 1 to 98
    // Index (P - 1) * width; null where no channel is.
    std::vector<vorncom::MetaObject*> slots;
};

struct CANDATAChannel {
    static constexpr int kMaxChannel = 15;
    static constexpr int kMaxMessage = 98;
    int number = 0;  // 1 to 15
    // Index number - 1; null where a number is not used.
    std::vector<std::shared_ptr<CANDATAMessage>> messages;
};

// Index channel number - 1; null where a number is not used. A later
// channel for the same slot replaces an earlier one.
std::vector<std::shared_ptr<CANDATAChannel>> buildCanDataChannels(const vorncom::Vyn& definition);
// Whether any CANDATA channel has a message.
bool hasCanDataChannels(const vorncom::Vyn& definition);

// Where a signal's bits fall in the four 16-bit words of a frame.
class RadioTelWordMap {
public:
    struct Cover {
        int word = 0;       // 0 to 3: bytes 2 word and 2 word + 1
        uint16_t bits = 0;  // byte 2 word in the low half
    };
    // The words a signal covers, in word order: an Intel signal's bits run
    // up from its start bit, a Motorola one's down from its most
    // significant bit (the start bit) and on to bit 7 of the next byte.
    static std::vector<Cover> cover(int startBit, int length, bool bigEndian);

    // The memory of a CANDATA message's channels at slots 0, 2, 4 and 6.
    explicit RadioTelWordMap(const CANDATAMessage* message);
    vorncom::MetaObject* channel(int word) const;
    // {none, 1, 0} without a channel.
    vorncom::EcuDataRef reference(int word) const;

private:
    vorncom::MetaObject* m_channels[4] = {};
};
