#pragma once
// The small fixed encodings of STF set-ups and logs that the logger set-up
// relies on: the CAN identifier values of a logger's source items (short
// form 1124, long form 1144) and the beacon records (items 137).

#include "ecu/session/base/Corvane5.h"
#include "framework/core/CanId.h"
#include "framework/core/String.h"
#include "framework/services/system/Uuid.h"

#include <cstdint>
#include <vector>

namespace yev::stf {

// The identifier of value 1124 (a standard identifier shifted left by 5),
// else of value 1144 (an extended one shifted left by 3, bit 29 set); 0
// when the item has neither.
uint32_t readLoggerCanId(const Corvane5::Item& item);
// Writes the form the identifier needs and deletes the other.
void writeLoggerCanId(Corvane5::Item& item, uint32_t identifier);

struct BeaconRecord {
    uint16_t milliseconds = 0;
    uint8_t second = 0, minute = 0, hour = 0, day = 0, month = 0;
    uint16_t year = 0;
    uint8_t type = 0;
    uint32_t timeMs = 0;
    uint8_t flagA = 1, flagB = 1;
    uint8_t extra = 0;
    vorn::String name;
    vorn::String text;
    // -1 for none; the store keeps codes 0 to 255 (value 6047 is one byte).
    int32_t code = -1;
    // The record's item in the document; -1 while it has none.
    int32_t itemNumber = -1;
    // Tells records apart while the document is open.
    vorn::Uuid id{vorn::Uuid::Create};
};

// Every item 137 under the parent, in order, numbered by its position.
std::vector<BeaconRecord> readBeacons(const Corvane5::Item& parent);
// Writes each record into its item (appending one for a record without) and
// deletes the items no record names any more.
void writeBeacons(Corvane5::Item& parent, std::vector<BeaconRecord>& beacons);

}  // namespace yev::stf
