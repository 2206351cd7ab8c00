#pragma once
// The result word of comms requests and ECU operations, and the comms status
// word the ECU session publishes.

#include "framework/core/String.h"

#include <cstdint>

namespace vorncom {

// Low byte: the result code (0 success); bits 8 to 15: port details; bits 24
// to 28: the phase in which the operation failed.
using EcuError = uint32_t;

namespace ecu_error {
// Result codes the program itself tests for.
constexpr EcuError kSuccess = 0;
constexpr EcuError kNoCommandExecuted = 1;  // also: still running
constexpr EcuError kAbortedByUser = 8;
constexpr EcuError kException = 14;
constexpr EcuError kOperationNotSupported = 16;
constexpr EcuError kOperationFailed = 17;
constexpr EcuError kDisconnected = 21;
constexpr EcuError kBusy = 28;
// Port details.
constexpr EcuError kParity = 0x0100;
constexpr EcuError kFraming = 0x0200;
constexpr EcuError kBreak = 0x0400;
constexpr EcuError kIo = 0x0800;
constexpr EcuError kOverrun = 0x1000;
constexpr EcuError kTimeout = 0x2000;
constexpr EcuError kPartialRead = 0x4000;
constexpr EcuError kMode = 0x8000;
// Phases.
constexpr EcuError kAborted = 0x01000000;
constexpr EcuError kSend = 0x02000000;
constexpr EcuError kReceive = 0x04000000;
constexpr EcuError kReplyRejected = 0x08000000;
constexpr EcuError kUnspecified = 0x10000000;
}  // namespace ecu_error

constexpr uint8_t ecuErrorCode(EcuError error) { return static_cast<uint8_t>(error & 0xFF); }

// "Successful" for 0; otherwise the phase words, the port details and the
// code's text, each part present only when it has words, joined by ": ".
// Every word is translated.
vorn::String ecuErrorText(EcuError error);

// The comms status word: bit 0 connected (the port is open), bit 1
// identified, bit 2 secured, bit 3 comms errors now or within the last
// 500 ms, bit 4 offline.
struct CommsStatus {
    static constexpr uint32_t kConnected = 0x01;
    static constexpr uint32_t kIdentified = 0x02;
    static constexpr uint32_t kSecured = 0x04;
    static constexpr uint32_t kErrors = 0x08;
    static constexpr uint32_t kOffline = 0x10;

    uint32_t word = 0;

    bool isConnected() const { return (word & kConnected) != 0; }
    bool isIdentified() const { return (word & kIdentified) != 0; }
    bool isSecured() const { return (word & kSecured) != 0; }
    bool hasErrors() const { return (word & kErrors) != 0; }
    bool isOffline() const { return (word & kOffline) != 0; }
    // Connected, the ECU not identified yet.
    bool isConnecting() const { return isConnected() && !isIdentified(); }
    // Connected and identified, and not offline.
    bool isOnline() const { return (word & (kConnected | kIdentified | kOffline)) == (kConnected | kIdentified); }
    bool operator==(const CommsStatus& other) const = default;
};

}  // namespace vorncom
