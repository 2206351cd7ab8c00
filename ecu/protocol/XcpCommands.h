#pragma once
// The command codes of the public XCP standard (ASAM MCD-1 XCP) with their
// names. Single-byte commands are their PID; the level-1 commands behind
// the 0xC0 prefix are 0xC000 | their second byte.

#include <cstdint>

namespace vorncom {

struct XcpCommand {
    uint16_t code;
    const char* name;
};

// Null when the code is not a command of the standard.
const XcpCommand* findXcpCommand(uint16_t code);

}  // namespace vorncom
