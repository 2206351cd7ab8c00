#pragma once
// A CAN telemetry channel as a CAN database: one DBC message per telemetry
// message, one signal per ECU object its slots carry, with the object's
// name, units, description, format and float-output flag as the signal
// attributes "vorn_name", "vorn_units", "vorn_description", "vorn_format"
// and "vorn_is_float_output". GUI thread only.

#include "app/base/intlog/DbcDatabase.h"

#include "framework/core/String.h"

#include <string>

class CanTeleMessage;
class CanTeleChannelModel;

namespace qvcore {
class ChannelAddressIndex;
}

// Every character other than ASCII letters, digits and "_" as "_".
std::string dbcSymbol(const vorn::String& text);

// Adds the DBC message of a telemetry message of channel N to the bus and
// returns it: name "CTele" N "_M" M, identifier (bit 31 set when
// extended), length (8 without a bytes option, and never above 8) and
// signals. A pass over
// many messages passes an index of the definition's channels built once.
qvcore::DbcMessage* buildDbcMessage(const CanTeleMessage& message, qvcore::DbcBus& bus, int channel,
                                    const qvcore::ChannelAddressIndex* channels = nullptr);

// Writes the channel's database: node the definition's name, database
// name that and "_CTele" N; messages whose identifier or byte count is not
// 0, sent by the node, with the rate as cycle time. False when the file
// could not be written.
bool exportCanTeleDbc(const CanTeleChannelModel& channel, const vorn::String& path);
