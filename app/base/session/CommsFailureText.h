#pragma once
// The line the comms failure window lists for one failed ECU transfer:
// "Failed <read|write|command> at address 0x<hex>, size <n>", followed by
// ": " and the names of the definition's objects in the failed range when
// there are any.

#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>

namespace vorncom {
class Vyn;
}

// Kind 2 read, 3 write, anything else a command.
vorn::String commsFailureOperationWord(uint16_t kind);
// The address in upper-case hexadecimal: 2 digits up to 0xFF, 4 up to
// 0xFFFF, else 8.
vorn::String commsFailureAddressText(uint32_t address);
// The line without object names.
vorn::String commsFailureLine(uint32_t address, uint32_t size, uint16_t kind);
// The line with the objects of the definition (null: none) that lie in the
// failed range (address, size, extension), in the definition's order.
vorn::String commsFailureLine(const vorncom::CommsMessage& record, const vorncom::Vyn* definition);
