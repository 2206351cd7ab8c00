#pragma once
// The engine's unit of work: one message with its reply, result and the
// bookkeeping the engine and the owning request keep on it; and the record a
// request reports once data are complete.
// It lives with the protocols, which fill its reply, so that they need
// nothing of the engine.

#include "ecu/session/base/EcuError.h"
#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>

namespace vorncom {

class Request;

namespace comms {
class OperationQueue;
}

// Message types the requests use; the protocols know the rest by number.
namespace message_type {
constexpr uint16_t kNone = 0;
constexpr uint16_t kErrorReply = 1;
constexpr uint16_t kRead = 2;
constexpr uint16_t kWrite = 3;
constexpr uint16_t kStreamRead = 4;
constexpr uint16_t kCustom = 24;
constexpr uint16_t kRawFrame = 40;
}  // namespace message_type

struct Operation {
    CommsMessage message;
    SmallBuffer reply;
    // The reply bytes as they came from the port (block transfers read the
    // blocks and their checks from here); cleared when the exchange failed.
    SmallBuffer rawReply;
    EcuError error = ecu_error::kNoCommandExecuted;  // until it ran
    uint64_t timeStamp = 0;
    uint32_t timeout = 0;
    Request* owner = nullptr;
    comms::OperationQueue* queue = nullptr;
    int32_t tag = -1;  // carried back unchanged for the request's own use
    uint32_t retryCount = 0;
    int64_t offset = -1;  // position of the data within the whole transfer
    bool needsCommsOk = true;
    uint32_t portState = 0;
};

struct EcuOperation {
    EcuOperation() = default;
    EcuOperation(const Operation& op) : message(op.message), reply(op.reply), error(op.error), timeStamp(op.timeStamp) {}

    CommsMessage message;
    SmallBuffer reply;
    EcuError error = ecu_error::kSuccess;
    uint64_t timeStamp = 0;
};

}  // namespace vorncom
